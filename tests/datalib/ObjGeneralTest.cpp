// The generic record editor over the fixture database: what it writes for edits, new rows and
// deletions, its stamps, hidden fixed columns, duplicate checks, automatic keys and its refusals.
#include "datalib/RecordSetFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/FakeHostServices.h"

using dicttest::failure;

// Statement lists in failure messages, one to a line.
#define STATEMENTS(list) "statements:\n" << (list).join(QLatin1Char('\n')).toStdString()

namespace {

// The tests run the editor against a live fixture database and check both sides of each write: the
// SQL texts the service recorded and the rows found afterwards. A test gets its editor from
// editor(), which binds it to a record set kept in rs. It then calls Edit or AddNew, sets members
// by name and calls Update or Delete. Moving rs changes which row the editor takes up next, so the
// two must stay paired. The user name behind the User_Modified stamp is global and is therefore
// set and cleared around every test.
class ObjGeneralTest : public rstest::RecordSetTest {
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
        // returns here. Without this check the insert below would run against a database that may
        // never have been opened.
        if (HasFatalFailure())
            return;
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
        // Customer 2 joins the one customer the fixture brings. Tests that order by Customer reach
        // it with a single MoveNext.
        dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (2, 'Brook Farm', 'York');");
    }
    void TearDown() override
    {
        // Globals outlive the test object. Without this line, a test run later in the same process
        // would still find 'anne' as its user.
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        RecordSetTest::TearDown();
    }

    // An editor of the table bound to a record set over sql, with an optional enquiry.
    ObjGeneralPtr editor(const QString& table, const QString& sql, const QString& entity = QString(),
                         const QString& enquiry = QString())
    {
        auto ed = ObjGeneral::create();
        ed->tableName = table;
        // The entity is set before Bind. The Sale and CustNo tests pass a column name here, to
        // have the row found by that column instead of the table's own key.
        ed->entName = entity;
        // Kept in the fixture so that a test can move the current row after the editor is bound. A
        // second call of editor() replaces it, and rs then belongs to the newer editor.
        rs = recordSet(sql);
        // The cast gives null when the text reads as something other than a description, and the
        // editor is then bound as if no enquiry had been given.
        ed->Bind(enquiry.isEmpty() ? nullptr : std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(enquiry)),
                 nullptr, rs);
        // Whatever opening the record set and binding sent is dropped here, so the exact counts
        // and lists in the tests cover only what the test itself causes.
        service->statements.clear();
        service->queries.clear();
        return ed;
    }
    static void set(const ObjGeneralPtr& ed, const char* name, const rt::Variant& v) { ed->Fields()->item(name)->setValue(v); }
    static QStringList keys(const rt::CollectionPtr& c)
    {
        // Collections count from 1. The order is kept, so comparing the result with a list also
        // checks the order of the keys.
        QStringList out;
        for (int i = 1; i <= c->Count(); ++i)
            out << c->KeyAt(i);
        return out;
    }

    QX_RecordSetPtr rs;
};

