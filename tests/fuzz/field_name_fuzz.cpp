// A typed field name's form, for the field editor and the field-map editor: the answer is empty or one
// of the two refusals, and an accepted name is a letter followed by at most 63 letters, digits or "_"
// (it becomes a column of the structure engine's statements), read whole by the token reader.
// Inputs are cut at 1 KiB.
#include "contacts/records/clsEditField.h"
#include <QRegularExpression>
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
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,63}$"));
    for (const bool fieldEditor : {true, false}) {
        const QString stop = fieldEditor ? QStringLiteral(".") : QString();
        QString token;
        const QString answer = Clientbook::clsEditField::NameFormError(text, fieldEditor, &token);
        if (answer.isEmpty()) {
            if (text.trimmed().isEmpty())
                continue;
            if (!plain.match(text.trimmed()).hasMatch())
                fail("an accepted name is not plain", text, text.trimmed());
            if (token != text.trimmed())
                fail("an accepted name is not one token", text, token);
            continue;
        }
        if (answer != QStringLiteral("Please make Field start with a letter") + stop &&
            answer != QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or "
                                     "special characters") + stop)
            fail("an unknown refusal", text, answer);
    }
    return 0;
}
