// The handle of the generated multi-page detail window (frmResultsGen) as the enquiry road, the command
// road and the refresh queue reach it: a child window of the main window whose results, commands and
// tips are the window's own (page commands go to the pages' control objects, the rest to the common
// area's), with the public members formPages, ctlObjects, ctlObject, AppObjects, formHandler, TitleStr,
// NoRequery and the method RetabControls. Created under the name "frmResultsGen". Free of widget headers.
#pragma once

#include "framework/core/KGUI_IGetTips.h"
#include "framework/enquiry/KGUI_MdiForm.h"
#include "platform/zant_gui/KGUI_IShowResults.h"

class frmResultsGen;

class KGUI_ResultsGenWindow : public KGUI_MdiForm, public KGUI_IShowResults, public KGUI_IGetTips {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_ResultsGenWindow> create();
    explicit KGUI_ResultsGenWindow(frmResultsGen* form);

    frmResultsGen* form() const;

    // KGUI_IFormWindow: the common area's control object.
    rt::ObjectPtr ctlObject() const override;

    // KGUI_IResultsWindow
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

    // QX_ICommandHandler
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    QString GetTips() override;

    const rt::MemberTable* memberTable() const override;
};
