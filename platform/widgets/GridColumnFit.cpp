/*
 * Widens table columns whose texts are cut, using the unused width of the viewport. GrowIntoRoom
 * first adds up what the columns lack, then shares out the room; NeededWidth supplies each
 * column's need from its heading and the rows on screen, asking CellWidth for the single cells.
 */
#include "platform/widgets/GridColumnFit.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace {

// Rows measured at most: those a screen shows.
constexpr int kFitRows = 200;

}  // namespace

int GridColumnFit::NeededWidth(const QTableView& view, int col)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return 0;
    int needed = 0;
    const QHeaderView* header = view.horizontalHeader();
    if (header && header->isVisible() && header->height() > 8)
        needed = header->sectionSizeHint(col);
    const int rows = model->rowCount();
    int first = view.rowAt(0);
    if (first < 0)
        first = 0;
    // rowAt gives -1 where the rows end above the bottom edge, and the model's last row is taken
    // instead. An empty model makes last -1, so the loop below doesn't run.
    int last = view.rowAt(std::max(0, view.viewport()->height() - 1));
    if (last < 0)
        last = rows - 1;
    last = std::min({last, rows - 1, first + kFitRows});
    for (int r = first; r <= last; ++r)
        if (!view.isRowHidden(r))
            needed = std::max(needed, CellWidth(view, model->index(r, col)));
    return needed;
}

int GridColumnFit::CellWidth(const QTableView& view, const QModelIndex& index)
{
    if (!index.isValid() || view.columnSpan(index.row(), index.column()) != 1 || index.data(Qt::DisplayRole).toString().isEmpty())
        return 0;
    // The hint covers the cell's content; the grid line takes one more pixel of the column.
    return view.sizeHintForIndex(index).width() + (view.showGrid() ? 1 : 0);
}

bool GridColumnFit::GrowIntoRoom(QTableView& view, const std::function<bool(int)>& keep)
{
    const QAbstractItemModel* model = view.model();
    if (!model || !view.isVisible())
        return false;
    const int columns = model->columnCount();
    int used = 0;
    for (int c = 0; c < columns; ++c)
        if (!view.isColumnHidden(c))
            used += view.columnWidth(c);
    int room = view.viewport()->width() - used;
    if (room <= 0)
        return false;
    struct Short {
        int col;
        int missing;
    };
    QList<Short> cut;
    int missing = 0;
    for (int c = 0; c < columns; ++c) {
        // A kept column isn't widened, but its width was already counted in used.
        if (view.isColumnHidden(c) || (keep && keep(c)))
            continue;
        const int lack = NeededWidth(view, c) - view.columnWidth(c);
        if (lack > 0) {
            cut.append({c, lack});
            missing += lack;
        }
    }
    if (cut.isEmpty())
        return false;
    // Each cut column gets its share of the room, in proportion to what it lacks.
    const double share = std::min(1.0, double(room) / double(missing));
    for (const Short& s : cut) {
        // With 50 pixels of room and columns lacking 80 and 40, the share is 50/120 and they gain
        // 33 and 16. Rounding down and the cap at the remaining room keep the total within the
        // viewport.
        const int more = std::min(room, int(std::floor(s.missing * share)));
        if (more <= 0)
            continue;
        view.setColumnWidth(s.col, view.columnWidth(s.col) + more);
        room -= more;
    }
    return true;
}
