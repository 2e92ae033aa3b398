// The handle of the parameter window frmSpecifyParams as the framework reaches it
// ("Orvo2.frmSpecifyParams"): the prompt contract the opener fills, the window's command handler
// ("cmdOK" runs or moves on, "cmdClose" unloads), its tips and the results-window contract, whose
// Show is refused with 9878. Made inside the main window's document area when there is one.
#pragma once

#include "framework/core/KGUI_ISpecifyParams.h"
#include "framework/views/KGUI_FormWindowShell.h"
#include <memory>

class frmSpecifyParams;

class KGUI_SpecifyParamsWindow : public KGUI_FormWindowShell<KGUI_ISpecifyParams, frmSpecifyParams> {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_SpecifyParamsWindow> create();
    explicit KGUI_SpecifyParamsWindow(frmSpecifyParams* form);
    ~KGUI_SpecifyParamsWindow() override;

    // KGUI_ISpecifyParams
    void Initialise() override;
    void setMenuName(const QString& menuName) override;
    void setnParams(int count) override;
    void setAttributes(const rt::CollectionPtr& attributes) override;
    void setFunctionName(const QString& functionName) override;
    void setTabIndx(int index) override;
    void setTitleStr(const QString& title) override;
    void setRunCaption(const QString& caption) override;
    void SetParams(int i, const OP_ExpressionPtr& value, const QString& type, const QString& description, bool alwaysPrompt,
                   const OP_DescriptionPtr& contextDescription, const OP_ExpressionsPtr& contextSelection) override;
    void setTab(int tab) override;
    void SSTab1_Click(int previousTab) override;
    KGUI_NotificationPtr Notification() const override;
    void setCloseAfterRun(bool close) override;
    void ZOrder() override;
    void Run() override;

    // KGUI_Window: shown maximised in the document area; not visible once unloaded.
    bool Visible() const override;
    void Show() override;
    using KGUI_FormWindowShell::Show;
    void SetFocus() override;

    // KGUI_IShowResults: an empty enquiry and the selection the parameters were taken from.
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;

    const rt::MemberTable* memberTable() const override;

};
