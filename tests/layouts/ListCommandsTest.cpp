// The list view's command table, its column menu and header corner, and the routes of its row pop-up
// menu, on the fake grid.
#include "framework/ListEditFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/views/KGUI_ListEditMenus.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "layouts/LayoutsFixture.h"

namespace {

// Stands in for the application's command handler. Assess answers cmdAvailable to whatever it is
// asked, so a command is never held back there, and Execute records the call and returns what the
// test has put in answer.
class RecordingHandler : public QX_ICommandHandler {
public:
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& cmd, const QString& tag) override
    {
        // Command and tag are joined by a bar so that one string comparison checks both, as in
        // "ExecNoParam|cmdOpenCustomer".
        calls << cmd + "|" + tag;
        return answer;
    }
    QStringList calls;
    bool answer = true;
};

// Shows a list of six known rows and replaces the pop-up menu and the beep with hooks, so a test
// picks a menu item by name and counts beeps. The hooks are set through the classes, not the list,
// so they outlive a test unless TearDown removes them.
class ListCommandsTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
        // The tests count grid columns from 1 in this order: Region 1, City 2, Customer 3, Qty 4,
        // Status 5. Changing the order changes what every clickHeader and Item number below refers
        // to.
        columns = {"Region", "City", "Customer", "Qty", "Status", "CustId"};
        // The values are picked for the search tests: Qty 7 occurs in rows 2 and 3, both in North,
        // while York, Gale and Qty 6 occur once each.
        rows = {{"North", "Leeds", "Ashworth", 5, 1, 11}, {"North", "Leeds", "Bolton", 7, 2, 12},
                {"North", "York", "Carter", 7, 1, 13},    {"South", "Bath", "Dunmore", 12, 2, 14},
                {"South", "Exeter", "Foster", 6, 1, 15},  {"West", "Bristol", "Gale", 8, 1, 16}};
        list->TitleStr = "Customers";
        list->Show(enquiry(kEnquiry));
        // Keeps a copy of the offered items and answers with the index of the first one whose name
        // equals choose, or -1 when none matches.
        KGUI_ListEditMenus::setPopper([this](const QVector<KGUI_ListEditMenus::Item>& items) {
            menuItems = items;
            for (int i = 0; i < items.size(); ++i)
                if (items[i].name == choose)
                    return i;
            return -1;
        });
        KGUI_PopupMenu::setBeeper([this] { ++beeps; });
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they must be gone before it is destroyed.
        KGUI_ListEditMenus::setPopper({});
        KGUI_PopupMenu::setBeeper({});
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        ListEditFixture::TearDown();
    }
    // Null when the last menu had no such item. The pointer goes into menuItems, which the next
    // pop-up replaces, so fetch it again after each menu.
    const KGUI_ListEditMenus::Item* shown(const char* name) const
    {
        for (const auto& i : menuItems)
            if (i.name == QLatin1String(name))
                return &i;
        return nullptr;
    }
    // Bookmarks in these tests are row positions counted from 1, so the York row reads as 3.
    long current() { return grid->Bookmark().toLong(); }

    static inline const QString kEnquiry = QStringLiteral("get (Region, City, Customer, Qty, Status) by CustId");
    QVector<KGUI_ListEditMenus::Item> menuItems;
    QString choose;
    int beeps = 0;
};

TEST_F(ListCommandsTest, RequeryRefreshAndShow)
{
    int before = opens;
    EXPECT_TRUE(list->Execute("cmdRequery", ""));
    EXPECT_EQ(opens, before + 1);
    EXPECT_TRUE(app->statuses.contains("Refreshing screen ..."));
    EXPECT_EQ(app->statuses.last(), "");

    // With NoRequery set the command answers false and opens nothing, while cmdRefresh still
    // succeeds, with or without a list of fields.
    list->NoRequery = true;
    before = opens;
    EXPECT_FALSE(list->Execute("CMDREQUERY", ""));
    EXPECT_EQ(opens, before);
    EXPECT_TRUE(list->Execute("cmdRefresh", ""));
    EXPECT_TRUE(list->Execute("cmdRefresh", "Customer, City"));
    EXPECT_TRUE(app->errors.isEmpty()) << app->lastError.toStdString();

    // A blank tag hides the grid; the next enquiry given to cmdShow makes it visible again.
    EXPECT_TRUE(list->Execute("cmdShow", "  "));
    EXPECT_FALSE(grid->Visible());
    EXPECT_TRUE(list->Execute("cmdShow", "get (Customer, Qty) by CustId"));
    EXPECT_TRUE(grid->Visible());
    EXPECT_TRUE(opened->toString().contains("Qty"));
    EXPECT_FALSE(list->Execute("cmdNoSuchThing", ""));
}

