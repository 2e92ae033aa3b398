/*
 * Reads the mail settings from the ini values and prepares them for use. Read splits the server
 * text with ParseServer, and it fetches the password only when a user name is set and the file
 * holding the password is closed to group and others. The hint texts tell the user which section
 * and file to edit.
 */
#include "mailmerge/EmailSettings.h"

#include "common/Proc.h"
#include "datalib/engine/QX_Lib2.h"
#include "platform/runtime/Variant.h"
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <sys/stat.h>

namespace CBkMailMerge {

namespace {

bool emailHostNameValid(const QString& host)
{
    // Digits and dots are allowed, so an IPv4 address passes as a host name too. A trailing dot is
    // accepted, a double one is not.
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('.')) || host.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : host) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return !host.contains(QLatin1String(".."));
}

bool emailPortValid(const QString& text, int& port)
{
    // Five digits at most keep toInt within range; "99999" still converts and is then refused by
    // the range test. The port may already be written when false is returned, which is why
    // ParseServer passes a local variable.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    port = text.toInt();
    return port >= 1 && port <= 65535;
}

}  // namespace

bool EmailSettings::ParseServer(const QString& server, QString& host, int& port)
{
    const QString text = server.trimmed();
    QString hostPart = text;
    QString portPart;
    // An IPv6 address contains colons itself, so brackets mark where it ends. For "[::1]:2525" the
    // bracket closes at 4, the host is "::1" and the port text "2525".
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        hostPart = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portPart = rest.mid(1);
            if (portPart.isEmpty())
                return false;
        }
        // Only the characters of an IPv6 address: the address reader stops at a NUL, so a host with
        // one inside would be read as its first part and carried on whole.
        for (const QChar c : hostPart)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.'))
                return false;
        unsigned char address[16];
        if (hostPart.isEmpty() || ::inet_pton(AF_INET6, hostPart.toLatin1().constData(), address) != 1)
            return false;
    } else {
        // The first colon splits the text: "mail.example.org:587" gives port 587. An IPv6 address
        // without brackets, such as "::1", leaves an empty host and is refused.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            hostPart = text.left(colon);
            portPart = text.mid(colon + 1);
            if (portPart.isEmpty())
                return false;
        }
        if (!emailHostNameValid(hostPart))
            return false;
    }
    // Port 25, the standard SMTP port, applies when none is given. The caller's variables are set
    // only after every check has passed.
    int p = 25;
    if (!portPart.isEmpty() && !emailPortValid(portPart, p))
        return false;
    host = hostPart;
    port = p;
    return true;
}

bool EmailSettings::FileIsPrivate(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;  // no file: nothing to protect
    // One permission bit for group or others is enough to fail: mode 0600 passes, 0640 does not.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString EmailSettings::SettingsFile() { return Proc::UserIniFile(); }

QString EmailSettings::ServerHint()
{
    return QX_Lib2::FormatString(QStringLiteral("Check EmailServer (the server as host or host:port), emailfrom, emailUserId and "
                                                "emailPassWd in the section [%s1] of %s2."),
                                 {rt::Variant(Proc::applicationName()), rt::Variant(SettingsFile())});
}

QString EmailSettings::NoTransportHint()
{
    return QX_Lib2::FormatString(QStringLiteral("No mail server is set and no sendmail program is installed: set EmailServer to your "
                                                "mail server, or MailStore to a folder whose Outbox takes the messages, in the section "
                                                "[%s1] of %s2."),
                                 {rt::Variant(Proc::applicationName()), rt::Variant(SettingsFile())});
}

EmailSettings EmailSettings::Read()
{
    EmailSettings s;
    s.server = Proc::ReadIni(QStringLiteral("emailserver")).trimmed();
    // An empty server text ends up here as well, since an empty host is invalid. The raw text
    // stays in server, while host and port are reset to empty and 0.
    if (!ParseServer(s.server, s.host, s.port)) {
        s.host.clear();
        s.port = 0;
    }
    s.from = Proc::ReadIni(QStringLiteral("emailfrom")).trimmed();
    s.user = Proc::ReadIni(QStringLiteral("emailUserId")).trimmed();
    s.caFile = Proc::ReadIni(QStringLiteral("emailCAFile")).trimmed();
    if (!s.user.isEmpty()) {
        s.settingsPrivate = FileIsPrivate(Proc::IniFileHolding(QStringLiteral("emailPassWd")));
        // When others may open the file the password is not read at all, and settingsPrivate stays
        // false so that a caller can tell why it is empty.
        if (s.settingsPrivate) {
            QString password = Proc::ReadIni(QStringLiteral("emailPassWd"));
            s.password = password.toUtf8();
            password.fill(QLatin1Char(' '));
        }
    }
    return s;
}

void EmailSettings::ForgetPassword()
{
    if (!password.isEmpty()) {
        // Writing through a volatile pointer keeps the compiler from dropping the zeros as useless
        // just before the buffer is let go.
        volatile char* p = password.data();
        for (qsizetype i = 0; i < password.size(); ++i)
            p[i] = 0;
    }
    password.clear();
}

EmailSettings::~EmailSettings() { ForgetPassword(); }

}  // namespace CBkMailMerge
