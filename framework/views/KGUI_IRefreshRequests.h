// The request side of the data refresh queue: a details view asks for its sub-views to be shown
// ("cmdShow" and the enquiry's text) through the queue, which runs the request from the idle routine
// once the sub-view can be seen. The refresh queue offers it beside KGUI_IRefreshQueue; a queue
// without it leaves the caller to run the request itself.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <memory>

class KGUI_IRefreshRequests {
public:
    virtual ~KGUI_IRefreshRequests() = default;
    // Queues the command text (a command, optionally a TAB and its parameter) for the control of the
    // window (an empty name: the whole window), merged with a request already queued for it.
    virtual void QueueRequest(const KGUI_WindowPtr& window, const QString& controlName, const QString& commandText) = 0;

    // The installed refresh queue when it takes requests; nothing otherwise.
    static std::shared_ptr<KGUI_IRefreshRequests> Current();
};
