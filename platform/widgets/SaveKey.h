// Ctrl+S in a record window presses its Save button, as the button's access key does: the field
// being edited gives up its edit (its leaving commits the text to the record) before the save runs.
// The key belongs to the window wherever its focus is (a field, a drop-down, a list of the window):
// a list left by the focus keeps its row, as it does for a click on Save.
#pragma once

#include <QString>

class QWidget;

class SaveKey {
public:
    // Ctrl+S for the window and its children; the button is looked up by its name at each press (a
    // window may build its bars later), and a hidden or disabled one is not pressed. It goes with the
    // window.
    static void Install(QWidget* window, const QString& buttonName);
};
