// The data refresh queue (modRefreshData) as the command road and the idle routine reach it. The
// refresh queue installs the implementation; until then nothing is queued.
#pragma once

#include <QString>
#include <memory>

class KGUI_IRefreshQueue {
public:
    virtual ~KGUI_IRefreshQueue() = default;
    // Queues a refresh of every open window and sub-list that shows the entity.
    virtual void RefreshEntity(const QString& entity) = 0;
    // Runs the queued requests whose windows can be seen.
    virtual void ProcessRequests() = 0;

    static std::shared_ptr<KGUI_IRefreshQueue> Current();
    static void Install(const std::shared_ptr<KGUI_IRefreshQueue>& service);
};
