/*
 * Routes clicks on a window's items to one handler per item, found by its lower-case name. The
 * window is held weakly, and its callback holds the handler table instead of this object.
 */
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "platform/runtime/RuntimeError.h"

KGUI_CommandRedirector::~KGUI_CommandRedirector()
{
    // An error must not leave a destructor, as that would end the program.
    rt::tryRun([this] { release(); });
}

void KGUI_CommandRedirector::release()
{
    const KGUI_WindowPtr form = form_.lock();
    form_.reset();
    // A new table, not a cleared one: a callback still running keeps the old table and its
    // handlers.
    handlers_ = std::make_shared<QHash<QString, std::shared_ptr<KGUI_MenuHandler>>>();
    if (form)
        form->BindItems(nullptr);
}

void KGUI_CommandRedirector::SetCmdHandler(const KGUI_WindowPtr& frm, const std::shared_ptr<QX_ICommandHandler>& cmdHandler)
{
    release();
    if (!frm || !cmdHandler)
        return;
    form_ = frm;
    auto handlers = handlers_;
    QStringList names;
    rt::tryRun([&] { names = frm->ItemNames(); });
    // Each item is tried on its own, so one failure does not cost the others their handlers.
    for (const QString& name : names)
        rt::tryRun([&] { handlers->insert(name.toLower(), std::make_shared<KGUI_MenuHandler>(name, cmdHandler)); });
    rt::tryRun([&] {
        frm->BindItems([handlers](const QString& name, const QString& tag) {
            if (const auto handler = handlers->value(name.toLower()))
                handler->Click(tag);
        });
    });
}

std::shared_ptr<KGUI_MenuHandler> KGUI_CommandRedirector::Handler(const QString& itemName) const
{
    return handlers_->value(itemName.toLower());
}
