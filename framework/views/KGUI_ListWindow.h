// The handle of a list results window (frmResults) as the command road and the enquiry road reach it:
// a results window whose control object is its list view, answering the window's commands, with the
// public members TitleStr, ctlObject, formHandler, NoRequery and SetPrintBorders. Free of widget
// headers.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_IGetTips.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPointer>

class frmResults;
class KGUI_ListEdit;

class KGUI_ListWindow : public KGUI_QtWindow,
                        public KGUI_IFormWindow,
                        public KGUI_IShowResults,
                        public QX_ICommandHandler,
                        public KGUI_IGetTips {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_ListWindow> create();
    explicit KGUI_ListWindow(frmResults* form);

    frmResults* form() const;
    std::shared_ptr<KGUI_ListEdit> list() const;

    QString TitleStr() const;
    void setTitleStr(const QString& title);

    // KGUI_IFormWindow
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return formHandler_; }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) { formHandler_ = handler; }
    rt::ObjectPtr ctlObject() const override;

    // QX_ICommandHandler: the window's commands (Assess: cmdAvailable, or a True answer for
    // "cmdEditPaste" without a record editor, which leaves the menu item as it is).
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;
    QString GetTips() override;
    bool NoRequery() const;
    void SetPrintBorders();

    // KGUI_IShowResults, answered by the list view; Show first runs the "Sub_" rows of the current
    // menu against the window.
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr& AppObj) override;
    void Show(const OP_DescriptionPtr& ReqDesc) override;
    using KGUI_QtWindow::Show;
    // The window answers as the results window of its list (the current results of the road).
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<KGUI_IFormHandler> formHandler_;
    std::weak_ptr<KGUI_ListEdit> list_;
};
