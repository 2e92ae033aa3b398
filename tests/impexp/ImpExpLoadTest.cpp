// The import command object on a copy of the demonstration database: set-up from a text file (its
// files left in place, the headings listed for the mapping screen), the mapped load with parents
// copied first and their keys handed down, a second load updating, the refusals of the map, the
// failure count and its limit, a replica, a load before any set-up, and a contacts folder end to end
// (with a file too large to read beside a good one).
#include "impexp/ImpExpFixture.h"

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "contacts/records/ImpExpLoad.h"
#include "contacts/records/RecordValues.h"
#include "import/ImpExp.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/office/VCardReader.h"
#include "platform/runtime/HostServices.h"
#include <QFile>
#include <cmath>
#include <sqlite3.h>

using Clientbook::ImpExp;
namespace RecordValues = Clientbook::RecordValues;

namespace {

class ImpExpLoadTest : public ImpExpFixture {
protected:
    // FieldMapFromText over one comma-separated file with a heading row, for the named map.
    bool setUpText(const QString& file, const QString& map)
    {
        return impExp(QStringLiteral("FieldMapFromText"),
                      QStringLiteral("(\"") + file + QStringLiteral("\"), (Map=\"") + map + QStringLiteral("\", TxtDelimiter=2, firstRowHeadings=True)"));
    }
    QStringList headingRows() const
    {
        QStringList rows;
        const auto table = ImpExp::HeadingsTable();
        if (!table)
            return {QStringLiteral("<no table>")};
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT ExtField FROM ") + DB_Object::sqlName(table->Name()),
                                                             dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext())
            rows << r->value(0).toString();
        return rows;
    }
    // The values of the first column of an enquiry's rows, sorted.
    QStringList enquired(const QString& enquiry)
    {
        auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
        std::shared_ptr<DB_Object> query;
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Query"), OP_Expressions::create(), query, false);
        const auto q = std::dynamic_pointer_cast<DB_Query>(query);
        if (!q)
            return {QStringLiteral("<no query>")};
        QStringList values;
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(q->sql(), dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext())
            values << r->value(0).toString();
        values.sort();
        return values;
    }
    // The final message's lines: the counts, then each failed record.
    QStringList alertLines() const { return lastAlert().split(QStringLiteral("\r\n")); }
    // Three contacts of one new customer; the Contact rows of the map come first.
    void contactsMap(const QString& map)
    {
        mapRow(map, "Contact", "Contact_Name", "Contact");
        mapRow(map, "Contact", "Phone", "Direct Line");
        mapRow(map, "Customer", "Customer_Name", "Customer Name");
        mapRow(map, "Customer", "CPostCode", "Post Code");
        mapRow(map, "Customer", "City", "Town");
        mapRow(map, "Customer", "Salesperson", QString(), "anne");
    }
    static QByteArray threeContacts(const char* phone)
    {
        return QByteArray("Customer Name,Post Code,Town,Contact,Direct Line\r\n") +
               "Zeta Widgets,ZZ9 9ZZ,Leeds,Alma Quist," + phone + "\r\n" +
               "Zeta Widgets,ZZ9 9ZZ,Leeds,Bruno Quist,0113 000 0002\r\n" + "Zeta Widgets,ZZ9 9ZZ,Leeds,Carla Quist,0113 000 0003\r\n";
    }
};

