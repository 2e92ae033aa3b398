// Statements that return rows are kept prepared between record sets of the same text: each record
// set still reads the rows as they are now, a changed table is read through a statement prepared
// anew, and closing the database lets every kept statement go.
#include "DaoTestSupport.h"
#include "platform/dao/SqliteBackend.h"

using namespace dao;
using daotest::errorOf;

namespace {

class DaoKeptQueryTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Person"), {{"Id", dbLong, 0, dbAutoIncrField}, {"Name", dbText, 40}, {"Town", dbText, 40}});
        for (const char* n : {"Adams", "Baker", "Clark"})
            db->Execute(QStringLiteral("INSERT INTO Person (Name, Town) VALUES (?, 'Bath')"), {rt::Variant(n)});
    }
    SqliteBackend& backend() { return dynamic_cast<SqliteBackend&>(*db->backend()); }
    QStringList names(const QString& sql, const dao::Params& params = {}, int type = dbOpenSnapshot)
    {
        QStringList out;
        auto rs = db->OpenRecordset(sql, params, type);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }
};

const QString kByTown = QStringLiteral("SELECT Name FROM Person WHERE Town = ? ORDER BY Name");

TEST_F(DaoKeptQueryTest, AKeptStatementReadsTheRowsAsTheyAreNow)
{
    // Each step changes the rows or the value bound, then the same text is opened again.
    struct Step {
        const char* change;  // run before the look-up (empty: none)
        const char* town;
        QStringList expected;
    };
    const Step steps[] = {
        {"", "Bath", {"Adams", "Baker", "Clark"}},
        {"UPDATE Person SET Town = 'York' WHERE Name = 'Baker'", "Bath", {"Adams", "Clark"}},
        {"", "York", {"Baker"}},
        {"INSERT INTO Person (Name, Town) VALUES ('Dixon', 'York')", "York", {"Baker", "Dixon"}},
        {"DELETE FROM Person WHERE Town = 'York'", "York", {}},
        {"", "Nowhere", {}},
        {"", "Bath", {"Adams", "Clark"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.change) + " / " + s.town);
        if (*s.change)
            db->Execute(QString::fromLatin1(s.change));
        EXPECT_EQ(names(kByTown, {rt::Variant(s.town)}), s.expected);
        EXPECT_GE(backend().keptRowStatements(), 1);
    }
    // Rows written in a transaction and rolled back are gone for the kept statement too.
    db->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name, Town) VALUES ('Evans', 'Bath')"));
    EXPECT_EQ(names(kByTown, {rt::Variant("Bath")}), (QStringList{"Adams", "Clark", "Evans"}));
    db->Rollback();
    EXPECT_EQ(names(kByTown, {rt::Variant("Bath")}), (QStringList{"Adams", "Clark"}));
}

TEST_F(DaoKeptQueryTest, TwoRecordSetsOfOneTextAtOnceEachReadTheirOwnRows)
{
    auto bath = db->OpenRecordset(kByTown, {rt::Variant("Bath")}, dbOpenSnapshot);
    auto york = db->OpenRecordset(kByTown, {rt::Variant("York")}, dbOpenSnapshot);
    EXPECT_TRUE(york->Eof());
    EXPECT_EQ(bath->value(0).toString(), QStringLiteral("Adams"));
    bath->MoveNext();
    EXPECT_EQ(bath->value(0).toString(), QStringLiteral("Baker"));
    bath.reset();
    york.reset();
    // A record set left half-read gives its statement back too: the next one starts from the top.
    {
        auto half = db->OpenRecordset(kByTown, {rt::Variant("Bath")}, dbOpenDynaset);
        EXPECT_EQ(half->value(0).toString(), QStringLiteral("Adams"));
    }
    EXPECT_EQ(names(kByTown, {rt::Variant("Bath")}), (QStringList{"Adams", "Baker", "Clark"}));
    // An updatable record set of a kept statement still writes its row.
    for (int i = 0; i < 2; ++i) {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Person WHERE Name = ?"), {rt::Variant("Baker")}, dbOpenDynaset);
        ASSERT_FALSE(rs->Eof());
        rs->Edit();
        rs->setValue(0, rt::Variant(i == 0 ? "Baker" : "Barker"));
        rs->Update();
    }
    EXPECT_EQ(names(kByTown, {rt::Variant("Bath")}), (QStringList{"Adams", "Barker", "Clark"}));
    EXPECT_EQ(errorOf([&] { names(kByTown, {}); }), errTooFewParameters);
    EXPECT_EQ(names(kByTown, {rt::Variant("Bath")}).size(), 3);
}

TEST_F(DaoKeptQueryTest, AChangedTableIsReadThroughAStatementPreparedAnew)
{
    const QString all = QStringLiteral("SELECT * FROM Person WHERE Name = ?");
    auto columns = [&] { return db->OpenRecordset(all, {rt::Variant("Adams")}, dbOpenSnapshot)->Fields()->Count(); };
    EXPECT_EQ(columns(), 3);
    db->Execute(QStringLiteral("ALTER TABLE Person ADD COLUMN Note TEXT(20)"));
    EXPECT_EQ(columns(), 4);
    db->Execute(QStringLiteral("ALTER TABLE Person DROP COLUMN Town"));
    EXPECT_EQ(columns(), 3);
    db->Execute(QStringLiteral("DROP TABLE Person"));
    EXPECT_EQ(errorOf([&] { columns(); }), errTableNotFound);
    db->Execute(QStringLiteral("CREATE TABLE Person (Name TEXT(40))"));
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Adams')"));
    EXPECT_EQ(columns(), 1);
    // The new table's rows are updatable through the statement as well.
    auto rs = db->OpenRecordset(all, {rt::Variant("Adams")}, dbOpenDynaset);
    rs->Edit();
    rs->setValue(0, rt::Variant("Allen"));
    rs->Update();
    EXPECT_EQ(names(QStringLiteral("SELECT Name FROM Person WHERE Name <> ?"), {rt::Variant("")}), QStringList{"Allen"});
}

TEST_F(DaoKeptQueryTest, ClosingTheDatabaseLetsTheKeptStatementsGo)
{
    for (const char* town : {"Bath", "York"})
        names(kByTown, {rt::Variant(town)});
    names(QStringLiteral("SELECT Town FROM Person"));
    EXPECT_GE(backend().keptRowStatements(), 2);
    const auto kept = db->backend();
    db->Close();
    EXPECT_EQ(dynamic_cast<SqliteBackend&>(*kept).keptRowStatements(), 0);
    // Nothing holds the file: it goes, and a new file of that name starts empty.
    EXPECT_TRUE(QFile::remove(path));
    db = DBEngine::instance().CreateDatabase(path);
    EXPECT_EQ(errorOf([&] { names(kByTown, {rt::Variant("Bath")}); }), errTableNotFound);
}

}  // namespace
