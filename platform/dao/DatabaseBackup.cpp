#include "platform/dao/DatabaseBackup.h"

#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <sqlite3.h>
#include <sys/stat.h>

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

[[noreturn]] void backupFail(sqlite3* db, int rc, const QString& what)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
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

void backupExec(sqlite3* db, const char* sql, const QString& what)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        backupFail(db, rc, what);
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

void removeBackupTarget(const QString& target)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
}

}  // namespace

void DatabaseBackup::Copy(const QString& source, const QString& target, const Progress& progress, int pagesPerStep)
{
    if (!QFileInfo(source).isFile())
        DBEngine::raise(errFileNotFound, kBackupSource, QStringLiteral("Could not find file '%1'.").arg(source));
    if (QFileInfo::exists(target))
        DBEngine::raise(errDatabaseExists, kBackupSource, QStringLiteral("Database '%1' already exists.").arg(target));
    if (pagesPerStep <= 0)
        pagesPerStep = kPagesPerStep;

    bool created = false;
    try {
        BackupHandles h;
        int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &h.source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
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

        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &h.target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        created = true;
        if (rc != SQLITE_OK)
            backupFail(h.target, rc, QStringLiteral("Could not create '%1'").arg(target));
        // The copy holds the user's data: its owner's alone before a page is written into it (the
        // caller may open it to a group), and its journal takes the same access.
        ::chmod(QFile::encodeName(target).constData(), 0600);
        h.backup = sqlite3_backup_init(h.target, "main", h.source, "main");
        if (!h.backup)
            backupFail(h.target, sqlite3_errcode(h.target), QStringLiteral("Could not copy '%1'").arg(source));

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
                backupFail(h.target, rc, QStringLiteral("Could not copy '%1'").arg(source));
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
            backupFail(h.target, rc, QStringLiteral("Could not copy '%1'").arg(source));
        // The copy keeps the source's header, write-ahead log mode included: make it a file complete in
        // itself, as the program's own database files are.
        backupExec(h.target, "PRAGMA main.journal_mode = DELETE", QStringLiteral("Could not finish '%1'").arg(target));
        // The planner's statistics came with the pages, as old as the source's: they are gathered again
        // for the rows the copy holds, from a sample of each index so that a large file takes no longer
        // than a small one.
        backupExec(h.target, "PRAGMA analysis_limit = 2000; ANALYZE main",
                   QStringLiteral("Could not finish '%1'").arg(target));
        rc = sqlite3_close(h.target);
        if (rc != SQLITE_OK)
            backupFail(h.target, rc, QStringLiteral("Could not finish '%1'").arg(target));
        h.target = nullptr;
    } catch (...) {
        if (created)
            removeBackupTarget(target);
        throw;
    }
}

}  // namespace dao
