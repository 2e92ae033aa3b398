// The user control "Orvo2.TextBox1": a multi-line text box that fills the control. The details window
// uses it for text fields wider than 50 characters.
#pragma once

#include "framework/views/KGUI_TextControl.h"

class TextBox1 : public KGUI_TextControl {
    Q_OBJECT
public:
    explicit TextBox1(QWidget* parent = nullptr);

    // The inner box's window, through which code reaches the box itself.
    QWidget* hWnd() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
