// The handle of a multi-tab details window (frmDetails2) as the enquiry road, the command road and the
// refresh queue reach it: a child window of the main window whose results and commands are the
// window's own (it passes what it does not handle to its details view, the member ctlObject), with
// the public members TitleStr, ctlObject, ctlObjects, AppObjects, formPages, IncStdButtons, NoRequery
// and formHandler. Created under the names "frmDetails2" and "frmDetails1" (without the standard
// buttons). Free of widget headers.
#pragma once

#include "framework/core/KGUI_IGetTips.h"
#include "framework/enquiry/KGUI_MdiForm.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QPointer>

class frmDetails2;

class KGUI_Details2Window : public KGUI_MdiForm, public KGUI_IShowResults, public KGUI_IGetTips {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_Details2Window> create(bool incStdButtons = true);
    explicit KGUI_Details2Window(frmDetails2* form);

    frmDetails2* form() const;

    // KGUI_IFormWindow
    rt::ObjectPtr ctlObject() const override;

    // KGUI_IResultsWindow: the title is the details view's.
    void setTitleStr(const QString& title) override;
    QString TitleStr() const override;

    // KGUI_IShowResults
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr& AppObj) override;
    void Show(const OP_DescriptionPtr& ReqDesc) override;
    // Shows the window maximised in the main window's document area.
    void Show() override;
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    // QX_ICommandHandler: every command is available; the window's own, then the view's.
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    QString GetTips() override;

    const rt::MemberTable* memberTable() const override;
};
