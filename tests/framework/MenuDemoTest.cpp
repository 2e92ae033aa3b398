// The demonstration database end to end, headless: its menu rows build into the shell's main window
// (a picture of it is written next to the test program), a clicked menu item runs its row, a logged
// command is recorded as a job, and a remote command is queued with its input file.
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_Job.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/MenuJobSupport.h"
#include "framework/RoadFakes.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_JobQueue.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/SessionHooks.h"
#include "framework/core/clsSession.h"
#include "framework/db/clsDatabase.h"
#include "framework/db/modDBParameters.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

// The query-rule class the test names in the rules table: the demo's rules belong to other parts.
class MenuDemoRule : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return name; }
    void setName(const QString& v) override { name = v; }
    void AssessQuery(const OP_DescriptionPtr&, OP_DescriptionPtr& descOut, std::int32_t& quality, std::int32_t& cost) override
    {
        descOut = nullptr;
        quality = QX_CANNOT_DO;
        cost = QX_COST_MAX;
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return nullptr; }
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    QString className() const override { return QStringLiteral("MenuDemoRule"); }
    QString name;
};

std::shared_ptr<FakeCommandObject>& demoOperations()
{
    static std::shared_ptr<FakeCommandObject> ops;
    return ops;
}

class MenuDemoTest : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        rt::Locale::setCurrent(rt::Locale::englishUK());
        auto& registry = rt::ComponentRegistry::instance();
        registry.registerClass("Orvo2.MenuDemoRule", [] { return rt::ObjectPtr(std::make_shared<MenuDemoRule>()); });
        // The contacts library's command object, as the dictionary creates it by name.
        demoOperations() = std::make_shared<FakeCommandObject>();
        registry.registerClass("Clientbook.clsOperations", [] { return rt::ObjectPtr(demoOperations()); });

        const QString demo = QCoreApplication::applicationDirPath() + "/Database/VurAvazeDevu.mdb";
        ASSERT_TRUE(QFile::exists(demo)) << "build the target shipped_databases first";
        path = dir.filePath("demo.mdb");
        ASSERT_TRUE(QFile::copy(demo, path));
        area = dir.filePath("jobs");
        input = dir.filePath("sales.csv");
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sale,Amount\n1,10\n");
        file.close();
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        for (const QString& sql : {
                 QStringLiteral("UPDATE ZuRez_QueryRules SET Class = 'MenuDemoRule'"),
                 QStringLiteral("DELETE FROM ZuRez_DBObjects"),
                 QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class) VALUES ('ZuRez_Users', 'Table')"),
                 // The engine's view of the menu items this user may see: all but one.
                 QStringLiteral("CREATE TABLE HiddenMenuItems (MenuItem TEXT(64))"),
                 QStringLiteral("INSERT INTO HiddenMenuItems VALUES ('MnuTimeSlots')"),
                 QStringLiteral("CREATE VIEW DemoMenuItems AS SELECT MenuItem FROM ZuRez_Menus WHERE MenuItem NOT IN "
                                "(SELECT MenuItem FROM HiddenMenuItems)"),
                 // Backing up is logged; loading sales runs remotely, from an input file.
                 QStringLiteral("UPDATE ZuRez_Menus SET IsLogged = -1 WHERE MenuItem = 'MnuBackup'"),
                 QStringLiteral("UPDATE ZuRez_Commands SET IsRemote = -1, Type_Param1 = 'InFiles' WHERE Command = 'LoadSales'"),
                 QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES "
                                "('MnuLoadSales', 'Menu_Dynamic_Tools', 40, 'Load Sales', '&Load Sales', 'LoadSales', '(\"%1\")')")
                     .arg(input),
                 QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = '%1' WHERE ParamName = 'InFilesArea'").arg(area),
             })
            db->Execute(sql);
        db->Close();

        FrameworkState& fs = FrameworkState::instance();
        fs.UserName = "joe";
        fs.StartUpLoginName = "joe";
        screen = std::make_unique<MainScreen>();
        handle = MainScreenHandle::create(screen.get());
        KGUI_Interface::instance().RegisterHandle(screen.get(), handle);
        KGUI_Interface::instance().setMainWindow(handle);
        // The shell's wiring: a dynamic item's tag goes to the framework's Commands object.
        screen->sendCommand = [](const QString& command, const QString& parameter) {
            Commands::create()->ExecCommand(command, parameter);
        };
        KGUI_Application::SetMenuHandlers(handle, app);
        session = std::make_shared<clsSession>();
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<KGUI_Menus>());
        KGUI_ICommandRunner::Install(std::make_shared<KGUI_CommandRunner>());
        KGUI_IEnquiryRoad::Install(std::make_shared<FakeEnquiryRoad>());
        KGUI_Menus::setMenuItemView([] {
            auto view = DB_View::create();
            view->setName("DemoMenuItems");
            return std::shared_ptr<DB_Object>(view);
        });
        // Until the database class serves statements and record sets itself, the engine's database
        // service runs them on the session's own work database.
        savedCheckUpdates = SessionHooks::instance().CheckUpdates;
        SessionHooks::instance().CheckUpdates = [this] {
            const auto database = FrameworkState::instance().TheDatabase;
            if (!database || servesRecordSets(database))
                return;
            adapter = std::make_shared<EngineTestDb>(database->QX_DB());
            QX_LibGlobals::setDB_Database(adapter);
        };
        modDBParameters::ResetParameters();
    }
    void TearDown() override
    {
        rt::tryRun([&] { session->CloseSession(); });
        SessionHooks::instance().CheckUpdates = savedCheckUpdates;
        KGUI_Menus::setMenuItemView(nullptr);
        rt::ComponentRegistry::instance().unregisterLibrary("Clientbook");
        demoOperations().reset();
        modDBParameters::ResetParameters();
        KGUI_Interface::instance().setMainWindow(nullptr);
        FrameworkState::instance().MenuBindings.reset();
        handle.reset();
        screen.reset();
        DatabaseFixture::TearDown();
    }
    static bool servesRecordSets(const std::shared_ptr<clsDatabase>& database)
    {
        auto query = DB_Query::create();
        query->setSql("SELECT MenuItem FROM ZuRez_Menus");
        try {
            return std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(query, "QX_RSEdit")) != nullptr;
        } catch (const rt::RuntimeError&) {
            return false;
        }
    }
    // The captions of the shown elements of an array, in order.
    QStringList shown(const QString& array) const
    {
        QStringList out;
        for (int i = 0; i <= handle->UBound(array); ++i)
            if (handle->ElementVisible(array, i))
                out << handle->ElementCaption(array, i);
        return out;
    }
    QAction* element(const QString& array, const QString& caption) const
    {
        for (int i = 0; i <= handle->UBound(array); ++i)
            if (handle->ElementCaption(array, i) == caption)
                return screen->itemNamed(array, i);
        return nullptr;
    }
    QStringList queue() const
    {
        return dbtest::column(FrameworkState::instance().TheDatabase->QX_DB(),
                              "SELECT Job & ' ' & UserId & ' ' & Command & ' ' & JobStatus & ' ' & IsRemote FROM "
                              "ZuRez_JobQueue ORDER BY Job");
    }

    QString path, area, input;
    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<EngineTestDb> adapter;
    std::function<void()> savedCheckUpdates;
};

