// The job list's work, apart from its widgets: every tick of its 5-second timer, while the window is
// visible and no other traced procedure runs, and once the refresh interval (3 to 30 seconds) has
// passed since the last pass, it runs the current user's submitted local jobs through the command
// handler (KGUI_JobQueue) and then re-reads the list: the remote jobs and the user's own local jobs
// of the last ten days, newest first, the current row kept by its job number. Every step ignores its
// errors. The tick's tracer stays on the call stack for the whole pass, so a tick that comes while a
// job's command lets events through does nothing.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QX_IRecordset;

class frmJobsPresenter {
public:
    // What the presenter needs of the window.
    class View {
    public:
        virtual ~View() = default;
        // The window has its list control and is visible.
        virtual bool HasList() const = 0;
        virtual bool Visible() const = 0;
        // The field names of the list control's data members.
        virtual QStringList FieldNames() const = 0;
        // The job number of the current row (Empty when none).
        virtual rt::Variant CurrentJob() const = 0;
        // The list shows these rows, then the row of the job becomes current when it is there.
        virtual void ShowJobs(const std::shared_ptr<QX_IRecordset>& rows, const rt::Variant& job) = 0;
    };

    explicit frmJobsPresenter(View& view) : view_(view) {}

    // The enquiry that the list shows first: the remote jobs submitted since four days before today.
    static QString InitialEnquiry(double today);
    // The statement of the list's rows: fields of the remote jobs and of userName's local jobs
    // submitted on or after the date of since.
    static QString JobsSql(const QStringList& fields, const QString& userName, double since);

    // One tick of the timer.
    void Tick();
    // Passes run so far (a pass: jobs run and the list re-read).
    int Passes() const { return passes_; }

    // Seconds; clamped to 3..30 at each tick before use.
    int RefreshInterval = 0;
    // The time of the last pass (a date serial), none before the first.
    std::optional<double> LastPass;

private:
    void pass(double now);

    View& view_;
    bool running_ = false;
    int passes_ = 0;
};
