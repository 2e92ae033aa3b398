// The shell's start-up steps that need no window: program-file updates and library registration.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace MainMain {

// Moves every file of <programFolder>/Update into the program folder, replacing its namesake
// atomically. Only plain names of the program's own files are taken (no folders, links or names that
// would leave the program folder); anything else is left in place. Before the first file, waits
// (the old process may still be ending). Returns the names moved.
QStringList ApplyUpdates(const QString& programFolder, const std::function<void()>& waitBeforeFirst);

// True when a file name from the Update folder may replace a program file.
bool IsProgramFileName(const QString& name);

// The command string the shell received: its arguments joined by blanks, with the password handed
// over through the environment appended as pwd="..." (it never appears on a process command line).
QString CommandStringOf(const QStringList& arguments, const QString& passwordFromEnvironment);

}  // namespace MainMain
