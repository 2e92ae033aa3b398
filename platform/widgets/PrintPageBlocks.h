// A finished page of a print document read back as blocks, top to bottom: lines of text, tables
// (rows of cells, header rows marked) and pictures. The writers of other formats work from these.
// The band below the bottom margin (the footer and the page numbers) is left out: each format writes
// its own footer.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVector>

class PrintDocument;
class QPicture;

class PrintPageBlocks {
public:
    struct Cell {
        QString text;
        int font = -1;  // the document's font index of the cell's first text; -1 for an empty cell
        int align = 0;
    };
    struct Row {
        bool header = false;
        QVector<Cell> cells;
    };
    struct Block {
        enum Kind { Line, Table, Picture };
        Kind kind = Line;
        QRectF rect;  // twips from the page's top left corner (a table: its first row)
        // Line: the texts of one line, joined by a blank, with the first text's font and alignment.
        QString text;
        int font = 0;
        int align = 0;
        // Table: the column widths in twips and the rows in order.
        int table = -1;
        QVector<double> widths;
        QVector<Row> rows;
        // Picture: the document's picture index.
        int picture = -1;
    };

    static QVector<Block> Read(const PrintDocument& doc, int page);
    // A picture scaled into a white image of width x height pixels, as PNG: the writers embed it.
    static QByteArray PictureAsPng(const QPicture* picture, int width, int height);
};
