// Statements on database files: rows affected, bound values, and how failures are numbered and listed.
#include "DaoTestSupport.h"
#include "platform/dao/Error.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/SqliteBackend.h"
#include "support/DaoRows.h"
#include <QFileInfo>
#include <sqlite3.h>

using namespace dao;
using daotest::errorOf;
using daotest::errorText;

namespace {

// Gives each test a Person table whose Id numbers itself, so inserts leave it out, and whose Name
// is required and unique. The tests work through the inherited db and compare error numbers and
// row counts, so the rows a test puts into Person are the only ones it has to reckon with.
class DaoExecuteTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Person"),
                           {{"Id", dbLong, 0, dbAutoIncrField}, {"Name", dbText, 40, 0, true}, {"Born", dbDate}, {"Credit", dbCurrency}});
        // Makes a second row of the same name fail; names differing only in case count as the
        // same, as the 'ANN' case below shows.
        db->Execute(QStringLiteral("CREATE UNIQUE INDEX ByName ON Person (Name)"));
    }
};

TEST_F(DaoExecuteTest, BoundValuesGoInAsTheyAre)
{
    const QString names[] = {
        QStringLiteral("O'Brien"), QStringLiteral("Say \"hi\""), QStringLiteral("x'); DROP TABLE Person; --"),
        QStringLiteral("#2020/01/01#"), QStringLiteral("50% *off* ?"), QStringLiteral("Zoë ☃"),
    };
    for (const QString& n : names)
        db->Execute(QStringLiteral("INSERT INTO Person (Name, Credit) VALUES (?, ?)"), {rt::Variant(n), rt::Variant(rt::Currency{12345})});
    // The count is that of the last statement alone: 1, not 6 for the whole loop.
    EXPECT_EQ(db->RecordsAffected(), 1);
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Name, Credit FROM Person WHERE Name = ?"), {rt::Variant(n)});
        ASSERT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(rs->value(0).toString(), n);
        EXPECT_EQ(rs->value(1), rt::Variant(rt::Currency{12345}));
    }
    // Equality ignores case for bound values too, so O'BRIEN finds the row stored as O'Brien.
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT * FROM Person WHERE Name = ?"), {rt::Variant("O'BRIEN")})->RecordCount(), 1);
    // A bound text still works as a pattern on the right of Like: of the six names only O'Brien
    // begins with an o, in either case, so one row gets a date.
    db->Execute(QStringLiteral("UPDATE Person SET Born = ? WHERE Name Like ?"), {rt::Variant::date(36526), rt::Variant("o*")});
    EXPECT_EQ(db->RecordsAffected(), 1);
    // The update above dated one of the six rows, which leaves five with Born null.
    db->Execute(QStringLiteral("DELETE * FROM Person WHERE Born IS NULL"));
    EXPECT_EQ(db->RecordsAffected(), 5);
    db->Execute(QStringLiteral("CREATE INDEX ByBorn ON Person (Born)"));  // DDL touches no rows
    EXPECT_EQ(db->RecordsAffected(), 0);
    // A placeholder without a value is an error; it is not filled with null, which would have
    // touched the rows.
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE Person SET Name = ?"), {}); }), errTooFewParameters);
}

