/*
 * Presents the control's cells, headers and record selectors to Qt's views as a flat table.
 * Contents and looks are asked of the control on each call; only the row and column counts are
 * kept here, because Qt requires a count to change between its begin and end calls. The control
 * therefore changes first, and resetAll, rowsAdded or rowsGone then brings the counts into line
 * and tells the views. Edits travel the other way, through setData to the control's cellUpdate.
 */
#include "platform/widgets/SSGridModel.h"
#include "platform/widgets/SSColour.h"
#include "platform/widgets/SSDBGridControl.h"
#include <QBrush>
#include <QFont>
#include <algorithm>

namespace {
// Each part the spec leaves unset falls back on its own, ending at regular Arial 8.25. The size
// goes through setPointSizeF because the integer setter would lose the fraction.
QFont toFont(const SSFontSpec& spec)
{
    QFont f(spec.Name.value_or(QStringLiteral("Arial")));
    f.setPointSizeF(spec.Size.value_or(8.25));
    f.setBold(spec.Bold.value_or(false));
    f.setItalic(spec.Italic.value_or(false));
    return f;
}

bool isChecked(const rt::Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return false;
    // A value that can't be read as a boolean shows as unchecked. The exception must stop here,
    // since Qt's painting code calls data() and isn't built to let exceptions pass through.
    try {
        return v.toBool();
    } catch (...) {
        return false;
    }
}
}  // namespace

// The control must not be null here, although the other methods allow for its absence.
SSGridModel::SSGridModel(SSDBGridControl* control, QObject* parent) : QAbstractTableModel(parent), control_(control)
{
    shownRows_ = control_->modelRowCount();
    shownCols_ = control_->Columns().Count();
}

int SSGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a table have no children. The held count is
    // returned, not the control's live one, so views see a change only once it is announced.
    return parent.isValid() || !control_ ? 0 : shownRows_;
}

int SSGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !control_ ? 0 : shownCols_;
}

QVariant SSGridModel::data(const QModelIndex& index, int role) const
{
    // While Redraw is off every role comes back empty, whatever the cell holds.
    if (!control_ || !index.isValid() || !control_->Redraw())
        return QVariant();
    int row = index.row(), col = index.column();
    // Checked against the live counts, since the control may already have dropped rows or columns
    // that the views still know about.
    if (col >= control_->Columns().Count() || row >= control_->modelRowCount())
        return QVariant();
    const SSColumn& column = control_->Columns().Item(col);
    bool check = column.Style() == ssStyleCheckBox;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (check)
            return QVariant();
        return control_->displayText(row, col);
    case Qt::CheckStateRole:
        // The add-new row shows no box, as an empty variant for this role means there is none.
        if (!check || control_->isAddRow(row))
            return QVariant();
        return isChecked(control_->cellValue(row, col)) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        return toFont(control_->cellLook(row, col).Font);
    case Qt::BackgroundRole: {
        SSCellLook look = control_->cellLook(row, col);
        // This is where a selected cell gets its highlight: SSGridDelegate::paint strips Qt's own
        // selected state before drawing.
        if (look.Selected)
            return QBrush(palette_.color(QPalette::Highlight));
        return QBrush(SSColour::toQColor(look.BackColor, palette_));
    }
    case Qt::ForegroundRole: {
        SSCellLook look = control_->cellLook(row, col);
        if (look.Selected)
            return QBrush(palette_.color(QPalette::HighlightedText));
        return QBrush(SSColour::toQColor(look.ForeColor, palette_));
    }
    case Qt::TextAlignmentRole: {
        int h = column.Alignment() == ssCaptionAlignmentRight    ? Qt::AlignRight
                : column.Alignment() == ssCaptionAlignmentCenter ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
        return int(h | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

bool SSGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!control_ || !index.isValid())
        return false;
    int row = index.row(), col = index.column();
    // A check box can be clicked in a cell that isn't current, so this branch moves there first.
    // Each step can refuse, and the value is written only after the cell is editable, current and
    // in edit.
    if (role == Qt::CheckStateRole) {
        if (!control_->isCellEditable(row, col))
            return false;
        if (row != control_->currentRow() || col != control_->Col())
            if (!control_->requestMove(row, col))
                return false;
        if (!control_->beginEdit(col))
            return false;
        // Only Qt::Checked counts as on; a partly checked state is stored as False.
        bool on = value.toInt() == Qt::Checked;
        return control_->cellUpdate(col, rt::Variant(on), on ? QStringLiteral("True") : QStringLiteral("False"));
    }
    // Typed text is accepted only for the current row; unlike a check box, it never causes a move.
    if (role != Qt::EditRole || row != control_->currentRow())
        return false;
    // The cut is made here as well as in the editor, because setData can be called with text that
    // no editor has limited.
    const QString text = control_->Columns().Item(col).cutToFieldLen(value.toString());
    return control_->cellUpdate(col, text, text);
}

Qt::ItemFlags SSGridModel::flags(const QModelIndex& index) const
{
    if (!control_ || !index.isValid() || index.column() >= control_->Columns().Count())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (control_->isCellEditable(index.row(), index.column())) {
        // The two flags exclude each other, so a check box cell toggles in place and doesn't open
        // a text editor.
        if (control_->Columns().Item(index.column()).Style() == ssStyleCheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant SSGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!control_)
        return QVariant();
    if (orientation == Qt::Vertical) {
        // The record selectors: the current row, the row being edited and the add-new row are marked.
        if (role != Qt::DisplayRole)
            return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignCenter)) : QVariant();
        // The current row is tested first, so the add-new row loses its asterisk while it is
        // current and shows the pencil or the arrow instead.
        if (section == control_->currentRow())
            return control_->isRowDirty(section) ? QStringLiteral("\u270E") : QStringLiteral("\u25B8");
        if (control_->isAddRow(section))
            return QStringLiteral("*");
        return QString();
    }
    if (section < 0 || section >= control_->Columns().Count())
        return QVariant();
    const SSColumn& column = control_->Columns().Item(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.Caption();
    case Qt::FontRole:
        return toFont(control_->headLook(section).Font);
    case Qt::BackgroundRole: {
        SSCellLook look = control_->headLook(section);
        if (look.Selected)
            return QBrush(palette_.color(QPalette::Highlight));
        return QBrush(SSColour::toQColor(look.BackColor, palette_));
    }
    case Qt::ForegroundRole: {
        SSCellLook look = control_->headLook(section);
        return QBrush(look.Selected ? palette_.color(QPalette::HighlightedText)
                                    : SSColour::toQColor(look.ForeColor, palette_));
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter) | int(Qt::TextWordWrap);
    default:
        return QVariant();
    }
}

