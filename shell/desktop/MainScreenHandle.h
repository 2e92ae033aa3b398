// The handle through which the framework reaches the shell's main window: the generic window handle,
// plus the captions, tags and array elements of its menus (for the menu builder) and the arrangement
// of its child windows and the check marks of its items.
#pragma once

#include "framework/core/KGUI_IMainWindow.h"
#include "framework/core/KGUI_IMenuWindow.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPointer>

class MainScreen;
class QAction;

class MainScreenHandle : public KGUI_QtWindow, public KGUI_IMenuWindow, public KGUI_IMainWindow {
public:
    explicit MainScreenHandle(MainScreen* screen);
    static std::shared_ptr<MainScreenHandle> create(MainScreen* screen) { return std::make_shared<MainScreenHandle>(screen); }

    // Each of the window's menus follows it: the menu bar lays its items out once, when all have.
    void setEnabled(bool enabled) override;
    // The focus goes to the window in front inside the main window, as the old multiple-document
    // frame passed its focus on to its active child.
    void SetFocus() override;

    // ---- KGUI_IMenuWindow
    int UBound(const QString& arrayName) const override;
    bool LoadElement(const QString& arrayName, int index) override;
    void UnloadElement(const QString& arrayName, int index) override;
    QString ElementCaption(const QString& name, int index) const override;
    bool setElementCaption(const QString& name, int index, const QString& caption) override;
    QString ElementTag(const QString& name, int index) const override;
    bool setElementTag(const QString& name, int index, const QString& tag) override;
    bool ElementVisible(const QString& name, int index) const override;
    bool setElementVisible(const QString& name, int index, bool visible) override;
    bool ElementEnabled(const QString& name, int index) const override;
    bool setElementEnabled(const QString& name, int index, bool enabled) override;
    std::shared_ptr<void> HoldMenuBarLayout() override;

    // ---- KGUI_IMainWindow
    void Arrange(int arrangement) override;
    bool setItemChecked(const QString& itemName, bool checked) override;
    bool ItemChecked(const QString& itemName) const override;
    QVector<KGUI_WindowPtr> ChildForms() const override;

protected:
    // The menu items the screen made under name, found through its index; other names by a search.
    QList<QObject*> childrenNamed(const QString& name) const override;

private:
    QAction* element(const QString& name, int index) const;

    QPointer<MainScreen> screen_;
};
