/*
 * Turns clipboard text into records and rows back into text, with one shared tab and double-quote
 * format for both directions.
 */
#include "framework/views/KGUI_PasteText.h"
#include "platform/runtime/DelimitedText.h"
#include <algorithm>

namespace {

QString pasteTextTrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

}  // namespace

const rt::DelimitedText& KGUI_PasteText::Format()
{
    static const rt::DelimitedText format(QStringLiteral("\t"), QStringLiteral("\""), rt::DelimitedText::Quoting::AtValueStart);
    return format;
}

QList<QVector<QString>> KGUI_PasteText::Records(const QString& text)
{
    QList<QVector<QString>> records;
    for (const QStringList& values : Format().ReadAll(text)) {
        // The extra slot is the unused index 0: 3 values give 4 items, and 600 values give 501,
        // the last 100 being dropped.
        QVector<QString> items(std::min<qsizetype>(values.size(), MaxItems) + 1);
        for (qsizetype i = 1; i < items.size(); ++i)
            items[i] = pasteTextTrimBlanks(values[i - 1]);
        records << items;
    }
    return records;
}

QString KGUI_PasteText::Line(const QVector<QString>& items)
{
    // The start skips index 0, but by no more than the vector's size, so an empty vector gives an
    // empty list instead of a range starting past its end.
    return Format().Line(QStringList(items.begin() + std::min<qsizetype>(1, items.size()), items.end()));
}

QString KGUI_PasteText::CopyLine(const QStringList& cells) { return Format().Line(cells); }
