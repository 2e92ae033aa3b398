// The contacts library's record editor on copies of the new-database template opened by the session:
// keys from EntityMaxId per station, a missing or behind row rebuilt from the table, keys it must not
// allocate, insert-or-replace that keeps the other columns, designed flags and defaults, the replica
// rule, the incompatible database, and the write lock another connection holds.
#include "contacts/ContactsFixture.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include <QElapsedTimer>
#include <QScopeGuard>

namespace {

using Clientbook::clsObjGeneral;

// Records the status texts and passes everything on to the application object it replaces.
class StatusRecorder : public rt::Object, public QX_IApplication {
public:
    explicit StatusRecorder(std::shared_ptr<QX_IApplication> next) : next_(std::move(next)) {}
    QStringList statuses;
    void ReportError() override { next_->ReportError(); }
    // Statuses end here and are not shown by the application behind it, so the test can count
    // them.
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    // Left empty, so no request to stop can break into the attempts that are being counted.
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& parameters) override
    {
        return next_->CreateObject(className, parameters);
    }
    QString className() const override { return QStringLiteral("StatusRecorder"); }

private:
    // Shared ownership keeps the replaced application object alive while the recorder stands in
    // its place.
    std::shared_ptr<QX_IApplication> next_;
};

class ContactsRecordsTest : public ContactsFixture {
protected:
    // The statements go to openCopy, so the data they prepare is in place before NullOp brings the
    // library through its start-up. The user "anne" is set last and is the name expected in
    // User_Modified.
    void open(const QStringList& statements = {})
    {
        openCopy("records.mdb", statements);
        ASSERT_TRUE(exec("NullOp"));
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    }
    void TearDown() override
    {
        // The user is a global value. It is removed before the base class tears down, so that the
        // next test does not inherit it.
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        ContactsFixture::TearDown();
    }
    // A record editor of the entity bound to a record set over all its columns.
    std::shared_ptr<clsObjGeneral> editor(const QString& entity, const QString& where = QStringLiteral(" WHERE 1=0"))
    {
        auto ed = clsObjGeneral::create();
        ed->setEntName(entity);
        // The member refers to the record set of the editor made last; calling editor() again
        // replaces it.
        rs = QX_RecordSet::create();
        rs->setUseDictionary(true);
        // By default the set has columns but no rows, which suits adding. Tests that edit an
        // existing row pass an empty condition.
        rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM " + entity + where, dao::dbOpenSnapshot));
        ed->Bind(nullptr, nullptr, rs);
        return ed;
    }
    static QX_DataMemberPtr member(const std::shared_ptr<clsObjGeneral>& ed, const char* name) { return ed->Fields()->item(name); }
    static rt::Variant value(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        // Null stands both for no row and for a Null column. Tests that need to tell them apart
        // count the rows as well.
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    // Null becomes "<null>", so an expectation can tell it from an empty text.
    static QString text(const QString& sql)
    {
        const rt::Variant v = value(sql);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // -1 means that the entity has no row or that its MaxId is Null; a real value is not negative
    // in these tests.
    static double maxId(const QString& entity)
    {
        const rt::Variant v = value("SELECT MaxId FROM EntityMaxId WHERE Entity='" + entity + "'");
        return v.isNull() ? -1 : v.toDouble();
    }
    // A new customer of the given name, written.
    rt::Variant addCustomer(const QString& name)
    {
        auto ed = editor("Customer");
        ed->AddNew(nullptr);
        member(ed, "Customer_Name")->setValue(rt::Variant(name));
        ed->Update();
        // The allocated key is read from the editor, which holds it once Update has written the
        // row.
        return member(ed, "Customer")->Value();
    }
    QX_RecordSetPtr rs;
};

TEST_F(ContactsRecordsTest, NextKeyFollowsTheStationSeries)
{
    struct Case {
        double maxId;
        int count, id;
        // The expected keys follow (whole part of maxId / count + 1) * count + id. For 10 with
        // station 2 of 3 that is (3 + 1) * 3 + 2 = 14, and for 12 it is (4 + 1) * 3 + 2 = 17. The
        // remainder by count is therefore the station's id, which keeps the series apart. A count
        // of 0 works like 1, and 7.5 is cut to 7 and gives 8.
        double key;
    } const cases[] = {{0, 1, 0, 1}, {41, 1, 0, 42}, {10, 3, 2, 14}, {12, 3, 2, 17}, {11, 3, 2, 14},
                       {0, 2, 1, 3}, {0, 2, 0, 2}, {3, 2, 1, 5}, {7.5, 1, 0, 8}, {5, 0, 0, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(clsObjGeneral::NextKey(c.maxId, c.count, c.id), c.key) << c.maxId << " " << c.count << "/" << c.id;
}

// The read of the EntityMaxId row by database type: a server locks the row for the transaction.
TEST_F(ContactsRecordsTest, TheMaxIdReadLocksTheRowOnServers)
{
    // The type is matched in any case ("sqlsrv"), and an apostrophe in the entity name is doubled.
    // ACCESS gets a plain read without a locking clause.
    struct Case {
        const char* type;
        const char* entity;
        const char* sql;
    } const cases[] = {
        {"ACCESS", "Customer", "SELECT * FROM EntityMaxId WHERE Entity='Customer'"},
        {"SQLSRV", "Customer", "SELECT * FROM EntityMaxId WITH (UPDLOCK, ROWLOCK) WHERE Entity='Customer'"},
        {"sqlsrv", "Sale", "SELECT * FROM EntityMaxId WITH (UPDLOCK, ROWLOCK) WHERE Entity='Sale'"},
        {"ORACLE", "Customer", "SELECT * FROM EntityMaxId WHERE Entity='Customer' FOR UPDATE"},
        {"ORACLE", "O'Hara", "SELECT * FROM EntityMaxId WHERE Entity='O''Hara' FOR UPDATE"},
        {"SQLSRV", "O'Hara", "SELECT * FROM EntityMaxId WITH (UPDLOCK, ROWLOCK) WHERE Entity='O''Hara'"},
    };
    open();  // text literals come from the open database's dialect
    for (const Case& c : cases)
        EXPECT_EQ(clsObjGeneral::MaxIdQuery(QLatin1String(c.type), QString::fromUtf8(c.entity)), QLatin1String(c.sql)) << c.type;
}

TEST_F(ContactsRecordsTest, NewRowsTakeTheirKeyFromEntityMaxId)
{
    struct Case {
        int count, id;
        const char* maxId;  // the row's MaxId before
        // A Null MaxId counts as 0 and gives key 1. The last two cases are 10 and 12 for station 2
        // of 3, which give 14 and 17.
        int key;
    } const cases[] = {{1, 0, "0", 1}, {1, 0, "NULL", 1}, {3, 2, "10", 14}, {3, 2, "12", 17}};
    open();
    for (const Case& c : cases) {
        // Emptied before each case, because both of the first two cases allocate key 1 and the
        // second would otherwise meet the row of the first.
        run("DELETE FROM Customer");
        run(QStringLiteral("UPDATE EntityMaxId SET MaxId=%1 WHERE Entity='Customer'").arg(QLatin1String(c.maxId)));
        state().StationCount = std::int16_t(c.count);
        state().StationId = std::int16_t(c.id);
        const rt::Variant key = addCustomer("Brook Farm");
        EXPECT_TRUE(key.isNumber()) << "a whole number";
        EXPECT_EQ(key.toDouble(), c.key) << c.maxId;
        EXPECT_EQ(maxId("Customer"), c.key);
        EXPECT_EQ(text(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(c.key)), "Brook Farm");
        // Keys are worked out as floating-point numbers. The equality above would also accept
        // 14.0, so the stored type is checked on its own.
        EXPECT_EQ(text("SELECT typeof(MaxId) FROM EntityMaxId WHERE Entity='Customer'"), "integer");
    }
}

TEST_F(ContactsRecordsTest, AMissingRowIsMadeFromTheHighestKey)
{
    open({"DELETE FROM EntityMaxId WHERE Entity IN ('Customer', 'Communication')",
          "INSERT INTO Customer (Customer, Customer_Name) VALUES (5, 'A')",
          "INSERT INTO Customer (Customer, Customer_Name) VALUES (9, 'B')"});
    // The highest key in the table is 9, so the new row of EntityMaxId starts from there and the
    // customer gets 10.
    EXPECT_EQ(addCustomer("C").toDouble(), 10);
    EXPECT_EQ(maxId("Customer"), 10);

    auto ed = editor("Communication");
    ed->AddNew(nullptr);
    member(ed, "Com_Type")->setValue(rt::Variant("Call"));
    ed->Update();
    EXPECT_EQ(member(ed, "Communication")->Value().toDouble(), 1) << "an empty table starts at 0";
    EXPECT_EQ(maxId("Communication"), 1);
}

TEST_F(ContactsRecordsTest, KeysThatAreNotAllocated)
{
    open({"UPDATE EntityMaxId SET MaxId=40 WHERE Entity='Customer'"});
    struct Case {
        const char* what;
        int dataType;
        const char* subType;
        rt::Variant preset;
    };
    // An allocation would start from 40 and give 41. The first two cases bring their own key, one
    // of them in a field whose type is changed to text, and the third has the subtype Auto.
    const Case cases[] = {{"preset key", 4, "", rt::Variant(77)}, {"text key", 10, "", rt::Variant(78)}, {"Auto key", 4, "Auto", rt::Variant()}};
    // The field description is shared, so its type and subtype are kept and put back after the
    // loop. They are changed before the editor is made, so that it is built on the altered design.
    const auto field = QX_LibGlobals::QX_Fields()->item("Customer");
    ASSERT_NE(field, nullptr);
    const auto type = field->dataType();
    const QString subType = field->subType();
    for (const Case& c : cases) {
        field->setDataType(std::int16_t(c.dataType));
        field->setSubType(QLatin1String(c.subType));
        auto ed = editor("Customer");
        ed->AddNew(nullptr);
        member(ed, "Customer_Name")->setValue(rt::Variant(QLatin1String(c.what)));
        if (!c.preset.isEmpty())
            member(ed, "Customer")->setValue(c.preset);
        // The outcome of the call is not checked here. What counts is the unchanged MaxId and the
        // one row found under a key other than 41.
        rt::tryRun([&] { ed->Update(); });
        EXPECT_EQ(maxId("Customer"), 40) << c.what;
        EXPECT_EQ(text(QStringLiteral("SELECT Count(*) FROM Customer WHERE Customer_Name='%1' AND Customer<>41").arg(QLatin1String(c.what))),
                  "1")
            << c.what << ": written with the key it has";
    }
    field->setDataType(type);
    field->setSubType(subType);
}

TEST_F(ContactsRecordsTest, ReplaceUpdatesTheMatchedRowAndKeepsItsOtherColumns)
{
    open({"INSERT INTO Customer (Customer, Customer_Name, Phone, Notes, email) VALUES (3, 'Brook Farm', '555 1234', 'Met at the fair', 'old@x.test')",
          "UPDATE EntityMaxId SET MaxId=3 WHERE Entity='Customer'"});
    auto ed = editor("Customer");
    auto uid = rt::Collection::create();
    // The Uid collection names the columns that identify a row. Here a row with the same
    // Customer_Name is the one to replace, which is customer 3.
    uid->Add(rt::Variant("Customer_Name"), "Customer_Name");
    ed->setUid(uid);
    ed->setInsOrReplace(true);
    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Brook Farm"));
    // Only the name and email are set. Phone and Notes have no new value and must survive the
    // update, which would not hold if the row were deleted and inserted again.
    member(ed, "email")->setValue(rt::Variant("new@x.test"));
    ed->Update();
    EXPECT_EQ(ed->Inner()->Mode, 0);
    EXPECT_EQ(member(ed, "Customer")->Value().toDouble(), 3);
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "1") << "nothing inserted";
    EXPECT_EQ(text("SELECT email FROM Customer WHERE Customer=3"), "new@x.test");
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=3"), "555 1234");
    EXPECT_EQ(text("SELECT Notes FROM Customer WHERE Customer=3"), "Met at the fair");
    // AddNew fills PriceLevel with its default before anyone knows that a row will match. That
    // default must not be written over the Null in the matched row.
    EXPECT_EQ(text("SELECT PriceLevel FROM Customer WHERE Customer=3"), "<null>") << "a default is for new rows";
    EXPECT_EQ(text("SELECT User_Modified FROM Customer WHERE Customer=3"), "anne");
    EXPECT_NE(text("SELECT When_Modified FROM Customer WHERE Customer=3"), "<null>");
    EXPECT_EQ(maxId("Customer"), 3) << "no key allocated";

    // No match: a new row with an allocated key.
    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Hill Top"));
    ed->Update();
    // The editor still has its Uid and the replace flag. No row is called "Hill Top", so it
    // inserts and allocates the key after 3.
    EXPECT_EQ(member(ed, "Customer")->Value().toDouble(), 4);
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "2");
}

// A load that replaces matched rows and does not hold a column the design makes mandatory: the matched
// row is updated in what the load gives (nothing else of it is required); a new row still needs it.
TEST_F(ContactsRecordsTest, ReplacingAMatchedRowNeedsNoMandatoryColumnTheLoadLacks)
{
    open({"INSERT INTO Customer (Customer, Customer_Name, Phone) VALUES (3, 'Brook Farm', '555 1234')",
          "UPDATE EntityMaxId SET MaxId=3 WHERE Entity='Customer'"});
    auto& state = Clientbook::LibraryState::instance();
    const rt::CollectionPtr before = state.MandatoryFieldMap;
    // The map belongs to the library state and outlives the test. The guard puts the old one back
    // however the test is left, including by an exception.
    auto restore = qScopeGuard([&] { state.MandatoryFieldMap = before; });
    state.MandatoryFieldMap = rt::Collection::create(rt::Collection::Policy::Lenient);
    // The key is the entity and field name joined by a hyphen. This entry makes Phone mandatory
    // for Customer.
    state.MandatoryFieldMap->Add(rt::Variant(QStringLiteral("10")), QStringLiteral("Customer-Phone"));
    auto ed = editor("Customer");
    rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer, Customer_Name, email FROM Customer WHERE 1=0", dao::dbOpenSnapshot));
    // editor() has already bound a set over all columns. This second Bind replaces it with one
    // that lacks Phone, like a load that does not carry the column.
    ed->Bind(nullptr, nullptr, rs);
    auto uid = rt::Collection::create();
    uid->Add(rt::Variant("Customer_Name"), "Customer_Name");
    ed->setUid(uid);
    ed->setInsOrReplace(true);

    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Brook Farm"));
    member(ed, "email")->setValue(rt::Variant("new@x.test"));
    // The name matches customer 3, so the missing Phone is no obstacle and the stored number
    // stays.
    ed->Update();
    EXPECT_EQ(text("SELECT email FROM Customer WHERE Customer=3"), "new@x.test");
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=3"), "555 1234");

    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Hill Top"));
    int refused = 0;
    try {
        ed->Update();
    } catch (const rt::RuntimeError& e) {
        refused = e.number();
    }
    // "Hill Top" matches nothing and would be a new row, so the mandatory Phone is required and
    // Update raises. Neither a row nor a key is used up.
    EXPECT_EQ(refused, 18700);
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "1");
    EXPECT_EQ(maxId("Customer"), 3) << "no key taken for a refused row";
}

TEST_F(ContactsRecordsTest, SubstituteShowsAnExistingRowAndWritesNothing)
{
    open({"INSERT INTO Customer (Customer, Customer_Name, Phone) VALUES (7, 'Brook Farm', '555 1234')",
          "UPDATE EntityMaxId SET MaxId=7 WHERE Entity='Customer'"});
    auto ed = editor("Customer");
    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Typed"));
    auto existing = QX_RecordSet::create();
    existing->setUseDictionary(true);
    existing->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer, Customer_Name, Phone FROM Customer", dao::dbOpenSnapshot));
    // The typed name is dropped and the editor shows customer 7 from the given set. It is no
    // longer adding, so the Update below has nothing to write and takes no key.
    ed->Substitute(existing);
    EXPECT_EQ(ed->Inner()->Mode, 0);
    EXPECT_EQ(member(ed, "Customer")->Value().toDouble(), 7);
    EXPECT_EQ(member(ed, "Customer_Name")->Value().toString(), "Brook Farm");
    // The old values are filled from the row as well, so later changes are compared with what is
    // stored and not with what was typed.
    EXPECT_EQ(ed->Inner()->Old_Values->Item(rt::Variant("Phone")).toString(), "555 1234");
    ed->Update();
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "1");
    EXPECT_EQ(maxId("Customer"), 7);
}

