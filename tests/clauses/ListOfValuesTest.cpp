// The list-of-values control's logic on a fake grid with a fixed list of fields: what is listed, what
// is marked, what reads back, the selection modes, the double click, the keys and the marking of long
// lists.
#include "clauses/ClausesSupport.h"
#include "datalib/expr/OP_Constant.h"
#include "framework/clauses/Edit_EmptyExpression.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

class ListOfValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_LibGlobals::setQX_Fields(makeDictionary({"City", "Region", "Phone"}, {makeField("Secret", false)}));
        QX_LibGlobals::setQX_Application(app);
        grid->setViewSize(5415, 5775);
        list->Notification()->DataChanged.connect([this] { ++changes; });
        list->Notification()->DblClick.connect([this] { ++doubleClicks; });
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
    }
    QStringList rows()
    {
        QStringList out;
        for (int b = 1; b <= grid->Rows(); ++b)
            out << grid->Columns().Item(0).CellText(rt::Variant(b)) + "|" + grid->Columns().Item(1).CellText(rt::Variant(b));
        return out;
    }
    QStringList marked()
    {
        QStringList out;
        for (const rt::Variant& b : grid->SelBookmarks().items())
            out << grid->Columns().Item(0).CellText(b);
        return out;
    }

    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    std::shared_ptr<FakeSSDBGrid> grid = FakeSSDBGrid::create(QStringLiteral("LstFrom"));
    std::shared_ptr<Edit_ListOfValuesPresenter> list = Edit_ListOfValuesPresenter::create(grid);
    int changes = 0;
    int doubleClicks = 0;
};

