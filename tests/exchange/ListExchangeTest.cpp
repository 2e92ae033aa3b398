// A list's exchanges: copies to the clipboard (rows, selected rows, the copy options, the current
// cell), pastes (by caption or position, the questions, refused lines in the error report, a stop
// half-way) and spreadsheet exports read back from the file (both layouts, workbook names, dates,
// cells that could not take their value, a list still being read).
#include "framework/ListEditFixture.h"
#include "exchange/ExchangeSupport.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_ListExchange.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QTemporaryDir>

namespace {

using Rows = QVector<QVector<rt::Variant>>;
using exchange::RowEditor;

// Goes between clipboard rows and not after the last one, so a trailing line break in a copy fails
// the comparisons below.
const QString kCrLf = QStringLiteral("\r\n");

// Runs the static exchange functions on the list of the base fixture and watches them from
// outside: the fake host holds the clipboard, the message boxes and the opened files, `app`
// records status texts, and a RowEditor records the rows written.
class ListExchangeTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to export
        // without a folder.
        ASSERT_TRUE(dir.isValid());
        // Empty settings leave the export layout at its default, Presentation. A test that wants
        // the other layout calls useIni again.
        useIni({});
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
        KGUI_ListExchange::setExportFolder(dir.path());
    }
    // Dialog, export folder, busy state and program folder outlive the fixture object. They are
    // put back here, which also covers a test that ended early on a failed ASSERT.
    void TearDown() override
    {
        KGUI_ListExchange::setCopyDialog(nullptr);
        KGUI_ListExchange::setExportFolder(QString());
        KGUI_Interface::instance().setBusy(false);
        exchange::ForgetProgramFolder();
        ListEditFixture::TearDown();
    }
    // The framework library's ini file holds these lines (its program folder is the test's folder).
    void useIni(const QStringList& lines)
    {
        // May be called more than once in a test; the lines given last are the ones an export then
        // works with.
        exchange::UseProgramFolder(dir.path(), lines);
        QX_LibGlobals::setQX_Application(app);
    }

    // An editable list of customers: Customer, Phone and Rep.
    std::shared_ptr<RowEditor> showCustomers(QStringList readOnly = {})
    {
        // The editor is attached before show, so the list is already editable when its rows come
        // in. Tests keep the returned pointer to read `written`, which holds pasted rows only and
        // not the Zeta row shown here.
        auto editor = std::make_shared<RowEditor>();
        editor->readOnly = readOnly;
        list->ObjectToEdit = editor;
        show(QStringLiteral("get (Customer, Phone, Rep)"), {"Customer", "Phone", "Rep"}, {{"Zeta", "999", "Ann"}});
        return editor;
    }
    // A read-only list of customers by region with its closing total row.
    void showRegions()
    {
        // No editor is attached, which is what makes the list read-only. The closing row reads
        // "Total: 3" with 5 + 7 + 12 = 24, so the list counts four records.
        show(QStringLiteral("get (Customer, Qty) by (Region)"), {"Region", "Customer", "Qty"},
             {{"North", "Ashworth", 5}, {"North", "Bolton", 7}, {"South", "Dunmore", 12}});
    }
    // Customers by region and town with subtotals by region: the subtotal rows hold the region
    // before their label.
    void showTowns()
    {
        const QString text = QStringLiteral("get (Customer, Qty) by (Region, City)");
        const QStringList cols{"Region", "City", "Customer", "Qty"};
        // The subtotals are 5 + 7 + 7 = 19 for North and 12 + 3 = 15 for South, and the closing
        // total is 34. With them the five data rows become eight rows.
        const Rows data{{"North", "Leeds", "Ashworth", 5}, {"North", "Leeds", "Bolton", 7}, {"North", "York", "Carter", 7},
                        {"South", "Bath", "Dunmore", 12}, {"South", "Bath", "Ellis", 3}};
        // The first show sets up the layout; the totals then apply to the same layout.
        show(text, cols, data);
        list->setTotalsText(QStringLiteral("(Region)"));
        show(text, cols, data);
    }
    void setClipboard(const QStringList& lines) { host.clipboard->content = lines.join(kCrLf); }
    QString clipboard() const { return host.clipboard->content; }
    // Gives an empty text when nothing was asked, since last() must not be called on an empty
    // list.
    QString lastPrompt() const { return host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last(); }

    // Exports, checks that the file was opened, and reads it back. Call it once per test: the
    // check compares the whole list of opened files with this one path.
    exchange::Sheet exportSheet(const QString& title = QStringLiteral("Customers"))
    {
        const QString path = KGUI_ListExchange::TableToExcel(*list, title);
        EXPECT_EQ(host.desktopOpen->opened, QStringList{path});
        exchange::Sheet sheet = exchange::ReadSheet(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(sheet.ok) << path.toStdString();
        return sheet;
    }

    rt::FakeHost host;
    // Deleted with everything in it when the fixture is destroyed, after TearDown.
    QTemporaryDir dir;
};