TEST_F(ContactsRecordsTest, ADatabaseWithoutMaxIdIsRefused)
{
    // The table exists but has no MaxId column, which is a different case from a missing row:
    // nothing can be rebuilt, so the add is refused.
    open({"DROP TABLE EntityMaxId", "CREATE TABLE EntityMaxId (Entity TEXT(64))"});
    const auto error = dbtest::raisedBy([&] { addCustomer("A"); });
    EXPECT_EQ(error.number, 15100);
    EXPECT_EQ(error.description, "This database is not compatible with this version of the program  ");
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "0");
    // A transaction left open after the error would go on holding the write lock against other
    // connections.
    EXPECT_EQ(QX_LibGlobals::QX_DB()->backend()->transactionDepth(), 0) << "the lock is given back";
}

TEST_F(ContactsRecordsTest, AReplicaChangesRowsButNeitherAddsNorDeletes)
{
    // The replica setting is written before start-up runs, so the library sees it from the
    // beginning.
    open({"UPDATE ZuRez_Parameters SET ParamValue='yes' WHERE ParamName='IsReplica'",
          "INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'A')"});
    // The empty condition loads customer 1, so there is a row to edit and to try to delete.
    auto ed = editor("Customer", "");
    const auto commands = ed->CommandsList();
    EXPECT_TRUE(commands->Exists("Edit"));
    EXPECT_FALSE(commands->Exists("AddNew"));
    EXPECT_FALSE(commands->Exists("Delete"));
    // Hiding a command from the list is not enough. The methods are called directly to show that
    // they refuse by themselves.
    const auto added = dbtest::raisedBy([&] { ed->AddNew(nullptr); });
    EXPECT_EQ(added.number, 18503);
    EXPECT_EQ(added.description, "Adding records not allowed");
    const auto deleted = dbtest::raisedBy([&] { ed->Delete(); });
    EXPECT_EQ(deleted.number, 18503);
    EXPECT_EQ(deleted.description, "Record deletion is not allowed");
    ed->Edit();
    member(ed, "Customer_Name")->setValue(rt::Variant("B"));
    ed->Update();
    EXPECT_EQ(text("SELECT Customer_Name FROM Customer WHERE Customer=1"), "B");
}

