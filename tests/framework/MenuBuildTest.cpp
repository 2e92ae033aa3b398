// Menus built from the menu rows: which rows become items of which array, the standard menus, the
// fixed items the build settles, the reset to bare menus, and how the rows are read (filtered through
// the engine from dictionary generation 20108).
#include "datalib/engine/DB_View.h"
#include "framework/MenuJobSupport.h"
#include <QFile>

namespace {

class MenuBuildTest : public MenuJobFixture {
protected:
    void SetUp() override
    {
        MenuJobFixture::SetUp();
        for (const char* name : {"cmdListEdit", "View_Jobs", "ShowAbout", "StdInsTime", "MenuCaption"})
            command(QLatin1String(name));
        command(QStringLiteral("cmdOff"), {}, QStringLiteral("clsOps"), false, false);
        command(QStringLiteral("cmdRemoteOff"), {}, QStringLiteral("clsOps"), true, false);
        addRows({
            {"StdQuery", "Menu_Query", 0, "StdMenu"},
            {"StdEdit", "Menu_Edit", 0, "StdMenu"},
            {"StdInsTime", "Menu_Edit", 10, "StdInsTime"},
            {"StdWindow", "Menu_Window", 0, "StdMenu"},
            {"StdHelp", "Menu_Dynamic_Help", 0, "StdMenu"},
            {"CapOps", "Menu_Dynamic_Operations", 0, "MenuCaption", "&Records"},
            {"MnuB", "Menu_Dynamic_Operations", 20, "cmdListEdit", "&Beta"},
            {"MnuA", "Menu_Dynamic_Operations", 10, "cmdListEdit", "&Alpha"},
            {"MnuUnknown", "Menu_Dynamic_Operations", 30, "cmdNoSuch", "Unknown"},
            {"MnuOff", "Menu_Dynamic_Operations", 40, "cmdOff", "Off"},
            {"MnuRemote", "Menu_Dynamic_Operations", 50, "cmdRemoteOff", "Remote"},
            {"MnuJobs", "Menu_Dynamic_Tools", 10, "View_Jobs", "&Job List"},
            {"MnuAbout", "Menu_Dynamic_Help", 10, "ShowAbout", "&About"},
            {"Edit_Town", "Menu_Edit_Special", 10, "cmdListEdit", "Towns"},
            {"MnuNowhere", "Menu_Nowhere", 10, "cmdListEdit", "Nowhere"},
            {"AutoRow", "AutoExec", 10, "cmdListEdit"},
        });
    }
    void build()
    {
        menus->ResetMenus();
        menus->BuildMenus();
    }
    // The framework library reads its own ini file (its own copy of the utility module's settings).
    void useTechMenu(const QString& value) { useIni({QStringLiteral("TechMenu=") + value}); }
};

TEST_F(MenuBuildTest, RowsOfKnownEnabledCommandsFillTheirArraysInOrder)
{
    build();
    // Unknown and disabled commands give no item; a disabled remote one does; the order column orders.
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "&Beta=MnuB", "Remote=MnuRemote"}));
    EXPECT_EQ(win->shown("cmd_Dynamic_Tools"), QStringList{"&Job List=MnuJobs"});
    EXPECT_EQ(win->shown("cmd_Dynamic_Help"), QStringList{"&About=MnuAbout"});
    // The first item of an array shows its top menu; a "MenuCaption" row renames it; a menu without
    // rows stays hidden.
    EXPECT_TRUE(win->ItemVisible("Menu_Dynamic_Operations"));
    EXPECT_EQ(win->ElementCaption("Menu_Dynamic_Operations", 0), "&Records");
    EXPECT_TRUE(win->ItemVisible("Menu_Dynamic_Tools"));
    EXPECT_FALSE(win->ItemVisible("Menu_Dynamic_Maintenance"));
    EXPECT_FALSE(win->ItemVisible("Menu_Dynamic_Reports"));
    // Elements are enabled and tagged with the row's tag, which the click passes on.
    EXPECT_TRUE(win->ElementEnabled("cmd_Dynamic_Operations", 2));
    EXPECT_EQ(win->UBound("cmd_Dynamic_Operations"), 2);

    // The standard menus that the "StdMenu" rows ask for, and the date-and-time item.
    for (const char* name : {"Menu_Query", "cmdNewQuery", "cmdEditQuery", "Menu_Load", "cmdSaveQuery", "Menu_Edit",
                             "cmdEditInsTime", "Menu_Window", "Menu_Dynamic_Help", "cmdDisplayTips"})
        EXPECT_TRUE(win->ItemVisible(QLatin1String(name))) << name;
    EXPECT_FALSE(win->ItemEnabled("cmdDisplayTips"));
    EXPECT_TRUE(menus->EnquiryMenuOn() && menus->EditMenuOn() && menus->WindowMenuOn());
    EXPECT_TRUE(menus->EditSpecialCommands()->Exists("edit_town"));
    // Without enquiry rows the enquiry menu's separator stays hidden.
    EXPECT_FALSE(win->ItemVisible("Menu_Dynamic_Enquiry"));

    // The published rows are the record set the command road reads; "StdMenu" became a command.
    ASSERT_TRUE(KGUI_Menus::MenuRecordSet());
    EXPECT_TRUE(QX_LibGlobals::QX_Commands()->Exists("StdMenu"));
    EXPECT_EQ(KGUI_Menus::ColumnValue(KGUI_Menus::FindMenuRow("mnub"), "Caption").toString(), "&Beta");
    EXPECT_FALSE(KGUI_Menus::FindMenuRow("MnuGone"));
}

