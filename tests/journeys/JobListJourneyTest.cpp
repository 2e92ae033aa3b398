// The job list driven as a user does: Tools > Job List on the demonstration database, its timer's
// refresh, and each way to close it. The refresh lists the queued jobs while the program stays usable.
#include "journeys/JourneyFixture.h"

#include "framework/views/frmJobs.h"
#include "framework/views/frmJobsHandle.h"
#include "framework/views/frmJobsPresenter.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_WaitWindow.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

namespace {

using journeys::JourneyFixture;

// Puts the real job list and wait window into the shared component registry for the length of one
// test, and reads back what a user would see: the open list, a wait window, the menus and the
// grid's rows. A test opens the list from the menu, fires its timer by hand, lets events settle
// and then checks these.
class JobListJourney : public JourneyFixture {
protected:
    // An ASSERT that fails in the base set-up returns only from that function, so the failure is
    // asked for here before going on. The real classes must be registered before a test chooses
    // Job List.
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The real job list and wait window in place of the framework tests' stand-ins.
        auto& registry = rt::ComponentRegistry::instance();
        registry.registerClass("Orvo2.frmJobs", [] { return rt::ObjectPtr(frmJobsHandle::create()); });
        registry.registerClass("Orvo2.frmWait", [] { return rt::ObjectPtr(KGUI_WaitWindow::create()); });
    }
    // The base goes first, so that windows still open are unloaded while the real classes are
    // registered. The registry is one instance for the whole test program, so the fakes are then
    // put back for the tests that follow.
    void TearDown() override
    {
        JourneyFixture::TearDown();
        auto& registry = rt::ComponentRegistry::instance();
        registry.registerClass("Orvo2.frmWait", [] { return rt::ObjectPtr(TestWindows::current().wait); });
        // A new fake is made at each call and kept in TestWindows, where a framework test can
        // reach the one last created.
        registry.registerClass("Orvo2.frmJobs", [] {
            auto& w = TestWindows::current();
            w.jobs = std::make_shared<FakeJobList>();
            return rt::ObjectPtr(w.jobs);
        });
    }

    // Today in the form the database keeps dates in.
    static QString today()
    {
        // The serial counts days from 30 December 1899, its fraction being the time of day, which
        // the cast cuts off: 45292.75 gives 45292 days, hence "2024-01-01 00:00:00". The day is
        // taken from the host clock, not from the machine's.
        const double serial = rt::HostServices::clock().now().serial;
        return QDate(1899, 12, 30).addDays(qint64(serial)).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    }
    // The demonstration database with a job of another user queued today, and Tools > Job List.
    frmJobs* openWithAJobQueued()
    {
        // The job is inserted into the database copy before the program starts on it, so it is
        // there when the list first reads the queue.
        startOnDemo({QStringLiteral("INSERT INTO ZuRez_JobQueue (UserId, Command, Params, JobStatus, IsRemote, Date_Submitted) "
                                    "VALUES ('joe', 'LoadSales', '(\"sales.csv\")', 'SUBMITTED', -1, '%1')")
                         .arg(today())});
        choose(QStringLiteral("Job List"));
        return jobList();
    }
    // The visible job list, or nullptr when none or more than one is open. Callers must check it
    // before use.
    frmJobs* jobList() const
    {
        const QList<frmJobs*> open = windows<frmJobs>();
        return open.size() == 1 ? open.first() : nullptr;
    }
    // Any one of three signs counts: the framework holds a wait window, the interface is busy, or
    // a visible top-level window is named frmWait. The last finds a window still on screen after
    // the state was cleared.
    static bool waitWindowShown()
    {
        if (FrameworkState::instance().WaitWindow || KGUI_Interface::instance().Busy())
            return true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmWait") && w->isVisible())
                return true;
        return false;
    }
    // Hidden menus are passed over; one visible but disabled menu is enough for false.
    bool menusEnabled() const
    {
        for (QAction* a : screen->menuBar()->actions())
            if (a->isVisible() && !a->isEnabled())
                return false;
        return true;
    }
    // The list's rows as "Command JobStatus", read from the grid on screen.
    static QStringList shownJobs(frmJobs* form)
    {
        QTableView* grid = form->Grid();
        const int command = columnHeaded(grid, QStringLiteral("Command"));
        const int status = columnHeaded(grid, QStringLiteral("Job Status"));
        QStringList out;
        // When either heading is missing its column is -1 and the loop does not run, so the result
        // is an empty list.
        for (int r = 0; command >= 0 && status >= 0 && r < grid->model()->rowCount(); ++r) {
            const QString c = grid->model()->index(r, command).data().toString();
            if (!c.isEmpty())
                out << c + QLatin1Char(' ') + grid->model()->index(r, status).data().toString();
        }
        return out;
    }
};

