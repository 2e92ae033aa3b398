// The list view's own layout in the profile database: what the user arranged (widths, hidden columns,
// column order, code display, sort, header lines, row height) comes back in a new list of the same
// name; a list of a new name borrows the newest widths; restoring puts the saved layout back.
#include "framework/ListEditFixture.h"
#include "framework/views/KGUI_Layouts.h"
#include "layouts/LayoutsFixture.h"

namespace {

using Rows = QVector<QVector<rt::Variant>>;

class ListLayoutTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
        ASSERT_TRUE(profile.copied);
        columns = {"Region", "City", "Customer", "Qty", "Status", "CustId"};
        rows = {{"North", "Leeds", "Ashworth", 5, 1, 11}, {"North", "York", "Carter", 7, 2, 12}, {"South", "Bath", "Dunmore", 12, 1, 13}};
    }

    // A second list on a grid of its own, as a new window would have.
    std::shared_ptr<KGUI_ListEdit> reopen(const QString& title, std::shared_ptr<FakeSSDBGrid>& g)
    {
        g = FakeSSDBGrid::create();
        g->setViewSize(9000, 4000);
        auto l = KGUI_ListEdit::create();
        l->Initialise(g);
        l->setRecordSetOpener(opener());
        l->TitleStr = title;
        l->Show(enquiry(kEnquiry));
        others.push_back(l);
        return l;
    }
    void TearDown() override
    {
        for (auto& l : others)
            l->Disconnect();
        ListEditFixture::TearDown();
    }

    // The user's arrangement of the fixture's list: City hidden, Customer wider and first, Status as
    // codes, sorted by Customer, two header lines and taller rows.
    void arrange()
    {
        list->TitleStr = "Customers";
        list->Show(enquiry(kEnquiry));
        auto& cols = grid->Columns();
        cols.Item(2).setVisible(false);
        cols.Item(3).setWidth(3000);
        cols.Item(4).setWidth(700);
        grid->setHeadLines(2);
        grid->setRowHeight(330);
        list->setColumnOrder({3, 1, 2, 5, 4});
        grid->clickHeader(5);
        ASSERT_TRUE(list->Execute("Menu_Show_Codes", ""));
        grid->clickHeader(3);
        ASSERT_TRUE(list->Execute("Menu_Sort_Asc", ""));
        regionWidth = cols.Item(1).Width();
        ASSERT_TRUE(list->Execute("Menu_Save_Layout", ""));
        ASSERT_TRUE(app->errors.isEmpty()) << app->lastError.toStdString();
    }

    static inline const QString kEnquiry = QStringLiteral("get (Region, City, Customer, Qty, Status) by CustId");
    ProfileDb profile;
    std::vector<std::shared_ptr<KGUI_ListEdit>> others;
    double regionWidth = 0;  // as the list sized the column at first display
};

TEST_F(ListLayoutTest, AnArrangedListReopensTheSameWay)
{
    arrange();
    std::shared_ptr<FakeSSDBGrid> g;
    const auto again = reopen("Customers", g);
    auto& cols = g->Columns();
    EXPECT_FALSE(cols.Item(2).Visible());
    EXPECT_EQ(cols.Item(3).Width(), 3000);
    EXPECT_EQ(cols.Item(4).Width(), 700);
    EXPECT_EQ(cols.Item(1).Width(), regionWidth);  // the width it was shown at, saved and read back
    EXPECT_EQ(g->HeadLines(), 2);
    EXPECT_EQ(g->RowHeight(), 330);
    EXPECT_EQ(again->ColumnOrder(), QVector<int>({3, 1, 2, 5, 4, 6}));
    EXPECT_TRUE(again->ShowsCodes("Status"));
    EXPECT_EQ(again->SortFields(), QStringList{"Customer"});
    EXPECT_TRUE(again->SortAscending());
    // The sort reached the enquiry that was run, and the rows show it.
    EXPECT_TRUE(opened->toString().contains("Sort by (Customer"));
    EXPECT_EQ(g->text(0, 5), "1");  // a code, not "1=name"
    ASSERT_TRUE(again->VisibleFields);
    EXPECT_FALSE(again->VisibleFields->Exists("City"));
    EXPECT_TRUE(again->VisibleFields->Exists("Customer"));
    // One layout row, one detail row per column.
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_Templ"), 1);
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_TemplDetails"), 6);
}

