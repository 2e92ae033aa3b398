// Framework procedures around the application services object: the framework's message box, the
// pairs it publishes, the generic record editor for a "Details" enquiry and the binding of the main
// window's menus to the command handler.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <memory>

class QX_ICommandHandler;

namespace KGUI_Application {

// Shows text (translated, "%s1" ... filled from arguments) in a box with the given buttons and the
// application title, with the wait window hidden meanwhile; logs the prompt and the reply. Gives the
// button pressed, 0 when the box could not be shown.
int ShowMessage(const QString& text, int buttons = 0, const rt::Args& arguments = {});

// A new pair whose Value and then Name are set.
OP_PairPtr MakePair(const QString& name, const rt::Variant& value);

// The record editor for an enquiry of one data item: a Form(name, ...) item is asked for again as
// Details(...) through the application object; a Details(entity ...) item gets the generic editor of
// the entity. Nothing otherwise.
rt::ObjectPtr CreateAppObject(const OP_DescriptionPtr& description);

// Binds every menu item and command button of the form to the command handler (a click passes the
// item's name and tag to Execute and is dropped while the busy flag is set), replacing the earlier
// bindings of the main window; they live until the next call.
void SetMenuHandlers(const KGUI_WindowPtr& form, const std::shared_ptr<QX_ICommandHandler>& cmdHandler);

}  // namespace KGUI_Application
