// End to end on a copy of the demonstration database whose input-file area is an ftp server on
// loopback: a remote command with an input file uploads it into the job's folder, renames it to
// ".bak" and queues the job; the job list opens and, at its first tick, shows the job (a picture of
// the main window goes to the temporary folder). The list's current row stays on its job across a
// refresh.
#include "detailtabs/Details2Fixture.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Job.h"
#include "datalib/engine/QX_RSEdit.h"
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/modFTP.h"
#include "framework/views/frmJobs.h"
#include "framework/views/frmJobsHandle.h"
#include "framework/views/KGUI_ListEdit.h"
#include "jobs/FtpServer.h"
#include "platform/widgets/SSDBGrid.h"
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

class JobListScreenTest : public details2test::Details2Test {
protected:
    JobListScreenTest()
    {
        extraSql = {
            "UPDATE ZuRez_Commands SET IsRemote = -1, Type_Param1 = 'InFiles' WHERE Command = 'LoadSales'",
            QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = '%1' WHERE ParamName = 'InFilesArea'")
                .arg(server.address("joe:s3cret", "area")),
        };
    }
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0) << "python3-pyftpdlib did not start";
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        // The real job list in place of the framework tests' stand-in.
        rt::ComponentRegistry::instance().registerClass("Orvo2.frmJobs", [] { return rt::ObjectPtr(frmJobsHandle::create()); });
        modFTP::Settings settings;
        settings.ssl = "None";
        KGUI_IFileTransfer::Install(std::make_shared<modFTP>(settings));
        input = dir.filePath("sales.csv");
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sale,Amount\n1,10\n");
    }
    void TearDown() override
    {
        if (auto jobs = std::move(FrameworkState::instance().JobList))
            rt::tryRun([&] { jobs->Unload(); });
        QApplication::processEvents();
        KGUI_IFileTransfer::Install(nullptr);
        rt::ComponentRegistry::instance().registerClass("Orvo2.frmJobs", [] {
            auto& w = TestWindows::current();
            w.jobs = std::make_shared<FakeJobList>();
            return rt::ObjectPtr(w.jobs);
        });
        Details2Test::TearDown();
    }
    frmJobs* jobList() const
    {
        const auto handle = std::dynamic_pointer_cast<frmJobsHandle>(FrameworkState::instance().JobList);
        return handle ? handle->form() : nullptr;
    }
    // The list's rows as "Command JobStatus"; the list's total row as "Total".
    static QStringList rows(KGUI_ListEdit& list)
    {
        QStringList out;
        const auto set = list.rows();
        for (long r = 1; set && r <= set->RecordCount(); ++r) {
            set->setAbsolutePosition(r);
            const auto f = set->Fields();
            out << (f->item("Command")->Value().toString().isEmpty() ? QStringLiteral("Total")
                                                     : f->item("Command")->Value().toString() + " " +
                                                           f->item("JobStatus")->Value().toString());
        }
        return out;
    }

    FtpServer server;
    QString input;
};

TEST_F(JobListScreenTest, ARemoteCommandUploadsItsFileAndTheJobListShowsTheJob)
{
    ASSERT_TRUE(app->Execute("LoadSales", QStringLiteral("(\"%1\")").arg(input)));
    settle();
    // The file went to the job's folder on the server and was marked as taken.
    QFile served(server.root() + "/area/Job1/sales.csv");
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    EXPECT_EQ(served.readAll(), "Sale,Amount\n1,10\n");
    EXPECT_TRUE(QFile::exists(input + ".bak"));
    EXPECT_FALSE(QFile::exists(input));

    frmJobs* form = jobList();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Job List");
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(form->Timer1()->interval(), 5000);
    // The first tick runs a pass: the queued remote job is listed.
    form->Timer1_Timer();
    settle();
    EXPECT_EQ(form->presenter().Passes(), 1);
    EXPECT_EQ(rows(*form->ctlObject()), QStringList({"LoadSales SUBMITTED", "Total"}));

    // A local job of the user runs at a later pass; the current row stays on the remote job.
    auto local = QX_Job::create();
    local->Setup("Backupdb", "joe");
    local->Submit("");
    form->ctlObject()->grid()->setBookmark(rt::Variant(1));
    host.clock->current = rt::DateValue{host.clock->current.serial + 60.0 / 86400.0};
    form->Timer1_Timer();
    settle();
    EXPECT_EQ(form->presenter().Passes(), 2);
    EXPECT_EQ(rows(*form->ctlObject()), QStringList({"Backupdb COMPLETE", "LoadSales SUBMITTED", "Total"}));
    EXPECT_EQ(form->ctlObject()->grid()->Bookmark().toLong(), 2);

    screen->grab().save(QDir::tempPath() + "/i49-joblist.png");
}

TEST_F(JobListScreenTest, AHiddenJobListRunsNothing)
{
    app->Execute("View_Jobs", QString());
    settle();
    frmJobs* form = jobList();
    ASSERT_TRUE(form);
    auto local = QX_Job::create();
    local->Setup("Backupdb", "joe");
    local->Submit("");
    form->hide();
    form->Timer1_Timer();
    EXPECT_EQ(form->presenter().Passes(), 0);
    EXPECT_EQ(local->Status(), "SETUP");
}

}  // namespace
