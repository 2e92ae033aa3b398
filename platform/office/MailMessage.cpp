#include "platform/office/MailMessage.h"

// GLib's headers use the word that Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include "platform/office/GMimeCalls.h"
#pragma pop_macro("signals")

#include "platform/office/MailHeader.h"
#include "platform/office/MailHeaderFilter.h"
#include "platform/office/MailLineEnds.h"
#include "platform/runtime/TextStream.h"
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace office {

namespace {

// GMime is set up once per process; its own counter makes a second g_mime_init elsewhere harmless.
void mailMessageInitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct MailMessageUnref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using MailMessageRef = std::unique_ptr<T, MailMessageUnref>;

// GMime's UTF-8 as text, every character kept (QString::fromUtf8 drops a byte-order mark at the start).
QString mailMessageText(const char* s) { return s ? rt::TextStream::Decode(QByteArray(s)) : QString(); }

QDateTime mailMessageDate(GDateTime* date)
{
    if (!date)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
}

void mailMessageAddresses(InternetAddressList* list, QList<MailRecipient>& out)
{
    if (!list)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            mailMessageAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            out.append(MailRecipient{mailMessageText(internet_address_get_name(a)).simplified(),
                                     mailMessageText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))).trimmed()});
        }
    }
}

// The raw values of every header of that name in the list, in order.
QList<QByteArray> mailMessageRawHeaders(GMimeHeaderList* headers, const char* name)
{
    QList<QByteArray> values;
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (header && g_ascii_strcasecmp(g_mime_header_get_name(header), name) == 0)
            values << QByteArray(g_mime_header_get_raw_value(header));
    }
    return values;
}

