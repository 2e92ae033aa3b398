// The current cell as the user edits it: its text (what the editor shows while it is open), its
// value, and the selected part of its text.
#pragma once

#include "platform/widgets/SSGridHost.h"

class SSActiveCell {
public:
    explicit SSActiveCell(SSGridHost* host) : host_(host) {}

    QString Text() const { return host_ ? host_->activeText() : QString(); }
    void setText(const QString& text)
    {
        if (host_)
            host_->setActiveText(text);
    }
    rt::Variant Value() const { return host_ ? host_->activeValue() : rt::Variant(); }
    int SelStart() const { return host_ ? host_->activeSelStart() : 0; }
    void setSelStart(int start)
    {
        if (host_)
            host_->setActiveSelection(start, 0);
    }
    int SelLength() const { return host_ ? host_->activeSelLength() : 0; }
    void setSelLength(int length)
    {
        if (host_)
            host_->setActiveSelection(SelStart(), length);
    }
    QString SelText() const { return Text().mid(SelStart(), SelLength()); }
    // Replaces the selected text, leaving the caret after the new text.
    void setSelText(const QString& text);

    void detach() { host_ = nullptr; }

private:
    SSGridHost* host_;
};
