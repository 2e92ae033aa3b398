/*
 * Translates keys, modifiers and mouse buttons between Qt's numbers and the old codes, keeping no
 * state. Letters, digits and function keys are computed from their ranges; the remaining keys come
 * from one table that is searched in both directions. A key with no counterpart gives 0.
 */
#include "platform/widgets/SSKeyCodes.h"

namespace {
struct Pair {
    int qt;
    int code;
};
// Order matters where two Qt keys share a code: the reverse search takes the first, so 9 gives
// Key_Tab, not Key_Backtab, and 13 gives Key_Return, not Key_Enter.
constexpr Pair keys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Plus, 107},    {Qt::Key_Minus, 109},
};
}  // namespace

int SSKeyCodes::keyCode(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return 112 + (qtKey - Qt::Key_F1);
    for (const auto& k : keys)
        if (k.qt == qtKey)
            return k.code;
    return 0;
}

int SSKeyCodes::qtKey(int keyCode)
{
    if (keyCode >= 'A' && keyCode <= 'Z')
        return Qt::Key_A + (keyCode - 'A');
    if (keyCode >= '0' && keyCode <= '9')
        return Qt::Key_0 + (keyCode - '0');
    // Codes 112 to 127 stand for F1 to F16, so 115 gives F4.
    if (keyCode >= 112 && keyCode < 128)
        return Qt::Key_F1 + (keyCode - 112);
    for (const auto& k : keys)
        if (k.code == keyCode)
            return k.qt;
    return 0;
}

// The bits add up: Shift with Alt gives 1 + 4 = 5. Other modifiers are ignored.
int SSKeyCodes::shiftState(Qt::KeyboardModifiers modifiers)
{
    int s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= 1;
    if (modifiers & Qt::ControlModifier)
        s |= 2;
    if (modifiers & Qt::AltModifier)
        s |= 4;
    return s;
}

int SSKeyCodes::button(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int SSKeyCodes::asciiOf(int qtKey, const QString& text, bool takesTab)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return takesTab ? 9 : 0;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    // Only the first UTF-16 unit of the text counts, and a control character there gives 0 because
    // it is not printable.
    default: return !text.isEmpty() && text.at(0).isPrint() ? text.at(0).unicode() : 0;
    }
}
