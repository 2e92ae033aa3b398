/*
 * Works out what the launcher needs before it starts the shell: the splash-only switch, the log
 * path, the password and the command string. The environment and the ini file are read through
 * functions the caller passes in. LogFilePath falls back on UserStateFolder, and the launcher
 * sends a path below that folder through PreparePrivateLogFile before the shell starts.
 */
#include "shell/launcher/modMain.h"

#include "common/Proc.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modMain {

bool IsAboutOnly(const QStringList& arguments)
{
    // The switch counts anywhere within an argument and in any case, so "-x/About" is enough.
    for (const QString& a : arguments)
        if (a.contains(QLatin1String("/about"), Qt::CaseInsensitive))
            return true;
    return false;
}

QString DatabasePassword(const std::function<QString(const QString&)>& readIni)
{
    return readIni(QStringLiteral("DatabasePassword"));
}

QString UserStateFolder(const std::function<QString(const QString&)>& getEnv)
{
    QString xdg = getEnv(QStringLiteral("XDG_STATE_HOME"));
    // "/var/state//" becomes "/var/state", so that callers can add one slash and compare prefixes;
    // a lone "/" stays.
    while (xdg.size() > 1 && xdg.endsWith(QLatin1Char('/')))
        xdg.chop(1);
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg;
    QString home = getEnv(QStringLiteral("HOME"));
    if (!home.startsWith(QLatin1Char('/'))) {
        // No usable HOME: the account's own home folder.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = QFile::decodeName(pw->pw_dir);
    }
    // A home of "/" becomes empty here and gives "/.local/state".
    while (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home + QStringLiteral("/.local/state");
}

QString LogFilePath(const std::function<QString(const QString&)>& getEnv, const QString& launcherFolder)
{
    Q_UNUSED(launcherFolder);
    QString folder = getEnv(QStringLiteral("TEMP"));
    if (Proc::IsBlank(folder))
        folder = getEnv(QStringLiteral("TMP"));
    // Without either, the per-user state folder: the program folder may be read-only or shared.
    if (Proc::IsBlank(folder))
        folder = UserStateFolder(getEnv) + QLatin1Char('/') + kAppName;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("TBKLog.txt");
}

bool PreparePrivateLogFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    // No slash gives -1 and a file directly in the root gives 0; both are refused.
    if (slash <= 0)
        return false;
    // Every missing folder owner-only; the log's own folder must be a real folder, not a link.
    if (!Proc::MakePrivateFolder(QFile::decodeName(native.left(slash))))
        return false;
    // A link in the log's place makes the open fail. Without O_TRUNC an existing log keeps its
    // text.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString ShellCommandString(const QString& launcherFolder)
{
    // The three values are filled in at one go, so a "%1" within the folder's name stays as it is.
    return QStringLiteral("\"%1\" %2 Path=\"%3\"").arg(kTitle, kAppName, launcherFolder);
}

}  // namespace modMain