TEST_F(ContactsRecordsTest, DesignedDefaultsAndMandatoryFlags)
{
    open({"INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'A')"});
    auto ed = editor("Customer");
    ed->AddNew(nullptr);
    // The default is there right after AddNew, before any Update, so a user would see it while
    // typing.
    const rt::Variant level = member(ed, "PriceLevel")->Value();
    EXPECT_TRUE(level.isNumber()) << "converted to the field's type";
    EXPECT_EQ(level.toDouble(), 1);
    EXPECT_TRUE(member(ed, "Customer_Name")->isMandatory());
    EXPECT_TRUE(member(ed, "CRDate")->isMandatory());
    EXPECT_FALSE(member(ed, "Phone")->isMandatory());
    EXPECT_FALSE(member(ed, "Customer")->isUpdateable()) << "an allocated key is never typed";
    // The key stays Null until Update allocates it, so an add that is given up uses no number.
    EXPECT_TRUE(member(ed, "Customer")->Value().isNull());
    EXPECT_TRUE(ed->Protected()->Exists("User_Modified"));
    EXPECT_TRUE(ed->Protected()->Exists("Customer")) << "the main entity";

    // This customer was stored without a PriceLevel. Edit leaves it Null, since filling it in
    // would change data that nobody touched.
    auto existing = editor("Customer", "");
    existing->Edit();
    EXPECT_TRUE(member(existing, "PriceLevel")->Value().isNull()) << "an existing row gets no defaults";

    auto com = editor("Communication");
    com->AddNew(nullptr);
    EXPECT_EQ(member(com, "Com_Status")->Value().toString(), "TO DO");
    EXPECT_TRUE(member(com, "Com_Type")->isMandatory());
}

