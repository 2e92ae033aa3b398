/*
 * Reads or writes one text file at a time per object and reports failures under the old runtime's
 * numbers. OpenFile claims a file number shared out across the process, then takes one of two
 * paths: Input reads through file_ and GetNextLine cuts the lines, Output collects lines from
 * WriteLine in buffer_ and sends them to fd_. The private release leads back to the unopened state
 * and runs before an open, after a failed one, in Close and in the destructor. A failure to write
 * the last buffered lines is reported by Close alone, so a writer must call it before dropping the
 * object.
 */
#include "contacts/app/QX_File.h"

#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextStream.h"
#include <QFile>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Clientbook {

namespace {

const QString kQxFileOpen = QStringLiteral("QX_File::OpenFile");
const QString kQxFileWrite = QStringLiteral("QX_File::WriteLine");
constexpr int kQxFileNumbers = 512;      // file numbers 1 .. 511, as the old runtime gave them
// In bytes, 65536: WriteLine gathers lines up to this size so that short lines do not each cost a
// system call.
constexpr qsizetype kQxFileFlushAt = 1 << 16;

// Guards the set of taken numbers, which all QX_File objects share. As a local static it is built
// on first use, whichever thread comes first.
std::mutex& qxFileNumberLock()
{
    static std::mutex lock;
    return lock;
}

std::bitset<kQxFileNumbers>& qxFileNumbersTaken()
{
    static std::bitset<kQxFileNumbers> taken;
    return taken;
}

// Hands out the lowest free number. The search starts at 1 because 0 in fn means that no file is
// open.
std::int16_t qxFileTakeNumber()
{
    std::lock_guard<std::mutex> guard(qxFileNumberLock());
    auto& taken = qxFileNumbersTaken();
    for (int n = 1; n < kQxFileNumbers; ++n)
        if (!taken.test(n)) {
            taken.set(n);
            return std::int16_t(n);
        }
    rt::raise(67, kQxFileOpen);  // Too many files
}

void qxFileGiveNumber(std::int16_t n)
{
    std::lock_guard<std::mutex> guard(qxFileNumberLock());
    // fn is public and can also be set through the member table, so the range is checked here;
    // bitset::reset throws for a position outside the set.
    if (n > 0 && n < kQxFileNumbers)
        qxFileNumbersTaken().reset(n);
}

QString qxFileErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The old runtime's number for a failure to open or write.
int qxFileRuntimeNumber(int err)
{
    // OpenFile adds 18000 to these numbers for Output, except that 70 becomes 18667. ENOSPC thus
    // gives 61 and then 18061, while a lock held elsewhere gives EWOULDBLOCK, 70 and then 18667.
    switch (err) {
    case ENOENT: return 76;    // Path not found
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EWOULDBLOCK: return 70;  // Permission denied
    case ENOSPC:
    case EDQUOT: return 61;    // Disk full
    case EMFILE:
    case ENFILE: return 67;    // Too many files
    case ENAMETOOLONG: return 52;  // Bad file name or number
    case EIO: return 57;       // Device I/O error
    default: return 75;        // Path/File access error
    }
}

}  // namespace

QX_File::~QX_File()
{
    // An exception leaving a destructor would end the program, so it stops here.
    try {
        release();
    } catch (...) {
    }
}

// Puts the object back to holding nothing and may be called at any time, even twice: each part is
// tested first and reset afterwards. fileName is left alone, which lets Close still name the file
// in a failure raised after this call.
void QX_File::release()
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    if (fd_ >= 0) {
        // Lines still buffered go out; a failure here is ignored (Close reports it).
        for (qsizetype done = 0; writing_ && done < buffer_.size();) {
            const ssize_t n = ::write(fd_, buffer_.constData() + done, size_t(buffer_.size() - done));
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd_);  // also drops the lock
        fd_ = -1;
    }
    buffer_.clear();
    writing_ = false;
    if (fn != 0) {
        qxFileGiveNumber(fn);
        // Zeroed so that a second release cannot give back a number that another object has taken
        // since.
        fn = 0;
    }
}

void QX_File::OpenFile(const QString& pFileName, const QString& Mode)
{
    // Comes first because an flock belongs to the open descriptor: reopening the same file for
    // Output while the old one was held would be refused by this object's own lock.
    release();
    // Taken before the file is touched, so running out of numbers raises 67 without creating or
    // emptying anything.
    fn = qxFileTakeNumber();
    fileName = pFileName;
    lineNo = 0;
    current_.clear();
    // Position 1 in an empty current_ counts as used up, which makes the first GetNextLine read
    // from the file.
    position_ = 1;

    if (Mode.compare(QLatin1String("Input"), Qt::CaseInsensitive) == 0) {
        auto file = std::make_unique<QFile>(pFileName);
        if (!file->open(QIODevice::ReadOnly)) {
            // Saved at once, since the calls in release may change errno.
            const int err = errno;
            release();
            fileName = pFileName;
            if (!QFile::exists(pFileName))
                rt::raise(rt::errFileNotFound, kQxFileOpen);
            rt::raise(qxFileRuntimeNumber(err), kQxFileOpen);
        }
        // A byte-order mark is no character: a file holding one alone is an empty file.
        char mark[3];
        // peek leaves the bytes in place, so a file that starts otherwise, or is shorter than
        // three bytes, is read from its first byte.
        if (file->peek(mark, 3) == 3 && QByteArray(mark, 3) == QByteArray("\xEF\xBB\xBF"))
            file->skip(3);
        file_ = std::move(file);
        return;
    }
    if (Mode.compare(QLatin1String("Output"), Qt::CaseInsensitive) != 0) {
        // Nothing is opened for any other mode; the number goes back.
        release();
        fileName = pFileName;
        return;
    }

    const QByteArray path = QFile::encodeName(pFileName);
    // Takes the error by value because release closes the descriptor and may overwrite errno. It
    // does not return: one of the two raises ends it.
    auto fail = [&](int err) {
        release();
        fileName = pFileName;
        const int number = qxFileRuntimeNumber(err);
        if (number == 70)
            rt::raise(18667, kQxFileOpen,
                      QStringLiteral("File ") + pFileName + QStringLiteral(" is being used by another program or machine."));
        rt::raise(number + 18000, kQxFileOpen,
                  QStringLiteral("Could not open ") + pFileName + QStringLiteral(": ") + qxFileErrnoText(err));
    };
    // Opened without truncation, locked, and only then emptied: a file another export is writing
    // keeps its content.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(errno);
    fd_ = fd;
    // LOCK_NB refuses at once instead of waiting for the other holder to finish.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        fail(errno);
    struct stat st {};
    // Only a regular file is emptied; a device or a pipe has no length to cut, and ftruncate would
    // fail on it.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0)
        fail(errno);
    writing_ = true;
}

