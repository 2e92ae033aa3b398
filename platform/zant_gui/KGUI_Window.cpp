#include "platform/zant_gui/KGUI_Window.h"
#include "platform/zant_gui/KGUI_IShowResults.h"

std::shared_ptr<KGUI_IShowResults> KGUI_Window::ShowResults()
{
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}
