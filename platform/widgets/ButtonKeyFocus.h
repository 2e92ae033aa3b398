// A button pressed by its access key (Alt and the underlined letter) or its shortcut takes the focus
// before it clicks, as a click of the mouse gives it: the field being edited gives up its edit (its
// leaving commits the text to the record) before the button's command runs. When the focus does not
// reach the button (the field refuses to let it go) the press is dropped. Installed once for the whole
// application, so every window's buttons behave alike.
#pragma once

#include <QObject>

class QAbstractButton;

class ButtonKeyFocus : public QObject {
public:
    // Watches every button of the application from now on (once; later calls do nothing).
    static void Install();

    // Moves the focus to a button about to be pressed from the keyboard and lets the field left behind
    // answer its leaving. True when the press may go on: the button holds the focus, or takes none (a
    // click of the mouse would not move it either); false when the field kept the focus or the button
    // is gone.
    static bool TakeFocus(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ButtonKeyFocus() = default;
};
