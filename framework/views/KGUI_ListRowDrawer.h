// What a list row shows, cell by cell, from the row and the row above it alone: repeated leading
// values are blanked (a repeat), a "Total:" label shows in the first visible column from its own, and
// the styles "Total" (from the label on) and "Duplicate" (the leading repeats) are chosen. Because the
// result depends only on the two rows, the order in which a grid draws its rows cannot change it.
//
// Pure logic without a grid: the list view puts the cells into the grid.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <functional>

class KGUI_ListRowDrawer {
public:
    enum class Kind {
        None,    // the cell is left as it is
        Text,    // the cell shows text
        Repeat,  // a repeated value: blank, with a tab as its value
    };
    struct Cell {
        Kind kind = Kind::None;
        QString text;
        QString style;  // empty: the grid's default look
    };

    // Input of one row; columns are numbered from 1 as in the grid (column 0 is the hidden key).
    struct Row {
        int columns = 0;                 // the grid's column count - 1
        int dataColumns = 0;             // columns beyond this are not compared with the row above
        QVector<bool> visible;           // by column, from 1 (index 0 unused)
        QVector<rt::Variant> values;     // this row's values, by column from 1 (index 0 unused)
        const QVector<rt::Variant>* above = nullptr;  // the row above's values, or none (the first row)
        // The display text of column i's value; the style of an editable list's ordinary cell.
        std::function<QString(int col, const rt::Variant& value)> text;
        std::function<QString(int col)> editStyle;  // empty for a read-only list
    };

    // The cells by column from 1 (index 0 unused).
    static QVector<Cell> Draw(const Row& row);

    // True for a value that labels a total row ("Total: ...", without regard to case).
    static bool IsTotalLabel(const rt::Variant& value);
};
