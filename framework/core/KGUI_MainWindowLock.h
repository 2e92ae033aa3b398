// The main window's disabled state while the program is busy, kept as a count of holds rather than a
// flag: each hold is given back once on every path, errors included, and the main window is enabled
// again when the last hold goes. The wait window has one hold of its own while it is on the screen;
// taking or giving that hold twice changes nothing, so a status shown or ended inside the events of
// another can never leave the main window disabled.
#pragma once

class KGUI_MainWindowLock {
public:
    // One more hold; the first disables the main window.
    static void Hold();
    // One hold less (never below none); the last enables the main window again.
    static void Release();
    // Takes (true) or gives back (false) the wait window's hold; giving it back while nothing holds
    // the main window enables it.
    static void HoldForWaitWindow(bool hold);
    static bool WaitWindowHolds();
    static int Holds();
    // No holds, the main window left as it is: the state of a new process.
    static void Reset();
};
