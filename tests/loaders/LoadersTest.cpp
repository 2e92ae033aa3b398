// The import loaders on a copy of the demonstration database: customers named from their e-mail or as
// "unknown"; communications found by customer name and replaced when loaded again; sales grouped
// from consecutive rows, found again on a second load with their items replaced; the main entity
// taken from the library state rather than fixed to customers.
#include "detailtabs/Details2Fixture.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustChildren.h"
#include "contacts/records/clsLoadCustomer.h"
#include "contacts/records/clsLoadSaleItem.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/dao/SqliteBackend.h"
#include <sqlite3.h>

namespace {

using namespace Clientbook;

class LoadersTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        RunRegistrationEntryOf("libClientbook.so");
        modGlobals::Main();
        // The user's name has to be known before a record is written: a later test expects "joe"
        // in User_Modified.
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "joe"));
        modSale::InitApplication();
        // The tests look for columns and messages named after this entity. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(LibraryState::instance().MainEntity, QStringLiteral("Customer"));
    }
    void TearDown() override
    {
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
    // The first column of the first row, or Null when there is no row, so callers can tell a
    // missing row from a stored value by isNull only if the column itself is never Null.
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    // Also used to read a key, as in SELECT Sale FROM Sale with a status that a single row has; it
    // is not limited to COUNT queries.
    static long count(const QString& sql) { return scalar(sql).toLong(); }
    // The cast gives an empty pointer if what was opened is no QX_IRecordset, and the caller would
    // pass that on to Bind.
    static std::shared_ptr<QX_IRecordset> whole(const QString& object)
    {
        return std::dynamic_pointer_cast<QX_IRecordset>(
            QX_LibGlobals::DB_Database()->OpenRecordSet(RecordValues::dbObject(object), QStringLiteral("QX_RecordSet")));
    }
    // For "Sale" the enquiry reads "get (Sale) @()", with nothing between the last brackets to
    // narrow it.
    static OP_DescriptionPtr describe(const QString& object)
    {
        return enquiry(QStringLiteral("get (") + object + QStringLiteral(") @()"));
    }
    // The editor base bound to every communication.
    static std::shared_ptr<clsObjGeneral> communicationEditor()
    {
        auto editor = clsObjGeneral::create();
        editor->setEntName("Communication");
        editor->Bind(describe("Communication"), nullptr, whole("Communication"));
        return editor;
    }
    // A new communication of that subject through the editor; its key.
    static long addCommunication(clsObjGeneral& editor, const char* subject)
    {
        editor.AddNew(nullptr);
        editor.Fields()->item("Subject")->setValue(rt::Variant(subject));
        editor.Update();
        // No key is given by the caller: the editor assigns it, so it is read back only once
        // Update has written the row.
        return editor.Fields()->item("Communication")->Value().toLong();
    }
    // One row through the loader: AddNew, the non-blank values with their members refreshed, Update.
    static void load(QX_IAppObject& loader, const QList<QPair<QString, rt::Variant>>& values)
    {
        loader.AddNew(nullptr);
        for (const auto& [name, value] : values) {
            // A field the loader does not offer ends this function before Update, so the row is
            // not written. The assertion returns from here only, and the calling test goes on.
            const QX_DataMemberPtr m = loader.Fields()->item(name);
            ASSERT_TRUE(m) << name.toStdString();
            m->setValue(value);
            m->RefreshData();
        }
        loader.Update();
    }
    // Dates are numbers of days from 30 December 1899, with the time of day as the fraction: 6 May
    // 2024 is 45418.0.
    static rt::Variant date(int y, int m, int d) { return rt::Variant::date(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)))); }
    // The customer with the lowest key. The name may hold an apostrophe, so tests that put it into
    // a query double the apostrophes first.
    QString someCustomer() const { return scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString(); }
};

