/*
 * Writes rows of the job queue and their messages as SQL text, sent to the database service that
 * QX_LibGlobals holds. Setup or setJob has to come first, because the later statements find their
 * row by job_. From there a job either waits through Submit until Claim takes it, or goes straight
 * to running through Start; SetStatus records how it went on. Start and Claim name the status they
 * expect in the WHERE clause, so the database decides whether the step still applies. status_ is
 * this object's own note and is not read back from the row.
 */
#include "datalib/engine/QX_Job.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace {

// Text that comes from a caller is made a literal here before it is joined into a statement; job
// keys go through whole in the same way.
QString text(const QString& value) { return modOPLib::OP_WrapForSQL(10, rt::Variant(value)); }
// The key is narrowed to 32 bits before it is wrapped, so a job number has to fit that range.
QString whole(long value) { return modOPLib::OP_WrapForSQL(4, rt::Variant(std::int32_t(value))); }

// Today's date and the present time as literals of the date (8) and time (22) types.
QString today() { return modOPLib::OP_WrapForSQL(8, rt::Variant(rt::Today())); }
QString timeNow()
{
    // The serial counts days, with the time of day as its fraction. Taking off the whole days
    // leaves the time alone: 45000.75 becomes 0.75, which is 18:00.
    const double now = rt::Now().serial;
    return modOPLib::OP_WrapForSQL(22, rt::Variant(rt::DateValue{now - std::floor(now)}));
}

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

void QX_Job::execute(const QString& member, const QString& sql) const
{
    // The service is fetched for each statement, so a job object goes on working when the database
    // service is replaced. Without a service the error names the calling member, as in
    // "QX_Job::Submit".
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_Job::") + member);
    db->Execute(sql);
}

long QX_Job::recordsAffected() const
{
    // The count belongs to the service's latest statement, so this must be called straight after
    // execute, before anything else uses the service. Without a service it is 0, which Claim and
    // Abort take as no row changed.
    const auto db = QX_LibGlobals::DB_Database();
    return db ? db->RecordsAffected() : 0;
}

