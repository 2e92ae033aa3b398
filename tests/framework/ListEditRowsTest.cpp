// A read-only list's rows as the grid shows them: repeated leading values blanked, subtotal rows after
// the groups named in the totals text, a total row at the end, total labels and styles; the fill's
// errors; a long list that shows its first rows before the rest are read.
#include "framework/ListEditFixture.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/views/KGUI_ListFill.h"
#include <deque>

namespace {

using Rows = QVector<QVector<rt::Variant>>;
using Cells = QVector<QStringList>;

const rt::Variant E;  // Empty

// One example: the enquiry, the result's columns and rows in the same order, and the cells
// expected once the list has been drawn. An empty totals text asks for no subtotals, and a null
// hidden name leaves the columns as they are.
struct RowsCase {
    const char* name;
    const char* enquiry;
    QStringList columns;
    Rows rows;
    const char* totals;
    const char* hidden;  // a field whose column is hidden
    Cells expected;
};

class ListEditRowsTest : public ListEditFixture {};

// Five rows already in order of region and city, so each group is one unbroken run. North sums to
// 5 + 7 + 7 = 19 and South to 12 + 3 = 15, which makes 34 in all; the tests below that use these
// rows count on those figures.
Rows regionRows()
{
    return {
        {"North", "Leeds", "Ashworth", 5}, {"North", "Leeds", "Bolton", 7}, {"North", "York", "Carter", 7},
        {"South", "Bath", "Dunmore", 12},  {"South", "Bath", "Ellis", 3},
    };
}

// Each case gets a list of its own: the loop calls SetUp and TearDown by hand, on top of gtest's
// calls around the body. Both must therefore bear two calls in a row, SetUp at the start and
// TearDown at the end.
TEST_F(ListEditRowsTest, ExamplesRenderToTheExpectedCells)
{
    const QStringList regionCols{"Region", "City", "Customer", "Qty"};
    // A subtotal's label stands one column to the right of the column it groups by, and its count
    // is of data rows, not of subtotal rows. A total for Region over three North rows puts "Total:
    // 3" under City and 19 under Qty. The grand total's label is in the first column. Blanking
    // applies to the break-by columns, so a Qty of 7 under another 7 still shows.
    const RowsCase cases[] = {
        {"repeated leading values", "get (Qty) by (Region, Product)", {"Region", "Product", "Qty"},
         {{"North", "Bolt", 5}, {"North", "Bolt", 7}, {"North", "Nut", 7}}, "", nullptr,
         {{"North", "Bolt", "5"}, {"", "", "7"}, {"", "Nut", "7"}, {"Total: 3", "", "19"}}},
        {"subtotals by region, not by city", "get (Customer, Qty) by (Region, City)", regionCols, regionRows(),
         "(Region)", nullptr,
         {{"North", "Leeds", "Ashworth", "5"},
          {"", "", "Bolton", "7"},
          {"", "York", "Carter", "7"},
          {"", "Total: 3", "", "19"},
          {"South", "Bath", "Dunmore", "12"},
          {"", "", "Ellis", "3"},
          {"", "Total: 2", "", "15"},
          {"Total: 5", "", "", "34"}}},
        {"subtotals by region and city", "get (Customer, Qty) by (Region, City)", regionCols, regionRows(),
         "(Region, City)", nullptr,
         {{"North", "Leeds", "Ashworth", "5"},
          {"", "", "Bolton", "7"},
          {"", "", "Total: 2", "12"},
          {"", "York", "Carter", "7"},
          {"", "", "Total: 1", "7"},
          {"", "Total: 3", "", "19"},
          {"South", "Bath", "Dunmore", "12"},
          {"", "", "Ellis", "3"},
          {"", "", "Total: 2", "15"},
          {"", "Total: 2", "", "15"},
          {"Total: 5", "", "", "34"}}},
        {"a label in a hidden column shows to its right", "get (Customer, Qty) by (Region, City)", regionCols,
         regionRows(), "(Region)", "City",
         {{"North", "Ashworth", "5"},
          {"", "Bolton", "7"},
          {"", "Carter", "7"},
          {"", "Total: 3", "19"},
          {"South", "Dunmore", "12"},
          {"", "Ellis", "3"},
          {"", "Total: 2", "15"},
          {"Total: 5", "", "34"}}},
        {"empty result", "get (Customer, Qty) by (Region, City)", regionCols, {}, "", nullptr,
         {{"Total: 0", "", "", ""}}},
        {"empty result with totals", "get (Customer, Qty) by (Region, City)", regionCols, {}, "(Region)", nullptr,
         {{"", "Total: 0", "", ""}, {"Total: 0", "", "", ""}}},
        {"no break-by item", "get (Customer, Qty)", {"Customer", "Qty"}, {{"Ashworth", 5}, {"Bolton", 7}}, "", nullptr,
         {{"Ashworth", "5"}, {"Bolton", "7"}, {"Total: 2", "12"}}},
        // The group's total equals the row above it, and still shows.
        {"a total equal to the row above", "get (Qty) by (Region, City)", {"Region", "City", "Qty"},
         {{"North", "Leeds", 5}, {"South", "Bath", 3}}, "(Region)", nullptr,
         {{"North", "Leeds", "5"}, {"", "Total: 1", "5"}, {"South", "Bath", "3"}, {"", "Total: 1", "3"},
          {"Total: 2", "", "8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.hidden)
            field(c.hidden)->setVisible(false);
        // The totals text and the hidden field are set before the show, because the layout and the
        // subtotal rows are made while showing.
        list->setTotalsText(c.totals);
        show(c.enquiry, c.columns, c.rows);
        // A failed fill leaves its number in the application object instead of throwing, so an
        // empty error list is checked before the cells.
        EXPECT_EQ(app->errors, QVector<int>());
        EXPECT_EQ(cells(), c.expected);
        TearDown();
    }
}

// With subtotals by region the eight rows are three of North, a subtotal, two of South, a subtotal
// and the total. Row 3 is thus North's subtotal and row 7 the grand total.
TEST_F(ListEditRowsTest, RepeatsAreDuplicateAndTotalsBoldOnYellowFromTheLabelOn)
{
    list->setTotalsText("(Region)");
    show("get (Customer, Qty) by (Region, City)", {"Region", "City", "Customer", "Qty"}, regionRows());
    const QString D = "Duplicate", T = "Total";
    EXPECT_EQ(rowStyles(0), QStringList({"", "", "", ""})) << "the first row is never a repeat";
    EXPECT_EQ(rowStyles(1), QStringList({D, D, "", ""}));
    EXPECT_EQ(rowStyles(2), QStringList({D, "", "", ""}));
    // The subtotal still belongs to North, so its Region cell is a repeat; the Total style begins
    // at the label in City and runs to the last column.
    EXPECT_EQ(rowStyles(3), QStringList({D, T, T, T}));
    EXPECT_EQ(rowStyles(7), QStringList({T, T, T, T}));
    // A repeat holds a tab as its value and shows nothing.
    EXPECT_EQ(grid->cellValue(1, 1), rt::Variant("\t"));
    EXPECT_EQ(grid->text(1, 1), "");
    // Rows count from 0 and columns from 1 here, column 0 being the hidden key column, so this is
    // the Qty cell of North's subtotal. The colour keeps red in its low byte, which makes
    // 0x0000FFFF yellow.
    const SSCellLook total = grid->look(3, 4);
    EXPECT_EQ(total.BackColor, 0x0000FFFFu);
    EXPECT_TRUE(total.Font.Bold.value_or(false));
    EXPECT_EQ(grid->look(1, 1).BackColor, 0x8000000Fu);
}

// The data gives 35 for N and ten times -99999.99, that is -999999.90, for S. Both are figures no
// data row holds, so a width taken from data rows alone would be too small for the second.
TEST_F(ListEditRowsTest, EveryColumnIsAsWideAsTheTextsOfItsTotalRows)
{
    // More rows than the first screen measured, all narrow; the totals below them are wider: labels
    // with their counts, and figures (a negative subtotal's the widest).
    Rows data;
    for (int i = 0; i < 35; ++i)
        data.push_back({"N", "A", 1.0});
    for (int i = 0; i < 10; ++i)
        data.push_back({"S", "B", -99999.99});
    list->setTotalsText("(Region)");
    show("get (Customer, Amount) by (Region)", {"Region", "Customer", "Amount"}, data);
    // Reads whatever the first show left for later; until then the total rows at the end may not
    // exist yet.
    list->CompleteFill();
    int totals = 0;
    for (int r = 0; r < grid->Rows(); ++r) {
        rowTexts(r);  // draws the row
        for (int c = 1; c < grid->Columns().Count(); ++c) {
            // Cells in another style and empty total cells have no total text to measure.
            if (grid->style(r, c) != QLatin1String("Total") || grid->text(r, c).isEmpty())
                continue;
            ++totals;
            EXPECT_GE(grid->Columns().Item(c).Width(), grid->TextWidth(grid->text(r, c), true))
                << "row " << r << " column " << c << " \"" << grid->text(r, c).toStdString() << "\"";
        }
    }
    // Guards the loop itself: had it skipped every cell, no width would have been compared and the
    // test would still pass.
    EXPECT_GE(totals, 6) << "two subtotals and the total, each with a label and a figure";
}

// Whether a value is blanked depends on the row above it in the list, not on the row drawn before
// it. Drawing backward or in jumps shows up any state carried over from one drawn row to the next.
TEST_F(ListEditRowsTest, DrawingOrderDoesNotChangeWhatIsShown)
{
    list->setTotalsText("(Region, City)");
    show("get (Customer, Qty) by (Region, City)", {"Region", "City", "Customer", "Qty"}, regionRows());
    const Cells forward = cells();
    // Draw again from the last row up, one row a screen, and then in a scattered order.
    grid->Refresh();
    grid->setViewSize(9000, 600);
    Cells backward(grid->Rows());
    for (int r = grid->Rows() - 1; r >= 0; --r) {
        // The first row on the screen counts from 1, while rowTexts takes a row from 0.
        grid->setFirstRow(r + 1);
        backward[r] = rowTexts(r);
    }
    EXPECT_EQ(backward, forward);
    grid->Refresh();
    Cells scattered(grid->Rows());
    // Names each of the eleven rows once: five of data, three city subtotals, two region subtotals
    // and the total. A row left out would stay an empty list and fail the comparison.
    for (int r : {5, 2, 9, 0, 7, 3, 10, 1, 8, 4, 6})
        scattered[r] = rowTexts(r);
    EXPECT_EQ(scattered, forward);
}

// The row before each total has texts in Rep and Remark, such as "Bob" and "last of North". They
// would show up in the total row if it were started as a copy of that record.
TEST_F(ListEditRowsTest, EveryTotalRowStartsFromEmptyCells)
{
    // Remark has no dictionary field and Rep totals nothing: neither carries a figure into a total row.
    list->setTotalsText("(Region)");
    show("get (Customer, Phone, Product, Qty, Rep) by (Region, City)",
         {"Region", "City", "Customer", "Phone", "Product", "Qty", "Rep", "Remark"},
         {{"North", "Leeds", "Ashworth", "0113", "Bolt", 5, "Ann", "first"},
          {"North", "York", "Carter", "0190", "Nut", 7, "Bob", "last of North"},
          {"South", "Bath", "Dunmore", "0122", "Bolt", 12, "Cy", "only"}});
    const auto mem = list->rows();
    ASSERT_EQ(mem->RecordCount(), 6);
    // Records count from 1: 3 and 5 are the subtotals of North and South, and 6 is the grand
    // total. The same rows are 2, 4 and 5 to rowTexts.
    for (long r : {3L, 5L, 6L}) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(mem->valueAt(r, 7).isNull()) << "Rep";
        EXPECT_TRUE(mem->valueAt(r, 8).isNull()) << "Remark";
    }
    EXPECT_EQ(rowTexts(2), QStringList({"", "Total: 2", "", "", "", "12", "", ""}));
    EXPECT_EQ(rowTexts(5), QStringList({"Total: 3", "", "", "", "", "24", "", ""}));
}

// 250 data rows and the total make 251, and the total is grid row 250 counting from 0. Its figure
// is 1 + 2 + ... + 250 = 31375.
TEST_F(ListEditRowsTest, TheRowCountIsTheRecordCount)
{
    Rows many;
    for (int i = 1; i <= 250; ++i)
        many.push_back({QStringLiteral("C%1").arg(i), i});
    show("get (Customer, Qty)", {"Customer", "Qty"}, many);
    EXPECT_EQ(grid->Rows(), 251);
    EXPECT_EQ(grid->text(250, 1), "Total: 250");
    EXPECT_EQ(grid->text(250, 2), QString::number(250 * 251 / 2));
}

// A fill that stops part way keeps the rows it had read, adds no total row and leaves the list
// usable. The error reaches the application object, not the caller of Show. A zero in failAt or
// stopAt leaves that cause out of the case.
TEST_F(ListEditRowsTest, FillErrorsAreReportedAndTheRowsReadStay)
{
    struct Case {
        const char* name;
        QStringList columns;
        long failAt;
        int stopAt;
        int number;
        const char* text;
        long rowsKept;
    } cases[] = {
        {"break-by column missing", {"City", "Customer", "Qty"}, 0, 0, 10600,
         "Field <Region> was expected but not found in resulting recordset", 0},
        {"reading fails", {"Region", "City", "Customer", "Qty"}, 3, 0, 3021, "No current record", 2},
        {"stop request", {"Region", "City", "Customer", "Qty"}, 0, 4, 18000, "Request cancelled", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        failAtRow = c.failAt;
        Rows data = regionRows();
        // The case without Region has three columns, so the leading value is dropped from each row
        // to keep values and columns in step.
        if (c.columns.size() == 3)
            for (auto& r : data)
                r.removeFirst();
        // CheckEvents runs once while showing, then once per pass of the fill.
        app->stopAtCheck = c.stopAt;
        show("get (Customer, Qty) by (Region, City)", c.columns, data);
        ASSERT_EQ(app->errors, QVector<int>({c.number}));
        EXPECT_EQ(app->lastError, c.text);
        if (c.number == 10600) {
            EXPECT_EQ(app->lastSource, "KGUI_ListEdit::Fill_Grid");
        }
        EXPECT_EQ(list->rows()->RecordCount(), c.rowsKept);
        // The grid's row count must follow the records kept, or it would ask for rows that are not
        // there.
        EXPECT_EQ(grid->Rows(), c.rowsKept);
        EXPECT_TRUE(list->Ready()) << "the list shows what it read";
        TearDown();
    }
}

// Show is entered again from inside the first fill. When control returns to that older fill, it
// must stop without an error and without adding its rows or totals to the newer list.
TEST_F(ListEditRowsTest, AShowFromAnEventDuringTheFillTakesOver)
{
    // The user asks for another enquiry while the first one's rows are being read.
    app->onCheck = [&](int check) {
        // Check 3 is the second pass of the fill, when one row of the old enquiry has already been
        // read. Acting on that one number keeps other checks from starting a further Show.
        if (check != 3)
            return;
        // The fixture's columns and rows are what the next enquiry gets as its result, so they are
        // replaced before Show.
        columns = {"Customer", "Qty"};
        rows = {{"Zed", 9}};
        list->Show(enquiry("get (Customer, Qty)"));
    };
    show("get (Customer, Qty) by (Region, City)", {"Region", "City", "Customer", "Qty"}, regionRows());
    EXPECT_EQ(app->errors, QVector<int>());
    EXPECT_EQ(cells(), Cells({{"Zed", "9"}, {"Total: 1", "9"}}));
    EXPECT_EQ(list->descript()->toString(), enquiry("get (Customer, Qty)")->toString());
}

// One column above the limit of 99 is enough to fail the fill, and it fails before the single data
// row is stored.
TEST_F(ListEditRowsTest, TooManyColumnsFailTheFill)
{
    QStringList cols;
    QVector<rt::Variant> row;
    for (int i = 1; i <= 100; ++i) {
        cols << QStringLiteral("F%1").arg(i);
        row << i;
    }
    show("get (Qty)", cols, {row});
    ASSERT_EQ(app->errors, QVector<int>({18777}));
    EXPECT_EQ(app->lastError, "Too many fields in resulting table (100 fields, max allowed 99)");
    EXPECT_EQ(list->rows()->RecordCount(), 0);
}

// The closing text counts the list's rows with the total row in it: two of data and one total give
// 3.
TEST_F(ListEditRowsTest, StatusReportsRowsReadAndTheTotal)
{
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"A", 1}, {"B", 2}});
    EXPECT_EQ(app->statuses, QStringList({"1 rows read ", "Total rows: 3"}));
}

TEST_F(ListEditRowsTest, ALongListShowsItsFirstRowsBeforeTheRestIsRead)
{
    // Queued slices wait here until the test runs them, which lets it look at the list between the
    // first slice and the rest.
    std::deque<std::function<void()>> later;
    KGUI_ListEdit::setDefaultScheduler([&](std::function<void()> f) { later.push_back(std::move(f)); });
    Rows many;
    // More than three first slices, and not a whole number of them, so rows remain to be read
    // after the first show and the end does not fall on a multiple of the slice.
    const int n = 3 * int(KGUI_ListEdit::kFirstSlice) + 17;
    for (int i = 1; i <= n; ++i)
        many.push_back({i <= n / 2 ? "North" : "South", QStringLiteral("C%1").arg(i), 1});
    list->setTotalsText("(Region)");
    show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"}, many);

    ASSERT_TRUE(list->Ready());
    EXPECT_TRUE(list->FillPending());
    // Moves of the source recordset are counted, so this shows that the rest was not read ahead
    // behind the grid's back.
    EXPECT_LE(source->moves, KGUI_ListEdit::kFirstSlice) << "only the first slice was read";
    EXPECT_EQ(grid->Rows(), list->rows()->RecordCount());
    grid->paint();
    EXPECT_EQ(rowTexts(0), QStringList({"North", "C1", "1"}));
    EXPECT_EQ(rowTexts(1), QStringList({"", "C2", "1"}));
    ASSERT_EQ(later.size(), 1u);

    // The rest comes in slices from the event loop; the row drawn last stays current meanwhile.
    const long position = list->rows()->AbsolutePosition();
    int slices = 0;
    while (!later.empty()) {
        // The task is taken off the queue before it runs, because running it can queue the next
        // slice.
        auto f = std::move(later.front());
        later.pop_front();
        f();
        ++slices;
        EXPECT_EQ(list->rows()->AbsolutePosition(), position);
    }
    EXPECT_GE(slices, 1);
    EXPECT_FALSE(list->FillPending());
    // The data rows plus two region subtotals and the grand total. North has n / 2 rows, numbered
    // from 0, so its subtotal is row n / 2 and the grand total is row n + 2. Each Qty is 1, so the
    // figure in the total equals the count in its label.
    EXPECT_EQ(grid->Rows(), n + 3);
    EXPECT_EQ(grid->text(n / 2, 2), QStringLiteral("Total: %1").arg(n / 2));
    EXPECT_EQ(grid->text(n + 2, 1), QStringLiteral("Total: %1").arg(n));
    EXPECT_EQ(grid->text(n + 2, 3), QString::number(n));
    EXPECT_EQ(app->statuses.last(), QStringLiteral("Total rows: %1").arg(n + 3));

    // A newer Show ends the older fill: its slice still queued does nothing.
    show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"}, many);
    ASSERT_EQ(later.size(), 1u);
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"A", 1}});
    // The front of the queue is the slice of the replaced fill. Run now, it must leave the newer
    // list at its one data row and its total.
    later.front()();
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(list->rows()->RecordCount(), 2);
}