// The address list of the headers of that name (all of them, in order), parsed from their unfolded
// values, each run of encoded-words handed over as one word (see MailHeader). Owned by the caller.
InternetAddressList* mailMessageAddressList(GMimeHeaderList* headers, const char* name)
{
    QByteArray joined;
    for (const QByteArray& raw : mailMessageRawHeaders(headers, name)) {
        const QByteArray value = MailHeader::NormaliseEncodedWords(raw);
        if (value.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += value;
    }
    return joined.isEmpty() ? nullptr : internet_address_list_parse(nullptr, joined.constData());
}

// A date header's value as GMime reads it: unfolded, comments and the blanks around the colons of
// the time dropped (the obsolete syntax allows both).
QDateTime mailMessageHeaderDate(const QByteArray& raw)
{
    const QByteArray text = MailHeader::DateText(raw);
    if (text.isEmpty())
        return QDateTime();
    GDateTime* date = g_mime_utils_header_decode_date(text.constData());
    const QDateTime t = mailMessageDate(date);
    if (date)
        g_date_time_unref(date);
    return t;
}

// Whether an address text gives a mailbox address.
bool mailMessageHasAddress(const QList<MailRecipient>& list)
{
    for (const MailRecipient& r : list)
        if (r.Address.contains(QLatin1Char('@')))
            return true;
    return false;
}

// The addresses of the headers of that name. A value without angle brackets that GMime reads as no
// address ("Big Bug bb@bug.com") gives each word holding "@" as an address; when there is one, the
// other words are its name.
QList<MailRecipient> mailMessageRecipients(GMimeHeaderList* headers, const char* name, QString* display = nullptr)
{
    QList<MailRecipient> out;
    MailMessageRef<InternetAddressList> list(mailMessageAddressList(headers, name));
    mailMessageAddresses(list.get(), out);
    if (mailMessageHasAddress(out)) {
        if (display) {
            char* text = internet_address_list_to_string(list.get(), nullptr, FALSE);
            *display = mailMessageText(text);
            g_free(text);
        }
        return out;
    }
    QStringList values;
    for (const QByteArray& raw : mailMessageRawHeaders(headers, name))
        values << MailHeader::DecodeText(raw);
    const QString text = values.join(QStringLiteral(", "));
    QList<MailRecipient> loose;
    QString rest = text;
    static const QRegularExpression word(QStringLiteral("[^\\s,;<>\"'()\\[\\]]+@[^\\s,;<>\"'()\\[\\]]+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString address = m.captured(0);
        while (address.endsWith(QLatin1Char('.')))
            address.chop(1);
        loose << MailRecipient{QString(), address};
        rest.replace(m.captured(0), QString());
    }
    if (loose.isEmpty())
        return out;
    if (loose.size() == 1) {
        rest.remove(QRegularExpression(QStringLiteral("[<>\"]")));
        loose.front().Name = rest.simplified();
    }
    if (display) {
        QStringList shown;
        for (const MailRecipient& r : loose)
            shown << (r.Name.isEmpty() ? r.Address : r.Name + QStringLiteral(" <") + r.Address + QLatin1Char('>'));
        *display = shown.join(QStringLiteral(", "));
    }
    return loose;
}

// RFC 2045 reads a Content-Type that is no type and subtype ("application-x-gzip") as text/plain.
bool mailMessageInvalidType(GMimeObject* obj)
{
    const QList<QByteArray> types = mailMessageRawHeaders(g_mime_object_get_header_list(obj), "Content-Type");
    if (types.isEmpty())
        return false;
    const QByteArray value = MailHeader::Unfold(types.front());
    const QByteArray type = value.split(';').value(0).trimmed();
    static const QRegularExpression valid(QStringLiteral("^[^\\x00-\\x20()<>@,;:\\\\\"/\\[\\]?=\\x7F]+/[^\\x00-\\x20()<>@,;:\\\\\"/\\[\\]?=\\x7F]+$"));
    return !valid.match(QString::fromLatin1(type)).hasMatch();
}

// The first text/plain and text/html parts that are not attachments, depth first; attached
// messages are not entered. A part whose Content-Type is invalid counts as text/plain.
void mailMessageFindText(GMimeObject* obj, GMimePart*& plain, GMimePart*& html, int depth)
{
    if (!obj || plain || depth > 32)
        return;
    if (GMIME_IS_MULTIPART(obj)) {
        GMimeMultipart* multi = GMIME_MULTIPART(obj);
        const int n = g_mime_multipart_get_count(multi);
        for (int i = 0; i < n && !plain; ++i)
            mailMessageFindText(g_mime_multipart_get_part(multi, i), plain, html, depth + 1);
        return;
    }
    if (!GMIME_IS_PART(obj))
        return;
    const char* disposition = g_mime_object_get_disposition(obj);
    if (disposition && g_ascii_strcasecmp(disposition, "attachment") == 0)
        return;
    if (mailMessageInvalidType(obj)) {
        plain = GMIME_PART(obj);
        return;
    }
    if (!GMIME_IS_TEXT_PART(obj))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(obj);
    if (!type)
        return;
    if (g_mime_content_type_is_type(type, "text", "plain"))
        plain = GMIME_PART(obj);
    else if (!html && g_mime_content_type_is_type(type, "text", "html"))
        html = GMIME_PART(obj);
}

// The decoded text of a part, at most maxBytes of it in UTF-8 (a text cut there ends before the
// character the cut would split): the transfer encoding undone and the part's character set read,
// through stream filters, so that a huge part is never held whole.
QString mailMessagePartText(GMimePart* part, qsizetype maxBytes)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* source = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!source)
        return QString();
    g_mime_stream_reset(source);
    // GMime takes the line end before a boundary that ends the file, with no line end after it, to be
    // an LF alone, and leaves the CR of a CR LF in the part. The line ends are of one form by now (see
    // MailLineEnds), so a part whose bytes end in a CR alone has lost its LF that way: the CR goes too.
    MailMessageRef<GMimeStream> trimmed;
    if (const gint64 length = g_mime_stream_length(source); length > 0) {
        const gint64 start = source->bound_start;
        char last = 0;
        if (g_mime_stream_seek(source, start + length - 1, GMIME_STREAM_SEEK_SET) == start + length - 1 &&
            g_mime_stream_read(source, &last, 1) == 1 && last == '\r')
            trimmed.reset(g_mime_stream_substream(source, start, start + length - 1));
        g_mime_stream_reset(source);
        if (trimmed) {
            source = trimmed.get();
            g_mime_stream_reset(source);
        }
    }
    MailMessageRef<GMimeStream> filtered(g_mime_stream_filter_new(source));
    GMimeStreamFilter* chain = GMIME_STREAM_FILTER(filtered.get());
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
        const MailMessageRef<GMimeFilter> decode(g_mime_filter_basic_new(encoding, FALSE));
        if (decode)
            g_mime_stream_filter_add(chain, decode.get());
    }
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0 && g_ascii_strcasecmp(charset, "us-ascii") != 0) {
        const MailMessageRef<GMimeFilter> convert(g_mime_filter_charset_new(g_mime_charset_canon_name(charset), "UTF-8"));
        if (convert)
            g_mime_stream_filter_add(chain, convert.get());
    }
    QByteArray bytes;
    char buffer[16384];
    while (bytes.size() < maxBytes) {
        const gssize n = g_mime_stream_read(filtered.get(), buffer, std::size_t(std::min<qsizetype>(qsizetype(sizeof buffer), maxBytes - bytes.size())));
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    if (bytes.size() >= maxBytes) {
        // Back to the start of the last character when its bytes were cut.
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        const uchar b = uchar(bytes[lead]);
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (lead + length > bytes.size())
            bytes.truncate(lead);
    }
    return rt::TextStream::Decode(bytes);
}

