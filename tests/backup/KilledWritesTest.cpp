// A program killed (SIGKILL) at a random point of a backup into a file, of a schema change, of a
// load from another database and of a bulk deletion, on a copy of the demonstration database: this
// test program started again as the station that does the work. Afterwards the database and the
// backup pass SQLite's integrity check, each table has either the columns it had before the change or
// those it has after it, the loaded tables are filled in their copy order (a table holds loaded rows
// only when every table before it holds all of its own), the deleted records are all gone or all
// there, and running the work again finishes it with nothing doubled.
#include "BackupFixture.h"

#include "dao/StationProcess.h"
#include "support/KilledStation.h"
#include "platform/runtime/Components.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

namespace {

using killedstation::integrity;

// Each table of the file with its columns, their declared types and NOT NULL.
QMap<QString, QString> killedTables(const QString& path)
{
    QMap<QString, QString> tables;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT m.name, group_concat(p.name || ' ' || p.type || CASE WHEN p.\"notnull\" THEN ' NOT NULL' ELSE '' END, ', ') "
                           "FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table' GROUP BY m.name",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return tables;
}

class KilledWrites : public BackupFixture {
protected:
    // Rows of the system tables that describe the schema, named once for each key held more than once.
    static QString doubles(const QString& path)
    {
        return rowsIn(path, "SELECT 'Fields ' || Field FROM ZuRez_Fields GROUP BY Field HAVING COUNT(*) > 1 "
                            "UNION ALL SELECT 'Objects ' || dbObject FROM ZuRez_dbObjects GROUP BY dbObject HAVING COUNT(*) > 1 "
                            "UNION ALL SELECT 'Object fields ' || dbObject || '.' || Field FROM ZuRez_dbObjects_Fields "
                            "GROUP BY dbObject, Field HAVING COUNT(*) > 1");
    }
    // The marks of a backup: each once, the kind a full backup.
    static QString marks(const QString& path)
    {
        return rowsIn(path, "SELECT ParamName, Count(*) FROM ZuRez_Parameters WHERE ParamName IN ('ReplicationTime', 'IsReplica') "
                            "GROUP BY ParamName") +
               "/" + rowsIn(path, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'");
    }
    // Starts the station in a temporary folder inside this test's own (what a killed station leaves
    // goes with it), waits until it has begun its work on its database, lets it run for a random time
    // below upToMs and kills it. The database file the station worked on.
    QString killDuring(const QString& test, QMap<QString, QString> values, int upToMs)
    {
        return killedstation::killDuring(dir.path(), test, std::move(values), int(QRandomGenerator::global()->bounded(upToMs)));
    }
    // The station's sign that it begins: the marker names its database file.
    void begin() const { killedstation::begin(dbPath); }
    // A changed design: a new field of customers and of contacts, and a wider city.
    static QStringList changedDesign()
    {
        return {"INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, Visible) VALUES ('Customer', 'Hobby', 'Hobby', 10, 40, 500, -1)",
                "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, Visible) VALUES ('Contact', 'Nickname', 'Nickname', 10, 30, 500, -1)",
                "UPDATE SetFields SET Width = 80 WHERE Field = 'City'"};
    }
    // Loads the other database file into the open one, answering the overlap question with OK.
    void loadFrom(const QString& source)
    {
        choose(source);
        boxes().answers.enqueue(1);
        ASSERT_EQ(errorOf("LoadFromNorvane"), 0) << lastError.toStdString();
    }
    void changeSchema()
    {
        rt::CallByName(rt::CreateObject(QStringLiteral("Schemasmith.Interface")), QStringLiteral("Schemasmith"), rt::CallType::Method, {});
    }
};

// The station of the backups: backs its copy of the demonstration database up into TARGET again and again.
TEST_F(KilledWrites, Backups)
{
    if (!stations::isStation("KilledWrites.Backups"))
        GTEST_SKIP() << "a station of the kill tests";
    begin();
    for (;;) {
        choose(stations::arg("TARGET"));
        ASSERT_EQ(errorOf("Backupdb"), 0) << lastError.toStdString();
    }
}

// The station of the schema change: changes the design of its copy of the demonstration database and
// brings the database in line with it.
TEST_F(KilledWrites, SchemaChange)
{
    if (!stations::isStation("KilledWrites.SchemaChange"))
        GTEST_SKIP() << "a station of the kill tests";
    for (const QString& sql : changedDesign())
        run(sql);
    begin();
    changeSchema();
    // Done before the kill came: the files stay as the change left them until it comes.
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

// The station of the load from another database: loads SOURCE into its copy of the demonstration database.
TEST_F(KilledWrites, LoadDatabase)
{
    if (!stations::isStation("KilledWrites.LoadDatabase"))
        GTEST_SKIP() << "a station of the kill tests";
    begin();
    loadFrom(stations::arg("SOURCE"));
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

TEST_F(KilledWrites, ALoadFromAnotherDatabaseKilledAnywhereLeavesWholeBatchesInCopyOrderAndARunAgainFinishesIt)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // The other file: the demonstration data and a block of new customers, each with a contact and
    // three sales of three items, numbered above this database's own.
    const QString source = makeDemoCopy("other.mdb", {});
    {
        auto db = dao::DBEngine::instance().OpenDatabase(source);
        const QString n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
        db->Execute(n.arg(1500) + "INSERT INTO Customer (Customer, Customer_Name) SELECT 800000 + i, 'Loaded ' || i FROM n",
                    dao::dbSQLPassThrough);
        db->Execute(n.arg(1500) + "INSERT INTO Contact (Contact, Contact_Name, Customer) SELECT 800000 + i, 'Person ' || i, 800000 + i FROM n",
                    dao::dbSQLPassThrough);
        db->Execute(n.arg(4500) + "INSERT INTO Sale (Sale, Customer, Sale_Status, Amount, Ttl_Amount) "
                                  "SELECT 800000 + i, 800000 + (i + 2) / 3, 'Closed', 30, 30 FROM n",
                    dao::dbSQLPassThrough);
        db->Execute(n.arg(13500) + "INSERT INTO SaleItem (SaleItem, Sale, Product, Qty, Unit_Price, Amount) "
                                   "SELECT 800000 + i, 800000 + (i + 2) / 3, 1, 1, 10, 10 FROM n",
                    dao::dbSQLPassThrough);
        db->Close();
    }
    const auto counts = [](const QString& path) {
        return rowsIn(path, "SELECT (SELECT Count(*) FROM Customer WHERE Customer > 800000), "
                            "(SELECT Count(*) FROM Contact WHERE Contact > 800000), (SELECT Count(*) FROM Sale WHERE Sale > 800000), "
                            "(SELECT Count(*) FROM SaleItem WHERE SaleItem > 800000)");
    };
    const QList<int> all = {1500, 1500, 4500, 13500};
    const auto numbers = [](const QString& counts) {
        QList<int> out;
        for (const QString& n : counts.split(QLatin1Char('|')))
            out << n.toInt();
        return out;
    };
    // The whole load once, here, for how long it takes.
    const QString whole = makeDemoCopy("whole.mdb", {});
    session->OpenSession(whole);
    ASSERT_TRUE(exec("NullOp"));
    QElapsedTimer took;
    took.start();
    loadFrom(source);
    const qint64 runMs = took.elapsed();
    session->CloseSession();
    ASSERT_EQ(numbers(counts(whole)), all);

    // Killed a third and two thirds of the way: while the other file is read, and while its tables are written.
    for (int round = 1; round <= 2; ++round) {
        const QString path = killedstation::killDuring(dir.path(), "KilledWrites.LoadDatabase", {{"SOURCE", source}}, int(runMs * round / 3));
        ASSERT_FALSE(path.isEmpty()) << round;
        EXPECT_EQ(integrity(path), "ok") << round;
        // Customers, contacts, sales, items: a table has loaded rows only once those before it are whole.
        const QList<int> loaded = numbers(counts(path));
        std::printf("killed: %s loaded\n", qPrintable(counts(path)));
        for (int t = 1; t < loaded.size(); ++t)
            if (loaded[t] > 0)
                EXPECT_EQ(loaded[t - 1], all[t - 1]) << round << " " << counts(path).toStdString();
        // Run again, it completes the load with nothing doubled: every sale with its items.
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        loadFrom(source);
        session->CloseSession();
        EXPECT_EQ(integrity(path), "ok") << round;
        EXPECT_EQ(numbers(counts(path)), all) << round;
        EXPECT_EQ(rowsIn(path, "SELECT Count(*) FROM Sale s WHERE s.Sale > 800000 AND NOT EXISTS (SELECT 1 FROM SaleItem i WHERE i.Sale = s.Sale)"),
                  "0")
            << round;
    }
}

TEST_F(KilledWrites, ABackupKilledAnywhereLeavesBothFilesWholeAndTheNextBackupFinishes)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    const QString copy = target + "/killed.mdb";
    const QString customers = rowsHere("SELECT Count(*) FROM Customer");
    session->CloseSession();
    QString backedUp;
    for (int round = 1; round <= 2; ++round) {
        backedUp = killDuring("KilledWrites.Backups", {{"TARGET", copy}}, 1500);
        ASSERT_FALSE(backedUp.isEmpty()) << round;
        EXPECT_EQ(integrity(backedUp), "ok") << round;
        // The backup is the old one, a new one, or none yet: never a part of one.
        if (QFile::exists(copy)) {
            EXPECT_EQ(integrity(copy), "ok") << round;
            EXPECT_EQ(rowsIn(copy, "SELECT Count(*) FROM Customer"), customers) << round;
            EXPECT_EQ(marks(copy), "IsReplica|1;ReplicationTime|1/No") << round;
        }
    }
    session->OpenSession(backedUp);
    choose(copy);
    ASSERT_EQ(errorOf("Backupdb"), 0) << lastError.toStdString();
    // What the killed backups left beside the file went with the next one.
    EXPECT_EQ(filesIn(target), QStringList{"killed.mdb"});
    EXPECT_EQ(integrity(copy), "ok");
    EXPECT_EQ(rowsIn(copy, "SELECT Count(*) FROM Customer"), customers);
    EXPECT_EQ(marks(copy), "IsReplica|1;ReplicationTime|1/No") << "one row of each mark";
}

TEST_F(KilledWrites, ASchemaChangeKilledAnywhereLeavesEachTableOldOrNewAndARunAgainFinishesIt)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    const QMap<QString, QString> oldTables = killedTables(dbPath);
    // The change run whole once, here, for the tables it gives and how long it takes.
    for (const QString& sql : changedDesign())
        run(sql);
    QElapsedTimer took;
    took.start();
    changeSchema();
    const qint64 runMs = took.elapsed();
    session->CloseSession();
    const QMap<QString, QString> newTables = killedTables(dbPath);
    ASSERT_TRUE(newTables.value("Customer").contains("Hobby TEXT(40)")) << newTables.value("Customer").toStdString();
    ASSERT_TRUE(newTables.value("Customer").contains("City TEXT(80)")) << newTables.value("Customer").toStdString();
    ASSERT_TRUE(newTables.value("Contact").contains("Nickname TEXT(30)")) << newTables.value("Contact").toStdString();

    // One kill a run: a change run costs seconds of processor time, and each run kills at another point.
    constexpr int kSchemaRounds = 1;
    for (int round = 1; round <= kSchemaRounds; ++round) {
        const QString path = killDuring("KilledWrites.SchemaChange", {}, int(std::max<qint64>(runMs, 50)));
        ASSERT_FALSE(path.isEmpty()) << round;
        EXPECT_EQ(integrity(path), "ok") << round;
        const QMap<QString, QString> tables = killedTables(path);
        for (auto it = tables.begin(); it != tables.end(); ++it)
            if (oldTables.contains(it.key()) || newTables.contains(it.key())) {
                EXPECT_TRUE(it.value() == oldTables.value(it.key()) || it.value() == newTables.value(it.key()))
                    << round << " " << it.key().toStdString() << ": " << it.value().toStdString();
            }
        EXPECT_EQ(doubles(path), "") << round;

        // Run again, it finishes the change: every table as the whole run left it.
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        changeSchema();
        session->CloseSession();
        EXPECT_EQ(integrity(path), "ok") << round;
        const QMap<QString, QString> after = killedTables(path);
        for (auto it = newTables.begin(); it != newTables.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << round << " " << it.key().toStdString();
        EXPECT_EQ(doubles(path), "") << round;
    }
}

// Customers nobody points at, many, all of one town: what the bulk deletion deletes.
const char* const kKilledTown = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                "INSERT INTO Customer (Customer, Customer_Name, City) SELECT 900000 + i, 'Gone ' || i, 'Zkill' FROM n";

// The station of the bulk deletion: deletes the town's customers from its copy of the demonstration
// database in one go, the question answered.
TEST_F(KilledWrites, BulkDelete)
{
    if (!stations::isStation("KilledWrites.BulkDelete"))
        GTEST_SKIP() << "a station of the kill tests";
    QX_LibGlobals::QX_DB()->Execute(kKilledTown, dao::dbSQLPassThrough);
    begin();
    boxes().answers.enqueue(rt::vbOK);
    ASSERT_TRUE(exec("BulkDelete", "Customer, (City=\"Zkill\")"));
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

// Killed anywhere, a bulk deletion has deleted all of its records or none, and no row points at a
// record that is gone.
TEST_F(KilledWrites, ABulkDeletionKilledAnywhereDeletesAllOrNoneAndLeavesNothingPointingAtNothing)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // The whole deletion once, here, for how long it takes.
    QX_LibGlobals::QX_DB()->Execute(kKilledTown, dao::dbSQLPassThrough);
    QElapsedTimer took;
    took.start();
    boxes().answers.enqueue(rt::vbOK);
    ASSERT_TRUE(exec("BulkDelete", "Customer, (City=\"Zkill\")"));
    const qint64 runMs = took.elapsed();
    ASSERT_EQ(rowsHere("SELECT Count(*) FROM Customer WHERE City = 'Zkill'"), "0");

    const QString pointingAtNothing =
        "SELECT (SELECT Count(*) FROM Contact WHERE Customer NOT IN (SELECT Customer FROM Customer)) + "
        "(SELECT Count(*) FROM Communication WHERE Customer NOT IN (SELECT Customer FROM Customer)) + "
        "(SELECT Count(*) FROM Sale WHERE Customer NOT IN (SELECT Customer FROM Customer)) + "
        "(SELECT Count(*) FROM ListToContact WHERE Contact NOT IN (SELECT Customer FROM Customer))";
    for (int round = 1; round <= 2; ++round) {
        const QString path = killDuring("KilledWrites.BulkDelete", {}, int(std::max<qint64>(runMs, 50)));
        ASSERT_FALSE(path.isEmpty()) << round;
        EXPECT_EQ(integrity(path), "ok") << round;
        const QString left = rowsIn(path, "SELECT Count(*) FROM Customer WHERE City = 'Zkill'");
        EXPECT_TRUE(left == "0" || left == "20000") << round << " " << left.toStdString();
        EXPECT_EQ(rowsIn(path, pointingAtNothing), "0") << round;
    }
}

}  // namespace
