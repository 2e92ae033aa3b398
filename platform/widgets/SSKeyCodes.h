// Qt keys and modifiers to the key codes and shift states the old controls' key events passed.
#pragma once

#include <QString>
#include <Qt>

class SSKeyCodes {
public:
    // The old key code of a Qt key (letters as capitals, digits, F1 = 112, ...), 0 for none.
    static int keyCode(int qtKey);
    // The Qt key of an old key code, for keys a handler substitutes.
    static int qtKey(int keyCode);
    // Shift 1, Ctrl 2, Alt 4.
    static int shiftState(Qt::KeyboardModifiers modifiers);
    // The character code a key press passes to KeyPress: Return 13, Escape 27, Backspace 8, Tab 9 where
    // the control takes tabs, else the printable character typed; 0 for none.
    static int asciiOf(int qtKey, const QString& text, bool takesTab);
    // Mouse buttons: left 1, right 2, middle 4.
    static int button(Qt::MouseButton button);
};
