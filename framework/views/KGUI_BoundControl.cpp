/*
 * Switches controls between read-only and editable, and turns window handles into bound controls.
 * Both lock routines choose their setters by the control's type name. The lookup falls back on one
 * resolver shared by the whole program, so it has to be installed before handles that do not
 * implement the contract can be resolved.
 */
#include "framework/views/KGUI_BoundControl.h"
#include "platform/runtime/RuntimeError.h"

namespace {

KGUI_BoundControl::Resolver& resolver()
{
    static KGUI_BoundControl::Resolver r;
    return r;
}

bool isToggle(const KGUI_BoundControl& c)
{
    const QString type = c.ControlType();
    return type == QLatin1String("CheckBox") || type == QLatin1String("OptionButton");
}

}  // namespace

void KGUI_BoundControl::LockControl(KGUI_BoundControl& c)
{
    rt::tryRun([&] { c.setTabStop(false); });
    if (isToggle(c)) {
        rt::tryRun([&] { c.setControlEnabled(false); });
    } else if (c.ControlType() == QLatin1String("SSDBCombo")) {
        rt::runIgnoringErrors({
            [&] { c.setControlEnabled(false); },
            [&] { c.setBackColor(c.ContainerBackColor()); },
        });
    } else {
        rt::runIgnoringErrors({
            [&] { c.setLocked(true); },
            [&] { c.setBackColor(c.ContainerBackColor()); },
        });
    }
}

void KGUI_BoundControl::UnlockControl(KGUI_BoundControl& c)
{
    rt::tryRun([&] { c.setTabStop(true); });
    if (isToggle(c)) {
        rt::tryRun([&] { c.setControlEnabled(true); });
    } else {
        rt::runIgnoringErrors({
            [&] { c.setLocked(false); },
            [&] { c.setBackColor(vbWindowBackground); },
        });
    }
}

std::shared_ptr<KGUI_BoundControl> KGUI_BoundControl::From(const KGUI_WindowPtr& handle)
{
    if (!handle)
        return nullptr;
    // A handle that is itself a bound control comes back as the same object, sharing ownership
    // with the caller; the resolver is not asked.
    if (auto own = std::dynamic_pointer_cast<KGUI_BoundControl>(handle))
        return own;
    return resolver() ? resolver()(handle) : nullptr;
}

void KGUI_BoundControl::setResolver(Resolver r)
{
    resolver() = std::move(r);
}
