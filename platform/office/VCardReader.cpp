#include "platform/office/VCardReader.h"

#include "platform/runtime/TextStream.h"
#include <QByteArrayView>
#include <QStringDecoder>
#include <atomic>

namespace office {

namespace {

std::atomic<qint64> vcardMaxFileBytes{qint64(64) << 20};

// The position of the first colon outside double quotes (the end of a line's name and parameters).
qsizetype vcardValueColon(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

// Splits at separators outside double quotes.
QList<QByteArray> vcardSplitOutsideQuotes(const QByteArray& text, char separator)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

QString vcardParamText(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

// Reads the name, group and parameters of a line into property: the position of the colon before its
// value, or -1 when the line names no property.
qsizetype vcardParseHead(const QByteArray& line, VCardProperty& property)
{
    const qsizetype colon = vcardValueColon(line);
    if (colon <= 0)
        return -1;
    const QList<QByteArray> head = vcardSplitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.value(0).trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        property.group = QString::fromUtf8(name.left(dot));
        name = name.mid(dot + 1);
    }
    // A byte order mark alone reads as no name at all.
    property.name = QString::fromUtf8(name).trimmed().toUpper();
    if (property.name.isEmpty())
        return -1;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& p = head[i];
        if (p.trimmed().isEmpty())
            continue;
        const qsizetype eq = p.indexOf('=');
        // A bare parameter of version 2.1 is a type ("TEL;WORK;VOICE:"), or the encoding itself.
        QString key = eq < 0 ? QStringLiteral("TYPE") : QString::fromUtf8(p.left(eq)).trimmed().toUpper();
        const QByteArray rawValue = eq < 0 ? p : p.mid(eq + 1);
        if (eq < 0) {
            const QString bare = QString::fromUtf8(p).trimmed().toUpper();
            if (bare == QLatin1String("QUOTED-PRINTABLE") || bare == QLatin1String("BASE64") || bare == QLatin1String("8BIT"))
                key = QStringLiteral("ENCODING");
        }
        QStringList& values = property.params[key];
        for (const QByteArray& v : vcardSplitOutsideQuotes(rawValue, ',')) {
            // A quoted list ("work,voice") of version 4.0 is one value holding commas.
            for (const QString& part : vcardParamText(v).split(QLatin1Char(','), Qt::SkipEmptyParts))
                values << (key == QLatin1String("TYPE") || key == QLatin1String("ENCODING") ? part.trimmed().toUpper() : part.trimmed());
        }
    }
    return colon;
}

// Whether a line's value is quoted-printable: its parameters name the encoding (ENCODING=, or bare in
// version 2.1), not merely any text of its name part.
bool vcardIsQuotedPrintable(const QByteArray& line)
{
    VCardProperty property;
    return vcardParseHead(line, property) > 0 &&
           property.params.value(QStringLiteral("ENCODING")).contains(QStringLiteral("QUOTED-PRINTABLE"));
}

bool vcardParseLine(const QByteArray& line, VCardProperty& property)
{
    const qsizetype colon = vcardParseHead(line, property);
    if (colon <= 0)
        return false;
    QByteArray value = line.mid(colon + 1);
    const QStringList encoding = property.params.value(QStringLiteral("ENCODING"));
    if (encoding.contains(QStringLiteral("QUOTED-PRINTABLE"))) {
        value = VCardReader::DecodeQuotedPrintable(value);
    } else if (encoding.contains(QStringLiteral("B")) || encoding.contains(QStringLiteral("BASE64"))) {
        property.text.clear();  // binary (a photo, a key): no text
        return true;
    }
    property.text = VCardReader::DecodeCharset(value, property.params.value(QStringLiteral("CHARSET")).value(0).toLatin1());
    return true;
}

// The length of the line end that begins at p[0] (a CR or an LF), the longest of the forms other
// programs write, each one line end: CR CR LF, CR LF, a CR alone, LF CR, LF. n is the bytes left.
qsizetype vcardLineEnd(const char* p, qsizetype n)
{
    if (p[0] == '\n')
        return n > 1 && p[1] == '\r' ? 2 : 1;
    if (n > 1 && p[1] == '\n')
        return 2;
    return n > 2 && p[1] == '\r' && p[2] == '\n' ? 3 : 1;
}

// Hands each logical line of the file to visit, in order: physical lines joined where folded or
// softly broken. A line ends at any of the line ends of vcardLineEnd, so that no value keeps a CR of
// its line end and a file in CR alone reads as one in LF. Only the line being joined is held, never a
// list of them.
template <class Visit>
void vcardForEachLogicalLine(const QByteArray& data, Visit&& visit)
{
    const char* const bytes = data.constData();
    const qsizetype size = data.size();
    qsizetype start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QByteArray current;
    bool have = false;
    bool softBreak = false;  // the line before ended a quoted-printable value with "="
    int quotedPrintable = -1;  // whether the logical line's value is quoted-printable, once its name part is read
    while (start <= size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView line(bytes + start, end - start);
        start = end < size ? end + vcardLineEnd(bytes + end, size - end) : size + 1;
        const bool continues = line.startsWith(' ') || line.startsWith('\t');
        if (have && softBreak) {
            current.chop(1);  // the "=" of the soft break
            current.append(continues ? line.trimmed() : line);
        } else if (have && continues) {
            current.append(line.sliced(1));
        } else if (!line.isEmpty()) {
            if (have)
                visit(current);
            current = line.toByteArray();
            have = true;
            quotedPrintable = -1;
        } else {
            softBreak = false;
            continue;
        }
        if (current.endsWith('=') && quotedPrintable < 0 && vcardValueColon(current) > 0)
            quotedPrintable = vcardIsQuotedPrintable(current) ? 1 : 0;
        softBreak = current.endsWith('=') && quotedPrintable == 1;
    }
    if (have)
        visit(current);
}

}  // namespace

QByteArray VCardReader::DecodeQuotedPrintable(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) {
            // A soft line break left in the value: dropped with its line end, of any form.
            i += vcardLineEnd(data.constData() + i + 1, data.size() - i - 1);
            continue;
        }
        if (i + 2 < data.size() && hex(data[i + 1]) >= 0 && hex(data[i + 2]) >= 0) {
            out += char(hex(data[i + 1]) * 16 + hex(data[i + 2]));
            i += 2;
            continue;
        }
        if (i + 1 == data.size())
            continue;  // a trailing "=" is a soft break at the end of the value
        out += c;      // not an escape: kept as it stands
    }
    return out;
}

QString VCardReader::DecodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed();
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("UTF8", Qt::CaseInsensitive) == 0)
        return rt::TextStream::Decode(bytes);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QList<VCard> VCardReader::Parse(const QByteArray& data)
{
    QList<VCard> cards;
    int depth = 0;
    vcardForEachLogicalLine(data, [&](const QByteArray& line) {
        VCardProperty property;
        if (!vcardParseLine(line, property))
            return;
        const bool cardWord = property.text.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
        if (property.name == QLatin1String("BEGIN") && cardWord) {
            if (++depth == 1)
                cards << VCard();
            return;
        }
        if (property.name == QLatin1String("END") && cardWord) {
            if (depth > 0)
                --depth;
            return;
        }
        if (depth != 1)
            return;  // outside a card, or inside a nested one
        if (property.name == QLatin1String("VERSION"))
            cards.last().version = property.text.trimmed();
        cards.last().properties << std::move(property);
    });
    return cards;
}

qint64 VCardReader::MaxFileBytes() { return vcardMaxFileBytes.load(); }
void VCardReader::SetMaxFileBytes(qint64 bytes) { vcardMaxFileBytes.store(bytes); }

}  // namespace office
