/*
 * Presents the rows the combo core has loaded as a Qt table, and asks the core for more when the
 * view fetches. The model keeps its own row and column counts, which after construction change
 * only between Qt's begin and end calls, so rows the core loads elsewhere stay uncounted until
 * rowsRead or resetAll. After detach it reports an empty table.
 */
#include "platform/widgets/SSComboModel.h"
#include "platform/widgets/SSComboCore.h"

SSComboModel::SSComboModel(SSComboCore* core, QObject* parent) : QAbstractTableModel(parent), core_(core)
{
    shownRows_ = core_->loadedRows();
    shownCols_ = std::max(1, core_->Columns().Count());
}

int SSComboModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !core_ ? 0 : shownRows_;
}

int SSComboModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !core_ ? 0 : shownCols_;
}

QVariant SSComboModel::data(const QModelIndex& index, int role) const
{
    if (!core_ || !index.isValid() || index.row() >= core_->loadedRows())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return core_->cellText(index.row(), index.column());
    return QVariant();
}

bool SSComboModel::canFetchMore(const QModelIndex& parent) const
{
    // A closed list offers nothing to fetch, so Qt does not pull rows before it is opened.
    return !parent.isValid() && core_ && core_->canReadMore() && core_->DroppedDown();
}

void SSComboModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !core_)
        return;
    core_->readMore(core_->shownRows());
    rowsRead();
}

void SSComboModel::rowsRead()
{
    int now = core_ ? core_->loadedRows() : 0;
    if (now > shownRows_) {
        // Both bounds are inclusive: going from 8 shown to 13 loaded announces rows 8 to 12.
        beginInsertRows(QModelIndex(), shownRows_, now - 1);
        shownRows_ = now;
        endInsertRows();
    } else if (now < shownRows_) {
        resetAll();
    }
}

void SSComboModel::resetAll()
{
    beginResetModel();
    shownRows_ = core_ ? core_->loadedRows() : 0;
    shownCols_ = core_ ? std::max(1, core_->Columns().Count()) : 0;
    endResetModel();
}
