// Opening a file or an address through the desktop's opener, xdg-open, with an argument vector (never
// a shell string), and learning how it went. xdg-open answers with its exit status: 0 when a program
// took the file, 3 when the desktop has no program for it, other numbers when opening failed. On a
// desktop without a session of its own (a bare window manager) it runs the program itself and ends
// with it, so the opener is given a few seconds: one still running then has started its program.
// The program does not wait for it: the outcome comes later, through the event loop.
#pragma once

#include "platform/runtime/HostServices.h"
#include <QString>
#include <functional>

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

    // Starts the opener on an absolute local path or an address and returns at once; `done` gets the
    // outcome from the event loop when the opener ends, or as Opened when it still runs after waitMs
    // (it has started its program then, and is left to run). Without an event loop, and for text
    // that could be read as an option (refused as Failed without running anything), `done` is
    // called before returning.
    static void Start(const QString& pathOrUrl, std::function<void(const Result&)> done, int waitMs = kOutcomeWaitMs);

    // The same, waiting for the outcome: the windows repaint but take no user input meanwhile.
    static Result Open(const QString& pathOrUrl, int waitMs = kOutcomeWaitMs);

    // The outcome of an opener that ended with this exit status.
    static rt::DesktopOpenOutcome OutcomeOf(int exitStatus);
};
