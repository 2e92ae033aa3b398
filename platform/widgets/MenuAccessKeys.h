// Access keys of pop-up menus: a menu whose items share a key (rows of the menu table, names a user
// gave) only moves the highlight between them on each press of the key and runs none. Just before
// any menu of the application shows, a later item whose key an earlier item already holds gets a
// free letter of its own caption instead (rt::AccessKeys::Distinct), so every key runs one item.
#pragma once

#include <QObject>

class QMenu;

class MenuAccessKeys : public QObject {
public:
    // Watches every menu of the application from now on (once; later calls do nothing).
    static void Install();

    // Gives the shown items of the menu keys of their own (items that share none keep their captions).
    static void Apply(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuAccessKeys() = default;
};
