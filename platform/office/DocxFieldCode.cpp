#include "platform/office/DocxFieldCode.h"

#include <QStringList>

namespace office {

namespace {

// Splits an instruction into words; a quoted word may hold blanks, \" and \\ inside quotes stand
// for the character. Switches (\b, \*) are words of their own.
QStringList docxFieldWords(const QString& text)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n
                    && (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\\')))
                    ++i;
                word += text.at(i);
                ++i;
            }
            ++i;  // the closing quote
            words << word;
            continue;
        }
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('"')) {
            word += text.at(i);
            ++i;
            if (word.size() == 2 && word.startsWith(QLatin1Char('\\')))
                break;
        }
        words << word;
    }
    return words;
}

}  // namespace

DocxFieldCode DocxFieldCode::parse(const QString& instruction)
{
    DocxFieldCode code;
    const QStringList words = docxFieldWords(instruction);
    if (words.isEmpty())
        return code;
    code.type = words.first().toUpper();
    qsizetype i = 1;
    if (i < words.size() && !words.at(i).startsWith(QLatin1Char('\\'))) {
        code.argument = words.at(i);
        ++i;
    }
    for (; i < words.size(); ++i) {
        const QString sw = words.at(i).toLower();
        const bool hasNext = i + 1 < words.size();
        if (sw == QLatin1String("\\b") && hasNext)
            code.before = words.at(++i);
        else if (sw == QLatin1String("\\f") && hasNext)
            code.after = words.at(++i);
        else if (sw == QLatin1String("\\*") && hasNext) {
            const QString format = words.at(++i);
            const QString lower = format.toLower();
            if (lower == QLatin1String("upper") || lower == QLatin1String("lower") || lower == QLatin1String("caps")
                || lower == QLatin1String("firstcap"))
                code.textCase = format;
        }
    }
    return code;
}

QString DocxFieldCode::shape(const QString& value) const
{
    if (value.isEmpty())
        return value;
    QString text = value;
    const QString lower = textCase.toLower();
    if (lower == QLatin1String("upper")) {
        text = text.toUpper();
    } else if (lower == QLatin1String("lower")) {
        text = text.toLower();
    } else if (lower == QLatin1String("caps")) {
        bool start = true;
        for (auto& ch : text) {
            if (ch.isLetter() && start)
                ch = ch.toUpper();
            start = ch.isSpace();
        }
    } else if (lower == QLatin1String("firstcap")) {
        for (auto& ch : text)
            if (ch.isLetter()) {
                ch = ch.toUpper();
                break;
            }
    }
    return before + text + after;
}

QString DocxFieldCode::display() const { return QChar(0x00AB) + argument + QChar(0x00BB); }

}  // namespace office