// The main window with two of its menus opened beside it, as one picture.
QImage picture(MainScreen& screen, const QStringList& menuNames)
{
    screen.resize(820, 520);
    screen.show();
    QApplication::processEvents();
    QList<QImage> parts{screen.grab().toImage()};
    for (const QString& name : menuNames) {
        QMenu* menu = screen.menuNamed(name);
        menu->popup(screen.mapToGlobal(QPoint(0, screen.menuBar()->height())));
        QApplication::processEvents();
        parts << menu->grab().toImage();
        menu->hide();
    }
    int width = 0, height = 0;
    for (const QImage& p : parts) {
        width += p.width() + 10;
        height = std::max(height, p.height());
    }
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    int x = 0;
    for (const QImage& p : parts) {
        painter.drawImage(x, 0, p);
        x += p.width() + 10;
    }
    return out;
}

TEST_F(MenuDemoTest, TheDemoMenusBuildIntoTheMainWindow)
{
    session->OpenSession(path);
    EXPECT_EQ(host.messageBox->prompts, QStringList());  // nothing went wrong on the way

    EXPECT_EQ(handle->ElementCaption("Menu_Dynamic_Operations", 0), "Rec&ords");
    EXPECT_EQ(shown("cmd_Dynamic_Operations"), QStringList({"&Customers", "C&ontacts", "Co&mmunications", "&To Do", "&Sales",
                                                            "Sale &Items", "Customer &Details...", "Sale D&etails...",
                                                            "Find by &Phone..."}));
    EXPECT_EQ(shown("cmd_Dynamic_Reports"), QStringList({"Sales by &Customer", "Sales by &Salesperson", "Sales by &Product",
                                                         "Communications by &Type", "Customers by C&ity", "Possible &Duplicates",
                                                         "Customers &without Sales", "Sales by &Lead Time",
                                                         "Sales by C&ustomer and Date", "Average Sale by Salesperson and Dat&e",
                                                         "Customers &of a City..."}));
    // The engine's view hides one row from this user.
    EXPECT_EQ(shown("cmd_Dynamic_Maintenance"),
              QStringList({"&Products", "&Staff", "&Communication Plans", "Contact &Lists"}));
    EXPECT_EQ(shown("cmd_Dynamic_Tools"), QStringList({"&Job List", "&Home Screen", "&Back up Database", "&Load Sales"}));
    EXPECT_EQ(shown("cmd_Dynamic_Help"), QStringList{"&About"});
    for (const char* name : {"Menu_Dynamic_Operations", "Menu_Dynamic_Reports", "Menu_Dynamic_Maintenance",
                             "Menu_Dynamic_Tools", "Menu_Dynamic_Help", "Menu_Query", "Menu_Edit", "Menu_Window",
                             "cmdEditInsTime"})
        EXPECT_TRUE(handle->ItemVisible(name)) << name;
    EXPECT_FALSE(handle->ItemVisible("Menu_Programming"));
    EXPECT_FALSE(handle->ItemVisible("Menu_Dynamic_File1"));
    // The AutoExec row ran after the build: the home screen, a command of the contacts library.
    EXPECT_TRUE(Journal().contains("ExecCommand ShowSwitchboard []")) << Journal().join('\n').toStdString();

    const QString file = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("menus-demo.png");
    EXPECT_TRUE(picture(*screen, {"Menu_Dynamic_Operations", "Menu_Dynamic_Tools"}).save(file)) << file.toStdString();

    // Closing the session leaves the bare menus.
    session->CloseSession();
    EXPECT_EQ(handle->UBound("cmd_Dynamic_Operations"), 0);
    EXPECT_FALSE(handle->ItemVisible("Menu_Dynamic_Operations"));
}

