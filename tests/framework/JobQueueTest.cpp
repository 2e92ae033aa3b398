// Jobs: the rows QX_Job writes into the job queue with every status, claiming a submitted job so that
// only its owner's station runs it, the local job runs, removing or aborting a job ("cmdKillJob"),
// and remote commands queued with their input files copied into the job's folder.
#include "datalib/engine/QX_Job.h"
#include "framework/MenuJobSupport.h"
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/KGUI_JobQueue.h"
#include "framework/core/OpLibBridge.h"
#include "framework/db/modDBParameters.h"
#include <QDir>
#include <QFile>

namespace {

// Fixes the clock, creates the parameter table and registers cmdKillJob, then lets each test drive
// jobs through QX_Job, KGUI_JobQueue or the menu runner. Tests put rows in with queue() or Setup
// and read them back through jobs() and cell(), while db->statements shows the SQL text that was
// sent. The database, parameters and transfer service are reached through globals, so SetUp and
// TearDown must set and clear them around every test.
class JobQueueTest : public MenuJobFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines below already use its host, work database
        // and command helper.
        MenuJobFixture::SetUp();
        // 5 March 2024, 14:07:09.
        host.clock->current = rt::DateValue{rt::DateSerial(2024, 3, 5).serial + (14 * 3600 + 7 * 60 + 9) / 86400.0};
        work->Execute("CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))");
        QX_LibGlobals::setQX_DB(work);
        // Parameter state is reached through static calls and can outlast a test, so it is reset
        // here and in TearDown; a test that edits ZuRez_Parameters with plain SQL resets it again
        // before relying on the new value.
        modDBParameters::ResetParameters();
        command("cmdKillJob", {"FixedClause"});
    }
    void TearDown() override
    {
        // Drops the transfer object a test may have installed, so that the next test starts
        // without one; the remote command test relies on that for its errCannotCreate case.
        KGUI_IFileTransfer::Install(nullptr);
        modDBParameters::ResetParameters();
        QX_LibGlobals::setQX_DB(nullptr);
        MenuJobFixture::TearDown();
    }
    // Rows are numbered in the order given, from 1 in a fresh queue, and the tests address jobs by
    // that position. The texts go into the SQL unescaped, so they must not contain a single quote.
    void queue(std::initializer_list<std::tuple<const char*, const char*, const char*, int>> rows)
    {
        for (const auto& [user, cmd, status, remote] : rows)
            work->Execute(QStringLiteral("INSERT INTO ZuRez_JobQueue (UserId, Command, Params, JobStatus, IsRemote) "
                                         "VALUES ('%1', '%2', '', '%3', %4)")
                              .arg(user, cmd, status)
                              .arg(remote));
    }
    QString cell(const QString& sql) const
    {
        auto rs = work->OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString value = rs->Eof() ? QStringLiteral("<none>") : rs->value(0).toString();
        rs->Close();
        return value;
    }
    // Returns 0 when the call raises nothing, and then leaves the description untouched. Only
    // rt::RuntimeError is caught; any other exception goes on to the test framework.
    int raisedBy(const std::function<void()>& call, QString* description = nullptr)
    {
        try {
            call();
        } catch (const rt::RuntimeError& e) {
            if (description)
                *description = e.description();
            return e.number();
        }
        return 0;
    }
};

