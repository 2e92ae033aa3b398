/*
 * Answers the grid core's questions from the Qt widget and carries out its view changes there.
 * Each use of widget_ is guarded: without a widget, queries fall back to the core's answer or a
 * neutral result, and view updates are skipped. Positions and sizes are converted between twips
 * and pixels on the way. The open cell editor is tracked apart from the widget: setEditorWidget
 * records it, and the text and selection hooks reach it through lineEdit().
 */
#include "platform/widgets/SSDBGridControl.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

SSDBGridControl::SSDBGridControl(SSDBGridWidget* widget) : widget_(widget) {}

SSDBGridControl::~SSDBGridControl() = default;

void SSDBGridControl::setEditorWidget(QWidget* editor)
{
    // editor_ is a QPointer, so it turns null by itself when Qt deletes the editor, and the text
    // hooks then act as with no editor open.
    editor_ = editor;
}

QWidget* SSDBGridControl::editorWidget() const
{
    return qobject_cast<QWidget*>(editor_.data());
}

QString SSDBGridControl::Name() const
{
    return widget_ ? widget_->objectName() : SSGridCore::Name();
}

bool SSDBGridControl::Visible() const
{
    // isHidden looks at the grid's own state, so a shown grid whose parent is hidden later still
    // counts as visible; isVisible would say false.
    return widget_ ? !widget_->isHidden() : SSGridCore::Visible();
}

void SSDBGridControl::setVisible(bool visible)
{
    setVisibleState(visible);
    if (widget_)
        widget_->setVisible(visible);
}

bool SSDBGridControl::HasFocus() const
{
    return widget_ ? widget_->containsFocus() : SSGridCore::HasFocus();
}

double SSDBGridControl::Left() const
{
    return widget_ ? widget_->x() * ssTwipsPerPixel : SSGridCore::Left();
}

double SSDBGridControl::Top() const
{
    return widget_ ? widget_->y() * ssTwipsPerPixel : SSGridCore::Top();
}

double SSDBGridControl::Width() const
{
    return widget_ ? widget_->width() * ssTwipsPerPixel : SSGridCore::Width();
}

double SSDBGridControl::Height() const
{
    return widget_ ? widget_->height() * ssTwipsPerPixel : SSGridCore::Height();
}

void SSDBGridControl::Move(double left, double top, double width, double height)
{
    // The widget sits on whole pixels, so the getters may differ from what was passed: a left of
    // 100 twips becomes 7 pixels, and Left() then answers 105.
    SSGridCore::Move(left, top, width, height);
    if (widget_)
        widget_->setGeometry(int(std::lround(left / ssTwipsPerPixel)), int(std::lround(top / ssTwipsPerPixel)),
                             int(std::lround(width / ssTwipsPerPixel)), int(std::lround(height / ssTwipsPerPixel)));
}

void SSDBGridControl::viewReset()
{
    if (widget_)
        widget_->syncReset();
}

void SSDBGridControl::viewRowsInserted(int first, int last)
{
    if (widget_)
        widget_->syncRowsInserted(first, last);
}

void SSDBGridControl::viewRowsRemoved(int first, int last)
{
    if (widget_)
        widget_->syncRowsRemoved(first, last);
}

void SSDBGridControl::viewRowsChanged(int first, int last)
{
    if (widget_)
        widget_->syncRowsChanged(first, last);
}

void SSDBGridControl::viewColumnsReset()
{
    if (widget_)
        widget_->syncReset();
}

void SSDBGridControl::viewColumnChanged(int col, SSGridHost::ColumnChange what)
{
    if (widget_)
        widget_->syncColumn(col, what);
}

void SSDBGridControl::viewLookChanged()
{
    if (widget_)
        widget_->syncLook();
}

void SSDBGridControl::viewCurrentChanged()
{
    if (widget_)
        widget_->syncCurrent();
}

void SSDBGridControl::viewScrollTo(int topRow)
{
    if (widget_)
        widget_->syncScroll(topRow);
}