TEST_F(LoadersTest, ACustomerWithoutNameIsNamedByEmailOrUnknown)
{
    auto loader = clsLoadCustomer::create();
    EXPECT_TRUE(loader->mObj->InsOrReplace()) << "the main entity has a display name";
    loader->Bind(describe("Customer"), nullptr, whole("Customer"));
    const long before = count("SELECT COUNT(*) FROM Customer");
    // Three ways to a name: the first row has only an e-mail and is named by it, the second has
    // neither and becomes "unknown", and the third has an e-mail too but its first and last name
    // go before it, giving "Bob Stone".
    load(*loader, {{"email", rt::Variant("ann@example.org")}, {"City", rt::Variant("Leeds")}});
    load(*loader, {{"City", rt::Variant("York")}});
    load(*loader, {{"CNFirstName", rt::Variant("Bob")}, {"CNLastName", rt::Variant("Stone")}, {"email", rt::Variant("b@x.org")}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + 3);
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='ann@example.org'").toString(), QStringLiteral("Leeds"));
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='unknown'").toString(), QStringLiteral("York"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Bob Stone'"), 1);

    // With the display name as the natural key, as the imports set it, a second row replaces the first.
    auto uid = rt::Collection::create();
    uid->Add(rt::Variant("Customer_Name"), "Customer_Name");
    // From here on a row is matched by its display name. The name is made from the e-mail before
    // the match, so this row finds the one from Leeds and changes its city to Hull.
    loader->mObj->setUid(uid);
    load(*loader, {{"email", rt::Variant("ann@example.org")}, {"City", rt::Variant("Hull")}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + 3) << "the same display name replaces";
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer_Name='ann@example.org'").toString(), QStringLiteral("Hull"));
    // A row with no name at all is added as "unknown": never matched by the made-up name to the other.
    load(*loader, {{"City", rt::Variant("Ripon")}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), before + 4);
    // Were the made-up name matched, Ripon would overwrite York and two different nameless
    // customers would become one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='unknown' AND City IN ('York', 'Ripon')"), 2);
}

TEST_F(LoadersTest, ACommunicationLoadedTwiceUpdatesTheFirst)
{
    const QString name = someCustomer();
    // The name goes into the text of the query here, so its apostrophes are doubled. replace()
    // changes the string it is called on, hence the copy.
    const long customer = scalar(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name='%1'").arg(QString(name).replace("'", "''"))).toLong();
    auto loader = clsLoadComm::create();
    loader->Bind(describe("Communication"), nullptr, whole("Communication"));
    const long before = count("SELECT COUNT(*) FROM Communication");
    const QList<QPair<QString, rt::Variant>> row = {{"Customer_Name", rt::Variant(name)}, {"Com_Date", date(2024, 5, 6)},
                                                    {"Com_Type", rt::Variant("Call")}, {"Subject", rt::Variant("Loaded call")},
                                                    {"Com_Details", rt::Variant("first")}};
    load(*loader, row);
    auto again = row;
    // The details stand last in the row, so this changes them alone. Everything else stays equal,
    // and the second load must find the first row by it.
    again.last().second = rt::Variant("second");
    load(*loader, again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), before + 1);
    EXPECT_EQ(scalar("SELECT Com_Details FROM Communication WHERE Subject='Loaded call'").toString(), QStringLiteral("second"));
    EXPECT_EQ(count(QStringLiteral("SELECT Customer FROM Communication WHERE Subject='Loaded call'")), customer);

    struct Case {
        const char* what;
        rt::Variant name;
        QString text;
    };
    // A blank name and an unknown one share a number but not a message. The name with quotes would
    // match every customer if it were pasted into the query; bound as a value it matches none.
    const QList<Case> cases = {
        {"unknown customer", rt::Variant("No Such Customer Ltd"), "Customer is not in database"},
        {"blank name", rt::Variant("  "), "Customer cannot be identified"},
        {"quote in the name stays a value", rt::Variant("x' OR '1'='1"), "Customer is not in database"},
    };
    for (const Case& c : cases) {
        try {
            load(*loader, {{"Customer_Name", c.name}, {"Subject", rt::Variant("refused")}});
            ADD_FAILURE() << c.what;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 19876) << c.what;
            EXPECT_EQ(e.description(), c.text) << c.what;
        }
    }
    // The customer is looked up before the row is written, so a refused row leaves nothing behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject='refused'"), 0);
}

