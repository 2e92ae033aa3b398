// The load of a workbook's active sheet into a record editor, on a copy of the demonstration database:
// headings paired with captions (a missing visible field asked about, a hidden one not), the "ErrTag"
// column appended in the annotated copy and found again there, the end mark, a text in a date cell,
// the 256-column check, the stop button, cells holding tabs and line breaks, and the failures before
// the scan.
#include "xlsxload/XlsxLoadFixture.h"
#include "office/XlsxTestPackage.h"

#include "common/Proc.h"
#include <QDir>
#include <QMap>


namespace {

using namespace xlsxloadtest;

// Adds nothing to the fixture but a suite name of its own. The tests share one course: open the
// demonstration database, write a workbook, pass it with a customer editor to readInto, then
// compare the returned Run (error, text, ran, rowsRead, errors) with what the Customer table, the
// prompts and the annotated copy hold.
class ReadFromExcelTest : public XlsxLoadFixture {};

// Every caption of the customer fields the editor takes from a sheet.
const QStringList kCustomerCaptions = {"Name",     "Salutation", "First Name", "Last Name", "Company",     "Address",
                                       "City",     "Region",     "Postcode",   "Country",   "Phone",       "Mobile",
                                       "Business Phone 2", "Home Phone", "Fax", "E-mail",   "E-mail 2",    "E-mail 3",
                                       "E-mail 4", "Created",    "Salesperson", "Created By", "Price Level", "Notes",
                                       "Preferred Communication"};

// Keeps the order and number of the texts, so a data row built from the same list stands under its
// headings column by column.
QList<Cell> cellsOf(const QStringList& texts)
{
    QList<Cell> out;
    for (const QString& t : texts)
        out << Cell(t);
    return out;
}

// Each case writes a sheet from the full caption list less the ones left out, with one customer
// row, and checks both the question asked and whether the row was stored.
TEST_F(ReadFromExcelTest, HeadingsArePairedWithCaptionsAndOnlyMissingVisibleFieldsAreListed)
{
    // Fax is made hidden as the database opens, before any editor exists. The last case relies on
    // it: the sheet lacks Fax and still no question is asked.
    openDemo({"UPDATE ZuRez_Fields SET Visible = 0 WHERE Field = 'Fax'"});
    struct Case {
        const char* what;
        QStringList left;      // captions left out of the sheet
        // Compared as part of the whole prompt, so the order of the captions and the comma between
        // them count too.
        QString listed;        // the list in the question; empty when none is asked
        int answer;            // 1 OK, 2 Cancel
        // Declining is not an error: the load then ends with error 0 and ran false, and only this
        // flag tells it from a load that went through.
        bool ran;
    };
    const Case cases[] = {
        {"every heading matched", {}, QString(), 1, true},
        {"headings in another case", {}, QString(), 1, true},
        {"a visible field missing, go on", {"Company", "Region"}, "Company, Region", 1, true},
        {"a visible field missing, cancelled", {"Company"}, "Company", 2, false},
        {"only the hidden field missing", {"Fax"}, QString(), 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        QStringList headings;
        for (const QString& caption : kCustomerCaptions)
            if (!c.left.contains(caption))
                headings << (QLatin1String(c.what) == QLatin1String("headings in another case") ? caption.toUpper() : caption);
        const QString name = QStringLiteral("Heading Case %1").arg(++n);
        QList<Cell> row;
        // Only the name is filled; the other cells are blank, so the row can add one customer and
        // nothing else can fail it. The comparison ignores case because the second case writes the
        // heading as NAME, and its row would otherwise have no name.
        for (const QString& h : headings)
            row << (h.compare("Name", Qt::CaseInsensitive) == 0 ? Cell(name) : Cell());
        const QString path = book(QStringLiteral("headings%1.xlsx").arg(n), {cellsOf(headings), row});
        boxes().prompts.clear();
        // A case that asks nothing may leave its answer in the queue. Without this, a leftover 1
        // would be taken first in the cancelled case and let that load go on.
        boxes().answers.clear();
        boxes().answers.enqueue(c.answer);
        // Counted before each load, since the cases share one database and earlier ones have
        // already added their customers.
        const long before = count("SELECT COUNT(*) FROM Customer");
        const Run run = readInto(customerEditor(), path);
        ASSERT_EQ(run.error, 0) << c.what << " " << run.text.toStdString();
        EXPECT_EQ(run.ran, c.ran) << c.what;
        // Only the prompts about missing columns are looked at, so another message of the load
        // does not disturb the check.
        const QStringList questions = boxes().prompts.filter("were expected but not found");
        if (c.listed.isEmpty()) {
            EXPECT_TRUE(questions.isEmpty()) << c.what << ": " << promptsText().toStdString();
        } else {
            ASSERT_EQ(questions.size(), 1) << c.what;
            EXPECT_EQ(questions.first(), "The following columns were expected but not found in the spreadsheet\r\n" + c.listed +
                                             "\r\nWould you like to proceed ?")
                << c.what;
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + (c.ran ? 1 : 0)) << c.what;
        // No load can read -1 rows, so the value tells a declined load from one that ran over an
        // empty sheet.
        if (!c.ran) {
            EXPECT_EQ(run.rowsRead, -1) << "the counts stay untouched when the user declines";
        }
    }
}

// The bad row stands between two good ones, which shows that the load goes on after a failure. The
// copy made by the first load is then loaded itself, to show that its ErrTag column is found and
// not added twice.
TEST_F(ReadFromExcelTest, ATextInADateCellFailsItsRowWhichIsMarkedInTheCopyAndLaterRowsLoad)
{
    openDemo();
    // Bob's date stands in sheet row 3, column C, so the failing cell is C3. The sheet has three
    // columns, which makes the appended ErrTag column number 4.
    const QString path = book("people.xlsx", {{"Name", "City", "Created"},
                                              {"Ann Early", "Leeds", day(2024, 3, 5)},
                                              {"Bob Broken", "York", "next tuesday"},
                                              {"Cid Later", "Hull", day(2024, 3, 7)}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.rowsRead, 3);
    EXPECT_EQ(run.errors, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name IN ('Ann Early', 'Cid Later')"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Bob Broken'"), 0);
    // Dates are compared as serials, whole days from 30 December 1899: 5 March 2024 is 45356. A
    // time of day or a swap of day and month would change the number.
    EXPECT_EQ(scalar("SELECT CRDate FROM Customer WHERE Customer_Name = 'Ann Early'").toDate().serial,
              double(QDate(1899, 12, 30).daysTo(day(2024, 3, 5))));
    EXPECT_EQ(QFileInfo(path).lastModified().isValid(), true);

    const QString copy = dir.filePath("people - errors.xlsx");
    ASSERT_EQ(Clientbook::modLoad::LastErrorCopy(), copy);
    EXPECT_TRUE(boxes().prompts.contains("ErrTag column was not found and was appended as column #4\r\n"
                                         "You can use it after loading to filter records with errors."))
        << promptsText().toStdString();
    const QList<QStringList> values = valuesOf(copy);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0], QStringList({"Name", "City", "Created", "ErrTag"}));
    EXPECT_EQ(values[1], QStringList({"Ann Early", "Leeds", "05/03/2024", ""}));
    // The user's own cells must stand in the copy as typed, the wrong date included, so that it
    // can be corrected there. The error text is compared by its start only, which leaves the rest
    // of its wording free.
    EXPECT_EQ(values[2].mid(0, 3), QStringList({"Bob Broken", "York", "next tuesday"}));
    EXPECT_TRUE(values[2][3].startsWith("Invalid value in field Created")) << values[2][3].toStdString();
    EXPECT_EQ(values[3], QStringList({"Cid Later", "Hull", "07/03/2024", ""}));
    // The set must match exactly: neither the other cells of the failed row nor any cell of the
    // good rows may be red.
    EXPECT_EQ(redCellsOf(copy), QSet<QString>({"C3"}));
    // The workbook itself is never written.
    EXPECT_EQ(valuesOf(path)[0], QStringList({"Name", "City", "Created"}));

