// New database from the shipped template, another database file and the demonstration database, with
// the file dialogs and the company name answered by the fake host.
#include "salesandcomms/RecordEditorFixture.h"

#include "common/Proc.h"
#include "contacts/app/modDatabases.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using Clientbook::modDatabases;

// Each test queues the answers a user would give, in the file dialog and the input box, and then
// runs one command through errorOf. The commands make or check files on disk and finish by sending
// cmdOpenDatabase, which is recorded, so tests look at the recorded path, the file's bytes and
// permissions, and values read through a separate connection. Files are made in target, apart from
// the program folder, so that listing the folder shows exactly what a command left there.
class DatabasesTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        // Sends QStandardPaths to Qt's test locations, away from the real settings and data of
        // whoever runs the tests. It comes before the base set-up so that paths looked up there
        // are redirected too.
        QStandardPaths::setTestModeEnabled(true);
        RecordEditorFixture::SetUp();
        open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
        QDir().mkpath(program + "/Database");
        target = dir.filePath("made");
        QDir().mkpath(target);
    }
    int errorOf(const QString& command)
    {
        // Cleared first, so that after a success the text of an earlier failure is not reported
        // with a later check.
        lastError.clear();
        try {
            exec(command);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    // Returns the first column of the first row, or null when there is no row, so a statement over
    // several rows needs an ORDER BY. The file is opened read-only and closed again, which leaves
    // it free for the next command.
    static rt::Variant valueIn(const QString& path, const QString& sql)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const rt::Variant v = rs->Eof() ? rt::Variant::null() : rs->value(0);
        rs->Close();
        db->Close();
        return v;
    }
    // Queues the dialog's answer, so it must be called before the command that opens the dialog.
    void choose(const QString& path) { host.fileDialog->answers.enqueue(QStringList{path}); }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives the same empty result as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int modeOf(const QString& path)
    {
        struct stat st {};
        // The mask drops the file type and keeps the permission and special bits, so a regular
        // file with mode 0600 gives 0600. A failed stat gives -1, which no real mode equals.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    std::shared_ptr<SentCommands> sent;
    QString target;
    QString lastError;
};

TEST_F(DatabasesTest, CreateDBFromTheOneTemplateWritesCompanyTitleAndUser)
{
    // With a single template there is nothing to choose, so the command goes straight to the file
    // dialog.
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), program + "/Clientbook.dbtmpl"));
    const QString made = target + "/acme.mdb";
    choose(made);
    // The apostrophe is deliberate: the name is written into tables, and it would end a quoted SQL
    // string early if it were not escaped.
    host.inputBox->answers.enqueue(QStringLiteral("Acme O'Neill Ltd"));
    ASSERT_EQ(errorOf("CreateDB"), 0) << lastError.toStdString();
    ASSERT_EQ(sent->sent.last(), "cmdOpenDatabase [" + made + "]");
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    EXPECT_TRUE(host.fileDialog->requests.first().save);
    EXPECT_EQ(host.fileDialog->requests.first().title, "Specify File Name for your new database");
    // New databases start in the user's data folder, never in the program folder the build makes again.
    EXPECT_EQ(host.fileDialog->requests.first().initialDir, Proc::UserDataFolder() + "/Database");
    EXPECT_EQ(valueIn(made, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'CompanyName'").toString(), "Acme O'Neill Ltd");
    // The company name is also the title of the switchboard's first row; the sort makes that the
    // row that is read.
    EXPECT_EQ(valueIn(made, "SELECT Title FROM ZuRez_Menus WHERE Menu = 'Menu_Switchboard' ORDER BY Seq_No").toString(), "Acme O'Neill Ltd");
    EXPECT_EQ(valueIn(made, "SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'anne'").toString(), "()");
    // No temporary copy is left beside it.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"acme.mdb"});
}

TEST_F(DatabasesTest, DatabasesThatHoldTheUsersDataAreTheUsersOwnUnlessTheirFolderIsSharedWithAGroup)
{
    // As built: the profile and the demonstration database.
    EXPECT_EQ(modeOf(shipped("Profile.mdb")), 0600);
    EXPECT_EQ(modeOf(shipped("Database/VurAvazeDevu.mdb")), 0600);
    // A new database: the user's own, or the group's too in a folder the group shares.
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), program + "/Clientbook.dbtmpl"));
    const QString shared = dir.filePath("shared");
    QDir().mkpath(shared);
    // Mode 02770 gives the group full access and sets the set-group-ID bit, so new files take the
    // folder's group. It is set with chmod because the mode of a folder made by mkpath depends on
    // the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    const struct {
        QString file;
        int mode;
    } cases[] = {{target + "/own.mdb", 0600}, {shared + "/team.mdb", 0660}};
    // The same command must give two results: 0600 in the user's own folder and 0660 in the shared
    // one. The folder, not the template's mode, decides.
    for (const auto& c : cases) {
        choose(c.file);
        host.inputBox->answers.enqueue(QStringLiteral("Acme"));
        ASSERT_EQ(errorOf("CreateDB"), 0) << lastError.toStdString();
        EXPECT_EQ(modeOf(c.file), c.mode) << c.file.toStdString();
    }
}