TEST_F(JobQueueTest, AJobWritesItsRowAndStatusesInTheDialect)
{
    auto job = QX_Job::create();
    // Must precede Setup, which writes the row at once with the flag as it stands: the expected
    // statement ends in 1.
    job->setIsRemote(true);
    job->Setup("cmdRun", "o'neil");
    EXPECT_EQ(db->statements.value(0),
              "INSERT INTO ZuRez_JobQueue (UserId, Command, Date_Submitted, Time_Submitted, JobStatus, IsRemote) "
              "VALUES ('o''neil', 'cmdRun', #2024/3/5#, #14:7:9#, 'SETUP', 1) ");
    EXPECT_EQ(job->Job(), 1);
    EXPECT_EQ(job->Status(), "SETUP");
    // A jobs() line holds number, user, command, status and remote flag; the parameters follow
    // only once there are some.
    EXPECT_EQ(jobs(), QStringList{"1 o'neil cmdRun SETUP 1"});

    job->Submit("(Name='a')");
    EXPECT_EQ(db->statements.last(), "UPDATE ZuRez_JobQueue SET Params='(Name=''a'')', JobStatus='SUBMITTED' WHERE Job = 1");
    // Submit changes the row but not the status held by the object, so the two differ here:
    // SUBMITTED in the table, SETUP in the object.
    EXPECT_EQ(job->Status(), "SETUP");
    job->InsertMessage("cmdNote", "it's done");
    EXPECT_EQ(db->statements.last(), "INSERT INTO ZuRez_Messages (Job, Command, Parameters) VALUES (1, 'cmdNote', 'it''s done')");

    // Each status with its own time stamps; the status test ignores case, the status keeps it.
    struct Case {
        const char* status;
        const char* stamps;
    } cases[] = {
        {"started", ", Date_Started=#2024/3/5#, Time_Started=#14:7:9#"},
        {"COMPLETE", ", Date_Finished=#2024/3/5#, Time_Finished=#14:7:9#"},
        {"Failed", ", Date_Finished=#2024/3/5#, Time_Finished=#14:7:9#"},
        {"WARNINGS", ""},
    };
    for (const Case& c : cases) {
        job->SetStatus(c.status);
        // Each stamp text brings its own leading comma, so the empty one for WARNINGS still gives
        // a well-formed statement: SET JobStatus='WARNINGS' WHERE Job=1.
        EXPECT_EQ(db->statements.last(), QStringLiteral("UPDATE ZuRez_JobQueue SET JobStatus='%1'%2 WHERE Job=1").arg(c.status, c.stamps));
        EXPECT_EQ(job->Status(), c.status);
    }
    // The later statuses leave the start stamp alone, so the date written by "started" is still
    // there, read back with the day first.
    EXPECT_EQ(cell("SELECT Date_Started FROM ZuRez_JobQueue"), "05/03/2024");

    job->Abort();
    EXPECT_EQ(job->Status(), "ABORT");
    // A job number no row has: nothing changes.
    auto ghost = QX_Job::create();
    // Ties the object to a number without Setup, so no row is written for it.
    ghost->setJob(42);
    ghost->setStatusText("STARTED");
    ghost->Abort();
    EXPECT_EQ(ghost->Status(), "STARTED");
}

TEST_F(JobQueueTest, SetupTakesItsOwnRowWhenAnotherStationInsertsMeanwhile)
{
    // Another station's row lands right after ours.
    work->Execute("CREATE TRIGGER OtherStation AFTER INSERT ON ZuRez_JobQueue BEGIN "
                  "INSERT INTO ZuRez_JobQueue (UserId, Command, JobStatus) SELECT 'bob', 'cmdRun', 'SETUP' "
                  "WHERE NEW.UserId = 'ann'; END");
    auto job = QX_Job::create();
    job->Setup("cmdRun", "ann");
    // The trigger has already added bob's row as number 2, so taking the highest number after the
    // insert would give the wrong job. The trigger's WHERE keeps bob's own row from setting off
    // another insert.
    EXPECT_EQ(job->Job(), 1);
    job->Submit("x");
    EXPECT_EQ(jobs(), QStringList({"1 ann cmdRun SUBMITTED 0 x", "2 bob cmdRun SETUP 0"}));
}