TEST_F(ListCommandsTest, GotoAndSelectFindRowsByAFixedClause)
{
    EXPECT_TRUE(list->Execute("cmdGoto", "(City = \"York\")"));
    EXPECT_EQ(current(), 3);
    // Items separated by commas must all hold: rows 4 and 5 are in South, but only row 5 has Qty
    // 6.
    EXPECT_TRUE(list->Execute("cmdGoto", "(Region = \"South\", Qty = 6)"));
    EXPECT_EQ(current(), 5);
    // Rows 2, 3 and 6 lie between 7 and 9. Row 5 is current at this point, so landing on 2 shows
    // that the search starts at the top and not at the current row.
    EXPECT_TRUE(list->Execute("cmdGoto", "(Qty >= 7, Qty <= 9)"));
    EXPECT_EQ(current(), 2);
    // Items on fields the rows do not have are ignored.
    EXPECT_TRUE(list->Execute("cmdGoto", "(Phone = \"1\", Customer = \"Gale\")"));
    EXPECT_EQ(current(), 6);
    ASSERT_TRUE(app->errors.isEmpty()) << app->lastError.toStdString();

    // Unlike cmdGoto, this marks every matching row. Row 1 is in North too but has Qty 5, so it
    // stays out.
    EXPECT_TRUE(list->Execute("cmdSelect", "(Region = \"North\", Qty = 7)"));
    QStringList selected;
    for (const auto& b : grid->SelBookmarks().items())
        selected << b.toString();
    EXPECT_EQ(selected, QStringList({"2", "3"}));

    // A search that fails still counts as a handled command: Execute returns true and the failure
    // arrives as an error number. A clause that matches no row gives a different number from a tag
    // that is no clause.
    struct Failure {
        const char* cmd;
        const char* tag;
        int number;
    } failures[] = {
        {"cmdGoto", "(City = \"Paris\")", 18500},
        {"cmdGoto", "", 9766},
        {"cmdSelect", "123", 9766},
    };
    for (const auto& f : failures) {
        // Emptied on each pass so that the comparison proves exactly one error per command.
        app->errors.clear();
        EXPECT_TRUE(list->Execute(f.cmd, f.tag)) << f.tag;
        EXPECT_EQ(app->errors, QVector<int>{f.number}) << f.tag;
    }
    // The last case ran cmdSelect, so both commands share this text.
    EXPECT_EQ(app->lastError, "Fixed clause expected for cmdGoTo");
}

TEST_F(ListCommandsTest, SortHideShowAndCodesByTheSelectedColumns)
{
    grid->clickHeader(3);
    // Ctrl adds to the selection. Customer is clicked before City, yet the sort comes out as City,
    // Customer, so the order of the clicks does not count.
    grid->clickHeader(2, ssCtrlMask);
    ASSERT_TRUE(list->Execute("Menu_Sort_Asc", ""));
    EXPECT_EQ(list->SortFields(), QStringList({"City", "Customer"}));  // left to right
    EXPECT_TRUE(list->SortAscending());
    EXPECT_TRUE(opened->toString().contains("City ASC")) << opened->toString().toStdString();
    grid->clickHeader(3);
    grid->clickHeader(2, ssCtrlMask);
    ASSERT_TRUE(list->Execute("Menu_Sort_Desc", ""));
    EXPECT_FALSE(list->SortAscending());
    // Moved columns sort in the order they are shown.
    list->setColumnOrder({3, 1, 2, 4, 5});
    // Column numbers stay with their columns after a move: 3 is still Customer, now shown ahead of
    // City, and the same two clicks therefore sort by Customer first.
    grid->clickHeader(3);
    grid->clickHeader(2, ssCtrlMask);
    ASSERT_TRUE(list->Execute("Menu_Sort_Asc", ""));
    EXPECT_EQ(list->SortFields(), QStringList({"Customer", "City"}));
    ASSERT_TRUE(list->Execute("Menu_Sort_Remove", ""));
    EXPECT_TRUE(list->SortFields().isEmpty());
    EXPECT_FALSE(opened->toString().contains("Sort"));

    grid->clickHeader(2);
    ASSERT_TRUE(list->Execute("Menu_Hide_Field", ""));
    EXPECT_FALSE(grid->Columns().Item(2).Visible());
    // Hiding also drops the selection, so a later command does not act on a column nobody can see.
    EXPECT_FALSE(grid->Columns().Item(2).Selected());
    // Switches off the field behind column 4, not the column itself. Showing all fields brings
    // City back but must later leave Qty hidden.
    field("Qty")->setVisible(false);
    ASSERT_TRUE(list->Execute("Menu_Show_All_Fields", ""));
    EXPECT_TRUE(grid->Columns().Item(2).Visible());
    grid->Columns().Item(4).setVisible(false);
    ASSERT_TRUE(list->Execute("Menu_Show_All_Fields", ""));
    EXPECT_FALSE(grid->Columns().Item(4).Visible());  // its field is not to be shown

    // Rows are counted from 0 here and columns from 1, so this is the Status of the first row,
    // code 1 with the name supplied by the converter. Menu_Show_Codes toggles between the two
    // forms.
    EXPECT_EQ(grid->text(0, 5), "1=name");
    grid->clickHeader(5);
    ASSERT_TRUE(list->Execute("Menu_Show_Codes", ""));
    EXPECT_EQ(grid->text(0, 5), "1");
    grid->clickHeader(5);
    ASSERT_TRUE(list->Execute("Menu_Show_Codes", ""));
    EXPECT_EQ(grid->text(0, 5), "1=name");
    grid->clickHeader(5);
    grid->clickHeader(3, ssCtrlMask);  // two columns: nothing changes
    ASSERT_TRUE(list->Execute("Menu_Show_Codes", ""));
    EXPECT_FALSE(list->ShowsCodes("Status"));
    EXPECT_TRUE(app->errors.isEmpty());
}