TEST_F(ImpExpLoadTest, TextSetUpListsItsHeadingsLeavesItsFilesAndTheLoadCopiesParentsFirst)
{
    const QString file = writeFile("in/zeta.csv", threeContacts("0113 000 0001"));
    EXPECT_FALSE(setUpText(file, "Zeta")) << "False: the framework leaves the input files in place";
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(headingRows(), QStringList({"Customer Name", "Post Code", "Town", "Contact", "Direct Line"}));
    const auto rule = std::dynamic_pointer_cast<QX_QR_Table2>(QX_LibGlobals::QX_QueryRules()->item("ExtFieldList"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->dbObj(), ImpExp::HeadingsTable()) << "the rule lists the headings just read";
    // An enquiry on ExtField, as the mapping screen's value list makes it, gives the headings.
    EXPECT_EQ(enquired("get (ExtField) @()"), QStringList({"Contact", "Customer Name", "Direct Line", "Post Code", "Town"}));
    EXPECT_EQ(ImpExp::RememberedSourceClass(), "Zant_Import.RS_Files");
    ASSERT_FALSE(sent->sent.isEmpty());
    EXPECT_EQ(sent->sent.last(), "ExecNoParam [MnuDisplayFieldMap, (Map=\"Zeta\", TxtDelimiter=2, firstRowHeadings=Yes)]");

    contactsMap("Zeta");
    const int customers = count("SELECT COUNT(*) FROM Customer");
    const int contacts = count("SELECT COUNT(*) FROM Contact");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(lastAlert(), "Processed 3 records, encountered no errors");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers + 1) << "one customer for three rows";
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact"), contacts + 3);
    const int key = count("SELECT Customer FROM Customer WHERE Customer_Name='Zeta Widgets'");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contact WHERE Customer=%1 AND Contact_Name LIKE '*Quist'").arg(key)), 3)
        << "each contact carries its customer's key";
    EXPECT_EQ(scalar("SELECT Salesperson FROM Customer WHERE Customer_Name='Zeta Widgets'").toString(), "anne") << "the map's default";
    EXPECT_TRUE(sent->sent.contains("cmdRefreshEntity [Customer]"));
    EXPECT_TRUE(sent->sent.contains("cmdRefreshEntity [Contact]"));

    // The same file again, one value changed: the records are found and updated, none added.
    writeFile("in/zeta.csv", threeContacts("0113 999 9999"));
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact"), contacts + 3);
    EXPECT_EQ(scalar("SELECT Phone FROM Contact WHERE Contact_Name='Alma Quist'").toString(), "0113 999 9999");
}

TEST_F(ImpExpLoadTest, MapsThatNameNothingLoadableStopWithTheirMessages)
{
    const QString file = writeFile("in/a.csv", "Name,When\r\nAnn,2024-01-01\r\n");
    const QString headingsOnly = writeFile("in/empty.csv", "Name,When\r\n");
    // Rows the database objects lack, among them entity and field texts that are no names at all:
    // passed over and logged, never written into a statement.
    mapRow("Bad", "Customer", "NoSuchField", "Name");
    mapRow("Bad", "NoSuchEntity", "Customer_Name", "Name");
    mapRow("Bad", "Customer; DROP TABLE Contact; --", "Customer_Name", "Name");
    mapRow("Bad", "Customer", "Customer_Name] FROM Contact; --", "Name");
    mapRow("Unfed", "Customer", "Customer_Name", "Not A Heading");
    mapRow("Fine", "Customer", "Customer_Name", "Name");
    struct Case {
        QString file, map;
        int number;
        QString text;
    };
    const QList<Case> cases = {
        {file, "Bad", 18500, "Please map at least one field before performing data load."},
        {file, "Nothing", 18500, "Please map at least one field before performing data load."},
        {file, "Unfed", 18500, "The mapping you entered does not correspond the data in file being imported."},
        {headingsOnly, "Fine", 18500, "No data found"},
    };
    for (const Case& c : cases) {
        setUpText(c.file, c.map);
        EXPECT_EQ(errorOf([&] { impExp("LoadFromLastSource"); }), c.number) << c.map.toStdString();
        EXPECT_EQ(lastError, c.text) << c.map.toStdString();
    }
    EXPECT_GT(count("SELECT COUNT(*) FROM Contact"), 0);

    // A file holding a byte-order mark alone is empty: its set-up, and a load after the file was
    // emptied so, find no data.
    const QString marked = writeFile("in/marked.csv", "\xEF\xBB\xBF");
    EXPECT_EQ(errorOf([&] { setUpText(marked, "Fine"); }), 18500);
    EXPECT_EQ(lastError, "No data found");
    setUpText(file, "Fine");
    writeFile("in/a.csv", "\xEF\xBB\xBF");
    EXPECT_EQ(errorOf([&] { impExp("LoadFromLastSource"); }), 18500);
    EXPECT_EQ(lastError, "No data found");
}

