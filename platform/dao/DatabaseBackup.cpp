#include "platform/dao/DatabaseBackup.h"

#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/runtime/RuntimeError.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

namespace {

const QString kBackupSource = QStringLiteral("DBEngine::Backup");

// Restarts of a stepwise copy (writers committed in between) before the rest goes in one step.
constexpr int kBackupRestartsBeforeOneStep = 3;

// The connections and the backup handle, released in the right order whatever happens.
struct BackupHandles {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    sqlite3_backup* backup = nullptr;
    ~BackupHandles()
    {
        if (backup)
            sqlite3_backup_finish(backup);
        if (target)
            sqlite3_close_v2(target);
        if (source)
            sqlite3_close_v2(source);  // ends the read transaction, if one is open
    }
};

// A failure of a step of the copy. The message is the step's own: a connection holds the text of its
// last failed call only, and the backup's steps leave theirs in neither connection. A write that finds
// no room is the disk's fault (3026) and names the file being written: shown, the file the copy
// becomes (never its partial file).
[[noreturn]] void backupFail(sqlite3* db, int rc, const QString& what, const QString& shown = QString())
{
    const bool own = db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff);
    const QString msg = own ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int sysErrno = own ? sqlite3_system_errno(db) : 0;
    if (Error::isDiskFull(rc, sysErrno))
        DBEngine::raise(errDiskFull, kBackupSource,
                        Error::diskFullText(shown.isEmpty() ? QStringList() : QStringList{QDir::toNativeSeparators(shown)}));
    int number = errReserved;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: number = errLocked; break;
    case SQLITE_CANTOPEN: number = errFileNotFound; break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: number = errUnrecognisedFormat; break;
    case SQLITE_READONLY: number = errReadOnly; break;
    default: break;
    }
    DBEngine::raise(number, kBackupSource, what + QStringLiteral(": ") + msg);
}

void backupExec(sqlite3* db, const char* sql, const QString& what, const QString& shown = QString())
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        backupFail(db, rc, what, shown);
}

QString backupJournalMode(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toLower();
    sqlite3_finalize(stmt);
    return mode;
}

// The files of a database file being written: itself and what SQLite keeps beside it.
constexpr const char* kBackupCompanions[] = {"", "-journal", "-wal", "-shm"};

void removeBackupFiles(const QString& path)
{
    for (const char* suffix : kBackupCompanions)
        QFile::remove(path + QLatin1String(suffix));
}

// The beginning of the name of every partial copy of target.
QString partialPrefix(const QString& target) { return QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".partial-"); }

