// What a load stopped by a fault tells the user, one form for every load: the fault itself, then how
// much the load stored, then how to go on. A load stopped by a full disk says to make room first. The
// fault's own text comes without the database's note that it undid the transaction then running: the
// load says itself what was kept.
#pragma once

#include <QString>

namespace rt {
class RuntimeError;
}

namespace Clientbook {

class LoadStop {
public:
    // Raises the fault again, with its number and source: its text, then stored ("... were stored; the
    // rest were not."), then "Load <again> again" (after "Make room on the disk and" for a full disk),
    // and ": " and found when it is given (why loading again adds nothing twice).
    [[noreturn]] static void Raise(const rt::RuntimeError& fault, const QString& stored, const QString& again,
                                   const QString& found = QString());
    // Raises the fault again for a load that stopped before it stored anything: its text, then where
    // it stopped, which says so (" ..., before anything was stored.").
    [[noreturn]] static void RaiseNothingStored(const rt::RuntimeError& fault, const QString& where);
};

}  // namespace Clientbook
