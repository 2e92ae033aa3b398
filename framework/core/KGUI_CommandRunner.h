// The framework's command runner: menu rows of the menu table and command definitions put into action.
// View_Command finds the row of a clicked tag and hands its columns, as an attribute collection, to
// parameter prompting (KGUI_ParamPrompting::ExecWithParams), which ends in DispatchCommand;
// ExecMenuCommand and ExecParamCommand run another row named in a parameter text; ParseViewCommand recognises the view
// commands ("cmdListView", "cmdDetailsEdit", "cmdFormView", "cmdGeneralEdit", ...) and builds the
// enquiry, window type and read-only flag they stand for; DispatchCommand runs a definition: queued
// as a remote job (its input files copied into the job's folder), by its command object (optionally
// logged as a job), or back through the command road; KillJob removes or aborts a queued job.
#pragma once

#include "framework/core/KGUI_ICommandRunner.h"

class KGUI_CommandRunner : public KGUI_ICommandRunner {
public:
    // A tag beginning "Menu_" or naming no row: false. A "cmdExec" row runs its params text as
    // ExecMenuCommand does (answer false). Otherwise the row's columns join the attributes (keys present
    // keep their values; "Command", "params" and the tag column are taken from the row) and the answer
    // is parameter prompting's (ExecWithParams) with param as replacement text.
    bool View_Command(const QString& tag, const QString& param, const rt::CollectionPtr& attributes) override;
    // "cmdExec": a row's tag, an optional "," or ";", an optional NoParamPrompt (which sets
    // "SkipParamPrompt") with its optional separator, then the replacement parameter text.
    bool ExecMenuCommand(const QString& text, const rt::CollectionPtr& attributes) override;
    // "ExecNoParam" (false, false), "ExecPromptParam" (true, true), "ExecModalParam" (true, false): the
    // row's columns as attributes with "CloseParamScreen" or "SkipParamPrompt" and "AlwaysParamPrompt".
    bool ExecParamCommand(const QString& text, bool closeParamScreen, bool alwaysPrompt) override;
    // True for a view command. Raises 9877 when a general view's text is no enquiry, and the parameter
    // parser's errors.
    bool ParseViewCommand(const QString& command, const QString& paramText, OP_DescriptionPtr& description,
                          QString& formType, bool& readOnly) override;
    // False, doing nothing, for an unknown command. Publishes the row's title, tag and style ("TitleStr",
    // "curMenuName", "Style") while the command runs; fixed-clause parameters lose their open
    // parameters. A remote definition is queued as a job of the user (9898 without an InFilesArea for
    // input files, 18503 for a missing file) and answers true. A definition with a command object runs
    // there (9788 when it is missing); with the attribute "IsLogged" the run is recorded as a job that
    // ends "COMPLETE" when the object answered true and "FAILED" when it answered false or raised (the
    // error travels on). Input files of a true answer are renamed to ".bak". Any other definition goes
    // back to the command road.
    bool DispatchCommand(const rt::CollectionPtr& attributes, const QString& command,
                         const OP_ExpressionsPtr& parameters) override;
    // "cmdKillJob" with a fixed clause naming "Job": a job of the current user that has not started is
    // removed, a running one asked to abort; finished and aborting jobs are only reported. Raises 19999
    // without a job number and 18777 for a job the user has not (or a number that is none).
    void KillJob(const QString& param) override;

private:
    bool dispatchRemote(const QStringList& types, const QString& command, const OP_ExpressionsPtr& parameters);
    bool runCommandObject(const rt::CollectionPtr& attributes, const QStringList& types, const QString& command,
                          const QString& objectName, const OP_ExpressionsPtr& parameters);
};