bool QX_File::Eof() const
{
    // An object that holds no file for reading, one opened for Output included, counts as being at
    // the end.
    if (!file_)
        return true;
    return file_->atEnd() && position_ > current_.size();
}

// Works in two stages: bytes are read up to a carriage return and decoded into current_, then
// handed out piece by piece at the line feeds. For "a", LF, "b", CR, LF, "c" the first read gives
// current_ three characters; "a" is returned and position_ becomes 3, then "b" and position_ 4,
// which is past the end, so the third call reads "c".
QString QX_File::GetNextLine()
{
    if (position_ > current_.size()) {
        QByteArray bytes;
        if (file_) {
            char c = 0;
            while (file_->getChar(&c)) {
                if (c == '\r') {
                    char next = 0;
                    // Only a line feed is taken along with the carriage return. After a lone one
                    // the next byte stays unread, as it belongs to the following line.
                    if (file_->peek(&next, 1) == 1 && next == '\n')
                        file_->getChar(&next);
                    break;
                }
                bytes.append(c);
            }
        }
        current_ = DecodeLine(bytes);
        position_ = 1;
    }
    ++lineNo;
    const qsizetype from = position_ - 1;
    const qsizetype lf = current_.indexOf(QLatin1Char('\n'), from);
    if (lf < 0) {
        position_ = int(current_.size()) + 1;
        return current_.mid(from);
    }
    // Skips the line feed: lf counts from 0 and position_ from 1, hence 2. A text ending in a line
    // feed leaves position_ past its end, so no extra empty line follows.
    position_ = int(lf) + 2;
    return current_.mid(from, lf - from);
}

QString QX_File::DecodeLine(const QByteArray& bytes) { return rt::TextStream::Decode(bytes); }

void QX_File::raiseWriteFailure(int err) const
{
    const int number = qxFileRuntimeNumber(err) == 61 ? 18061 : 18057;
    rt::raise(number, kQxFileWrite, QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + qxFileErrnoText(err));
}

void QX_File::flushBuffer()
{
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t done = ::write(fd_, p, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            // Emptied before raising, so that a later release does not try the failed bytes again.
            buffer_.clear();
            raiseWriteFailure(err);
        }
        // write may take only part of the bytes; the loop goes on with the rest.
        p += done;
        left -= done;
    }
    buffer_.clear();
}

void QX_File::WriteLine(const QString& text)
{
    if (!writing_ || fd_ < 0)
        rt::raise(52, kQxFileWrite);  // Bad file name or number
    buffer_.append(text.toUtf8());
    buffer_.append("\r\n", 2);
    // Below the limit nothing reaches the disk yet, so a full disk may show only at a later
    // WriteLine or at Close.
    if (buffer_.size() >= kQxFileFlushAt)
        flushBuffer();
}

void QX_File::Close()
{
    if (writing_ && fd_ >= 0) {
        flushBuffer();
        const int fd = fd_;
        // Forgotten before closing, so that release cannot close the same number again after
        // another open has received it.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            const int err = errno;
            release();
            raiseWriteFailure(err);
        }
    }
    release();
}

const rt::MemberTable* QX_File::memberTable() const
{
    // Built once on first use and shared by all objects; the entries receive the object as an
    // argument and hold none themselves. WriteLine and Close are not offered by name.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using F = QX_File;
        t.property<F>(QStringLiteral("fn"), [](F& f) { return rt::Variant(int(f.fn)); },
                      [](F& f, const rt::Variant& v) { f.fn = std::int16_t(v.toLong()); });
        t.property<F>(QStringLiteral("fileName"), [](F& f) { return rt::Variant(f.fileName); },
                      [](F& f, const rt::Variant& v) { f.fileName = v.toString(); });
        t.property<F>(QStringLiteral("lineNo"), [](F& f) { return rt::Variant(int(f.lineNo)); },
                      [](F& f, const rt::Variant& v) { f.lineNo = std::int32_t(v.toLong()); });
        t.property<F>(QStringLiteral("EOF"), [](F& f) { return rt::Variant(f.Eof()); });
        t.method<F>(QStringLiteral("GetNextLine"), [](F& f, rt::Args&) { return rt::Variant(f.GetNextLine()); });
        t.method<F>(QStringLiteral("OpenFile"), [](F& f, rt::Args& a) {
            f.OpenFile(a.value(0).toString(), a.value(1).toString());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
