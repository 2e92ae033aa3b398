// The library's module of global state: resetting the engine holders, the named-object registry as
// the library's own code reaches it, and the dictionary version number.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

namespace modGlobals {

// Makes the dictionary and command holders afresh, registers the enquiry functions in the function
// list (with the reserved name "Form" without an object) and resets the dictionary version to 0. The
// database, host-service and scratch holders and the named-object registry keep their values.
void InitGlobals();
// QX_SetGlobal and QX_GetGlobal for the library's own code.
void SetGlobalEntry(const QString& key, const rt::ObjectPtr& item);
rt::ObjectPtr GetGlobalObject(const QString& key, const QString& className = QString());

// The dictionary version ("QXVersion" parameter) of the open database; 0 when unknown.
int QXVersion();
void setQXVersion(int version);

}  // namespace modGlobals
