/*
 * Connects the combo core to its Qt widget: the hooks hand changes to the widget, and the getters
 * ask it for name, focus, width, text and selection. Without a widget, the getters and the
 * selection setter use the state stored in SSComboCore, and the other hooks do nothing. While
 * there is a widget, Text comes from its line edit and not from the core's text_.
 */
#include "platform/widgets/SSDBComboControl.h"
#include "platform/widgets/SSDBComboWidget.h"
#include <QLineEdit>

QString SSDBComboControl::Name() const
{
    return widget_ ? widget_->objectName() : SSComboCore::Name();
}

bool SSDBComboControl::HasFocus() const
{
    return widget_ ? widget_->containsFocus() : SSComboCore::HasFocus();
}

double SSDBComboControl::Width() const
{
    // Qt gives pixels, while the combo's interface measures in twips.
    return widget_ ? widget_->width() * ssTwipsPerPixel : SSComboCore::Width();
}

void SSDBComboControl::viewReset()
{
    if (widget_)
        widget_->syncReset();
}

void SSDBComboControl::viewText(const QString& text)
{
    if (widget_)
        widget_->syncText(text);
}

QString SSDBComboControl::viewTextNow() const
{
    return widget_ ? widget_->lineEdit()->text() : SSComboCore::viewTextNow();
}

int SSDBComboControl::viewSelStart() const
{
    if (!widget_)
        return SSComboCore::viewSelStart();
    QLineEdit* e = widget_->lineEdit();
    // Qt reports a selection start of -1 when nothing is selected, so the cursor position is given
    // instead.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int SSDBComboControl::viewSelLength() const
{
    return widget_ ? int(widget_->lineEdit()->selectedText().size()) : SSComboCore::viewSelLength();
}

void SSDBComboControl::viewSetSelection(int start, int length)
{
    if (!widget_) {
        SSComboCore::viewSetSelection(start, length);
        return;
    }
    QLineEdit* e = widget_->lineEdit();
    // A length of 0 or less only places the cursor, which is how setSelStart arrives here.
    if (length > 0)
        e->setSelection(start, length);
    else
        e->setCursorPosition(start);
}

void SSDBComboControl::viewSetDroppedDown(bool open)
{
    if (widget_)
        widget_->setPopupOpen(open);
}

void SSDBComboControl::viewLookChanged()
{
    if (widget_)
        widget_->syncLook();
}

void SSDBComboControl::viewListChanged()
{
    if (widget_)
        widget_->syncList();
}

void SSDBComboControl::viewSetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

void SSDBComboControl::viewVisibleChanged(bool visible)
{
    if (widget_)
        widget_->setVisible(visible);
}

void SSDBComboControl::viewEnabledChanged(bool enabled)
{
    if (widget_)
        widget_->setEnabled(enabled);
}
