/*
 * Opens, checks and creates the user's database files. OpenDemo, AttachToDB and CreateDB each
 * settle on a path, prepare or check the file, and then send it with cmdOpenDatabase, so the
 * opening itself is left to the command handler. AttachToDB runs CheckDatabaseFile on an existing
 * file first; CreateDB collects template, name and company and leaves the file work to
 * MakeDatabase. Failures and cancelled dialogs are raised as numbered runtime errors, which stop
 * the sequence before the open command is sent.
 */
#include "contacts/app/modDatabases.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/frmSetup.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Clientbook {

namespace {

// The chooser lives in a function-level static, so it exists from the first call on, whatever the
// order in which other globals are built. Until one is installed it is empty, and CreateDB falls
// back on frmSetup::ChooseTemplate.
modDatabases::TemplateChooser& dbsChooser()
{
    static modDatabases::TemplateChooser chooser;
    return chooser;
}

void dbsSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

void dbsStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

QString dbsProgramFolder()
{
    return LibraryState::instance().ApplicationFolder;
}

const QString kDbsDemoName = QStringLiteral("VurAvazeDevu.mdb");

// Writable for this user, and not marked read-only for everybody (which the administrator's access
// check would pass over).
bool dbsWritable(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // Both tests are needed: a file with mode 0444 fails the first even for the administrator, and
    // a file with mode 0644 that belongs to somebody else passes the first but fails access.
    return ::stat(native.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

// The chosen path, or the dialog's quiet cancel.
QString dbsChoose(rt::FileDialogRequest request, const QString& source)
{
    // A blank path counts as a cancel too, so callers get a usable path or an error, and just the
    // first of several chosen files is used.
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
        rt::raise(rt::errDialogCancel, source, QStringLiteral("Cancel was selected."));
    return chosen.first();
}

// An exclusive lock taken without waiting on an existing file; -1 when another program holds one.
class DbsFileLock {
public:
    explicit DbsFileLock(const QString& path)
    {
        // A file that cannot be opened leaves fd_ at -1 without setting refused_, so a missing
        // file is not mistaken for one that is locked elsewhere. LOCK_NB makes flock fail at once
        // instead of waiting for the other holder.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            refused_ = true;
        }
    }
    ~DbsFileLock()
    {
        // Closing the descriptor also gives up the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time and could drop the lock while the
    // original still counts on it.
    DbsFileLock(const DbsFileLock&) = delete;
    DbsFileLock& operator=(const DbsFileLock&) = delete;
    bool refused() const { return refused_; }

private:
    int fd_ = -1;
    bool refused_ = false;
};

bool dbsSameFile(const QString& a, const QString& b)
{
    // Canonical paths resolve symbolic links and "..", so two spellings of one file compare equal.
    // A path that does not exist equals nothing, not even itself.
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

void modDatabases::InstallTemplateChooser(TemplateChooser chooser)
{
    dbsChooser() = std::move(chooser);
}

QString modDatabases::DatabaseFolder()
{
    // The user's databases live in the user's data folder, never in the program folder, which the
    // build makes again: the user's alone, also when an earlier version made it open to others.
    const QString own = Proc::UserDataFolder() + QStringLiteral("/Database");
    // The mode is set on every call, not just at creation, which narrows a folder that already
    // existed with wider rights.
    if (Proc::MakePrivateFolder(own))
        ::chmod(QFile::encodeName(own).constData(), 0700);
    return own;
}

void modDatabases::OpenDemo()
{
    // The user's own copy of the shipped demonstration database, made once: the program folder's file
    // is made again by the build, the copy keeps what the user typed.
    const QString shipped = dbsProgramFolder() + QStringLiteral("/Database/") + kDbsDemoName;
    const QString path = DatabaseFolder() + QLatin1Char('/') + kDbsDemoName;
    Proc::MakeOwnCopy(shipped, path);
    dbsSend(QStringLiteral("cmdOpenDatabase"), path);
}

void modDatabases::CheckDatabaseFile(const QString& name)
{
    const QString source = QStringLiteral("clsOperations::AttachToDB");
    const QFileInfo info(name);
    if (!info.exists() || !info.isFile())
        rt::raise(18500, source, QStringLiteral("File ") + name + QStringLiteral(" not found"));
    // The database engine writes beside the file (its journal), so the folder must be writable too.
    if (::access(QFile::encodeName(name).constData(), R_OK) != 0 || !dbsWritable(name) || !dbsWritable(info.absolutePath()))
        rt::raise(18501, source, QStringLiteral("File ") + name + QStringLiteral(" is read-only. You must be able to read and write to the file"));
    const QString main = LibraryState::instance().MainEntityName();
    bool valid = false;
    // valid turns true only when the query finds a row, so a file that does not open, or has no
    // SetEntities table, ends as 18502. The inner tryRun keeps a failed query from skipping Close.
    rt::tryRun([&] {
        auto db = dao::DBEngine::instance().OpenDatabase(name, rt::Variant(false), true);
        rt::tryRun([&] {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT 1 FROM SetEntities WHERE Entity = ? OR Entity = 'Customer'"),
                                        dao::Params{rt::Variant(main)}, dao::dbOpenSnapshot);
            valid = !rs->Eof();
            rs->Close();
        });
        db->Close();
    });
    if (!valid)
        rt::raise(18502, source, QStringLiteral("File ") + name + QStringLiteral(" is not a valid ") +
                                     LibraryState::instance().ApplicationTitle + QStringLiteral(" database"));
}

void modDatabases::AttachToDB()
{
    dbsStatus(QString());
    rt::FileDialogRequest request;
    request.filter = QStringLiteral("MS-Access Databases (*.mdb)|*.mdb");
    request.fileName = QStringLiteral("*.mdb");
    request.title = QStringLiteral("Select the database file");
    request.initialDir = DatabaseFolder();
    const QString name = dbsChoose(request, QStringLiteral("clsOperations::AttachToDB"));
    // The check comes before the name is written as the start database, so a refused file is
    // neither remembered nor opened.
    CheckDatabaseFile(name);
    modGlobals::WriteStartDatabase(name);
    dbsSend(QStringLiteral("cmdOpenDatabase"), name);
}

void modDatabases::MakeDatabase(const QString& templatePath, const QString& name, const QString& company)
{
    const QString source = QStringLiteral("clsOperations::CreateDB");
    if (!QFile::exists(templatePath))
        rt::raise(14300, source, QStringLiteral("Template file ") + templatePath + QStringLiteral(" not found"));
    const QString busy = QStringLiteral("File ") + name + QStringLiteral(" is opened by another program and cannot be deleted or overwritten");
    // The database this program has open, by the engine's name and by the name the framework opened.
    const auto open = QX_LibGlobals::QX_DB();
    // If the framework's database object cannot give its name, this stays blank and just the
    // engine's name is compared.
    QString openedName;
    rt::tryRun([&] {
        if (const auto dbObject = std::dynamic_pointer_cast<rt::Object>(QX_LibGlobals::DB_Database()))
            openedName = rt::CallByName(dbObject, QStringLiteral("DatabaseName"), rt::CallType::Get, {}).toString();
    });
    if ((open && dbsSameFile(open->Name(), name)) || dbsSameFile(openedName, name))
        rt::raise(14302, source, busy);
    // Another copy of the program holds its database file locked; deleting it under that copy would
    // lose its work.
    DbsFileLock lock(name);
    if (lock.refused())
        rt::raise(14302, source, busy);

    // The copy is made and personalised under a temporary name beside the target, then renamed over it.
    const QFileInfo target(name);
    QString work;
    {
        // The work file must be in the target's own folder, because rename cannot move a file from
        // one file system to another.
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.newdb-XXXXXX.mdb"));
        temp.setAutoRemove(false);
        if (!temp.open())
            rt::raise(75, source, QStringLiteral("Path/File access error: ") + target.absolutePath());
        work = temp.fileName();
    }
    // QFile::copy does not overwrite, so the placeholder that reserved the name has to go first.
    QFile::remove(work);
    if (!QFile::copy(templatePath, work))
        rt::raise(14301, source, QStringLiteral("File ") + templatePath + QStringLiteral(" is opened by another program and cannot be copied"));
    // QFile::copy passes on the template's permissions; they are narrowed here, before the company
    // and user names are written into the file.
    Proc::MakeFilePrivate(work);

    // Personalising is best effort: the new file opens all the same.
    rt::tryRun([&] {
        // Each step has its own tryRun inside this one, so a failure in the company parameter does
        // not keep the menu title or the user row from being written.
        auto db = dao::DBEngine::instance().OpenDatabase(work);
        if (!company.trimmed().isEmpty()) {
            // A name longer than its columns hold is not written (3163, passed over as every step here).
            rt::tryRun([&] {
                db->CheckFieldSizes(QStringLiteral("ZuRez_Parameters"), {QStringLiteral("ParamValue")}, {rt::Variant(company)});
                db->Execute(QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = ? WHERE ParamName = 'CompanyName'"),
                            dao::Params{rt::Variant(company)}, dao::dbFailOnError);
            });
            rt::tryRun([&] {
                db->CheckFieldSizes(QStringLiteral("ZuRez_Menus"), {QStringLiteral("Title")}, {rt::Variant(company)});
                // The inner queries pick the entry with the lowest Seq_No of Menu_Switchboard:
                // with entries 10, 20 and 30, the MenuItem of entry 10 gets the company name as
                // its title.
                db->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Title = ? WHERE MenuItem = (SELECT MenuItem FROM ZuRez_Menus "
                                           "WHERE Menu = 'Menu_Switchboard' AND Seq_No = (SELECT MIN(Seq_No) FROM ZuRez_Menus "
                                           "WHERE Menu = 'Menu_Switchboard'))"),
                            dao::Params{rt::Variant(company)}, dao::dbFailOnError);
            });
        }
        rt::tryRun([&] {
            const auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString()));
            const QString user = pair ? RecordValues::text(pair->Value()) : QString();
            db->Execute(QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter) VALUES (?, '()')"), dao::Params{rt::Variant(user)},
                        dao::dbFailOnError);
        });
        // The file is closed before the rename, so the engine is done with it under its temporary
        // name.
        db->Close();
    });
    // rename replaces the target in one step: until it succeeds, an existing file there keeps its
    // old content, and every earlier error leaves it untouched. On failure the work file is
    // removed, so no half-finished database stays in the user's folder.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(name).constData()) != 0) {
        QFile::remove(work);
        rt::raise(14302, source, busy);
    }
}

