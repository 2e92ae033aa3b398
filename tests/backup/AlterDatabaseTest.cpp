// "AlterDatabase" end to end on a copy of the demonstration database with the real structure engine:
// the backup first, designer fields made visible, the new field a column after the re-opening; on a
// server Cancel at the question changes nothing.
#include "BackupFixture.h"

// Each test prepares the designer's rows in SetFields, queues the answers to the dialogs, runs the
// command through errorOf and then compares the database, the prompts and the commands sent.
class AlterDatabaseTest : public BackupFixture {
protected:
    // Opens the file on a connection of its own, so it can look at a backup as well as at the
    // session's database. The condition 1=0 returns no rows, yet the recordset still carries the
    // table's fields, whose names come back joined by commas.
    static QString columnsOf(const QString& path, const QString& table)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        auto rs = db->OpenRecordset("SELECT * FROM " + table + " WHERE 1=0", dao::dbOpenSnapshot);
        QStringList names;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            names << rs->Fields()->Item(i)->Name();
        rs->Close();
        db->Close();
        return names.join(",");
    }
};

// The new field is looked for twice: it must be missing from the backup and present in the
// database once the session has been opened again.
TEST_F(AlterDatabaseTest, ANewDesignerFieldIsAColumnAfterTheBackupTheRunAndTheReopening)
{
    run("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, Visible) "
        "VALUES ('Customer', 'Hobby', 'Hobby', 10, 40, 500, 0)");
    // A database from before the designer's visibility was used.
    run("UPDATE SetFields SET Visible = 0 WHERE Field IN ('Com_Type', 'City')");
    const QString copy = target + "/before-change.mdb";
    choose(copy);
    ASSERT_EQ(errorOf("AlterDatabase"), 0) << lastError.toStdString();
    ASSERT_FALSE(boxes().prompts.isEmpty());
    EXPECT_EQ(boxes().prompts.first(), "Clientbook Test will need to back up your database prior to re-configuring it.");
    // The backup holds the database as it was before the change.
    EXPECT_EQ(rowsIn(copy, "PRAGMA integrity_check"), "ok");
    // The SetFields row for Hobby was there before the command, but the column was not: had the
    // backup been taken after the structure run, the copy would hold it.
    EXPECT_FALSE(columnsOf(copy, "Customer").contains("Hobby"));
    EXPECT_EQ(rowsIn(copy, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'"), "No");
    // Exactly one request to re-open, without a parameter. Other commands sent are left out of the
    // comparison by the filter.
    EXPECT_EQ(sent->sent.filter("cmdReOpenDatabase"), QStringList{"cmdReOpenDatabase []"});
    // Every designer field is visible, as True: a query on True finds them all.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Visible = True"), rowsHere("SELECT Count(*) FROM SetFields"));
    // True is stored as -1, so a 1 would be caught here. A null would slip past this comparison,
    // but the count on True above would then fall short.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Visible <> -1"), "0");

    session->OpenSession(dbPath);
    EXPECT_TRUE(columnsOf(dbPath, "Customer").contains("Hobby")) << columnsOf(dbPath, "Customer").toStdString();
    // Rows that existed before the change hold null in the added column, every one of them.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM Customer WHERE Hobby IS NULL"), rowsHere("SELECT Count(*) FROM Customer"));
}

TEST_F(AlterDatabaseTest, VisibleDesignerFieldsKeepTheirValues)
{
    // Only City is hidden here, while the first test hides Com_Type too and adds a hidden Hobby.
    // In this state the command must leave each Visible value alone, City's 0 included.
    run("UPDATE SetFields SET Visible = 0 WHERE Field = 'City'");
    const QString before = rowsHere("SELECT Entity, Field, Visible FROM SetFields");
    choose(target + "/kept.mdb");
    ASSERT_EQ(errorOf("AlterDatabase"), 0) << lastError.toStdString();
    EXPECT_EQ(rowsHere("SELECT Entity, Field, Visible FROM SetFields"), before);
}

TEST_F(AlterDatabaseTest, OnAServerCancelAtTheQuestionChangesNothing)
{
    run("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, Visible) "
        "VALUES ('Customer', 'Hobby', 'Hobby', 10, 40, 500, 0)");
    run("UPDATE SetFields SET Visible = 0 WHERE Field = 'Com_Type'");
    const QString designer = rowsHere("SELECT * FROM SetFields");
    // Taken after the two changes above, so that any later difference comes from the command.
    const QByteArray file = bytesOf(dbPath);
    const QString saved = QX_LibGlobals::DB_DatabaseType();
    // The kind is a global of the library: it is set for this one command and put back before the
    // checks read the database again.
    QX_LibGlobals::setDB_DatabaseType("SQLSRV");
    // 2 is the answer Cancel.
    boxes().answers.enqueue(2);
    const int error = errorOf("AlterDatabase");
    QX_LibGlobals::setDB_DatabaseType(saved);
    EXPECT_EQ(error, 18000);
    EXPECT_EQ(boxes().prompts, QStringList{"Please backup the database before proceeding."});
    // On a server the user is only asked to make a backup, so no file name is requested.
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
    EXPECT_TRUE(sent->sent.isEmpty());
    EXPECT_EQ(rowsHere("SELECT * FROM SetFields"), designer);
    // The rows show the designer's table unchanged; the bytes also cover everything else in the
    // file.
    EXPECT_EQ(bytesOf(dbPath), file);
}

TEST_F(AlterDatabaseTest, CancellingTheBackupDialogEndsTheCommandQuietlyBeforeAnyChange)
{
    run("UPDATE SetFields SET Visible = 0 WHERE Field = 'Com_Type'");
    // An empty list of files stands for Cancel in the file dialog.
    host.fileDialog->answers.enqueue(QStringList{});
    EXPECT_EQ(errorOf("AlterDatabase"), rt::errDialogCancel);
    // Com_Type is still hidden, which shows that fields are made visible only after the backup has
    // gone through.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Field = 'Com_Type' AND Visible = True"), "0");
    EXPECT_TRUE(sent->sent.isEmpty());
}

TEST_F(AlterDatabaseTest, ErrorsOfTheEngineAreShownWith17300AndTheDatabaseOpensAgainAllTheSame)
{
    // A view the system tables name but the file lacks: the engine's review of views reports it.
    run("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('Q_NoSuchView', 'View', 'Customer')");
    choose(target + "/before-errors.mdb");
    // The backup itself succeeds; the error comes from the structure run that follows it.
    EXPECT_EQ(errorOf("AlterDatabase"), 17300);
    // Only the beginning is compared, so further messages may follow the one on this view.
    EXPECT_TRUE(lastError.startsWith("There were errors while configuring the database\r\nError in view Q_NoSuchView: \r\n"))
        << lastError.toStdString();
    // The request to re-open must go out although the command ends in an error, or the user would
    // be left without an open database.
    EXPECT_EQ(sent->sent.filter("cmdReOpenDatabase"), QStringList{"cmdReOpenDatabase []"});
    EXPECT_FALSE(logLines().filter(QRegularExpression("^Structure error: Error in view Q_NoSuchView")).isEmpty())
        << logLines().join("\n").toStdString();
}

TEST_F(AlterDatabaseTest, OnAServerConnectionCancelAtTheQuestionChangesNothing)
{
    if (!dbtest::OdbcDriver::available())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    // A database file reached through ODBC whose catalogue answers like a server's.
    const QString server = makeDemoCopy("server.db", {"CREATE TABLE syscolumns (id INTEGER)",
                                                      "UPDATE SetFields SET Visible = 0 WHERE Field = 'Com_Type'"});
    session->OpenSession(dbtest::OdbcDriver::connectText(server));
    // The kind is detected from the connection here, not set by the test. If detection failed, the
    // rest would exercise the path of a plain file, so the test stops.
    ASSERT_EQ(QX_LibGlobals::DB_DatabaseType(), "SQLSRV");
    rt::tryRun([&] { exec("NullOp"); });
    // A fresh recorder and emptied lists: whatever the opening and NullOp sent or asked must not
    // count against AlterDatabase below.
    sent = recordCommands();
    boxes().prompts.clear();
    host.fileDialog->requests.clear();
    const QByteArray file = bytesOf(server);
    boxes().answers.enqueue(2);
    EXPECT_EQ(errorOf("AlterDatabase"), 18000);
    EXPECT_EQ(boxes().prompts, QStringList{"Please backup the database before proceeding."});
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
    EXPECT_TRUE(sent->sent.isEmpty());
    EXPECT_EQ(bytesOf(server), file);
}