    // A second load of the copy finds its column and clears its old texts; its own copy is numbered
    // away from nothing, since "people - errors - errors.xlsx" does not exist yet.
    boxes().prompts.clear();
    // Ann and Cid were stored by the first load and are removed, so that the second load adds them
    // to a table without them. The class name is needed because the local variable run hides the
    // fixture's function of that name.
    RecordEditorFixture::run(QStringLiteral("DELETE FROM Customer WHERE Customer_Name IN ('Ann Early', 'Cid Later')"));
    const Run again = readInto(customerEditor(), copy);
    ASSERT_EQ(again.error, 0) << again.text.toStdString();
    EXPECT_EQ(again.errors, 1);
    EXPECT_TRUE(boxes().prompts.filter("ErrTag column was not found").isEmpty()) << promptsText().toStdString();
    const QString second = dir.filePath("people - errors - errors.xlsx");
    ASSERT_EQ(Clientbook::modLoad::LastErrorCopy(), second);
    const QList<QStringList> secondValues = valuesOf(second);
    ASSERT_EQ(secondValues.size(), 4);
    // Still four headings: the column found was used again, where a second one would make five.
    EXPECT_EQ(secondValues[0], QStringList({"Name", "City", "Created", "ErrTag"}));
    EXPECT_TRUE(secondValues[2][3].startsWith("Invalid value in field Created"));
    EXPECT_EQ(redCellsOf(second), QSet<QString>({"C3"}));
}

