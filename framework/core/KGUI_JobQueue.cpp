/*
 * Runs a user's waiting local jobs in the order of their numbers. The list is read into memory,
 * then each job is claimed, executed through the command handler and given its final status. A job
 * that cannot be claimed is skipped, and a command that raises does not stop the jobs after it,
 * but errors from reading the list are not caught here.
 */
#include "framework/core/KGUI_JobQueue.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Job.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "platform/runtime/RuntimeError.h"
#include <QVector>

namespace {

struct QueuedJob {
    long job = 0;
    QString command;
    QString params;
};

QString column(const QX_DataMembersPtr& row, const char* name)
{
    // A missing row, a missing column and Null all come out as an empty string, so a job without
    // parameters can still be queued.
    const QX_DataMemberPtr member = row ? row->item(QLatin1String(name)) : nullptr;
    if (!member)
        return QString();
    const rt::Variant value = member->Value();
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

QString KGUI_JobQueue::SubmittedJobsSql(const QString& userName)
{
    return QStringLiteral("SELECT Job, Command, Params FROM ZuRez_JobQueue ") + QStringLiteral("\r\n") +
           QStringLiteral("WHERE IsRemote = 0 ") + QStringLiteral("\r\n") + QStringLiteral(" AND  JobStatus = 'SUBMITTED'") +
           QStringLiteral("\r\n") + QStringLiteral(" AND  UserId = ") + modOPLib::OP_WrapForSQL(10, rt::Variant(userName)) +
           QStringLiteral("\r\n") + QStringLiteral(" ORDER BY Job ASC");
}

int KGUI_JobQueue::RunSubmittedJobs()
{
    const FrameworkState& fs = FrameworkState::instance();
    if (fs.TheApplication && fs.TheApplication->InYield())
        return 0;
    const auto db = QX_LibGlobals::DB_Database();
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    if (!db || !handler)
        return 0;
    const QString user = fs.UserName;

    // The list is read whole first: the commands may use the database themselves.
    auto query = DB_Query::create();
    query->setSql(SubmittedJobsSql(user));
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
    if (!rows)
        rt::raise(rt::errTypeMismatch, QStringLiteral("frmJobs::Timer1_Timer"));
    QVector<QueuedJob> jobs;
    // An empty recordset is at Bof and Eof at once; MoveFirst is skipped then, as there is no row
    // to go to.
    if (!rows->Bof() || !rows->Eof())
        rows->MoveFirst();
    while (!rows->Eof()) {
        const QX_DataMembersPtr row = rows->Fields();
        const rt::Variant key = row && row->item(QStringLiteral("Job")) ? row->item(QStringLiteral("Job"))->Value() : rt::Variant();
        // A row without a job number is left out, since the number is what Claim works on.
        if (!key.isNull() && !key.isEmpty())
            jobs.push_back({long(key.toLong()), column(row, "Command"), column(row, "Params")});
        rows->MoveNext();
    }

    int ran = 0;
    for (const QueuedJob& queued : jobs) {
        auto job = QX_Job::create();
        job->setJob(queued.job);
        if (!job->Claim(user))
            continue;  // another station took it, or it is no longer waiting
        // Counted at the claim, not at success: of three listed jobs, one taken by another station
        // and one failing, the result is 2.
        ++ran;
        bool handled = false;
        try {
            handled = handler->Execute(queued.command, queued.params);
        } catch (...) {
            handled = false;
        }
        // A failure to write the status is swallowed, so that the remaining jobs still get their
        // turn.
        rt::tryRun([&] { job->SetStatus(handled ? QStringLiteral("COMPLETE") : QStringLiteral("FAILED")); });
    }
    return ran;
}