TEST_F(ImpExpLoadTest, BadValuesCountAsFailuresAndTheHundredAndFirstStopsTheLoad)
{
    mapRow("Dates", "Customer", "Customer_Name", "Name");
    mapRow("Dates", "Customer", "CRDate", "Created");
    auto rows = [](int bad) {
        QByteArray text = "Name,Created\r\n";
        text += "Good One,2024-02-03\r\n";
        for (int i = 0; i < bad; ++i)
            text += "Bad " + QByteArray::number(i) + ",not a date\r\n";
        return text;
    };
    setUpText(writeFile("in/one.csv", rows(1)), "Dates");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(alertLines(), QStringList({"Processed 2 records, encountered 1 errors",
                                         "Record 2: column 2 \"Created\" (" + QX_LibGlobals::QX_Fields()->item("CRDate")->Caption() +
                                             "): Invalid date or time format"}))
        << "a bad date is a failure, not a silent loss";
    // The rest of the row is kept; the refused date gives nothing, so the new record keeps its default.
    EXPECT_EQ(std::floor(scalar("SELECT CRDate FROM Customer WHERE Customer_Name='Bad 0'").toDate().serial),
              std::floor(rt::HostServices::clock().now().serial));

    setUpText(writeFile("in/hundred.csv", rows(100)), "Dates");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(alertLines().value(0), "Processed 101 records, encountered 100 errors");
    EXPECT_EQ(alertLines().size(), 12) << "the first ten failures, then how many more the log holds";
    EXPECT_EQ(alertLines().value(11), "and 90 more in the log file");

    const int customers = count("SELECT COUNT(*) FROM Customer");
    setUpText(writeFile("in/more.csv", rows(101)), "Dates");
    EXPECT_EQ(errorOf([&] { impExp("LoadFromLastSource"); }), 18600);
    // The stop names the record it stopped at and says that nothing was loaded.
    EXPECT_TRUE(lastError.endsWith(" - more than 100 errors encountered; the load stopped at record 102 and nothing was loaded"))
        << lastError.toStdString();
    EXPECT_TRUE(lastError.contains("Invalid date or time format")) << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers) << "nothing copied";
}

TEST_F(ImpExpLoadTest, AValueLongerThanItsFieldFailsItsRecordAndIsNotStored)
{
    // City holds 50 characters: one character more fails the record, a value of a megabyte as well;
    // the rest of each row is kept, as for other bad values.
    mapRow("Long", "Customer", "Customer_Name", "Name");
    mapRow("Long", "Customer", "City", "Town");
    mapRow("Long", "Customer", "CPostCode", "Post Code");
    const QByteArray fits50(50, 'c'), over50(51, 'c'), huge(1 << 20, 'h');
    setUpText(writeFile("in/long.csv", "Name,Town,Post Code\r\n"
                                       "Long Fits," + fits50 + ",LF1\r\n"
                                       "Long Town," + over50 + ",LT1\r\n"
                                       "Long Huge," + huge + ",LH1\r\n"),
              "Long");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(alertLines().value(0), "Processed 3 records, encountered 2 errors");
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='Long Fits'").toString(), QString::fromLatin1(fits50));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE CPostCode IN ('LT1', 'LH1') AND City IS NULL"), 2) << "the rest of the row kept";
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Len(City) > 50"), 0);
    EXPECT_TRUE(logText().contains("ImpExp::LoadData ERROR 18600 in line 2: column 2 \"Town\" (City): a text of 51 characters does not "
                                   "fit the 50 characters the field holds; not stored"))
        << logText().right(2000).toStdString();
}

