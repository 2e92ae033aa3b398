// The load commands over a workbook file on a copy of the demonstration database: customers with and
// without the check for existing records, communications, sales in two stages through the work table
// (with and without sale items), the summaries' texts, and the work table gone when the command ends.
#include "xlsxload/XlsxLoadFixture.h"

#include "contacts/app/clsOperations.h"
#include "contacts/records/clsSheetLoad.h"
#include "contacts/records/modSheetLoads.h"
#include "platform/dao/SqliteBackend.h"
#include "support/DiskRoom.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

using namespace xlsxloadtest;
using Clientbook::modSheetLoads;

// Drives the sheet load commands end to end and compares the database, the message boxes and the
// annotated copy with what is expected. A test opens a fresh demonstration database, builds a
// workbook with book(), queues the answers to the boxes and the path for the file dialog, then
// runs the command through errorOf(), which turns a raised error into its number. Row counts are
// taken before and after, so the checks hold whatever the demonstration data contains. Queue the
// answers after openDemo(), because it empties both the prompts and the answers.
class SheetLoadCommandsTest : public XlsxLoadFixture {
protected:
    // Ten customer rows: five new, two with a text in the date cell, three matching stored customers by
    // name and postcode (the identifying fields).
    QString tenCustomers()
    {
        // The headings are sheet row 1, so the first customer is row 2. The new customers fill
        // rows 2 to 6, the bad dates stand in rows 7 and 10, and the stored customers in rows 8, 9
        // and 11. The tests' row numbers and red cells depend on this order.
        Rows rows = {{"Name", "Postcode", "City", "Created"}};
        // Customers without a postcode are passed over, since a match needs both name and
        // postcode; the ordering makes the choice the same on each run.
        const auto stored = QX_LibGlobals::QX_DB()->OpenRecordset(
            "SELECT Customer_Name, CPostCode FROM Customer WHERE CPostCode IS NOT NULL ORDER BY Customer", dao::dbOpenSnapshot);
        QList<QList<Cell>> existing;
        for (; !stored->Eof() && existing.size() < 3; stored->MoveNext())
            existing << QList<Cell>{stored->value(0).toString(), stored->value(1).toString(), "Leeds", day(2024, 2, 1)};
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot stand in a function that returns a QString.
        EXPECT_EQ(existing.size(), 3);
        for (int i = 1; i <= 5; ++i)
            rows << QList<Cell>{QStringLiteral("New Customer %1").arg(i), QStringLiteral("NC%1 1AA").arg(i), "York", day(2024, 2, i)};
        // A QString goes into the workbook as a text cell, so the load meets real text where a
        // date belongs; "32/13/2024" further down looks like a date but has no valid day or month.
        rows << QList<Cell>{"Bad Date One", "BD1 1AA", "Hull", "not a date"};
        rows << existing[0] << existing[1];
        rows << QList<Cell>{"Bad Date Two", "BD2 2AA", "Hull", "32/13/2024"};
        rows << existing[2];
        return book("ten.xlsx", rows);
    }
    // Reads the temporary schema, which SQLite keeps per connection, so the count covers only
    // tables made on the session's own connection. The pattern uses the Access wildcard *; the
    // sales test first creates a probe table to show that the count really finds such names, as a
    // plain 0 would prove little.
    long tempTables() { return count("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name LIKE 'TEMP_T*'"); }
};

