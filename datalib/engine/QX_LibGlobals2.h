// The named-object registry of the process: objects published and found by name (keys without regard
// to case; Nothing is a valid entry). It lives as long as the process; QX_InitGlobals leaves it alone.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class QX_LibGlobals2 {
public:
    // Replaces any entry of that name with Obj; never fails.
    static void QX_SetGlobal(const QString& varName, const rt::ObjectPtr& Obj);
    // Resets the engine's shared holders (see modGlobals::InitGlobals).
    static void QX_InitGlobals();
    // The entry for varName. When there is none and className is not blank, the application's object
    // factory creates one, which is stored and returned (9767 when it gives nothing); with a blank
    // className a missing entry gives nothing.
    static rt::ObjectPtr QX_GetGlobal(const QString& varName, const QString& className = QString());

    // Names whose objects a %%name%% reference in an enquiry may not read: objects that hold secrets or
    // the command line ("CommandString", "password", "DBProfile" and any name mentioning a password).
    static bool isReadableByEnquiries(const QString& varName);
    // Publishers of further secret-holding objects mark their names here.
    static void protectFromEnquiries(const QString& varName);
};
