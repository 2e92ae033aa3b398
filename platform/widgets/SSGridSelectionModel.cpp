#include "platform/widgets/SSGridSelectionModel.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"

SSGridSelectionModel::SSGridSelectionModel(QAbstractItemModel* model, SSDBGridWidget* grid)
    : QItemSelectionModel(model, grid), grid_(grid)
{
}

void SSGridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (quiet_ || !grid_ || grid_->syncing() || !index.isValid()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    SSDBGridControl& c = grid_->control();
    // Qt makes the first cell current when a view without a current cell takes the focus; the grid
    // keeps its current row (with no current column) instead.
    if (grid_->inFocusIn() && c.currentRow() >= 0)
        return;
    if (index.row() != c.currentRow() || index.column() != c.Col()) {
        if (!c.requestMove(index.row(), index.column()))
            return;  // refused: the current cell stays
    }
    // Handlers of the move may have moved the current cell on; Qt follows the grid.
    setCurrentQuietly(c.currentRow() >= 0 && c.Col() >= 0 ? model()->index(c.currentRow(), c.Col()) : QModelIndex());
}

void SSGridSelectionModel::setCurrentQuietly(const QModelIndex& index)
{
    quiet_ = true;
    QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    quiet_ = false;
}