TEST_F(SheetLoadCommandsTest, SummaryTexts)
{
    using K = modSheetLoads::Kind;
    struct Case {
        long processed, errors, added;
        K kind;
        bool firstOnly;
        QString text;
    };
    // The number of duplicates is not passed in but follows from the other counts: processed -
    // errors - added. In the second case 10 - 2 - 5 gives the 3 duplicated records, in the sale
    // items case with an error 2 - 1 - 0 gives 1. With firstOnly set, the sentence on added and
    // duplicated records is left out. The texts are compared exactly, including the space before
    // some line breaks and the endings without a full stop.
    const Case cases[] = {
        {4, 0, 4, K::Customers, false, "4 records were processed. No data errors were detected.\r\nAll records were added as new customers."},
        {10, 2, 5, K::Customers, false,
         "10 records were processed, 2 data errors were detected. \r\nLines with errors contain error description in the ErrTag "
         "column.\r\nOnly 5 records were added to the database, 3 records duplicated already existing ones.\r\n2 rows with errors "
         "were not loaded."},
        {3, 0, 3, K::Communications, false, "3 records were processed. No data errors were detected.\r\nAll records were added as new communications."},
        {3, 0, 1, K::Communications, false,
         "3 records were processed. No data errors were detected.\r\nOnly 1 records were added to the database, 2 records duplicated "
         "already existing communications."},
        {2, 0, 1, K::Sales, false,
         "2 records were processed. No data errors were detected.\r\nOnly 1 records were added to the database, 1 records duplicated "
         "already existing sales"},
        {2, 1, 0, K::SaleItems, false,
         "2 records were processed, 1 data errors were detected. \r\nLines with errors contain error description in the ErrTag "
         "column.\r\nOnly 0 records were added to the database, 1 records duplicated already existing sale items\r\n1 row with "
         "errors was not loaded."},
        {2, 0, 2, K::SaleItems, false, "2 records were processed. No data errors were detected.\r\nAll records were added as new sales."},
        {5, 1, 0, K::Sales, true,
         "5 records were processed, 1 data errors were detected. \r\nLines with errors contain error description in the ErrTag "
         "column.\r\n1 row with errors was not loaded."},
    };
    // No list of rows is passed here, so the sentence on refused rows ends after the count.
    for (const Case& c : cases)
        EXPECT_EQ(modSheetLoads::Summary(c.processed, c.errors, c.added, c.kind, c.firstOnly), c.text);

    // With rows refused, what was added and what was not, the refused rows named (the first twenty).
    QList<int> many;
    // Rows 2 to 23 are 22 rows, two over the twenty that are named: the text lists 2 to 21 and
    // closes with "and 2 more".
    for (int r = 2; r <= 23; ++r)
        many << r;
    struct Named {
        long processed, errors, added;
        K kind;
        QList<int> rows;
        QString ending;
    };
    // In each case added equals processed - errors (30 - 9 = 21, 4 - 1 = 3, 40 - 22 = 18), so
    // there are no duplicates and the wording is "All records without errors".
    const Named named[] = {
        {30, 9, 21, K::SaleItems, {3, 5, 8, 9, 11, 14, 20, 21, 30},
         "All records without errors were added as new sales.\r\n9 rows with errors were not loaded: rows 3, 5, 8, 9, 11, 14, 20, 21, 30."},
        {4, 1, 3, K::Communications, {4}, "All records without errors were added as new communications.\r\n1 row with errors was not loaded: row 4."},
        {40, 22, 18, K::Customers, many,
         "All records without errors were added as new customers.\r\n22 rows with errors were not loaded: rows 2, 3, 4, 5, 6, 7, 8, 9, "
         "10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 and 2 more."},
    };
    for (const Named& c : named) {
        const QString text = modSheetLoads::Summary(c.processed, c.errors, c.added, c.kind, false, c.rows);
        // Matching from "column." on shows that the ending follows the ErrTag sentence directly,
        // with nothing in between.
        EXPECT_TRUE(text.endsWith("column.\r\n" + c.ending)) << text.toStdString();
    }
}