TEST_F(JobQueueTest, ASubmittedJobIsClaimedOnceAndOnlyByItsOwner)
{
    queue({{"ann", "cmdRun", "SUBMITTED", 0}, {"bob", "cmdRun", "SUBMITTED", 0}, {"ann", "cmdRun", "SUBMITTED", 1},
           {"ann", "cmdRun", "SETUP", 0}});
    // Uses a new object for each attempt, as a separate station would, so nothing but the row
    // itself can tell that the job is taken.
    auto claim = [](long number, const char* user) {
        auto job = QX_Job::create();
        job->setJob(number);
        const bool took = job->Claim(user);
        // Neither setJob nor a refused claim gives the object a status, hence the empty text when
        // the claim fails.
        EXPECT_EQ(job->Status(), took ? "STARTED" : "");
        return took;
    };
    EXPECT_TRUE(claim(1, "ann"));
    EXPECT_FALSE(claim(1, "ann"));   // a second station comes too late
    EXPECT_FALSE(claim(2, "ann"));   // another user's job
    EXPECT_FALSE(claim(3, "ann"));   // a remote job
    EXPECT_FALSE(claim(4, "ann"));   // not submitted
    EXPECT_FALSE(claim(99, "ann"));
    // Only row 1 has changed: a refused claim must leave the row as it was for its rightful owner.
    EXPECT_EQ(jobs(), QStringList({"1 ann cmdRun STARTED 0", "2 bob cmdRun SUBMITTED 0", "3 ann cmdRun SUBMITTED 1",
                                   "4 ann cmdRun SETUP 0"}));
}

TEST_F(JobQueueTest, LocalJobsOfTheUserRunThroughTheCommandHandler)
{
    queue({{"ann", "cmdOk", "SUBMITTED", 0}, {"ann", "cmdRaise", "SUBMITTED", 0}, {"ann", "cmdNo", "SUBMITTED", 0},
           {"bob", "cmdOk", "SUBMITTED", 0}, {"ann", "cmdOk", "SUBMITTED", 1}, {"ann", "cmdOk", "STARTED", 0},
           {"ann", "cmdOk", "SUBMITTED", 0}});
    // Stands in for the real command handler and produces the three outcomes a job can have: cmdOk
    // succeeds, cmdRaise raises an error and any other command returns false.
    class Handler : public rt::Object, public QX_ICommandHandler {
    public:
        QStringList ran;
        std::function<void()> duringFirst;
        // Gives the same unavailable answer for every command, yet the jobs below are still
        // executed, so running a queued job does not hang on Assess.
        int Assess(const QString&, const QString&) override { return cmdUnavaliable; }
        bool Execute(const QString& command, const QString&) override
        {
            ran << command;
            // The command was appended just above, so a size of 1 means that the first job is
            // running now.
            if (ran.size() == 1 && duringFirst)
                duringFirst();
            if (command == "cmdRaise")
                rt::raise(17001, "Handler", "failed");
            return command == "cmdOk";
        }
    };
    auto handler = std::make_shared<Handler>();
    // While the first job runs, another station of the same user takes job 7.
    handler->duringFirst = [this] { work->Execute("UPDATE ZuRez_JobQueue SET JobStatus = 'STARTED' WHERE Job = 7"); };
    QX_LibGlobals::setQX_CommandHandler(handler);
    // Counts the jobs that were run, failures included: 1, 2 and 3. Job 4 is bob's, 5 is remote, 6
    // had already started and 7 is taken during the run. The error raised by job 2 does not stop
    // job 3.
    EXPECT_EQ(KGUI_JobQueue::RunSubmittedJobs(), 3);
    EXPECT_EQ(handler->ran, QStringList({"cmdOk", "cmdRaise", "cmdNo"}));
    EXPECT_EQ(jobs(), QStringList({"1 ann cmdOk COMPLETE 0", "2 ann cmdRaise FAILED 0", "3 ann cmdNo FAILED 0",
                                   "4 bob cmdOk SUBMITTED 0", "5 ann cmdOk SUBMITTED 1", "6 ann cmdOk STARTED 0",
                                   "7 ann cmdOk STARTED 0"}));
    // No local job of ann's is still SUBMITTED, and failed jobs are not tried again.
    EXPECT_EQ(KGUI_JobQueue::RunSubmittedJobs(), 0);
}

