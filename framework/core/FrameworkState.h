// The framework's process state: one set per process, read by every part of the framework.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

class clsApplication;
class frmService;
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

    // The text with the command-string password replaced, for anything written to the log, shown in
    // an error report or kept where others can read it.
    QString MaskSecrets(const QString& text) const;

    // Back to the state of a new process (tests).
    void reset();
};
