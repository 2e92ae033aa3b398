// A table as the print engine lays it out from a pivot table: columns with their alignment and width
// in twips, a header row, body rows as lists of cells (one per column), and above them bands of
// heading cells, each cell spanning a run of columns (its width the sum of theirs). Built headless
// from the pivot control, printed into the print document afterwards, so tests read it as it is.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct KGUI_PrintTable {
    // Alignment codes of the print document: 0 left, 1 centred, 2 right.
    struct Column {
        double width = 0;
        int align = 0;
        friend bool operator==(const Column&, const Column&) = default;
    };
    // One band: its cells' widths (a first cell over the row headings, then one cell per run of equal
    // headings) and their texts.
    struct Band {
        QVector<Column> cells;
        QStringList texts;
        QVector<int> spans;  // how many of the table's columns each cell covers
    };

    QVector<Column> columns;
    QStringList header;
    QVector<QStringList> rows;
    QVector<Band> bands;
};
