/*
 * Puts an hourglass on the active window and its active control for the lifetime of an object,
 * finding the control through a function installed at run time.
 */
#include "framework/views/KGUI_BlockScreen.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {
KGUI_BlockScreen::ControlFinder& finder()
{
    static KGUI_BlockScreen::ControlFinder f;
    return f;
}
}  // namespace

void KGUI_BlockScreen::setControlFinder(ControlFinder f)
{
    finder() = std::move(f);
}

KGUI_BlockScreen::KGUI_BlockScreen()
{
    // The pointer is read before the hourglass is set; the other way round, the destructor would
    // put the hourglass back.
    rt::runIgnoringErrors({
        [&] { window_ = KGUI_Interface::instance().ActiveWindow(); },
        [&] { if (window_ && finder()) control_ = finder()(window_); },
        [&] { if (window_) pointer_ = window_->MousePointer(); },
        [&] { if (window_) window_->setMousePointer(KGUI_Window::vbHourglass); },
        [&] { if (control_) control_->setMousePointer(KGUI_Window::vbHourglass); },
    });
}

KGUI_BlockScreen::~KGUI_BlockScreen()
{
    rt::runIgnoringErrors({
        [&] { if (window_) window_->setMousePointer(pointer_); },
        [&] { if (control_) control_->setMousePointer(pointer_); },
    });
}
