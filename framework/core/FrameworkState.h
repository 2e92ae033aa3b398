// The framework's process state: one set per process, read by every part of the framework.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

class clsApplication;
class clsDatabase;
class frmService;
class KGUI_CommandRedirector;
class KGUI_IJobList;
class KGUI_IWaitWindow;

class FrameworkState {
public:
    static FrameworkState& instance();

    QString AppPath;            // program folder, without a trailing separator
    QString AppName;            // names the ini file and its section
    QString AppTitle;           // the library's application title; the caption of its message boxes
    QString UserName;           // the login name, replaced by the name typed at login
    QString StartUpLoginName;   // the login name as taken at start-up
    QString CmdPwd;             // password from the command string, for database connections only
    QString CmdUid;             // user from the command string
    std::shared_ptr<clsApplication> TheApplication;
    rt::ObjectPtr ProfileDb;
    bool LogTraceOn = false;

    // The process command line as the framework sees it. The shell leaves it blank and publishes the
    // command string as the named global "CommandString" instead, so that no secret has to travel on
    // a process command line.
    QString ProcessCommandLine;

    // Main has run in this process.
    bool MainRan = false;

    // The hidden service object with the idle timer; made by Main.
    std::shared_ptr<frmService> Service;

    // The form list of Commands.MyFormList; made on first use.
    rt::CollectionPtr MyFormList;

    // The wait window while it is loaded (its busy flag is set meanwhile).
    std::shared_ptr<KGUI_IWaitWindow> WaitWindow;
    // Show the wait window without an owner (set after an owned show failed).
    bool WaitWithoutOwner = false;

    // ---- Command road
    // The one pending delayed command and its parameter; blank: none.
    QString DelayedCommand;
    QString DelayedParam;
    // Automatic window arrangement: 0 none, 1 tiling, 2 horizontal split, 3 vertical split.
    int ArrangeMode = 0;
    // An automatic arrangement was asked for; the idle routine carries it out.
    bool ArrangePending = false;
    // Re-entry guard of the idle routine's arrangement step.
    bool IdleBusy = false;
    // Context tips switched on.
    bool TipsOn = false;
    // The menu item "Debug Query" switched on.
    bool DebugQuery = false;
    // The standard window font.
    QString StdFontName = QStringLiteral("Arial");
    int StdFontSize = 9;
    int StdCharSet = 0;
    // The bindings of the main window's menu items and buttons to the command handler.
    std::shared_ptr<KGUI_CommandRedirector> MenuBindings;
    // The job list while it is loaded.
    std::shared_ptr<KGUI_IJobList> JobList;
    // The title, tag and help topic (HelpId) of the menu row whose command runs; blank otherwise.
    QString CurrentTitle;
    QString CurrentMenuItem;
    QString CurrentHelpId;

    // ---- Database session
    // The open database class; nothing without a session.
    std::shared_ptr<clsDatabase> TheDatabase;
    // The database parameter "QXVersion" (0 when missing).
    long QXVersion = 0;
    // Enquiry logging (database parameter "LogEnquiries").
    bool LogEnquiriesOn = false;
    // The main window's caption shows a database.
    bool DatabaseOpen = false;

    // The text with connect-text passwords and the command-string password replaced, for anything
    // written to the log, shown in an error report or kept where others can read it.
    QString MaskSecrets(const QString& text) const;

    // Back to the state of a new process (tests).
    void reset();
};