TEST_F(SheetLoadCommandsTest, TenCustomersWithTwoBadAndThreeStoredAlreadyByTheAnswerToTheDuplicateQuestion)
{
    struct Case {
        const char* what;
        int answer;  // to the duplicate question: 6 Yes, 7 No
        long added;
        QString ending;
        int pickers;
    };
    // Ten rows less the two bad dates leave eight. With Yes the three stored customers each bring
    // up the picker, which keeps the stored record, so 8 - 3 = 5 are added; with No nothing is
    // compared and all eight go in.
    const Case cases[] = {
        {"Yes: stored ones kept", 6, 5, "Only 5 records were added to the database, 3 records duplicated already existing ones.", 3},
        {"No: every good row new", 7, 8, "All records without errors were added as new customers.", 0},
    };
    for (const Case& c : cases) {
        // Each case needs its own database: customers added by the first pass would count as
        // existing ones in the next.
        openDemo();
        const QString path = tenCustomers();
        const long before = count("SELECT COUNT(*) FROM Customer");
        // The counter is static and carries over between the cases, while SetUp resets it only
        // once per test.
        KeepStoredPicker::shown = 0;
        boxes().answers.enqueue(c.answer);
        choose(path);
        ASSERT_EQ(errorOf("LoadCustomers"), 0) << c.what << " " << lastError.toStdString();
        // The duplicate question and the closing summary must be two separate boxes, as the checks
        // below read the first and the last.
        ASSERT_GE(boxes().prompts.size(), 2) << c.what;
        EXPECT_EQ(boxes().prompts.first(), "Would you like the system to check if the records being loaded already exist in the "
                                           "database, \r\nbased on unique identifier specified in Set-up -> Fields, duplicates and "
                                           "exports... -> Fields that match duplicates ?")
            << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + c.added) << c.what;
        EXPECT_EQ(KeepStoredPicker::shown, c.pickers) << c.what;
        const QString copy = dir.filePath("ten - errors.xlsx");
        EXPECT_EQ(lastPrompt(), "10 records were processed, 2 data errors were detected. \r\nLines with errors contain error "
                                "description in the ErrTag column.\r\n" +
                                    c.ending + "\r\n2 rows with errors were not loaded: rows 7, 10.\r\nThe rows with errors are marked in " + copy)
            << c.what;
        // Created is the fourth column, so the bad dates of rows 7 and 10 are D7 and D10.
        // Comparing the whole set also shows that no other cell was turned red.
        EXPECT_EQ(redCellsOf(copy), QSet<QString>({"D7", "D10"})) << c.what;
        // Both cases use the same file name; with this copy removed, the next case can only read
        // one that its own load wrote.
        QFile::remove(copy);
        session->CloseSession();
    }
}

// The sample workbook shipped beside the demonstration database has the headings the load reads (the
// fields' captions): every row loads whole, and only the fields the sample leaves out are named as missing.
TEST_F(SheetLoadCommandsTest, TheShippedSampleWorkbookLoadsItsTenCustomers)
{
    openDemo();
    const QString path = dir.filePath(QStringLiteral("customers.xlsx"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Database/customers.xlsx"), path));
    const long before = count("SELECT COUNT(*) FROM Customer");
    boxes().answers.enqueue(7);  // no check for existing records
    boxes().answers.enqueue(1);  // go on without the fields the sample leaves out
    choose(path);
    ASSERT_EQ(errorOf("LoadCustomers"), 0) << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + 10) << promptsText().toStdString();
    ASSERT_GE(boxes().prompts.size(), 2);
    // The first box is the duplicate question, so the list of missing columns is the second.
    const QString missing = boxes().prompts.value(1);
    EXPECT_TRUE(missing.startsWith("The following columns were expected but not found")) << missing.toStdString();
    // The message is cut at line breaks and commas so that whole captions are compared; a plain
    // text search for "Name" would also hit a longer caption containing it.
    for (const char* caption : {"Name", "Postcode", "Salutation", "E-mail", "Notes"})
        EXPECT_FALSE(missing.split(QRegularExpression("\\r\\n|, ")).contains(QLatin1String(caption))) << caption << " " << missing.toStdString();
    // One known row is looked up to show that the values reached their own fields and that the
    // date cell was accepted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'Harrowgate Nurseries' AND CPostCode = 'BS35 2QT' "
                    "AND CRDate IS NOT NULL"),
              1);
    EXPECT_TRUE(lastPrompt().contains("All records were added as new customers.")) << lastPrompt().toStdString();
}

