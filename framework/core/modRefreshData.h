// The data refresh queue. After a save or delete ("cmdRefreshEntity") every open window and sub-list
// that shows the changed entity is queued for a refresh, and a details view queues "cmdShow" for its
// sub-lists. Requests wait until the idle routine finds their window can be seen (visible, not
// minimised, not behind a maximised window, on the selected tab), so hidden windows are not reloaded
// and one user action reloads a window once.
//
// At most one request is kept per window and control (an empty control name: the whole window). A new
// request is merged with the queued one by its parsed command: "cmdShow" outranks everything,
// "cmdRequery" outranks "cmdRefresh", and among equals the latest wins.
//
// Windows are told apart by their handle object, never by a number that a later window may reuse:
// the queue holds each target weakly and numbers it with a serial of its own (never given twice in a
// run), so a request whose window closed finds no open window and is dropped.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/views/KGUI_IRefreshRequests.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <memory>

class KGUI_IRefreshWindows;

class modRefreshData : public KGUI_IRefreshQueue, public KGUI_IRefreshRequests {
public:
    // A queue over the given windows; without one, over the window handles (KGUI_RefreshWindows).
    explicit modRefreshData(std::shared_ptr<KGUI_IRefreshWindows> windows = nullptr);
    ~modRefreshData() override;
    static std::shared_ptr<modRefreshData> create(std::shared_ptr<KGUI_IRefreshWindows> windows = nullptr)
    {
        return std::make_shared<modRefreshData>(std::move(windows));
    }
    // Installs a new queue over the window handles as the current refresh queue.
    static void Install();

    // Queues the command text (a command, optionally a TAB and its parameter) for the window or one
    // of its controls, merged with the request queued for the same target. Errors are ignored.
    void QueueRequest(const KGUI_WindowPtr& window, const QString& controlName, const QString& commandText) override;
    // Runs, in queue order, the requests whose targets can be seen; drops those whose window or
    // control is gone. Skipped inside a command (more than one traced procedure active).
    void ProcessRequests() override;
    // Queues a refresh of every open window and sub-list whose enquiry shows the entity.
    void RefreshEntity(const QString& entity) override;
    // True when the window (and the control, when named) can be seen now.
    bool CanRefreshNow(const KGUI_WindowPtr& window, const QString& controlName);

    // The refresh an enquiry needs after the entity changed: "cmdRequery" when it shows a record of
    // the entity or its rows are filtered or grouped by it; "cmdRefresh", a TAB and the fields to
    // re-read when it shows fields that depend on the entity; else the empty text.
    static QString GetRefreshCommand(const OP_DescriptionPtr& description, const QString& entity);

    // The queued requests in order, each as window serial, TAB, control name, TAB, command text.
    QStringList Requests() const;
    // The serial under which the queue knows the window (0 for nothing).
    qint64 WindowSerial(const KGUI_WindowPtr& window);

private:
    struct Request {
        qint64 id = 0;  // sequence of the request itself
        qint64 windowSerial = 0;
        std::weak_ptr<KGUI_Window> window;
        QString control;
        QString command;
        QString parameter;
        QString key() const;
        QString commandText() const;
    };

    int find(const QString& key) const;
    rt::ObjectPtr controllerOf(const KGUI_WindowPtr& window);
    rt::ObjectPtr controlObject(const KGUI_WindowPtr& window, const rt::ObjectPtr& controller, const QString& name,
                                bool windowFirst);
    void forgetClosedWindows();

    std::shared_ptr<KGUI_IRefreshWindows> windows_;
    QVector<Request> queue_;
    bool processing_ = false;
    qint64 nextRequestId_ = 1;
    qint64 nextSerial_ = 1;
    std::map<std::weak_ptr<KGUI_Window>, qint64, std::owner_less<std::weak_ptr<KGUI_Window>>> serials_;
};
