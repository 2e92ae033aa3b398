/*
 * Splices text into the active cell, clamping the selection to the current text, and places the
 * caret after writing it back.
 */
#include "platform/widgets/SSActiveCell.h"

void SSActiveCell::setSelText(const QString& text)
{
    if (!host_)
        return;
    QString t = Text();
    int start = qBound(0, SelStart(), int(t.size()));
    int length = qBound(0, SelLength(), int(t.size()) - start);
    t.replace(start, length, text);
    host_->setActiveText(t);
    host_->setActiveSelection(start + int(text.size()), 0);
}
