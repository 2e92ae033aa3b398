// The one command handler of the process (the framework's application object): whether a command can
// be offered, and running it.
#pragma once

#include <QString>

// The state of a command as Assess gives it.
enum QX_CommandStatus : int {
    cmdAvailable = 0,
    cmdDisabled = 1,     // shown, not usable
    cmdUnavaliable = 2,  // hidden
};

class QX_ICommandHandler {
public:
    virtual ~QX_ICommandHandler() = default;
    virtual int Assess(const QString& cmdControl, const QString& cmdTag) = 0;
    // True when the command was handled.
    virtual bool Execute(const QString& cmdControl, const QString& cmdTag) = 0;
};
