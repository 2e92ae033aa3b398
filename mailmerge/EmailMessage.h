// One e-mail of a mailing as MIME (GMime): UTF-8 bodies, encoded headers, Date and Message-ID. A
// plain message is text/plain; an HTML message is multipart/alternative of the text and a
// multipart/related part that holds the HTML and each of its pictures, whose Content-ID is the file
// name its "cid:" reference names. Attachments make the whole a multipart/mixed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace CBkMailMerge {

class EmailMessage {
public:
    enum class Newline { Crlf, Lf };

    QString fromAddress;     // empty: no From header (the local mail system adds one)
    QString toName;          // the recipient's display name; empty for none
    QString toAddress;       // the recipient's bare address
    QString subject;
    QString textBody;        // any of CR LF, LF or CR as line ends
    QString htmlBody;        // empty: a plain-text message
    QStringList pictures;    // full paths of the HTML's pictures
    QStringList attachments; // full paths

    // The message with the given line ends. Raises 5 naming the fault for an address that is no plain
    // mailbox address, a line break or other control character in a name, address or subject, and
    // 53 / 75 for a picture or attachment that is no readable regular file.
    QByteArray Build(Newline newline) const;

    // "local@domain" of printable ASCII without blanks, quotes, brackets or separators, at most 254
    // characters, a domain of dot-separated labels.
    static bool AddressValid(const QString& address);
    // True when the text holds a control character (CR, LF, NUL, ...) other than a tab.
    static bool HasControlCharacter(const QString& text);
};

}  // namespace CBkMailMerge
