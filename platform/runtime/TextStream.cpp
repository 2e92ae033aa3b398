#include "platform/runtime/TextStream.h"

#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

constexpr std::size_t kTextBlock = 256 * 1024;
const char* const kTextStreamSource = "TextStream";

[[noreturn]] void raiseFileFailure(int number)
{
    QString text;
    switch (number) {
    case 53: text = QStringLiteral("File not found"); break;
    case 57: text = QStringLiteral("Device I/O error"); break;
    case 67: text = QStringLiteral("Too many files"); break;
    case 70: text = QStringLiteral("Permission denied"); break;
    default: text = QStringLiteral("Path/File access error"); break;
    }
    rt::raise(number, QLatin1String(kTextStreamSource), text);
}

int oldNumberOfErrno(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return 70;
    case ENOENT:
    case ENOTDIR:
        return 53;
    case EMFILE:
    case ENFILE:
        return 67;
    default:
        return 75;
    }
}

// Windows-1252 for the bytes 0x80 .. 0x9F; the five it leaves undefined keep their own value, as the
// system's converter did. The bytes from 0xA0 are the same code points as in Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline char16_t cp1252(unsigned char b) { return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b); }

// The UTF-8 sequence at p: its length (1 to 4) with its code point, 0 when the bytes end inside a
// sequence that may still be valid, -1 when the bytes there are not UTF-8 (overlong forms,
// surrogates and code points beyond U+10FFFF are not).
int utf8SequenceAt(const unsigned char* p, std::size_t n, char32_t& cp)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int len;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        if (std::size_t(i) >= n)
            return 0;
        const unsigned char c = p[i];
        if (i == 1 && ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
                       (b == 0xF4 && c > 0x8F)))
            return -1;
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// The end of the run of ASCII bytes that starts at i (eight bytes tested at a time).
std::size_t asciiRunEnd(const unsigned char* p, std::size_t i, std::size_t len)
{
    while (i + 8 <= len) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < len && p[i] < 0x80)
        ++i;
    return i;
}

// Decodes p[0..len) into out by the rule of the class: UTF-8 sequences, every other byte as
// Windows-1252. atEnd: no bytes follow, so a sequence cut at the end is no sequence. Gives the number
// of bytes taken (a cut sequence is left for the next block) and sets written.
std::size_t decodeUtf8Or1252(const unsigned char* p, std::size_t len, bool atEnd, char16_t* out, std::size_t& written)
{
    std::size_t i = 0, o = 0;
    char32_t cp;
    while (i < len) {
        if (p[i] < 0x80) {
            const std::size_t end = asciiRunEnd(p, i, len);
            for (; i < end; ++i)
                out[o++] = p[i];
            continue;
        }
        const int step = utf8SequenceAt(p + i, len - i, cp);
        if (step == 0 && !atEnd)
            break;
        if (step <= 0) {
            out[o++] = cp1252(p[i]);
            ++i;
            continue;
        }
        i += std::size_t(step);
        if (cp >= 0x10000) {
            out[o++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out[o++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out[o++] = char16_t(cp);
        }
    }
    written = o;
    return i;
}

}  // namespace

TextStream::~TextStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TextStream::FileExists(const QString& path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<TextStream> TextStream::Open(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        raiseFileFailure(53);
    // Not blocking on open, so that a pipe named here cannot hang the caller before it is refused.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        raiseFileFailure(oldNumberOfErrno(errno));
    std::unique_ptr<TextStream> s(new TextStream);
    s->fd_ = fd;
    s->path_ = path;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        raiseFileFailure(oldNumberOfErrno(errno));
    if (!S_ISREG(st.st_mode))
        raiseFileFailure(53);
    s->setBlockFor(st.st_size);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    s->start();
    return s;
}

std::unique_ptr<TextStream> TextStream::FromBytes(const QByteArray& bytes)
{
    std::unique_ptr<TextStream> s(new TextStream);
    s->memory_ = bytes;
    s->setBlockFor(bytes.size());
    s->start();
    return s;
}

std::unique_ptr<TextStream> TextStream::FromText(const QString& text)
{
    std::unique_ptr<TextStream> s(new TextStream);
    s->charset_ = Charset::Utf16LE;
    s->decoded_.assign(reinterpret_cast<const char16_t*>(text.constData()),
                       reinterpret_cast<const char16_t*>(text.constData()) + text.size());
    s->end_ = s->decoded_.size();
    s->rawEnd_ = true;
    return s;
}

QString TextStream::Decode(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    std::size_t written = 0;
    decodeUtf8Or1252(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), true,
                     reinterpret_cast<char16_t*>(out.data()), written);
    out.truncate(qsizetype(written));
    return out;
}

void TextStream::setBlockFor(long long totalBytes)
{
    block_ = std::size_t(std::clamp<long long>(totalBytes + 8, 4096, (long long)kTextBlock));
}

long long TextStream::readRaw(char* to, long long max)
{
    if (fd_ < 0) {
        const long long n = std::min<long long>(max, memory_.size() - memoryPos_);
        if (n > 0)
            std::memcpy(to, memory_.constData() + memoryPos_, std::size_t(n));
        memoryPos_ += std::max<long long>(n, 0);
        return std::max<long long>(n, 0);
    }
    long long got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd_, to + got, std::size_t(max - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raiseFileFailure(57);
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

void TextStream::start()
{
    raw_.resize(block_ + 8);
    decoded_.resize(block_ + 8);
    rawLen_ = std::size_t(readRaw(raw_.data(), 4));
    const auto* b = reinterpret_cast<const unsigned char*>(raw_.data());
    std::size_t mark = 0;
    if (rawLen_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        mark = 3;
    } else if (rawLen_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        charset_ = Charset::Utf16LE;
        mark = 2;
    } else if (rawLen_ >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        charset_ = Charset::Utf16BE;
        mark = 2;
    }
    std::memmove(raw_.data(), raw_.data() + mark, rawLen_ - mark);
    rawLen_ -= mark;
}

bool TextStream::fill()
{
    Line();  // counts the line feeds of the block let go
    pos_ = end_ = counted_ = 0;
    while (end_ == 0) {
        if (rawEnd_ && rawLen_ == 0)
            return false;
        if (!rawEnd_) {
            const long long n = readRaw(raw_.data() + rawLen_, (long long)block_);
            if (n == 0)
                rawEnd_ = true;
            rawLen_ += std::size_t(n);
        }
        const auto* p = reinterpret_cast<const unsigned char*>(raw_.data());
        char16_t* out = decoded_.data();
        std::size_t i = 0, o = 0;
        if (charset_ == Charset::Utf8) {
            i = decodeUtf8Or1252(p, rawLen_, rawEnd_, out, o);
        } else {
            const bool le = charset_ == Charset::Utf16LE;
            for (; i + 1 < rawLen_; i += 2)
                out[o++] = le ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]);
            if (rawEnd_ && i < rawLen_) {
                out[o++] = 0xFFFD;  // a last odd byte
                ++i;
            }
        }
        std::memmove(raw_.data(), raw_.data() + i, rawLen_ - i);
        rawLen_ -= i;
        end_ = o;
    }
    return true;
}

}  // namespace rt