TEST_F(ContactsRecordsTest, SetFieldsWithoutTheFlagColumnsGivesNoFlags)
{
    // The columns are removed from the table and from the list that describes its fields, so that
    // both agree and the library does not ask for a column that is gone.
    open({"ALTER TABLE SetFields DROP COLUMN IsMandatory", "ALTER TABLE SetFields DROP COLUMN DefValue",
          "ALTER TABLE SetFields DROP COLUMN IncInUID",
          "DELETE FROM ZuRez_DBObjects_Fields WHERE dbObject='SetFields' AND Field IN ('IsMandatory', 'DefValue', 'IncInUID')"});
    auto ed = editor("Customer");
    ed->AddNew(nullptr);
    EXPECT_FALSE(member(ed, "Customer_Name")->isMandatory());
    EXPECT_TRUE(member(ed, "PriceLevel")->Value().isNull());
    // Without the flags no name is demanded, so a customer with no name is written and gets key 1.
    ed->Update();
    EXPECT_EQ(member(ed, "Customer")->Value().toDouble(), 1);
}

TEST_F(ContactsRecordsTest, MaxIdBehindTheTableIsRebuiltOnce)
{
    open({"INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'A')",
          "INSERT INTO Customer (Customer, Customer_Name) VALUES (2, 'B')",
          "INSERT INTO Customer (Customer, Customer_Name) VALUES (3, 'C')",
          "UPDATE EntityMaxId SET MaxId=1 WHERE Entity='Customer'"});
    // MaxId 1 would give key 2, which is taken. The row is then rebuilt from the highest key in
    // the table, 3, and the customer gets 4 without the caller seeing an error.
    EXPECT_EQ(addCustomer("D").toDouble(), 4);
    EXPECT_EQ(maxId("Customer"), 4);
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "4");
}