TEST_F(LoadersTest, ConsecutiveRowsOfOneSaleBecomeItsItemsAndASecondLoadReplacesThem)
{
    const QString name = someCustomer();
    const long customer = scalar(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name='%1'").arg(QString(name).replace("'", "''"))).toLong();
    const long p1 = scalar("SELECT MIN(Product) FROM Product").toLong();
    const long p2 = scalar("SELECT MAX(Product) FROM Product").toLong();
    // The two products must differ, or the first two rows would not be two different items of one
    // sale.
    ASSERT_NE(p1, p2);
    using Row = QList<QPair<QString, rt::Variant>>;
    // The first two rows agree in customer, date and status and become one sale with two items.
    // The new date in the third starts another sale with one item, so the sheet makes two sales
    // and three items.
    const QList<Row> sheet = {
        {{"Customer_Name", rt::Variant(name)}, {"Sale_Date", date(2023, 1, 9)}, {"Sale_Status", rt::Variant("LOADED")}, {"Product", rt::Variant(int(p1))}, {"Qty", rt::Variant(2.0)}},
        {{"Customer_Name", rt::Variant(name)}, {"Sale_Date", date(2023, 1, 9)}, {"Sale_Status", rt::Variant("LOADED")}, {"Product", rt::Variant(int(p2))}, {"Qty", rt::Variant(1.0)}},
        {{"Customer_Name", rt::Variant(name)}, {"Sale_Date", date(2023, 2, 1)}, {"Sale_Status", rt::Variant("LOADED")}, {"Product", rt::Variant(int(p1))}, {"Qty", rt::Variant(5.0)}},
    };
    const QString sales = QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Sale_Status='LOADED' AND Customer=%1").arg(customer);
    const QString items = QStringLiteral("SELECT COUNT(*) FROM SaleItem i INNER JOIN Sale s ON s.Sale=i.Sale WHERE s.Sale_Status='LOADED'");
    // The second load writes the status in another case: a stored sale is found as a text compares.
    for (int pass = 1; pass <= 2; ++pass) {
        // A new loader for each pass has no memory of the sale it worked on last, so the second
        // pass can find the sales only in the database.
        auto loader = clsLoadSaleItem::create();
        ASSERT_TRUE(loader->mObjItem);
        // Nothing is handed over: the loader has to open the sales and their items itself.
        loader->Bind(nullptr, nullptr, nullptr);
        // The row is taken by value, so the status changed for the second pass does not alter the
        // sheet. The status is the third pair, hence index 2.
        for (Row row : sheet) {
            if (pass == 2)
                row[2].second = rt::Variant("Loaded");
            load(*loader, row);
        }
        EXPECT_EQ(count(sales), 2) << "pass " << pass;
        // Three and not six: the items of a sale found again are removed before the new ones go
        // in. Both rows of the first sale must still survive, so the removal happens once for a
        // sale and not for each row.
        EXPECT_EQ(count(items), 3) << "pass " << pass << ": the second load's items only";
    }
    const long first = scalar(QStringLiteral("SELECT Sale FROM Sale WHERE Sale_Status='LOADED' ORDER BY Sale_Date")).toLong();
    // Ordered by date the first is the sale of 9 January, the one with two rows in the sheet.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SaleItem WHERE Sale=%1").arg(first)), 2);

    auto loader = clsLoadSaleItem::create();
    loader->Bind(nullptr, nullptr, nullptr);
    try {
        load(*loader, {{"Customer_Name", rt::Variant("Nobody At All")}, {"Sale_Date", date(2023, 1, 9)}});
        ADD_FAILURE() << "an unknown customer was accepted";
    } catch (const rt::RuntimeError& e) {
        // The sales loader has a number of its own for an unknown customer; the communications
        // loader uses 19876 with the same text.
        EXPECT_EQ(e.number(), 19873);
        EXPECT_EQ(e.description(), QStringLiteral("Customer is not in database"));
    }
}

TEST_F(LoadersTest, TheSalesLoaderFollowsTheMainEntity)
{
    // The entity is set before the loader is made and bound. The sales of the demonstration
    // database have no Contact column, so Bind must fail there and not at the first row.
    LibraryState::instance().MainEntity = QStringLiteral("Contact");
    auto loader = clsLoadSaleItem::create();
    try {
        loader->Bind(nullptr, nullptr, nullptr);
        ADD_FAILURE() << "a sale without a Contact column was bound";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 19766);
        EXPECT_EQ(e.description(), QStringLiteral("clsLoadSaleItem::Bind didn't find field Contact"));
    }
    // The state is one shared instance, so the value is put back before the test ends.
    LibraryState::instance().MainEntity = QStringLiteral("Customer");
}

