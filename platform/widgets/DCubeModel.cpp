/*
 * Presents the pivot grid and its headings to Qt views as one flat table. rebuild stores the sizes
 * of the heading block and the grid, and the other methods use them to split a model position into
 * corner, column heading, row heading or data cell. Texts, fonts and colours are fetched from the
 * cube at each request and not stored. After the cube's shape changes, rebuild must run before
 * positions are used again; restyle is enough when just the look has changed.
 */
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/SSColour.h"
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPalette>

namespace {

// Lays a partly filled font description over a base: what the description leaves unset, or a size
// that is not positive, keeps the base's value.
QFont dcubeModelFont(const SSFontSpec& spec, QFont base)
{
    if (spec.Name)
        base.setFamily(*spec.Name);
    if (spec.Size && *spec.Size > 0)
        base.setPointSizeF(*spec.Size);
    if (spec.Bold)
        base.setBold(*spec.Bold);
    if (spec.Italic)
        base.setItalic(*spec.Italic);
    return base;
}

}  // namespace

DCubeModel::DCubeModel(DCubeCore& cube, QObject* parent) : QAbstractTableModel(parent), cube_(cube) {}

// An exception from the cube leaves an empty table. It is caught here so that endResetModel still
// runs; otherwise attached views would stay in the middle of a reset.
void DCubeModel::rebuild()
{
    beginResetModel();
    try {
        headRows_ = cube_.ColHeadingLevels();
        headCols_ = cube_.RowHeadingLevels();
        rows_ = cube_.RowCount();
        cols_ = cube_.ColCount();
    } catch (...) {
        headRows_ = headCols_ = rows_ = cols_ = 0;
    }
    endResetModel();
}

void DCubeModel::restyle()
{
    // An empty table has no valid corner indexes to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// A table's cells have no children, so a valid parent has no rows.
int DCubeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headRows_ + rows_; }

int DCubeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headCols_ + cols_; }

// Grid positions in the result count from zero after the headings. With 2 heading rows and 1
// heading column, model cell (3, 2) is data row 1, column 1. Negative positions and the rest of
// the corner return a default hit.
DCubeHit DCubeModel::hitAt(int row, int col) const
{
    DCubeHit h;
    if (row < 0 || col < 0)
        return h;
    const auto rowFields = cube_.areaFields(dcRow);
    const auto colFields = cube_.areaFields(dcColumn);
    if (row < headRows_ && col < headCols_) {
        // The corner shows the row fields' captions on its last line: their headings.
        if (row == headRows_ - 1 && col < int(rowFields.size())) {
            h.area = dcAreaRowHeadings;
            h.field = rowFields[size_t(col)]->Name();
        }
        return h;
    }
    if (row < headRows_) {
        h.area = dcAreaColHeadings;
        h.col = col - headCols_;
        // Heading lines past the column fields belong to the data field shown in that column, if
        // there is one.
        if (row < int(colFields.size()))
            h.field = colFields[size_t(row)]->Name();
        else if (DCubeField* f = cube_.DataFieldOfCol(h.col))
            h.field = f->Name();
        return h;
    }
    if (col < headCols_) {
        h.area = dcAreaRowHeadings;
        h.row = row - headRows_;
        // A heading column beyond the row fields keeps its area and row but names no field.
        if (col < int(rowFields.size()))
            h.field = rowFields[size_t(col)]->Name();
        return h;
    }
    h.area = dcAreaData;
    h.row = row - headRows_;
    h.col = col - headCols_;
    if (DCubeField* f = cube_.DataFieldOfCol(h.col))
        h.field = f->Name();
    return h;
}

QVariant DCubeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    try {
        return cellData(index.row(), index.column(), role);
    } catch (...) {
        return {};  // a grid that cannot be computed draws nothing
    }
}

QVariant DCubeModel::cellData(int r, int c, int role) const
{
    const bool headRow = r < headRows_, headCol = c < headCols_;
    const int gridRow = r - headRows_, gridCol = c - headCols_;
    // Each test runs only outside its own headings, where the grid position is not negative. A
    // heading beside or above a total therefore counts as a total too.
    const bool total = (!headRow && cube_.IsTotalRow(gridRow)) || (!headCol && cube_.IsTotalCol(gridCol));
    switch (role) {
    case Qt::DisplayRole:
        if (headRow && headCol) {
            const auto rowFields = cube_.areaFields(dcRow);
            // Same rule as the corner in hitAt, so the caption shown and the field reported agree.
            return r == headRows_ - 1 && c < int(rowFields.size()) ? rowFields[size_t(c)]->Caption() : QString();
        }
        // Heading levels count from 1, unlike grid positions. The heading calls take the level
        // first, while CellText takes the column before the row.
        if (headRow)
            return cube_.ColHeading(r + 1, gridCol);
        if (headCol)
            return cube_.RowHeading(c + 1, gridRow);
        return cube_.CellText(gridCol, gridRow);
    case Qt::FontRole: {
        // Fonts are layered: application, cube, headings, totals. Each layer changes just what it
        // sets, so a bold totals font keeps the family chosen below it.
        const QFont base = dcubeModelFont(cube_.Font(), QApplication::font());
        if (headRow || headCol) {
            QFont f = dcubeModelFont(cube_.HeadingsFont(), base);
            return total ? dcubeModelFont(cube_.TotalsFont(), f) : f;
        }
        return total ? dcubeModelFont(cube_.TotalsFont(), base) : base;
    }
    case Qt::BackgroundRole: {
        const QPalette pal = QApplication::palette();
        if (!headRow && !headCol) {
            // The selection's start may lie after its end, so the bounds are sorted first; both
            // ends are included.
            const int c0 = std::min(cube_.SelStartCol(), cube_.SelEndCol()), c1 = std::max(cube_.SelStartCol(), cube_.SelEndCol());
            const int r0 = std::min(cube_.SelStartRow(), cube_.SelEndRow()), r1 = std::max(cube_.SelStartRow(), cube_.SelEndRow());
            if (gridCol >= c0 && gridCol <= c1 && gridRow >= r0 && gridRow <= r1)
                return QBrush(pal.color(QPalette::Highlight).lighter(160));
        }
        // Comes after the selection test, so a selected total shows the highlight.
        if (total)
            return QBrush(SSColour::toQColor(cube_.TotalsBackColor(), pal));
        if (headRow || headCol)
            return QBrush(pal.color(QPalette::Button));
        return {};
    }
    case Qt::TextAlignmentRole: {
        if (headRow || headCol)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        const DCubeField* f = cube_.DataFieldOfCol(gridCol);
        const int a = f ? f->Alignment() : 0;
        // 1 is left and 3 is centred; other values, and a column without a data field, align
        // right.
        const Qt::Alignment h = a == 1 ? Qt::AlignLeft : a == 3 ? Qt::AlignHCenter : Qt::AlignRight;
        return int(h | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}
