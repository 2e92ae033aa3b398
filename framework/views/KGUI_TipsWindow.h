// The tips window as the command road and the idle routine reach it: loads one frmHelp over the main
// window when asked and keeps it while it lives.
#pragma once

#include "framework/core/KGUI_ITipsWindow.h"
#include <QPointer>

class frmHelp;

class KGUI_TipsWindow : public KGUI_ITipsWindow {
public:
    void Load() override;
    void Refresh() override;
    void Reposition() override;

    // The loaded window; nothing once it was closed.
    frmHelp* form() const;

private:
    QPointer<QObject> form_;
};