TEST_F(DatabasesTest, CreateDBRefusesALockedOrOpenTargetAndLeavesItAlone)
{
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), program + "/Clientbook.dbtmpl"));
    const QString busy = target + "/busy.mdb";
    {
        QFile f(busy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another program's data");
    }
    // Another running copy holds its database file locked.
    const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so a lock taken here conflicts with the
    // command's own attempt even inside one process. That lets the test stand in for another
    // program.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    choose(busy);
    EXPECT_EQ(errorOf("CreateDB"), 14302);
    EXPECT_EQ(lastError, "File " + busy + " is opened by another program and cannot be deleted or overwritten");
    ::close(fd);
    // The content must survive: the lock has to be noticed before the file is truncated or
    // replaced.
    EXPECT_EQ(bytesOf(busy), QByteArray("another program's data"));

    // The database this program has open.
    const QByteArray before = bytesOf(dbPath);
    choose(dbPath);
    EXPECT_EQ(errorOf("CreateDB"), 14302);
    EXPECT_EQ(bytesOf(dbPath), before);
    // Covers both attempts: neither refusal may go on to open a database.
    EXPECT_TRUE(sent->sent.filter("cmdOpenDatabase").isEmpty());
}

TEST_F(DatabasesTest, CreateDBWithoutTemplatesOrWithACancelledChoice)
{
    // The program folder has no template yet, which is an error of its own and not a cancelled
    // choice.
    EXPECT_EQ(errorOf("CreateDB"), 17666);
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), program + "/Clientbook.dbtmpl"));
    // A second template is what makes the chooser necessary.
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), program + "/Other.dbtmpl"));
    QStringList offered;
    // Returning false stands for a cancelled choice; the unnamed second argument is where a chosen
    // name would go. The names offered are kept for the check below.
    modDatabases::InstallTemplateChooser([&](const QStringList& names, QString&) {
        offered = names;
        return false;
    });
    EXPECT_EQ(errorOf("CreateDB"), 18000);
    // The chooser holds a reference to the local list, so it has to be taken out before this test
    // ends.
    modDatabases::InstallTemplateChooser({});
    EXPECT_EQ(offered, (QStringList{"Clientbook", "Other"}));
    // Neither attempt reached the file dialog: the template is settled before a file name is asked
    // for.
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
}

