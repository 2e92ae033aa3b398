#include "framework/core/KGUI_MenuHandler.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "platform/zant_gui/KGUI_Interface.h"

void KGUI_MenuHandler::Click(const QString& itemTag)
{
    if (!cmdHandler_ || clickInProgress_ || KGUI_Interface::instance().Busy())
        return;
    clickInProgress_ = true;
    // The handler may be replaced or released by the command it runs.
    const auto handler = cmdHandler_;
    try {
        handler->Execute(itemName_, itemTag);
    } catch (...) {
        // The command handler reports its own failures.
    }
    clickInProgress_ = false;
}