// The byte ranges of the headers of that name in a part's header list (from the header's start to
// the end of its last folded line), for a message that gives one header twice.
QList<std::pair<qsizetype, qsizetype>> mailMessageHeaderRanges(GMimeHeaderList* headers, const char* name, const QByteArray& bytes)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (!header || g_ascii_strcasecmp(g_mime_header_get_name(header), name) != 0)
            continue;
        const qsizetype start = qsizetype(g_mime_header_get_offset(header));
        if (start < 0 || start >= bytes.size())
            return {};
        qsizetype end = start;
        for (;;) {
            const qsizetype lf = bytes.indexOf('\n', end);
            end = lf < 0 ? bytes.size() : lf + 1;
            if (end >= bytes.size() || (bytes[end] != ' ' && bytes[end] != '\t'))
                break;
        }
        ranges << std::make_pair(start, end);
    }
    return ranges;
}

}  // namespace

QDateTime MailMessage::DeliveryTime(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    qsizetype end = 0;
    while (end < base.size() && base[end].isDigit())
        ++end;
    if (end == 0 || end > 12)
        return QDateTime();
    bool ok = false;
    const qint64 secs = base.left(end).toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(secs) : QDateTime();
}

QString MailMessage::MaildirFlags(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    const qsizetype at = base.lastIndexOf(QLatin1String(":2,"));
    return at < 0 ? QString() : base.mid(at + 3);
}

