// The launcher's start-up: log file, the shell's command string, and the "/about" switch.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace modMain {

// The product's title and application name, as the shell and framework receive them.
inline const QString kTitle = QStringLiteral("Tallybook");
inline const QString kAppName = QStringLiteral("TBK");
// The database password the product has always passed; now a setting with this default.
inline const QString kDefaultDatabasePassword = QStringLiteral("MavTX");
// The environment variable through which the password reaches the shell, off every command line.
inline const QString kPasswordVariable = QStringLiteral("ORVO_CMDPWD");

// True when the launcher's arguments ask only for the splash window.
bool IsAboutOnly(const QStringList& arguments);

// The log file of the run: the folder of TEMP, else TMP, else the launcher's folder, plus "TBKLog.txt".
// getEnv gives a variable's value ("" when unset).
QString LogFilePath(const std::function<QString(const QString&)>& getEnv, const QString& launcherFolder);

// The product's command string for the shell: "Tallybook" TBK Path="<folder>".
QString ShellCommandString(const QString& launcherFolder);

}  // namespace modMain
