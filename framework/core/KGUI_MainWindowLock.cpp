/*
 * Disables the main window while at least one hold is out, switching it only when the count moves
 * between 0 and 1. The wait window's flag guards its single hold, which goes through the same Hold
 * and Release as the others.
 */
#include "framework/core/KGUI_MainWindowLock.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {

struct LockState {
    int holds = 0;
    bool waitWindow = false;
};

LockState& state()
{
    static LockState s;
    return s;
}

void setMainEnabled(bool enabled)
{
    // A missing window or a failed switch is ignored; the count has changed already, so holds and
    // releases stay paired.
    rt::tryRun([&] {
        if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
            main->setEnabled(enabled);
    });
}

}  // namespace

void KGUI_MainWindowLock::Hold()
{
    if (state().holds++ == 0)
        setMainEnabled(false);
}

void KGUI_MainWindowLock::Release()
{
    if (state().holds == 0)
        return;
    if (--state().holds == 0)
        setMainEnabled(true);
}

void KGUI_MainWindowLock::HoldForWaitWindow(bool hold)
{
    // Hold followed by two HoldForWaitWindow(true) gives a count of 2, not 3.
    if (state().waitWindow != hold) {
        state().waitWindow = hold;
        if (hold)
            Hold();
        else
            Release();
        return;
    }
    // Giving back a hold not taken: a main window disabled some other way is enabled again, as long
    // as nothing holds it.
    if (!hold && state().holds == 0)
        setMainEnabled(true);
}

bool KGUI_MainWindowLock::WaitWindowHolds() { return state().waitWindow; }

int KGUI_MainWindowLock::Holds() { return state().holds; }

void KGUI_MainWindowLock::Reset() { state() = LockState(); }
