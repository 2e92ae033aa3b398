// Transactions scoped by an object's life, and the cache of database parameters.
#include "framework/DatabaseTestSupport.h"
#include "framework/db/clsDBTransaction.h"
#include "framework/db/clsDatabase.h"
#include "framework/db/modDBParameters.h"

using dbtest::raisedBy;

namespace {

// Gives each test a new app.mdb in the fixture's folder, opened by a clsDatabase that is published
// in two places: FrameworkState::TheDatabase and the QX_DB of QX_LibGlobals. The tests take away
// one or the other to see what depends on it.
class TransactionTest : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // The parameter cache outlives a fixture object, so it is emptied here and again in
        // TearDown; otherwise values read from an earlier test's file would answer for this one.
        modDBParameters::ResetParameters();
        const QString path = dir.filePath("app.mdb");
        // The parameter rows cover the odd cases: a NULL value, one name twice in different case,
        // and a NULL name, which must not stop the reading of the others.
        dbtest::makeFile(path, {"CREATE TABLE Orders (Id LONG)",
                                "CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))",
                                "INSERT INTO ZuRez_Parameters VALUES ('QXVersion', '20110')",
                                "INSERT INTO ZuRez_Parameters VALUES ('Blank', NULL)",
                                "INSERT INTO ZuRez_Parameters VALUES ('Dup', 'first')",
                                "INSERT INTO ZuRez_Parameters VALUES ('DUP', 'second')",
                                "INSERT INTO ZuRez_Parameters VALUES (NULL, 'nameless')"});
        database = clsDatabase::create();
        database->OpenDatabase(path);
        FrameworkState::instance().TheDatabase = database;
        QX_LibGlobals::setQX_DB(database->QX_DB());
    }
    void TearDown() override
    {
        // The cache and the global session are let go before the database object, and the base
        // class comes last.
        modDBParameters::ResetParameters();
        QX_LibGlobals::setQX_DB(nullptr);
        database.reset();
        DatabaseFixture::TearDown();
    }
    QStringList orders() const { return dbtest::column(database->QX_DB(), "SELECT Id FROM Orders ORDER BY Id"); }
    void insert(int id) const { database->QX_DB()->Execute(QStringLiteral("INSERT INTO Orders VALUES (%1)").arg(id)); }

    std::shared_ptr<clsDatabase> database;
};

TEST_F(TransactionTest, StatementsStayOnlyWhenCommitted)
{
    {
        // Application code asks the object factory for one by its old name (another suite of this
        // program puts a probe under the class's identifier: the library's own factory goes back).
        rt::ComponentRegistry::instance().registerClass("Orvo2.clsDBTransaction",
                                                        [] { return rt::ObjectPtr(std::make_shared<clsDBTransaction>()); });
        const rt::ObjectPtr made = app->CreateObject("DB_Transaction", nullptr);
        ASSERT_TRUE(std::dynamic_pointer_cast<clsDBTransaction>(made));
        // The transaction in made is still open here. Nothing commits it, so its destruction at
        // the closing brace takes row 1 back.
        insert(1);
    }
    EXPECT_EQ(orders(), QStringList());

    {
        auto tx = std::make_shared<clsDBTransaction>();
        insert(2);
        // Called by name, as late-bound code does. "commit" and "COMMIT" both work, so the case of
        // the action does not matter.
        rt::CallByName(tx, "Action", rt::CallType::Let, {rt::Variant("commit")});
        EXPECT_FALSE(tx->IsOpen());
        rt::CallByName(tx, "Action", rt::CallType::Let, {rt::Variant("COMMIT")});  // a second commit does nothing
        EXPECT_EQ(rt::CallByName(tx, "Action", rt::CallType::Get).toString(), "");
    }
    EXPECT_EQ(orders(), QStringList{"2"});

    {
        clsDBTransaction tx;
        insert(3);
        // An unknown action raises 9090 and leaves the transaction open, so row 3 is still undone
        // when tx goes out of scope.
        const auto raised = raisedBy([&] { tx.setAction("ROLLBACK"); });
        EXPECT_EQ(raised.number, 9090);
        EXPECT_EQ(raised.description, "Invalid action: ROLLBACK");
        EXPECT_TRUE(tx.IsOpen());
    }
    EXPECT_EQ(orders(), QStringList{"2"});

    // Without a session there is nothing to begin, and committing does not fail.
    FrameworkState::instance().TheDatabase.reset();
    // The fixture's own pointer and the global QX_DB are still set, so it is the empty TheDatabase
    // that keeps this transaction from beginning.
    clsDBTransaction none;
    none.setAction("Commit");
    EXPECT_FALSE(none.IsOpen());
}

TEST_F(TransactionTest, ParametersAreReadOnceUntilReset)
{
    EXPECT_EQ(modDBParameters::GetParameter("qxversion"), "20110");
    EXPECT_EQ(modDBParameters::GetParameter("Missing"), "");
    EXPECT_EQ(modDBParameters::GetParameter("Blank"), "");
    // Names match without regard to case, and of the rows 'Dup' and 'DUP' the one inserted first
    // wins.
    EXPECT_EQ(modDBParameters::GetParameter("dup"), "first");

    database->QX_DB()->Execute("UPDATE ZuRez_Parameters SET ParamValue = '20200' WHERE ParamName = 'QXVersion'");
    // The table already holds 20200, but the earlier calls filled the cache, so 20110 comes back
    // until ResetParameters.
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "20110");
    modDBParameters::ResetParameters();
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "20200");

    // A table that cannot be read leaves the cache empty until the next reset.
    modDBParameters::ResetParameters();
    QX_LibGlobals::setQX_DB(nullptr);
    // This failed read counts as the one read: the session set again on the next line does not
    // bring the value back before a reset.
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "");
    QX_LibGlobals::setQX_DB(database->QX_DB());
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "");
    modDBParameters::ResetParameters();
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "20200");
}

}  // namespace