// The main window finds its menu items through the screen's own index of them: for every item the
// built window has, the one a search of its children finds, and nothing for a name it lacks.
TEST_F(MenuDemoTest, TheMainWindowFindsTheItemsASearchOfItsChildrenFinds)
{
    session->OpenSession(path);
    const auto searched = KGUI_QtWindow::create(screen.get());
    QStringList names = searched->ItemNames();
    ASSERT_GT(names.size(), 50);
    names << "NoSuchItem" << "Menu_Print" << "cmd_Dynamic_Operations";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(handle->namedItem(name), searched->namedItem(name));
    }
    EXPECT_EQ(searched->namedItem("NoSuchItem"), nullptr);
    EXPECT_NE(searched->namedItem("cmd_Dynamic_Operations"), nullptr);

    // The arrays' elements by number: the screen's numbers agree with the items' "Index" properties,
    // also after an element above the others is loaded and one in the middle unloaded.
    const auto numberOf = [](const QAction* a) { return a->property("Index").isValid() ? a->property("Index").toInt() : 0; };
    const auto check = [&] {
        for (const QString& array : MainScreen::dynamicArrays()) {
            SCOPED_TRACE(array.toStdString());
            int highest = -1;
            for (QAction* a : screen->findChildren<QAction*>(array)) {
                highest = std::max(highest, numberOf(a));
                EXPECT_EQ(screen->itemNamed(array, numberOf(a)), a);
            }
            EXPECT_EQ(handle->UBound(array), highest);
        }
    };
    check();
    const int top = handle->UBound("cmd_Dynamic_Operations");
    ASSERT_GT(top, 2);
    EXPECT_FALSE(handle->LoadElement("cmd_Dynamic_Operations", top));  // taken
    ASSERT_TRUE(handle->LoadElement("cmd_Dynamic_Operations", top + 5));
    handle->UnloadElement("cmd_Dynamic_Operations", 2);
    EXPECT_EQ(screen->itemNamed("cmd_Dynamic_Operations", 2), nullptr);
    EXPECT_EQ(handle->UBound("cmd_Dynamic_Operations"), top + 5);
    // The new element follows the one that was highest in its menu.
    QAction* added = screen->itemNamed("cmd_Dynamic_Operations", top + 5);
    ASSERT_NE(added, nullptr);
    auto* menu = qobject_cast<QMenu*>(added->parent());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> row = menu->actions();
    EXPECT_EQ(row.indexOf(added), row.indexOf(screen->itemNamed("cmd_Dynamic_Operations", top)) + 1);
    check();
}