TEST_F(ListCommandsTest, SortingByAnExpressionIsRefused)
{
    // The second output is a calculation instead of a variable with a database name, which is what
    // makes column 2 unsortable. The opener has to be in place before Show, which calls it.
    list->setRecordSetOpener([this](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs) {
        opened = desc;
        auto v = OP_Lib::OP_FormVariable("Customer");
        v->setDBName("Customer");
        outputs->Add(v, "Customer");
        outputs->Add(OP_Lib::OP_ReadExpression("Qty * 2"), "Twice");
        return std::make_shared<FakeRecordset>(QStringList{"Customer", "Twice"},
                                               QVector<QVector<rt::Variant>>{{"Ashworth", 10}});
    });
    list->TitleStr = "Doubled";
    list->Show(enquiry("get (Customer, Qty * 2)"));
    grid->clickHeader(2);
    // The refusal is reported as an error while the command itself returns true, and no sort field
    // is left behind.
    EXPECT_TRUE(list->Execute("Menu_Sort_Asc", ""));
    EXPECT_EQ(app->errors, QVector<int>{19101});
    EXPECT_EQ(app->lastError, "Sorry, we cannot sort by expressions yet");
    EXPECT_TRUE(list->SortFields().isEmpty());
}

TEST_F(ListCommandsTest, TheHeaderCornerCyclesTheHeaderLines)
{
    QVector<int> lines;
    for (int i = 0; i < 4; ++i) {
        list->MouseDown(ssLeftButton, 0, 60, 30);
        lines << grid->HeadLines();
    }
    // The list starts with one header line and a press on the corner adds one up to three, then
    // returns to one, so four presses give 2, 3, 1, 2.
    EXPECT_EQ(lines, QVector<int>({2, 3, 1, 2}));
    // A press over a column's header or on the rows leaves them.
    list->MouseDown(ssLeftButton, 0, grid->Columns().Item(2).Left() + 30, 30);
    list->MouseDown(ssLeftButton, 0, 60, 4000);
    EXPECT_EQ(grid->HeadLines(), 2);
}

TEST_F(ListCommandsTest, TheColumnMenuOffersWhatFitsTheSelection)
{
    grid->rightClickHeader(5);  // the coded Status column
    ASSERT_FALSE(menuItems.isEmpty());
    QStringList names;
    for (const auto& i : menuItems)
        names << (i.separator() ? "-" : i.name);
    // Fixes the order and the separators as well as the names, so a new menu item has to be added
    // here too.
    EXPECT_EQ(names, QStringList({"Menu_Show_Codes", "-", "Menu_Sort_Asc", "Menu_Sort_Desc", "-", "Menu_Sort_Remove",
                                  "-", "Menu_Hide_Field", "Menu_Show_All_Fields", "-", "Menu_Save_Layout",
                                  "Menu_Restore_Layout"}));
    EXPECT_TRUE(shown("Menu_Show_Codes")->enabled);
    EXPECT_EQ(shown("Menu_Show_Codes")->caption, "Show Codes");
    EXPECT_TRUE(shown("Menu_Sort_Asc")->enabled);
    EXPECT_TRUE(shown("Menu_Save_Layout")->enabled);

    choose = "Menu_Show_Codes";
    grid->rightClickHeader(5);
    EXPECT_TRUE(list->ShowsCodes("Status"));
    choose.clear();
    // The caption names what the command would do next, so it changes once codes are on display.
    grid->rightClickHeader(5);
    EXPECT_EQ(shown("Menu_Show_Codes")->caption, "Show Names");

    // Not a coded column: no code display; the chosen item runs.
    choose = "Menu_Hide_Field";
    grid->rightClickHeader(2);
    EXPECT_FALSE(shown("Menu_Show_Codes")->enabled);
    EXPECT_FALSE(grid->Columns().Item(2).Visible());

    // A disabled item chosen runs nothing.
    grid->clickHeader(1);
    grid->Columns().Item(1).setSelected(false);
    // Sent straight to the list with no column selected. choose still names Menu_Hide_Field, so
    // the hook does pick the item, and column 3 stays visible only because a disabled item is not
    // run.
    list->MouseDown(ssRightButton, 0, grid->Columns().Item(3).Left() + 30, 30);
    EXPECT_FALSE(shown("Menu_Hide_Field")->enabled);
    EXPECT_TRUE(grid->Columns().Item(3).Visible());
}

