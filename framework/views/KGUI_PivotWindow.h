// The handle of a pivot results window (frmResults2) as the command road and the enquiry road reach
// it: a results window whose control object is its pivot handler, answering the window's commands,
// with the public members TitleStr, ctlObject and formHandler. Free of widget headers.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"

class frmResults2;
class KGUI_PivotGraph;

class KGUI_PivotWindow : public KGUI_QtWindow, public KGUI_IFormWindow, public KGUI_IShowResults, public QX_ICommandHandler {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_PivotWindow> create();
    explicit KGUI_PivotWindow(frmResults2* form);

    frmResults2* form() const;
    std::shared_ptr<KGUI_PivotGraph> pivot() const;

    QString TitleStr() const;
    void setTitleStr(const QString& title);

    // KGUI_IFormWindow
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return formHandler_; }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) { formHandler_ = handler; }
    rt::ObjectPtr ctlObject() const override;

    // QX_ICommandHandler: the window's commands; Assess answers "cmdEditPaste" with True (-1).
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    // KGUI_IShowResults, answered by the pivot handler; errors reading descript and selected are
    // cleared.
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& ReqDesc) override;
    using KGUI_QtWindow::Show;
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<KGUI_IFormHandler> formHandler_;
    std::weak_ptr<KGUI_PivotGraph> pivot_;
};
