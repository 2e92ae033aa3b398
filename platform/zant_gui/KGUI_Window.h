// The opaque handle through which headless code reaches a window or control: visibility, caption,
// enabled state, mouse pointer, focus, unloading, the active child of the main window and the named
// items (menu items, command buttons) of a window. Window code implements it over its widgets; the
// framework core and the application libraries never see a widget.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class KGUI_IShowResults;
class KGUI_Window;
using KGUI_WindowPtr = std::shared_ptr<KGUI_Window>;

class KGUI_Window : public rt::Object {
public:
    // Mouse pointers, numbered as before.
    enum MousePointers : int { vbDefault = 0, vbArrow = 1, vbHourglass = 11 };

    // The window's own name and its run-time type name ("frmEditQuery", "MainScreen").
    virtual QString Name() const = 0;
    virtual QString TypeName() const = 0;

    virtual bool Visible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual int MousePointer() const = 0;
    virtual void setMousePointer(int pointer) = 0;
    virtual void SetFocus() = 0;
    // Closes the window for good; the handle stays valid and answers as an invisible window.
    virtual void Unload() = 0;

    // Of a main window: its active child window; nothing when none.
    virtual KGUI_WindowPtr ActiveForm() const { return nullptr; }

    // Named items: menu items and command buttons of the window, by their names. The setters give
    // false when the window has no item of that name.
    virtual QStringList ItemNames() const { return {}; }
    // Whether the window has an item of that name, spelt as the setters find it.
    virtual bool HasItem(const QString& itemName) const { return ItemNames().contains(itemName); }
    virtual bool setItemVisible(const QString& itemName, bool visible) { return false; }
    virtual bool ItemVisible(const QString& itemName) const { return false; }
    virtual bool setItemEnabled(const QString& itemName, bool enabled) { return false; }
    virtual bool ItemEnabled(const QString& itemName) const { return false; }
    // Routes a click on any menu item or command button to handler(item name, item tag); a later call
    // replaces the earlier handler.
    using ItemHandler = std::function<void(const QString& itemName, const QString& itemTag)>;
    virtual void BindItems(ItemHandler handler) {}

    // The window as a results window (itself or its control object); nothing when it is none.
    virtual std::shared_ptr<KGUI_IShowResults> ShowResults();

    // The toolkit object behind the handle, for window code only; nothing for handles without one.
    virtual QObject* qObject() const { return nullptr; }

    // The window's help topic: the number its toolkit object holds as "HelpContextID"; 0 when none.
    virtual int HelpContextID() const;

    QString className() const override { return TypeName(); }
};