// ---- Copy ---------------------------------------------------------------------------------------------

TEST_F(ListExchangeTest, CopyGivesCaptionsAndEveryRowOfTheVisibleColumnsTotalsIncluded)
{
    showRegions();
    // With false the copy options are not asked for. No row is selected here, so the whole table
    // is copied.
    KGUI_ListExchange::ToClipboard(*list, false);
    // The closing row puts its label in the first column and leaves Customer empty, hence the two
    // tabs in a row before 24.
    EXPECT_EQ(clipboard(), QStringList({"Region\tCustomer\tQty", "North\tAshworth\t5", "North\tBolton\t7",
                                        "South\tDunmore\t12", "Total: 3\t\t24"})
                               .join(kCrLf));

    // Columns are counted from 1, so this hides Customer. Its tab has to go as well as its text.
    grid->Columns().Item(2).setVisible(false);
    KGUI_ListExchange::ToClipboard(*list, false);
    EXPECT_EQ(clipboard(), QStringList({"Region\tQty", "North\t5", "North\t7", "South\t12", "Total: 3\t24"}).join(kCrLf));
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Copying to clipboard ...")));
    // The last status is empty: the message must be cleared once the copy is done.
    EXPECT_EQ(app->statuses.last(), QString());

    // Columns the user moved go in the order the window shows them.
    list->setColumnOrder({3, 1, 2});
    // The order 3, 1, 2 is Qty, Region, Customer. Customer is still hidden and stays out although
    // the order names it, and the total label moves along with the Region column.
    KGUI_ListExchange::ToClipboard(*list, false);
    EXPECT_EQ(clipboard(), QStringList({"Qty\tRegion", "5\tNorth", "7\tNorth", "12\tSouth", "24\tTotal: 3"}).join(kCrLf));
}

TEST_F(ListExchangeTest, SelectedRowsGoInSelectionOrderAndTheCopyOptionsDecide)
{
    showRegions();
    // Bookmarks are row numbers counted from 1. Row 3, Dunmore, is selected before row 1,
    // Ashworth, and the copy keeps that order and leaves out the total row.
    grid->SelBookmarks().Add(rt::Variant(3));
    grid->SelBookmarks().Add(rt::Variant(1));
    KGUI_ListExchange::ToClipboard(*list, false);
    EXPECT_EQ(clipboard(), QStringList({"Region\tCustomer\tQty", "South\tDunmore\t12", "North\tAshworth\t5"}).join(kCrLf));

    // Copy special: the heading boxes that do not apply are disabled; the whole table without captions.
    KGUI_CopyOptions asked;
    // Takes the place of the dialog window. The options are saved before they are changed, so the
    // checks below see which boxes the list had enabled when it asked.
    KGUI_ListExchange::setCopyDialog([&](KGUI_CopyOptions& o) {
        asked = o;
        o.OK_Pressed = true;
        o.CopySelected = false;
        o.incFieldNames = false;
    });
    // True asks for the options first. Both rows are still selected, but with CopySelected off the
    // selection no longer counts.
    KGUI_ListExchange::ToClipboard(*list, true);
    EXPECT_FALSE(asked.incColHeadingEnabled);
    EXPECT_FALSE(asked.IncRowHeadingEnabled);
    EXPECT_TRUE(asked.incFieldNamesEnabled);
    // Three data rows and the closing total, with no caption line. The first is Ashworth, so the
    // order is that of the table again.
    EXPECT_EQ(clipboard().split(kCrLf).size(), 4);
    EXPECT_TRUE(clipboard().startsWith(QLatin1String("North\tAshworth\t5\r\n")));

    // Cancelled: the clipboard keeps what it had.
    host.clipboard->content = QStringLiteral("kept");
    KGUI_ListExchange::setCopyDialog([](KGUI_CopyOptions& o) { o.OK_Pressed = false; });
    // The selection is still there to be copied, so only the cancelled dialog can keep the
    // clipboard unchanged.
    KGUI_ListExchange::ToClipboard(*list, true);
    EXPECT_EQ(clipboard(), QStringLiteral("kept"));
}