TEST_F(ListLayoutTest, ANewNameBorrowsWidthsButNotHidingOrOrder)
{
    arrange();
    std::shared_ptr<FakeSSDBGrid> g;
    const auto other = reopen("Someone else's customers", g);
    EXPECT_EQ(g->Columns().Item(3).Width(), 3000);
    EXPECT_TRUE(g->Columns().Item(2).Visible());
    EXPECT_TRUE(other->ColumnOrder().isEmpty());
    EXPECT_TRUE(other->SortFields().isEmpty());
    EXPECT_EQ(g->HeadLines(), 1);
}

TEST_F(ListLayoutTest, RestoreBringsTheSavedLayoutBack)
{
    arrange();
    grid->Columns().Item(2).setVisible(true);
    grid->Columns().Item(3).setWidth(500);
    list->setColumnOrder({});
    grid->clickHeader(1);
    ASSERT_TRUE(list->Execute("Menu_Sort_Desc", ""));
    const int before = opens;
    ASSERT_TRUE(list->Execute("Menu_Restore_Layout", ""));
    EXPECT_EQ(opens, before + 1);  // shown again, so that the sort applies
    EXPECT_FALSE(grid->Columns().Item(2).Visible());
    EXPECT_EQ(grid->Columns().Item(3).Width(), 3000);
    EXPECT_EQ(list->ColumnOrder(), QVector<int>({3, 1, 2, 5, 4, 6}));
    EXPECT_EQ(list->SortFields(), QStringList{"Customer"});
    EXPECT_TRUE(opened->toString().contains("Customer ASC") || opened->toString().contains("Sort by (Customer"));
}

TEST_F(ListLayoutTest, OneRowForColumnsOfTheSameNameAndBothTakeIt)
{
    // Two output columns of the same SQL name.
    columns = {"Customer", "Customer", "Qty", "CustId"};
    rows = {{"Ashworth", "Ashworth", 5, 11}};
    auto twice = [this](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs) {
        opened = desc;
        for (int i = 0; i < columns.size(); ++i) {
            auto v = OP_Lib::OP_FormVariable(columns[i]);
            v->setDBName(columns[i]);
            outputs->Add(v, QString::number(i));
        }
        return std::make_shared<FakeRecordset>(QStringList{"Customer", "Customer2", "Qty", "CustId"}, rows);
    };
    list->setRecordSetOpener(twice);
    list->TitleStr = "Twice";
    list->Show(enquiry("get (Customer, Qty) by CustId"));
    ASSERT_EQ(list->DataColumns(), 4);
    grid->Columns().Item(1).setWidth(2222);
    grid->Columns().Item(2).setWidth(999);
    ASSERT_TRUE(list->Execute("Menu_Save_Layout", ""));
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_TemplDetails WHERE Field_Name = ?", {rt::Variant("Customer")}), 1);
    std::shared_ptr<FakeSSDBGrid> g;
    auto l = KGUI_ListEdit::create();
    g = FakeSSDBGrid::create();
    l->Initialise(g);
    l->setRecordSetOpener(twice);
    l->TitleStr = "Twice";
    l->Show(enquiry("get (Customer, Qty) by CustId"));
    others.push_back(l);
    EXPECT_EQ(g->Columns().Item(1).Width(), 2222);
    EXPECT_EQ(g->Columns().Item(2).Width(), 2222);
}

TEST_F(ListLayoutTest, SavingWithoutALayoutNameSavesNothing)
{
    // Before any enquiry was shown the list has no layout name.
    list->TitleStr = "Unsaved";
    EXPECT_TRUE(list->Execute("Menu_Save_Layout", ""));
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_Templ"), 0);
    EXPECT_TRUE(app->errors.isEmpty());
}

TEST_F(ListLayoutTest, AFailedSaveIsReportedAndTheListStays)
{
    list->TitleStr = "Customers";
    list->Show(enquiry(kEnquiry));
    profile.db->Execute("DROP TABLE ZuRez_TemplDetails");
    const int before = opens;
    EXPECT_TRUE(list->Execute("Menu_Save_Layout", ""));
    EXPECT_EQ(app->errors.size(), 1);
    EXPECT_EQ(opens, before);
    EXPECT_TRUE(grid->Visible());
}

}  // namespace
