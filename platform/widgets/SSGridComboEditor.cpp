#include "platform/widgets/SSGridComboEditor.h"
#include "platform/widgets/SSDBGridControl.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <algorithm>

SSGridComboEditor::SSGridComboEditor(SSDBGridControl* control, QWidget* parent) : QComboBox(parent), control_(control)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFrame(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { chosen_ = index; });
}

void SSGridComboEditor::showPopup()
{
    if (!quiet_ && control_) {
        control_->dropDownOpening();  // the handler fills the column's list
        int col = control_->Col();
        if (col >= 0 && col < control_->Columns().Count()) {
            const SSColumn& column = control_->Columns().Item(col);
            QString text = currentText();
            blockSignals(true);
            clear();
            addItems(column.listItems());
            if (column.ListIndex() >= 0)
                setCurrentIndex(column.ListIndex());
            else
                setEditText(text);
            blockSignals(false);
        }
        if (!control_->DroppedDown() && !open_)
            return;  // closed again by the handler (a locked column)
    }
    open_ = true;
    chosen_ = -1;
    // The list is as wide as its longest entry, however narrow the column: entries are never cut.
    view()->setTextElideMode(Qt::ElideNone);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    const int frame = 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    view()->setMinimumWidth(std::max(width(), widest + frame));
    QComboBox::showPopup();
}

void SSGridComboEditor::hidePopup()
{
    QComboBox::hidePopup();
    if (!open_)
        return;
    open_ = false;
    if (quiet_ || !control_)
        return;
    // The entry picked is known only after the list has closed: tell the grid once it is.
    QTimer::singleShot(0, this, &SSGridComboEditor::notifyClosed);
}

void SSGridComboEditor::notifyClosed()
{
    if (control_)
        control_->dropDownClosed(chosen_);
    // As the cell opened: the value shown selected, so that a key typed replaces it.
    if (QLineEdit* line = lineEdit())
        line->selectAll();
}

void SSGridComboEditor::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (mods == Qt::NoModifier && !view()->isVisible()) {
            event->ignore();  // to the grid, which moves and writes the cell
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void SSGridComboEditor::setPopupOpen(bool open)
{
    quiet_ = true;
    if (open)
        showPopup();
    else
        hidePopup();
    quiet_ = false;
}