TEST_F(ListExchangeTest, WithACellCurrentCopyAndPasteWorkOnTheCellAlone)
{
    showCustomers();
    // A row is selected as well, to show that the current cell takes precedence over it.
    grid->SelBookmarks().Add(rt::Variant(1));
    ASSERT_TRUE(grid->typeIntoCell(0, 1, QStringLiteral("Zeta Holdings")));
    SSActiveCell& cell = grid->ActiveCell();
    ASSERT_EQ(cell.Text(), QStringLiteral("Zeta Holdings"));
    // Positions count from 0: "Zeta " fills 0 to 4, so start 5 and length 8 mark "Holdings".
    cell.setSelStart(5);
    cell.setSelLength(8);
    KGUI_ListExchange::ToClipboard(*list, false);
    EXPECT_EQ(clipboard(), QStringLiteral("Holdings"));

    host.clipboard->content = QStringLiteral("Bank");
    // The marked part is replaced and the rest of the cell is kept: "Zeta " followed by "Bank".
    KGUI_ListExchange::FromClipboard(*list);
    EXPECT_EQ(cell.Text(), QStringLiteral("Zeta Bank"));
    cell.setSelStart(0);
    // With nothing marked, the paste inserts at the cursor and overwrites nothing.
    cell.setSelLength(0);
    host.clipboard->content = QStringLiteral("The ");
    KGUI_ListExchange::FromClipboard(*list);
    EXPECT_EQ(cell.Text(), QStringLiteral("The Zeta Bank"));
}

// ---- Paste --------------------------------------------------------------------------------------------

TEST_F(ListExchangeTest, PasteByCaptionWritesEachDataLineAndSkipsTotals)
{
    const auto editor = showCustomers();
    const int opensBefore = opens;
    // Captions match without regard to case and in any order. The total line is recognised in
    // spite of its leading spaces and small letter, and the last line ends in an empty Rep.
    setClipboard({"phone\tCustomer\tRep", "0123\tAcme\tBob", "  total: 1\t\t", "0456\tBeta\t"});
    KGUI_ListExchange::FromClipboard(*list);
    // Values are written in the order of the list's columns, not that of the clipboard. The empty
    // Rep is written as an empty text and does not cause the line to be dropped.
    EXPECT_EQ(editor->written, (QVector<QStringList>{{"Acme", "0123", "Bob"}, {"Beta", "0456", ""}}));
    EXPECT_EQ(lastPrompt(), QStringLiteral("2 records were successfully pasted"));
    EXPECT_FALSE(editor->InsertMode());
    EXPECT_EQ(opens, opensBefore + 1);  // the list shows its enquiry again
    // The busy state is released at the end of the paste; the stop test below expects the same
    // when a paste is broken off.
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
}

