// "Backupdb" and "SaveIntoNorvane" on a copy of the demonstration database: the copy through the online
// backup while another connection writes, the stop that keeps an earlier file, the open database
// refused, the question of the kind, and the kinds of database that cannot be copied.
#include "BackupFixture.h"

#include "contacts/records/modLoad.h"
#include <sqlite3.h>

using Clientbook::modLoad;

// Each test queues the file dialog's answers and, where a question is due, the message box's, runs
// the command through errorOf and then reads the written file on its own, apart from the open
// database.
class BackupCommandTest : public BackupFixture {
protected:
    // The two parameter rows of a backup file.
    static QString marks(const QString& path)
    {
        return rowsIn(path, "SELECT ParamName, ParamValue FROM ZuRez_Parameters WHERE ParamName IN ('ReplicationTime', 'IsReplica')");
    }
    // Read after the command and compared with the time the command wrote, so the two match only
    // while the host's clock gives the same time for both.
    QString nowText() const { return dao::JetDate::toCanonical(rt::HostServices::clock().now().serial); }
};

TEST_F(BackupCommandTest, BackupdbWritesAConsistentCopyMarkedAsAFullBackup)
{
    const QString copy = target + "/monday.mdb";
    choose(copy);
    ASSERT_EQ(errorOf("Backupdb"), 0) << lastError.toStdString();
    // Stops the test when there is not exactly one request, since first() needs a list that is not
    // empty.
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    // Refers into the dialog's list: use it only before the next command adds a request.
    const rt::FileDialogRequest& request = host.fileDialog->requests.first();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Where would you like to backup your database?");
    EXPECT_EQ(request.filter, "Database files (*.mdb)|*.mdb");
    EXPECT_EQ(request.fileName, "*.mdb");
    EXPECT_EQ(rowsIn(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(rowsIn(copy, "SELECT Count(*) FROM Customer"), rowsHere("SELECT Count(*) FROM Customer"));
    // A full backup carries IsReplica "No" and the time of the copy; in the expected text "|"
    // parts the columns and ";" the rows.
    EXPECT_EQ(marks(copy), "IsReplica|No;ReplicationTime|" + nowText());
    // The user is told that it is done, and where the copy is.
    ASSERT_FALSE(boxes().prompts.isEmpty());
    EXPECT_EQ(boxes().prompts.last(), "Backup sucessfully created\r\nThe copy is " + copy);
    // The open database keeps its own marks.
    EXPECT_EQ(rowsHere("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'ReplicationTime'"), "");
    EXPECT_TRUE(wait->shown.filter("Copied").size() >= 1) << wait->shown.join("\n").toStdString();
    EXPECT_TRUE(wait->shown.filter("Copied").last().startsWith("Copied 100% of ")) << wait->shown.join("\n").toStdString();
    // Only the copy is left in its folder; the next dialog offers it.
    EXPECT_EQ(filesIn(target), QStringList{"monday.mdb"});
    // The chosen name is kept in the library's ini file, from which the second run takes both the
    // file name and the folder it offers.
    EXPECT_TRUE(readLibraryIni(state().ApplicationName).contains("BackupFile=" + copy)) << readLibraryIni(state().ApplicationName).toStdString();
    choose(target + "/tuesday.mdb");
    ASSERT_EQ(errorOf("Backupdb"), 0) << lastError.toStdString();
    EXPECT_EQ(host.fileDialog->requests.last().fileName, "monday.mdb");
    EXPECT_EQ(host.fileDialog->requests.last().initialDir, target);
}

TEST_F(BackupCommandTest, ACopyWhileAnotherConnectionWritesInWriteAheadLogModeHoldsEveryCommittedRow)
{
    // A connection straight through SQLite, independent of the session's, so that its writes come
    // from outside as another program's would.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to five seconds for a lock before an insert fails as busy.
    sqlite3_busy_timeout(writer, 5000);
    // In this mode readers do not block a writer, so rows can be committed while the copy is
    // reading.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    // Enough committed rows before the copy that it takes many steps.
    ASSERT_EQ(sqlite3_exec(writer,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO Customer (Customer, Customer_Name, Notes) SELECT 100000 + i, 'Committed ' || i, "
                           "printf('%.900c', 'n') FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The committed rows have the keys 100001 to 103000. Rows written during the copy start at
    // 200001, so a single one that slipped in would raise both the count and the maximum.
    const QString before = rowsHere("SELECT Count(*), Max(Customer) FROM Customer");
    int written = 0;
    // Every status message of the copy sets off one committed insert, which places the writes
    // between the steps of the copy instead of before or after it.
    wait->onStatus = [&] {
        const QByteArray sql = "INSERT INTO Customer (Customer, Customer_Name) VALUES (" + QByteArray::number(200000 + ++written) +
                               ", 'During the copy')";
        EXPECT_EQ(sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
    };
    const QString copy = target + "/live.mdb";
    choose(copy);
    ASSERT_EQ(errorOf("Backupdb"), 0) << lastError.toStdString();
    // The hook holds references to locals of this test and uses the writer, so it is removed
    // before the writer is closed.
    wait->onStatus = nullptr;
    sqlite3_close_v2(writer);
    // Proves that the test did what it claims: at least four rows were committed while the copy
    // ran.
    EXPECT_GT(written, 3);
    EXPECT_EQ(rowsIn(copy, "PRAGMA integrity_check"), "ok");
    // The source is in write-ahead mode, but the copy must be a single file that needs no log
    // beside it.
    EXPECT_EQ(rowsIn(copy, "PRAGMA journal_mode"), "delete");
    // Every row committed before the copy began, none written while it ran.
    EXPECT_EQ(rowsIn(copy, "SELECT Count(*), Max(Customer) FROM Customer"), before);
    // The asterisk is the wildcard of Jet's LIKE, where SQLite would use a percent sign.
    EXPECT_EQ(rowsIn(copy, "SELECT Count(*) FROM Customer WHERE Customer_Name LIKE 'Committed *'"), "3000");
    EXPECT_EQ(marks(copy), "IsReplica|No;ReplicationTime|" + nowText());
}

TEST_F(BackupCommandTest, AStopLeavesTheEarlierFileOfThatNameAsItWasAndClaimsNoSuccess)
{
    const QString copy = target + "/kept.mdb";
    {
        // The earlier file is plain text, not a database, so any write to it shows up in the
        // comparison of bytes. The block closes it before the command runs.
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("last week's backup");
    }
    wait->stopAfter = 0;
    choose(copy);
    boxes().answers.enqueue(6);  // a full backup
    // A stop ends with the same 18000 as Cancel at a question.
    EXPECT_EQ(errorOf("SaveIntoNorvane"), 18000);
    EXPECT_EQ(bytesOf(copy), QByteArray("last week's backup"));
    // No partly written file may stay behind in the folder either.
    EXPECT_EQ(filesIn(target), QStringList{"kept.mdb"});
    EXPECT_TRUE(boxes().prompts.filter("sucessfully created").isEmpty()) << boxes().prompts.join("\n").toStdString();
}

TEST_F(BackupCommandTest, TheOpenDatabaseIsRefusedAndTheDialogAsksAgain)
{
    // A link whose path has nothing in common with the open file's: comparing names alone would
    // not recognise it.
    const QString link = target + "/link-to-open.mdb";
    ASSERT_TRUE(QFile::link(dbPath, link));
    const QFileInfo open(dbPath);
    struct Case {
        QString chosen;
        bool refused;
    };
    // The refused cases reach an open file by its own path, by a path with a "." in it, through a
    // link, and by the name of the work file.
    const Case cases[] = {
        {dbPath, true},
        {open.absolutePath() + "/./" + open.fileName(), true},
        {link, true},
        {QX_LibGlobals::QX_DB()->Name(), true},  // the work file
        // Names differing in case are different files here.
        {open.absolutePath() + "/" + open.fileName().toUpper(), false},
    };
    for (const Case& c : cases) {
        host.fileDialog->requests.clear();
        boxes().prompts.clear();
        const QString fresh = target + "/fresh.mdb";
        // Removed for each case, or the integrity check could pass on the copy of the case before.
        QFile::remove(fresh);
        choose(c.chosen);
        // A refused name makes the dialog ask again, so a second answer must be waiting; an
        // accepted one uses up only the first.
        if (c.refused)
            choose(fresh);
        const QByteArray before = bytesOf(dbPath);
        ASSERT_EQ(errorOf("Backupdb"), 0) << c.chosen.toStdString() << ": " << lastError.toStdString();
        EXPECT_EQ(host.fileDialog->requests.size(), c.refused ? 2 : 1) << c.chosen.toStdString();
        EXPECT_EQ(boxes().prompts.filter("Cannot backup a database file into itself. Please specify a new file name that is "
                                         "different from the name of your current database.")
                      .size(),
                  c.refused ? 1 : 0)
            << c.chosen.toStdString();
        // Holds for accepted names as well: a backup does not write to the open file.
        EXPECT_EQ(bytesOf(dbPath), before) << c.chosen.toStdString();
        const QString written = c.refused ? fresh : c.chosen;
        EXPECT_EQ(rowsIn(written, "PRAGMA integrity_check"), "ok") << c.chosen.toStdString();
    }
}

TEST_F(BackupCommandTest, TheKindIsAskedOnlyOnTheOneStationOfADatabaseThatIsNoReplica)
{
    // The question is due only with one station, station number 0 and no "yes" in IsReplica; a
    // missing row and "no" count alike. Answer 6 asks for a full backup and 7 for a replica, so
    // the second case ends with IsReplica "Yes" in the copy and the message about a replica.
    struct Case {
        const char* name;
        std::int16_t stationCount;
        std::int16_t stationId;
        const char* isReplica;  // nullptr: no row
        int answer;             // 0: no question expected
        const char* copyIsReplica;
        const char* result;
    };
    const Case cases[] = {
        {"one station, answered Yes", 1, 0, nullptr, 6, "No", "Backup sucessfully created"},
        {"one station, answered No", 1, 0, "no", 7, "Yes", "Replica sucessfully created"},
        {"several stations", 2, 0, nullptr, 0, "No", "Backup sucessfully created"},
        {"a station number", 1, 1, nullptr, 0, "No", "Backup sucessfully created"},
        {"a replica", 1, 0, "yes", 0, "No", "Backup sucessfully created"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Clears the row of the previous case, so that a null in the table really means no row.
        run("DELETE FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'");
        if (c.isReplica)
            run(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('IsReplica', '%1')").arg(c.isReplica));
        state().StationCount = c.stationCount;
        state().StationId = c.stationId;
        boxes().prompts.clear();
        // Queued only where a question is expected: an unused answer would be taken by a later
        // case.
        if (c.answer)
            boxes().answers.enqueue(c.answer);
        const QString copy = target + QStringLiteral("/kind%1.mdb").arg(++n);
        choose(copy);
        ASSERT_EQ(errorOf("SaveIntoNorvane"), 0) << c.name << ": " << lastError.toStdString();
        const bool asked = !boxes().prompts.filter("Would you like a full backup file or a replica ?").isEmpty();
        // Checked both ways, so a question that should not have come fails the case too.
        EXPECT_EQ(asked, c.answer != 0) << c.name;
        EXPECT_EQ(boxes().prompts.last(), c.result + QStringLiteral("\r\nThe copy is ") + copy) << c.name;
        // In the last case the source says "yes" but its copy "No": a full backup of a replica is
        // not marked as a replica.
        EXPECT_EQ(rowsIn(copy, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'"), c.copyIsReplica) << c.name;
        EXPECT_EQ(rowsIn(copy, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'ReplicationTime'"), nowText()) << c.name;
    }
    // Cancel at the question: no dialog, no file.
    state().StationCount = 1;
    // Brings back the state in which the question is asked, as the loop's last case left a
    // replica's row behind.
    state().StationId = 0;
    run("DELETE FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'");
    host.fileDialog->requests.clear();
    boxes().answers.enqueue(2);
    EXPECT_EQ(errorOf("SaveIntoNorvane"), 18000);
    // The question comes before the file dialog, so Cancel leaves nothing to choose.
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
}

TEST_F(BackupCommandTest, KindsWithoutACopyAreRefusedBeforeTheDialog)
{
    const QString saved = QX_LibGlobals::DB_DatabaseType();
    struct Case {
        const char* kind;
        bool dialog;
    };
    // On a server only a command that exports the database could write the file; none is shipped.
    const Case cases[] = {{"ORACLE", false}, {"SQLSRV", true}};
    // The framework answers False for a command it does not know.
    class Refusing : public QX_ICommandHandler {
    public:
        QStringList asked;
        int Assess(const QString&, const QString&) override { return 0; }
        bool Execute(const QString& command, const QString& parameter) override
        {
            asked << command + " " + parameter;
            return false;
        }
    };
    // The test keeps its own share of the handler so that it can read the recorded commands after
    // the loop.
    const auto refusing = std::make_shared<Refusing>();
    QX_LibGlobals::setQX_CommandHandler(refusing);
    for (const Case& c : cases) {
        QX_LibGlobals::setDB_DatabaseType(QLatin1String(c.kind));
        host.fileDialog->requests.clear();
        const QString copy = target + "/server.mdb";
        choose(copy);
        sent->sent.clear();
        const int error = errorOf("Backupdb");
        // Put back right after the command, so that neither the checks nor later tests run with a
        // server's kind.
        QX_LibGlobals::setDB_DatabaseType(saved);
        // ORACLE never opens the dialog, so its queued answer would otherwise be left for the next
        // case.
        host.fileDialog->answers.clear();
        EXPECT_EQ(error, 19812) << c.kind;
        EXPECT_EQ(lastError, "There was an error exporting the database") << c.kind;
        EXPECT_EQ(host.fileDialog->requests.size(), c.dialog ? 1 : 0) << c.kind;
        EXPECT_FALSE(QFile::exists(copy)) << c.kind;
    }
    // One entry for two cases: only SQLSRV reached the handler, with the chosen file name in
    // quotes and batch mode on.
    EXPECT_EQ(refusing->asked, QStringList{"ExportDatabase (DatabaseFileName=\"" + target + "/server.mdb\", BatchMode=Yes)"});
}

TEST_F(BackupCommandTest, AWorkDatabaseWithoutTheLinkedFieldTableCannotBeBackedUp)
{
    // Taken out of the work database through its table definitions; the command must notice this
    // before it shows the dialog.
    QX_LibGlobals::QX_DB()->TableDefs()->Delete("ZuRez_Fields");
    EXPECT_EQ(errorOf("Backupdb"), 19899);
    EXPECT_EQ(lastError, "Table ZuRez_Fields does not exist!");
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
}