TEST_F(DaoExecuteTest, AStatementRunAgainBindsEachRunsOwnValues)
{
    // The same insert many times over, as an import does: texts of every length (a long one among
    // them), bytes and nulls, and a failing run between them.
    db->Execute(QStringLiteral("CREATE TABLE Row (A TEXT, B TEXT, C LONGBINARY, D TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO Row (A, B, C, D) VALUES (?, ?, ?, ?)");
    // 5003 characters but 10003 bytes in UTF-8, as é takes two; the plain ending shows up a text
    // cut short or measured in the wrong unit.
    const QString longText = QString(5000, QChar(0xE9)) + QStringLiteral("end");
    // Columns B and C change between a value and null from run to run, so a value left bound from
    // the run before would show. The first byte array needs its explicit length because it starts
    // with a zero byte.
    const QVector<dao::Params> runs = {
        {rt::Variant("first"), rt::Variant("Zoë ☃"), rt::Variant(QByteArray("\x00\x01", 2)), rt::Variant("")},
        {rt::Variant(longText), rt::Variant::null(), rt::Variant(QByteArray("blob")), rt::Variant("x")},
        {rt::Variant("third"), rt::Variant("b"), rt::Variant::null(), rt::Variant("d")},
    };
    for (const dao::Params& run : runs)
        db->Execute(insert, run);
    // An array cannot be bound as a column value. It stands third, after two good values, so the
    // run that follows also shows that nothing of this one is carried over.
    EXPECT_NE(errorOf([&] { db->Execute(insert, {rt::Variant("bad"), rt::Variant("b"), rt::Variant(rt::VariantArray{}), rt::Variant("d")}); }), 0);
    db->Execute(insert, runs[0]);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT A, B, C, D FROM Row"), dbOpenSnapshot);
    QVector<dao::Params> read;
    for (; !rs->Eof(); rs->MoveNext())
        read.append({rs->value(0), rs->value(1), rs->value(2), rs->value(3)});
    // Three runs and the repeat of the first; the failed run between them leaves no row.
    ASSERT_EQ(read.size(), 4);
    for (int r = 0; r < 4; ++r) {
        // Row 3 came from the repeated first run, so it is compared with runs[0].
        const dao::Params& want = runs[r == 3 ? 0 : r];
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            if (want[c].isNull())
                EXPECT_TRUE(read[r][c].isNull());
            else if (c == 2)
                EXPECT_EQ(read[r][c].toByteArray(), want[c].toByteArray());
            else
                EXPECT_EQ(read[r][c].toString(), want[c].toString());
        }
    }
}

TEST_F(DaoExecuteTest, FailuresCarryTheLayersNumbersAndTheEnginesText)
{
    // The first case needs this row: 'ANN' collides with it in the unique index.
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Ann')"));
    struct Case {
        const char* sql;
        int number;
    } cases[] = {
        {"INSERT INTO Person (Name) VALUES ('ANN')", errDuplicateKey},
        {"INSERT INTO Person (Born) VALUES (Null)", errRequired},
        {"SELECT * FROM Nowhere", errTableNotFound},
        {"SELEKT 1", errReserved},
        {"DELETE FROM Person; DELETE FROM Person", errExtraCharacters},
        {"CREATE TABLE Person (X INTEGER)", errTableExists},
    };
    // Each text fails for one reason only: the second names no Name, which is required, and the
    // fifth holds two statements where one is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf([&] { db->Execute(QString::fromLatin1(c.sql)); }), c.number);
        auto errors = DBEngine::instance().Errors();
        // One entry after every failure: the list is replaced each time, it does not grow from
        // case to case.
        ASSERT_EQ(errors->Count(), 1);
        EXPECT_EQ(errors->Item(0)->Number(), c.number);
        EXPECT_FALSE(errors->Item(0)->Description().isEmpty());
    }
    EXPECT_TRUE(errorText([&] { db->Execute(QStringLiteral("SELECT * FROM Nowhere")); }).contains(QStringLiteral("Nowhere")));
    // A name that is no column is taken for a parameter nobody supplied, hence this number and not
    // one about a missing field.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("SELECT Nobody FROM Person"), dbOpenSnapshot); }), errTooFewParameters);

    // A message meant for the user passes through with its marker (the trigger is made by another tool).
    db->Execute(QStringLiteral("CREATE TABLE Sale (Amount DOUBLE)"));
    // A plain SQLite connection of its own makes the trigger, so the statement does not pass
    // through db; it is closed again before db writes to the table.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER NoBigSales BEFORE INSERT ON Sale WHEN NEW.Amount > 1000 "
                           "BEGIN SELECT RAISE(ABORT, 'USER_MSG:Credit limit exceeded'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // 5000 is above the trigger's 1000, so it aborts the insert. The whole text is compared:
    // nothing may be put before or after the trigger's message.
    EXPECT_EQ(errorText([&] { db->Execute(QStringLiteral("INSERT INTO Sale VALUES (5000)")); }),
              QStringLiteral("USER_MSG:Credit limit exceeded"));
}

