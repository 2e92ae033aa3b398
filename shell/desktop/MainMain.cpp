#include "shell/desktop/MainMain.h"

#include "common/Proc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

QHash<QString, ManifestEntry> ReadManifest(const QByteArray& text)
{
    QHash<QString, ManifestEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        // <64 hex digits> <size> <name>; the name is the rest of the line and may hold blanks.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (first != 64 || second < 0)
            continue;
        ManifestEntry e;
        e.sha256 = QByteArray::fromHex(line.left(first));
        bool ok = false;
        e.size = line.mid(first + 1, second - first - 1).toLongLong(&ok);
        const QString name = QString::fromUtf8(line.mid(second + 1));
        if (!ok || e.size < 0 || e.sha256.size() != 32 || name.isEmpty())
            continue;
        entries.insert(name, e);
    }
    return entries;
}

namespace {

// Whether the file holds exactly size bytes whose SHA-256 is sha256.
bool matchesEntry(const QString& path, const ManifestEntry& entry)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != entry.size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return false;
    return hash.result() == entry.sha256;
}

// The entries of the Update folder that ApplyUpdates handles: every file, links and hidden ones included.
constexpr QDir::Filters UpdateFiles = QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

QString UpdateFolderOf(const QString& programFolder) { return programFolder + QStringLiteral("/Update"); }

}  // namespace

bool UpdateWaits(const QString& programFolder)
{
    // The folder itself stays, empty, after an update was applied.
    return !QDir(UpdateFolderOf(programFolder)).isEmpty(UpdateFiles);
}

QStringList ApplyUpdates(const QString& programFolder, const std::function<void()>& waitBeforeFirst)
{
    QStringList moved;
    QDir update(UpdateFolderOf(programFolder));
    if (!update.exists())
        return moved;

    // Only a complete manifest is ever present: it is renamed into place after every file it lists.
    QHash<QString, ManifestEntry> manifest;
    {
        QFile m(update.filePath(ManifestName));
        if (QFileInfo(m.fileName()).isFile() && !QFileInfo(m.fileName()).isSymLink() && m.open(QIODevice::ReadOnly))
            manifest = ReadManifest(m.read(1 << 20));
    }

    const QFileInfoList files = update.entryInfoList(UpdateFiles, QDir::Name);
    bool waited = false;
    for (const QFileInfo& f : files) {
        const QString name = f.fileName();
        if (name == ManifestName)
            continue;
        const auto entry = manifest.constFind(name);
        QString refusal;
        if (f.isSymLink() || !IsProgramFileName(name))
            refusal = QStringLiteral("is not a program file");
        else if (entry == manifest.constEnd())
            refusal = QStringLiteral("is not in the update's manifest");
        else if (!matchesEntry(f.absoluteFilePath(), *entry))
            refusal = QStringLiteral("does not match its manifest entry");
        if (!refusal.isEmpty()) {
            // An incomplete download or a stray file: never installed, never left for the next start.
            QFile::remove(f.absoluteFilePath());
            Proc::WriteLog(QStringLiteral("Update file ") + name + QLatin1Char(' ') + refusal + QStringLiteral(": deleted"));
            continue;
        }
        if (!waited) {
            if (waitBeforeFirst)
                waitBeforeFirst();
            waited = true;
        }
        const QString target = programFolder + QLatin1Char('/') + name;
        // rename(2) replaces the old file in one step; a failure leaves the update for the next start.
        if (std::rename(QFile::encodeName(f.absoluteFilePath()).constData(), QFile::encodeName(target).constData()) == 0)
            moved << name;
    }
    // The manifest goes once nothing it lists is left to install.
    bool pending = false;
    for (const QFileInfo& f : update.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        pending = pending || f.fileName() != ManifestName;
    if (!pending)
        QFile::remove(update.filePath(ManifestName));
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