TEST_F(ListCommandsTest, RowMenusAndRightClickItems)
{
    auto handler = std::make_shared<RecordingHandler>();
    QX_LibGlobals::setQX_CommandHandler(handler);
    // What follows the RightClick prefix is passed to the handler as the tag of ExecNoParam, and
    // the handler's answer becomes the result of Execute.
    EXPECT_TRUE(list->Execute("RightClickcmdOpenCustomer", ""));
    EXPECT_EQ(handler->calls, QStringList{"ExecNoParam|cmdOpenCustomer"});
    handler->answer = false;
    EXPECT_FALSE(list->Execute("RightClickcmdOther", ""));

    // A right click on the rows asks for the entity's row menu (none here: a beep); not with NoClicks.
    ASSERT_TRUE(list->Entity);
    list->MouseDown(ssRightButton, 0, 600, 1500);
    EXPECT_EQ(beeps, 1);
    // With NoClicks neither the right click nor the double click reaches the menu, so the count
    // stays at 1.
    list->NoClicks = true;
    list->MouseDown(ssRightButton, 0, 600, 1500);
    grid->clickRecordSelector(0);
    list->DblClick();
    EXPECT_EQ(beeps, 1);

    // A double click on a cell of a row nobody selected runs the menu for that row.
    list->NoClicks = false;
    grid->SelBookmarks().RemoveAll();
    grid->setBookmark(rt::Variant(2));
    list->DblClick();
    EXPECT_EQ(beeps, 2);
    // The selection was emptied beforehand, so the one selected row was put there by the double
    // click itself.
    EXPECT_EQ(grid->SelBookmarks().Count(), 1);
}

TEST_F(ListCommandsTest, ConfigurationCommandsKeepTheirLists)
{
    EXPECT_TRUE(list->Execute("cmdEditLockFields", "(Customer, City)"));
    ASSERT_TRUE(list->LockList());
    EXPECT_EQ(list->LockList()->Count(), 2);
    EXPECT_TRUE(list->Execute("cmdEditMNFields", "Customer"));
    EXPECT_EQ(list->MandatoryList()->Count(), 1);
    // "AddNew" is given twice but kept once, hence a count of 2.
    EXPECT_TRUE(list->Execute("cmdEditCommands", "\"AddNew\", \"Edit\", \"AddNew\""));
    ASSERT_TRUE(list->CommandsList());
    EXPECT_EQ(list->CommandsList()->Count(), 2);
    EXPECT_TRUE(list->Execute("ListOfValues", "Customer, get Customer by CustId"));
    // The list was stored under "Customer" and is found in lower case, so the lookup ignores case.
    ASSERT_TRUE(list->ListOfValues("customer"));
    EXPECT_TRUE(list->ListOfValues("customer")->toString().contains("Customer"));
    // Naming a class that yields no object is accepted quietly: ObjectToEdit stays empty and no
    // error is reported.
    EXPECT_TRUE(list->Execute("SetCustomEditor", "Clientbook.clsNothing"));
    EXPECT_FALSE(list->ObjectToEdit);
    EXPECT_TRUE(app->errors.isEmpty()) << app->lastError.toStdString();

    // Each tag breaks off at a later point of the expected form of variable, comma, description.
    // The number is the same for all three, so only the text tells them apart.
    struct Bad {
        const char* tag;
        const char* text;
    } bad[] = {
        {"123", "Variable expected in ListOfValues command"},
        {"Customer get Customer", "Expected comma in ListOfValues command"},
        {"Customer, ", "Expected OP_Description in ListOfValues command"},
    };
    for (const auto& b : bad) {
        app->errors.clear();
        EXPECT_TRUE(list->Execute("ListOfValues", b.tag));
        EXPECT_EQ(app->errors, QVector<int>{12000}) << b.tag;
        EXPECT_TRUE(app->lastError.contains(b.text)) << app->lastError.toStdString();
    }
    // The lists survive a requery under the same layout.
    EXPECT_TRUE(list->Execute("cmdRequery", ""));
    EXPECT_EQ(list->LockList()->Count(), 2);
}

}  // namespace
