// Menu rows and command definitions as the command road runs them (KGUI_Application.View_Command,
// ExecMenuCommand, ExecParamCommand, ParseViewCommand, DispatchCommand and modCommands.KillJob).
// Until the full runner is installed, the framework's own KGUI_CommandRunner answers.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <memory>

class KGUI_ICommandRunner {
public:
    virtual ~KGUI_ICommandRunner() = default;
    // Runs the menu row tagged tag with the replacement parameter text param; attributes may be nothing.
    virtual bool View_Command(const QString& tag, const QString& param, const rt::CollectionPtr& attributes) = 0;
    // "cmdExec": a row's tag, an optional NoParamPrompt and the replacement parameter text.
    virtual bool ExecMenuCommand(const QString& text, const rt::CollectionPtr& attributes) = 0;
    // "ExecNoParam", "ExecPromptParam", "ExecModalParam".
    virtual bool ExecParamCommand(const QString& text, bool closeParamScreen, bool alwaysPrompt) = 0;
    // True for a view command, with the enquiry it opens, its window type and its read-only flag.
    virtual bool ParseViewCommand(const QString& command, const QString& paramText, OP_DescriptionPtr& description,
                                  QString& formType, bool& readOnly) = 0;
    // Runs a command definition with its parsed parameters; true when it ran.
    virtual bool DispatchCommand(const rt::CollectionPtr& attributes, const QString& command,
                                 const OP_ExpressionsPtr& parameters) = 0;
    // "cmdKillJob": removes the job named by the parameter text from the queue or asks it to abort.
    virtual void KillJob(const QString& param) = 0;

    // The installed runner, else the framework's own.
    static KGUI_ICommandRunner& Current();
    // Nothing puts the framework's own back.
    static void Install(const std::shared_ptr<KGUI_ICommandRunner>& runner);
};
