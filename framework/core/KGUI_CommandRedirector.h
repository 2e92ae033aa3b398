// Binds every menu item and command button of a window to one command handler, keeping one
// KGUI_MenuHandler per item for as long as the binding lives. Binding again replaces the earlier
// binding; binding nothing, or destroying the redirector, releases it.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QHash>
#include <QString>
#include <memory>

class KGUI_MenuHandler;
class QX_ICommandHandler;

class KGUI_CommandRedirector {
public:
    KGUI_CommandRedirector() = default;
    ~KGUI_CommandRedirector();
    KGUI_CommandRedirector(const KGUI_CommandRedirector&) = delete;
    KGUI_CommandRedirector& operator=(const KGUI_CommandRedirector&) = delete;

    // Errors are ignored item by item.
    void SetCmdHandler(const KGUI_WindowPtr& frm, const std::shared_ptr<QX_ICommandHandler>& cmdHandler);

    KGUI_WindowPtr Form() const { return form_.lock(); }
    // The handler of an item (without regard to case); nothing when the item is not bound.
    std::shared_ptr<KGUI_MenuHandler> Handler(const QString& itemName) const;
    int Count() const { return int(handlers_->size()); }

private:
    void release();

    std::weak_ptr<KGUI_Window> form_;
    // Shared with the window's click callback, which may outlive a replaced binding.
    std::shared_ptr<QHash<QString, std::shared_ptr<KGUI_MenuHandler>>> handlers_ =
        std::make_shared<QHash<QString, std::shared_ptr<KGUI_MenuHandler>>>();
};
