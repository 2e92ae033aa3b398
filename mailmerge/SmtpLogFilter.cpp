/*
 * Cuts debug output into lines and decides for each whether it is logged in full, replaced by a
 * note or dropped. What the client sends is logged only if it matches a fixed list of commands, so
 * an unknown line is withheld rather than shown.
 */
#include "mailmerge/SmtpLogFilter.h"

#include <QString>

namespace CBkMailMerge {

namespace {

// Commands whose whole line may be logged; anything else the client sends is not.
bool smtpLoggableCommand(const QByteArray& line)
{
    static const char* const kCommands[] = {"EHLO ", "HELO ", "STARTTLS", "MAIL FROM:", "RCPT TO:", "DATA", "QUIT", "RSET", "NOOP"};
    const QByteArray upper = line.toUpper();
    for (const char* command : kCommands) {
        const QByteArray c(command);
        // Entries ending in a blank or colon take arguments. The others must match in full: "DATA"
        // passes, "DATABASE" does not.
        if (upper.startsWith(c)) {
            // A bare verb must be the whole line.
            if (!c.endsWith(' ') && !c.endsWith(':') && upper.size() != c.size())
                return false;
            return true;
        }
    }
    return false;
}

QString smtpPrintable(const QByteArray& line)
{
    // Control characters become "?", so that a server's reply cannot break or forge a log line.
    QString text = QString::fromUtf8(line);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return text.left(1000);
}

}  // namespace

QStringList SmtpLogFilter::Lines(int kind, const QByteArray& data, const QByteArray& password)
{
    // Message data and encrypted bytes end here, before any line is looked at.
    if (kind != Text && kind != HeaderIn && kind != HeaderOut)
        return {};
    QStringList out;
    QByteArray normalised = data;
    normalised.replace("\r\n", "\n");
    // A lone CR ends a line too, so text behind it is judged as a line of its own.
    normalised.replace('\r', '\n');
    for (const QByteArray& raw : normalised.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The password never reaches the log, whatever the line is (a short one is matched too).
        if (!password.isEmpty() && line.contains(password)) {
            out << QStringLiteral("SMTP (line not logged)");
            continue;
        }
        switch (kind) {
        case Text:
            out << QStringLiteral("SMTP * ") + smtpPrintable(line);
            break;
        case HeaderIn:
            out << QStringLiteral("SMTP < ") + smtpPrintable(line);
            break;
        default:
            // The encoded answers that follow AUTH carry no command name and fall to the last
            // branch.
            if (smtpLoggableCommand(line))
                out << QStringLiteral("SMTP > ") + smtpPrintable(line);
            else if (line.toUpper().startsWith("AUTH "))
                out << QStringLiteral("SMTP > AUTH (login not logged)");
            else
                out << QStringLiteral("SMTP > (line not logged)");
        }
    }
    return out;
}

}  // namespace CBkMailMerge
