// Reads the cards of a vCard file, versions 2.1 to 4.0: lines ending in any form other programs write
// (LF, CR LF, a CR alone, CR CR LF, LF CR, changing from line to line), folded lines (a line that
// begins with a blank or a tab continues the one before), quoted-printable values (named so by their
// parameters) with their soft line breaks, the parameters of all three versions (bare 2.1 types, TYPE
// lists, quoted values), character sets named by CHARSET (UTF-8 when none), and cards nested in a
// property (2.1 AGENT) passed over. Never fails: text that is no vCard gives no card, and a card
// without its END line ends at the end of the file. Lines are read one at a time: memory follows the
// cards kept. Binary values (photos, keys) are not kept at all.
#pragma once

#include "platform/office/VCard.h"
#include <QByteArray>
#include <QList>

namespace office {

class VCardReader {
public:
    static QList<VCard> Parse(const QByteArray& data);
    // The largest contacts file the mail store reads: 64 MiB unless a test lowers it.
    static qint64 MaxFileBytes();
    static void SetMaxFileBytes(qint64 bytes);
    // Decodes a quoted-printable value ("=C3=A9" a byte, "=" at the end of a line a soft break).
    static QByteArray DecodeQuotedPrintable(const QByteArray& data);
    // The bytes in the named character set; Latin-1 for a set this system does not know. Without a
    // set, or in UTF-8, valid UTF-8 sequences are UTF-8 and every other byte Windows-1252, as older
    // programs wrote it.
    static QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset);
};

}  // namespace office
