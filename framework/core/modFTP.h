// Upload of a remote job's input files to an ftp area (modFTP.FtpUpload) over libcurl: the address is
// read (FtpAddress), the login is the address's user and password (never written into a request line
// by us, never logged or shown), or for one token before "@" that login name with the password the
// user keeps for it (FtpLogins), else a login from the user's ~/.netrc for the host, else the
// anonymous login; with the ini key FTP_PROXY set the connection goes to that proxy
// (FTP_PROXYPORT, 8080 when blank) with the user "user@host". The folder is made when missing and
// entered, and the file is sent in binary under the target name, replacing a file of that name, while
// the status shows the progress and user events are let through (a stop ends the transfer).
// Explicit TLS is used when the server offers it, with certificate checks; the ini key FTP_SSL
// ("Require", "None") changes that. The program's current folder is never changed.
#pragma once

#include "framework/core/KGUI_IFileTransfer.h"
#include <QString>

class modFTP : public KGUI_IFileTransfer {
public:
    enum Errors : int {
        errLocalFolder = 16300,  // "Folder ... does not exist or is unaccessible"
        errConnect = 16301,      // "Cannot connect to server ..."
        errFolder = 16302,       // "Cannot change directory to ..."
        errUpload = 16303,       // "could not upload ..."
        errProxyPort = 16777,    // "ProxyPort must be a number"
        errTransfer = 17888,     // "ftp error: " and the library's text
    };

    // What the ini file says; tests give their own.
    struct Settings {
        QString proxy;      // FTP_PROXY: blank for a direct connection
        QString proxyPort;  // FTP_PROXYPORT: blank for 8080
        QString ssl;        // FTP_SSL: blank (when offered), "Require" or "None"
        QString netrcFile;  // blank: the user's own ~/.netrc
        QString loginsFile;  // blank: the user's own store of upload passwords (FtpLogins)
        long connectTimeout = 30;  // seconds
    };
    static Settings IniSettings();

    modFTP() = default;
    explicit modFTP(const Settings& settings) : settings_(settings), fixed_(true) {}

    // Sends the file at filePath (read by its full path) into the folder of targetAddress under
    // storedName. Raises 9001 to 9004 for the address (an address that is no ftp address is refused
    // with 9001) and 16300 to 16303, 16777, 17888 or the stop's 18000 for the transfer.
    void FtpUpload(const QString& filePath, const QString& targetAddress, const QString& storedName) override;

    // An area address with a password: stored again as SaveUploadArea stores it (errors raised);
    // other addresses are left alone.
    void KeepPasswordApart(const QString& area) override;

    // Installs the transfer service of the program, reading its settings at each upload.
    static void Install();

    // Stores the area of remote jobs' input files (the parameter InFilesArea): an ftp address with a
    // password is stored without it ("ftp://joe@host/in"), the password going to the user's own store
    // (FtpLogins, in loginsFile or the user's own), which the upload reads for the login name; 75 when
    // the store cannot be written (nothing is stored then). Other areas are stored as they are.
    static void SaveUploadArea(const QString& area, const QString& loginsFile = QString());

private:
    Settings settings_;
    bool fixed_ = false;
};
