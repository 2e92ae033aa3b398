// What the menu builder needs of the main window beyond its named items (KGUI_Window): captions and
// tags of items, and the elements of item arrays. An array is a set of items sharing one name,
// numbered from 0; element 0 exists from the start and stands for the plain item of that name, the
// builder loads and unloads the others. The shell's main window handle implements it. Header only:
// the shell implements it without linking the framework.
#pragma once

#include <QString>
#include <memory>

class KGUI_IMenuWindow {
public:
    virtual ~KGUI_IMenuWindow() = default;

    // The highest element number of the array, -1 when there is no item of that name.
    virtual int UBound(const QString& arrayName) const = 0;
    // Adds element index after the array's last one (a copy of element 0, hidden, without caption and
    // tag). False when the array is missing or the element exists.
    virtual bool LoadElement(const QString& arrayName, int index) = 0;
    // Removes element index (never element 0).
    virtual void UnloadElement(const QString& arrayName, int index) = 0;

    // Element index of an item or array (0: the item itself). The setters give false when it is missing.
    virtual QString ElementCaption(const QString& name, int index) const = 0;
    virtual bool setElementCaption(const QString& name, int index, const QString& caption) = 0;
    virtual QString ElementTag(const QString& name, int index) const = 0;
    virtual bool setElementTag(const QString& name, int index, const QString& tag) = 0;
    virtual bool ElementVisible(const QString& name, int index) const = 0;
    virtual bool setElementVisible(const QString& name, int index, bool visible) = 0;
    virtual bool ElementEnabled(const QString& name, int index) const = 0;
    virtual bool setElementEnabled(const QString& name, int index, bool enabled) = 0;

    // While the holder lives, the window's menu bar takes changes of its menus in without laying its
    // items out for each; it does so once when the holder goes. Null when the window has no such bar.
    virtual std::shared_ptr<void> HoldMenuBarLayout() { return nullptr; }
};
