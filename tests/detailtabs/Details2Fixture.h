// Fixture of the multi-tab details window tests: a copy of the demonstration database opened by the
// framework's session (its dictionary, query rules, menu rows and data), the shell's main window with
// its document area, the real enquiry and command roads, the refresh queue, and a fresh copy of the
// shipped profile database for saved layouts.
#pragma once

#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/RoadFakes.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_CommandRunner.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/clsSession.h"
#include "framework/core/modRefreshData.h"
#include "framework/db/modDBParameters.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_Details2Window.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmDetails2.h"
#include "contacts/app/modGlobals.h"
#include "layouts/LayoutsFixture.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "framework/core/Commands.h"
#include "platform/runtime/Locale.h"
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace details2test {

inline std::shared_ptr<FakeCommandObject>& demoOperations()
{
    static std::shared_ptr<FakeCommandObject> ops;
    return ops;
}

class Details2Test : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        if (HasFatalFailure())
            return;
        rt::Locale::setCurrent(rt::Locale::englishUK());
        // The contacts library's command object, as the dictionary creates it by name.
        demoOperations() = std::make_shared<FakeCommandObject>();
        rt::ComponentRegistry::instance().registerClass("Clientbook.clsOperations",
                                                        [] { return rt::ObjectPtr(demoOperations()); });
        const QString demo = QCoreApplication::applicationDirPath() + QLatin1Char('/') + shippedFile;
        ASSERT_TRUE(QFile::exists(demo)) << "build the target shipped_databases first";
        path = dir.filePath("demo.mdb");
        ASSERT_TRUE(QFile::copy(demo, path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(profile.copied);
        // The framework fixture cleared the globals: the profile database is published again.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), profile.db);

        FrameworkState& fs = FrameworkState::instance();
        fs.UserName = "joe";
        fs.StartUpLoginName = "joe";
        screen = std::make_unique<MainScreen>();
        handle = MainScreenHandle::create(screen.get());
        // The active child window, as the shell tells it.
        handle->setActiveFormProvider([s = screen.get()]() -> QObject* {
            QMdiSubWindow* sub = s->mdiArea()->activeSubWindow();
            return sub ? sub->widget() : nullptr;
        });
        KGUI_Interface::instance().RegisterHandle(screen.get(), handle);
        KGUI_Interface::instance().setMainWindow(handle);
        screen->sendCommand = [](const QString& command, const QString& parameter) {
            Commands::create()->ExecCommand(command, parameter);
        };
        KGUI_Application::SetMenuHandlers(handle, app);
        session = std::make_shared<clsSession>();
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<KGUI_Menus>());
        KGUI_ICommandRunner::Install(std::make_shared<KGUI_CommandRunner>());
        KGUI_EnquiryLibrary::Install();
        modRefreshData::Install();
        KGUI_ViewWidgets::Install();
        modDBParameters::ResetParameters();
        screen->resize(1000, 700);
        screen->show();
        {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            // The contacts library is not loaded here: its own query rules are left out of the copy.
            db->Execute("DELETE FROM ZuRez_QueryRules WHERE Class LIKE 'Clientbook.*'");
            // Nor its home screen: the database opens on the customer list instead.
            db->Execute("UPDATE ZuRez_Menus SET Command = 'cmdExec', Params = 'MnuCustList' WHERE Menu = 'AutoExec'");
            for (const QString& sql : extraSql)
                db->Execute(sql);
            db->Close();
        }
        QX_LibGlobals::setQX_CommandHandler(app);
        session->OpenSession(path);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        frmDetails2::setDialogRunner(nullptr);
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto* w = qobject_cast<frmDetails2*>(sub->widget()))
                    if (auto h = KGUI_Interface::instance().HandleFor(w))
                        rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        KGUI_ViewWidgets::Uninstall();
        rt::ComponentRegistry::instance().unregisterLibrary("Clientbook");
        demoOperations().reset();
        modDBParameters::ResetParameters();
        KGUI_Interface::instance().setMainWindow(nullptr);
        FrameworkState::instance().MenuBindings.reset();
        handle.reset();
        screen.reset();
        DatabaseFixture::TearDown();
    }

    // The contacts library itself in front of the framework, with its command object in place of the
    // fixture's stand-in.
    void UseContactsLibrary()
    {
        RunRegistrationEntryOf("libClientbook.so");
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "joe"));
        const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
        ASSERT_TRUE(objects && objects->Exists(QStringLiteral("Clientbook.clsOperations")));
        objects->Remove(rt::Variant(QStringLiteral("Clientbook.clsOperations")));
        objects->Add(rt::Variant(rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.clsOperations"))),
                     QStringLiteral("Clientbook.clsOperations"));
    }

    static OP_DescriptionPtr enquiry(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    }

    // The windows of a type open in the main window's document area, oldest first.
    template <class Form>
    QList<Form*> windowsOf() const
    {
        QList<Form*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<Form*>(sub->widget()))
                out << w;
        return out;
    }
    QList<frmDetails2*> detailsWindows() const { return windowsOf<frmDetails2>(); }

    // A details window opened by the enquiry road as an editing view command opens it.
    std::shared_ptr<KGUI_Details2Window> open(const OP_DescriptionPtr& desc, bool editable = true)
    {
        const int before = detailsWindows().size();
        try {
            KGUI_IEnquiryRoad::Current()->LoadQuery(desc, !editable, QStringLiteral("Customer"), QStringLiteral("frmDetails2"));
        } catch (const rt::RuntimeError& e) {
            ADD_FAILURE() << e.number() << " " << e.description().toStdString();
            return nullptr;
        }
        settle();
        const QList<frmDetails2*> windows = detailsWindows();
        EXPECT_EQ(windows.size(), before + 1);
        if (windows.size() != before + 1)
            return nullptr;
        return std::dynamic_pointer_cast<KGUI_Details2Window>(KGUI_Interface::instance().HandleFor(windows.last()));
    }

    // Idle time: pending events, then the refresh queue's requests for what can be seen.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
        }
        QApplication::processEvents();
    }

    // Statements run on the database copy before the session opens it.
    QStringList extraSql;
    // The shipped file the copy is made of (relative to the program folder).
    QString shippedFile = QStringLiteral("Database/VurAvazeDevu.mdb");
    ProfileDb profile;
    QString path;
    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
    std::shared_ptr<clsSession> session;
};

}  // namespace details2test