TEST_F(JobListJourney, TheListRefreshesOnItsTimerAndTheProgramStaysUsable)
{
    frmJobs* form = openWithAJobQueued();
    ASSERT_TRUE(form) << windowTitles().join('|').toStdString();
    EXPECT_EQ(form->windowTitle(), "Job List");
    EXPECT_EQ(screen->mdiArea()->activeSubWindow(), form->parentWidget());
    ASSERT_TRUE(form->Timer1()->isActive());

    const QString logPath = qEnvironmentVariable("LogFileXX");
    // The log's size before the tick; reading from there later leaves out what opening the list
    // wrote.
    const qint64 logBefore = QFileInfo(logPath).size();
    // The timer's tick, as its interval's end gives it.
    QMetaObject::invokeMethod(form->Timer1(), "timeout", Qt::DirectConnection);
    settle(100);
    // Counts the tick fired above, so the timer's own interval must not have ended before this
    // point.
    EXPECT_EQ(form->presenter().Passes(), 1);
    EXPECT_EQ(shownJobs(form), QStringList({"LoadSales SUBMITTED"}));
    EXPECT_FALSE(waitWindowShown()) << "the refresh leaves no wait window";
    EXPECT_TRUE(screen->isEnabled());
    EXPECT_TRUE(menusEnabled());
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logBefore);
        EXPECT_FALSE(log.readAll().contains("Details display for")) << "the refresh writes nothing to the log";
    }
    picture(QStringLiteral("job-list"));

    // The program stays usable: another window opens from the menu while the list stays open.
    choose(QStringLiteral("Customers"));
    EXPECT_TRUE(windowTitles().contains(QStringLiteral("Job List"))) << windowTitles().join('|').toStdString();
    EXPECT_GE(windowTitles().size(), 2);
}

TEST_F(JobListJourney, TheListClosesByEscapeAltF4AndItsCloseButton)
{
    startOnDemo();
    const struct {
        const char* how;
        std::function<void(frmJobs*)> close;
    } ways[] = {
        {"Escape", [](frmJobs* f) { QTest::keyClick(f->Grid(), Qt::Key_Escape); }},
        {"Alt+F4", [](frmJobs* f) { QTest::keyClick(f->Grid(), Qt::Key_F4, Qt::AltModifier); }},
        {"the close button", [this](frmJobs* f) { clickCloseBox(f); }},
    };
    for (const auto& way : ways) {
        choose(QStringLiteral("Job List"));
        frmJobs* form = jobList();
        ASSERT_TRUE(form) << way.how;
        // A refresh comes first, so each way of closing is tried on a list that has already run
        // one.
        QMetaObject::invokeMethod(form->Timer1(), "timeout", Qt::DirectConnection);
        settle();
        form->Grid()->setFocus();
        settle();
        way.close(form);
        settle(100);
        EXPECT_FALSE(jobList()) << way.how << " closes the job list";
        EXPECT_TRUE(screen->isEnabled()) << way.how;
        EXPECT_FALSE(waitWindowShown()) << way.how;
    }
}

// The list's button bar, as on every other list, worked by its access keys: Print (to a PDF file the
// print dialog names), Excel (a workbook in the export folder) and Close.
TEST_F(JobListJourney, ItsButtonBarPrintsExportsAndCloses)
{
    const QString exports = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(exports);
    KGUI_ListExchange::setExportFolder(exports);
    // The export folder is a static setting that would outlast the test; the guard resets it on
    // every way out, an ASSERT's early return included.
    auto restore = qScopeGuard([] { KGUI_ListExchange::setExportFolder(QString()); });
    frmJobs* form = openWithAJobQueued();
    ASSERT_TRUE(form) << windowTitles().join('|').toStdString();
    QMetaObject::invokeMethod(form->Timer1(), "timeout", Qt::DirectConnection);
    settle(100);
    ASSERT_EQ(shownJobs(form), QStringList({"LoadSales SUBMITTED"}));

    QStringList captions;
    for (const char* name : {"cmdPrint", "cmdToExcel", "cmdClose"}) {
        auto* button = form->picButtonBar->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        // A button's geometry is relative to the bar, so the bar's position is added before
        // comparing with the grid's: a button at (8, 4) in a bar at (0, 300) is compared as (8,
        // 304).
        EXPECT_FALSE(button->geometry().translated(form->picButtonBar->pos()).intersects(form->Grid()->geometry())) << name;
        captions << button->text();
    }
    EXPECT_EQ(captions, QStringList({"&Print", "E&xcel", "&Close"}));
    picture(QStringLiteral("job-list-buttons"));

    const QString pdf = dir.filePath(QStringLiteral("jobs.pdf"));
    rt::PrintJob job;
    job.outputFile = pdf;
    // The dialog's answer must be queued before Alt+P asks for it.
    host.printDialogs->jobs.enqueue(job);
    form->Grid()->setFocus();
    settle();
    QTest::keyClick(form->Grid(), Qt::Key_P, Qt::AltModifier);
    settle(200);
    EXPECT_EQ(host.printDialogs->shownPageCounts.size(), 1) << "the print dialog was asked once";
    EXPECT_GT(QFileInfo(pdf).size(), 0) << "the list printed to " << pdf.toStdString();

    // Reads the folder anew at each call, so the same lambda counts before and after the export.
    const auto workbooks = [&] { return QDir(exports).entryList({QStringLiteral("*.xlsx")}, QDir::Files); };
    const qsizetype before = workbooks().size();
    QTest::keyClick(form->Grid(), Qt::Key_X, Qt::AltModifier);
    settle(200);
    EXPECT_EQ(workbooks().size(), before + 1) << host.messageBox->prompts.join(" | ").toStdString();

    // Close comes last, since the form and its grid must not be used once the list is closed.
    QTest::keyClick(form->Grid(), Qt::Key_C, Qt::AltModifier);
    settle(300);  // a button's key clicks it a moment later
    EXPECT_FALSE(jobList()) << "Close closes the job list";
    EXPECT_TRUE(screen->isEnabled());
}

}  // namespace
