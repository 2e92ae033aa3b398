// What the framework needs of the shell's main window beyond the window handle: arranging its child
// windows and the check marks of its menu items. The shell's main window handle implements it.
#pragma once

#include <QString>

class KGUI_IMainWindow {
public:
    // Arrangements of the child windows, numbered as before.
    enum Arrangement : int { vbCascade = 0, vbTileHorizontal = 1, vbTileVertical = 2, vbArrangeIcons = 3 };

    virtual ~KGUI_IMainWindow() = default;
    virtual void Arrange(int arrangement) = 0;
    // False when the window has no item of that name.
    virtual bool setItemChecked(const QString& itemName, bool checked) = 0;
    virtual bool ItemChecked(const QString& itemName) const = 0;
};
