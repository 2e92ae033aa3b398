// Opening a file or an address through the desktop's opener, xdg-open, with an argument vector (never
// a shell string), and learning how it went. xdg-open answers with its exit status: 0 when a program
// took the file, 3 when the desktop has no program for it, other numbers when opening failed. On a
// desktop without a session of its own (a bare window manager) it runs the program itself and ends
// with it, so the opener is given a few seconds: one still running then has started its program.
#pragma once

#include "platform/runtime/HostServices.h"
#include <QString>

class DesktopOpener {
public:
    // How long the outcome is waited for, in milliseconds.
    static constexpr int kOutcomeWaitMs = 3000;
    // xdg-open's exit status when it found no program for the file or address.
    static constexpr int kNoMethodStatus = 3;

    struct Result {
        bool openerFound = false;  // false: xdg-open is not installed (nothing was run)
        rt::DesktopOpenOutcome outcome = rt::DesktopOpenOutcome::NoProgram;
        int exitStatus = -1;  // the opener's exit status; -1 when it did not end (or did not start)
    };

    // Runs the opener on an absolute local path or an address and waits for its outcome, letting the
    // windows repaint but taking no user input meanwhile. An opener that outlives the wait is left to
    // run. Text that could be read as an option is refused (Failed) without running anything.
    static Result Open(const QString& pathOrUrl, int waitMs = kOutcomeWaitMs);

    // The outcome of an opener that ended with this exit status.
    static rt::DesktopOpenOutcome OutcomeOf(int exitStatus);
};