// Removal tests status and owner inside the DELETE itself, so a job that has started or belongs to
// someone else simply does not match. Another user's job is reported as not found, just like a
// number that does not exist.
TEST_F(JobQueueTest, KillJobRemovesOrAbortsOnlyTheUsersOwnJobs)
{
    queue({{"ann", "cmdA", "SETUP", 1}, {"ann", "cmdB", "SUBMITTED", 1}, {"ann", "cmdC", "STARTED", 1},
           {"ann", "cmdD", "ABORTING", 1}, {"ann", "cmdE", "COMPLETE", 1}, {"bob", "cmdF", "SUBMITTED", 1},
           {"bob", "cmdG", "STARTED", 1}, {"ann", "cmdH", "DIED", 1}});
    struct Case {
        const char* param;
        int error;
        const char* message;  // the message shown, or the error's description
        const char* status;   // of the job afterwards ("<none>": removed)
        int job;
    } cases[] = {
        {"(Job=1)", 0, "Job #1 has not started yet and was removed from job queue", "<none>", 1},
        {"(Job=2)", 0, "Job #2 has not started yet and was removed from job queue", "<none>", 2},
        {"(Job=3)", 0, "Issued request to abort job #3", "ABORT", 3},
        {"(Job=3)", 0, "This job is already being aborted", "ABORT", 3},
        {"(Job=4)", 0, "This job is already being aborted", "ABORTING", 4},
        {"(Job=5)", 0, "This job has already finished executing", "COMPLETE", 5},
        {"(Job=8)", 0, "This job has already finished executing", "DIED", 8},
        {"(Job=6)", 18777, "Job 6 not found", "SUBMITTED", 6},
        {"(Job=7)", 18777, "Job 7 not found", "STARTED", 7},
        {"(Job=99)", 18777, "Job 99 not found", "<none>", 99},
        {"()", 19999, "Please specify job number", "", 0},
    };
    // The order of the cases matters, since they share the same rows: the first (Job=3) turns
    // STARTED into ABORT, and the second then finds the job already being aborted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        host.messageBox->prompts.clear();
        QString description;
        EXPECT_EQ(raisedBy([&] { runner->KillJob(c.param); }, &description), c.error);
        if (c.error)
            EXPECT_EQ(description, c.message);
        else
            EXPECT_EQ(host.messageBox->prompts, QStringList{c.message});
        // Job 0 marks the case without a number, which has no row to look up.
        if (c.job) {
            EXPECT_EQ(cell(QStringLiteral("SELECT JobStatus FROM ZuRez_JobQueue WHERE Job = %1").arg(c.job)), c.status);
        }
    }
    // The statements carry the job number and the user only as literals.
    EXPECT_EQ(db->statements.value(0),
              "DELETE FROM ZuRez_JobQueue WHERE Job=1 AND  (JobStatus = 'SUBMITTED' OR JobStatus = 'SETUP') AND UserId = 'ann'");

    // A job "number" that is text never reaches a statement.
    QX_LibGlobals::QX_Fields()->Remove(rt::Variant(QStringLiteral("Job")));
    addField("Job", 10);
    // Empties the record of earlier statements, so that the check below sees only what this call
    // sends.
    db->statements.clear();
    QString description;
    EXPECT_EQ(raisedBy([&] { runner->KillJob("(Job=\"6 OR 1=1\")"); }, &description), 18777);
    EXPECT_EQ(description, "Job 6 OR 1=1 not found");
    EXPECT_TRUE(db->statements.isEmpty());
    // Of the eight rows queued, only jobs 1 and 2 were removed, so six remain.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ZuRez_JobQueue"), "6");

    // Through the command road.
    host.messageBox->prompts.clear();
    // Job 3 still has the ABORT status from the cases above; the command succeeds even though
    // there is nothing left to abort.
    EXPECT_TRUE(app->Execute("cmdKillJob", "(Job=3)"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"This job is already being aborted"});
}

// Records each upload as "file -> target stored" instead of sending anything; the source folder is
// left out, so the expected texts do not depend on the temporary directory.
class FakeTransfer : public KGUI_IFileTransfer {
public:
    QStringList uploads;
    void FtpUpload(const QString& filePath, const QString& target, const QString& stored) override
    {
        uploads << QFileInfo(filePath).fileName() + " -> " + target + " " + stored;
    }
};

