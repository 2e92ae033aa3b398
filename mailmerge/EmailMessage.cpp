/*
 * Checks the addresses, name and subject of one message and writes it as MIME bytes through GMime.
 * Build makes its header checks before creating any GMime object, then nests the parts from the
 * inside out: bodies, pictures, the choice of text or HTML, attachments. Holder objects own
 * references along the way, so that an unreadable file, which raises in the middle, does not leak
 * what was already made. Picture and attachment files are read again on each call.
 */
#include "mailmerge/EmailMessage.h"

// GLib's headers use the word that Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include "platform/office/GMimeCalls.h"
#pragma pop_macro("signals")

#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSysInfo>
#include <mutex>

namespace CBkMailMerge {

namespace {

const QString kEmailMessageSource = QStringLiteral("EmailMessage::Build");

void emailMimeInit()
{
    static std::once_flag once;
    // GMime has to be initialised before its other calls; call_once keeps this to a single run
    // even when several threads build messages at once.
    std::call_once(once, [] { g_mime_init(); });
}

// Holds one GObject reference.
template <typename T>
class EmailGObject {
public:
    // Takes over the reference the caller already owns and adds none. Copying is deleted because
    // two holders would release the same reference twice.
    explicit EmailGObject(T* object = nullptr) : object_(object) {}
    ~EmailGObject()
    {
        if (object_)
            g_object_unref(object_);
    }
    EmailGObject(const EmailGObject&) = delete;
    EmailGObject& operator=(const EmailGObject&) = delete;
    T* get() const { return object_; }

private:
    T* object_;
};

[[noreturn]] void emailMessageFault(const QString& text) { rt::raise(5, kEmailMessageSource, text); }

bool emailAtomCharacter(QChar c)
{
    // Written as ASCII ranges because a Unicode letter test would also let accented letters
    // through. The dot is left out here; AddressValid admits it separately and restricts where it
    // may stand.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

QByteArray emailReadFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing file raises 53; a folder, or a file that cannot be opened, raises 75.
    if (!info.exists())
        rt::raise(53, kEmailMessageSource, QStringLiteral("File not found: ") + path);
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        rt::raise(75, kEmailMessageSource, QStringLiteral("Path/File access error: ") + path);
    return f.readAll();
}

// The text with LF line ends.
QByteArray emailUnixText(const QString& text)
{
    QString t = text;
    // The pair has to go first, or its CR would become a second LF: "a\r\nb\rc" gives "a\nb\nc".
    // When CR LF is wanted, Build restores it while writing.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.toUtf8();
}

GMimeTextPart* emailTextPart(const char* subtype, const QString& text)
{
    // The bytes as they are, declared UTF-8 (setting the text would let the library pick another charset).
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray bytes = emailUnixText(text);
    // The memory stream copies the bytes, so the local buffer may end with this function. The part
    // takes its own reference to the wrapper, which lets both holders release theirs.
    EmailGObject<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), gsize(bytes.size())));
    EmailGObject<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), wrapper.get());
    g_mime_text_part_set_charset(part, "utf-8");
    // Quoted-printable turns long lines and UTF-8 bytes into short ASCII lines that mail servers
    // pass on unchanged.
    g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    // The caller owns the returned reference and must release it or put it in a holder.
    return part;
}

// A part of a file's bytes, base64, with its type from its name.
GMimePart* emailFilePart(const QString& path, bool inlinePicture)
{
    // The file is read before any GMime object exists, so a raise here leaves nothing to free.
    const QByteArray bytes = emailReadFile(path);
    // The pictures a letter holds by their own names; any other file as the system's type list says.
    static const QHash<QString, QString> kEmailPictureTypes{{QStringLiteral("png"), QStringLiteral("image/png")},
                                                            {QStringLiteral("gif"), QStringLiteral("image/gif")},
                                                            {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                                            {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
                                                            {QStringLiteral("bmp"), QStringLiteral("image/bmp")}};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "photo.JPG" has the suffix "jpg" and gets image/jpeg from the table, whatever the system's
    // list says. For other files the type is found from the name alone, without looking at the
    // content; an unknown extension gives application/octet-stream.
    const QString type = kEmailPictureTypes.contains(suffix) ? kEmailPictureTypes.value(suffix)
                                                             : QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const QStringList typeParts = type.split(QLatin1Char('/'));
    const QByteArray major = typeParts.value(0, QStringLiteral("application")).toUtf8();
    const QByteArray minor = typeParts.value(1, QStringLiteral("octet-stream")).toUtf8();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    EmailGObject<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), gsize(bytes.size())));
    EmailGObject<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    g_mime_part_set_filename(part, name.constData());
    if (inlinePicture) {
        g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_INLINE);
        g_mime_object_set_content_id(GMIME_OBJECT(part), name.constData());
    } else {
        g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    }
    return part;
}

QByteArray emailDomainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at > 0)
        return address.mid(at + 1).toUtf8();
    const QString host = QSysInfo::machineHostName();
    return (host.isEmpty() ? QStringLiteral("localhost") : host).toUtf8();
}

}  // namespace