void modDatabases::CreateDB()
{
    const QString source = QStringLiteral("clsOperations::CreateDB");
    dbsStatus(QString());
    const QString folder = dbsProgramFolder();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dbtmpl")}, QDir::Files, QDir::Name);
    QStringList names;
    // completeBaseName cuts off just the last suffix: "Trade.v2.dbtmpl" is shown as "Trade.v2",
    // and adding ".dbtmpl" below gives the file name back.
    for (const QString& f : files)
        names << QFileInfo(f).completeBaseName();
    if (names.isEmpty())
        rt::raise(17666, source, QStringLiteral("Could not find the template file. Please make sure the software is correctly installed"));
    QString chosen = names.first();
    if (names.size() > 1) {
        // A single template is taken without asking. Otherwise the chooser receives the first name
        // as its preset and writes the user's choice into chosen; false from it ends the whole
        // creation with 18000.
        const TemplateChooser chooser = dbsChooser() ? dbsChooser() : TemplateChooser(&frmSetup::ChooseTemplate);
        if (!chooser(names, chosen))
            rt::raise(18000, source, QStringLiteral("Request cancelled"));
    }
    const QString templatePath = folder + QLatin1Char('/') + chosen + QStringLiteral(".dbtmpl");

    dbsStatus(QString());
    rt::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("Database files (*.mdb)|*.mdb");
    request.fileName = QStringLiteral("*.mdb");
    request.title = QStringLiteral("Specify File Name for your new database");
    request.initialDir = DatabaseFolder();
    const QString name = dbsChoose(request, source);

    QString company;
    // Cancelling this question does not cancel the creation: the company stays blank, and
    // MakeDatabase then leaves the template's own company name and menu title in place.
    if (!rt::HostServices::inputBox().ask(QStringLiteral("Please enter your company name, for display on the switchboard and print-outs."),
                                          LibraryState::instance().ApplicationTitle, QString(), company))
        company.clear();
    dbsStatus(QStringLiteral("Creating database"));
    // Any error raised here skips the open command below, so the database in use stays open.
    MakeDatabase(templatePath, name, company);
    dbsSend(QStringLiteral("cmdOpenDatabase"), name);
}

}  // namespace Clientbook
