/*
 * Carries a cell edit between Qt's item view and the grid's control, and draws the buttons that
 * cells show. The control decides whether an edit may begin and remembers the open editor;
 * createEditor asks it, setEditorData registers the widget with it, and setModelData and
 * destroyEditor act on the control only for that registered widget. Painting, mouse clicks and
 * editor size all take a button's place from buttonRect, so they agree on where it is. Key events
 * from an editor pass through eventFilter, which offers them to the grid before the base delegate.
 */
#include "platform/widgets/SSGridDelegate.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/SSGridComboEditor.h"
#include "platform/widgets/WholeCharacterValidator.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
// updateEditorGeometry reads the width back from buttonRect's result, so a change here carries
// through to drawing, clicks and editor size.
constexpr int buttonWidthPx = 18;
}

// The grid is also the QObject parent, and children are deleted only after the parent's own class
// parts are gone. That is why the methods test grid_, which detach() clears.
SSGridDelegate::SSGridDelegate(SSDBGridWidget* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* SSGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!grid_)
        return nullptr;
    SSDBGridControl& c = grid_->control();
    int col = index.column();
    // Only the current cell can be edited. The order matters: beginEdit comes last, so the control
    // isn't asked to start an edit for a cell that fails the position test.
    if (index.row() != c.currentRow() || col != c.Col() || !c.beginEdit(col))
        return nullptr;
    const SSColumn& column = c.Columns().Item(col);
    QWidget* editor = nullptr;
    QLineEdit* line = nullptr;
    if (column.Style() == ssStyleComboBox) {
        auto* combo = new SSGridComboEditor(&c, parent);
        // The combo's inner line edit is taken so that the length limit and the change signal
        // below serve both kinds of editor.
        line = combo->lineEdit();
        editor = combo;
    } else if (column.Style() == ssStyleEdit || column.Style() == ssStyleEditButton) {
        line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    } else {
        return nullptr;  // check boxes and buttons are not typed into
    }
    editor->setObjectName(column.Name().isEmpty() ? QStringLiteral("CellEditor") : column.Name());
    editor->setFont(index.data(Qt::FontRole).value<QFont>());
    if (line) {
        // A length of zero or less sets no limit here.
        if (column.FieldLen() > 0) {
            line->setMaxLength(column.FieldLen());
            // The limit cuts by units: a character it splits goes whole.
            line->setValidator(new WholeCharacterValidator(line));
        }
        SSDBGridWidget* grid = grid_;
        // textEdited fires for the user's typing but not for setText, so filling the editor in
        // setEditorData doesn't count as a change. The grid is the context object, which ends the
        // connection if the grid goes first.
        connect(line, &QLineEdit::textEdited, grid, [grid] { grid->control().editorTextChanged(); });
    }
    return editor;
}

void SSGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!grid_)
        return;
    SSDBGridControl& c = grid_->control();
    // Views call this again when the cell's data changes while its editor is open; loading the
    // text a second time would overwrite what has been typed.
    if (c.editorOpen() && c.editorWidget() == editor)
        return;  // already showing the user's text
    QString text = c.displayText(index.row(), index.column());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setEditText(text);
        // As a plain cell's box does, a drop-down cell's opens with its text selected: a key typed
        // replaces the value.
        if (QLineEdit* line = combo->lineEdit())
            line->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
    // From here on this widget passes the identity tests in setModelData and destroyEditor. It is
    // registered before the control is told that the editor is open.
    c.setEditorWidget(editor);
    c.editorOpened(index.column(), text);
}

void SSGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (!grid_)
        return;
    SSDBGridControl& c = grid_->control();
    // An editor that the control no longer counts as its open one must not write into the cell.
    if (!c.editorOpen() || c.editorWidget() != editor)
        return;
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    if (text == c.editorOriginal())
        return;  // nothing typed: no update
    model->setData(index, text, Qt::EditRole);
}

void SSGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the registered editor closes the edit, so a late destroy of an older widget leaves a
    // newer one's state alone. The pointer is cleared before editorClosed, so the control no
    // longer holds the outgoing widget while it reacts.
    if (grid_ && grid_->control().editorWidget() == editor) {
        grid_->control().setEditorWidget(nullptr);
        grid_->control().editorClosed();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void SSGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // A drop-down cell's editor brings its own arrow: it takes the whole cell.
    if (qobject_cast<SSGridComboEditor*>(editor))
        return;
    // The button stays visible beside the editor: with an 18 pixel button, an editor 100 wide
    // shrinks to 82.
    QRect button = buttonRect(option.rect, index);
    if (!button.isEmpty())
        editor->setGeometry(editor->geometry().adjusted(0, 0, -button.width(), 0));
}

