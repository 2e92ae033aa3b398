#include "platform/office/MailHeader.h"

#include "platform/office/VCardReader.h"
#include "platform/runtime/TextStream.h"

// GLib's headers use the word that Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include "platform/office/GMimeCalls.h"
#pragma pop_macro("signals")

#include <vector>

namespace office {

namespace {

// A piece of a header value: plain text, or the decoded bytes of an encoded-word with its charset.
struct MailHeaderPiece {
    bool word = false;
    QByteArray charset;  // of a word
    QByteArray bytes;    // the text, or the word's decoded bytes
};

bool mailHeaderBlank(char c) { return c == ' ' || c == '\t'; }

// The encoded-word that starts at i ("=?charset?B?text?=" or with Q): its end (past "?=") and its
// parts; 0 when none starts there.
qsizetype mailHeaderWordAt(const QByteArray& s, qsizetype i, QByteArray& charset, char& encoding, QByteArray& payload)
{
    if (i + 1 >= s.size() || s[i] != '=' || s[i + 1] != '?')
        return 0;
    const qsizetype charsetEnd = s.indexOf('?', i + 2);
    if (charsetEnd <= i + 2 || charsetEnd + 2 >= s.size() || s[charsetEnd + 2] != '?')
        return 0;
    const char e = s[charsetEnd + 1];
    if (e != 'B' && e != 'b' && e != 'Q' && e != 'q')
        return 0;
    const qsizetype textStart = charsetEnd + 3;
    const qsizetype end = s.indexOf("?=", textStart);
    if (end < 0)
        return 0;
    for (qsizetype k = i + 2; k < end; ++k)
        if (mailHeaderBlank(s[k]))
            return 0;
    charset = s.mid(i + 2, charsetEnd - i - 2);
    const qsizetype star = charset.indexOf('*');  // a language (RFC 2231) after the charset
    if (star >= 0)
        charset.truncate(star);
    encoding = char(e & ~0x20);
    payload = s.mid(textStart, end - textStart);
    return end + 2;
}

// The Q encoding: quoted-printable with "_" for a blank.
QByteArray mailHeaderDecodeQ(QByteArray payload) { return VCardReader::DecodeQuotedPrintable(payload.replace('_', ' ')); }

// The pieces of an unfolded value; the blanks between two encoded-words are dropped.
std::vector<MailHeaderPiece> mailHeaderPieces(const QByteArray& value)
{
    std::vector<MailHeaderPiece> pieces;
    QByteArray text;
    auto flushText = [&] {
        if (!text.isEmpty()) {
            pieces.push_back({false, QByteArray(), text});
            text.clear();
        }
    };
    for (qsizetype i = 0; i < value.size();) {
        QByteArray charset, payload;
        char encoding = 0;
        const qsizetype end = mailHeaderWordAt(value, i, charset, encoding, payload);
        if (end == 0) {
            text += value[i++];
            continue;
        }
        // Blanks alone between two words are no text.
        bool onlyBlanks = !pieces.empty() && pieces.back().word;
        for (const char c : text)
            onlyBlanks = onlyBlanks && mailHeaderBlank(c);
        if (onlyBlanks)
            text.clear();
        flushText();
        const QByteArray bytes = encoding == 'B' ? QByteArray::fromBase64(payload) : mailHeaderDecodeQ(payload);
        pieces.push_back({true, charset, bytes});
        i = end;
    }
    flushText();
    return pieces;
}

// Bytes of a named character set as text; UTF-8 with stray bytes as Windows-1252 when the set is
// UTF-8 or ASCII, unknown, or the bytes are not in it.
QString mailHeaderCharsetText(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii")
        return rt::TextStream::Decode(bytes);
    const char* iconvName = g_mime_charset_iconv_name(name.constData());
    gsize written = 0;
    GError* error = nullptr;
    gchar* utf8 = g_convert(bytes.constData(), gssize(bytes.size()), "UTF-8", iconvName ? iconvName : name.constData(), nullptr,
                            &written, &error);
    if (!utf8) {
        if (error)
            g_error_free(error);
        return rt::TextStream::Decode(bytes);
    }
    // Every character kept: a byte-order mark at the start too (QString::fromUtf8 drops it).
    const QString text = rt::TextStream::Decode(QByteArray(utf8, qsizetype(written)));
    g_free(utf8);
    return text;
}

// The text of the words from first up to (not including) last, those of one charset read together.
QString mailHeaderWordsText(const std::vector<MailHeaderPiece>& pieces, std::size_t first, std::size_t last)
{
    QString out;
    for (std::size_t k = first; k < last;) {
        QByteArray bytes = pieces[k].bytes;
        std::size_t next = k + 1;
        while (next < last && pieces[next].charset.compare(pieces[k].charset, Qt::CaseInsensitive) == 0)
            bytes += pieces[next++].bytes;
        out += mailHeaderCharsetText(bytes, pieces[k].charset);
        k = next;
    }
    return out;
}

}  // namespace

QByteArray MailHeader::Unfold(const QByteArray& raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (const char c : raw)
        if (c != '\r' && c != '\n')
            out += c;
    qsizetype b = 0, e = out.size();
    while (b < e && mailHeaderBlank(out[b]))
        ++b;
    while (e > b && mailHeaderBlank(out[e - 1]))
        --e;
    return out.mid(b, e - b);
}

QString MailHeader::DecodeText(const QByteArray& raw)
{
    const std::vector<MailHeaderPiece> pieces = mailHeaderPieces(Unfold(raw));
    QString out;
    for (std::size_t k = 0; k < pieces.size();) {
        if (!pieces[k].word) {
            out += rt::TextStream::Decode(pieces[k].bytes);
            ++k;
            continue;
        }
        std::size_t last = k;
        while (last < pieces.size() && pieces[last].word)
            ++last;
        out += mailHeaderWordsText(pieces, k, last);
        k = last;
    }
    return out;
}

QByteArray MailHeader::DateText(const QByteArray& raw)
{
    const QByteArray value = Unfold(raw);
    QByteArray out;
    int depth = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (depth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            continue;
        }
        if (c == '(') {
            depth = 1;
            out += ' ';
        } else {
            out += c;
        }
    }
    out = out.simplified();
    out.replace(" :", ":");
    out.replace(": ", ":");
    return out;
}

QByteArray MailHeader::NormaliseEncodedWords(const QByteArray& raw)
{
    const QByteArray value = Unfold(raw);
    if (!value.contains("=?"))
        return value;
    const std::vector<MailHeaderPiece> pieces = mailHeaderPieces(value);
    QByteArray out;
    for (std::size_t k = 0; k < pieces.size();) {
        if (!pieces[k].word) {
            out += pieces[k].bytes;
            ++k;
            continue;
        }
        std::size_t last = k;
        while (last < pieces.size() && pieces[last].word)
            ++last;
        const QByteArray utf8 = mailHeaderWordsText(pieces, k, last).toUtf8();
        if (!utf8.isEmpty())
            out += "=?UTF-8?B?" + utf8.toBase64() + "?=";
        k = last;
    }
    return out;
}

}  // namespace office
