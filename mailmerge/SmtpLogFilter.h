// What of the transfer library's debug output goes to the program log: its own notes, the server's
// replies and the commands from a fixed list (EHLO, STARTTLS, MAIL FROM, RCPT TO, DATA, QUIT, ...);
// never the login (AUTH and its answers), the message data or the encrypted bytes, and never a line
// that holds the password.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace CBkMailMerge {

class SmtpLogFilter {
public:
    enum Kind { Text = 0, HeaderIn = 1, HeaderOut = 2, DataIn = 3, DataOut = 4, SslDataIn = 5, SslDataOut = 6 };
    // The log lines for one piece of debug output of the given kind (the library's curl_infotype).
    static QStringList Lines(int kind, const QByteArray& data, const QByteArray& password);
};

}  // namespace CBkMailMerge
