#include "framework/db/DB_WorkFile.h"
#include "common/Proc.h"
#include "platform/runtime/RuntimeError.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSource = QStringLiteral("clsDatabase::OpenDatabase");

// The files the database engine may keep beside a database file, and the mark of a kept file.
const char* const kCompanions[] = {"-journal", "-wal", "-shm", "-kept"};
const char* const kKeptMark = "-kept";

// Whether the file at path (open as fd) was kept by Keep for a copy of this template, closed cleanly
// since (no journal beside it) and is a database file. Reads at most a few dozen bytes.
bool keptFor(const QByteArray& path, int fd, const QByteArray& templateHash)
{
    const int mark = ::open((path + kKeptMark).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (mark < 0)
        return false;
    QByteArray held(templateHash.size() + 1, '\0');
    ssize_t n = 0;
    do
        n = ::read(mark, held.data(), size_t(held.size()));
    while (n < 0 && errno == EINTR);
    ::close(mark);
    if (n != templateHash.size() || held.left(n) != templateHash)
        return false;
    for (const char* suffix : {"-journal", "-wal"})
        if (::access((path + suffix).constData(), F_OK) == 0)
            return false;
    char header[16];
    return ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
           QByteArray(header, sizeof header) == QByteArray("SQLite format 3", 16);
}

// A template's SHA-256, and its bytes when it is small (a blank database): what a fresh copy is made of.
struct Template {
    QByteArray hash;
    QByteArray bytes;  // empty: read when a copy is made
};

// The template's hash and bytes, read again only when the file changed (another size, time or file).
Template templateOf(const QString& templatePath)
{
    constexpr qint64 kKeptBytes = 1 << 20;
    struct Known {
        QByteArray path;
        struct stat seen {};
        QByteArray hash;
        QByteArray bytes;
    };
    static Known known;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    const QByteArray native = QFile::encodeName(templatePath);
    struct stat now {};
    if (::stat(native.constData(), &now) != 0 || !S_ISREG(now.st_mode))
        rt::raise(rt::errFileNotFound, kSource, QStringLiteral("File not found: ") + templatePath);
    const struct stat& was = known.seen;
    if (!known.hash.isEmpty() && known.path == native && was.st_dev == now.st_dev && was.st_ino == now.st_ino &&
        was.st_size == now.st_size && was.st_mtim.tv_sec == now.st_mtim.tv_sec &&
        was.st_mtim.tv_nsec == now.st_mtim.tv_nsec && was.st_ctim.tv_sec == now.st_ctim.tv_sec &&
        was.st_ctim.tv_nsec == now.st_ctim.tv_nsec)
        return {known.hash, known.bytes};
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        rt::raise(rt::errFileNotFound, kSource, QStringLiteral("File not found: ") + templatePath);
    const QByteArray bytes = source.readAll();
    known.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    known.bytes = bytes.size() <= kKeptBytes ? bytes : QByteArray();
    known.path = native;
    known.seen = now;
    return {known.hash, known.bytes};
}

void removeCompanions(const QByteArray& path)
{
    for (const char* suffix : kCompanions)
        ::unlink((path + suffix).constData());
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

DB_WorkFile::~DB_WorkFile()
{
    Release();
}

QString DB_WorkFile::DefaultFolder()
{
    QString tried;
    const QString folder = Proc::UserWorkFolder(&tried);
    if (folder.isEmpty())
        rt::raise(75, kSource, QStringLiteral("Path/File access error: ") + tried);
    return folder;
}

std::unique_ptr<DB_WorkFile> DB_WorkFile::Claim(const QString& folder, const QString& templatePath)
{
    const Template known = templateOf(templatePath);
    const QByteArray& hash = known.hash;
    // The template's bytes, read only when a fresh copy is made (a small one's are those hashed).
    QByteArray bytes = known.bytes;
    QByteArray copyHash = hash;
    bool read = !bytes.isEmpty();
    auto templateBytes = [&]() -> const QByteArray* {
        if (!read) {
            QFile source(templatePath);
            if (!source.open(QIODevice::ReadOnly))
                return nullptr;
            bytes = source.readAll();
            read = true;
            // A template changed since its hash was taken: the copy is marked with the hash it has.
            copyHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        }
        return &bytes;
    };

    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    for (int n = 1; n <= 100; ++n) {
        const QString path = dir + QStringLiteral("/Temp") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) +
                             QStringLiteral(".tmp");
        const QByteArray native = QFile::encodeName(path);
        // A name whose file was deleted by its holder between our open and our lock is tried again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                break;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);  // held by a running copy
                break;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) != 0 || ::lstat(native.constData(), &named) != 0 || held.st_ino != named.st_ino ||
                held.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            if (!S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
                ::close(fd);
                break;
            }
            // A file kept after a clean close of a copy of the same template is taken as it stands; its
            // mark goes at once, so that a run that ends without closing leaves a file never reused.
            if (keptFor(native, fd, hash)) {
                ::unlink((native + kKeptMark).constData());
                auto claimed = std::unique_ptr<DB_WorkFile>(new DB_WorkFile(path, fd));
                claimed->hash_ = hash;
                claimed->reused_ = true;
                return claimed;
            }
            // A leftover's journal would be played back into the fresh copy: remove it first.
            removeCompanions(native);
            const QByteArray* fresh = templateBytes();
            if (!fresh) {
                ::unlink(native.constData());
                ::close(fd);
                rt::raise(rt::errFileNotFound, kSource, QStringLiteral("File not found: ") + templatePath);
            }
            // Written over the old bytes and cut to the template's length after: emptying the file
            // first costs a file system many times more than the whole copy.
            if (!writeAll(fd, *fresh) || ::ftruncate(fd, off_t(fresh->size())) != 0) {
                ::unlink(native.constData());
                ::close(fd);
                break;
            }
            auto claimed = std::unique_ptr<DB_WorkFile>(new DB_WorkFile(path, fd));
            claimed->hash_ = copyHash;
            return claimed;
        }
    }
    rt::raise(13456, kSource, QStringLiteral("Can't find suitable filename for the working file"));
}

void DB_WorkFile::Release()
{
    if (fd_ < 0)
        return;
    // Deleted while still locked, so that no other copy can claim the name half way.
    const QByteArray native = QFile::encodeName(path_);
    ::unlink(native.constData());
    removeCompanions(native);
    ::close(fd_);
    fd_ = -1;
}

void DB_WorkFile::Keep()
{
    if (fd_ < 0)
        return;
    // The mark is written while the name is still held; without it the file is never reused.
    const QByteArray native = QFile::encodeName(path_);
    const int mark = ::open((native + kKeptMark).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool marked = mark >= 0 && writeAll(mark, hash_);
    if (mark >= 0)
        ::close(mark);
    if (!marked) {
        Release();
        return;
    }
    ::close(fd_);
    fd_ = -1;
}