namespace {

constexpr qsizetype kMailBodyBytes = qsizetype(1) << 20;
std::atomic<qint64> mailMessageMaxFileBytes{qint64(64) << 20};
// The pieces a message file is read and copied in.
constexpr qsizetype kMailPieceBytes = qsizetype(256) << 10;
// The largest message read in memory when its line ends must be made one form and no folder takes
// the copy.
constexpr qint64 kMailInMemoryBytes = qint64(1) << 20;
// The largest message whose header block runs into its text that is read again to take its text.
constexpr qint64 kMailRepairBytes = qint64(4) << 20;

// The folders that may hold the copy of a message: the temporary folder the environment names
// (TMPDIR) when it is an existing folder named by its full path, then /tmp and /var/tmp. A relative
// or missing name is passed over, so that the copy never goes into the working folder.
QStringList mailMessageCopyFolders()
{
    QStringList folders;
    for (const QString& folder : {qEnvironmentVariable("TMPDIR"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        const QString clean = QDir::cleanPath(folder);
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(clean).isDir() && !folders.contains(clean))
            folders << clean;
    }
    return folders;
}

// A new file in folder that has no name (O_TMPFILE; else one made by mkstemp, mode 0600, and unlinked at
// once), open for reading and writing: no other program finds it, and it is gone when closed. -1 when
// the folder takes none.
int mailMessageUnnamedFile(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
#ifdef O_TMPFILE
    const int fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    QByteArray pattern = name + "/mail-XXXXXX";
    const int made = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (made >= 0)
        ::unlink(pattern.constData());
    return made;
}

// Writes all of bytes to fd.
bool mailMessageWriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// The message of file with its line ends made one form, in an unnamed private file of the first copy
// folder that takes it whole: its descriptor at the start, or -1 with why set. piece is the buffer to
// read with.
int mailMessageReadableCopy(QFile& file, QByteArray& piece, QString& why)
{
    why = QStringLiteral("no temporary folder");
    QByteArray lines;
    lines.reserve(2 * piece.size() + 16);
    for (const QString& folder : mailMessageCopyFolders()) {
        const int fd = mailMessageUnnamedFile(folder);
        if (fd < 0) {
            why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        file.seek(0);
        MailLineEnds copy(&lines);
        bool written = true;
        qint64 n = 0;
        while (written && (n = file.read(piece.data(), piece.size())) > 0) {
            copy.Feed(piece.constData(), qsizetype(n));
            if (lines.size() >= piece.size()) {
                written = mailMessageWriteAll(fd, lines);
                lines.resize(0);  // keeps its room for the next piece
            }
        }
        if (n < 0) {
            why = file.errorString();
            ::close(fd);
            return -1;
        }
        if (written) {
            copy.Finish();
            written = mailMessageWriteAll(fd, lines) && ::lseek(fd, 0, SEEK_SET) == 0;
        }
        lines.resize(0);
        if (written)
            return fd;
        why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
    }
    return -1;
}

// The body of a parsed message: the first text/plain part, else the HTML part reduced to text.
bool mailMessageBody(GMimeObject* top, QString& body)
{
    GMimePart* plain = nullptr;
    GMimePart* html = nullptr;
    mailMessageFindText(top, plain, html, 0);
    if (plain)
        body = mailMessagePartText(plain, kMailBodyBytes);
    else if (html)
        body = MailMessage::HtmlToText(mailMessagePartText(html, kMailBodyBytes));
    return plain || html;
}

// A message that gives its Content-Type twice: GMime takes the last, and a body of parts then reads
// as the raw text of its parts. The body of the first multipart type that gives a text part is taken
// instead, read from the message with its other Content-Type headers left out.
bool mailMessageBodyOfOtherType(GMimeObject* top, const std::function<QByteArray()>& bytesOf, QString& body)
{
    GMimeHeaderList* headers = top ? g_mime_object_get_header_list(top) : nullptr;
    const QList<QByteArray> types = mailMessageRawHeaders(headers, "Content-Type");
    if (types.size() < 2)
        return false;
    const QByteArray bytes = bytesOf();
    const auto ranges = mailMessageHeaderRanges(headers, "Content-Type", bytes);
    if (ranges.size() != types.size())
        return false;
    for (qsizetype keep = 0; keep < types.size(); ++keep) {
        if (!MailHeader::Unfold(types[keep]).toLower().startsWith("multipart/"))
            continue;
        QByteArray edited = bytes;
        for (qsizetype k = ranges.size() - 1; k >= 0; --k)
            if (k != keep)
                edited.remove(ranges[k].first, ranges[k].second - ranges[k].first);
        MailMessageRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(edited.constData(), gsize(edited.size())));
        MailMessageRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        MailMessageRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        GMimeObject* part = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
        if (part && GMIME_IS_MULTIPART(part) && mailMessageBody(part, body))
            return true;
    }
    return false;
}

// Whether a line of a header block is a header field: "Name:" (blanks allowed before the colon), or
// a folded line going on with the field before it.
bool mailMessageHeaderField(const char* line, const char* end, bool first)
{
    // The first line has no field before it to go on with.
    if (first && line < end && (*line == ' ' || *line == '\t'))
        return false;
    return MailLineEnds::headerField(line, end);
}

// Where the text of a message written without the blank line after its header lines begins: the first
// line of its header block that is no header field (not its first line: a text without any header is
// no message). -1 when a blank line, or the end of the bytes, comes first.
qsizetype mailMessageTextStart(const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', at);
        const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
        qsizetype end = lf < 0 ? bytes.size() : lf;
        if (end > at && bytes[end - 1] == '\r')
            --end;
        if (end == at)
            return -1;  // a blank line ends the block after all
        if (!mailMessageHeaderField(bytes.constData() + at, bytes.constData() + end, at == 0))
            return at == 0 ? -1 : at;
        at = next;
    }
    return -1;
}

// The body of a message whose text begins at at with no blank line before it: the message read again
// with the blank line put there (empty when the message read so holds no text).
QString mailMessageBodyFrom(const QByteArray& bytes, qsizetype at)
{
    const qsizetype firstEnd = bytes.indexOf('\n');
    const QByteArray eol = firstEnd > 0 && bytes[firstEnd - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray edited = bytes.left(at) + eol + bytes.mid(at);
    MailMessageRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(edited.constData(), gsize(edited.size())));
    MailMessageRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    MailMessageRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    GMimeObject* part = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    QString body;
    if (part)
        mailMessageBody(part, body);
    return body;
}

// The first bytes of a stream, at most size of them.
QByteArray mailMessageStreamStart(GMimeStream* stream, gint64 size)
{
    QByteArray bytes(qsizetype(std::max<gint64>(size, 0)), Qt::Uninitialized);
    qsizetype got = 0;
    if (g_mime_stream_seek(stream, 0, GMIME_STREAM_SEEK_SET) == 0)
        while (got < bytes.size()) {
            const gssize n = g_mime_stream_read(stream, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += qsizetype(n);
        }
    bytes.truncate(got);
    return bytes;
}

}  // namespace

qint64 MailMessage::MaxFileBytes() { return mailMessageMaxFileBytes.load(); }
void MailMessage::SetMaxFileBytes(qint64 bytes) { mailMessageMaxFileBytes.store(bytes); }

MailMessage MailMessage::ReadFile(const QString& path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (!opened || file.size() > MaxFileBytes()) {
        const QString name = QFileInfo(path).fileName();
        return unread(path, !opened ? QStringLiteral("cannot read ") + name + QStringLiteral(": ") + file.errorString()
                                    : QStringLiteral("the message file %1 holds %2 bytes, more than the %3 a message may have; it is not read")
                                          .arg(name)
                                          .arg(file.size())
                                          .arg(MaxFileBytes()));
    }
    // Line ends outside the message's form (see MailLineEnds) are made one form first, into an unnamed
    // private file that is read from then on: the file is looked at, and copied only when it must be,
    // and never held whole in memory.
    QByteArray piece(kMailPieceBytes, Qt::Uninitialized);
    char* const buffer = piece.data();
    const qint64 bufferSize = piece.size();
    QFile copied;
    QFile* source = &file;
    {
        MailLineEnds look;
        for (qint64 n; (n = file.read(buffer, bufferSize)) > 0;)
            if (!look.Feed(buffer, qsizetype(n)))
                break;
        look.Finish();
        file.seek(0);
        if (look.Needed()) {
            QString why;
            const int fd = mailMessageReadableCopy(file, piece, why);
            if (fd < 0) {
                // No folder took the copy: a small message is read in memory, a larger one not at all.
                file.seek(0);
                if (file.size() <= kMailInMemoryBytes)
                    return Parse(file.read(kMailInMemoryBytes), path);
                return unread(path, QStringLiteral("cannot read %1: its line ends are read from a copy, and no temporary folder took the copy (%2)")
                                        .arg(QFileInfo(path).fileName(), why));
            }
            if (!copied.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return unread(path, QStringLiteral("cannot read ") + QFileInfo(path).fileName() + QStringLiteral(": ") + copied.errorString());
            }
            source = &copied;
        }
    }
    // Header blocks beyond the bounds of real mail are reduced first: the file is looked at, and read
    // again to be copied only when it must be.
    {
        MailHeaderFilter look;
        for (qint64 n; (n = source->read(buffer, bufferSize)) > 0;)
            if (!look.Feed(buffer, qsizetype(n)))
                break;
        look.Finish();
        source->seek(0);
        if (look.Needed()) {
            QByteArray filtered;
            MailHeaderFilter copy(&filtered);
            for (qint64 n; (n = source->read(buffer, bufferSize)) > 0;)
                copy.Feed(buffer, qsizetype(n));
            copy.Finish();
            return parseBytes(filtered, path);
        }
    }
    // GMime reads the file through a stream of its own: the parts keep their place in the file and
    // only the text part of the body is read from it, so that attachments cost no memory.
    mailMessageInitGMime();
    // Without a descriptor to spare, the message is not read rather than held whole in memory.
    const int fd = ::dup(source->handle());
    if (fd < 0)
        return unread(path, QStringLiteral("cannot read ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                                QString::fromLocal8Bit(std::strerror(errno)));
    MailMessageRef<GMimeStream> stream(g_mime_stream_fs_new(fd));
    return parseStream(stream.get(), path, [source] {
        source->seek(0);
        return source->read(source->size());
    });
}

MailMessage MailMessage::unread(const QString& path, const QString& error)
{
    MailMessage m;
    m.FileName = QFileInfo(path).fileName();
    m.Flags = MaildirFlags(path);
    m.ReceivedTime = DeliveryTime(path);
    m.error_ = error;
    return m;
}

MailMessage MailMessage::Parse(const QByteArray& bytes, const QString& fileName)
{
    return parseBytes(MailHeaderFilter::Filtered(MailLineEnds::Readable(bytes)), fileName);
}

MailMessage MailMessage::parseBytes(const QByteArray& bytes, const QString& fileName)
{
    mailMessageInitGMime();
    MailMessageRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), gsize(bytes.size())));
    return parseStream(stream.get(), fileName, [&bytes] { return bytes; });
}