TEST_F(ListExchangeTest, CellsWithTabsOrLineBreaksAreCopiedQuotedAndPastedBackWhole)
{
    // Copied from a list: the multi-line and tabbed cells quoted, a quote inside a cell left as it is.
    show(QStringLiteral("get (Customer, Phone, Rep)"), {"Customer", "Phone", "Rep"},
         {{"Unit 4\r\nMill Lane", "0123\t9", "Ann"}, {"37.8\"N", "\"quoted\"", "Bob"}});
    KGUI_ListExchange::ToClipboard(*list, false);
    // A cell that begins with a quote is quoted too and its own quotes doubled, giving
    // """quoted""", or the paste would take the first quote for the start of a quoted cell. The
    // quote in the middle of 37.8"N cannot be mistaken that way and stays bare.
    EXPECT_EQ(clipboard(), QStringList({"Customer\tPhone\tRep", "\"Unit 4\r\nMill Lane\"\t\"0123\t9\"\tAnn",
                                        "37.8\"N\t\"\"\"quoted\"\"\"\tBob", "Total: 2\t\t"})
                               .join(kCrLf));
    // Pasted into an editable list: one row per copied row, each value whole; the total is no row.
    const QString copied = clipboard();
    const auto editor = showCustomers();
    host.clipboard->content = copied;
    // The line break inside the quoted "Unit 4" cell must not end the row. Splitting at every \r\n
    // would give three data lines instead of two.
    KGUI_ListExchange::FromClipboard(*list);
    EXPECT_EQ(editor->written, (QVector<QStringList>{{"Unit 4\r\nMill Lane", "0123\t9", "Ann"}, {"37.8\"N", "\"quoted\"", "Bob"}}));
    EXPECT_EQ(lastPrompt(), QStringLiteral("2 records were successfully pasted"));
}