bool EmailMessage::HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A line break inside a header value could start a new header line. U+0085, U+2028 and
        // U+2029 are line or paragraph breaks outside ASCII and are refused as well.
        if ((u < 0x20 && u != u'\t') || u == 0x7F || u == 0x2028 || u == 0x2029 || u == 0x85)
            return true;
    }
    return false;
}

bool EmailMessage::AddressValid(const QString& address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // Exactly one "@" is allowed, with text on both sides. In "a@b@c" the last one is at 3 and the
    // first at 1, so the address is refused.
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@')) != at)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
        local.contains(QLatin1String("..")))
        return false;
    for (const QChar c : local)
        if (!emailAtomCharacter(c) && c != u'.')
            return false;
    // Splitting keeps empty pieces, so "example..org" and a trailing dot fail on an empty label. A
    // single label such as "localhost" passes, and an international domain has to be given in its
    // ASCII "xn--" form.
    const QStringList labels = domain.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'))
                return false;
    }
    return true;
}

QByteArray EmailMessage::Build(Newline newline) const
{
    if (!AddressValid(toAddress))
        emailMessageFault(QStringLiteral("The recipient's address \"%1\" is no valid e-mail address").arg(toAddress.left(300)));
    if (HasControlCharacter(toName))
        emailMessageFault(QStringLiteral("The recipient's name holds a line break or another control character"));
    if (HasControlCharacter(subject))
        emailMessageFault(QStringLiteral("The subject holds a line break or another control character"));
    // An empty sender is allowed and simply leaves the From header out.
    if (!fromAddress.isEmpty() && !AddressValid(fromAddress))
        emailMessageFault(QStringLiteral("The sender's address \"%1\" is no valid e-mail address").arg(fromAddress.left(300)));
    emailMimeInit();

    EmailGObject<GMimeMessage> message(g_mime_message_new(TRUE));
    if (!fromAddress.isEmpty())
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, fromAddress.toUtf8().constData());
    const QByteArray name = toName.trimmed().toUtf8();
    // A name of nothing but blanks is trimmed to empty and passed as null, so the To header
    // carries the bare address.
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, name.isEmpty() ? nullptr : name.constData(),
                               toAddress.toUtf8().constData());
    g_mime_message_set_subject(message.get(), subject.toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    // The generated text belongs to the caller and the message keeps its own copy, hence the
    // g_free.
    char* id = g_mime_utils_generate_message_id(emailDomainOf(fromAddress).constData());
    g_mime_message_set_message_id(message.get(), id);
    g_free(id);

    // The body: the text alone, or the text beside the HTML with its pictures.
    GMimeObject* content = nullptr;
    if (htmlBody.isEmpty()) {
        content = GMIME_OBJECT(emailTextPart("plain", textBody));
    } else {
        GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
        // multipart/related names the type of its root part here. The root is the first part, so
        // the HTML has to be added before the pictures.
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(related), "type", "text/html");
        {
            EmailGObject<GMimeTextPart> html(emailTextPart("html", htmlBody));
            g_mime_multipart_add(related, GMIME_OBJECT(html.get()));
        }
        // A picture that cannot be read raises while "related" is still a bare pointer, so it is
        // released by hand before the error goes on.
        try {
            for (const QString& picture : pictures) {
                EmailGObject<GMimePart> part(emailFilePart(picture, true));
                g_mime_multipart_add(related, GMIME_OBJECT(part.get()));
            }
        } catch (...) {
            g_object_unref(related);
            throw;
        }
        GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
        {
            // The order matters: in multipart/alternative the last part is the preferred one, so
            // the plain text comes before the HTML.
            EmailGObject<GMimeTextPart> text(emailTextPart("plain", textBody));
            g_mime_multipart_add(alternative, GMIME_OBJECT(text.get()));
        }
        g_mime_multipart_add(alternative, GMIME_OBJECT(related));
        // The alternative part holds its own reference by now; this gives up the one from
        // creation.
        g_object_unref(related);
        content = GMIME_OBJECT(alternative);
    }
    // From here the holder owns the body, so a raise from an attachment below frees it.
    EmailGObject<GMimeObject> contentHolder(content);
    if (attachments.isEmpty()) {
        g_mime_message_set_mime_part(message.get(), content);
    } else {
        EmailGObject<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), content);
        for (const QString& file : attachments) {
            EmailGObject<GMimePart> part(emailFilePart(file, false));
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, newline == Newline::Crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    EmailGObject<GMimeStream> out(g_mime_stream_mem_new());
    EmailGObject<GMimeStream> filtered(g_mime_stream_filter_new(out.get()));
    if (newline == Newline::Crlf) {
        // Turns bare LF into CR LF on the way out and leaves existing pairs alone; FALSE means
        // that no final line end is added.
        EmailGObject<GMimeFilter> dos(g_mime_filter_unix2dos_new(FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), dos.get());
    }
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, filtered.get());
    // The filter may still hold back output, so it is flushed before the bytes are taken.
    g_mime_stream_flush(filtered.get());
    g_mime_format_options_free(options);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The array belongs to the memory stream, which is released on return, so the bytes are copied
    // into the result.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

}  // namespace CBkMailMerge