// Disabling the main window, as the wait window does, greys each menu of its bar: the bar lays its
// items out once for all of them, and is back as it was when the window is enabled again. A build of
// the menus, which shows and hides several of them, lays the bar out once too.
TEST_F(MenuDemoTest, TheMenuBarLaysItsItemsOutOnceForAWindowStateOrAMenuBuild)
{
    session->OpenSession(path);
    screen->resize(820, 520);
    screen->show();
    QMenuBar* bar = screen->menuBar();
    QList<QRect> places;
    QList<bool> enabled;
    int menus = 0;
    for (QAction* a : bar->actions()) {
        places << bar->actionGeometry(a);
        enabled << a->isEnabled();
        menus += a->menu() && a->isEnabled() ? 1 : 0;
    }
    ASSERT_GT(menus, 3);
    struct Counter : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            changes += e->type() == QEvent::ActionChanged ? 1 : 0;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);

    handle->setEnabled(false);
    EXPECT_FALSE(screen->isEnabled());
    EXPECT_EQ(counter.changes, 1);
    for (QAction* a : bar->actions())
        if (a->menu()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }

    counter.changes = 0;
    handle->setEnabled(true);
    EXPECT_TRUE(screen->isEnabled());
    EXPECT_EQ(counter.changes, 1);
    for (int i = 0; i < bar->actions().size(); ++i) {
        EXPECT_EQ(bar->actions()[i]->isEnabled(), enabled[i]) << i;
        EXPECT_EQ(bar->actionGeometry(bar->actions()[i]), places[i]) << i;
    }

    // Building the menus again after a reset shows and hides several of the bar's menus: the bar lays
    // its items out once, as they were after the session's own build.
    const auto built = KGUI_Menus::Current();
    ASSERT_TRUE(built);
    QList<bool> shown;
    for (QAction* a : bar->actions())
        shown << a->isVisible();
    built->ResetMenus();
    counter.changes = 0;
    built->BuildMenus();
    EXPECT_EQ(counter.changes, 1);
    for (int i = 0; i < bar->actions().size(); ++i) {
        EXPECT_EQ(bar->actions()[i]->isVisible(), shown[i]) << i;
        EXPECT_EQ(bar->actionGeometry(bar->actions()[i]), places[i]) << i;
    }
    bar->removeEventFilter(&counter);
}

TEST_F(MenuDemoTest, AClickedItemRunsItsRow)
{
    session->OpenSession(path);
    Journal().clear();
    // The first element and a loaded one; the framework's own binding of element 0 finds no row.
    for (const auto& [caption, title] : {std::pair{"&Customers", "Customers"}, {"C&ontacts", "Contacts"}}) {
        QAction* item = element("cmd_Dynamic_Operations", caption);
        ASSERT_TRUE(item) << caption;
        Journal().clear();
        item->trigger();
        ASSERT_EQ(Journal().size(), 1) << Journal().join('\n').toStdString();
        EXPECT_TRUE(Journal().first().startsWith("LoadQuery get (")) << Journal().first().toStdString();
        EXPECT_TRUE(Journal().first().endsWith(QStringLiteral("editable [%1] [frmResults]").arg(title)));
    }
    EXPECT_EQ(host.messageBox->prompts, QStringList());
}

