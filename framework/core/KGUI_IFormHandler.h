// What the command road and the idle routine need of a window's form handler (KGUI_FormHandler): the
// window's own command hook and its frozen flag.
#pragma once

#include <QString>

class KGUI_IFormHandler {
public:
    virtual ~KGUI_IFormHandler() = default;
    // The window's command hook; true when it handled the command.
    virtual bool ExecCommand(const QString& cmd, const QString& params) = 0;
    // True once the window is frozen: the open-window limit never closes it.
    virtual bool Frozen() const = 0;
};