// The rows hold 99 in Margin, a value the formula does not give, so the two ways of totalling
// differ: summing the column would give 198 for North, while the formula over the sums gives 30 +
// 3 = 33.
TEST_F(ListEditRowsTest, AComputedColumnTotalsItsFormulaOverTheGroupsSums)
{
    // The database name is set as well as the name, so that the formula's variable can be matched
    // to a column of the result.
    auto var = [](const char* name) {
        auto v = OP_Lib::OP_FormVariable(name);
        v->setDBName(name);
        return OP_ExpressionPtr(v);
    };
    field("Margin")->setFormula(OP_Operation::create(OP_Plus, {var("Amount"), var("Qty")}));
    list->setTotalsText("(Region)");
    show("get (Qty, Amount, Margin) by (Region)", {"Region", "Qty", "Amount", "Margin"},
         {{"North", 1, 10.0, 99.0}, {"North", 2, 20.0, 99.0}, {"South", 4, 40.0, 99.0}});
    EXPECT_EQ(rowTexts(2), QStringList({"Total: 2", "3", "30", "33"})) << "the formula, not the sum of the column";
    // The grand total applies the formula to the sums of all data rows, 70 + 7 = 77. Subtotal rows
    // are not added in again.
    EXPECT_EQ(rowTexts(5), QStringList({"Total: 3", "7", "70", "77"}));
    // The first column after the region holds a total, so the label takes the region's column.
    EXPECT_EQ(rowStyles(2), QStringList({"Total", "Total", "Total", "Total"}));
}

// Null and "x" add nothing, but text that reads as a number does count: 1.5 + 2.25 = 3.75. Without
// subtotals the grand total is record 5, after four data rows.
TEST_F(ListEditRowsTest, SummingSkipsNullAndTextAndKeepsTheColumnsType)
{
    list->setTotalsText("");
    show("get (Customer, Amount) by (Region)", {"Region", "Customer", "Amount"},
         {{"North", "A", 1.5}, {"North", "B", rt::Variant::null()}, {"North", "C", "x"}, {"North", "D", "2.25"}});
    EXPECT_EQ(list->rows()->valueAt(5, 3), rt::Variant(3.75));
}

}  // namespace