MailMessage MailMessage::parseStream(void* gmimeStream, const QString& fileName, const std::function<QByteArray()>& bytesOf)
{
    MailMessage m;
    m.FileName = QFileInfo(fileName).fileName();
    m.Flags = MaildirFlags(fileName);

    MailMessageRef<GMimeParser> parser(g_mime_parser_new_with_stream(static_cast<GMimeStream*>(gmimeStream)));
    MailMessageRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        m.ReceivedTime = DeliveryTime(fileName);
        m.error_ = QStringLiteral("not a mail message");
        return m;
    }
    GMimeMessage* msg = message.get();
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(msg));

    // Addresses and the subject from the headers as they stand: unfolded, and their encoded-words
    // decoded one by one (GMime's own decoding of the parsed message loses text, see MailHeader).
    const QList<MailRecipient> from = mailMessageRecipients(headers, "From");
    if (!from.isEmpty()) {
        m.SenderAddress = from.front().Address;
        m.SenderName = from.front().Name.isEmpty() ? from.front().Address : from.front().Name;
    }
    const QList<MailRecipient> replyTo = mailMessageRecipients(headers, "Reply-To");
    if (!replyTo.isEmpty())
        m.ReplyRecipient = replyTo.front();
    else if (!from.isEmpty())
        m.ReplyRecipient = from.front();

    const QList<QByteArray> dates = mailMessageRawHeaders(headers, "Date");
    if (!dates.isEmpty())
        m.Senton = mailMessageHeaderDate(dates.front());

    // The topmost Received header is the last hop: its date follows the last ";".
    const QList<QByteArray> received = mailMessageRawHeaders(headers, "Received");
    if (!received.isEmpty()) {
        const QByteArray value = MailHeader::Unfold(received.front());
        const qsizetype semi = value.lastIndexOf(';');
        if (semi >= 0)
            m.ReceivedTime = mailMessageHeaderDate(value.mid(semi + 1));
    }
    if (!m.ReceivedTime.isValid())
        m.ReceivedTime = DeliveryTime(fileName);
    // A message without a (readable) Date was sent when it was delivered, as far as anyone can tell.
    if (!m.Senton.isValid())
        m.Senton = m.ReceivedTime;

    const QList<QByteArray> subjects = mailMessageRawHeaders(headers, "Subject");
    if (!subjects.isEmpty())
        m.Subject = MailHeader::DecodeText(subjects.front()).trimmed();

    m.Recipients = mailMessageRecipients(headers, "To", &m.To);
    m.Recipients += mailMessageRecipients(headers, "Cc");

    GMimeObject* top = g_mime_message_get_mime_part(msg);
    if (!mailMessageBodyOfOtherType(top, bytesOf, m.Body))
        mailMessageBody(top, m.Body);
    // A message written without the blank line after its header lines: GMime drops its first text line
    // and every one after it, or reads the lines after it as header lines up to a blank line (a
    // multipart body's first boundary and its part's header lines, so that the text kept the closing
    // boundary). The text, from the first line of the header block that is no header field, is the body.
    auto* const stream = static_cast<GMimeStream*>(gmimeStream);
    const gint64 headersEnd = g_mime_parser_get_headers_end(parser.get());
    const gint64 length = g_mime_stream_length(stream);
    // The header block as GMime read it: all of the message when no blank line ended it.
    const gint64 blockEnd = headersEnd < 0 ? length : headersEnd;
    const bool runsOn = blockEnd > kMailRepairBytes ? headersEnd < 0 && m.Body.isEmpty()
                                                    : mailMessageTextStart(mailMessageStreamStart(stream, blockEnd)) > 0;
    if (runsOn) {
        if (length > kMailRepairBytes) {
            m.ReceivedTime = DeliveryTime(fileName);
            m.error_ = QStringLiteral("the header lines of the message file %1 run into its text with no blank line between them, "
                                      "and at %2 bytes it is too large to be read so")
                           .arg(m.FileName)
                           .arg(length);
            return m;
        }
        const QByteArray bytes = bytesOf();
        m.Body = mailMessageBodyFrom(bytes, mailMessageTextStart(bytes));
    }

    m.valid_ = true;
    return m;
}

