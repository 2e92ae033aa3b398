// The interface object's handle of the calendar window: a results window (KGUI_IShowResults) that
// answers the framework's commands (QX_ICommandHandler), with the public member formHandler that the
// framework's form handler sets. create() loads a new window inside the main window's document area.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"

namespace Clientbook {

class frmCalendar;

class CalendarWindow : public KGUI_QtWindow, public KGUI_IShowResults, public QX_ICommandHandler {
public:
    // A new window (not shown), registered with the interface object and loaded.
    static std::shared_ptr<CalendarWindow> create();
    explicit CalendarWindow(frmCalendar* form);

    frmCalendar* form() const;

    // ---- KGUI_IShowResults
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& desc) override;
    using KGUI_QtWindow::Show;
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    // ---- QX_ICommandHandler
    int Assess(const QString& command, const QString& tag) override;
    bool Execute(const QString& command, const QString& tag) override;

    const rt::MemberTable* memberTable() const override;

private:
    rt::ObjectPtr formHandler_;
};

}  // namespace Clientbook
