// The job list's tick over a real job queue: a hidden window runs nothing, a pass without submitted
// jobs only re-reads the list, a command nobody handles ends FAILED and the next job still runs, the
// refresh interval stays within 3 to 30 seconds, and a tick while a job's command runs does nothing.
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/MenuJobSupport.h"
#include "framework/views/frmJobsPresenter.h"

namespace {

class JobListView : public frmJobsPresenter::View {
public:
    bool visible = true;
    QStringList fields{"Job", "Command", "JobStatus"};
    rt::Variant current;
    QStringList shown;  // per ShowJobs: the rows as "Job Command JobStatus", and the job to keep
    bool HasList() const override { return true; }
    bool Visible() const override { return visible; }
    QStringList FieldNames() const override { return fields; }
    rt::Variant CurrentJob() const override { return current; }
    void ShowJobs(const std::shared_ptr<QX_IRecordset>& rows, const rt::Variant& job) override
    {
        QStringList lines;
        if (!rows->Bof() || !rows->Eof())
            rows->MoveFirst();
        for (; !rows->Eof(); rows->MoveNext()) {
            const auto f = rows->Fields();
            lines << f->item("Job")->Value().toString() + " " + f->item("Command")->Value().toString() + " " +
                         f->item("JobStatus")->Value().toString();
        }
        shown << lines.join(", ") + " @" + job.toString();
    }
};

class JobsHandler : public rt::Object, public QX_ICommandHandler {
public:
    QStringList ran;
    std::function<void()> during;
    int Assess(const QString&, const QString&) override { return cmdUnavaliable; }
    bool Execute(const QString& command, const QString&) override
    {
        ran << command;
        if (during)
            during();
        return command == "cmdOk";
    }
};

class JobListTest : public MenuJobFixture {
protected:
    void SetUp() override
    {
        MenuJobFixture::SetUp();
        // 5 March 2024, 14:07:09.
        now = rt::DateSerial(2024, 3, 5).serial + (14 * 3600 + 7 * 60 + 9) / 86400.0;
        host.clock->current = rt::DateValue{now};
        handler = std::make_shared<JobsHandler>();
        QX_LibGlobals::setQX_CommandHandler(handler);
    }
    void queue(const char* user, const char* cmd, const char* status, int remote, const char* submitted = "2024-03-04")
    {
        work->Execute(QStringLiteral("INSERT INTO ZuRez_JobQueue (UserId, Command, Params, JobStatus, IsRemote, Date_Submitted) "
                                     "VALUES ('%1', '%2', '', '%3', %4, '%5')")
                          .arg(user, cmd, status)
                          .arg(remote)
                          .arg(submitted));
    }
    void later(double seconds)
    {
        now += seconds / 86400.0;
        host.clock->current = rt::DateValue{now};
    }
    double now = 0;
    std::shared_ptr<JobsHandler> handler;
    JobListView view;
};

TEST_F(JobListTest, TheStatementsAndTheFirstEnquiry)
{
    EXPECT_EQ(frmJobsPresenter::JobsSql({"Job", "Command"}, "o'neil", rt::DateSerial(2024, 2, 24).serial + 0.5),
              "SELECT Job, Command FROM ZuRez_JobQueue WHERE (IsRemote <> 0 OR UserId = 'o''neil') AND "
              "Date_Submitted>= #2024/2/24# ORDER BY Job DESC");
    // The date is written year first, whatever the locale's short date (the enquiry language reads
    // a date with a four-digit first part as year, month, day).
    const QString enquiry = "get (Job Details (Command, JobStatus, Params, Date_Submitted, Time_Submitted, Time_Started, "
                            "Time_Finished)) @(Date_Submitted=(>=2024/03/01), IsRemote=1)";
    EXPECT_EQ(frmJobsPresenter::InitialEnquiry(now), enquiry);
    rt::Locale::setCurrent(rt::Locale::englishUS());
    EXPECT_EQ(frmJobsPresenter::InitialEnquiry(now), enquiry);
    rt::Locale::setCurrent(rt::Locale::englishUK());
}

TEST_F(JobListTest, AHiddenListRunsNothing)
{
    queue("ann", "cmdOk", "SUBMITTED", 0);
    view.visible = false;
    frmJobsPresenter jobs(view);
    jobs.Tick();
    EXPECT_EQ(jobs.Passes(), 0);
    EXPECT_TRUE(handler->ran.isEmpty());
    EXPECT_TRUE(view.shown.isEmpty());
    EXPECT_EQ(jobs.RefreshInterval, 0);
    EXPECT_EQ(jobs.LastPass, std::nullopt);
}

TEST_F(JobListTest, WithoutSubmittedJobsAPassOnlyRefreshes)
{
    queue("ann", "cmdRemote", "SUBMITTED", 1);              // 1: remote, shown
    queue("ann", "cmdOld", "COMPLETE", 1, "2024-02-20");   // 2: too old
    queue("ann", "cmdMine", "FAILED", 0);                   // 3: the user's own local job, shown
    queue("bob", "cmdBobs", "STARTED", 0);                  // 4: another user's local job
    queue("bob", "cmdBobsRemote", "COMPLETE", 1);           // 5: remote, shown
    view.current = rt::Variant(3);
    frmJobsPresenter jobs(view);
    sent();
    jobs.Tick();
    EXPECT_EQ(jobs.Passes(), 1);
    EXPECT_TRUE(handler->ran.isEmpty());
    EXPECT_EQ(view.shown, QStringList{"5 cmdBobsRemote COMPLETE, 3 cmdMine FAILED, 1 cmdRemote SUBMITTED @3"});
    EXPECT_EQ(sent().last(), "SELECT Job, Command, JobStatus FROM ZuRez_JobQueue WHERE (IsRemote <> 0 OR UserId = 'ann') "
                             "AND Date_Submitted>= #2024/2/24# ORDER BY Job DESC");
}

TEST_F(JobListTest, AnUnhandledCommandFailsAndTheNextJobStillRuns)
{
    queue("ann", "cmdNobody", "SUBMITTED", 0);
    queue("ann", "cmdOk", "SUBMITTED", 0);
    frmJobsPresenter jobs(view);
    jobs.Tick();
    EXPECT_EQ(handler->ran, QStringList({"cmdNobody", "cmdOk"}));
    // The list shows the outcome of the pass's jobs.
    EXPECT_EQ(view.shown, QStringList{"2 cmdOk COMPLETE, 1 cmdNobody FAILED @"});
    EXPECT_EQ(jobs.Passes(), 1);
}

TEST_F(JobListTest, TheRefreshIntervalStaysWithinThreeToThirtySeconds)
{
    struct Case {
        int interval;        // before the tick
        double sinceLast;    // seconds since the last pass
        bool passes;
        int after;           // the interval after the tick
    } cases[] = {
        {0, 2, false, 3},    // clamped up, too early
        {0, 3, true, 0},     // 3 s since, less the 3 s interval
        {-40, 5, true, 2},
        {100, 29, false, 30},
        {100, 30, true, 0},
        {12, 11, false, 12},
        {12, 20, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        frmJobsPresenter jobs(view);
        jobs.LastPass = now;
        jobs.RefreshInterval = c.interval;
        later(c.sinceLast);
        jobs.Tick();
        EXPECT_EQ(jobs.Passes(), c.passes ? 1 : 0);
        EXPECT_EQ(jobs.RefreshInterval, c.after);
    }
    // The first tick always passes and leaves the interval as it was (after clamping).
    frmJobsPresenter first(view);
    first.Tick();
    EXPECT_EQ(first.Passes(), 1);
    EXPECT_EQ(first.RefreshInterval, 3);
    ASSERT_TRUE(first.LastPass);
    EXPECT_DOUBLE_EQ(*first.LastPass, now);
}

TEST_F(JobListTest, ATickWhileAJobRunsDoesNothing)
{
    queue("ann", "cmdOk", "SUBMITTED", 0);
    queue("ann", "cmdOk", "SUBMITTED", 0);
    frmJobsPresenter jobs(view);
    frmJobsPresenter other(view);  // a second list, as after "View_Jobs" again
    int nested = 0;
    handler->during = [&] {
        // The command lets events through: the timers fire.
        later(60);
        jobs.Tick();
        other.Tick();
        ++nested;
    };
    jobs.Tick();
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(handler->ran, QStringList({"cmdOk", "cmdOk"}));
    EXPECT_EQ(jobs.Passes(), 1);
    EXPECT_EQ(other.Passes(), 0);
    EXPECT_EQ(view.shown.size(), 1);
    // Once the pass is over, the next tick runs.
    later(60);
    other.Tick();
    EXPECT_EQ(other.Passes(), 1);
}

}  // namespace