TEST_F(SheetLoadCommandsTest, CancelOfTheDuplicateQuestionLoadsNothing)
{
    openDemo();
    const QString path = tenCustomers();
    const long before = count("SELECT COUNT(*) FROM Customer");
    // 2 is the Cancel button; the command reports it as error 18000, the same number as a stop
    // from the wait window.
    boxes().answers.enqueue(2);
    choose(path);
    EXPECT_EQ(errorOf("LoadCustomers"), 18000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before);
    // Drops the queued path, whether or not the load got as far as asking for a file.
    host.fileDialog->answers.clear();
}

TEST_F(SheetLoadCommandsTest, CommunicationsFindTheirCustomerByName)
{
    openDemo();
    const QString name = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
    const long before = count("SELECT COUNT(*) FROM Communication");
    // The customer is given by name only. The unknown name is in the last row, sheet row 4, so the
    // two good rows before it must be stored despite the error.
    choose(book("comms.xlsx", {{"Name", "Date", "Type", "Subject"},
                               {name, day(2024, 4, 1), "Call", "Sheet call one"},
                               {name, day(2024, 4, 2), "Call", "Sheet call two"},
                               {"Nobody Of This Name", day(2024, 4, 3), "Call", "Sheet call three"}}));
    ASSERT_EQ(errorOf("LoadComms"), 0) << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), before + 2);
    EXPECT_TRUE(lastPrompt().startsWith("3 records were processed, 1 data errors were detected. \r\n")) << lastPrompt().toStdString();
    EXPECT_TRUE(lastPrompt().contains("\r\nAll records without errors were added as new communications.\r\n1 row with errors was not "
                                      "loaded: row 4.\r\n"))
        << lastPrompt().toStdString();
    const QList<QStringList> values = valuesOf(dir.filePath("comms - errors.xlsx"));
    ASSERT_EQ(values.size(), 4);
    // Indexes start at 0: values[3] is sheet row 4, and [4] is the column after the four that were
    // loaded, where the error description is written.
    EXPECT_EQ(values[3][4], "Customer is not in database");
}

TEST_F(SheetLoadCommandsTest, ADiskThatFillsStopsTheLoadNamingTheFileAndTheRowsStored)
{
    openDemo();
    const QString name = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
    const long before = count("SELECT COUNT(*) FROM Communication");
    constexpr int kRows = 150;
    const QString details(3000, QLatin1Char('d'));
    Rows rows = {{"Name", "Date", "Type", "Subject", "Details"}};
    // The day is 1 + i % 28, which stays between 1 and 28 and is valid for any i; the numbered
    // subject keeps the rows distinct.
    for (int i = 1; i <= kRows; ++i)
        rows << QList<Cell>{name, day(2024, 4, 1 + i % 28), "Call", QStringLiteral("Full disk %1").arg(i), details};
    choose(book("full.xlsx", rows));
    auto* backend = dynamic_cast<dao::SqliteBackend*>(QX_LibGlobals::QX_DB()->backend().get());
    ASSERT_TRUE(backend);
    // The details alone come to 150 * 3000 = 450,000 characters and the room asked for is a third
    // of that, 150,000, so the disk must fill partway through the load.
    ASSERT_TRUE(diskroom::leaveRoom(backend->handle(), dbPath, kRows * 3000 / 3));
    const int kept = Clientbook::clsSheetLoad::BatchMs;
    Clientbook::clsSheetLoad::BatchMs = 0;  // a commit a row: what was stored is known to the row
    const int error = errorOf("LoadComms");
    // BatchMs is static and shared with later tests, so it is put back straight after the command,
    // before any check can end the test early.
    Clientbook::clsSheetLoad::BatchMs = kept;
    const long stored = count("SELECT COUNT(*) FROM Communication") - before;
    EXPECT_EQ(error, 3026) << lastError.toStdString();
    EXPECT_TRUE(lastError.contains(QFileInfo(dbPath).fileName()) && lastError.contains("the disk is full")) << lastError.toStdString();
    // Row 1 is the headings: the rows before row stored + 2 are stored.
    EXPECT_TRUE(lastError.contains(QStringLiteral(": %1 records were stored, those of the rows before row %2").arg(stored).arg(stored + 2)))
        << lastError.toStdString();
    // Together the two bounds prove that the failure came in the middle of the load, neither
    // before the first record nor after the last.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kRows);
    // A record that was cut off would show up here with missing or shortened details; the stored
    // ones must be whole.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject LIKE 'Full disk *' AND (Com_Details IS NULL OR length(Com_Details) < 3000)"), 0);
    EXPECT_EQ(diskroom::integrity(backend->handle(), dbPath), "ok");
    ASSERT_TRUE(diskroom::leaveRoom(backend->handle(), dbPath, -1));
}

