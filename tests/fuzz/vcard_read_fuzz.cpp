// The vCard reader of the mail store: any bytes are read into cards without failing, every property's
// value and parts (as lists too) can be taken, no value keeps a line end of any form (a CR or an LF
// comes only from a quoted-printable "=0D" or "=0A", or a character set of its own), and every contact
// property the imports read by name answers. Inputs are cut at 256 KiB.
#include "platform/office/MailContact.h"
#include "platform/office/VCardReader.h"
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size < 262144 ? size : 262144));
    const QList<office::VCard> cards = office::VCardReader::Parse(bytes);
    for (const office::VCard& card : cards) {
        for (const office::VCardProperty& p : card.properties) {
            if (p.name.isEmpty())
                abort();  // a property always has a name
            (void)p.value();
            (void)p.components();
            (void)p.components(true);
            const bool decoded = p.params.value(QStringLiteral("ENCODING")).contains(QStringLiteral("QUOTED-PRINTABLE")) ||
                                 p.params.contains(QStringLiteral("CHARSET"));
            if (!decoded && (p.text.contains(QLatin1Char('\r')) || p.text.contains(QLatin1Char('\n'))))
                abort();  // line ends are never part of a value
        }
        const office::MailContact contact(card);
        for (const QString& name : office::MailContact::PropertyNames())
            (void)contact.Property(name);
        (void)contact.TypeName();
    }
    (void)office::VCardReader::DecodeQuotedPrintable(bytes);
    return 0;
}