// Names longer than the 100 characters the field holds, each different: no record is matched without
// its name (they became one customer "unknown", each replacing the one before), none is loaded, and the
// message names each record and column that did not fit; the shorter rows load as before.
TEST_F(ImpExpLoadTest, NamesTooLongForTheirFieldAreNamedAndNeverMergedIntoOneRecord)
{
    mapRow("Names", "Customer", "Customer_Name", "Name");
    mapRow("Names", "Customer", "City", "Town");
    const QByteArray longName(101, 'n');
    const QByteArray longCity(60, 'c');
    setUpText(writeFile("in/names.csv", "Name,Town\r\n"
                                        "Short Name One,Leeds\r\n" +
                                            longName + " Alpha,York\r\n" + longName + " Beta,Hull\r\n" + longName + " Gamma,Ripon\r\n" +
                                            "Short Name Two," + longCity + "\r\n"),
              "Names");
    const int customers = count("SELECT COUNT(*) FROM Customer");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    const QString name = QX_LibGlobals::QX_Fields()->item("Customer_Name")->Caption();
    const QString notLoaded = "\" (" + name + "): a text of %1 characters does not fit the 100 characters the field holds; not stored; "
                                              "the record was not loaded, since the value identifies its record";
    EXPECT_EQ(alertLines(), QStringList({"Processed 2 records, encountered 4 errors",
                                         "Record 2: column 1 \"Name" + notLoaded.arg(107),
                                         "Record 3: column 1 \"Name" + notLoaded.arg(106),
                                         "Record 4: column 1 \"Name" + notLoaded.arg(107),
                                         "Record 5: column 2 \"Town\" (City): a text of 60 characters does not fit the 50 characters the "
                                         "field holds; not stored"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), customers + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE City IN ('York', 'Hull', 'Ripon') OR Customer_Name = 'unknown'"), 0);
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='Short Name One'").toString(), "Leeds");
    EXPECT_TRUE(scalar("SELECT City FROM Customer WHERE Customer_Name='Short Name Two'").isNull()) << "the rest of the row kept";
    EXPECT_TRUE(logText().contains("ImpExp::LoadData ERROR 18600 in line 3: column 1 \"Name" + notLoaded.arg(106)))
        << logText().right(2000).toStdString();
}

// Rows without any name are named "unknown" and each added: they are no one record, and are not
// matched by the made-up name to each other or to a stored "unknown".
TEST_F(ImpExpLoadTest, RowsWithoutANameAreAddedEachNotMatchedByTheMadeUpName)
{
    mapRow("NoNames", "Customer", "Customer_Name", "Name");
    mapRow("NoNames", "Customer", "City", "Town");
    setUpText(writeFile("in/nonames.csv", "Name,Town\r\n,Skipton\r\n,Settle\r\n"), "NoNames");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'unknown' AND City = 'Skipton'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'unknown' AND City = 'Settle'"), 2);
}

TEST_F(ImpExpLoadTest, ALargeFileIsCopiedWholeAcrossTheSlicesItIsReadIn)
{
    // Two full slices and one row more: every row copied once, in the file's order.
    const long rows = 2 * Clientbook::ImpExpLoad::CopySliceRows + 1;
    QByteArray text = "Name,Town\r\n";
    for (long i = 1; i <= rows; ++i)
        text += "Sliced " + QByteArray::number(i) + ",Leeds\r\n";
    mapRow("Sliced", "Customer", "Customer_Name", "Name");
    mapRow("Sliced", "Customer", "City", "Town");
    setUpText(writeFile("in/sliced.csv", text), "Sliced");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(lastAlert(), QStringLiteral("Processed %1 records, encountered no errors").arg(rows));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Sliced *'"), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT DISTINCT Customer_Name FROM Customer WHERE Customer_Name LIKE 'Sliced *')"), rows);
    EXPECT_LT(count("SELECT Customer FROM Customer WHERE Customer_Name='Sliced 500'"),
              count("SELECT Customer FROM Customer WHERE Customer_Name='Sliced 501'"));
}

// Contacts of one customer on a file made before their identifying fields were indexed together: the
// load indexes them on the file, so that finding each contact by its name and its customer reads the
// rows of that name, not every contact of that customer (the load grew with the square of its rows).
TEST_F(ImpExpLoadTest, ContactsOfOneCustomerAreFoundThroughAnIndexOfTheirIdentifyingFields)
{
    const QString lookup = QStringLiteral("EXPLAIN QUERY PLAN SELECT Contact FROM Contact WHERE Contact_Name='A' AND Customer=1");
    auto planOf = [&] {
        QString text;
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, lookup.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return text;
    };
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "DROP INDEX IX_Contact_Contact_Name_Customer", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    EXPECT_FALSE(planOf().contains(QLatin1String("Contact_Name="))) << planOf().toStdString();
    QByteArray text = "Customer Name,Post Code,Town,Contact,Direct Line\r\n";
    for (int i = 0; i < 50; ++i)
        text += "One Customer Ltd,OC1 1OC,Leeds,Person " + QByteArray::number(i) + ",0113 000 " + QByteArray::number(i) + "\r\n";
    contactsMap("OneCustomer");
    setUpText(writeFile("in/one.csv", text), "OneCustomer");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(lastAlert(), "Processed 50 records, encountered no errors");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contact WHERE Contact_Name LIKE 'Person *'"), 50);
    const QString after = planOf();
    EXPECT_TRUE(after.contains(QLatin1String("(Contact_Name=? AND Customer=?)"))) << after.toStdString();
}

// The work of a load, counted in the database engine's steps, grows with its rows: four times the rows
// take at most six times the steps, whether every row names the same customer (each contact found by
// its name and its customer) or each row a customer of its own (each customer's key handed down to its
// staged rows). Either look-up reading the rows already loaded made the work grow with their square.
TEST_F(ImpExpLoadTest, TheWorkOfALoadGrowsWithItsRows)
{
    auto* backend = dynamic_cast<dao::SqliteBackend*>(QX_LibGlobals::QX_DB()->backend().get());
    ASSERT_TRUE(backend);
    long steps = 0;
    // Counts every 100 steps; the backend's own handler (cancel and time-out) is not needed here.
    sqlite3_progress_handler(
        backend->handle(), 100, [](void* n) { return ++*static_cast<long*>(n), 0; }, &steps);
    auto load = [&](bool same, int rows) {
        const QString map = QStringLiteral("Grow%1_%2").arg(same ? "Same" : "Distinct").arg(rows);
        QByteArray text = "Customer Name,Post Code,Town,Contact,Direct Line\r\n";
        for (int i = 0; i < rows; ++i) {
            const QByteArray k = QByteArray::number(i);
            text += (same ? map.toLatin1() + " Ltd,GR1 1GR," : map.toLatin1() + " Customer " + k + ",GR1 " + k + ",") + "Leeds,Person " + k +
                    ",0113 000 " + k + "\r\n";
        }
        contactsMap(map);
        setUpText(writeFile(QStringLiteral("in/%1.csv").arg(map), text), map);
        steps = 0;
        EXPECT_TRUE(impExp("LoadFromLastSource"));
        EXPECT_EQ(lastAlert(), QStringLiteral("Processed %1 records, encountered no errors").arg(rows));
        return double(steps);
    };
    for (const bool same : {true, false}) {
        const double small = load(same, 100), large = load(same, 400);
        EXPECT_GT(small, 0);
        EXPECT_LT(large, 6 * small) << (same ? "one customer" : "distinct customers") << ": " << small << " and " << large << " steps";
    }
    sqlite3_progress_handler(backend->handle(), 0, nullptr, nullptr);
}

TEST_F(ImpExpLoadTest, ALoadBeforeAnySetUpOrOnAReplicaStopsAtOnce)
{
    EXPECT_EQ(errorOf([&] { impExp("LoadFromLastSource"); }), 18500);
    EXPECT_TRUE(lastError.startsWith("Please set up the field map")) << lastError.toStdString();

    mapRow("Names", "Customer", "Customer_Name", "Name");
    setUpText(writeFile("in/r.csv", "Name\r\nReplica Row\r\n"), "Names");
    Clientbook::LibraryState::instance().ReplicaMode = Clientbook::LibraryState::Replica::Yes;
    EXPECT_EQ(errorOf([&] { impExp("LoadFromLastSource"); }), 18503);
    EXPECT_EQ(lastError, "Adding records not allowed");
    Clientbook::LibraryState::instance().ReplicaMode = Clientbook::LibraryState::Replica::No;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Replica Row'"), 0);

    EXPECT_EQ(errorOf([&] { impExp("FieldMapFromText", "(), (Map=\"Names\")"); }), 18501);
    EXPECT_EQ(lastError, "Input files not specified");
}

TEST_F(ImpExpLoadTest, TheImportLibrarysFieldMapStepIsHandedToThisClass)
{
    auto headings = rt::Collection::create();
    for (const char* h : {"Name", "Town"})
        headings->Add(rt::Variant(QLatin1String(h)));
    auto options = OP_Expressions::create();
    options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable("Map"), OP_Lib::OP_FormConstant(rt::Variant(QStringLiteral("Fwd")), 10)), "Map");
    OP_ExpressionsPtr params = options;
    QString sourceClass = QStringLiteral("Zant_Import.RS_Excel");
    Zant_Import::ImpExp().LaunchFieldMap(headings, options, sourceClass, params);
    EXPECT_EQ(ImpExp::RememberedSourceClass(), "Zant_Import.RS_Excel");
    EXPECT_EQ(ImpExp::RememberedOptions()->toString(), "Map=\"Fwd\"");
    EXPECT_EQ(headingRows(), QStringList({"Name", "Town"}));
    EXPECT_EQ(sent->sent.last(), "ExecNoParam [MnuDisplayFieldMap, (Map=\"Fwd\")]");
}

