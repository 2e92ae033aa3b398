#include "platform/office/MailMessage.h"

// GLib's headers use the word that Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <mutex>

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

QString mailMessageText(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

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
            out.append(MailRecipient{mailMessageText(internet_address_get_name(a)).trimmed(),
                                     mailMessageText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))).trimmed()});
        }
    }
}

// The first text/plain and text/html parts that are not attachments, depth first; attached
// messages are not entered.
void mailMessageFindText(GMimeObject* obj, GMimeTextPart*& plain, GMimeTextPart*& html, int depth)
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
    if (!GMIME_IS_TEXT_PART(obj))
        return;
    const char* disposition = g_mime_object_get_disposition(obj);
    if (disposition && g_ascii_strcasecmp(disposition, "attachment") == 0)
        return;
    GMimeContentType* type = g_mime_object_get_content_type(obj);
    if (!type)
        return;
    if (g_mime_content_type_is_type(type, "text", "plain"))
        plain = GMIME_TEXT_PART(obj);
    else if (!html && g_mime_content_type_is_type(type, "text", "html"))
        html = GMIME_TEXT_PART(obj);
}

QString mailMessagePartText(GMimeTextPart* part)
{
    char* text = g_mime_text_part_get_text(part);
    const QString result = mailMessageText(text);
    g_free(text);
    return result;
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

MailMessage MailMessage::ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MailMessage m;
        m.FileName = QFileInfo(path).fileName();
        m.Flags = MaildirFlags(path);
        m.ReceivedTime = DeliveryTime(path);
        m.error_ = QStringLiteral("cannot read ") + m.FileName + QStringLiteral(": ") + file.errorString();
        return m;
    }
    return Parse(file.readAll(), path);
}

MailMessage MailMessage::Parse(const QByteArray& bytes, const QString& fileName)
{
    mailMessageInitGMime();
    MailMessage m;
    m.FileName = QFileInfo(fileName).fileName();
    m.Flags = MaildirFlags(fileName);

    MailMessageRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), gsize(bytes.size())));
    MailMessageRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    MailMessageRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        m.error_ = QStringLiteral("not a mail message");
        return m;
    }
    GMimeMessage* msg = message.get();

    QList<MailRecipient> from;
    mailMessageAddresses(g_mime_message_get_from(msg), from);
    if (!from.isEmpty()) {
        m.SenderAddress = from.front().Address;
        m.SenderName = from.front().Name.isEmpty() ? from.front().Address : from.front().Name;
    }
    QList<MailRecipient> replyTo;
    mailMessageAddresses(g_mime_message_get_reply_to(msg), replyTo);
    if (!replyTo.isEmpty())
        m.ReplyRecipient = replyTo.front();
    else if (!from.isEmpty())
        m.ReplyRecipient = from.front();

    m.Senton = mailMessageDate(g_mime_message_get_date(msg));

    // The topmost Received header is the last hop: its date follows the last ";".
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(msg));
    const int headerCount = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < headerCount; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (!header || g_ascii_strcasecmp(g_mime_header_get_name(header), "Received") != 0)
            continue;
        const QByteArray value = QByteArray(g_mime_header_get_raw_value(header));
        const qsizetype semi = value.lastIndexOf(';');
        if (semi >= 0) {
            GDateTime* date = g_mime_utils_header_decode_date(value.mid(semi + 1).trimmed().constData());
            m.ReceivedTime = mailMessageDate(date);
            if (date)
                g_date_time_unref(date);
        }
        break;
    }
    if (!m.ReceivedTime.isValid())
        m.ReceivedTime = DeliveryTime(fileName);

    m.Subject = mailMessageText(g_mime_message_get_subject(msg)).trimmed();

    InternetAddressList* to = g_mime_message_get_to(msg);
    if (to && internet_address_list_length(to) > 0) {
        char* text = internet_address_list_to_string(to, nullptr, FALSE);
        m.To = mailMessageText(text);
        g_free(text);
    }
    mailMessageAddresses(to, m.Recipients);
    mailMessageAddresses(g_mime_message_get_cc(msg), m.Recipients);

    GMimeTextPart* plain = nullptr;
    GMimeTextPart* html = nullptr;
    mailMessageFindText(g_mime_message_get_mime_part(msg), plain, html, 0);
    if (plain)
        m.Body = mailMessagePartText(plain);
    else if (html)
        m.Body = HtmlToText(mailMessagePartText(html));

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