TEST_F(LoadersTest, ChildRowsFindTheirCustomerByNameOnce)
{
    const QString name = someCustomer();
    const long customer = scalar(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name='%1'").arg(QString(name).replace("'", "''"))).toLong();
    auto loader = clsLoadCustChildren::create();
    // The loader itself is not tied to one kind of child: dbo says which records it loads, so it
    // has to be set before Bind.
    loader->dbo = RecordValues::dbObject("Communication");
    loader->Bind(nullptr, nullptr, whole("Communication"));
    // The sheet gives the customer's name, while the child row stores the customer's key. The
    // loader offers the name as a field to be filled and turns it into the key when the row is
    // written.
    EXPECT_TRUE(loader->Fields()->item("Customer_Name"));
    for (const char* subject : {"child one", "child two"})
        load(*loader, {{"Customer_Name", rt::Variant(name)}, {"Subject", rt::Variant(subject)}, {"Com_Type", rt::Variant("Call")}});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Subject IN ('child one', 'child two') AND Customer=%1").arg(customer)), 2)
        << count("SELECT COUNT(*) FROM Communication WHERE Subject IN ('child one', 'child two')");
    try {
        load(*loader, {{"Customer_Name", rt::Variant("Nobody At All")}});
        ADD_FAILURE() << "an unknown customer was accepted";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 19876);
        EXPECT_EQ(e.description(), QStringLiteral("Customer is not in database"));
    }
    // A subject longer than its column (150) fails its row and writes nothing.
    const QString tooLong(151, QLatin1Char('s'));
    try {
        load(*loader, {{"Customer_Name", rt::Variant(name)}, {"Subject", rt::Variant(tooLong)}, {"Com_Type", rt::Variant("Call")}});
        ADD_FAILURE() << "an over-long subject was accepted";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 3163);
        EXPECT_EQ(e.description(), QStringLiteral("The field is too small to accept the amount of data you attempted to add."));
    }
    // The text is refused as a whole and not cut to fit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Len(Subject) > 150"), 0);
}

// A copy with a unique key on a sale's status and equipment name, for a row whose insert fails.
class ChildSalesLoaderTest : public LoadersTest {
protected:
    void SetUp() override
    {
        // The statements are queued before the base SetUp, since the index has to be there when
        // the loaders write. SQLite takes Nulls in a unique index as different from each other, so
        // with Equip_Name cleared the existing sales cannot collide, and only rows that give an
        // equipment name are held to the key.
        extraSql << QStringLiteral("UPDATE Sale SET Equip_Name = NULL")
                 << QStringLiteral("CREATE UNIQUE INDEX IX_Sale_Refused_Test ON Sale (Sale_Status, Equip_Name, Sale_Date)");
        LoadersTest::SetUp();
    }
};

