// A window handle over any toolkit window object, driven through its properties and slots ("visible",
// "windowTitle", "enabled", show, hide, setFocus, close), so that it needs no widget header. Its named
// items are the menu actions and buttons among its children. The desktop tells it how to find the
// active child window and how to show a mouse pointer.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QPointer>
#include <functional>

class QObject;

class KGUI_QtWindow : public KGUI_Window {
public:
    explicit KGUI_QtWindow(QObject* window);
    ~KGUI_QtWindow() override;
    static std::shared_ptr<KGUI_QtWindow> create(QObject* window) { return std::make_shared<KGUI_QtWindow>(window); }

    // The active child window of a main window (nothing when none).
    void setActiveFormProvider(std::function<QObject*()> provider) { activeForm_ = std::move(provider); }
    // Shows a mouse pointer over the window.
    void setPointerApplier(std::function<void(int)> applier) { applyPointer_ = std::move(applier); }
    // The type name to answer instead of the toolkit class name.
    void setTypeName(const QString& typeName) { typeName_ = typeName; }

    QString Name() const override;
    QString TypeName() const override;
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    int MousePointer() const override { return pointer_; }
    void setMousePointer(int pointer) override;
    void SetFocus() override;
    void Unload() override;
    KGUI_WindowPtr ActiveForm() const override;
    QStringList ItemNames() const override;
    bool HasItem(const QString& itemName) const override;
    bool setItemVisible(const QString& itemName, bool visible) override;
    bool ItemVisible(const QString& itemName) const override;
    bool setItemEnabled(const QString& itemName, bool enabled) override;
    bool ItemEnabled(const QString& itemName) const override;
    void BindItems(ItemHandler handler) override;
    QObject* qObject() const override { return window_.data(); }

    // True while an item's clicks go to a handler bound by BindItems (the command road). A window that
    // also wires its buttons itself leaves such a button to the road, so that a click runs its command
    // once.
    static bool IsBound(const QObject* item);
    // The property (true) of a user control placed on a window: its menu items and buttons are its
    // own, never the window's items.
    static constexpr const char* kOwnItems = "KGUI_OwnItems";

    // The item of the window itself named itemName (element 0 of an array), or nothing.
    QObject* namedItem(const QString& itemName) const;

protected:
    // The window's children named name, in the order a search of its children gives them. A window
    // that keeps its own index of its items answers from it, without walking its widgets.
    virtual QList<QObject*> childrenNamed(const QString& name) const;

private:
    QList<QObject*> items() const;

    QPointer<QObject> window_;
    QString typeName_;
    int pointer_ = 0;
    std::function<QObject*()> activeForm_;
    std::function<void(int)> applyPointer_;
    QList<QPointer<QObject>> binders_;
};