TEST_F(ListOfValuesTest, AFixedListShowsItsVisibleFieldsWithCaptions)
{
    list->setDataDisplayed(listOf({"Region", "Secret", "City", "Unknown"}));
    list->setDataSelected(nullptr);
    EXPECT_EQ(rows(), QStringList({"Region|Caption of Region", "City|Caption of City"}));
    // Users read the captions: the names the list reads back are in a hidden column.
    EXPECT_FALSE(grid->Columns().Item(0).Visible());
    EXPECT_TRUE(grid->Columns().Item(1).Visible());
    EXPECT_EQ(grid->Columns().Item(1).Caption(), "Field");
    EXPECT_EQ(textOf(list->DataDisplayed()), "(Region, Secret, City, Unknown)");
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(ListOfValuesTest, TheSelectedValuesAreMarkedAndReadBackAsVariables)
{
    list->setDataDisplayed(listOf({"City", "Region", "Phone"}));
    const struct {
        OP_ExpressionPtr value;
        QStringList marks;
    } cases[] = {
        {listOf({"Phone", "City"}), {"City", "Phone"}},
        {OP_Lib::OP_FormVariable("Region"), {"Region"}},
        {nullptr, {}},
        {Edit_EmptyExpression::create(), {}},
        // A parameter marks nothing.
        {parameter({{"Pattern", "*.txt"}}), {}},
        {OP_Lib::OP_FormList([] {
             auto items = variables({"Region"});
             items->Add(parameter({}));
             return items;
         }()),
         {"Region"}},
    };
    for (const auto& c : cases) {
        list->setDataSelected(c.value);
        EXPECT_EQ(marked(), c.marks) << textOf(c.value).toStdString();
        EXPECT_EQ(texts(list->DataSelected()->Arguments()), c.marks) << textOf(c.value).toStdString();
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(ListOfValuesTest, WithNothingMarkedTheRowThatCarriesTheRowMarkerIsRead)
{
    list->setDataDisplayed(listOf({"City", "Region", "Phone"}));
    list->setDataSelected(nullptr);
    // A fixed list starts with no row marker: nothing is read.
    EXPECT_TRUE(texts(list->DataSelected()->Arguments()).isEmpty());
    EXPECT_TRUE(marked().isEmpty());
    // The user moves the marker to a row: that row is read, and shown marked.
    grid->setBookmark(rt::Variant(2));
    EXPECT_EQ(texts(list->DataSelected()->Arguments()), QStringList{"Region"});
    EXPECT_EQ(marked(), QStringList{"Region"});
    // Rows the user marked are read, wherever the marker stands.
    grid->SelBookmarks().RemoveAll();
    grid->SelBookmarks().Add(rt::Variant(3));
    grid->setBookmark(rt::Variant(1));
    EXPECT_EQ(texts(list->DataSelected()->Arguments()), QStringList{"Phone"});
}

TEST_F(ListOfValuesTest, TheSelectTypeSetsHowManyRowsMayBeMarked)
{
    const struct {
        const char* type;
        int mode;
    } cases[] = {{"Constant", 1}, {"List", 3}, {"Range", 3}, {"", 3}, {"Other", 3}, {"constant", 1}, {"Other", 1}};
    for (const auto& c : cases) {
        rt::CallByName(list, "SelectType", rt::CallType::Let, {rt::Variant(QString::fromLatin1(c.type))});
        EXPECT_EQ(grid->SelectTypeRow(), c.mode) << c.type;
        EXPECT_EQ(rt::CallByName(list, "SelectType", rt::CallType::Get).toString(), c.type);
    }
}

TEST_F(ListOfValuesTest, ADoubleClickTellsTheHostAndChangesNothing)
{
    list->setDataDisplayed(listOf({"City", "Region"}));
    list->setDataSelected(nullptr);
    grid->doubleClickCell(1, 0);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(changes, 0);
}

// By keyboard: a letter moves to the next field whose caption begins with it, and Return chooses the
// row as a double click does (it does not move on to the next row).
TEST_F(ListOfValuesTest, ALetterJumpsToItsFieldAndReturnChoosesAsADoubleClick)
{
    for (const char* name : {"City", "Region", "Phone"})
        QX_LibGlobals::QX_Fields()->item(QLatin1String(name))->setCaption(QLatin1String(name));
    list->setDataDisplayed(listOf({"City", "Region", "Phone"}));
    list->setDataSelected(nullptr);
    grid->setBookmark(rt::Variant(1));
    grid->type(QStringLiteral("p"));
    EXPECT_EQ(grid->Bookmark().toLong(), 3);
    grid->type(QStringLiteral("r"));  // no Region below Phone
    EXPECT_EQ(grid->Bookmark().toLong(), 3);
    grid->pressKey(13);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(grid->Bookmark().toLong(), 3);
    EXPECT_EQ(textOf(list->DataSelected()), "(Phone)");
    EXPECT_EQ(changes, 0);
}

TEST_F(ListOfValuesTest, MarkingALongListShowsAStoppableStatusAndLetsEventsThrough)
{
    QStringList names;
    QVector<QX_FieldPtr> fields;
    for (int i = 1; i <= 1600; ++i) {
        names << QStringLiteral("Field%1").arg(i, 4, 10, QLatin1Char('0'));
        fields << makeField(names.last());
    }
    QX_LibGlobals::setQX_Fields(makeDictionary({}, fields));
    list->setDataDisplayed(OP_Lib::OP_FormList(variables(names)));
    list->setDataSelected(listOf({"Field1500"}));
    EXPECT_EQ(marked(), QStringList({"Field1500"}));
    EXPECT_EQ(app->statuses, QStringList({"Marking selections [stop]", ""}));
    EXPECT_GT(app->checks, 1);
    // The first marked row is brought into view, a quarter of the rows shown below the top.
    const int top = int(grid->FirstRow().toLong());
    EXPECT_LE(top, 1500);
    EXPECT_GT(top + grid->VisibleRows(), 1500);

    // A short list marks without a status text.
    app->statuses.clear();
    list->setDataDisplayed(listOf({"Field0001", "Field0002"}));
    list->setDataSelected(listOf({"Field0002"}));
    EXPECT_TRUE(app->statuses.isEmpty() || !app->statuses.contains("Marking selections [stop]"));

    // The user stops the marking: the stop reaches the caller and the status text is cleared.
    list->setDataDisplayed(OP_Lib::OP_FormList(variables(names)));
    app->statuses.clear();
    app->checks = 0;
    app->stopAtCheck = 2;
    try {
        list->setDataSelected(listOf({"Field1600"}));
        ADD_FAILURE() << "the stop should reach the caller";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18000);
    }
    EXPECT_EQ(app->statuses.value(app->statuses.size() - 1), "");
    EXPECT_TRUE(marked().isEmpty());
}

}  // namespace