TEST_F(DatabasesTest, AttachToDBChecksTheFileBeforeOpeningIt)
{
    const QString good = target + "/good.mdb";
    ASSERT_TRUE(QFile::copy(shipped("Database/VurAvazeDevu.mdb"), good));
    QFile(good).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString readOnly = target + "/readonly.mdb";
    ASSERT_TRUE(QFile::copy(shipped("Database/VurAvazeDevu.mdb"), readOnly));
    // Without write permission the copy is a valid database that cannot be used for work, which
    // has its own error, separate from a missing file.
    QFile(readOnly).setPermissions(QFile::ReadOwner);
    struct Case {
        QString name;
        int error;
    };
    const Case cases[] = {
        {target + "/missing.mdb", 18500},
        {readOnly, 18501},
        {program + "/Blank.mdb", 18502},
        {good, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count below belongs to that file alone.
        sent->sent.clear();
        choose(c.name);
        EXPECT_EQ(errorOf("AttachToDB"), c.error) << c.name.toStdString() << ": " << lastError.toStdString();
        EXPECT_EQ(sent->sent.filter("cmdOpenDatabase").size(), c.error ? 0 : 1) << c.name.toStdString();
    }
    EXPECT_EQ(sent->sent.last(), "cmdOpenDatabase [" + good + "]");
    EXPECT_EQ(host.fileDialog->requests.last().title, "Select the database file");

    // Cancel in the dialog is the dialog's quiet cancel.
    host.fileDialog->answers.enqueue(QStringList{});
    // The dialog's own error number comes through unchanged, whereas cancelling the template
    // chooser gives 18000.
    EXPECT_EQ(errorOf("AttachToDB"), rt::errDialogCancel);
}

// Another database opened (a backup, say) is the user's choice: the user's own settings name it for the
// next start, while the program folder's settings, every user's defaults, stay as shipped.
TEST_F(DatabasesTest, AnotherDatabaseOpenedIsNamedInTheUsersOwnSettingsOnly)
{
    const QString backup = target + "/backup.mdb";
    ASSERT_TRUE(QFile::copy(shipped("Database/VurAvazeDevu.mdb"), backup));
    QFile(backup).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray defaults = "[TBK]\r\nDATABASE=$UserData/Database/VurAvazeDevu.mdb\r\n";
    {
        QFile f(program + "/TBK.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(defaults);
    }
    const QString data = Proc::UserDataFolder();
    // The user's data folder lies outside the temporary folder and can hold settings from earlier
    // tests. Left in place, they could add to the count at the end.
    for (const QString& name : QDir(data).entryList({"*.INI"}, QDir::Files))
        QFile::remove(data + "/" + name);

    choose(backup);
    ASSERT_EQ(errorOf("AttachToDB"), 0) << lastError.toStdString();
    EXPECT_EQ(bytesOf(program + "/TBK.INI"), defaults);
    // Comparing the content alone would miss a second settings file written beside the first.
    EXPECT_EQ(QDir(program).entryList({"*.INI", "*.ini"}, QDir::Files), QStringList{"TBK.INI"});
    QStringList naming;
    // The search goes by content, since the test does not fix the settings file's name. Exactly
    // one file must name the backup.
    for (const QString& name : QDir(data).entryList({"*.INI"}, QDir::Files))
        if (bytesOf(data + "/" + name).contains("DATABASE=" + QFile::encodeName(backup)))
            naming << name;
    EXPECT_EQ(naming.size(), 1) << data.toStdString() << ": " << naming.join(", ").toStdString();
}

TEST_F(DatabasesTest, TheNewDatabaseOpensWithItsOwnLibraryState)
{
    // A filing variant's template: its database name starts "TBK".
    const QString tmpl = program + "/Filing.dbtmpl";
    ASSERT_TRUE(QFile::copy(shipped("Clientbook.dbtmpl"), tmpl));
    QFile(tmpl).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        auto db = dao::DBEngine::instance().OpenDatabase(tmpl);
        db->Execute("DELETE FROM ZuRez_Parameters WHERE ParamName = 'DBName'");
        db->Execute("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('DBName', 'TBK Filing')");
        db->Execute("UPDATE ZuRez_Menus SET Command = 'cmdExec', Params = 'MnuCustList' WHERE Menu = 'AutoExec'");
        db->Close();
    }
    // Establishes the starting point: only because the main entity is Customer now does Contact at
    // the end prove that the state was replaced.
    ASSERT_EQ(state().MainEntity, "Customer");
    const QString made = target + "/filing.mdb";
    choose(made);
    // An input box answered with nothing does not cancel the command; the database is still made.
    host.inputBox->answers.enqueue(std::nullopt);  // no company name: the template's stays
    ASSERT_EQ(errorOf("CreateDB"), 0) << lastError.toStdString();
    EXPECT_EQ(valueIn(made, "SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'anne'").toLong(), 1);

    session->OpenSession(made);
    ASSERT_TRUE(exec("NullOp"));
    // The name "TBK Filing" yields the application name TBK, and the main entity changes with it.
    // State kept from the previous database would show up in these two values.
    EXPECT_EQ(state().ApplicationName, "TBK");
    EXPECT_EQ(state().MainEntity, "Contact");
}

TEST_F(DatabasesTest, OpenDemoOpensTheUsersOwnCopyMadeOnceWhateverTheProgramFolderAllows)
{
    const QString shippedDemo = program + "/Database/VurAvazeDevu.mdb";
    ASSERT_TRUE(QFile::copy(shipped("Database/VurAvazeDevu.mdb"), shippedDemo));
    const QString own = Proc::UserDataFolder() + "/Database/VurAvazeDevu.mdb";
    // The user's copy lies outside the temporary folder, so one left by an earlier run has to go
    // first or nothing would be copied.
    QFile::remove(own);
    // The order matters: the first pass makes the copy, and the second must find it already there.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only program folder" : "writable program folder");
        // The execute bit stays in both modes, because a folder without it cannot be entered and
        // even reading the demonstration file would fail.
        const auto mode = QFile::ReadOwner | QFile::ExeOwner | (readOnly ? QFile::Permissions{} : QFile::WriteOwner);
        QFile(program + "/Database").setPermissions(mode);
        sent->sent.clear();
        ASSERT_EQ(errorOf("OpenDemo"), 0) << lastError.toStdString();
        // Write permission is given back straight after the command, so that the temporary folder
        // can be removed later.
        QFile(program + "/Database").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program folder's file, which the build makes again, is never the one opened.
        EXPECT_EQ(sent->sent, QStringList{"cmdOpenDatabase [" + own + "]"});
        EXPECT_FALSE(own.startsWith(program + "/"));
        EXPECT_EQ(modeOf(own), 0600);
        // The folder that holds the copy is closed to others as well, not just the file.
        EXPECT_EQ(modeOf(QFileInfo(own).path()), 0700);
        if (!readOnly) {
            EXPECT_EQ(bytesOf(own), bytesOf(shippedDemo));
            // What the user changes in the copy stays: the next run opens it without copying again.
            QFile f(own);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("x");
        } else {
            // One byte more than the shipped file is the "x" added in the first pass; a second
            // copy would have brought the size back to the original.
            EXPECT_EQ(bytesOf(own).size(), bytesOf(shippedDemo).size() + 1);
        }
    }
    // No partial copy is left beside it.
    EXPECT_EQ(QDir(QFileInfo(own).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"VurAvazeDevu.mdb"});
    QFile::remove(own);
}
