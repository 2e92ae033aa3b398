// The mail store's message reader: any bytes give an item without failing (valid or not), whatever
// the headers, parts and encodings say; the HTML reducer takes any text, and the Maildir file-name
// readers any name. Inputs are cut at 256 KiB.
#include "platform/office/MailMessage.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size < 262144 ? size : 262144));
    const office::MailMessage m = office::MailMessage::Parse(bytes, QStringLiteral("1700000000.M1P1.host:2,S"));
    if (!m.IsValid() && m.Error().isEmpty())
        abort();  // a failure always says why
    for (const office::MailRecipient& r : m.Recipients)
        (void)r.Address.size();
    (void)office::MailMessage::HtmlToText(QString::fromUtf8(bytes));
    const QString name = QString::fromLatin1(bytes.left(200));
    (void)office::MailMessage::DeliveryTime(name);
    (void)office::MailMessage::MaildirFlags(name);
    return 0;
}
