// The database-object model: field lists and unique keys read from attributes, joins, the keyed
// collection, and the lifetime of temporary tables and views.
#include "DictionaryFixture.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/modOPLib.h"

using namespace dicttest;

namespace {

// Checks the database-object classes against a small dictionary of six fields, without opening a
// database file. SetUp resets the engine's module state, adds the fields and installs a fake
// application and a recording database service; TearDown takes both out and resets again, because
// these globals outlive a single test. The static helpers turn field lists and keys into plain
// text, so that a test can compare a whole list at once. The lifetime tests read the service's
// log, where the drop of an object shows as a conversion to the class Nothing.
class DBObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modGlobals::InitGlobals();
        // Initialise raises error 13100 for a field name it cannot find in the dictionary. The
        // Nope case in InitialiseFailures therefore depends on that name staying out of this list.
        for (const char* name : {"CustomerId", "Name", "Town", "a", "b", "c"}) {
            auto f = QX_Field::create();
            f->setName(name);
            f->setDataType(10);
            QX_LibGlobals::QX_Fields()->Add(f, name);
        }
        app = std::make_shared<FakeApplication>();
        QX_LibGlobals::setQX_Application(app);
        service = std::make_shared<RecordingDatabase>();
        QX_LibGlobals::setDB_Database(service);
    }
    void TearDown() override
    {
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
        modGlobals::InitGlobals();
    }

    // An Empty argument leaves its attribute out of the collection, while Null is added as an
    // item. The difference matters: a Null field list reads as no fields, but a missing one raises
    // error 13444.
    static rt::CollectionPtr attributes(const rt::Variant& fieldsList, const rt::Variant& uids,
                                        rt::Collection::Policy policy = rt::Collection::Policy::Strict)
    {
        auto a = rt::Collection::create(policy);
        if (!fieldsList.isEmpty())
            a->Add(fieldsList, "FieldsList");
        if (!uids.isEmpty())
            a->Add(uids, "Uids");
        return a;
    }
    static QStringList names(const OP_ExpressionsPtr& list)
    {
        QStringList out;
        for (const OP_ExpressionPtr& e : *list)
            out << OP_Expression::textOf(e);
        return out;
    }
    // Each key is itself an expression list held in a variant. The brackets keep the keys apart,
    // so a key of Name and Town reads "(Name, Town)" and an empty key "()".
    static QStringList keys(const DB_ObjectPtr& o)
    {
        QStringList out;
        for (const rt::Variant& key : *o->Uids())
            out << QLatin1Char('(') + names(key.as<OP_Expressions>()).join(", ") + QLatin1Char(')');
        return out;
    }
    // The caller receives the only reference, so letting go of the result is enough to set off the
    // drop.
    static std::shared_ptr<DB_Table> temporaryTable(const QString& name)
    {
        auto t = DB_Table::create();
        t->setName(name);
        t->setIsTemporary(true);
        return t;
    }

    std::shared_ptr<FakeApplication> app;
    std::shared_ptr<RecordingDatabase> service;
};

// The operands are variables by name alone. The join tests use names such as x and p, which are
// not dictionary fields.
OP_ExpressionPtr equals(const char* a, const char* b)
{
    return OP_Operation::create(OP_Equals, {OP_ExpressionPtr(OP_Variable::create(a)), OP_ExpressionPtr(OP_Variable::create(b))});
}

}  // namespace

