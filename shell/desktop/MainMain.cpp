#include "shell/desktop/MainMain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

namespace MainMain {

bool IsProgramFileName(const QString& name)
{
    // Program files: the programs, their libraries, icons, help and the shipped databases.
    static const QRegularExpression ok(
        QStringLiteral("^(TBK|Orvo|lib[A-Za-z0-9_]+\\.so(\\.[0-9]+)*|[A-Za-z0-9_. -]+\\.(ico|chm|mdb|db|ini|INI))$"));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith('.'))
        return false;
    return ok.match(name).hasMatch();
}

QStringList ApplyUpdates(const QString& programFolder, const std::function<void()>& waitBeforeFirst)
{
    QStringList moved;
    QDir update(programFolder + QStringLiteral("/Update"));
    if (!update.exists())
        return moved;
    const QFileInfoList files = update.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    bool waited = false;
    for (const QFileInfo& f : files) {
        if (f.isSymLink() || !IsProgramFileName(f.fileName()))
            continue;
        if (!waited) {
            if (waitBeforeFirst)
                waitBeforeFirst();
            waited = true;
        }
        const QString target = programFolder + QLatin1Char('/') + f.fileName();
        // rename(2) replaces the old file in one step; a failure leaves the update for the next start.
        if (std::rename(QFile::encodeName(f.absoluteFilePath()).constData(), QFile::encodeName(target).constData()) == 0)
            moved << f.fileName();
    }
    return moved;
}

QString CommandStringOf(const QStringList& arguments, const QString& passwordFromEnvironment)
{
    QString s = arguments.join(QLatin1Char(' '));
    if (!passwordFromEnvironment.isEmpty() && !s.contains(QLatin1String("pwd="), Qt::CaseInsensitive))
        s += QStringLiteral(" pwd=\"") + passwordFromEnvironment + QLatin1Char('"');
    return s;
}

}  // namespace MainMain