// Ann's city has exactly 50 characters and must load. Tom's has 32,000, too many for the field but
// fewer than a cell may hold, so it is the size of the field that refuses the row.
TEST_F(ReadFromExcelTest, ACellLongerThanItsFieldFailsItsRowAndIsNotStored)
{
    openDemo();
    // City holds 50 characters; a cell holds up to 32,767.
    const QString path = book("long.xlsx", {{"Name", "City"},
                                            {"Ann Fits", QString(50, QLatin1Char('c'))},
                                            {"Tom Toolong", QString(32000, QLatin1Char('t'))},
                                            {"Cid Later", "Hull"}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(run.rowsRead, 3);
    EXPECT_EQ(run.errors, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name IN ('Ann Fits', 'Cid Later')"), 2);
    // The long text is not cut to 50 characters and stored either: the whole row stays out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Tom Toolong'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Len(City) > 50"), 0);
    const QList<QStringList> values = valuesOf(dir.filePath("long - errors.xlsx"));
    ASSERT_EQ(values.size(), 4);
    // The sheet has two columns, so the appended error column has index 2. The value call gives an
    // empty text if the row is shorter, and the check then fails without stopping the program.
    EXPECT_EQ(values[2].value(2), "The field is too small to accept the amount of data you attempted to add.");
}

// Ann's note is exactly at the limit of 32,767 characters and Tom's is above it. Since the field
// takes any length, only the limit of the cell can fail a row here.
TEST_F(ReadFromExcelTest, ACellLongerThanACellHoldsIsRefusedAsItIsReadAndItsRowNotStored)
{
    openDemo();
    // Notes holds any length; a cell at most 32,767 characters: one of 40,000 (which no spreadsheet
    // program writes) fails its row as it is read, and nothing of that row is stored.
    xlsxtest::Book b;
    // Puts the text straight into the sheet's XML as an inline string. It is not escaped, so the
    // texts given must hold no ampersand or angle bracket.
    auto inlineCell = [](const char* ref, const std::string& text) {
        return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    b.sheets = {{"Sheet1", xlsxtest::sheetXml("<row r=\"1\">" + inlineCell("A1", "Name") + inlineCell("B1", "Notes") + "</row><row r=\"2\">" +
                                              inlineCell("A2", "Ann Fits") + inlineCell("B2", std::string(32767, 'n')) +
                                              "</row><row r=\"3\">" + inlineCell("A3", "Tom Toolong") + inlineCell("B3", std::string(40000, 't')) +
                                              "</row><row r=\"4\">" + inlineCell("A4", "Cid Later") + inlineCell("B4", "short") + "</row>")}};
    const QString path = dir.filePath("notes.xlsx");
    {
        // The block closes the file before the load opens it; otherwise part of the package might
        // still wait in the buffer.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xlsxtest::bookPackage(b));
    }
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(run.rowsRead, 3);
    EXPECT_EQ(run.errors, 1);
    // The length is checked as well as the name, so a note cut short on its way would show.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Ann Fits' AND Len(Notes) = 32767"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Cid Later'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Tom Toolong'"), 0);
    const QString copy = dir.filePath("notes - errors.xlsx");
    const QList<QStringList> values = valuesOf(copy);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[2].value(1), "") << "the refused cell stays blank in the copy";
    // The text has two parts: the message of a field that is too small, then the cell and the
    // limit it broke. B3 is the Notes column in sheet row 3, Tom's row.
    EXPECT_EQ(values[2].value(2), "The field is too small to accept the amount of data you attempted to add. The cell B3 holds more than "
                                  "the 32767 characters a cell can hold.");
    EXPECT_EQ(redCellsOf(copy), QSet<QString>({"B3"}));
}

// The heading is in lower case and stands between two data columns, so the column has to be found
// by name whatever its case and place.
TEST_F(ReadFromExcelTest, AnErrTagColumnOfTheSheetIsReusedAndItsOldTextsCleared)
{
    openDemo();
    // Dee's old error text holds END OF FILE, which in another column would end the rows. Were it
    // taken as the mark here, the load would stop at the first data row and read none of the
    // three.
    const QString path = book("tagged.xlsx", {{"Name", "errtag", "Created"},
                                              {"Dee One", "old text: END OF FILE", day(2024, 1, 2)},
                                              {"Eve Two", "old text two", "someday"},
                                              {"Fay Three", Cell(), day(2024, 1, 4)}});
    // A copy of that name exists already: the new one is numbered.
    book("tagged - errors.xlsx", {{"older copy"}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(run.rowsRead, 3) << "an old error text is no end mark";
    EXPECT_EQ(run.errors, 1);
    const QString copy = dir.filePath("tagged - errors (2).xlsx");
    ASSERT_EQ(Clientbook::modLoad::LastErrorCopy(), copy);
    EXPECT_TRUE(boxes().prompts.filter("ErrTag column was not found").isEmpty());
    const QList<QStringList> values = valuesOf(copy);
    ASSERT_EQ(values.size(), 4);
    // The column keeps its place and the spelling of its heading, and no fourth column is added.
    EXPECT_EQ(values[0], QStringList({"Name", "errtag", "Created"}));
    EXPECT_EQ(values[1], QStringList({"Dee One", "", "02/01/2024"}));
    EXPECT_TRUE(values[2][1].startsWith("Invalid value in field Created")) << values[2][1].toStdString();
    EXPECT_EQ(values[3], QStringList({"Fay Three", "", "04/01/2024"}));
    EXPECT_EQ(valuesOf(dir.filePath("tagged - errors.xlsx")), QList<QStringList>({{"older copy"}}));
}

// The sheet has no ErrTag column, yet neither the column's notice nor a copy may appear when all
// rows load.
TEST_F(ReadFromExcelTest, ALoadWithoutErrorsWritesNoCopy)
{
    openDemo();
    const QString path = book("clean.xlsx", {{"Name", "City"}, {"Gil Clean", "Bath"}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(run.errors, 0);
    EXPECT_TRUE(Clientbook::modLoad::LastErrorCopy().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("clean - errors.xlsx")));
    EXPECT_TRUE(boxes().prompts.filter("ErrTag").isEmpty()) << promptsText().toStdString();
}

// The workbook a load chose is remembered in the user's own settings; the program folder's settings,
// every user's defaults, stay as they were.
TEST_F(ReadFromExcelTest, TheChosenWorkbookIsRememberedInTheUsersOwnSettingsOnly)
{
    openDemo();
    // Both files get a known value first, so that a write to either one changes its bytes and
    // shows in the comparison below.
    for (const char* name : {"/Clientbook.INI", "/TBK.INI"}) {
        QFile f(program + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Clientbook]\r\nLoadWorkbook=/srv/shared/start.xlsx\r\n");
    }
    // Gives each settings file's content by its name. Comparing two such maps shows a file added,
    // removed or changed; one that cannot be read counts as empty.
    const auto iniFiles = [](const QString& folder) {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(folder).entryList({"*.INI", "*.ini"}, QDir::Files)) {
            QFile f(folder + "/" + name);
            files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        return files;
    };
    const auto before = iniFiles(program);
    const QString path = book("remembered.xlsx", {{"Name", "City"}, {"Ada Remembered", "Bath"}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(iniFiles(program), before);
    bool remembered = false;
    // Any settings file in the user's folder may hold the entry, as its name is not fixed here.
    // The path is compared in the bytes a file name has on disk.
    for (const QByteArray& text : iniFiles(Proc::UserDataFolder()))
        remembered = remembered || text.contains("LoadWorkbook=" + QFile::encodeName(path));
    EXPECT_TRUE(remembered) << Proc::UserDataFolder().toStdString();
}

// The mark replaces one cell of sheet row 4. Where it counts, rows 2 and 3 are read and the result
// is 2; where it does not, all four data rows load.
TEST_F(ReadFromExcelTest, TheEndMarkEndsTheRowsAndRowsReadCountsTheRowsAbove)
{
    openDemo();
    struct Case {
        const char* what;
        int column;    // 0 or 1: where the mark stands in row 4
        QString text;
        int rowsRead;  // of 4 data rows
    };
    const Case cases[] = {
        {"END OF FILE in the first cell", 0, "END OF FILE", 2},
        {"end of file inside a text of another cell", 1, "-- end of file --", 2},
        {"character 26 first in the first cell", 0, QString(QChar(26)) + "rest", 2},
        {"character 26 in another cell is no mark", 1, QString(QChar(26)) + "rest", 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // The space at the end closes the number, so the pattern for a case finds its own rows and
        // no other case's in the shared database.
        const QString tag = QStringLiteral("End Case %1 ").arg(n);
        QList<Cell> mark = {tag + "row 4", "Leeds"};
        // In the second column the mark leaves the customer's name whole, so that row would be
        // stored if the mark were missed.
        mark[c.column] = c.text;
        const QString path = book(QStringLiteral("end%1.xlsx").arg(n),
                                  {{"Name", "City"}, {tag + "row 2", "York"}, {tag + "row 3", "Hull"}, mark, {tag + "row 5", "Bath"}});
        const Run run = readInto(customerEditor(), path);
        ASSERT_EQ(run.error, 0) << c.what << " " << run.text.toStdString();
        EXPECT_TRUE(run.ran) << c.what;
        EXPECT_EQ(run.rowsRead, c.rowsRead) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE '%1*'").arg(tag)), c.rowsRead) << c.what;
        // Row 5 is looked up by itself to show that the reading ends at the mark; a load that
        // merely skipped the marked row would still store it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Name = '%1row 5'").arg(tag)), c.rowsRead == 4 ? 1 : 0)
            << c.what;
    }
}

TEST_F(ReadFromExcelTest, AUsedRangeRunningToThe256thColumnWithoutErrTagIsRefused)
{
    openDemo();
    struct Case {
        int columns;
        int error;
    };
    // The two widths stand on either side of the limit: 255 columns load, 256 are refused with
    // 18200.
    const Case cases[] = {{255, 0}, {256, 18200}};
    for (const Case& c : cases) {
        QList<Cell> headings = {"Name"};
        QList<Cell> row = {QStringLiteral("Wide %1").arg(c.columns)};
        for (int i = 2; i <= c.columns; ++i) {
            headings << QStringLiteral("Unknown %1").arg(i);
            row << Cell();
        }
        // The other cells of this row are blank after the name, so this value carries the data
        // row, and not just the headings, out to the last column.
        row[c.columns - 1] = "far right";
        // None of the Unknown headings is a caption, so visible fields are missing and the load
        // asks about them; 1 lets it go on.
        boxes().answers.enqueue(1);
        const Run run = readInto(customerEditor(), book(QStringLiteral("wide%1.xlsx").arg(c.columns), {headings, row}));
        EXPECT_EQ(run.error, c.error) << c.columns;
        if (c.error) {
            EXPECT_EQ(run.text, "Error (Clientbook Test was unable to determine where your data ends. Please delete blank columns "
                                "then try again.) occurred when talking to MS-Excel");
            EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Wide 256'"), 0);
        } else {
            EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Wide 255'"), 1);
        }
    }
}

// Thirty rows are written, in sheet rows 2 to 31, and each name carries the number of its sheet
// row. The number is padded to two digits because MAX compares names as text, where 9 would come
// after 21.
TEST_F(ReadFromExcelTest, StopDuringTheScanKeepsTheRowsBeforeItAndAnswersTrue)
{
    openDemo();
    Rows rows = {{"Name", "City"}};
    for (int i = 2; i <= 31; ++i)
        rows << QList<Cell>{QStringLiteral("Stopped Row %1").arg(i, 2, 10, QLatin1Char('0')), "Leeds"};
    const QString path = book("stop.xlsx", rows);
    // The stop is tied to the status text, not to time, so it falls at the same row in each run.
    // Sheet rows 2 to 21 are stored by then, which makes 20, and row 22 is not.
    wait->prefix = QStringLiteral("22 rows read");
    wait->stopAfter = 0;
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.rowsRead, 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Stopped Row *'"), 20);
    EXPECT_EQ(scalar("SELECT MAX(Customer_Name) FROM Customer WHERE Customer_Name LIKE 'Stopped Row *'").toString(), "Stopped Row 21");
}

TEST_F(ReadFromExcelTest, CellsHoldingTabsQuotesAndLineBreaksLandWholeInTheirFields)
{
    openDemo();
    // A tab, a quote or a line break would split a cell if rows passed through tab-separated text
    // unprotected. City stands after Notes in the sheet, so such a split would also push a wrong
    // value into it.
    const QString notes = "first\tsecond \"quoted\"\r\nnext line";
    const QString path = book("tabs.xlsx", {{"Name", "Notes", "City"},
                                            {"Tab \"Quote\" Ltd", notes, "Leeds"},
                                            {"Line\nBreak Ltd", "plain", "York"}});
    const Run run = readInto(customerEditor(), path);
    ASSERT_EQ(run.error, 0) << run.text.toStdString();
    EXPECT_EQ(run.errors, 0);
    EXPECT_EQ(scalar("SELECT Notes FROM Customer WHERE Customer_Name = 'Tab \"Quote\" Ltd'").toString(), notes);
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name = 'Tab \"Quote\" Ltd'").toString(), "Leeds");
    // The second customer is found by its note, because its name holds the line break under test;
    // the name is then compared whole.
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Notes = 'plain'").toString(), "York");
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Notes = 'plain'").toString(), "Line\nBreak Ltd");
}

TEST_F(ReadFromExcelTest, FailuresBeforeTheScanAndTheCancelledDialog)
{
    openDemo();
    const QString notBook = dir.filePath("not a workbook.xlsx");
    {
        QFile f(notBook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Name\tCity\r\nAnn\tLeeds\r\n");
    }
    // A workbook whose active tab is a chart sheet: no sheet of cells is open.
    const QString chartOnly = dir.filePath("chart.xlsx");
    {
        // The worksheet and its number are there for the chart's series to refer to. The first
        // sheet of a new workbook is the active one, so the chart sheet must be activated
        // explicitly. Closing writes the file and frees the workbook, and no pointer into it may
        // be used afterwards.
        lxw_workbook* wb = workbook_new(QFile::encodeName(chartOnly).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_number(ws, 0, 0, 1, nullptr);
        lxw_chartsheet* cs = workbook_add_chartsheet(wb, nullptr);
        lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
        chart_add_series(chart, nullptr, "=Sheet1!$A$1:$A$1");
        chartsheet_set_chart(cs, chart);
        chartsheet_activate(cs);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    struct Case {
        QString path;
        int error;
        QString text;  // the start of the description
    };
    // The order matters: the cancelled dialog comes last, after a choice of missing.xlsx, and the
    // check after the loop looks at what that last dialog offered.
    const Case cases[] = {
        {notBook, 18200, "Error ("},
        {chartOnly, 18200,
         "Error (Excel does not have any spreadsheets open\r\nThe active sheet of the workbook " + chartOnly +
             " is a chart.) occurred when talking to MS-Excel"},
        {dir.filePath("missing.xlsx"), 18200, "Error ("},
        {QString(), rt::errDialogCancel, QString()},
    };
    for (const Case& c : cases) {
        const Run run = readInto(customerEditor(), c.path);
        EXPECT_EQ(run.error, c.error) << c.path.toStdString();
        EXPECT_TRUE(run.text.startsWith(c.text)) << run.text.toStdString();
        // The start and the end of the message are fixed; between them stands the reason, which is
        // free for the file that is no workbook and the one that does not exist.
        if (c.error == 18200) {
            EXPECT_TRUE(run.text.endsWith(") occurred when talking to MS-Excel")) << run.text.toStdString();
        }
    }
    // The last workbook chosen is offered again.
    const auto& requests = host.fileDialog->requests;
    ASSERT_FALSE(requests.isEmpty());
    // This is the request of the cancelled case. It offers the name chosen just before, so a
    // workbook is remembered even when its load failed.
    EXPECT_EQ(requests.last().fileName, "missing.xlsx");
}

TEST_F(ReadFromExcelTest, AReplicaIsRefusedBeforeAnythingIsRead)
{
    openDemo({"UPDATE ZuRez_Parameters SET ParamValue='yes' WHERE ParamName='IsReplica'"});
    // The number of dialogs shown so far; finding it unchanged afterwards proves that the refusal
    // comes before the user is asked for a workbook.
    const int asked = host.fileDialog->requests.size();
    const Run run = readInto(customerEditor(), book("replica.xlsx", {{"Name"}, {"Replica Row"}}));
    EXPECT_EQ(run.error, 18503);
    EXPECT_EQ(run.text, "Adding records not allowed");
    EXPECT_EQ(host.fileDialog->requests.size(), asked) << "no workbook is asked for";
    // As no dialog was shown, an answer queued for it would still be waiting; it is dropped here.
    host.fileDialog->answers.clear();
}

}  // namespace