namespace {

// A named or numeric character reference starting at pos ("&amp;"); the character(s) and the length
// taken, or an empty text when it is not one.
QString mailMessageEntity(const QString& html, qsizetype pos, qsizetype& length)
{
    const qsizetype semi = html.indexOf(QLatin1Char(';'), pos + 1);
    if (semi < 0 || semi - pos > 12)
        return QString();
    const QString name = html.mid(pos + 1, semi - pos - 1);
    length = semi - pos + 1;
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = (name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X')))
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const struct {
        const char* name;
        char16_t ch;
    } named[] = {{"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},    {"apos", u'\''},
                 {"nbsp", u' '},    {"copy", u'\u00A9'}, {"reg", u'\u00AE'}, {"euro", u'\u20AC'}, {"pound", u'\u00A3'},
                 {"hellip", u'\u2026'}, {"mdash", u'\u2014'}, {"ndash", u'\u2013'}, {"lsquo", u'\u2018'}, {"rsquo", u'\u2019'},
                 {"ldquo", u'\u201C'}, {"rdquo", u'\u201D'}, {"bull", u'\u2022'}, {"eacute", u'\u00E9'}, {"egrave", u'\u00E8'},
                 {"agrave", u'\u00E0'}, {"uuml", u'\u00FC'}, {"ouml", u'\u00F6'}, {"auml", u'\u00E4'}, {"szlig", u'\u00DF'},
                 {"ccedil", u'\u00E7'}, {"laquo", u'\u00AB'}, {"raquo", u'\u00BB'}, {"deg", u'\u00B0'}, {"middot", u'\u00B7'}};
    for (const auto& n : named)
        if (name == QLatin1String(n.name))
            return QString(QChar(n.ch));
    return QString();
}

}  // namespace

QString MailMessage::HtmlToText(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            const QString decoded = mailMessageEntity(html, i, length);
            if (!decoded.isEmpty()) {
                out += decoded;
                i += length;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c != QLatin1Char('<')) {
            if (c != QLatin1Char('\r'))
                out += c;
            ++i;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        // The tag's name, then its end at the first ">" outside quotes.
        qsizetype j = i + 1;
        const bool closing = j < n && html[j] == QLatin1Char('/');
        if (closing)
            ++j;
        const qsizetype nameStart = j;
        while (j < n && (html[j].isLetterOrNumber()))
            ++j;
        const QString name = html.mid(nameStart, j - nameStart).toLower();
        if (name.isEmpty() && !closing && (j >= n || html[j] != QLatin1Char('!') )) {
            out += c;  // a lone "<" is text
            ++i;
            continue;
        }
        QChar quote;
        while (j < n) {
            const QChar d = html[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        i = j < n ? j + 1 : n;
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            const qsizetype end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            if (end < 0) {
                i = n;
            } else {
                const qsizetype gt = html.indexOf(QLatin1Char('>'), end);
                i = gt < 0 ? n : gt + 1;
            }
            continue;
        }
        if (name == QLatin1String("br")) {
            if (!closing)
                out += QLatin1Char('\n');
            continue;
        }
        static const char* const blocks[] = {"p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "table", "blockquote"};
        for (const char* b : blocks)
            if (name == QLatin1String(b)) {
                if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                    out += QLatin1Char('\n');
                break;
            }
    }
    return out;
}

}  // namespace office