TEST_F(ImpExpLoadTest, AWorkbookChosenAtSetUpIsRememberedSoThatTheLoadReadsTheSameFile)
{
    const QString workbook = shipped(QStringLiteral("Database/customers.xlsx"));
    ASSERT_TRUE(QFile::exists(workbook)) << "build the target shipped_databases first";
    host.fileDialog->answers.enqueue(QStringList{workbook});
    EXPECT_TRUE(impExp("FieldMapFromExcel", "(Map=\"Book\", firstRowHeadings=True)"));
    EXPECT_EQ(host.fileDialog->requests.size(), 1) << "asked once, at the set-up";
    EXPECT_EQ(ImpExp::RememberedSourceClass(), "Zant_Import.RS_Excel");
    ASSERT_TRUE(ImpExp::RememberedOptions());
    EXPECT_EQ(OP_Lib::OP_GetSoleValueFromFixed(ImpExp::RememberedOptions()->item(QStringLiteral("Workbook"))).toString(), workbook);
    EXPECT_TRUE(headingRows().contains("Name")) << headingRows().join('|').toStdString();

    mapRow("Book", "Customer", "Customer_Name", "Name");
    mapRow("Book", "Customer", "City", "City");
    const int customers = count("SELECT COUNT(*) FROM Customer");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(host.fileDialog->requests.size(), 1) << "the load reads the remembered file without asking";
    EXPECT_GT(count("SELECT COUNT(*) FROM Customer"), customers);
}

