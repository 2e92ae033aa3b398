#include "framework/views/KGUI_PasteText.h"
#include "common/Proc.h"
#include <algorithm>

QStringList KGUI_PasteText::Lines(const QString& text)
{
    const QString crLf = QStringLiteral("\r\n");
    QStringList lines;
    int pos = 1;
    QString line;
    while (Proc::NextField(text, pos, crLf, line))
        lines << line;
    return lines;
}

QVector<QString> KGUI_PasteText::Items(const QString& line)
{
    QVector<QString> items(MaxItems + 1);
    int count = 0;
    Proc::SplitToArray(line, QStringLiteral("\t"), items, count);
    items.resize(std::min(count, MaxItems) + 1);
    return items;
}