void SSDBGridControl::viewScrollColumns(int cols)
{
    if (widget_)
        widget_->syncScrollColumns(cols);
}

void SSDBGridControl::viewRedrawChanged(bool on)
{
    if (widget_)
        widget_->syncRedraw(on);
}

void SSDBGridControl::viewEnabledChanged(bool enabled)
{
    if (widget_)
        widget_->setEnabled(enabled);
}

void SSDBGridControl::viewSetFocus()
{
    // A grid whose window is closing or hidden cannot take the focus: Qt would pass it on at once.
    if (widget_ && widget_->isVisible())
        widget_->setFocus(Qt::OtherFocusReason);
}

int SSDBGridControl::viewColumnPosition(int col) const
{
    // The header's visual index follows columns the user has moved; without a widget the column's
    // own number is its place.
    return widget_ ? widget_->horizontalHeader()->visualIndex(col) : col;
}

int SSDBGridControl::viewViewportHeightPx() const
{
    return widget_ ? widget_->viewport()->height() : SSGridCore::viewViewportHeightPx();
}

int SSDBGridControl::viewTextWidthPx(const QString& text, const SSFontSpec& spec) const
{
    if (!widget_)
        return -1;
    QFont font(spec.Name.value_or(QStringLiteral("Arial")));
    font.setPointSizeF(spec.Size.value_or(8.25));
    font.setBold(spec.Bold.value_or(false));
    font.setItalic(spec.Italic.value_or(false));
    // Passing the widget makes the metrics fit the screen it is drawn on.
    return QFontMetrics(font, widget_).horizontalAdvance(text);
}

int SSDBGridControl::viewHorizontalOffsetPx() const
{
    return widget_ ? widget_->horizontalHeader()->offset() : SSGridCore::viewHorizontalOffsetPx();
}

QLineEdit* SSDBGridControl::lineEdit() const
{
    if (!editor_)
        return nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(editor_.data()))
        return e;
    // A drop-down cell has its text box inside it; one that is not editable has none, and its
    // lineEdit() gives null.
    if (auto* c = qobject_cast<QComboBox*>(editor_.data()))
        return c->lineEdit();
    return nullptr;
}

QString SSDBGridControl::viewEditorText() const
{
    if (auto* e = lineEdit())
        return e->text();
    // Reached for a drop-down without a text box, where the chosen entry is the text; with no
    // editor the result is an empty string.
    if (auto* c = qobject_cast<QComboBox*>(editor_.data()))
        return c->currentText();
    return QString();
}

void SSDBGridControl::viewSetEditorText(const QString& text)
{
    if (auto* e = lineEdit())
        e->setText(text);
}

int SSDBGridControl::viewEditorSelStart() const
{
    auto* e = lineEdit();
    if (!e)
        return 0;
    // Qt gives -1 as the start when nothing is selected, so the cursor position is used then. With
    // characters 2 to 4 selected, counted from 0, the start is 2 and the length 3.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int SSDBGridControl::viewEditorSelLength() const
{
    auto* e = lineEdit();
    return e ? int(e->selectedText().size()) : 0;
}

void SSDBGridControl::viewSetEditorSelection(int start, int length)
{
    if (auto* e = lineEdit()) {
        // A length of 0 means a bare cursor position, the same form viewEditorSelStart reports, so
        // a start and length read earlier can be put back.
        if (length > 0)
            e->setSelection(start, length);
        else
            e->setCursorPosition(start);
    }
}

void SSDBGridControl::viewCloseEditor()
{
    if (widget_)
        widget_->closeOpenEditor();
}

void SSDBGridControl::viewSetDroppedDown(bool open)
{
    if (widget_)
        widget_->setDropDownOpen(open);
}

void SSDBGridControl::viewMessage(const QString& text)
{
    // Does not go through widget_, so the message is shown even after the grid has gone.
    rt::HostServices::messageBox().show(text, rt::vbExclamation, QString());
}
