// The mail store's message reader: any bytes give an item without failing (valid or not), whatever
// the headers, parts and encodings say; the HTML reducer takes any text, and the Maildir file-name
// readers any name. The filter of header blocks decides and copies the same whether it is given the
// bytes whole or in pieces, and so does the reader of line ends, whose copy has every line end in one
// form. A message whose lines end in LF reads the same with its lines ending in CR LF, CR, CR CR LF or
// LF CR, whole or (when its last line ends) from the blank line after its headers on (subject, date,
// recipients, and the body but for its CRs).
// Inputs are cut at 256 KiB.
#include "platform/office/MailHeaderFilter.h"
#include "platform/office/MailLineEnds.h"
#include "platform/office/MailMessage.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size < 262144 ? size : 262144));
    const office::MailMessage m = office::MailMessage::Parse(bytes, QStringLiteral("1700000000.M1P1.host:2,S"));
    if (!m.IsValid() && m.Error().isEmpty())
        abort();  // a failure always says why
    for (const office::MailRecipient& r : m.Recipients)
        (void)r.Address.size();
    // In pieces of a size the input chooses (1 to 64 bytes).
    bool needed = false;
    const QByteArray whole = office::MailHeaderFilter::Filtered(bytes, &needed);
    const qsizetype piece = bytes.isEmpty() ? 1 : qsizetype(uchar(bytes[0]) % 64) + 1;
    office::MailHeaderFilter look;
    for (qsizetype at = 0; at < bytes.size() && look.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at)); at += piece) {
    }
    look.Finish();
    if (look.Needed() != needed)
        abort();
    if (needed) {
        QByteArray copied;
        office::MailHeaderFilter copy(&copied);
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            copy.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
        copy.Finish();
        if (copied != whole)
            abort();
    }
    // The line ends made readable the same whole or in pieces.
    {
        const QByteArray readable = office::MailLineEnds::Readable(bytes);
        office::MailLineEnds lineLook;
        QByteArray lines;
        office::MailLineEnds lineCopy(&lines);
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            lineLook.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
            lineCopy.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
        }
        lineLook.Finish();
        lineCopy.Finish();
        if (lineLook.Needed() != (readable != bytes) || (lineLook.Needed() && lines != readable))
            abort();
        // One form: no CR that no LF follows, and no LF without its CR where a CR LF stands.
        QByteArray rest = readable;
        const bool crLf = rest.contains("\r\n");
        rest.replace("\r\n", "");
        if (rest.contains('\r') || (crLf && rest.contains('\n')))
            abort();
    }
    // The other line-end forms of mail files: the whole message in each, and its headers in LF with
    // the lines from its first blank line on in each.
    if (m.IsValid() && bytes.contains('\n') && !bytes.contains('\r')) {
        // The blank line that ends the header block (none when the message begins with one).
        const qsizetype blank = bytes.startsWith('\n') ? -1 : bytes.indexOf("\n\n");
        for (const char* eol : {"\r\n", "\r", "\r\r\n", "\n\r"}) {
            for (const bool bodyOnly : {false, true}) {
                if (bodyOnly && (blank < 0 || !bytes.endsWith('\n')))
                    continue;
                // One header line and the blank line alone, in LF CR, are the message of that line
                // whose line ends are LF CR.
                if (bodyOnly && bytes.size() == blank + 2 && !bytes.left(blank).contains('\n'))
                    continue;
                const qsizetype from = bodyOnly ? blank + 1 : 0;
                const QByteArray other = bytes.left(from) + QByteArray(bytes.mid(from)).replace('\n', eol);
                const office::MailMessage o = office::MailMessage::Parse(other, QStringLiteral("1700000000.M1P1.host:2,S"));
                if (!o.IsValid() || o.Subject != m.Subject || o.Recipients.size() != m.Recipients.size() || o.Senton != m.Senton)
                    abort();
                for (qsizetype i = 0; i < m.Recipients.size(); ++i)
                    if (o.Recipients[i].Address != m.Recipients[i].Address)
                        abort();
                if (QString(o.Body).remove(QLatin1Char('\r')) != QString(m.Body).remove(QLatin1Char('\r')))
                    abort();
            }
        }
    }
    (void)office::MailMessage::HtmlToText(QString::fromUtf8(bytes));
    const QString name = QString::fromLatin1(bytes.left(200));
    (void)office::MailMessage::DeliveryTime(name);
    (void)office::MailMessage::MaildirFlags(name);
    return 0;
}
