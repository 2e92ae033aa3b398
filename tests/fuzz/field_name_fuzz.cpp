// A typed field name's form, for the field editor and the field-map editor: the answer is empty or one
// of the three refusals, and an accepted name is at most 64 letters (of any script, each with the
// combining marks that follow it), digits, "_" and "$", not beginning with a digit or a mark (it
// becomes a column of the structure engine's statements, quoted where needed), read whole by the token
// reader. Every Unicode space counts as a blank and the name is read composed: the token of an
// accepted name is the composed name without the spaces of any kind around it, and holds no character
// that shows nothing. The refusal of a name's length is given only to a name that is too long and
// would pass but for that, and such a name, however long, is never refused for its characters.
// Inputs are cut at 1 KiB.
#include "contacts/records/clsEditField.h"
#include "datalib/engine/DB_Object.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text, const QString& detail)
{
    std::fprintf(stderr, "%s\n text: %s\n got: %s\n", what, qPrintable(text), qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto columnName = [](const QString& name, qsizetype longest = 64) {
        if (name.isEmpty() || name.size() > longest)
            return false;
        const QList<uint> points = QStringView(name).toUcs4();
        if (QChar::isDigit(points.first()) || QChar::isMark(points.first()))
            return false;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const uint c = points.at(i);
            if (QChar::isMark(c) && (QChar::isLetterOrNumber(points.at(i - 1)) || QChar::isMark(points.at(i - 1))))
                continue;
            if (!QChar::isLetterOrNumber(c) && c != u'_' && c != u'$')
                return false;
        }
        // The Hangul fillers are letters that show nothing: a name holding one looks like another.
        for (const char16_t filler : {u'\u115F', u'\u1160', u'\u3164', u'\uFFA0'})
            if (name.contains(QChar(filler)))
                return false;
        return true;
    };
    for (const bool fieldEditor : {true, false}) {
        const QString stop = fieldEditor ? QStringLiteral(".") : QString();
        QString token;
        const QString answer = Clientbook::clsEditField::NameFormError(text, fieldEditor, &token);
        if (answer.isEmpty()) {
            if (text.trimmed().isEmpty())
                continue;
            const QString composed = text.trimmed().normalized(QString::NormalizationForm_C);
            if (!columnName(composed))
                fail("an accepted name is no column name", text, composed);
            if (token != composed)
                fail("an accepted name is not one token", text, token);
            continue;
        }
        if (answer == QStringLiteral("Please make Field no longer than 64 characters") + stop) {
            const QString composed = text.trimmed().normalized(QString::NormalizationForm_C);
            if (composed.size() <= 64 || !columnName(composed, composed.size()))
                fail("a name refused for its length is not too long or not a column name", text, composed);
            continue;
        }
        if (answer == QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or "
                                     "special characters") + stop) {
            const QString composed = text.trimmed().normalized(QString::NormalizationForm_C);
            if (token == composed && columnName(composed, composed.size()) && DB_Object::isVisibleName(composed))
                fail("a name refused for its characters is a column name but for its length", text, composed);
            continue;
        }
        if (answer != QStringLiteral("Please make Field start with a letter") + stop &&
            answer != QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or "
                                     "special characters") + stop)
            fail("an unknown refusal", text, answer);
    }
    return 0;
}