void QX_Job::Setup(const QString& command, const QString& userName)
{
    const QString sql =
        QStringLiteral("INSERT INTO ZuRez_JobQueue (UserId, Command, Date_Submitted, Time_Submitted, JobStatus, IsRemote)") +
        QStringLiteral(" VALUES (") + text(userName) + QStringLiteral(", ") + text(command) + QStringLiteral(", ") + today() +
        QStringLiteral(", ") + timeNow() + QStringLiteral(", ") + text(QStringLiteral("SETUP")) + QStringLiteral(", ") +
        (isRemote_ ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(") ");
    // Checked here and not left to execute, because the insert below may go through ExecuteInsert,
    // which execute does not know.
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_Job::Setup"));
    // The key is given by the database: the service names the row it made where it can; otherwise the
    // newest SETUP row of this user and command is ours, never a row another user inserts meanwhile.
    rt::Variant key;
    // ExecuteInsert is optional and not called through the interface: the service is asked for it
    // by name, and a service without it runs the plain insert.
    if (const auto service = std::dynamic_pointer_cast<rt::Object>(db);
        service && rt::HasMember(service, QStringLiteral("ExecuteInsert")))
        key = rt::CallByName(service, QStringLiteral("ExecuteInsert"), rt::CallType::Method,
                             {rt::Variant(sql), rt::Variant(QStringLiteral("Job"))});
    else
        db->Execute(sql);
    // Reached with no key both when the service lacks ExecuteInsert and when ExecuteInsert answers
    // nothing.
    if (key.isNull() || key.isEmpty())
        key = modOPLib::QXLookup(QStringLiteral("MAX(Job)"), QStringLiteral("ZuRez_JobQueue"),
                                 QStringLiteral("UserId = ") + text(userName) + QStringLiteral(" AND Command = ") +
                                     text(command) + QStringLiteral(" AND JobStatus = ") + text(QStringLiteral("SETUP")));
    job_ = key.isNull() || key.isEmpty() ? 0 : key.toLong();
    status_ = QStringLiteral("SETUP");
}

void QX_Job::Submit(const QString& Parameters)
{
    // The row is found by its key alone, whatever its status, unlike in Start and Claim. From here
    // on Claim can take the job if it is a local one.
    execute(QStringLiteral("Submit"), QStringLiteral("UPDATE ZuRez_JobQueue SET ") + QStringLiteral("Params=") +
                                          text(Parameters) + QStringLiteral(", ") +
                                          QStringLiteral("JobStatus='SUBMITTED' ") + QStringLiteral("WHERE Job = ") +
                                          whole(job_));
}

void QX_Job::SetStatus(const QString& NewStatus)
{
    status_ = NewStatus;
    QString stamps;
    // The stamps begin with a comma because they follow the JobStatus assignment. For "ABORT" they
    // stay empty and the statement sets the status alone; for "complete" the finish columns are
    // added and the status is written in lower case as given.
    if (same(NewStatus, "COMPLETE") || same(NewStatus, "FAILED"))
        stamps = QStringLiteral(", Date_Finished=") + today() + QStringLiteral(", Time_Finished=") + timeNow();
    else if (same(NewStatus, "STARTED"))
        stamps = QStringLiteral(", Date_Started=") + today() + QStringLiteral(", Time_Started=") + timeNow();
    execute(QStringLiteral("SetStatus"), QStringLiteral("UPDATE ZuRez_JobQueue SET JobStatus=") + text(NewStatus) +
                                             stamps + QStringLiteral(" WHERE Job=") + whole(job_));
}

void QX_Job::Start(const QString& Parameters)
{
    // The condition on 'SETUP' leaves a row that has already moved on as it is, so its parameters
    // and start time are not overwritten.
    execute(QStringLiteral("Start"), QStringLiteral("UPDATE ZuRez_JobQueue SET Params=") + text(Parameters) +
                                         QStringLiteral(", JobStatus='STARTED', Date_Started=") + today() +
                                         QStringLiteral(", Time_Started=") + timeNow() + QStringLiteral(" WHERE Job=") +
                                         whole(job_) + QStringLiteral(" AND JobStatus='SETUP'"));
    status_ = QStringLiteral("STARTED");
}

bool QX_Job::Claim(const QString& userName)
{
    // Test and change are one statement, so there is no gap between them for another station. If
    // two stations claim job 7 together, the first changes one row; for the second the status is
    // already 'STARTED', so it changes none and gets false.
    execute(QStringLiteral("Claim"), QStringLiteral("UPDATE ZuRez_JobQueue SET JobStatus='STARTED', Date_Started=") +
                                         today() + QStringLiteral(", Time_Started=") + timeNow() +
                                         QStringLiteral(" WHERE Job=") + whole(job_) +
                                         QStringLiteral(" AND JobStatus='SUBMITTED' AND IsRemote = 0 AND UserId = ") +
                                         text(userName));
    if (recordsAffected() != 1)
        return false;
    status_ = QStringLiteral("STARTED");
    return true;
}

void QX_Job::InsertMessage(const QString& command, const QString& Parameters)
{
    execute(QStringLiteral("InsertMessage"), QStringLiteral("INSERT INTO ZuRez_Messages (Job, Command, Parameters) VALUES (") +
                                                 whole(job_) + QStringLiteral(", ") + text(command) +
                                                 QStringLiteral(", ") + text(Parameters) + QStringLiteral(")"));
}

void QX_Job::Abort()
{
    execute(QStringLiteral("Abort"), QStringLiteral("UPDATE ZuRez_JobQueue SET JobStatus = 'ABORT' WHERE Job=") + whole(job_));
    // A job whose row is gone changes no row, and status_ then keeps its earlier text.
    if (recordsAffected() == 1)
        status_ = QStringLiteral("ABORT");
}

const rt::MemberTable* QX_Job::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using J = QX_Job;
        // Reads a missing argument as empty text. The lambdas below capture it by copy, because
        // this local is gone when the table is used.
        auto arg = [](const rt::Args& a, int i) { return i < a.size() ? a[i].toString() : QString(); };
        t.property<J>(QStringLiteral("Job"), [](J& j) { return rt::Variant(std::int32_t(j.Job())); },
                      [](J& j, const rt::Variant& v) { j.setJob(v.toLong()); });
        t.property<J>(QStringLiteral("Status"), [](J& j) { return rt::Variant(j.Status()); },
                      [](J& j, const rt::Variant& v) { j.setStatusText(v.toString()); });
        t.property<J>(QStringLiteral("isRemote"), [](J& j) { return rt::Variant(j.isRemote()); },
                      [](J& j, const rt::Variant& v) { j.setIsRemote(v.toBool()); });
        t.method<J>(QStringLiteral("Abort"), [](J& j, rt::Args&) {
            j.Abort();
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("InsertMessage"), [arg](J& j, rt::Args& a) {
            j.InsertMessage(arg(a, 0), arg(a, 1));
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("Setup"), [arg](J& j, rt::Args& a) {
            j.Setup(arg(a, 0), arg(a, 1));
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("SetStatus"), [arg](J& j, rt::Args& a) {
            j.SetStatus(arg(a, 0));
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("Submit"), [arg](J& j, rt::Args& a) {
            j.Submit(arg(a, 0));
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("Start"), [arg](J& j, rt::Args& a) {
            j.Start(arg(a, 0));
            return rt::Variant();
        });
        t.method<J>(QStringLiteral("Claim"), [arg](J& j, rt::Args& a) { return rt::Variant(j.Claim(arg(a, 0))); });
        return t;
    }();
    return &table;
}
