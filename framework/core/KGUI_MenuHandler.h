// Binds one menu item or command button, by its name, to a command handler: a click passes the item's
// name and tag to the handler's Execute. A click is dropped while the busy flag is set (the wait
// window is loaded), while this item's own click still runs, and when there is no handler.
#pragma once

#include <QString>
#include <memory>

class QX_ICommandHandler;

class KGUI_MenuHandler {
public:
    KGUI_MenuHandler(QString itemName, std::shared_ptr<QX_ICommandHandler> cmdHandler)
        : itemName_(std::move(itemName)), cmdHandler_(std::move(cmdHandler))
    {
    }

    const QString& ItemName() const { return itemName_; }
    std::shared_ptr<QX_ICommandHandler> cmdHandler() const { return cmdHandler_; }
    void setCmdHandler(const std::shared_ptr<QX_ICommandHandler>& handler) { cmdHandler_ = handler; }

    // The item was clicked; errors are ignored.
    void Click(const QString& itemTag);

private:
    QString itemName_;
    std::shared_ptr<QX_ICommandHandler> cmdHandler_;
    bool clickInProgress_ = false;
};
