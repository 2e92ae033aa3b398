#include "shell/launcher/modMain.h"

#include "common/Proc.h"

namespace modMain {

bool IsAboutOnly(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a.contains(QLatin1String("/about"), Qt::CaseInsensitive))
            return true;
    return false;
}

QString LogFilePath(const std::function<QString(const QString&)>& getEnv, const QString& launcherFolder)
{
    QString folder = getEnv(QStringLiteral("TEMP"));
    if (Proc::IsBlank(folder))
        folder = getEnv(QStringLiteral("TMP"));
    if (Proc::IsBlank(folder))
        folder = launcherFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("TBKLog.txt");
}

QString ShellCommandString(const QString& launcherFolder)
{
    return QStringLiteral("\"%1\" %2 Path=\"%3\"").arg(kTitle, kAppName, launcherFolder);
}

}  // namespace modMain