TEST_F(ListExchangeTest, FewMatchingCaptionsAskWhetherTheFirstLineHoldsNames)
{
    struct Case {
        const char* name;
        int answer;
        QVector<QStringList> written;
    } cases[] = {
        {"No: by position, the first line is data", rt::vbNo, {{"Customer", "X", "Y"}, {"Acme", "1", "2"}}},
        {"Yes: by caption, the other columns left out", rt::vbYes, {{"Acme", "", ""}}},
        {"Cancel: nothing", rt::vbCancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto editor = showCustomers();
        // The cases share one host, so prompts and unused answers of the previous case are cleared
        // first.
        host.messageBox->prompts.clear();
        host.messageBox->answers.clear();
        // The answer under test is followed by two OKs for whatever messages come after it; a case
        // that asks less leaves them unused.
        for (int a : {c.answer, int(rt::vbOK), int(rt::vbOK)})
            host.messageBox->answers.enqueue(a);
        setClipboard({"Customer\tX\tY", "Acme\t1\t2"});
        KGUI_ListExchange::FromClipboard(*list);
        ASSERT_FALSE(host.messageBox->prompts.isEmpty());
        // Checked as the first prompt, because later ones may follow it. One caption out of three
        // matches here, which is too few to take the line for captions without asking.
        EXPECT_EQ(host.messageBox->prompts.first(), QStringLiteral("Does the first line in clipboard contain the field names?"));
        // With No, the caption line itself is written as a row. With Yes, X and Y belong to no
        // column of the list, so Phone and Rep are written empty.
        EXPECT_EQ(editor->written, c.written);
        EXPECT_FALSE(editor->InsertMode());
    }
}

TEST_F(ListExchangeTest, ColumnsMissingFromTheClipboardAreNamedAndCancelPastesNothing)
{
    const auto editor = showCustomers({"Rep"});  // Rep cannot be written: not a pasteable column
    host.messageBox->answers.clear();
        for (int a : {rt::vbCancel})
            host.messageBox->answers.enqueue(a);
    setClipboard({"Customer", "Acme"});
    KGUI_ListExchange::FromClipboard(*list);
    // Only Phone is named. Rep is absent from the clipboard as well, but a column that cannot be
    // written is not missed.
    EXPECT_EQ(lastPrompt(), QStringLiteral("The following columns not found in the text in clipboard:\r\nPhone\r\n"
                                           "Would you like to proceed ?"));
    // The question comes before the first row is written, so Cancel has nothing to undo and leaves
    // no insert in progress.
    EXPECT_TRUE(editor->written.isEmpty());
    EXPECT_FALSE(editor->InsertMode());
}

TEST_F(ListExchangeTest, RefusedLinesGoToTheErrorReportAndTheOthersAreWritten)
{
    const auto editor = showCustomers();
    // Gets the row in list order, so value 0 is the Customer.
    editor->refuse = [](const QStringList& row) { return row.value(0) == QLatin1String("Dup"); };
    host.messageBox->answers.clear();
        for (int a : {rt::vbYes})
            host.messageBox->answers.enqueue(a);
    setClipboard({"Customer\tPhone\tRep", "Acme\t1\tA", "Dup\t2\tB", "Beta\t3\tC"});
    KGUI_ListExchange::FromClipboard(*list);
    // The refusal of the second line does not end the paste: the third is still written.
    EXPECT_EQ(editor->written, (QVector<QStringList>{{"Acme", "1", "A"}, {"Beta", "3", "C"}}));
    // The 3 counts every line tried, the refused one included.
    EXPECT_EQ(lastPrompt(), QStringLiteral("Out of 3 record(s) processed 1 record(s) caused an error.\r\n"
                                           "Would you like to copy it(them) into the clipboard?"));
    // After Yes, the report replaces the pasted text in the clipboard. It has the error message as
    // an extra first column, then the captions as they were pasted, and holds the refused lines
    // alone.
    EXPECT_EQ(clipboard(), QStringLiteral("Error msg\tCustomer\tPhone\tRep\r\nDuplicate customer: \tDup\t2\tB"));
}

TEST_F(ListExchangeTest, AStopHalfWayKeepsWrittenRowsAndLeavesNoRowHalfMade)
{
    struct Case {
        const char* name;
        // Called once the list is shown, because the second case counts from the checks made so
        // far: checks + 3 stops at the third check from now, after two rows were written.
        std::function<void(RowEditor&)> arm;
        int written;
    } cases[] = {
        {"refused with a stop while writing the second row", [](RowEditor& e) { e.stopAtWrite = 2; }, 1},
        {"the user's stop before the third row", [this](RowEditor&) { app->stopAtCheck = app->checks + 3; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto editor = showCustomers();
        const int opensBefore = opens;
        c.arm(*editor);
        setClipboard({"Customer\tPhone\tRep", "Acme\t1\tA", "Beta\t2\tB", "Cole\t3\tC"});
        try {
            KGUI_ListExchange::FromClipboard(*list);
            // Reached only if the paste returns normally. The stop has to come out as error 18000
            // and must not be swallowed or counted as a refused line.
            ADD_FAILURE() << "no stop";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18000);
        }
        // Rows written before the stop are kept: one when the second write is stopped, two when
        // the stop comes before the third row.
        EXPECT_EQ(editor->written.size(), c.written);
        // Insert mode must end although an exception leaves the paste, or the list would keep a
        // row that was begun and not written.
        EXPECT_FALSE(editor->InsertMode());
        EXPECT_FALSE(KGUI_Interface::instance().Busy());
        EXPECT_EQ(opens, opensBefore);  // the list is not shown again
        // The application object is shared by the cases, so an armed stop must not carry over into
        // the next one.
        app->stopAtCheck = 0;
    }
}

TEST_F(ListExchangeTest, PasteIntoAReadOnlyListDoesNothing)
{
    showRegions();
    setClipboard({"Region\tCustomer\tQty", "East\tNew\t1"});
    KGUI_ListExchange::FromClipboard(*list);
    // Not even a question appears: the paste gives up before it looks at captions or columns.
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    // The three data rows and the closing total, as before the paste.
    EXPECT_EQ(list->RecordCount(), 4);
}

// ---- Spreadsheet --------------------------------------------------------------------------------------

TEST_F(ListExchangeTest, ExcelExportSettingChoosesTheLayout)
{
    using L = KGUI_ListExchange::Layout;
    // An empty setting means Presentation, and upper or lower case does not matter. "Table" is
    // neither of the two layout names and gives Data.
    const std::pair<const char*, L> cases[] = {{"", L::Presentation}, {"Presentation", L::Presentation},
                                               {"PRESENTATION", L::Presentation}, {"Data", L::Data},
                                               {"data", L::Data}, {"Table", L::Data}};
    for (const auto& [setting, layout] : cases)
        EXPECT_EQ(KGUI_ListExchange::LayoutFor(QString::fromLatin1(setting)), layout) << setting;
    // The headings stand in row 2 and the 9 is the row after the last one written, so the table
    // ends at row 8. The data area starts below the headings and stops at row 7, one row short of
    // the table, to leave out the closing total.
    const auto names = KGUI_ListExchange::WorkbookNames(2, 9, true);
    EXPECT_EQ(KGUI_ListExchange::R1C1(QStringLiteral("Sheet1"), names.DataArea, 4), QStringLiteral("=Sheet1!R3C1:R7C4"));
    EXPECT_EQ(KGUI_ListExchange::R1C1(QStringLiteral("Sheet1"), names.ListTable, 4), QStringLiteral("=Sheet1!R2C1:R8C4"));
}

TEST_F(ListExchangeTest, PresentationLayoutHasTheTitleTheTotalsAndNamesWithoutTheClosingTotal)
{
    showTowns();
    // The title takes row 1 and the headings row 2. North fills rows 3 to 5 with its subtotal in
    // 6, South rows 7 and 8 with its subtotal in 9, and the closing total is row 10.
    const exchange::Sheet sheet = exportSheet(QStringLiteral("Customers by region"));
    EXPECT_EQ(sheet.cells.value("A1"), QStringLiteral("Customers by region"));
    EXPECT_EQ(sheet.cells.value("A2"), QStringLiteral("Region"));
    EXPECT_EQ(sheet.cells.value("D2"), QStringLiteral("Qty"));
    EXPECT_EQ(sheet.cells.value("C3"), QStringLiteral("Ashworth"));
    // The subtotal rows and the closing total row are written like other rows.
    EXPECT_EQ(sheet.cells.value("B6"), QStringLiteral("Total: 3"));
    EXPECT_EQ(sheet.cells.value("D6"), QStringLiteral("19"));
    EXPECT_EQ(sheet.cells.value("C8"), QStringLiteral("Ellis"));
    EXPECT_EQ(sheet.cells.value("A10"), QStringLiteral("Total: 5"));
    EXPECT_EQ(sheet.cells.value("D10"), QStringLiteral("34"));
    EXPECT_FALSE(sheet.cells.contains("A11"));
    // Ends at row 9: the South subtotal is inside the data area and only the closing total in row
    // 10 is left out. ListTable takes in the headings and that last row.
    EXPECT_EQ(sheet.names.value("DataArea"), QStringLiteral("Sheet1!$A$3:$D$9"));
    EXPECT_EQ(sheet.names.value("ListTable"), QStringLiteral("Sheet1!$A$2:$D$10"));
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Exporting table to Excel")));
}

TEST_F(ListExchangeTest, DataLayoutHasNoTitleNoTotalsAndNamesCoverEveryDataRow)
{
    useIni({"ExcelExport=Data"});
    showTowns();
    const exchange::Sheet sheet = exportSheet();
    EXPECT_EQ(sheet.cells.value("A1"), QStringLiteral("Region"));
    EXPECT_EQ(sheet.cells.value("C2"), QStringLiteral("Ashworth"));
    EXPECT_EQ(sheet.cells.value("C5"), QStringLiteral("Dunmore"));
    EXPECT_EQ(sheet.cells.value("C6"), QStringLiteral("Ellis"));
    // Counts the cells of the whole sheet, so an extra title, subtotal or total row would show up
    // wherever it was written.
    EXPECT_EQ(sheet.cells.size(), 6 * 4);  // the header and five data rows, no subtotal or total row
    for (const QString& text : sheet.cells)
        EXPECT_FALSE(text.startsWith(QLatin1String("Total:"))) << text.toStdString();
    // Without a title the headings move up to row 1 and the data starts at row 2. No closing total
    // is written, so both names end at the same row, 6.
    EXPECT_EQ(sheet.names.value("DataArea"), QStringLiteral("Sheet1!$A$2:$D$6"));
    EXPECT_EQ(sheet.names.value("ListTable"), QStringLiteral("Sheet1!$A$1:$D$6"));
}

// The visible columns go to the sheet in the order the window shows them, after the user moved some.
TEST_F(ListExchangeTest, ColumnsTheUserMovedGoToTheSheetInTheirShownOrder)
{
    useIni({"ExcelExport=Data"});
    showTowns();
    // The numbers are the columns as first shown, counted from 1: Qty, Customer, Region, City.
    list->setColumnOrder({4, 3, 1, 2});
    const exchange::Sheet sheet = exportSheet();
    EXPECT_EQ(QStringList({sheet.cells.value("A1"), sheet.cells.value("B1"), sheet.cells.value("C1"), sheet.cells.value("D1")}),
              QStringList({"Qty", "Customer", "Region", "City"}));
    // The values must move with their headings; reordering the captions alone would put "North"
    // here.
    EXPECT_EQ(sheet.cells.value("B2"), QStringLiteral("Ashworth"));
    EXPECT_EQ(sheet.cells.value("C2"), QStringLiteral("North"));
}

TEST_F(ListExchangeTest, TheDataAreaOfAnEditableListEndsAtItsLastRow)
{
    auto editor = std::make_shared<RowEditor>();
    list->ObjectToEdit = editor;
    show(QStringLiteral("get (Customer, Phone)"), {"Customer", "Phone"}, {{"Acme", "1"}, {"Beta", "2"}, {"Cole", "3"}});
    // Hides Phone, so the exported table and both names are one column wide.
    grid->Columns().Item(2).setVisible(false);
    const exchange::Sheet sheet = exportSheet();
    EXPECT_EQ(sheet.cells.value("A5"), QStringLiteral("Cole"));
    EXPECT_FALSE(sheet.cells.contains("B3"));  // the hidden column is not exported
    // The editable list has no closing total to leave out. Row 5, Cole, is real data, and a data
    // area that always stopped one row early would lose it.
    EXPECT_EQ(sheet.names.value("DataArea"), QStringLiteral("Sheet1!$A$3:$A$5"));
    EXPECT_EQ(sheet.names.value("ListTable"), QStringLiteral("Sheet1!$A$2:$A$5"));
}

TEST_F(ListExchangeTest, DatesGoInAsDatesAndAValueThatDoesNotFitIsMarkedRed)
{
    // Longer than the 32,767 characters a spreadsheet cell can hold.
    const QString longNote(40000, QLatin1Char('n'));
    show(QStringLiteral("get (Customer, Date, Notes)"), {"Customer", "Date", "Notes"},
         {{"Acme", rt::Variant::date(36811), "short"}, {"Beta", rt::Variant::date(36870.5), longNote}});
    const exchange::Sheet sheet = exportSheet();
    // Dates are stored as serial day numbers: 36811 is 12 October 2000, and the .5 in 36870.5 is
    // noon.
    EXPECT_EQ(sheet.cells.value("B3"), QStringLiteral("36811"));
    EXPECT_EQ(sheet.cells.value("B4"), QStringLiteral("36870.5"));
    // The date needs a style of its own, since without a date format the cell would show the bare
    // number 36811.
    EXPECT_TRUE(sheet.styles.contains("B3"));
    EXPECT_EQ(sheet.cells.value("C3"), QStringLiteral("short"));
    EXPECT_FALSE(sheet.styles.contains("C3"));
    // The note is cut to the limit and the cell marked, and the export goes on instead of failing.
    EXPECT_EQ(sheet.cells.value("C4").size(), 32767);
    EXPECT_TRUE(sheet.styles.contains("C4"));
    // Rules out that the mark is merely the date style applied to a text cell.
    EXPECT_NE(sheet.styles.value("C4"), sheet.styles.value("B3"));
}

TEST_F(ListExchangeTest, TextsGoInAsTheyAreWithEscapeLikeTextsEscapedAndNoPairCut)
{
    // In the file: a text that looks like an escape has its underscore escaped (the spreadsheet reads
    // "_x0041_", not "A"); a byte-order mark stays; a cut at the cell's size comes before an emoji
    // that would stand across it, and the cell is marked.
    const QString bom(QChar(0xFEFF));
    // One character short of the cell limit of 32,767. An emoji takes two UTF-16 units, so x with
    // the emoji is 32,768 long, one too many, while 32,765 and the emoji fit exactly.
    const QString x(32766, QLatin1Char('x'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    show(QStringLiteral("get (Customer, Notes)"), {"Customer", "Notes"},
         {{"_x0041_", bom + QStringLiteral("marked")}, {"a_x005F_b", x + emoji}, {"_x00e9_x0042_", x.left(32765) + emoji}});
    const exchange::Sheet sheet = exportSheet();
    EXPECT_EQ(sheet.cells.value("A3"), QStringLiteral("_x005F_x0041_"));
    EXPECT_EQ(sheet.cells.value("B3"), bom + QStringLiteral("marked"));
    // Text that already reads like an escaped underscore is escaped once more, or the spreadsheet
    // would show a_b.
    EXPECT_EQ(sheet.cells.value("A4"), QStringLiteral("a_x005F_x005F_b"));
    // A cut at 32,767 would keep half of the emoji's surrogate pair, so the whole emoji goes and
    // the 32,766 characters of x remain.
    EXPECT_EQ(sheet.cells.value("B4"), x);
    EXPECT_TRUE(sheet.styles.contains("B4"));
    // The middle underscore ends one escape-like piece and starts the next. Both starts must be
    // escaped, so a search that skips past the first match would miss the second.
    EXPECT_EQ(sheet.cells.value("A5"), QStringLiteral("_x005F_x00e9_x005F_x0042_"));
    EXPECT_EQ(sheet.cells.value("B5"), x.left(32765) + emoji) << "32,767 characters, the pair whole";
    EXPECT_FALSE(sheet.styles.contains("B5"));
}

TEST_F(ListExchangeTest, AListStillBeingReadIsExportedWhole)
{
    // This scheduler drops the work it is given, so the remaining rows are not read unless the
    // export sees to it itself.
    KGUI_ListEdit::setDefaultScheduler([](std::function<void()>) {});  // the rest would come later
    Rows many;
    for (int i = 1; i <= 2600; ++i)
        many.push_back({QStringLiteral("C%1").arg(i), i});
    show(QStringLiteral("get (Customer, Qty)"), {"Customer", "Qty"}, many);
    // Makes sure that the list is really unfinished; with every row already read the test would
    // prove nothing.
    ASSERT_TRUE(list->FillPending());
    const exchange::Sheet sheet = exportSheet();
    // Title and headings take two rows, so record n is in row n + 2 and C2600 in row 2602. The
    // closing total follows in row 2603 and stays outside the data area.
    EXPECT_EQ(sheet.cells.value("A2602"), QStringLiteral("C2600"));
    EXPECT_EQ(sheet.cells.value("A2603"), QStringLiteral("Total: 2600"));
    EXPECT_EQ(sheet.names.value("DataArea"), QStringLiteral("Sheet1!$A$3:$B$2602"));
}

TEST_F(ListExchangeTest, AnExportThatCannotBeWrittenRaises18788AndLeavesNoFile)
{
    showRegions();
    // The folder does not exist and the export is not expected to create it.
    KGUI_ListExchange::setExportFolder(dir.filePath(QStringLiteral("missing/folder")));
    try {
        KGUI_ListExchange::TableToExcel(*list, QStringLiteral("Customers"));
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18788);
    }
    // A failed export must not ask the desktop to open a file, and the status text has to be
    // cleared on this path too.
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());
    EXPECT_EQ(app->statuses.last(), QString());
}

}  // namespace

// ---- Through the list itself --------------------------------------------------------------------------

TEST_F(ListExchangeTest, TheListsCopyCommandAndItsTipsReachTheExchangeAndTheHelp)
{
    showRegions();
    // True tells that the list handled the command. The copy then takes the same path as a direct
    // ToClipboard call without options.
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdEditCopy"), QString()));
    EXPECT_TRUE(clipboard().startsWith(QStringLiteral("Region\tCustomer\tQty") + kCrLf));
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdToExcel"), QString()));
    // Export through the command uses the folder set in SetUp and leaves exactly one workbook
    // there.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xlsx")}).size(), 1);

    // Columns count from 1, so 0 means that no column is current. Asking for tips then raises
    // 18500 and does not return an empty text.
    grid->setCol(0);
    try {
        list->GetTips();
        ADD_FAILURE() << "tips without a current column";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18500);
    }
    // Column 2 is Customer, whose name appears in the heading of its tips.
    grid->setCol(2);
    EXPECT_TRUE(list->GetTips().contains(QStringLiteral("Customer")));
}
