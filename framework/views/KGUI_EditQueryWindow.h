// The handle of the enquiry editor frmEditQuery as the framework reaches it ("Orvo2.frmEditQuery"):
// the editor contract of the enquiry road, the window's command handler (a "RightClick" button
// hands the enquiry text to its menu item), its tips and the results-window contract, whose Show is
// refused with 9878. The window is made inside the main window's document area, maximised.
#pragma once

#include "framework/core/KGUI_IEditQuery.h"
#include "framework/views/KGUI_FormWindowShell.h"
#include <QPointer>
#include <memory>

class frmEditQuery;

class KGUI_EditQueryWindow : public KGUI_FormWindowShell<KGUI_IEditQuery, frmEditQuery> {
public:
    // Loads a new editor (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_EditQueryWindow> create();
    explicit KGUI_EditQueryWindow(frmEditQuery* form);
    ~KGUI_EditQueryWindow() override;


    // KGUI_IEditQuery
    OP_DescriptionPtr descript() const override;
    void setDescript(const OP_DescriptionPtr& desc) override;
    void setTitleStr(const QString& title) override;
    void setTitle(const QString& heading) override;
    void setTab(int tab) override;
    void setAllowChangeEntity(bool allow) override;
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return formHandler_; }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) { formHandler_ = handler; }

    // KGUI_Window: shown maximised in the document area, focused as its active window.
    bool Visible() const override;
    void Show() override;
    using KGUI_FormWindowShell::Show;
    void SetFocus() override;

    // KGUI_IShowResults
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override { return nullptr; }

    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<KGUI_IFormHandler> formHandler_;
};