TEST_F(MenuBuildTest, TechSupportMenuOnlyWithTheIniKey)
{
    for (const auto& [value, shown] : {std::pair{"", false}, {"No", false}, {"yes", true}, {"Yes", true}}) {
        SCOPED_TRACE(value);
        useTechMenu(QLatin1String(value));
        build();
        EXPECT_EQ(win->ItemVisible("Menu_Programming"), shown);
    }
}

TEST_F(MenuBuildTest, OlderDictionariesGetTheStandardMenusAndUnfilteredRows)
{
    FrameworkState::instance().QXVersion = 20107;
    work->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE Command = 'StdMenu'"));
    // The older tag and order columns.
    work->Execute(QStringLiteral("ALTER TABLE ZuRez_Menus ADD COLUMN Name TEXT(64)"));
    work->Execute(QStringLiteral("ALTER TABLE ZuRez_Menus ADD COLUMN Id INTEGER"));
    work->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Name = MenuItem, Id = Seq_No"));
    sent();
    build();
    EXPECT_EQ(sent(), QStringList{"SELECT * FROM ZuRez_Menus ORDER By Menu, Id"});
    for (const char* name : {"Menu_Query", "cmdNewQuery", "Menu_Edit", "Menu_Window"})
        EXPECT_TRUE(win->ItemVisible(QLatin1String(name))) << name;
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "&Beta=MnuB", "Remote=MnuRemote"}));
}

TEST_F(MenuBuildTest, RowsAreFilteredThroughTheEnginesViewOfMenuItems)
{
    work->Execute(QStringLiteral("DROP VIEW MenuItemsOfAnn"));
    work->Execute(QStringLiteral("CREATE VIEW MenuItemsOfAnn AS SELECT MenuItem FROM ZuRez_Menus WHERE MenuItem <> 'MnuB'"));
    sent();
    build();
    EXPECT_EQ(sent(), QStringList{"SELECT * FROM ZuRez_Menus \r\n WHERE MenuItem IN (SELECT MenuItem  FROM MenuItemsOfAnn) "
                                  "ORDER By Menu, Seq_No"});
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "Remote=MnuRemote"}));

    // Without the field MenuItem in the dictionary every row is read.
    QX_LibGlobals::QX_Fields()->Remove(rt::Variant(QStringLiteral("MenuItem")));
    build();
    EXPECT_EQ(sent(), QStringList{"SELECT * FROM ZuRez_Menus ORDER By Menu, Seq_No"});
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "&Beta=MnuB", "Remote=MnuRemote"}));
}

TEST_F(MenuBuildTest, RowsThatCannotBeReadLeaveTheDynamicMenusEmpty)
{
    useTechMenu("No");
    build();
    const rt::ObjectPtr before = QX_LibGlobals2::QX_GetGlobal("MenuRecordSet");
    ASSERT_TRUE(before);

    struct Case {
        const char* name;
        std::function<void()> breakIt;
        int number;
    } cases[] = {
        {"the engine cannot answer", [] { KGUI_Menus::setMenuItemView([]() -> std::shared_ptr<DB_Object> {
             rt::raise(15205, "QX_Lib::QX_ExtractData", "Cannot report get (MenuItem) @()"); }); },
         15205},
        {"a view whose name is no identifier", [] { KGUI_Menus::setMenuItemView([] {
             auto view = DB_View::create();
             view->setName("x) OR (1=1");
             return std::shared_ptr<DB_Object>(view);
         }); },
         5},
        {"the record set does not open", [this] { db->failOpenWith = 3078; }, 3078},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        sent();
        menus->ResetMenus();
        QX_LibGlobals2::QX_SetGlobal("MenuRecordSet", before);
        win->setItemVisible("Menu_Programming", true);
        try {
            menus->BuildMenus();
            ADD_FAILURE() << "no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number);
        }
        // The published rows stay; the fixed menus are still settled; no item came from the old rows.
        EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("MenuRecordSet"), before);
        EXPECT_FALSE(win->ItemVisible("Menu_Programming"));
        db->failOpenWith = 0;
        useMenuItemView();
    }
}

