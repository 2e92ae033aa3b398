// An upload address of the job input files: "ftp://" [user ":" password "@" | anything "@"] host
// ["/" folder]. User, password and the anything token end at "/", "\", "@" or ":"; the host ends at
// "/" or "\" and may carry ":port"; the folder is the rest. With one token before "@" the login is the
// anonymous one. Blanks are allowed between "ftp", ":" and "//". Control characters are refused
// everywhere, so nothing in the address reaches the server as an extra command. Every error text shows
// the address with its password masked.
#pragma once

#include <QString>
#include <QStringList>

class FtpAddress {
public:
    // Errors of the address; each has the text "Invalid syntax of upload URL " and the masked address.
    enum Errors : int { errUser = 9001, errHost = 9002, errPassword = 9003, errAt = 9004 };

    QString user;      // blank for the anonymous login
    QString password;  // blank for the anonymous login
    bool anonymous = false;
    QString login;     // with one token before "@": that token (a login whose password the user keeps)
    QString host;      // as written, with its ":port" when it has one
    QString hostName;  // without the port
    int port = 0;      // 0: the protocol's own
    QString folder;    // as written, without the separator before it

    // Reads the address. False when it is no ftp address at all (nothing else is read); raises 9001 to
    // 9004 for a bad one.
    static bool Parse(const QString& address, FtpAddress& out);
    // The address with the password, when it has one, replaced by "****".
    static QString Masked(const QString& address);
    // The address with its password, when it has one, left out together with its ":": the form in
    // which the address is stored ("ftp://joe@host/in").
    static QString WithoutPassword(const QString& address);
    // The folder's parts, split at "/" and "\", empty parts left out.
    QStringList FolderParts() const;
    // True when the text holds a control character (below 32, or 127).
    static bool HasControl(const QString& text);
};