TEST_F(DaoExecuteTest, AFullDiskIsToldAsSuchNamingTheFileAndItsTransactionEndsCleanly)
{
    // Written outside any transaction, so it must be the one row left after the rollback.
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Ann')"));
    // The file may not grow beyond a few pages more than it has: the disk is "full" for it.
    auto* backend = dynamic_cast<SqliteBackend*>(db->backend().get());
    // The page limit is set on the raw handle, which only the SQLite backend offers.
    ASSERT_TRUE(backend);
    int have = 0;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(backend->handle(), "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
    if (sqlite3_step(st) == SQLITE_ROW)
        have = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    ASSERT_GT(have, 0);
    // The limit belongs to the connection and is not stored in the file, so it has to be set on
    // the handle db itself writes through. With 10 pages in use, for example, it becomes 12.
    ASSERT_EQ(sqlite3_exec(backend->handle(), QByteArray("PRAGMA max_page_count = " + QByteArray::number(have + 2)).constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    db->BeginTrans();
    // The first insert that fails ends the loop; 5000 is only an upper bound. Each number is
    // padded with zeros to 40 digits, which keeps the names unique, fills pages quickly and just
    // fits the Name field.
    const int number = errorOf([&] {
        for (int i = 0; i < 5000; ++i)
            db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('%1')").arg(i, 40, 10, QLatin1Char('0')));
    });
    // Read before the next call on db, since a later failure would replace the entry.
    const QString text = DBEngine::instance().Errors()->Item(0)->Description();
    EXPECT_EQ(number, errDiskFull);
    EXPECT_TRUE(text.contains(QStringLiteral("the disk is full"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QFileInfo(path).fileName())) << text.toStdString();
    // Whether or not SQLite ended the transaction itself, rolling it back leaves the file as it was.
    EXPECT_EQ(errorOf([&] { db->Rollback(); }), 0);
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Count(*) FROM Person")), QStringLiteral("1"));
    // With room again, the file takes writes as before.
    ASSERT_EQ(sqlite3_exec(backend->handle(), "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    // Beginning again also shows that the failed transaction left no level open.
    db->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Bea')"));
    db->CommitTrans();
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Count(*) FROM Person")), QStringLiteral("2"));
}

// When SQLite undoes the whole transaction itself after a full disk, the caller's levels are still
// open: nothing more may run in autocommit as if inside them (each statement would be written at
// once, half a record), committing says the transaction was undone, and rolling back ends it.
TEST_F(DaoExecuteTest, ATransactionSQLiteUndoesOnAFullDiskTakesNothingMoreAndCannotBeCommitted)
{
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Ann')"));
    auto* backend = dynamic_cast<SqliteBackend*>(db->backend().get());
    ASSERT_TRUE(backend);
    sqlite3* handle = backend->handle();
    int have = 0;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
    if (sqlite3_step(st) == SQLITE_ROW)
        have = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(handle, QByteArray("PRAGMA max_page_count = " + QByteArray::number(have + 4)).constData(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Long names use up the four spare pages within a few inserts; the number in front of each
    // keeps them unique.
    const QString big(3000, QLatin1Char('x'));
    db->BeginTrans();
    int number = 0;
    for (int i = 0; i < 200 && number == 0; ++i)
        number = errorOf([&] { db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('%1%2')").arg(i).arg(big)); });
    ASSERT_EQ(number, errDiskFull);
    // Nonzero means SQLite has no transaction open, while the level begun on db still counts. The
    // checks below only mean something in that state, so the test stops here without it.
    ASSERT_TRUE(sqlite3_get_autocommit(handle)) << "SQLite kept the transaction: nothing to show here";
    // A level inside, a write, a commit: each refused, saying why; nothing reaches the file.
    EXPECT_EQ(errorOf([&] { db->BeginTrans(); }), errDiskFull);
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Half')")); }), errDiskFull);
    EXPECT_EQ(errorOf([&] { db->CommitTrans(); }), errDiskFull);
    const QString text = DBEngine::instance().Errors()->Item(0)->Description();
    EXPECT_TRUE(text.contains(QStringLiteral("the disk is full")) && text.contains(QStringLiteral("nothing of it was written")))
        << text.toStdString();
    // The first rollback closes the level even though SQLite has nothing left to undo. The second
    // finds none, so the refused BeginTrans added no level, and the refused commit had not taken
    // the outer one away.
    EXPECT_EQ(errorOf([&] { db->Rollback(); }), 0);
    EXPECT_EQ(errorOf([&] { db->Rollback(); }), errNoTransaction);
    // Neither the long names nor 'Half' reached the file, only Ann.
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Count(*) FROM Person")), QStringLiteral("1"));
    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    db->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Bea')"));
    db->CommitTrans();
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT Count(*) FROM Person")), QStringLiteral("2"));
}

TEST_F(DaoExecuteTest, TransactionsNest)
{
    // Opens a new record set at each call and reads db by reference, so it also works after
    // reopen().
    auto count = [&] { return db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM Person"), dbOpenSnapshot)->value(0).toLong(); };
    // A transaction on the workspace covers both databases open in it, db and db2; one begun on db
    // is used further down.
    auto ws = DBEngine::instance().DefaultWorkspace();
    const QString other = dir.filePath(QStringLiteral("other.db"));
    auto db2 = DBEngine::instance().CreateDatabase(other);
    db2->Execute(QStringLiteral("CREATE TABLE Log (Line TEXT(50))"));

    ws->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Outer')"));
    db2->Execute(QStringLiteral("INSERT INTO Log VALUES ('outer')"));
    ws->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Inner')"));
    // Outer and Inner are both visible within the transaction. The inner rollback takes away Inner
    // alone, giving 1, and 'Inner again' brings the count back to 2.
    EXPECT_EQ(count(), 2);
    ws->Rollback();
    EXPECT_EQ(count(), 1);
    ws->BeginTrans();
    db->Execute(QStringLiteral("INSERT INTO Person (Name) VALUES ('Inner again')"));
    ws->CommitTrans();
    ws->CommitTrans();
    // Both levels are committed by now, so there is none left for a third commit.
    EXPECT_EQ(errorOf([&] { ws->CommitTrans(); }), errNoTransaction);
    // Reading through a fresh connection shows that the outer commit really wrote the rows to the
    // file.
    reopen();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db2->OpenRecordset(QStringLiteral("Log"), dbOpenSnapshot)->RecordCount(), 1);

    // Rolling back the outer level undoes the committed inner one; so does closing.
    ws->BeginTrans();
    // Committing this inner level only hands its delete to the outer one, whose rollback then
    // brings both rows back.
    ws->BeginTrans();
    db->Execute(QStringLiteral("DELETE FROM Person"));
    ws->CommitTrans();
    ws->Rollback();
    EXPECT_EQ(count(), 2);
    db->BeginTrans();
    db->Execute(QStringLiteral("DELETE FROM Person"));
    // Closes the database with the transaction still open; the delete is dropped, not committed.
    reopen();
    EXPECT_EQ(count(), 2);
    db2->Close();
}

}  // namespace

// One insert text is used throughout, so whatever is kept for it between runs has to survive a
// failed run, a changed table and a closed database.
TEST_F(DaoExecuteTest, AStatementRunAgainFollowsFailuresTableChangesAndReopening)
{
    const QString insert = QStringLiteral("INSERT INTO Person (Name) VALUES (?)");
    // Sorted by name, so the comparisons do not depend on the order in which rows were inserted.
    auto names = [&] {
        QStringList out;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Person ORDER BY Name"), dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    };
    db->Execute(insert, {rt::Variant("Adams")});
    EXPECT_NE(errorOf([&] { db->Execute(insert, {rt::Variant("Adams")}); }), 0);  // the unique index
    db->Execute(insert, {rt::Variant("Brown")});
    EXPECT_EQ(names(), (QStringList{"Adams", "Brown"}));

    // The table changes under the statement: a new column, then a new table of the same name.
    db->Execute(QStringLiteral("ALTER TABLE Person ADD COLUMN Note TEXT(20)"));
    // Clark goes in after the column was added and disappears with the dropped table, which is why
    // only Dixon is found below.
    db->Execute(insert, {rt::Variant("Clark")});
    db->Execute(QStringLiteral("DROP TABLE Person"));
    // The new table has neither Id nor the unique index, so the same text must now be run against
    // a different set of columns.
    db->Execute(QStringLiteral("CREATE TABLE Person (Name TEXT(40), Town TEXT(40))"));
    db->Execute(insert, {rt::Variant("Dixon")});
    EXPECT_EQ(names(), QStringList{"Dixon"});
    // The value of the run before, Dixon, must not stand in for the missing one.
    EXPECT_EQ(errorOf([&] { db->Execute(insert, {}); }), errTooFewParameters);

    reopen();
    db->Execute(insert, {rt::Variant("Evans")});
    EXPECT_EQ(names(), (QStringList{"Dixon", "Evans"}));
    // Closing has to let go of the file, statements included; on Windows an open handle would make
    // the removal fail.
    db->Close();
    EXPECT_TRUE(QFile::remove(path));
    db.reset();
}
