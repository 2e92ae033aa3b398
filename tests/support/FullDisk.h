// A small disk for a test: the database files SQLite writes in one folder (a database, its journal, a
// backup and its partial file) share a room of bytes, and a write that would grow them past it fails
// as a write to a full file system fails (SQLITE_FULL, what SQLite's own layer gives for ENOSPC). Files
// removed, or cut shorter, give their room back. It works through an SQLite VFS over the default one,
// made the default while a disk stands, so it holds for every connection opened meanwhile: the
// program's work file, the database file it attaches, a backup's own connections. Files of other
// folders, and the temporary files SQLite names itself, are written as ever.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace fulldisk {

namespace detail {

struct Room {
    std::mutex mutex;
    std::string folder;   // absolute, ending in "/"; empty while no disk stands
    long long left = 0;   // bytes the folder's files may still grow by
};

inline Room& room()
{
    static Room r;
    return r;
}

inline sqlite3_vfs*& lower()
{
    static sqlite3_vfs* v = nullptr;
    return v;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool limited;
};

inline sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline bool inFolder(const char* path)
{
    Room& r = room();
    std::lock_guard<std::mutex> lock(r.mutex);
    return path && !r.folder.empty() && std::string(path).rfind(r.folder, 0) == 0;
}

// Takes growth bytes of the room; false when they do not fit.
inline bool take(long long growth)
{
    Room& r = room();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.folder.empty())
        return true;
    if (growth > r.left)
        return false;
    r.left -= growth;
    return true;
}

inline void giveBack(long long bytes)
{
    Room& r = room();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.folder.empty())
        r.left += bytes;
}

inline int xClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    real->pMethods = nullptr;
    return rc;
}
inline int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) { return realOf(f)->pMethods->xRead(realOf(f), buf, amt, off); }
inline int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off)
{
    sqlite3_file* real = realOf(f);
    long long growth = 0;
    if (reinterpret_cast<File*>(f)->limited) {
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) == SQLITE_OK && off + amt > size)
            growth = off + amt - size;
        if (!take(growth))
            return SQLITE_FULL;
    }
    const int rc = real->pMethods->xWrite(real, buf, amt, off);
    if (rc != SQLITE_OK)
        giveBack(growth);
    return rc;
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* real = realOf(f);
    sqlite3_int64 before = 0;
    const bool limited = reinterpret_cast<File*>(f)->limited && real->pMethods->xFileSize(real, &before) == SQLITE_OK;
    const int rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK && limited && size < before)
        giveBack(before - size);
    return rc;
}
inline int xSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
inline int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
inline int xLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
inline int xUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
inline int xCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
inline int xFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
inline int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
inline int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
inline int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
inline void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
inline int xShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
inline int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) { return realOf(f)->pMethods->xFetch(realOf(f), off, amt, out); }
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), off, p); }

inline const sqlite3_io_methods* methods(int version)
{
    static const sqlite3_io_methods v1 = {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
                                          xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr};
    static const sqlite3_io_methods v2 = {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
                                          xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap,
                                          nullptr, nullptr};
    static const sqlite3_io_methods v3 = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
                                          xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap,
                                          xFetch, xUnfetch};
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

inline int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->limited = inFolder(name);
    const int rc = lower()->xOpen(lower(), name, file->real, flags, outFlags);
    if (rc == SQLITE_OK && file->real->pMethods)
        file->base.pMethods = methods(file->real->pMethods->iVersion);
    return rc;
}

inline int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    struct stat st {};
    const bool counted = inFolder(name) && ::stat(name, &st) == 0;
    const int rc = lower()->xDelete(lower(), name, syncDir);
    if (rc == SQLITE_OK && counted)
        giveBack(st.st_size);
    return rc;
}

inline sqlite3_vfs* vfs()
{
    static sqlite3_vfs v = [] {
        lower() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs w = *lower();
        w.zName = "fulldisk";
        w.szOsFile = int(sizeof(File)) + lower()->szOsFile;
        w.pNext = nullptr;
        w.xOpen = xOpen;
        w.xDelete = xDelete;
        // The rest (names, access, randomness, time) are the default's own.
        return w;
    }();
    return &v;
}

}  // namespace detail

// The disk: from its making, the files of folder may grow by room bytes in all; a write past that
// fails as on a full disk. Its end lifts the limit.
class Disk {
public:
    Disk(const QString& folder, long long room)
    {
        sqlite3_vfs* v = detail::vfs();
        sqlite3_vfs_register(v, 1);
        setRoom(room);
        std::lock_guard<std::mutex> lock(detail::room().mutex);
        detail::room().folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/')).toStdString();
    }
    ~Disk()
    {
        {
            std::lock_guard<std::mutex> lock(detail::room().mutex);
            detail::room().folder.clear();
        }
        // Connections opened meanwhile keep the wrapper (now writing freely); new ones take the default.
        sqlite3_vfs_register(detail::lower(), 1);
    }
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;

    // From now on the folder's files may grow by bytes more (room made or taken away).
    void setRoom(long long bytes)
    {
        std::lock_guard<std::mutex> lock(detail::room().mutex);
        detail::room().left = bytes;
    }
};

}  // namespace fulldisk
