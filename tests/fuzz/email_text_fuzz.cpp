// The e-mail sender's readers of outside text: the server setting ("host" or "host:port"), recipient
// addresses, names and subjects from the database built into a message, and the SMTP server's replies
// through the log filter. The first byte chooses the reader; the rest is the input (UTF-8, cut at
// 16 KiB). Checks: a server that is taken has a host of the allowed characters and a port 1..65535;
// an address that is taken has exactly one "@" and no blank or control character; a built message
// names exactly the one recipient and its header block holds no line that the input added; a log
// line never holds the password nor a control character.
#include "mailmerge/EmailMessage.h"
#include "mailmerge/EmailSettings.h"
#include "mailmerge/SmtpLogFilter.h"
#include "platform/runtime/RuntimeError.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void emailFuzzFail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s\n text: %s\n", what, qPrintable(text));
    std::abort();
}

void checkServer(const QString& text)
{
    QString host;
    int port = 0;
    if (!CBkMailMerge::EmailSettings::ParseServer(text, host, port))
        return;
    if (port < 1 || port > 65535 || host.isEmpty())
        emailFuzzFail("a server taken with a bad port or no host", text);
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-' && c != u':')
            emailFuzzFail("a server taken with a character outside host names", text);
}

void checkAddress(const QString& text)
{
    if (!CBkMailMerge::EmailMessage::AddressValid(text))
        return;
    if (text.count(QLatin1Char('@')) != 1 || text.contains(QLatin1Char(' ')) || CBkMailMerge::EmailMessage::HasControlCharacter(text))
        emailFuzzFail("an address taken that is no plain mailbox", text);
}

void checkMessage(const QString& text)
{
    // Name and subject from the input, a fixed address: whatever they hold, the header block has the
    // fixed set of headers and one recipient.
    CBkMailMerge::EmailMessage m;
    m.fromAddress = QStringLiteral("office@example.org");
    m.toAddress = QStringLiteral("to@example.com");
    const qsizetype half = text.size() / 2;
    m.toName = text.left(half);
    m.subject = text.mid(half);
    m.textBody = text;
    QByteArray wire;
    try {
        wire = m.Build(CBkMailMerge::EmailMessage::Newline::Crlf);
    } catch (const rt::RuntimeError& e) {
        if (e.number() != 5)
            emailFuzzFail("an unexpected error building a message", text);
        return;
    }
    const QByteArray head = wire.left(wire.indexOf("\r\n\r\n"));
    int to = 0;
    for (const QByteArray& line : head.split('\n')) {
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue;  // a folded continuation
        const QByteArray name = line.left(line.indexOf(':')).toLower();
        static const QList<QByteArray> kHeaders{"from", "to", "subject", "date", "message-id", "mime-version", "content-type",
                                                "content-transfer-encoding"};
        if (!kHeaders.contains(name))
            emailFuzzFail("the input added a header line", text);
        if (name == "to")
            ++to;
    }
    if (to != 1)
        emailFuzzFail("not exactly one To header", text);
}

void checkLog(const QByteArray& bytes)
{
    const QByteArray password("fuzz-secret");
    for (int kind = 0; kind <= 6; ++kind) {
        QByteArray data = bytes;
        data.insert(data.size() / 2, password);
        for (const QString& line : CBkMailMerge::SmtpLogFilter::Lines(kind, data, password)) {
            if (line.contains(QLatin1String(password)))
                emailFuzzFail("a log line holds the password", line);
            for (const QChar c : line)
                if (c.unicode() < 0x20)
                    emailFuzzFail("a log line holds a control character", line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t n = size - 1 > 16384 ? 16384 : size - 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(n));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 4) {
    case 0: checkServer(text); break;
    case 1: checkAddress(text); break;
    case 2: checkMessage(text); break;
    default: checkLog(bytes); break;
    }
    return 0;
}
