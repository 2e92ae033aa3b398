// What the framework needs of the shell's main window beyond the window handle: arranging its child
// windows, listing them and the check marks of its menu items. The shell's main window handle implements it.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <QVector>

class KGUI_IMainWindow {
public:
    // Arrangements of the child windows, numbered as before.
    enum Arrangement : int { vbCascade = 0, vbTileHorizontal = 1, vbTileVertical = 2, vbArrangeIcons = 3 };

    virtual ~KGUI_IMainWindow() = default;
    virtual void Arrange(int arrangement) = 0;
    // False when the window has no item of that name.
    virtual bool setItemChecked(const QString& itemName, bool checked) = 0;
    virtual bool ItemChecked(const QString& itemName) const = 0;
    // Every child window, shown or minimised, the active one first, then the others from the one used
    // last; nothing when there is none.
    virtual QVector<KGUI_WindowPtr> ChildForms() const { return {}; }
};