TEST_F(SheetLoadCommandsTest, SalesGoThroughTheWorkTableIntoSalesAndItems)
{
    struct Case {
        const char* what;
        QStringList statements;
        QString counted;
        long added;
        QString ending;
    };
    // Removing SaleItem from ZuRez_DBObjects makes the same command load sales only. The count to
    // watch changes with it: two rows give two items in the first case and two sales in the
    // second.
    const Case cases[] = {
        {"with sale items: two items of one sale", {}, "SaleItem", 2, "All records were added as new sales."},
        {"without sale items: sales only",
         {"DELETE FROM ZuRez_DBObjects WHERE dbObject = 'SaleItem'"}, "Sale", 2, "All records were added as new sales."},
    };
    for (const Case& c : cases) {
        openDemo(c.statements);
        // The count sees a temporary table of the connection.
        RecordEditorFixture::run("CREATE TEMP TABLE TEMP_T_probe (x INTEGER)");
        ASSERT_EQ(tempTables(), 1);
        RecordEditorFixture::run("DROP TABLE TEMP_T_probe");
        const QString name = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
        const long product = count("SELECT MIN(Product) FROM Product");
        const long sales = count("SELECT COUNT(*) FROM Sale");
        const long before = count("SELECT COUNT(*) FROM " + c.counted);
        const bool items = c.counted == "SaleItem";
        Rows rows = {{"Name", "Sale Date", "Sale Status", "Salesperson"}};
        if (items)
            rows[0] << "Product" << "Quantity";
        // With items both rows share customer, date, status and salesperson, so they form one
        // sale; without items the salesperson differs ("ann" and "joe"), which makes two sales.
        rows << QList<Cell>{name, day(2024, 6, 1), "Sale", items ? "joe" : "ann"};
        rows << QList<Cell>{name, day(2024, 6, 1), "Sale", "joe"};
        if (items) {
            // The cast matters because book() writes a number cell only for a double or an int.
            rows[1] << double(product) << 2.0;
            rows[2] << double(product) << 5.0;
        }
        choose(book("sales.xlsx", rows));
        ASSERT_EQ(errorOf("LoadSales"), 0) << c.what << " " << lastError.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + c.counted), before + c.added) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), sales + (items ? 1 : 2)) << c.what;
        EXPECT_EQ(lastPrompt(), "2 records were processed. No data errors were detected.\r\n" + c.ending) << c.what;
        EXPECT_EQ(tempTables(), 0) << c.what << ": the work table is dropped";
        if (items) {
            // The highest Sale is the one just added; 2 + 5 = 7 shows that both items hang on that
            // one sale.
            EXPECT_EQ(scalar("SELECT SUM(Qty) FROM SaleItem WHERE Sale = (SELECT MAX(Sale) FROM Sale)").toDouble(), 7.0);
        }
        session->CloseSession();
    }
}

