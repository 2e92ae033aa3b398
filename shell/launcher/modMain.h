// The launcher's start-up: log file, the shell's command string, and the "/about" switch.
#pragma once

#include "platform/runtime/Product.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace modMain {

// The product's title and application name, as the shell and framework receive them.
inline const QString kTitle = rt::Product::DefaultTitle();
inline const QString kAppName = QStringLiteral("TBK");
// The environment variable through which the password reaches the shell, off every command line.
inline const QString kPasswordVariable = QStringLiteral("ORVO_CMDPWD");

// The database password for the shell: the ini key DatabasePassword as readIni gives it (whole, blanks
// kept), or empty when it is not set. The program holds no password of its own: a database file needs
// none, and a server's login is the user's setting.
QString DatabasePassword(const std::function<QString(const QString&)>& readIni);

// True when the launcher's arguments ask only for the splash window.
bool IsAboutOnly(const QStringList& arguments);

// The log file of the run: the folder of TEMP, else TMP, else <user state folder>/TBK, plus
// "TBKLog.txt". The launcher's folder is never used: it may be read-only or shared. getEnv gives a
// variable's value ("" when unset).
QString LogFilePath(const std::function<QString(const QString&)>& getEnv, const QString& launcherFolder);

// The per-user state folder: $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
QString UserStateFolder(const std::function<QString(const QString&)>& getEnv);

// Creates the missing folders of path owner-only (0700) and the file itself owner-only (0600) when it
// does not exist yet; an existing file is kept. False when that cannot be done.
bool PreparePrivateLogFile(const QString& path);

// The product's command string for the shell: "Tallybook" TBK Path="<folder>".
QString ShellCommandString(const QString& launcherFolder);

}  // namespace modMain
