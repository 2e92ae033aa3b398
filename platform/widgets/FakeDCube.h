// A pivot control without widgets for headless tests: the same core as the Qt view, and a hand that
// clicks, Shift-clicks, right-clicks and double-clicks cells, headings and field headings, drags
// fields between areas and hides items, reporting to the core as the view does.
#pragma once

#include "platform/widgets/DCubeCore.h"
#include <QStringList>
#include <memory>

class FakeDCube : public DCubeCore {
public:
    explicit FakeDCube(const QString& name = QStringLiteral("Cube")) : DCubeCore(name) {}
    static std::shared_ptr<FakeDCube> create(const QString& name = QStringLiteral("Cube"))
    {
        return std::make_shared<FakeDCube>(name);
    }

    // ---- Where things are --------------------------------------------------------------------
    DCubeHit cellHit(int col, int row);
    DCubeHit rowHeadingHit(int level, int row);
    DCubeHit colHeadingHit(int level, int col);
    // A field's heading (its button in the field bars): row fields in the row headings, column
    // fields in the column headings, page fields in the pages, data fields in the data area.
    DCubeHit fieldHeadingHit(const QString& field);

    // ---- Acting as the user ----------------------------------------------------------------------
    void click(const DCubeHit& hit, int shift = 0);
    void rightClick(const DCubeHit& hit, int shift = 0);
    void doubleClick(const DCubeHit& hit) { DCubeCore::doubleClick(hit); }
    void clickCell(int col, int row, int shift = 0) { click(cellHit(col, row), shift); }
    void shiftClickCell(int col, int row) { click(cellHit(col, row), dcShiftMask); }
    void rightClickCell(int col, int row) { rightClick(cellHit(col, row)); }
    void clickRowHeading(int level, int row, int shift = 0) { click(rowHeadingHit(level, row), shift); }
    void rightClickColHeading(int level, int col) { rightClick(colHeadingHit(level, col)); }
    void rightClickFieldHeading(const QString& field) { rightClick(fieldHeadingHit(field)); }
    void doubleClickFieldHeading(const QString& field) { doubleClick(fieldHeadingHit(field)); }
    void hover(const DCubeHit& hit) { mouseMove(hit, 0, 0); }
    // Drags a field's button to an area (orientation code) and a place in it.
    void dragField(const QString& field, int orientation, int position = 1 << 20)
    {
        moveField(field, orientation, position);
    }
    // Unticks (or ticks) items in a field's drop-down check list, by value text.
    void hideItems(const QString& field, const QStringList& valueTexts, bool hide = true);

    // ---- Looking at it --------------------------------------------------------------------------
    // The grid as text: one line per row, its row headings joined by "/", then " |", then each cell's
    // text (an empty cell as "-"); first a line of column headings per level ("" where none).
    QStringList shownTexts();
};