TEST_F(MenuDemoTest, ALoggedCommandAndARemoteJob)
{
    session->OpenSession(path);
    Journal().clear();

    // A logged command runs in the contacts library's object and is recorded as a job.
    element("cmd_Dynamic_Tools", "&Back up Database")->trigger();
    EXPECT_EQ(Journal(), QStringList{"ExecCommand Backupdb []"});
    EXPECT_EQ(queue(), QStringList{"1 joe Backupdb COMPLETE 0"});
    EXPECT_EQ(dbtest::column(FrameworkState::instance().TheDatabase->QX_DB(),
                             "SELECT COUNT(*) FROM ZuRez_JobQueue WHERE Job = 1 AND Date_Started IS NOT NULL AND "
                             "Date_Finished IS NOT NULL"),
              QStringList{"1"});

    // A remote command is queued with its input file copied into the job's folder.
    Journal().clear();
    element("cmd_Dynamic_Tools", "&Load Sales")->trigger();
    EXPECT_EQ(queue(), QStringList({"1 joe Backupdb COMPLETE 0", "2 joe LoadSales SUBMITTED 1"}));
    EXPECT_FALSE(Journal().join('\n').contains("ExecCommand"));
    EXPECT_TRUE(Journal().contains("jobs Init"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Submitted job #2"});
    EXPECT_TRUE(QFile::exists(area + "/Job2/sales.csv"));
    EXPECT_TRUE(QFile::exists(input + ".bak"));
    EXPECT_EQ(dbtest::column(FrameworkState::instance().TheDatabase->QX_DB(), "SELECT Params FROM ZuRez_JobQueue WHERE Job = 2"),
              QStringList{"(\"sales.csv\")"});

    // A local job of the user runs once through the command road; the remote one is not run here.
    auto local = QX_Job::create();
    local->Setup("Backupdb", "joe");
    local->Submit("");
    Journal().clear();
    EXPECT_EQ(KGUI_JobQueue::RunSubmittedJobs(), 1);
    EXPECT_EQ(Journal(), QStringList{"ExecCommand Backupdb []"});
    EXPECT_EQ(queue().last(), "3 joe Backupdb COMPLETE 0");

    // The queued remote job has not started: the user can remove it.
    host.messageBox->prompts.clear();
    EXPECT_TRUE(app->Execute("cmdKillJob", "(Job=2)"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Job #2 has not started yet and was removed from job queue"});
    EXPECT_EQ(queue(), QStringList({"1 joe Backupdb COMPLETE 0", "3 joe Backupdb COMPLETE 0"}));
}

}  // namespace

TEST_F(MenuDemoTest, CodeTablesLoadWhenFirstUsed)
{
    // A table of the database open before is forgotten; none of this one's is read before it is used.
    app->CodesToNames()->Add(rt::Variant("stale"), "Staff");
    session->OpenSession(path);
    EXPECT_EQ(app->CodesToNames()->Count(), 0);

    const QX_FieldPtr staff = QX_LibGlobals::QX_Fields()->item(QStringLiteral("Staff"));
    ASSERT_TRUE(staff);
    const auto db = FrameworkState::instance().TheDatabase->QX_DB();
    const QStringList codes = dbtest::column(db, "SELECT Staff FROM Staff ORDER BY Staff");
    const QStringList names = dbtest::column(db, "SELECT Staff_Name FROM Staff ORDER BY Staff");
    ASSERT_FALSE(codes.isEmpty());
    ASSERT_FALSE(names.first().isEmpty());
    EXPECT_EQ(app->Translate(staff, rt::Variant(codes.first())), names.first());
    EXPECT_TRUE(app->CodesToNames()->Exists("Staff"));
    EXPECT_FALSE(app->CodesToNames()->Exists("Customer"));
}