// Sales loaded as plain child rows take their keys from the sale's series, so that the sale editor's
// next key does not fall on one of them (before, they took the file's row numbers, and the editor's
// next key collided with them and had to rebuild the entity's row).
TEST_F(ChildSalesLoaderTest, ChildSalesTakeTheirKeysFromTheEntitysSeries)
{
    auto& state = LibraryState::instance();
    // The count and the id of the station go into the choice of the next key. The same 3 and 2 are
    // passed to NextKey below to work out the keys expected.
    state.StationCount = 3;
    state.StationId = 2;
    const QString name = someCustomer();
    auto loader = clsLoadCustChildren::create();
    loader->dbo = RecordValues::dbObject("Sale");
    loader->Bind(nullptr, nullptr, whole("Sale"));
    const double before = scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble();
    for (const char* status : {"CHILD1", "CHILD2"})
        load(*loader, {{"Customer_Name", rt::Variant(name)}, {"Sale_Date", date(2023, 4, 5)}, {"Sale_Status", rt::Variant(status)}});
    const long first = count("SELECT Sale FROM Sale WHERE Sale_Status='CHILD1'");
    const long second = count("SELECT Sale FROM Sale WHERE Sale_Status='CHILD2'");
    // The keys form a chain: the first follows from the series as it stood before the load, the
    // second from the first, and the editor's sale further down from the second.
    EXPECT_EQ(first, long(clsObjGeneral::NextKey(before, 3, 2)));
    EXPECT_EQ(second, long(clsObjGeneral::NextKey(first, 3, 2)));
    // The entity's row must end at the last key handed out, or the next user of the series would
    // be given a key already taken.
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble(), double(second));

    // The editor's next sale follows them without a collision: the entity's row is not rebuilt.
    auto editor = clsObjGeneral::create();
    editor->setEntName("Sale");
    editor->Bind(describe("Sale"), nullptr, whole("Sale"));
    editor->AddNew(nullptr);
    editor->Fields()->item("Sale_Status")->setValue(rt::Variant("EDITED"));
    editor->Update();
    // Had the editor collided and rebuilt the entity's row, its key could differ from the one that
    // follows directly on the second child.
    EXPECT_EQ(count("SELECT Sale FROM Sale WHERE Sale_Status='EDITED'"), long(clsObjGeneral::NextKey(second, 3, 2)));

    // A sheet that gives the key keeps it; the series is not advanced for it.
    const double maxId = scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble();
    load(*loader, {{"Customer_Name", rt::Variant(name)}, {"Sale", rt::Variant(900001)}, {"Sale_Status", rt::Variant("GIVEN")}});
    // The given key is stored as it is, and the series still stands where the editor's sale left
    // it.
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble(), maxId);
    EXPECT_EQ(count("SELECT Sale FROM Sale WHERE Sale_Status='GIVEN'"), 900001);

    // A row that cannot be written gives its key back.
    const QList<QPair<QString, rt::Variant>> twice = {{"Customer_Name", rt::Variant(name)}, {"Sale_Status", rt::Variant("TWICE")},
                                                      {"Equip_Name", rt::Variant("Drill")}, {"Sale_Date", date(2023, 4, 6)}};
    load(*loader, twice);
    const double afterFirst = scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble();
    EXPECT_THROW(load(*loader, twice), rt::RuntimeError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale WHERE Sale_Status='TWICE'"), 1);
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Sale'").toDouble(), afterFirst);
    // The loader's own key field is emptied too, so the refused row's key cannot be taken for that
    // of a stored sale.
    EXPECT_TRUE(loader->Fields()->item("Sale")->Value().isNull());
    // The shared state goes back to a single station, which the tests that count keys up by one
    // rely on.
    state.StationCount = 1;
    state.StationId = 0;
}