TEST_F(ContactsRecordsTest, AFailedWriteRollsTheAllocationBack)
{
    open({"INSERT INTO Customer (Customer, Customer_Name, email) VALUES (1, 'A', 'a@x.test')",
          "UPDATE EntityMaxId SET MaxId=1 WHERE Entity='Customer'",
          "CREATE UNIQUE INDEX UX_Customer_email ON Customer (email)"});
    auto ed = editor("Customer");
    ed->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("B"));
    member(ed, "email")->setValue(rt::Variant("a@x.test"));
    // Key 2 is free, but the email is not. The insert fails after the allocation, so both have to
    // be undone together or MaxId would stay at 2 without a row.
    const auto error = dbtest::raisedBy([&] { ed->Update(); });
    EXPECT_EQ(error.number, 9500) << "a duplicate of another unique key surfaces as the database service raised it";
    EXPECT_EQ(maxId("Customer"), 1);
    EXPECT_EQ(text("SELECT Count(*) FROM Customer"), "1");
    EXPECT_TRUE(member(ed, "Customer")->Value().isNull()) << "the next Update allocates again";
    EXPECT_EQ(QX_LibGlobals::QX_DB()->backend()->transactionDepth(), 0);

    // The same add goes on with just the email changed. It gets key 2, the number that the failed
    // attempt gave back.
    member(ed, "email")->setValue(rt::Variant("b@x.test"));
    ed->Update();
    EXPECT_EQ(member(ed, "Customer")->Value().toDouble(), 2);
}

