// The handle of the job list window (frmJobs) as the framework reaches it: the job list contract
// (Init, window state, shown inside the main window) and the results contract of its list control.
// Free of widget headers.
#pragma once

#include "framework/core/KGUI_IJobList.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <memory>

class frmJobs;
class KGUI_QtWindow;

class frmJobsHandle : public KGUI_IJobList, public KGUI_IShowResults {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<frmJobsHandle> create();
    explicit frmJobsHandle(frmJobs* form);
    ~frmJobsHandle() override;

    frmJobs* form() const;

    // KGUI_IJobList
    void Init() override;
    int WindowState() const override;
    void setWindowState(int state) override;
    void ShowModeless(const KGUI_WindowPtr& owner) override;

    // KGUI_Window, through the window's own handle.
    QString Name() const override;
    QString TypeName() const override;
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    int MousePointer() const override;
    void setMousePointer(int pointer) override;
    void SetFocus() override;
    void Unload() override;
    QObject* qObject() const override;
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    // KGUI_IShowResults: the list control's.
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr& AppObj) override;
    void Show(const OP_DescriptionPtr& ReqDesc) override;

private:
    std::shared_ptr<KGUI_QtWindow> window_;
};