// The editor base writes a new row by a prepared insert with bound values: the row it writes is the
// row the generic editor writes from the same values, column by column (stored type and value).
TEST_F(LoadersTest, ThePreparedInsertWritesWhatTheGenericEditorWrites)
{
    const long customer = scalar("SELECT MIN(Customer) FROM Customer").toLong();
    // The kinds of value that could be stored differently: a date with a time (0.4375 of a day is
    // 10:30), a date without one, a text with both quote marks, one with a line break, a truth
    // value and whole numbers of two widths.
    const QList<QPair<QString, rt::Variant>> values = {
        {"Customer", rt::Variant(int(customer))},
        {"Com_Date", rt::Variant::date(double(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 6))) + 0.4375)},
        {"SDate", date(2024, 5, 7)},
        {"Com_Type", rt::Variant("Call")},
        {"Com_Status", rt::Variant("Done")},  // over the designed default, which only the editor base gives
        {"Subject", rt::Variant("Twin's \"row\"")},
        {"Com_Details", rt::Variant("two\nlines")},
        {"WithAttachment", rt::Variant(true)},
        {"TimeSlot", rt::Variant(int(42))},
        {"Recurrence", rt::Variant(std::int16_t(3))},
    };
    auto prepared = clsObjGeneral::create();
    prepared->setEntName("Communication");
    prepared->Bind(describe("Communication"), nullptr, whole("Communication"));
    prepared->AddNew(nullptr);
    for (const auto& [name, value] : values)
        prepared->Fields()->item(name)->setValue(value);
    prepared->Update();
    const long mine = prepared->Fields()->item("Communication")->Value().toLong();
    ASSERT_GT(mine, 0);
    EXPECT_EQ(prepared->Inner()->Mode, 1) << "an existing row after the write";
    // The old values must already be those just written, quote marks included, and not the blanks
    // of the new row.
    EXPECT_EQ(prepared->Inner()->Old_Values->Item(rt::Variant("Subject")).toString(), QStringLiteral("Twin's \"row\""));
    EXPECT_EQ(prepared->Fields()->item("User_Modified")->Value().toString(), QStringLiteral("joe")) << "stamped";

    // The generic editor alone, given a key of its own.
    auto generic = ObjGeneral::create();
    // This editor is not told its entity by setEntName as the one above; the entity and the table
    // are set directly, and before Bind.
    generic->entName = generic->tableName = QStringLiteral("Communication");
    generic->Bind(describe("Communication"), nullptr, whole("Communication"));
    generic->AddNew(nullptr);
    for (const auto& [name, value] : values)
        generic->mFields->item(name)->setValue(value);
    // The offset keeps the two rows apart while letting the second be found from the first one's
    // key.
    generic->mFields->item("Communication")->setValue(rt::Variant(int(mine + 1000)));
    generic->Update();

    // The condition is never true, so no rows come back, but the recordset still tells the names
    // of the columns.
    const auto columns = QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM Communication WHERE 1=0", dao::dbOpenSnapshot);
    for (int i = 0; i < columns->Fields()->Count(); ++i) {
        const QString c = columns->Fields()->Item(i)->Name();
        // The keys differ on purpose and are the one column left out of the comparison.
        if (c == QLatin1String("Communication"))
            continue;
        // typeof shows how SQLite holds the value and quote writes it as a literal, so the number
        // 3 and the text '3' do not pass as equal. The two rows are written at different moments,
        // so When_Modified is compared by its length only. %3 stays open here and is filled with
        // each row's key below.
        const QString sql = QStringLiteral("SELECT typeof(%1) || ':' || %2 FROM Communication WHERE Communication=%3")
                                .arg(c, c == QLatin1String("When_Modified") ? QStringLiteral("length(When_Modified)") : QStringLiteral("quote(%1)").arg(c));
        const QString a = scalar(sql.arg(mine)).toString();
        const QString b = scalar(sql.arg(mine + 1000)).toString();
        EXPECT_EQ(a, b) << c.toStdString();
    }
}

// The key comes from the entity's row as it is when the key is taken: advanced by another station, or
// taken back with a rolled-back transaction, the row is read again.
TEST_F(LoadersTest, KeysFollowTheEntitysRowWhenItChangesBehindTheEditor)
{
    const auto editor = communicationEditor();
    auto add = [&](const char* subject) { return addCommunication(*editor, subject); };
    const long first = add("keyed one");
    EXPECT_EQ(add("keyed two"), first + 1);
    // The row is moved on behind the editor's back. A key remembered from the last write would
    // give first + 2 and run into the other station's range.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE EntityMaxId SET MaxId=%1 WHERE Entity='Communication'").arg(first + 10));
    EXPECT_EQ(add("keyed three"), first + 11) << "another station's keys are skipped";

    const auto db = QX_LibGlobals::QX_DB();
    db->BeginTrans();
    // The key is taken inside the transaction, so the rollback undoes both the record and the step
    // in the series: the row falls back from first + 12 to first + 11.
    EXPECT_EQ(add("rolled back"), first + 12);
    db->Rollback();
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Communication'").toLong(), first + 11);
    EXPECT_EQ(add("keyed four"), first + 12) << "the key taken back is handed out again";
    // The asterisk is the wildcard in these queries. The four kept rows are one to four, with the
    // one rolled back not among them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject LIKE 'keyed*'"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject='rolled back'"), 0);
}

