// The user control "Orvo2.TextButton": a multi-line text box with a small "..." button at its right
// end. A click on the button is raised as DblClick, so that the container treats it like a double
// click on the field (opening or browsing a file or web reference). The details window uses it for
// file references and web addresses.
#pragma once

#include "framework/views/KGUI_TextControl.h"
#include <QRect>

class QPushButton;

class TextButton : public KGUI_TextControl {
    Q_OBJECT
public:
    explicit TextButton(QWidget* parent = nullptr);

    QPushButton* cmd() const { return cmd_; }

    // Where txt and cmd go in a control of the given size, all in twips: the button at the top
    // right, 360 wide and as high as the control but at most 360; the box left of it, 5 apart.
    struct Layout {
        QRect txt;
        QRect cmd;
    };
    static Layout Arrange(int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* cmd_;
};
