// Messages read back with GMime for the e-mail tests: the tree of parts as "type/subtype" lines
// indented by depth, each part's decoded content, Content-ID and file name, and the headers.
#pragma once

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace mailmergetest {

// Turns the raw bytes of a message into plain Qt values that a test can compare without handling
// GMime objects. readMime parses the bytes, copies the headers and passes the body to mimeCollect,
// which walks the parts recursively and appends them to one flat list, a multipart ahead of its
// children. The tree and first methods work on that list alone. The values are copies, so they
// stay valid after the message is released.
struct MimePart {
    QString type;        // "text/html"
    QString contentId;   // without brackets
    QString fileName;
    QString disposition;
    QByteArray content;  // decoded
    int depth = 0;
};

// When parsed is false the other members keep their empty defaults; a header that is absent
// likewise leaves its string empty.
struct MimeMessageRead {
    bool parsed = false;
    QString subject;
    QString from;
    QStringList toNames;
    QStringList toAddresses;
    QString date;
    QString messageId;
    std::vector<MimePart> parts;  // every part and multipart, depth first
    // Two spaces per level: a multipart/mixed holding a text/html gives "multipart/mixed", then "
    // text/html" on the next line.
    QString tree() const
    {
        QStringList lines;
        for (const MimePart& p : parts)
            lines << QString(p.depth * 2, QLatin1Char(' ')) + p.type;
        return lines.join(QLatin1Char('\n'));
    }
    // The pointer leads into parts, so it is valid only while this object lives and the list is
    // unchanged; do not call it on a temporary. It is null when no part has the type.
    const MimePart* first(const QString& type) const
    {
        for (const MimePart& p : parts)
            if (p.type.compare(type, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }
};

inline void mimeCollect(GMimeObject* object, int depth, std::vector<MimePart>& out)
{
    MimePart part;
    part.depth = depth;
    if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
        // GMime allocates this string for the caller, hence the g_free; the Content-ID and
        // disposition below remain the object's own.
        char* text = g_mime_content_type_get_mime_type(type);
        part.type = QString::fromUtf8(text);
        g_free(text);
    }
    if (const char* id = g_mime_object_get_content_id(object))
        part.contentId = QString::fromUtf8(id);
    if (const char* d = g_mime_object_get_disposition(object))
        part.disposition = QString::fromUtf8(d);
    // A multipart is not a GMimePart, so its file name and content stay empty.
    if (GMIME_IS_PART(object)) {
        if (const char* name = g_mime_part_get_filename(GMIME_PART(object)))
            part.fileName = QString::fromUtf8(name);
        if (GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object))) {
            GMimeStream* mem = g_mime_stream_mem_new();
            // Writing the wrapper out undoes the transfer encoding, such as base64.
            g_mime_data_wrapper_write_to_stream(wrapper, mem);
            GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
            // The array belongs to the memory stream, so the bytes are copied before the stream is
            // released. Passing the length keeps zero bytes.
            part.content = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
            g_object_unref(mem);
        }
    }
    // Appending before the recursion puts the parent first.
    out.push_back(part);
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            mimeCollect(g_mime_multipart_get_part(multipart, i), depth + 1, out);
    }
}

inline MimeMessageRead readMime(const QByteArray& bytes)
{
    static std::once_flag once;
    // GMime must be initialised before use, and call_once does it a single time even if threads
    // read messages together.
    std::call_once(once, [] { g_mime_init(); });
    MimeMessageRead read;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), gsize(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // The message does not need the parser any more, so both objects are released before the null
    // check and the early return leaks nothing.
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return read;
    read.parsed = true;
    if (const char* s = g_mime_message_get_subject(message))
        read.subject = QString::fromUtf8(s);
    if (InternetAddressList* from = g_mime_message_get_from(message)) {
        // FALSE asks for the readable form, without encoded words for non-ASCII names.
        char* text = internet_address_list_to_string(from, nullptr, FALSE);
        read.from = QString::fromUtf8(text ? text : "");
        g_free(text);
    }
    if (InternetAddressList* to = g_mime_message_get_to(message))
        for (int i = 0; i < internet_address_list_length(to); ++i) {
            InternetAddress* a = internet_address_list_get_address(to, i);
            // An address without a name adds an empty string. A group adds a name but no address,
            // so the two lists match by index only when all recipients are mailboxes.
            read.toNames << QString::fromUtf8(internet_address_get_name(a) ? internet_address_get_name(a) : "");
            if (INTERNET_ADDRESS_IS_MAILBOX(a))
                read.toAddresses << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        }
    if (const char* date = g_mime_object_get_header(GMIME_OBJECT(message), "Date"))
        read.date = QString::fromUtf8(date);
    if (const char* id = g_mime_message_get_message_id(message))
        read.messageId = QString::fromUtf8(id);
    if (GMimeObject* body = g_mime_message_get_mime_part(message))
        mimeCollect(body, 0, read.parts);
    g_object_unref(message);
    return read;
}

}  // namespace mailmergetest
