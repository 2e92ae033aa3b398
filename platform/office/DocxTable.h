// One table of a document (a handle into the document's tree; valid while the document lives and
// the table is in it). Rows and cells are numbered from 1, as the word processor numbers them.
#pragma once

#include <QString>

namespace pugi {
struct xml_node_struct;
}

namespace office {

class DocxTable {
public:
    explicit DocxTable(pugi::xml_node_struct* table = nullptr) : table_(table) {}
    bool isNull() const { return table_ == nullptr; }
    int rowCount() const;
    int cellCount(int row) const;
    // The cell's paragraphs, each but the last ending in CR; "" for a cell that is not there.
    QString cellText(int row, int cell) const;
    // Replaces the cell's paragraphs by the text (CR or LF start a new paragraph), keeping the first
    // paragraph's and the first run's format. False for a cell that is not there.
    bool setCellText(int row, int cell, const QString& text);
    // A copy of the row, cells emptied but formatted as that row's, goes in front of it.
    bool addRowBefore(int row);
    bool deleteRow(int row);

private:
    pugi::xml_node_struct* table_;
};

}  // namespace office
