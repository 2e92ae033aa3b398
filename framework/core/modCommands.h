// The framework library's start-up (its main procedure, run once at the first creation of any of its
// objects, the start-up sequence behind Commands.start and the reading of the trace filter) and its
// command road: the framework command table, the delayed commands and the idle routine.
#pragma once

#include <QString>

namespace modCommands {

// Installs a new application services object, reads the command string (the process command line, or
// the named global "CommandString" when that is blank: without either nothing more happens), hands the
// shell's main window ("MainScreen") to the interface object and starts the service timer. An unknown
// command-string parameter raises 17777 and leaves the timer stopped.
void Main();
// Runs Main the first time it is called in the process; later calls do nothing.
void EnsureMain();

// The start-up sequence: log line, trace filter, fresh application object, menu bindings, profile
// database, settings, published globals, main window, and the first session when the ini file names a
// database. True when it completed; errors after the settings are reported and give false (18300
// restarts the program instead). Errors before that reach the caller.
bool StartUp();

// Reads the ini key LOGOBJECTS into the trace filter: class names separated by ",", each optionally
// followed by a bracketed ","-separated list of procedure names. Raises 13001 or 13002 on bad syntax.
void LoadLogObjects();

// The framework library's file name without "lib" and extension ("Orvo2"), and its folder.
QString LibraryName();
QString LibraryFolder();

// Starts the program again with the command string of this run; the password goes to the new process
// through its environment, never on its command line.
void Restart();

// ---- Command road

// The framework command table: runs the command when it is one of the framework's (names without
// regard to case) and gives its answer; any other command goes to the view commands and menu rows.
bool Xref_Command(const QString& command, const QString& param);

// Runs and clears the pending delayed command ("cmdOpenDatabase", "cmdOpen2Database",
// "cmdReOpenDatabase", "cmdReconnect", "cmdRestart", "cmdCloseDatabase", "cmdEndSession", "cmdClose");
// its failure is reported and not retried. Nothing when none is pending.
void RunDelayedCommand();

// The idle routine (every 200 ms and Commands.Idle): a pending delayed command once no traced
// procedure is active; otherwise, with every error ignored, the queued data refreshes, the states of
// the tips and freeze items, the tips window and a pending automatic window arrangement.
void OnIdle();

// The main window is about to close: every framework window closes first as its user would close it
// (its close box, then the "cmdClose" it leaves, which saves its edits or asks). False as soon as one
// of them stays open (its user cancelled), which keeps the program open. Errors ignored.
bool QueryUnloadWindows();

// Unloads the active window when it is the enquiry editor or the parameter window. Errors ignored.
void CloseParamScreen();

// Initialises every known dictionary field again from its row of ZuRez_Fields.
void ReloadFields();

}  // namespace modCommands
