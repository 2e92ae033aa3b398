// The user's own store of upload passwords, so that the database holds upload addresses without them
// ("ftp://joe@host/in"): a file of lines "host<TAB>user<TAB>password" in the user's settings folder
// ($XDG_CONFIG_HOME, else ~/.config, then the application's name), the user's alone (mode 0600, its
// folder 0700). A file that others may read or write is not read: its passwords are no secret of the
// user's any more. Hosts compare without case (with their ":port"), users exactly.
#pragma once

#include <QString>

class FtpLogins {
public:
    // <settings folder>/<application name>/ftp-logins.
    static QString DefaultFile();

    explicit FtpLogins(QString file = QString());

    // The password of user at host; false when the store has none (or may not be read).
    bool Find(const QString& host, const QString& user, QString& password) const;
    // Stores the password of user at host, replacing an earlier one; false when the file cannot be
    // written. Texts with a control character are refused.
    bool Store(const QString& host, const QString& user, const QString& password) const;

    const QString& File() const { return file_; }

private:
    QString file_;
};
