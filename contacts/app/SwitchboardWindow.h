// The interface object's handle of the home screen: a results window with nothing to show (the
// framework may treat the active child as one), whose Unload is the only way to close the window.
#pragma once

#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"

namespace Clientbook {

class frmSwitchboard;

class SwitchboardWindow : public KGUI_QtWindow, public KGUI_IShowResults {
public:
    explicit SwitchboardWindow(frmSwitchboard* form);

    void Unload() override;

    // ---- KGUI_IShowResults: nothing to show
    OP_DescriptionPtr descript() override { return nullptr; }
    OP_ExpressionsPtr selected() override { return nullptr; }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr&) override {}
    using KGUI_QtWindow::Show;
};

}  // namespace Clientbook
