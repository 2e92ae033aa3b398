/*
 * Keeps upload passwords in a text file of the user, one login per line with tabs between the
 * fields. Find and Store both read through ftpLoginLines, which checks owner and mode before it
 * opens the file. Nothing is cached: each call reads the file again, and Store writes it anew as a
 * whole.
 */
#include "framework/core/FtpLogins.h"

#include "common/Proc.h"
#include "framework/core/FtpAddress.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <sys/stat.h>

namespace {

// The lines of the store when only its owner may use it; empty otherwise.
QStringList ftpLoginLines(const QString& file)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    // lstat looks at the entry itself, so a symbolic link is no regular file and is refused. Any
    // group or other bit counts: mode 0640 leaves 040 and is refused.
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ftpLoginMatches(const QStringList& parts, const QString& host, const QString& user)
{
    return parts.size() == 3 && parts[0].compare(host, Qt::CaseInsensitive) == 0 && parts[1] == user;
}

}  // namespace

QString FtpLogins::DefaultFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to .config in the home folder.
    if (!base.startsWith(QLatin1Char('/')))
        base = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return base + QLatin1Char('/') + Proc::applicationName() + QStringLiteral("/ftp-logins");
}

FtpLogins::FtpLogins(QString file) : file_(file.isEmpty() ? DefaultFile() : std::move(file)) {}

bool FtpLogins::Find(const QString& host, const QString& user, QString& password) const
{
    for (const QString& line : ftpLoginLines(file_)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (ftpLoginMatches(parts, host, user)) {
            password = parts[2];
            return true;
        }
    }
    return false;
}

bool FtpLogins::Store(const QString& host, const QString& user, const QString& password) const
{
    // Tab and line feed separate the fields and lines and are control characters, so this check
    // keeps an entry at exactly three fields on one line. An empty password is accepted.
    if (host.isEmpty() || user.isEmpty() || FtpAddress::HasControl(host) || FtpAddress::HasControl(user) ||
        FtpAddress::HasControl(password))
        return false;
    if (!Proc::MakePrivateFolder(QFileInfo(file_).absolutePath()))
        return false;
    QStringList kept;
    for (const QString& line : ftpLoginLines(file_))
        if (!ftpLoginMatches(line.split(QLatin1Char('\t')), host, user))
            kept << line;
    kept << host + QLatin1Char('\t') + user + QLatin1Char('\t') + password;
    // QSaveFile replaces the store at commit(), so a failed write leaves the old one in place.
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Set before the passwords are written.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write((kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return out.commit();
}