// Inside the caller's transaction (a load's batch) a row that cannot be written gives its key back and
// takes nothing else with it: the rows written before it in the transaction stay.
TEST_F(LoadersTest, ARowThatFailsInsideTheCallersTransactionGivesItsKeyBack)
{
    const auto db = QX_LibGlobals::QX_DB();
    // A row of the subject "refused" cannot be written.
    sqlite3* handle = dynamic_cast<dao::SqliteBackend&>(*db->backend()).handle();
    // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open. That is
    // what the test needs: the rows before it must still be there to commit.
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TEMP TRIGGER RefuseSubject BEFORE INSERT ON Communication WHEN NEW.Subject = 'refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto editor = communicationEditor();
    auto add = [&](const char* subject) { return addCommunication(*editor, subject); };
    db->BeginTrans();
    const long first = add("batch one");
    bool failed = false;
    try {
        add("refused");
    } catch (const rt::RuntimeError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(editor->Fields()->item("Communication")->Value().isNull());
    // Read while the transaction is still open: the step in the series has been undone by itself,
    // without a rollback of the caller's work.
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Communication'").toLong(), first);
    EXPECT_EQ(add("batch two"), first + 1) << "the key given back is handed out again";
    db->CommitTrans();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject LIKE 'batch*'"), 2);
    // The commit keeps the two good rows and nothing of the refused one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Subject='refused'"), 0);
    sqlite3_exec(handle, "DROP TRIGGER temp.RefuseSubject", nullptr, nullptr, nullptr);
}

// The prepared look-up of a key by column values: values bound, a blank one as Null, texts compared as
// the file compares them; what it cannot take (a column the dictionary lacks) is left to the caller.
TEST_F(LoadersTest, KeysAreFoundByBoundValues)
{
    const QString name = someCustomer();
    const long customer = scalar(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name='%1'").arg(QString(name).replace("'", "''"))).toLong();
    // The row has no type and a date at midnight, so it can be found only if a blank is matched to
    // Null and the date is compared in the form the file stores.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO Communication (Communication, Customer, Com_Date, Com_Type, Subject) "
                                                   "VALUES (990001, %1, '2024-05-06 00:00:00', NULL, 'Found by values')").arg(customer));
    struct Case {
        const char* what;
        QString table, key;
        QStringList columns;
        QVector<rt::Variant> values;
        // Two answers are kept apart: whether the look-up could take the question at all, and the
        // key it found. True with a Null key means there is no such row.
        bool applies;
        long found;  // 0: none
    };
    // In SQL an equals sign never matches Null, so a blank value needs another comparison than a
    // given one. The same four columns are asked for with a blank type, with "Call" and blank
    // again, which fails if a statement made for one pattern is used for the other. A text for a
    // whole-number column is declined and not converted.
    const QList<Case> cases = {
        {"name in other case", "Customer", "Customer", {"Customer_Name"}, {rt::Variant(name.toUpper())}, true, customer},
        {"quote stays a value", "Customer", "Customer", {"Customer_Name"}, {rt::Variant("x' OR '1'='1")}, true, 0},
        {"date and blank as Null", "Communication", "Communication", {"Customer", "Com_Date", "Com_Type", "Subject"},
         {rt::Variant(int(customer)), date(2024, 5, 6), rt::Variant(""), rt::Variant("Found by values")}, true, 990001},
        {"another date", "Communication", "Communication", {"Customer", "Com_Date", "Subject"},
         {rt::Variant(int(customer)), date(2024, 5, 7), rt::Variant("Found by values")}, true, 0},
        // The same names with another value blank, then the first values again.
        {"a type given", "Communication", "Communication", {"Customer", "Com_Date", "Com_Type", "Subject"},
         {rt::Variant(int(customer)), date(2024, 5, 6), rt::Variant("Call"), rt::Variant("Found by values")}, true, 0},
        {"blank type again", "Communication", "Communication", {"Customer", "Com_Date", "Com_Type", "Subject"},
         {rt::Variant(int(customer)), date(2024, 5, 6), rt::Variant(""), rt::Variant("Found by values")}, true, 990001},
        {"column outside the dictionary", "Customer", "Customer", {"NoSuchColumn"}, {rt::Variant("x")}, false, 0},
        {"whole-number column given a text", "Customer", "Customer", {"Customer"}, {rt::Variant("12")}, false, 0},
    };
    for (const Case& c : cases) {
        rt::Variant found;
        EXPECT_EQ(clsObjGeneral::FindKey(c.table, c.key, c.columns, c.values, found), c.applies) << c.what;
        // The key is looked at only where the look-up applies; otherwise the caller must find the
        // row in another way.
        if (c.applies)
            EXPECT_EQ(found.isNull() ? 0 : found.toLong(), c.found) << c.what;
    }
}

