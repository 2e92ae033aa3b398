/*
 * Keeps the pointer number, then passes it to any applier.
 */
#include "platform/zant_gui/KGUI_Screen.h"

void KGUI_Screen::setMousePointer(int pointer)
{
    pointer_ = pointer;
    if (applier_)
        applier_(pointer);
}
