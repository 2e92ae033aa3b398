// The shell's start-up steps that need no window: program-file updates and library registration.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace MainMain {

// The manifest the framework writes last into the Update folder: one line per file, the SHA-256 in
// hex, the size in bytes and the file name, separated by single blanks.
inline const QString ManifestName = QStringLiteral("Update.manifest");
struct ManifestEntry {
    QByteArray sha256;  // 32 bytes
    qint64 size = 0;
};
// The manifest's entries by file name; malformed lines are left out.
QHash<QString, ManifestEntry> ReadManifest(const QByteArray& text);

// Moves the files of <programFolder>/Update into the program folder, replacing their namesakes
// atomically. Only a file that is one of the program's own (a plain name, no link) and matches its
// manifest entry in size and SHA-256 is installed; every other file (a partial or stray file, one
// missing from the manifest or differing from it, or all of them when there is no manifest) is
// deleted and logged. Before the first installed file, waits (the old process may still be ending).
// The manifest is deleted once nothing is left to install. Returns the names moved.
QStringList ApplyUpdates(const QString& programFolder, const std::function<void()>& waitBeforeFirst);

// True when <programFolder>/Update holds a file for ApplyUpdates (an update or a stray file to delete).
bool UpdateWaits(const QString& programFolder);

// True when a file name from the Update folder may replace a program file.
bool IsProgramFileName(const QString& name);

// The command string the shell received: its arguments joined by blanks, with the password handed
// over through the environment appended as pwd="..." (it never appears on a process command line).
QString CommandStringOf(const QStringList& arguments, const QString& passwordFromEnvironment);

}  // namespace MainMain