TEST_F(ImpExpLoadTest, TheShippedSetUpRowsParseWithTheirCommands)
{
    const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT m.MenuItem, m.Command, m.Params, c.CommandObject FROM ZuRez_Menus m INNER JOIN ZuRez_Commands c "
                       "ON m.Command = c.Command WHERE m.Menu = 'Menu_SwbDxMore' AND c.CommandObject = 'Clientbook.ImpExp' "
                       "ORDER BY m.Seq_No"),
        dao::dbOpenSnapshot);
    QStringList items;
    for (; !r->Eof(); r->MoveNext()) {
        items << r->value(0).toString();
        const QString params = RecordValues::text(r->value(2));
        EXPECT_NO_THROW(OP_Lib::OP_GetParameters(r->value(1).toString(), params)) << params.toStdString();
    }
    EXPECT_EQ(items, QStringList({"SwbMapFromText", "SwbMapFromExcel", "SwbMapFromContacts", "SwbLoadFromLastSource"}));
    EXPECT_EQ(scalar("SELECT Command FROM ZuRez_Menus WHERE MenuItem='MnuDisplayFieldMap'").toString(), "cmdListEdit");
    EXPECT_EQ(scalar("SELECT Class FROM ZuRez_QueryRules WHERE QueryRule='ExtFieldList'").toString(), "QX_QR_Table2");
}

