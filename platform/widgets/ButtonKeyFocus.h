// A button pressed by its access key (Alt and the underlined letter) or its shortcut takes the focus
// before it clicks, as a click of the mouse gives it: the field being edited gives up its edit (its
// leaving commits the text to the record) before the button's command runs. When the focus does not
// reach the button (the field refuses to let it go) the press is dropped. Installed once for the whole
// application, so every window's buttons behave alike.
#pragma once

#include <QObject>

class ButtonKeyFocus : public QObject {
public:
    // Watches every button of the application from now on (once; later calls do nothing).
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ButtonKeyFocus() = default;
};