TEST_F(SheetLoadCommandsTest, TheWorkTableIsDroppedAfterAStopOrAFailure)
{
    openDemo({"DELETE FROM ZuRez_DBObjects WHERE dbObject = 'SaleItem'"});
    const QString name = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
    Rows rows = {{"Name", "Sale Date", "Sale Status"}};
    // Each row has its own date and so becomes a sale of its own, which lets the number of sales
    // tell how many rows were done.
    for (int i = 0; i < 15; ++i)
        rows << QList<Cell>{name, day(2024, 7, 1 + i), "Sale"};
    const QString path = book("sales stop.xlsx", rows);
    struct Case {
        const char* what;
        QString stopAt;
        int answer;  // to the question about missing columns
        int error;
        long added;
    };
    const Case cases[] = {
        {"stop while re-formatting: the sales re-formatted before it stay", "Re-formatting line 11", 1, 18000, 11},
        {"missing columns declined", QString(), 2, 0, 0},
    };
    for (const Case& c : cases) {
        // The database is opened once for both cases, so the count is taken afresh: the sales kept
        // by the first case are still there in the second.
        const long sales = count("SELECT COUNT(*) FROM Sale");
        wait->prefix = c.stopAt.isEmpty() ? QStringLiteral("no stop") : c.stopAt;
        wait->stopAfter = c.stopAt.isEmpty() ? -1 : 0;
        // The first case leaves the stop request set; it has to be cleared or it could carry over
        // into the next load.
        wait->stop = false;
        long during = -1;  // temporary tables while the rows are re-formatted
        // Each status overwrites the value, so it holds the count at the last status shown; -1
        // would mean that no status came at all.
        wait->onStatus = [&] { during = tempTables(); };
        boxes().answers.enqueue(c.answer);
        choose(path);
        EXPECT_EQ(errorOf("LoadSales"), c.error) << c.what << " " << lastError.toStdString();
        EXPECT_EQ(tempTables(), 0) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), sales + c.added) << c.what;
        if (!c.stopAt.isEmpty()) {
            EXPECT_EQ(during, 1) << "the work table lives in the connection's temporary schema";
        }
    }
    // The callback refers to a variable of the loop body that no longer exists here, so it must be
    // gone before anything else shows a status.
    wait->onStatus = nullptr;
}

TEST_F(SheetLoadCommandsTest, TheOlderOneStageSalesLoadGroupsConsecutiveRowsAndReportsTheFirstPartOnly)
{
    openDemo();
    const QString name = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
    const long product = count("SELECT MIN(Product) FROM Product");
    const long sales = count("SELECT COUNT(*) FROM Sale");
    const long items = count("SELECT COUNT(*) FROM SaleItem");
    // The first two rows agree in customer, date and status and become one sale with two items;
    // the new date in the third row starts a second sale. That gives 2 sales and 3 items.
    choose(book("sales1.xlsx", {{"Name", "Sale Date", "Sale Status", "Product", "Quantity"},
                                {name, day(2024, 8, 1), "Sale", double(product), 1.0},
                                {name, day(2024, 8, 1), "Sale", double(product), 3.0},
                                {name, day(2024, 8, 2), "Sale", double(product), 4.0}}));
    // Called on the object directly, not through errorOf(), so a raised error would fail the test
    // as an uncaught exception.
    Clientbook::clsOperations::create()->LoadSales1();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), sales + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SaleItem"), items + 3);
    // The text stops after the first sentence: nothing is said of added or duplicated records,
    // although all three rows were stored.
    EXPECT_EQ(lastPrompt(), "3 records were processed. No data errors were detected.");
}

TEST_F(SheetLoadCommandsTest, DatabasesWithoutTheTablesRefuseTheLoads)
{
    // No workbook is queued, since both commands are expected to refuse because of the database's
    // object list alone. Each has its own text under the shared number 18788.
    openDemo({"DELETE FROM ZuRez_DBObjects WHERE dbObject IN ('Communication', 'Sale', 'SaleItem')"});
    EXPECT_EQ(errorOf("LoadComms"), 18788);
    EXPECT_EQ(lastError, "This database is not configured to load and store client communications");
    EXPECT_EQ(errorOf("LoadSales"), 18788);
    EXPECT_EQ(lastError, "This database is not configured to load and store sales");
}

}  // namespace