TEST_F(ContactsRecordsTest, ALockHeldElsewhereEndsIn18400)
{
    // The steps of open() are repeated here because the path is needed for the second connection.
    const QString path = openCopy("locked.mdb");
    ASSERT_TRUE(exec("NullOp"));
    auto recorder = std::make_shared<StatusRecorder>(QX_LibGlobals::QX_Application());
    const auto kept = QX_LibGlobals::QX_Application();
    QX_LibGlobals::setQX_Application(recorder);
    auto other = dao::DBEngine::instance().OpenDatabase(path);
    // This transaction on a second connection holds the write lock for as long as the add below
    // tries.
    other->BeginTrans();
    QElapsedTimer timer;
    timer.start();
    const auto error = dbtest::raisedBy([&] { addCustomer("A"); });
    const qint64 elapsed = timer.elapsed();
    // The lock and the application object are given back before the checks, so a failed
    // expectation leaves nothing behind for other tests.
    other->Rollback();
    other->Close();
    QX_LibGlobals::setQX_Application(kept);
    EXPECT_EQ(error.number, 18400);
    EXPECT_EQ(error.description, "The database is locked by another user. Please try again later.");
    // At least 900 ms shows that the attempts are spread out and do not follow one another at
    // once.
    EXPECT_GE(elapsed, 900);
    // Ten attempts that each waited for the 5 s busy timeout would take 50 s.
    EXPECT_LT(elapsed, 20000) << "not the busy timeout";
    EXPECT_EQ(recorder->statuses.count("Database is locked"), 10);
    EXPECT_EQ(addCustomer("A").toDouble(), 1) << "free again";
}