// The second row shows how expressions are reduced: "a, b + c * a" gives a, b, c, the variables in
// order of appearance with the repeated a taken once.
TEST_F(DBObjectsTest, InitialiseReadsFieldsAndKeys)
{
    struct Case {
        const char* what;
        rt::Variant fieldsList;
        rt::Variant uids;
        const char* fields;  // names joined by ", "
        const char* keys;    // keys joined by " "
    } cases[] = {
        {"names", "CustomerId, Name, Town", "(CustomerId)(Name, Town)", "CustomerId, Name, Town", "(CustomerId) (Name, Town)"},
        {"the variables of expressions", "a, b + c * a", "", "a, b, c", ""},
        {"nothing", "", rt::Variant::null(), "", ""},
        {"keys end at the first position without a bracket", "a, b", " (a) b (b)", "a, b", "(a)"},
        {"an empty key", "a", "()", "a", "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = DB_Table::create();
        t->setName("T");
        // Empty is replaced by Null because attributes() would otherwise leave the item out, and
        // the strict collection would then lack it.
        t->Initialise(attributes(c.fieldsList.isEmpty() ? rt::Variant::null() : c.fieldsList, c.uids.isEmpty() ? rt::Variant::null() : c.uids));
        EXPECT_EQ(names(t->Fields()).join(", "), c.fields);
        EXPECT_EQ(keys(t).join(" "), c.keys);
        // A field is bound to the object it belongs to: in table T the variable a computes as T.a,
        // while its text stays a.
        for (const OP_ExpressionPtr& f : *t->Fields())
            EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(f)->ComputeExpr(), "T." + OP_Expression::textOf(f));
    }

    // Initialising again starts afresh; nothing as attributes leaves the object empty.
    auto v = DB_View::create();
    v->setName("V");
    // Gives the view two fields and a key, so that the null call after it has something to clear.
    v->Initialise(attributes("a, b", "(a)"));
    v->Initialise(nullptr);
    EXPECT_EQ(v->Fields()->Count(), 0);
    EXPECT_EQ(v->Uids()->Count(), 0);
    // A collection that answers missing items with Empty reads them as empty.
    v->Initialise(rt::Collection::create(rt::Collection::Policy::Lenient));
    EXPECT_EQ(v->Fields()->Count(), 0);
    // Every kind starts with empty keys.
    for (const DB_ObjectPtr& o : {DB_ObjectPtr(DB_Object::create()), DB_ObjectPtr(DB_Table::create()),
                                  DB_ObjectPtr(DB_View::create()), DB_ObjectPtr(DB_Query::create()),
                                  DB_ObjectPtr(DB_JoinInner::create()), DB_ObjectPtr(DB_FullJoin::create())}) {
        // An ASSERT, since the next line would call Count through a null list; the class name
        // tells which kind failed.
        ASSERT_TRUE(o->Uids()) << o->className();
        EXPECT_EQ(o->Uids()->Count(), 0);
        EXPECT_EQ(o->Fields()->Count(), 0);
    }
}

