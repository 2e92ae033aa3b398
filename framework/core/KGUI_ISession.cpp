/*
 * Holds the one installed session service in a function-local static; Current gives null until
 * Install supplies one.
 */
#include "framework/core/KGUI_ISession.h"

namespace {
std::shared_ptr<KGUI_ISession>& installed()
{
    static std::shared_ptr<KGUI_ISession> service;
    return service;
}
}  // namespace

std::shared_ptr<KGUI_ISession> KGUI_ISession::Current() { return installed(); }
void KGUI_ISession::Install(const std::shared_ptr<KGUI_ISession>& service) { installed() = service; }
