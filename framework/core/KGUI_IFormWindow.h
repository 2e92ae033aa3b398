// The public members of a framework window that the command road reads: its form handler and the
// control object that may answer commands for it. A window that does not offer this contract has
// neither.
#pragma once

#include "platform/runtime/Object.h"
#include <memory>

class KGUI_IFormHandler;

class KGUI_IFormWindow {
public:
    virtual ~KGUI_IFormWindow() = default;
    // The public member formHandler; nothing while the window has none.
    virtual std::shared_ptr<KGUI_IFormHandler> formHandler() const = 0;
    // The public member ctlObject; nothing when the window has none.
    virtual rt::ObjectPtr ctlObject() const { return nullptr; }
};