TEST_F(ImpExpLoadTest, SetUpWithoutTheHeadingsRuleIsRefused)
{
    QX_LibGlobals::QX_QueryRules()->Remove(rt::Variant(QStringLiteral("ExtFieldList")));
    EXPECT_EQ(errorOf([&] { setUpText(writeFile("in/x.csv", "Name\r\nX\r\n"), "Names"); }), 9555);
    EXPECT_EQ(lastError, "Query Rule \"ExtFieldList\" not found or is not a QX_QR_Table2");
    EXPECT_TRUE(ImpExp::RememberedSourceClass().isEmpty());
}

TEST_F(ImpExpLoadTest, AContactsFolderOfTheMailStoreEndToEnd)
{
    writeFile("Mail/Personal/Clients/clients.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Quill & Co\r\nORG:Quill & Co\r\nEMAIL:hello@quill.example\r\n"
              "ADR;TYPE=WORK:;;3 Ink Row;Penrith;;CA11 7AA;UK\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Everyone\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Br=C3=BBl=C3=A9e =\r\nBakery\r\n"
              "ADR;WORK:;;9 Oven St;Keswick;;CA12 5BB;UK\r\nEND:VCARD\r\n");
    mapRow("Cards", "Customer", "Customer_Name", "FileAs");
    mapRow("Cards", "Customer", "City", "MailingAddressCity");
    mapRow("Cards", "Customer", "CPostCode", "MailingAddressPostalCode");
    mapRow("Cards", "Customer", "email", "Email1Address");
    EXPECT_TRUE(impExp("FieldMapOutlContact", "(Map=\"Cards\", OutlookFolder=\"Clients\")"));
    EXPECT_EQ(headingRows(), Clientbook::RS_OutlookContact::FixedPropertyList());
    EXPECT_EQ(ImpExp::RememberedSourceClass(), "Clientbook.RS_OutlookContact");
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(alertLines().value(0), "Processed 2 records, encountered 1 errors") << "the distribution list fails alone";
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='Quill & Co'").toString(), "Penrith");
    EXPECT_EQ(scalar("SELECT email FROM Customer WHERE Customer_Name='Quill & Co'").toString(), "hello@quill.example");
    EXPECT_EQ(scalar(QString::fromUtf8("SELECT CPostCode FROM Customer WHERE Customer_Name='Br\u00fbl\u00e9e Bakery'")).toString(), "CA12 5BB");
}

TEST_F(ImpExpLoadTest, AContactsFileTooLargeToReadFailsAloneInALoadOfItsFolder)
{
    // A card export with photos beyond the cap (sparse: it takes no room on the disk) beside a small file.
    const QString big = writeFile("Mail/Personal/Clients/album.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo Album\r\n");
    ASSERT_TRUE(QFile::resize(big, office::VCardReader::MaxFileBytes() + 1));
    writeFile("Mail/Personal/Clients/clients.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Quill & Co\r\nEMAIL:hello@quill.example\r\nEND:VCARD\r\n");
    mapRow("Cards", "Customer", "Customer_Name", "FileAs");
    mapRow("Cards", "Customer", "email", "Email1Address");
    EXPECT_TRUE(impExp("FieldMapOutlContact", "(Map=\"Cards\", OutlookFolder=\"Clients\")"));
    EXPECT_TRUE(impExp("LoadFromLastSource"));
    EXPECT_EQ(alertLines().value(0), "Processed 1 records, encountered 1 errors") << "the good file's card is stored, the large file fails";
    EXPECT_EQ(scalar("SELECT email FROM Customer WHERE Customer_Name='Quill & Co'").toString(), "hello@quill.example");
    EXPECT_TRUE(logText().contains("The contacts file " + big + " holds ")) << logText().right(2000).toStdString();
}

}  // namespace