TEST_F(ObjGeneralTest, BindNeedsAKnownObject)
{
    auto ed = ObjGeneral::create();
    ed->tableName = "Nowhere";
    // The record set is a valid one, so the refusal can come only from the table name. failure()
    // hands back the error raised, or an empty result when there was none, which is why
    // ASSERT_TRUE comes before each use of f->.
    const auto f = failure([&] { ed->Bind(nullptr, nullptr, recordSet("SELECT Customer FROM Customer")); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 10100);
    EXPECT_EQ(f->source, "ObjGeneral::Bind");
    EXPECT_EQ(f->description, "DB Object Nowhere not found");
}

TEST_F(ObjGeneralTest, EditWritesOnlyChangedColumnsAndNothingWhenNothingChanged)
{
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    // No entity was given, so the key column comes from the table's own definition.
    EXPECT_EQ(keys(ed->Uid), QStringList{"Customer"});
    EXPECT_TRUE(ed->isUpdateable);
    EXPECT_EQ(keys(ed->CommandsList()), QStringList({"Edit", "AddNew", "Delete"}));
    ed->Edit();
    // Mode is 1 while an existing row is edited and stays 1 after Update, so further changes can
    // be written without another Edit.
    EXPECT_EQ(ed->Mode, 1);
    ed->Update();
    EXPECT_TRUE(service->statements.isEmpty());
    EXPECT_EQ(ed->Mode, 1);

    // A change of case alone is written; the duplicate test of the key ignores case and asks nothing
    // (the one query reads the column back, to see that no other station changed it meanwhile).
    set(ed, "Customer_Name", "HARBOUR SUPPLIES");
    ed->Update();
    // City was loaded but not changed, so it is missing from the SET list. The where text uses the
    // key value read at Edit.
    EXPECT_EQ(service->statements, QStringList{"UPDATE Customer SET Customer_Name='HARBOUR SUPPLIES' WHERE Customer=1"});
    EXPECT_EQ(service->queries, QStringList{"SELECT Customer_Name FROM Customer WHERE Customer=1"});
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer = 1"), "HARBOUR SUPPLIES");

    // The written values become the old values: a second Update writes nothing.
    service->statements.clear();
    ed->Update();
    EXPECT_TRUE(service->statements.isEmpty());
}

TEST_F(ObjGeneralTest, DuplicateUniqueKeysAreRefusedWhenTheCheckIsOn)
{
    // The default is taken from the version when the editor is created: off at 20105, on from
    // 20106. The version must therefore be set before create().
    for (const int version : {20105, 20106}) {
        modGlobals::setQXVersion(version);
        EXPECT_EQ(ObjGeneral::create()->AutoCheckDuplicates, version > 20105);
    }
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    // Set explicitly, so that the rest of the test doesn't depend on the version the loop left
    // behind.
    ed->AutoCheckDuplicates = true;
    // The current row is now customer 2, which is about to be given the name customer 1 already
    // has.
    rs->MoveNext();
    ed->Edit();
    set(ed, "Customer_Name", "harbour supplies");
    set(ed, "City", "Leeds");
    const auto f = failure([&] { ed->Update(); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 17877);
    EXPECT_TRUE(f->description.startsWith("There is already a record with the same ")) << f->description;
    // The duplicate is found before anything is written, so a refused Update leaves no partial
    // change to undo.
    EXPECT_TRUE(service->statements.isEmpty());

    // Without the check the row is written.
    ed->AutoCheckDuplicates = false;
    // The refusal kept the member values, so the same edit goes through without setting them
    // again. The count is 2 because customer 1 is in Leeds already and customer 2 now joins it.
    ed->Update();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE City = 'Leeds'"), "2");
}

TEST_F(ObjGeneralTest, StampsAreWrittenEvenWhenTheWindowHidesThem)
{
    dicttest::runSql(db, "INSERT INTO Communication (Communication, Customer, Com_Type) VALUES (1, 1, 'Call');");
    // The fake clock serves as the time source while host is in scope, so it is declared before
    // the editor and lives until the test ends.
    rt::FakeHost host;
    // A date value counts whole days, with the time as a fraction of a day. 07:08:09 is 25689 of
    // 86400 seconds, about 0.297, and adding it to the serial of 6 May 2024 gives the moment
    // expected in the statement.
    host.clock->current = rt::DateValue{rt::DateSerial(2024, 5, 6).serial + rt::TimeSerial(7, 8, 9).serial};
    auto ed = editor("Communication", "SELECT Communication, Com_Type FROM Communication", "Communication");
    ed->Edit();
    set(ed, "Com_Type", "Letter");
    ed->Update();
    ASSERT_EQ(service->statements.size(), 1);
    // The record set selects neither stamp column, yet both follow the changed column: first the
    // user from the global, then the clock's time.
    EXPECT_EQ(service->statements[0].toStdString(), "UPDATE Communication SET Com_Type='Letter', User_Modified='anne', "
                                      "When_Modified=#2024-05-06 07:08:09# WHERE Communication=1");
    EXPECT_EQ(scalar("SELECT User_Modified FROM Communication"), "anne");
}

TEST_F(ObjGeneralTest, ANewRowGetsTheKeyTheDatabaseGaveIt)
{
    // The field must be marked before the editor is bound. Binding then finds it as autoField and
    // makes the member read-only.
    field("Communication")->setSubType("Auto");
    // With 7 as the highest key in the table, the database gives the next row 8.
    dicttest::runSql(db, "INSERT INTO Communication (Communication, Com_Type) VALUES (7, 'Old');");
    auto ed = editor("Communication", "SELECT Communication, Customer, Com_Type, Com_Details FROM Communication",
                     "Communication");
    ASSERT_TRUE(ed->autoField);
    EXPECT_EQ(ed->autoField->Name(), "Communication");
    EXPECT_FALSE(ed->Fields()->item("Communication")->isUpdateable());
    ed->AddNew(nullptr);
    EXPECT_TRUE(ed->InsertMode());
    // A new text member starts as an empty text, while the numeric Customer starts as null. Code
    // that looks for unfilled members has to allow for both.
    EXPECT_EQ(ed->Fields()->item("Com_Type")->Value().toString(), "");
    EXPECT_TRUE(ed->Fields()->item("Customer")->Value().isNull());
    set(ed, "Com_Type", "Visit");
    set(ed, "Customer", 1);
    // 1 << 20 is 1048576 characters. The length is read back at the end of the test, so a text cut
    // anywhere on its way to the database would show.
    const QString big = QString(1 << 20, QLatin1Char('x'));
    set(ed, "Com_Details", big);

    // Another station adds a row with a higher key right after ours.
    service->afterExecute = [this] {
        service->afterExecute = nullptr;
        db->Execute("INSERT INTO Communication (Communication, Com_Type) VALUES (50, 'Theirs')");
    };
    ed->Update();
    ASSERT_EQ(service->statements.size(), 1);
    // The automatic key is left out of the column list, which leaves its value to the database.
    // Only the beginning is compared, because the long text and the time stamp follow.
    EXPECT_TRUE(service->statements[0].startsWith("INSERT INTO Communication (Customer, Com_Type, Com_Details, "
                                                  "User_Modified, When_Modified) VALUES (1, 'Visit', '"));
    // Looking up the highest key after the insert would give 50, the other station's row. The 8
    // shows that the editor learns the key of its own insert.
    EXPECT_EQ(ed->autoField->Value().toLong(), 8);
    // Once written, the new row counts as an existing one, so the next Update changes it instead
    // of inserting it again.
    EXPECT_EQ(ed->Mode, 1);
    EXPECT_EQ(scalar("SELECT LENGTH(Com_Details) FROM Communication WHERE Communication = 8"), QString::number(1 << 20));
}

TEST_F(ObjGeneralTest, HiddenFixedColumnsAreWrittenAndFindTheRow)
{
    // The two rows differ in Customer, and only the first belongs to the enquiry below.
    dicttest::runSql(db, "INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (1, 5, 'Ann');"
                         "INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (2, 6, 'Ann');");
    // Customer is not among the selected columns. The editor can learn its value 5 only from the
    // fixed part of the enquiry.
    auto ed = editor("Contact", "SELECT Contact, Contact_Name, email FROM Contact WHERE Customer = 5", QString(),
                     "get (Contact, Contact_Name, email) @(Customer = 5)");
    // The hidden column is not listed in Uid, although it does appear in the where texts below.
    EXPECT_EQ(keys(ed->Uid), QStringList{"Contact"});
    auto defaults = rt::Collection::create(rt::Collection::Policy::Lenient);
    // Defaults are matched by member name. Contact starts as 3, and Contact_Name, which has no
    // default, stays empty.
    defaults->Add(rt::Variant(3), "Contact");
    ed->AddNew(defaults);
    EXPECT_EQ(ed->Fields()->item("Contact")->Value().toLong(), 3);
    EXPECT_EQ(ed->Fields()->item("Contact_Name")->Value().toString(), "");
    set(ed, "Contact_Name", "Bea");
    ed->Update();
    // The row just written is the one edited now.
    set(ed, "email", "bea@example.org");
    ed->Update();
    // Delete takes the record set's current row.
    ed->Delete();
    // The hidden Customer=5 goes into the insert as a value and into the other two statements as a
    // condition. The update looks for contact 3, the row just inserted. The deletion looks for
    // contact 1, because the record set never moved. The blank at the end of the INSERT is part of
    // the text compared.
    EXPECT_EQ(service->statements,
              QStringList({"INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (3, 5, 'Bea') ",
                           "UPDATE Contact SET email='bea@example.org' WHERE Customer=5 AND Contact=3",
                           "DELETE FROM Contact WHERE Customer=5 AND Contact=1 AND NOT EXISTS (SELECT 1 FROM Communication "
                           "WHERE Communication.Contact=Contact.Contact)"}))
        << STATEMENTS(service->statements);
    EXPECT_EQ(scalar("SELECT email FROM Contact WHERE Contact = 3 AND Customer = 5"), "bea@example.org");
    // Two rows at the start, one inserted and one deleted leave two.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Contact"), "2");
}

TEST_F(ObjGeneralTest, InsMissingDeletesARowLeftWithItsKeyOnly)
{
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    // With this switch on, an Update that would leave nothing but the key removes the row instead
    // of writing empty columns.
    ed->insMissing = true;
    rs->MoveNext();
    ed->Edit();
    set(ed, "Customer_Name", rt::Variant::null());
    set(ed, "City", "  ");
    // Null and a text of blanks both count as empty here, so only the key of customer 2 is left
    // and the Update turns into a deletion.
    ed->Update();
    // The statement carries one NOT EXISTS for each table with a Customer column pointing here. A
    // single related row in one of them is enough to keep the customer.
    EXPECT_EQ(service->statements,
              QStringList{"DELETE FROM Customer WHERE Customer=2"
                          " AND NOT EXISTS (SELECT 1 FROM Contact WHERE Contact.Customer=Customer.Customer)"
                          " AND NOT EXISTS (SELECT 1 FROM Communication WHERE Communication.Customer=Customer.Customer)"
                          " AND NOT EXISTS (SELECT 1 FROM Sale WHERE Sale.Customer=Customer.Customer)"})
        << STATEMENTS(service->statements);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer"), "1");
}

TEST_F(ObjGeneralTest, InsOrReplaceUpdatesTheRowOfTheSameKeyElseInserts)
{
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    // With this switch on, a new row whose key is already in the table is written as an update of
    // that row.
    ed->InsOrReplace = true;
    ed->AddNew(nullptr);
    set(ed, "Customer", 2);
    set(ed, "City", "Selby");
    ed->Update();
    // Both members set since AddNew are written, the key included. Customer_Name was not set and
    // is left out, so the existing name stays as it was.
    EXPECT_EQ(service->statements, QStringList{"UPDATE Customer SET Customer=2, City='Selby' WHERE Customer=2"});
    ed->AddNew(nullptr);
    set(ed, "Customer", 9);
    set(ed, "City", "Hull");
    ed->Update();
    // No customer 9 exists, so the same steps end in an insert. The unset name is left out here
    // too.
    EXPECT_EQ(service->statements.last(), "INSERT INTO Customer (Customer, City) VALUES (9, 'Hull') ");
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer = 2"), "Selby");
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer = 9"), "Hull");
}

TEST_F(ObjGeneralTest, EachNewRowHasItsOwnEmptyOldValues)
{
    // Rows added one after another, with an edit between them: each new row's old values are empty
    // texts under the members' names, whatever was done to the list of the row before.
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    const QStringList names{"Customer", "Customer_Name", "City"};
    rt::CollectionPtr before;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        ed->AddNew(nullptr);
        // Taken before any member is set, so this is the list exactly as AddNew made it.
        const rt::CollectionPtr old = ed->Old_Values;
        ASSERT_TRUE(old);
        // The pointers can be compared safely because before keeps the previous list alive, so a
        // new list can't be given the same address. In the first round before is null.
        EXPECT_NE(old, before);
        EXPECT_EQ(keys(old), names);
        for (const QString& n : names) {
            // Names are found in any case, so CUSTOMER_NAME reaches the entry of Customer_Name.
            EXPECT_TRUE(old->Exists(n.toUpper()));
            EXPECT_EQ(old->Item(rt::Variant(n)), rt::Variant(QString()));
        }
        // A caller changes the list it was given; the next row's list is not that one.
        old->Remove(rt::Variant("City"));
        old->Add(rt::Variant("Leeds"), "City");
        old->Add(rt::Variant("extra"), "Extra");
        set(ed, "Customer", 20 + row);
        set(ed, "Customer_Name", QStringLiteral("New %1").arg(row));
        set(ed, "City", "Hull");
        ed->Update();
        // After the second row an existing record is edited, which fills Old_Values with that
        // record's values. The third AddNew thus starts from a used list rather than from another
        // new row's.
        if (row == 1) {
            rs->Requery();
            ed->Edit();
            EXPECT_EQ(ed->Old_Values->Item(rt::Variant("Customer")).toLong(), 1);
        }
        before = old;
    }
    // The list held since the last round still has the test's Leeds, although Update has since
    // written Hull to the row.
    EXPECT_EQ(before->Item(rt::Variant("City")).toString(), "Leeds");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE City = 'Hull'"), "3");
    // Another set of members: the new row's list follows it.
    auto other = editor("Communication", "SELECT Communication, Com_Type FROM Communication");
    other->AddNew(nullptr);
    EXPECT_EQ(keys(other->Old_Values), (QStringList{"Communication", "Com_Type"}));
}

TEST_F(ObjGeneralTest, OldValuesKeepTheirTypeSoNumbersAndDatesFindTheirRow)
{
    // German settings write a decimal comma. A number put into the where text by the locale's
    // rules would not match the stored value, or would break the statement.
    rt::Locale::setCurrent(rt::Locale::german());
    // 0.1 + 0.2 is stored as 0.30000000000000004. It is bound as a parameter to keep every digit,
    // so a where text rounded to 0.3 would miss the row.
    db->Execute("INSERT INTO Sale (Sale, Customer, Sale_Date, Amount) VALUES (5, 1, '2024-03-02 00:00:00', ?)",
                {rt::Variant(0.1 + 0.2)});
    for (const char* key : {"Amount", "Sale_Date"}) {
        auto ed = editor("Sale", "SELECT Sale, Sale_Date, Amount, Tax_Amount FROM Sale WHERE Sale = 5", key);
        ed->Edit();
        set(ed, "Tax_Amount", ed->Fields()->item("Tax_Amount")->Value().isNull() ? 1.5 : 2.5);
        ed->Update();  // raises 18600 when the where text misses the row
        EXPECT_EQ(service->RecordsAffected(), 1) << key;
    }
    EXPECT_EQ(QX_Lib::QXLookup("Tax_Amount", "Sale", "Sale=5").toDouble(), 2.5);
}

TEST_F(ObjGeneralTest, RowsThatAreGoneRaiseAndLockedRowsStay)
{
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer", "Customer");
    rs->MoveNext();
    ed->Edit();
    // The row goes after Edit has loaded it, as when another station deletes it in the meantime.
    db->Execute("DELETE FROM Customer WHERE Customer = 2");
    set(ed, "City", "Ripon");
    auto f = failure([&] { ed->Update(); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18600);
    EXPECT_EQ(f->description, "Customer not updated");
    // A deletion that hits no row raises the same error and text whether the row is gone, as here,
    // or still has related records.
    f = failure([&] { ed->Delete(); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18500);
    EXPECT_EQ(f->description, "Customer not deleted, please check related records");

    // A row whose DataLock holds a value offers neither Edit nor Delete, and Delete does nothing.
    dicttest::runSql(db, "CREATE TABLE Locked (Id INTEGER PRIMARY KEY, Name TEXT(20), DataLock TEXT(10));"
                         "INSERT INTO Locked VALUES (1, 'a', 'x'); INSERT INTO Locked VALUES (2, 'b', NULL);");
    dicttest::registerTable("Locked", {{"Id", 4}, {"Name", 10}, {"DataLock", 10}}, "Id, Name, DataLock", "(Id)");
    auto locked = editor("Locked", "SELECT Id, Name, DataLock FROM Locked ORDER BY Id");
    // Row 1 holds 'x' in DataLock. AddNew stays on offer, because the lock concerns this row and
    // not the table.
    locked->Edit();
    EXPECT_EQ(keys(locked->CommandsList()), QStringList{"AddNew"});
    EXPECT_FALSE(locked->Fields()->item("Name")->isUpdateable());
    // On a locked row Delete returns without an error. A caller can't tell from the call alone
    // that nothing was deleted.
    locked->Delete();
    EXPECT_TRUE(service->statements.isEmpty());
    rs->MoveNext();
    locked->Edit();
    EXPECT_EQ(keys(locked->CommandsList()), QStringList({"Edit", "AddNew", "Delete"}));
    EXPECT_TRUE(locked->Fields()->item("Name")->isUpdateable());
}

// A record another table points at (by a number or by a text code) is not deleted, by
// Delete or by the update that deletes a row left with its key only: 18500 and the row stays. The
// check is the deletion's own statement, so no row comes to point at it in between. One nobody points
// at goes.
TEST_F(ObjGeneralTest, ARecordAnotherTablePointsAtIsNotDeleted)
{
    // Visit points at Staff by a text code, where SaleItem points at Product by a number, so both
    // kinds of reference are covered.
    dicttest::runSql(db, "CREATE TABLE Visit (Visit INTEGER PRIMARY KEY, Staff TEXT(20));"
                         "INSERT INTO Staff (Staff, Staff_Name) VALUES ('ADAQ', 'Ada'), ('BRAMO', 'Bram');"
                         "INSERT INTO Visit VALUES (1, 'ADAQ');"
                         "INSERT INTO Product (Product, Description) VALUES (3, 'Rake'), (4, 'Hoe');"
                         "INSERT INTO SaleItem (SaleItem, Sale, Product, Qty) VALUES (1, 1, 3, 2);");
    // The table is entered in the dictionary as well as created, so that the editor can know of
    // its Staff column when it builds the deletion for Staff.
    dicttest::registerTable("Visit", {{"Visit", 4}}, "Visit, Staff", "(Visit)");

    struct Case {
        const char* table;
        const char* key;  // the row's where text
        bool insMissing;  // deleted by an Update that leaves the key only
        const char* refusal;  // empty: the row goes
    };
    // SaleItem 1 holds product 3 and visit 1 holds 'ADAQ', while nothing points at product 4 or
    // 'BRAMO'. Product 3 comes twice, so it has to survive the refused Delete to be there for the
    // refused Update.
    const Case cases[] = {
        {"Product", "Product=3", false, "Product not deleted, please check related records"},
        {"Customer", "Customer=1", false, "Customer not deleted, please check related records"},
        {"Staff", "Staff='ADAQ'", false, "Staff not deleted, please check related records"},
        {"Product", "Product=3", true, "Product not deleted, please check related records"},
        {"Product", "Product=4", false, ""},
        {"Staff", "Staff='BRAMO'", true, ""},
    };
    for (const Case& c : cases) {
        const QString table = QLatin1String(c.table);
        const QString where = QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(c.key);
        SCOPED_TRACE(table.toStdString() + " " + c.key + (c.insMissing ? " by Update" : " by Delete"));
        // Row counts of the pointing tables, taken before the attempt. They are compared at the
        // end of the round to show that no related row was removed along with the record.
        const QString held = scalar("SELECT COUNT(*) FROM SaleItem") + "|" + scalar("SELECT COUNT(*) FROM Sale") + "|" +
                             scalar("SELECT COUNT(*) FROM Visit");
        auto ed = editor(table, QStringLiteral("SELECT *") + where, table);
        ed->insMissing = c.insMissing;
        const auto f = failure([&] {
            if (!c.insMissing) {
                ed->Delete();
                return;
            }
            ed->Edit();
            // Every member except the one named like the table is emptied. In these tables that
            // column is the key, so the Update finds a row left with its key only.
            for (int i = 1; i <= ed->Fields()->Count(); ++i)
                if (ed->Fields()->item(i)->Name().compare(table, Qt::CaseInsensitive) != 0)
                    ed->Fields()->item(i)->setValue(rt::Variant::null());
            ed->Update();
        });
        // Even a refused deletion sends its one statement. The refusal shows in the rows it
        // affected and not in a query sent beforehand.
        ASSERT_EQ(service->statements.size(), 1) << STATEMENTS(service->statements);
        EXPECT_TRUE(service->statements[0].startsWith(QStringLiteral("DELETE") + where + QStringLiteral(" AND NOT EXISTS (")))
            << STATEMENTS(service->statements);
        // An empty text starts with its terminating zero, so this is false for the cases where the
        // row is expected to go.
        if (*c.refusal) {
            ASSERT_TRUE(f);
            EXPECT_EQ(f->number, 18500);
            EXPECT_EQ(f->description, QLatin1String(c.refusal));
            EXPECT_EQ(scalar("SELECT COUNT(*)" + where), "1");
        } else {
            EXPECT_FALSE(f) << f->description.toStdString();
            EXPECT_EQ(scalar("SELECT COUNT(*)" + where), "0");
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SaleItem") + "|" + scalar("SELECT COUNT(*) FROM Sale") + "|" +
                      scalar("SELECT COUNT(*) FROM Visit"),
                  held);
    }
}

TEST_F(ObjGeneralTest, RefusesToWriteARowItCannotIdentify)
{
    // The key column is not shown: nothing may be updated or deleted.
    auto ed = editor("Customer", "SELECT Customer_Name, City FROM Customer");
    EXPECT_FALSE(ed->isUpdateable);
    // AddNew is missing as well, unlike for a locked row, where it remains.
    EXPECT_EQ(ed->CommandsList()->Count(), 0);
    ed->Edit();
    set(ed, "City", "Ripon");
    // Update and Delete are called although neither was offered. They refuse on their own account,
    // so a caller that skips CommandsList still changes nothing.
    auto f = failure([&] { ed->Update(); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18600);
    f = failure([&] { ed->Delete(); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18500);
    EXPECT_TRUE(service->statements.isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE City = 'Ripon'"), "0");
}

TEST_F(ObjGeneralTest, AKeyColumnOutsideTheDictionaryIsNotANetworkFailure)
{
    // The alias gives the key column a name the dictionary doesn't have, and that same name is
    // passed as the entity.
    auto ed = editor("Customer", "SELECT Customer AS CustNo, Customer_Name FROM Customer", "CustNo");
    ed->Edit();
    set(ed, "Customer_Name", "Renamed");
    const auto f = failure([&] { ed->Update(); });
    ASSERT_TRUE(f);
    // Both numbers are checked, so a failure reported as 19000 shows up by itself beside the
    // mismatch with 13333.
    EXPECT_NE(f->number, 19000);
    EXPECT_EQ(f->number, 13333);
    EXPECT_EQ(f->description, "Field CustNo not in data dictionary");
}

TEST_F(ObjGeneralTest, AnswersByTheContractsNames)
{
    auto ed = editor("Customer", "SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    // Held as a plain object, the editor can be reached only by names given at run time. A method
    // answers to its name with the QX_IAppObject_ prefix as well as without it.
    const rt::ObjectPtr obj = ed;
    rt::CallByName(obj, "QX_IAppObject_Edit");
    EXPECT_EQ(rt::CallByName(obj, "Mode", rt::CallType::Get).toLong(), 1);
    // The clause starts with a blank, so it can be put directly behind a statement.
    EXPECT_EQ(rt::CallByName(obj, "GetWhereClause").toString(), " WHERE Customer=1");
    // Nothing stands for missing defaults here, as nullptr does in a direct call.
    rt::CallByName(obj, "AddNew", rt::CallType::Method, {rt::Variant::nothing()});
    EXPECT_TRUE(rt::CallByName(obj, "QX_IAppObject_InsertMode").toBool());
}

}  // namespace