// The lock a running copy holds on its partial file: its first byte (SQLite locks bytes from 1 GiB on),
// as an open-file-description lock, which neither SQLite's own locks nor its closing the file touch.
struct flock partialLockRange(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

// Takes the lock of a partial file for its removal: the open descriptor (to be closed once the file is
// gone), or -1 when a running copy holds it or it cannot be told (not a plain file, not ours to write,
// no such locks on this file system): such a file is left alone. While the lock is held no copy can
// take the file as its own.
int takeStalePartial(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    struct flock lock = partialLockRange(F_WRLCK);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// A partial copy being made: its file, created and locked, unlocked when the copy ends.
class PartialCopy {
public:
    explicit PartialCopy(const QString& target)
    {
        const QString pattern = QFileInfo(target).absolutePath() + QLatin1Char('/') + partialPrefix(target) + QStringLiteral("XXXXXX");
        // A later copy that cleans up may take a new file's lock, and remove it, before this copy took
        // it: then this copy takes another file.
        for (int attempt = 0; fd_ < 0; ++attempt) {
            QByteArray name = QFile::encodeName(pattern);
            const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
            if (fd < 0)
                DBEngine::raise(errFileNotFound, kBackupSource,
                                QStringLiteral("Could not create '%1': %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
            struct flock lock = partialLockRange(F_WRLCK);
            const bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
            const bool lockless = !locked && errno == EINVAL;  // no such locks here: nobody removes it either
            struct stat mine {}, there {};
            const bool inPlace = ::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0 && mine.st_dev == there.st_dev &&
                                 mine.st_ino == there.st_ino;
            if ((locked || lockless) && inPlace) {
                fd_ = fd;
                path_ = QFile::decodeName(name);
            } else {
                ::close(fd);
                if (attempt >= 4)
                    DBEngine::raise(errFileNotFound, kBackupSource, QStringLiteral("Could not create '%1'").arg(target));
            }
        }
    }
    ~PartialCopy()
    {
        if (!kept_)
            removeBackupFiles(path_);
        ::close(fd_);
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    const QString& path() const { return path_; }
    // The complete copy takes the target's name; the lock goes with the file's last handle.
    void renameTo(const QString& target)
    {
        if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
            rt::raise(75, kBackupSource, QStringLiteral("Path/File access error: ") + target);
        kept_ = true;
    }

private:
    int fd_ = -1;
    QString path_;
    bool kept_ = false;
};

// The pages of source into the empty database file target: a consistent copy of one committed state,
// in rollback-journal mode, with its planner statistics gathered afresh.
// shown: the file the copy becomes, named when the disk has no room for it.
void backupPages(const QString& source, const QString& target, const QString& shown, const DatabaseBackup::Progress& progress,
                 int pagesPerStep)
{
    BackupHandles h;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &h.source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        backupFail(h.source, rc, QStringLiteral("Could not open '%1'").arg(source));
    sqlite3_busy_timeout(h.source, SqliteBackend::kBusyTimeoutMs);
    // Reading the catalogue proves the file is a database.
    backupExec(h.source, "SELECT count(*) FROM main.sqlite_schema", QStringLiteral("Could not read '%1'").arg(source));
    const bool snapshot = backupJournalMode(h.source) == QLatin1String("wal");
    if (snapshot) {
        // One read transaction for the whole copy: later commits of writers do not reach it.
        backupExec(h.source, "BEGIN", QStringLiteral("Could not read '%1'").arg(source));
        backupExec(h.source, "SELECT count(*) FROM main.sqlite_schema", QStringLiteral("Could not read '%1'").arg(source));
    }

    rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &h.target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        backupFail(h.target, rc, QStringLiteral("Could not create '%1'").arg(shown), shown);
    h.backup = sqlite3_backup_init(h.target, "main", h.source, "main");
    if (!h.backup)
        backupFail(h.target, sqlite3_errcode(h.target), QStringLiteral("Could not copy '%1'").arg(source), shown);

    int step = pagesPerStep;
    int restarts = 0;
    qint64 lastRemaining = -1;
    auto waitingSince = std::chrono::steady_clock::time_point{};
    for (;;) {
        rc = sqlite3_backup_step(h.backup, step);
        if (rc == SQLITE_DONE) {
            const qint64 total = sqlite3_backup_pagecount(h.backup);
            if (progress)
                progress(total, total);
            break;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            const auto now = std::chrono::steady_clock::now();
            if (waitingSince == std::chrono::steady_clock::time_point{})
                waitingSince = now;
            else if (now - waitingSince > std::chrono::milliseconds(SqliteBackend::kBusyTimeoutMs))
                backupFail(nullptr, rc, QStringLiteral("Could not copy '%1'").arg(source));
            sqlite3_sleep(20);
        } else if (rc != SQLITE_OK) {
            backupFail(h.target, rc, QStringLiteral("Could not copy '%1'").arg(source), shown);
        } else {
            waitingSince = {};
        }
        const qint64 total = sqlite3_backup_pagecount(h.backup);
        const qint64 remaining = sqlite3_backup_remaining(h.backup);
        // A commit of another connection between steps starts the copy again from the first page.
        if (lastRemaining >= 0 && remaining > lastRemaining && ++restarts >= kBackupRestartsBeforeOneStep)
            step = -1;
        lastRemaining = remaining;
        if (progress)
            progress(total - remaining, total);
    }
    rc = sqlite3_backup_finish(h.backup);
    h.backup = nullptr;
    if (rc != SQLITE_OK)
        backupFail(h.target, rc, QStringLiteral("Could not copy '%1'").arg(source), shown);
    // The copy keeps the source's header, write-ahead log mode included: make it a file complete in
    // itself, as the program's own database files are.
    backupExec(h.target, "PRAGMA main.journal_mode = DELETE", QStringLiteral("Could not finish '%1'").arg(shown), shown);
    // The planner's statistics came with the pages, as old as the source's: they are gathered again
    // for the rows the copy holds, from every row of each index. A sample (analysis_limit) reads only
    // the first rows of an index: it guesses the row count well but counts the rows of a value only
    // among those first rows (2,001 rows a region where a million-row table has 250,000).
    backupExec(h.target, "PRAGMA analysis_limit = 0; ANALYZE main", QStringLiteral("Could not finish '%1'").arg(shown), shown);
    rc = sqlite3_close(h.target);
    if (rc != SQLITE_OK)
        backupFail(h.target, rc, QStringLiteral("Could not finish '%1'").arg(shown), shown);
    h.target = nullptr;
}

void backupThroughPartial(const QString& source, const QString& target, const DatabaseBackup::Progress& progress,
                          const DatabaseBackup::Finish& finish, int pagesPerStep, bool replace)
{
    if (!QFileInfo(source).isFile())
        DBEngine::raise(errFileNotFound, kBackupSource, QStringLiteral("Could not find file '%1'.").arg(source));
    const auto refuseExisting = [&] {
        if (!replace && QFileInfo::exists(target))
            DBEngine::raise(errDatabaseExists, kBackupSource, QStringLiteral("Database '%1' already exists.").arg(target));
    };
    refuseExisting();
    DatabaseBackup::RemoveStalePartials(target);
    PartialCopy partial(target);
    backupPages(source, partial.path(), target, progress, pagesPerStep > 0 ? pagesPerStep : DatabaseBackup::kPagesPerStep);
    if (finish) {
        try {
            finish(partial.path());
        } catch (const rt::RuntimeError& e) {
            // What the caller writes into the copy goes to the target's disk: named as the target.
            if (e.number() != errDiskFull)
                throw;
            DBEngine::raise(errDiskFull, e.source(), Error::diskFullText({QDir::toNativeSeparators(target)}));
        }
    }
    refuseExisting();
    partial.renameTo(target);
}

}  // namespace

void DatabaseBackup::Copy(const QString& source, const QString& target, const Progress& progress, int pagesPerStep)
{
    backupThroughPartial(source, target, progress, {}, pagesPerStep, false);
}

void DatabaseBackup::CopyOver(const QString& source, const QString& target, const Progress& progress, const Finish& finish,
                              int pagesPerStep)
{
    backupThroughPartial(source, target, progress, finish, pagesPerStep, true);
}

QStringList DatabaseBackup::RemoveStalePartials(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QString name = QRegularExpression::escape(QFileInfo(target).fileName());
    // A partial copy: the prefix, six letters or digits, and a journal's ending for its companions.
    // The earlier form had no "partial-".
    const QRegularExpression partial(QStringLiteral("\\A\\.%1\\.(partial-)?[A-Za-z0-9]{6}(-journal|-wal|-shm)?\\z").arg(name));
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    QStringList removed;
    const auto remove = [&](const QString& file) {
        if (!QFileInfo(folder.filePath(file)).isSymLink() && QFile::remove(folder.filePath(file)))
            removed << file;
    };
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& file : names) {
        const QRegularExpressionMatch m = partial.match(file);
        if (!m.hasMatch())
            continue;
        const QString companion = m.captured(2);
        const QString main = file.left(file.size() - companion.size());
        const QFileInfo mainInfo(folder.filePath(main));
        if (!companion.isEmpty()) {
            // A journal whose partial copy is gone belongs to nothing.
            if (!mainInfo.exists() && !mainInfo.isSymLink())
                remove(file);
            continue;
        }
        const int held = takeStalePartial(mainInfo.filePath());
        if (held < 0)
            continue;
        // No lock tells whether an earlier version still writes its partial copy: only a database file
        // (or an empty one) untouched for an hour.
        bool stale = !m.captured(1).isEmpty();
        if (!stale) {
            QFile head(mainInfo.filePath());
            stale = mainInfo.lastModified() < anHourAgo &&
                    (mainInfo.size() == 0 || (head.open(QIODevice::ReadOnly) && head.read(16) == QByteArray("SQLite format 3", 16)));
        }
        if (stale)
            for (const char* suffix : kBackupCompanions)
                if (QFileInfo::exists(folder.filePath(main + QLatin1String(suffix))))
                    remove(main + QLatin1String(suffix));
        ::close(held);
    }
    return removed;
}

}  // namespace dao