TEST_F(MenuBuildTest, ResetLeavesEveryArrayWithItsHiddenCaptionlessFirstElement)
{
    build();
    ASSERT_EQ(win->UBound("cmd_Dynamic_Operations"), 2);
    menus->ResetMenus();
    for (const QString& array : {QStringLiteral("cmd_Dynamic_Operations"), QStringLiteral("cmd_Dynamic_Tools"),
                                 QStringLiteral("cmd_Dynamic_Help"), QStringLiteral("cmd_Dynamic_File1")}) {
        SCOPED_TRACE(array.toStdString());
        EXPECT_EQ(win->UBound(array), 0);
        EXPECT_FALSE(win->ElementVisible(array, 0));
        EXPECT_FALSE(win->ElementEnabled(array, 0));
        EXPECT_EQ(win->ElementCaption(array, 0), "");
        EXPECT_FALSE(win->ItemVisible(QStringLiteral("Menu") + array.mid(3)));
    }
    for (const char* name : {"Menu_Programming", "Menu_Window", "Menu_Query", "Menu_Edit", "Menu_Dynamic_File1", "Menu_Print"})
        EXPECT_FALSE(win->ItemVisible(QLatin1String(name))) << name;
    EXPECT_TRUE(win->ItemVisible("Menu_File"));
    EXPECT_TRUE(win->ItemVisible("Menu_Exit"));
    EXPECT_TRUE(win->ItemEnabled("cmdEditCopy"));
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("MenuRecordSet"));
    EXPECT_EQ(menus->EditSpecialCommands()->Count(), 0);

    // A second build loads the elements again.
    menus->BuildMenus();
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "&Beta=MnuB", "Remote=MnuRemote"}));
}

TEST_F(MenuBuildTest, ExitItemFollowsTheFileMenu)
{
    struct Case {
        bool closeDatabase;
        bool fileRows;
        bool exit;
        bool file1;
    } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, true, false}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closeDatabase << c.fileRows);
        work->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE Menu = 'Menu_Dynamic_File1'"));
        if (c.fileRows)
            addRows({{"MnuNew", "Menu_Dynamic_File1", 10, "cmdListEdit", "&New Database"}});
        menus->ResetMenus();
        win->setItemVisible("cmdCloseDatabase", c.closeDatabase);
        win->setItemVisible("Menu_Exit", false);
        menus->BuildMenus();
        EXPECT_EQ(win->ItemVisible("Menu_Exit"), c.exit);
        EXPECT_EQ(win->ItemVisible("Menu_Dynamic_File1"), c.file1);
    }
}

}  // namespace

TEST_F(MenuBuildTest, TheBuildClosesOnlyTheStatusItPutUp)
{
    auto wait = std::make_shared<FakeWaitWindow>();
    TestWindows::current().wait = wait;
    // Alone, the build shows its own status and closes it.
    build();
    EXPECT_EQ(wait->unloadCount, 1);
    EXPECT_FALSE(FrameworkState::instance().WaitWindow);
    EXPECT_FALSE(KGUI_Interface::instance().Busy());

    // Under a status already up (a session opening), the window stays for its owner to close.
    menus->ResetMenus();
    app->ReportStatus("Opening database", false);
    menus->BuildMenus();
    EXPECT_EQ(wait->unloadCount, 1);
    EXPECT_TRUE(wait->visible);
    EXPECT_EQ(wait->text, "Configuring menus");
    EXPECT_EQ(win->shown("cmd_Dynamic_Operations"), QStringList({"&Alpha=MnuA", "&Beta=MnuB", "Remote=MnuRemote"}));
    app->ReportStatus(QString(), false);
    EXPECT_EQ(wait->unloadCount, 2);
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    TestWindows::current().wait.reset();
}