QRect SSGridDelegate::buttonRect(const QRect& cell, const QModelIndex& index) const
{
    if (!grid_)
        return QRect();
    SSDBGridControl& c = grid_->control();
    // The model's column count is held separately and can lag behind the control's, so an index
    // may name a column that no longer exists.
    if (index.column() >= c.Columns().Count())
        return QRect();
    const SSColumn& column = c.Columns().Item(index.column());
    bool current = index.row() == c.currentRow() && index.column() == c.Col();
    if (column.Style() == ssStyleButton)
        return cell;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell at x 0 and 100
    // wide has right 99, so the button starts at 82 and covers 82 to 99.
    if (column.Style() == ssStyleEditButton && (column.ButtonsAlways() || current))
        return QRect(cell.right() - buttonWidthPx + 1, cell.top(), buttonWidthPx, cell.height());
    // The arrow shows only in the current cell; ButtonsAlways has no say for this style.
    if (column.Style() == ssStyleComboBox && current)
        return QRect(cell.right() - buttonWidthPx + 1, cell.top(), buttonWidthPx, cell.height());
    return QRect();
}

void SSGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!grid_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    SSDBGridControl& c = grid_->control();
    const SSColumn* column = index.column() < c.Columns().Count() ? &c.Columns().Item(index.column()) : nullptr;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (column && column->Style() == ssStyleButton) {
        QStyleOptionButton b;
        b.rect = option.rect.adjusted(1, 1, -1, -1);
        b.text = index.data(Qt::DisplayRole).toString();
        b.state = option.state | QStyle::State_Raised;
        b.fontMetrics = option.fontMetrics;
        style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
        // The button stands in for the whole cell, so the base class draws nothing for it.
        return;
    }
    QStyleOptionViewItem opt = option;
    // The grid draws its own selection (selected rows and columns come back as cell colours).
    opt.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, opt, index);
    // Drawn after the base class has painted the cell, so that the button lies over its text and
    // background.
    QRect button = buttonRect(option.rect, index);
    if (!button.isEmpty()) {
        QStyleOptionButton b;
        b.rect = button.adjusted(1, 1, -1, -1);
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        bool combo = column && column->Style() == ssStyleComboBox;
        b.text = combo ? QString() : QStringLiteral("...");
        style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
        if (combo) {
            QStyleOption arrow;
            arrow.rect = b.rect.adjusted(4, 4, -4, -4);
            arrow.palette = option.palette;
            arrow.state = QStyle::State_Enabled;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
        }
    }
}

bool SSGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (grid_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* me = static_cast<QMouseEvent*>(event);
        QRect button = buttonRect(option.rect, index);
        SSDBGridControl& c = grid_->control();
        bool comboButton = index.column() < c.Columns().Count() &&
                           c.Columns().Item(index.column()).Style() == ssStyleComboBox;
        // Press and release on a button are both consumed, but the action waits for the release.
        // Other clicks go on to the base class, which handles check boxes.
        if (me->button() == Qt::LeftButton && !button.isEmpty() && button.contains(me->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease) {
                // A button can show outside the current cell, for the button style or with
                // ButtonsAlways, so the cell is made current before the click is acted on. If the
                // move is refused, the click ends there.
                if (index.row() != c.currentRow() || index.column() != c.Col())
                    if (!c.requestMove(index.row(), index.column()))
                        return true;
                if (comboButton)
                    grid_->setDropDownOpen(true, true);
                else
                    c.buttonClicked();
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SSGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (!grid_)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        // The grid's handlers see the key first; what they leave, the delegate's own keys (Tab, Return,
        // Escape) and then the editor get.
        auto* ke = static_cast<QKeyEvent*>(event);
        // The || stops at the first taker: a key the grid takes never reaches the base filter.
        // editorKeyPassed then hears the outcome in either case.
        const bool taken = grid_->editorKeyPressed(ke, qobject_cast<QWidget*>(object)) ||
                           QStyledItemDelegate::eventFilter(object, event);
        grid_->editorKeyPassed(ke, taken);
        return taken;
    }
    // Releases are reported to the grid but not consumed; they continue to the base filter below.
    if (event->type() == QEvent::KeyRelease)
        grid_->editorKeyReleased(static_cast<QKeyEvent*>(event));
    // The menu key opens the row's menu (at its key press), not the editor's own.
    if (event->type() == QEvent::ContextMenu && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}