void SSGridModel::resetAll()
{
    beginResetModel();
    // Both counts are read inside the reset, so views never see the new numbers without the
    // signal. Without a control the table becomes empty.
    shownRows_ = control_ ? control_->modelRowCount() : 0;
    shownCols_ = control_ ? control_->Columns().Count() : 0;
    endResetModel();
}

void SSGridModel::rowsAdded(int first, int last)
{
    // With 5 rows shown, adding 5 to 6 appends and gives 7. A start of 6 would leave a gap, which
    // Qt doesn't allow, so the whole model is reset.
    if (last < first || first > shownRows_) {
        resetAll();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    shownRows_ += last - first + 1;
    endInsertRows();
    // If the control's count still differs, more has changed than this one range, and only a full
    // reset brings the two together.
    if (control_ && shownRows_ != control_->modelRowCount())
        resetAll();
}

void SSGridModel::rowsGone(int first, int last)
{
    // With 5 rows shown, removing 3 to 4 leaves 3; a range reaching row 5 names a row the views
    // don't have, so it resets.
    if (last < first || last >= shownRows_) {
        resetAll();
        return;
    }
    beginRemoveRows(QModelIndex(), first, last);
    shownRows_ -= last - first + 1;
    endRemoveRows();
    if (control_ && shownRows_ != control_->modelRowCount())
        resetAll();
}

void SSGridModel::rowsChanged(int first, int last)
{
    int rows = rowCount();
    int cols = columnCount();
    // Callers may pass a range wider than the table: with 10 rows, -1 to 50 becomes 0 to 9.
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    if (last < first || cols == 0)
        return;
    emit dataChanged(index(first, 0), index(last, cols - 1));
    // The record selectors must be redrawn too, since their marks depend on the current row and on
    // whether it is dirty.
    emit headerDataChanged(Qt::Vertical, first, last);
}

void SSGridModel::columnChanged(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    emit headerDataChanged(Qt::Horizontal, col, col);
    // The header is refreshed even in an empty grid, but cells need at least one row: with none,
    // the last index would be row -1 and invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col));
}