// The demonstration database: the application object hands out the customer editor; a customer added
// through it gets the next key and the user and time stamps.
TEST_F(ContactsRecordsTest, ACustomerAddedInTheDemonstrationDatabase)
{
    openCopy("demo.mdb", {}, "Database/VurAvazeDevu.mdb");
    ASSERT_TRUE(exec("NullOp"));
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    const double before = maxId("Customer");
    // maxId gives -1 for a missing row. Without a real starting value the comparison with before +
    // 1 further down would mean nothing.
    ASSERT_GT(before, 0);
    // Builds the expression Details(Customer, Customer_Name) and makes it the data of a
    // description, with the fixed and break-by parts empty. GetAppObject receives this and answers
    // with the customer editor.
    auto call = OP_Operation::create(OP_Function, {OP_Variable::create("Details"), OP_Variable::create("Customer"),
                                                   OP_Variable::create("Customer_Name")});
    auto data = OP_Expressions::create();
    data->Add(call);
    auto desc = OP_Description::create();
    desc->setData(data);
    desc->setFixed(OP_Expressions::create());
    desc->setBreakBy(OP_Expressions::create());
    const auto person =
        std::dynamic_pointer_cast<Clientbook::clsEditCustomer>(QX_LibGlobals::QX_Application()->CreateObject("GetAppObject", desc));
    // The cast gives null if the application object hands out some other kind of object, so this
    // also checks the type.
    ASSERT_NE(person, nullptr);
    // The fields are reached through the inner general editor, while binding, adding and updating
    // go through the customer editor that wraps it.
    const auto ed = person->mObj;
    rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM Customer", dao::dbOpenSnapshot));
    person->Bind(nullptr, nullptr, rs);
    ASSERT_TRUE(person->CommandsList()->Exists("AddNew"));
    person->AddNew(nullptr);
    member(ed, "Customer_Name")->setValue(rt::Variant("Quayside Books"));
    person->Update();
    const double key = member(ed, "Customer")->Value().toDouble();
    EXPECT_EQ(key, before + 1);
    EXPECT_EQ(maxId("Customer"), key);
    const QString where = QStringLiteral(" FROM Customer WHERE Customer=%1").arg(key);
    EXPECT_EQ(text("SELECT Customer_Name" + where), "Quayside Books");
    // The test sets only the name. The user comes from the global value set above and is stamped
    // when the row is written.
    EXPECT_EQ(text("SELECT User_Modified" + where), "anne");
    EXPECT_NE(text("SELECT When_Modified" + where), "<null>");
}

}  // namespace