TEST_F(JobQueueTest, ARemoteCommandIsQueuedWithItsInputFilesCopied)
{
    command("cmdReport", {"InFiles", "text"}, "clsOperations", true);
    auto ops = std::make_shared<FakeCommandObject>();
    QX_LibGlobals::QX_CommandObjects()->Add(rt::Variant(rt::ObjectPtr(ops)), "clsOperations");
    const QString in = dir.filePath("in"), area = dir.filePath("area");
    QDir().mkpath(in);
    // Writes the input files afresh, because a successful dispatch renames the originals. An
    // ASSERT in here leaves only the lambda, not the test.
    auto makeFiles = [&] {
        for (const char* name : {"a.csv", "b.bak", "c"}) {
            QFile f(in + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name);
        }
    };
    makeFiles();
    const QString files = QStringLiteral("(\"%1/a.csv\", \"%1/b.bak\", \"%1/c\"), Weekly").arg(in);
    // Parses the parameters anew on every call, so no attempt works on objects left over from the
    // one before.
    auto dispatch = [&] { return runner->DispatchCommand(nullptr, "cmdReport", OpLibBridge::GetParameters("cmdReport", files)); };

    // Without an area for input files the job stays set up.
    EXPECT_EQ(raisedBy(dispatch), 9898);
    // The row is written before the area is looked up, so the failed attempt keeps number 1 and
    // the next job is number 2.
    EXPECT_EQ(jobs(), QStringList{"1 ann cmdReport SETUP 1"});

    work->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters VALUES ('InFilesArea', '%1')").arg(area));
    modDBParameters::ResetParameters();
    Journal().clear();
    host.messageBox->prompts.clear();
    EXPECT_TRUE(dispatch());
    // Copied under their stored names into the job's folder; the originals marked as taken.
    EXPECT_EQ(QDir(area + "/Job2").entryList(QDir::Files), QStringList({"a.csv", "b", "c"}));
    // The mark is an added .bak: a.csv becomes a.csv.bak. The file b.bak already carries it and
    // keeps its name, while its stored copy drops the ending and is called b.
    EXPECT_EQ(QDir(in).entryList(QDir::Files), QStringList({"a.csv.bak", "b.bak", "c.bak"}));
    // Stops the test here if the row is missing, as the next lines index jobs()[1].
    ASSERT_EQ(jobs().size(), 2);
    EXPECT_TRUE(jobs()[1].startsWith("2 ann cmdReport SUBMITTED 1 ")) << jobs()[1].toStdString();
    EXPECT_TRUE(jobs()[1].contains("\"a.csv\"") && jobs()[1].contains("\"Weekly\"")) << jobs()[1].toStdString();
    // Not run here; the job list opens and the user hears of the job.
    EXPECT_FALSE(Journal().join('\n').contains("ExecCommand"));
    EXPECT_TRUE(Journal().contains("jobs Init"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Submitted job #2"});

    // A missing input file.
    QString description;
    EXPECT_EQ(raisedBy([&] { runner->DispatchCommand(nullptr, "cmdReport",
                                                     OpLibBridge::GetParameters("cmdReport", "(\"" + in + "/gone.csv\"), x")); },
                       &description),
              18503);
    EXPECT_EQ(description, "File " + in + "/gone.csv not found");

    // An ftp area goes through the file transfer service, which must be there.
    work->Execute("UPDATE ZuRez_Parameters SET ParamValue = 'ftp://files.example/in'");
    modDBParameters::ResetParameters();
    // The earlier dispatch left a.csv.bak and c.bak behind, so a.csv and c have to be made again.
    makeFiles();
    EXPECT_EQ(raisedBy(dispatch), rt::errCannotCreate);
    auto transfer = std::make_shared<FakeTransfer>();
    KGUI_IFileTransfer::Install(transfer);
    // Restores the inputs, so that the result does not depend on how far the refused dispatch got.
    makeFiles();
    EXPECT_TRUE(dispatch());
    // The folder is Job5 because failed attempts use up numbers too: 3 went to the missing file
    // and 4 to the dispatch without a transfer service.
    EXPECT_EQ(transfer->uploads, QStringList({"a.csv -> ftp://files.example/in/Job5 a.csv",
                                              "b.bak -> ftp://files.example/in/Job5 b", "c -> ftp://files.example/in/Job5 c"}));
}

}  // namespace