// A copy whose sales belong to contacts: the sales loader finds the contact by its display name.
class ContactSalesLoaderTest : public LoadersTest {
protected:
    void SetUp() override
    {
        // The column is added in three places that have to agree: the table itself, the list of
        // the object's fields in the dictionary, and the field list of the Sale object. They are
        // queued before the base SetUp so that the loaders meet the finished layout.
        extraSql << QStringLiteral("ALTER TABLE Sale ADD COLUMN Contact INTEGER")
                 << QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('Sale', 'Contact', 9900, 0)")
                 << QStringLiteral("UPDATE ZuRez_DBObjects SET FieldsList = FieldsList + ', Contact' WHERE dbObject = 'Sale'");
        LoadersTest::SetUp();
        if (HasFatalFailure())
            return;
        // Set only after the base SetUp, which asserts that the main entity is Customer.
        LibraryState::instance().MainEntity = QStringLiteral("Contact");
    }
    void TearDown() override
    {
        // Put back first, so that the base is torn down with the entity it was set up with.
        LibraryState::instance().MainEntity = QStringLiteral("Customer");
        LoadersTest::TearDown();
    }
};

TEST_F(ContactSalesLoaderTest, SalesAreLoadedForTheMainEntitysRecords)
{
    const QString name = scalar("SELECT Contact_Name FROM Contact ORDER BY Contact").toString();
    const long contact = scalar(QStringLiteral("SELECT Contact FROM Contact WHERE Contact_Name='%1'").arg(QString(name).replace("'", "''"))).toLong();
    ASSERT_GT(contact, 0);
    auto loader = clsLoadSaleItem::create();
    loader->Bind(nullptr, nullptr, nullptr);
    ASSERT_TRUE(loader->Fields()->item("Contact_Name"));
    // The contact's key is found from the name, so the sheet is not allowed to write it directly.
    EXPECT_FALSE(loader->Fields()->item("Contact")->isUpdateable());
    const long p1 = scalar("SELECT MIN(Product) FROM Product").toLong();
    load(*loader, {{"Contact_Name", rt::Variant(name)}, {"Sale_Date", date(2023, 3, 3)}, {"Sale_Status", rt::Variant("BYCONTACT")},
                   {"Product", rt::Variant(int(p1))}, {"Qty", rt::Variant(1.0)}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale WHERE Sale_Status='BYCONTACT'"), 1);
    // count() reads the stored contact key here; the check before it has shown that there is just
    // one such sale.
    EXPECT_EQ(count("SELECT Contact FROM Sale WHERE Sale_Status='BYCONTACT'"), contact);
    EXPECT_TRUE(scalar("SELECT Customer FROM Sale WHERE Sale_Status='BYCONTACT'").isNull()) << "no customer looked up";

    try {
        load(*loader, {{"Contact_Name", rt::Variant("Nobody At All")}, {"Sale_Date", date(2023, 3, 4)}});
        ADD_FAILURE() << "an unknown contact was accepted";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 19873);
        // The message is built from the main entity's name, while the number is the same as for an
        // unknown customer.
        EXPECT_EQ(e.description(), QStringLiteral("Contact is not in database"));
    }
}

}  // namespace
