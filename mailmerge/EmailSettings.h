// The e-mail keys of the settings file, read once per letter document: the SMTP server ("emailserver",
// host or host:port), the sender ("emailfrom"), the login ("emailUserId", "emailPassWd") and an extra
// certificate authority file for private servers ("emailCAFile"). The password is used only while the
// settings file is private to its owner.
#pragma once

#include <QByteArray>
#include <QString>

namespace CBkMailMerge {

class EmailSettings {
public:
    QString server;       // as written in the settings file
    QString host;         // the server's host name or address (an IPv6 address without brackets)
    int port = 25;        // 465 connects with TLS at once, any other port upgrades with STARTTLS
    QString from;         // the sender's address
    QString user;         // empty: no login
    QByteArray password;  // only when a user is set and the settings file is private
    QString caFile;       // an extra certificate authority file; empty: the system's own
    bool settingsPrivate = true;  // false: the settings file can be read by others

    // The keys of the application's section.
    static EmailSettings Read();
    // Splits "host" or "host:port" ("[v6]:port" for IPv6). A host is a name of letters, digits, "-"
    // and "." or an address; a port is 1 to 65535. False for anything else (blanks, "@", "/", ...).
    static bool ParseServer(const QString& server, QString& host, int& port);
    // True when only the owner may read the file (no read, write or execute bits for group or others).
    static bool FileIsPrivate(const QString& path);
    // The user's own settings file of the application (in the user's data folder), where the user sets
    // the keys the hints name.
    static QString SettingsFile();
    // The line a refused connection adds: which keys of which section of the settings file to check.
    static QString ServerHint();
    // The line added when there is no server, no sendmail and no folder for the messages.
    static QString NoTransportHint();

    // Overwrites the password's bytes before it is let go.
    void ForgetPassword();
    ~EmailSettings();
    EmailSettings() = default;
    EmailSettings(EmailSettings&&) = default;
    EmailSettings& operator=(EmailSettings&&) = default;
    EmailSettings(const EmailSettings&) = delete;
    EmailSettings& operator=(const EmailSettings&) = delete;
};

}  // namespace CBkMailMerge
