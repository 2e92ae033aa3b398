/*
 * Decides when the job list is refreshed and does the refresh. Tick is called often and drops out
 * when the view is hidden, a pass is running, other traced work is on the call stack or too little
 * time has gone by. A pass runs the submitted jobs, queries the queue table with the view's own
 * field names and hands the rows back to the view. InitialEnquiry and JobsSql only build text.
 */
#include "framework/views/frmJobsPresenter.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_JobQueue.h"
#include "framework/core/TraceStack.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QDate>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

namespace {

// Clock serials count days, so differences are multiplied by this to get seconds.
constexpr double kJobsSecondsPerDay = 86400.0;
constexpr int kJobsListDays = 10;
constexpr int kJobsEnquiryDays = 4;

}  // namespace

// Serial 0 is 30 December 1899. With today at 45352.6, the time of day is dropped, four days are
// taken off and the text holds 2024/02/26.
QString frmJobsPresenter::InitialEnquiry(double today)
{
    // The date goes in year first ("2024/03/01"), which the enquiry language reads as that date
    // whatever the locale's short date order is.
    const QDate since = QDate(1899, 12, 30).addDays(qint64(std::floor(today)) - kJobsEnquiryDays);
    return QStringLiteral("get (Job Details (Command, JobStatus, Params, Date_Submitted, Time_Submitted, Time_Started, "
                          "Time_Finished)) @(Date_Submitted=(>=") +
           since.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("), IsRemote=1)");
}

// The field names go in as they are and must not be empty, which pass checks. The user name and
// date are wrapped as SQL literals. Flooring the date takes in the whole first day.
QString frmJobsPresenter::JobsSql(const QStringList& fields, const QString& userName, double since)
{
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ZuRez_JobQueue WHERE (IsRemote <> 0 OR UserId = ") +
           modOPLib::OP_WrapForSQL(10, rt::Variant(userName)) + QStringLiteral(") AND Date_Submitted>= ") +
           modOPLib::OP_WrapForSQL(8, rt::Variant::date(std::floor(since))) + QStringLiteral(" ORDER BY Job DESC");
}

void frmJobsPresenter::Tick()
{
    // The flag stops a tick that arrives while a pass is still processing events.
    if (running_ || !view_.HasList() || !view_.Visible())
        return;
    const QScopedValueRollback<bool> guard(running_, true);
    // The tracer lives for the whole pass: ticks meanwhile find it on the call stack.
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] { tracer = QX_Lib::EnterTracer(QStringLiteral("frmJobs"), QStringLiteral("Timer1_Timer"), QString()); });
    // One entry is this tick's own tracer; more means other traced work is under way, and the
    // refresh waits for a later tick.
    if (TraceStack::instance().CallStack().size() > 1)
        return;
    // Applied at each tick because the end of a pass can leave a value outside 3 to 30 seconds,
    // even a negative one.
    RefreshInterval = std::clamp(RefreshInterval, 3, 30);
    const double now = rt::HostServices::clock().now().serial;
    if (LastPass && (now - *LastPass) * kJobsSecondsPerDay < RefreshInterval)
        return;
    pass(now);
}

void frmJobsPresenter::pass(double now)
{
    ++passes_;
    // The jobs first, so that the list shows their new statuses.
    rt::tryRun([] { KGUI_JobQueue::RunSubmittedJobs(); });
    // Separate from the step above, so failing jobs do not stop the refresh. A return inside
    // leaves only this block, and the bookkeeping below still runs.
    rt::tryRun([&] {
        const QStringList fields = view_.FieldNames();
        const auto db = QX_LibGlobals::DB_Database();
        if (fields.isEmpty() || !db)
            return;
        auto query = DB_Query::create();
        query->setSql(JobsSql(fields, FrameworkState::instance().UserName, now - kJobsListDays));
        const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
        if (rows)
            view_.ShowJobs(rows, view_.CurrentJob());
    });
    // The new interval is the time between the starts of two passes less the old interval. An
    // interval of 3 with a gap of 10 seconds gives 7; a gap of 5 gives 2, which the next tick
    // raises to 3.
    if (LastPass)
        RefreshInterval = int(std::lround((now - *LastPass) * kJobsSecondsPerDay)) - RefreshInterval;
    // This is the start time of the pass, so the time it took counts towards the next interval.
    LastPass = now;
}
