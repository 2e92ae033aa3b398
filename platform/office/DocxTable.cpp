/*
 * Finds rows and cells by counting a table's direct w:tr and w:tc children on each call; nothing
 * is cached, so the numbers follow the tree as rows come and go. A row or cell that is not there
 * is a null node, which the methods turn into 0, an empty string or false. Cell text is read and
 * written through DocxText.
 */
#include "platform/office/DocxTable.h"

#include "platform/office/DocxText.h"

namespace office {

namespace {

pugi::xml_node docxTableRow(pugi::xml_node table, int row)
{
    int i = 0;
    for (pugi::xml_node tr : table.children("w:tr"))
        if (++i == row)
            return tr;
    return {};
}

pugi::xml_node docxTableCell(pugi::xml_node table, int row, int cell)
{
    int i = 0;
    // A null row has no children, so a missing row ends in a null cell too.
    for (pugi::xml_node tc : docxTableRow(table, row).children("w:tc"))
        if (++i == cell)
            return tc;
    return {};
}

}  // namespace

int DocxTable::rowCount() const
{
    int n = 0;
    for (pugi::xml_node tr : pugi::xml_node(table_).children("w:tr")) {
        (void)tr;
        ++n;
    }
    return n;
}

int DocxTable::cellCount(int row) const
{
    int n = 0;
    for (pugi::xml_node tc : docxTableRow(pugi::xml_node(table_), row).children("w:tc")) {
        (void)tc;
        ++n;
    }
    return n;
}

QString DocxTable::cellText(int row, int cell) const
{
    const pugi::xml_node tc = docxTableCell(pugi::xml_node(table_), row, cell);
    if (!tc)
        return QString();
    QString text = DocxText::storyText(tc);
    // storyText ends the last paragraph with CR as well: "A\rB\r" becomes "A\rB".
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

bool DocxTable::setCellText(int row, int cell, const QString& text)
{
    pugi::xml_node tc = docxTableCell(pugi::xml_node(table_), row, cell);
    if (!tc)
        return false;
    DocxText::setBlockText(tc, text);
    return true;
}

bool DocxTable::addRowBefore(int row)
{
    pugi::xml_node table(table_);
    pugi::xml_node tr = docxTableRow(table, row);
    if (!tr)
        return false;
    // The copy takes over the number row and the old row becomes row + 1.
    pugi::xml_node copy = table.insert_copy_before(tr, tr);
    for (pugi::xml_node tc : copy.children("w:tc"))
        DocxText::setBlockText(tc, QString());
    return true;
}

bool DocxTable::deleteRow(int row)
{
    pugi::xml_node table(table_);
    pugi::xml_node tr = docxTableRow(table, row);
    return tr && table.remove_child(tr);
}

}  // namespace office
