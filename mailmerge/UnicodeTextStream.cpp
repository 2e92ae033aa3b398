/*
 * Encodes text as UTF-16 into a memory buffer and passes it to a file descriptor that the stream
 * owns. Write and WriteLine fill the buffer, which goes out once it reaches 64 KiB and again on
 * Close. A negative descriptor marks the stream as closed, whether by Close or by a failed write.
 */
#include "mailmerge/UnicodeTextStream.h"

#include "common/Proc.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace CBkMailMerge {

namespace {

constexpr qsizetype kUnicodeStreamBuffer = 64 * 1024;

}  // namespace

UnicodeTextStream::UnicodeTextStream(int fd, QString path) : fd_(fd), path_(std::move(path))
{
    pending_ = Proc::Utf16FileBytes(QString());
}

UnicodeTextStream::~UnicodeTextStream()
{
    try {
        Close();
    } catch (...) {  // destructors never throw; an explicit Close reports the failure
    }
}

void UnicodeTextStream::Write(const QString& text)
{
    if (fd_ < 0)
        rt::raise(75, QStringLiteral("TextStream::Write"), QStringLiteral("Path/File access error"));
    // Room grows geometrically: a room of the exact size made every line copied the buffer each time.
    if (pending_.capacity() < pending_.size() + text.size() * 2)
        pending_.reserve(std::max<qsizetype>(2 * pending_.capacity(), pending_.size() + text.size() * 2));
    for (const QChar c : text) {
        // The low byte goes first: the euro sign, U+20AC, is stored as AC 20.
        const char16_t u = c.unicode();
        pending_.append(char(u & 0xFF));
        pending_.append(char(u >> 8));
    }
    if (pending_.size() >= kUnicodeStreamBuffer)
        flush();
}

void UnicodeTextStream::WriteLine(const QString& text) { Write(text + QStringLiteral("\r\n")); }

void UnicodeTextStream::flush()
{
    qsizetype done = 0;
    while (done < pending_.size()) {
        // write may take only part of the data, so the loop goes on from what is done.
        const ssize_t n = ::write(fd_, pending_.constData() + done, size_t(pending_.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The stream is closed before raising, so the destructor's Close finds nothing left to
            // write or close twice.
            pending_.clear();
            ::close(fd_);
            fd_ = -1;
            rt::raise(75, QStringLiteral("TextStream::Write"), QStringLiteral("Path/File access error: ") + path_);
        }
        done += n;
    }
    pending_.clear();
}

void UnicodeTextStream::Close()
{
    if (fd_ < 0)
        return;
    flush();
    ::close(fd_);
    fd_ = -1;
}

}  // namespace CBkMailMerge