TEST_F(DBObjectsTest, InitialiseFailures)
{
    struct Case {
        const char* what;
        rt::CollectionPtr attributes;
        int number;
        QString description;  // or the part it must contain, for the parser's errors
    } cases[] = {
        {"key outside the fields", attributes(rt::Variant::null(), "(a)"), 9561,
         "Description of DB_Object T contains Uid a which is not found in the fields list"},
        {"missing attribute", [] {
             // Holds a key but no field list. The expected error names fieldsList, so that
             // attribute has to fail before the key (a) is checked against the fields.
             auto a = rt::Collection::create();
             a->Add(rt::Variant("(a)"), "Uids");
             return a;
         }(),
         13444, "Error initialising object T(Attribute not found in the data model), processing attribute fieldsList"},
        {"field list of wrong form", attributes("a b", rt::Variant::null()), 13444, "Incorrect format of field list for T"},
        {"field list that does not parse", attributes("a, (b", rt::Variant::null()), 12000, "a, (b"},
        {"field outside the dictionary", attributes("a, Nope", rt::Variant::null()), 13100,
         "Field Nope is not in data dictionary"},
        {"key that does not close", attributes("a", "(a"), 12000, "Incorrect format of Uids for DB object T"},
        {"key without items", attributes("a", "(a,)"), 12000, "Incorrect format of Uids for DB object T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = DB_Table::create();
        t->setName("T");
        const auto f = failure([&] { t->Initialise(c.attributes); });
        // Stops here when nothing was raised, because the checks below read the number and texts
        // through f.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, c.number);
        if (c.number == 12000) {
            EXPECT_TRUE(f->description.contains(c.description)) << f->description;
        } else {
            EXPECT_EQ(f->description, c.description);
        }
        // The source is compared only for errors 9561 and 13444.
        if (c.number != 12000 && c.number != 13100) {
            EXPECT_EQ(f->source, "DB_Object::Initialise");
        }
    }
}

// The steps build on each other: j, inner and empty keep what earlier calls gave them, so moving a
// step changes the counts and lists expected later.
TEST_F(DBObjectsTest, JoinsMergeUngroupedJoinsAndKeepOneItemPerName)
{
    auto table = [](const char* name) {
        auto t = DB_Table::create();
        t->setName(name);
        return t;
    };
    auto a = table("A");
    auto b = table("B");

    // The same table twice: one from item and only the first condition.
    auto j = DB_JoinInner::create();
    j->JoinWith(a, nullptr);
    j->JoinWith(b, equals("x", "y"));
    j->JoinWith(b, equals("z", "w"));
    EXPECT_EQ(j->fromItems()->Count(), 2);
    EXPECT_EQ(names(j->joinItems()), QStringList({"x=y"}));

    // An ungrouped join is merged: its from items, its where text in brackets, its conditions, then
    // the new condition (a list adds each of its items).
    auto inner = DB_JoinInner::create();
    inner->JoinWith(table("C"), nullptr);
    inner->JoinWith(a, equals("p", "q"));
    inner->setWhereClause("x=1");
    auto list = OP_Expressions::create();
    list->Add(equals("r", "s"));
    list->Add(equals("t", "u"));
    j->setWhereClause("y=2");
    // At this point j holds A and B, and inner holds C and A. Only C is new, so the count goes
    // from 2 to 3 and C takes position 3. The condition p=q still comes over, although inner
    // attached it to A, which j already had.
    j->JoinWith(inner, list);
    // Both texts are bracketed, so an OR inside one of them could not regroup across the AND.
    EXPECT_EQ(j->whereClause(), "(y=2) AND (x=1)");
    EXPECT_EQ(j->fromItems()->Count(), 3);
    EXPECT_EQ(j->fromItems()->KeyAt(3), "C");
    EXPECT_EQ(names(j->joinItems()), QStringList({"x=y", "p=q", "r=s", "t=u"}));

    auto empty = DB_JoinInner::create();
    // The receiving join has no where text of its own, so the merged text arrives in brackets
    // without an AND in front.
    empty->JoinWith(inner, nullptr);
    EXPECT_EQ(empty->whereClause(), "(x=1)");

    // A grouped join is joined as one object under its name.
    auto grouped = DB_JoinInner::create();
    grouped->setName("G");
    // The group clause is what keeps this join from being merged below; its name then serves as
    // the key among the from items.
    grouped->setGroupClause("A.x");
    grouped->JoinWith(table("D"), nullptr);
    empty->JoinWith(grouped, equals("g", "h"));
    EXPECT_EQ(empty->fromItems()->item("G"), grouped);
    EXPECT_FALSE(empty->fromItems()->item("D"));
}

TEST_F(DBObjectsTest, QueriesAndTheKeyedCollection)
{
    auto q = DB_Query::create();
    q->setSql("SELECT * FROM A");
    EXPECT_EQ(q->toString(), "");
    EXPECT_EQ(rt::CallByName(q, "toString").toString(), "");
    // A query does not take its fields from attributes: a is listed here, yet the list stays
    // empty.
    q->Initialise(attributes("a", "(a)"));
    EXPECT_EQ(q->Fields()->Count(), 0);

    auto objects = DB_Objects::create();
    auto first = DB_Table::create();
    auto second = DB_Table::create();
    EXPECT_EQ(objects->Add(first, "T"), first);
    // Add returns the object it was given even when the key is taken, so its result does not tell
    // whether anything was added. Keys compare without case, and T still finds first below.
    EXPECT_EQ(objects->Add(second, "t"), second);  // a present key: not added
    // Without a key the object is appended, here at position 2.
    objects->Add(second);
    EXPECT_EQ(objects->Count(), 2);
    EXPECT_EQ(objects->item("T"), first);
    EXPECT_EQ(objects->item(2), second);
    // An unknown name or a position past the end gives null, not an error; the variant form
    // answers Nothing.
    EXPECT_FALSE(objects->item("missing"));
    EXPECT_FALSE(objects->item(3));
    EXPECT_TRUE(objects->item(rt::Variant("missing")).isNothing());
    objects->Remove("missing");
    // Matches the key T, so first goes and second remains.
    objects->Remove("t");
    EXPECT_EQ(objects->Count(), 1);
    EXPECT_EQ(rt::CallByName(objects, "Count", rt::CallType::Get).toLong(), 1);
}

TEST_F(DBObjectsTest, TemporaryObjectsAreDroppedAtTheirLastRelease)
{
    // The log is held apart from the service, so it can still be read after the service is gone.
    const std::shared_ptr<QStringList> calls = service->calls;
    {
        auto table = temporaryTable("TEMP_T_00001");
        auto holder = table;
        table.reset();
        EXPECT_TRUE(calls->isEmpty());  // still held
    }
    EXPECT_EQ(*calls, QStringList({"DB_Table:TEMP_T_00001:Nothing:temporary"}));
    EXPECT_TRUE(app->trace.contains("DB_Table.Class_Terminate(TEMP_T_00001)"));

    // A permanent object, and one that stopped being temporary, are never dropped.
    calls->clear();
    // The unnamed pointer dies at the end of the statement, so a drop would already be in the log
    // by the check below. The same holds for the next line.
    DB_Table::create()->setName("Customer");
    temporaryTable("T2")->setIsTemporary(false);
    {
        auto view = DB_View::create();
        // Writing the flag by member name has to reach the same state as setIsTemporary.
        rt::CallByName(view, "isTemporary", rt::CallType::Let, {rt::Variant(false)});
    }
    EXPECT_TRUE(calls->isEmpty());

    // A view over a temporary table keeps it in uses: the view is dropped first, the table when its
    // last holder (here a query reading it too) lets go.
    auto query = DB_Query::create();
    {
        auto table = temporaryTable("TEMP_T_00002");
        auto view = DB_View::create();
        view->setName("TEMP_V_00001");
        rt::CallByName(view, "isTemporary", rt::CallType::Let, {rt::Variant(true)});
        view->uses()->Add(table, table->Name());
        query->uses()->Add(table, table->Name());
    }
    // Locals are destroyed in reverse order: the view goes first and logs its drop, then the local
    // table pointer. The query's uses still holds the table, so no second line appears yet.
    EXPECT_EQ(*calls, QStringList({"DB_View:TEMP_V_00001:Nothing:temporary"}));
    query.reset();
    EXPECT_EQ(*calls, QStringList({"DB_View:TEMP_V_00001:Nothing:temporary", "DB_Table:TEMP_T_00002:Nothing:temporary"}));

    // A failing drop is ignored.
    service->failDrops = true;
    EXPECT_NO_THROW(temporaryTable("TEMP_T_00003").reset());
    // The recorder writes its line before it raises, so the failed attempt still takes the log
    // from 2 lines to 3.
    EXPECT_EQ(calls->size(), 3);
}

TEST_F(DBObjectsTest, TemporaryObjectsOutliveTheirDatabase)
{
    const std::shared_ptr<QStringList> calls = service->calls;
    // All three tables are made while the first service is installed, and that service is the one
    // their drops belong to.
    auto kept = temporaryTable("TEMP_T_00001");
    auto orphan = temporaryTable("TEMP_T_00002");
    auto other = temporaryTable("TEMP_T_00003");

    // The session closes: the engine no longer names the database, which another holder keeps open.
    QX_LibGlobals::setDB_Database(nullptr);
    // A second service shows where a drop goes: to the database in use when the table was made,
    // not the one installed at release.
    auto next = std::make_shared<RecordingDatabase>();
    QX_LibGlobals::setDB_Database(next);
    kept.reset();
    EXPECT_EQ(*calls, QStringList({"DB_Table:TEMP_T_00001:Nothing:temporary"}));
    EXPECT_TRUE(next->calls->isEmpty());  // never dropped in a database it was not made in

    // The database itself is gone: releasing its objects does nothing and fails nothing.
    QX_LibGlobals::setDB_Database(nullptr);
    // This was the last holder of the first service. The tables still alive must not keep it open
    // themselves.
    service.reset();
    orphan.reset();
    EXPECT_EQ(calls->size(), 1);
    // Releasing an object also writes a trace through the application, so the last table is let go
    // with neither database nor application.
    QX_LibGlobals::setQX_Application(nullptr);
    app.reset();
    other.reset();
    EXPECT_EQ(calls->size(), 1);
    EXPECT_TRUE(next->calls->isEmpty());
}
