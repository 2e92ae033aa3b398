// The framework's own command runner: it runs the command definitions that name a command object, on
// this computer and without a job record, and knows no menu rows or view commands yet. The full
// runner (menu rows, view commands, remote and logged jobs) replaces it through
// KGUI_ICommandRunner::Install.
#pragma once

#include "framework/core/KGUI_ICommandRunner.h"

class KGUI_CommandRunner : public KGUI_ICommandRunner {
public:
    // No menu rows: false.
    bool View_Command(const QString& tag, const QString& param, const rt::CollectionPtr& attributes) override;
    bool ExecMenuCommand(const QString& text, const rt::CollectionPtr& attributes) override;
    bool ExecParamCommand(const QString& text, bool closeParamScreen, bool alwaysPrompt) override;
    // No view commands: false.
    bool ParseViewCommand(const QString& command, const QString& paramText, OP_DescriptionPtr& description,
                          QString& formType, bool& readOnly) override;
    // Publishes the menu row's title, tag and style while the command runs ("TitleStr", "curMenuName",
    // "Style"). A definition with an object name goes to that command object's ExecCommand (by name,
    // with the command and the parameters' text), whose answer is returned; after a true answer its
    // input files are renamed to ".bak". A definition without one goes back to the command handler.
    // Raises 9788 when the command object is missing. False for an unknown or remote command.
    bool DispatchCommand(const rt::CollectionPtr& attributes, const QString& command,
                         const OP_ExpressionsPtr& parameters) override;
    // No job queue: nothing.
    void KillJob(const QString& param) override;
};
