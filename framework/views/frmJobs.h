// The job list window: caption "Job List", the button bar of every list (Print, Excel, Close), the
// grid "Grid" kept by its list control (ctlObject), and
// the timer "Timer1" that every 5 seconds drives the presenter (frmJobsPresenter), which runs the
// user's submitted local jobs and re-reads the list. The list first shows the enquiry of recent remote
// jobs; later passes give it the rows of the presenter's statement, with the same columns.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "framework/views/frmJobsPresenter.h"
#include <QString>
#include <QWidget>
#include <memory>

class KGUI_ListEdit;
class QTimer;
class SSDBGridWidget;

class frmJobs : public QWidget, private frmJobsPresenter::View {
    Q_OBJECT
public:
    explicit frmJobs(QWidget* parent = nullptr);
    ~frmJobs() override;

    const std::shared_ptr<KGUI_ListEdit>& ctlObject() const { return ctlObject_; }
    SSDBGridWidget* Grid() const { return grid_; }
    QTimer* Timer1() const { return timer_; }
    frmJobsPresenter& presenter() { return presenter_; }

    // Shows the first enquiry and starts the timer. Errors are ignored.
    void Init();
    // Shows a description in the list (the list's record editor, when one was handed over, with it).
    void ShowDescription(const OP_DescriptionPtr& description);
    // The timer's tick.
    void Timer1_Timer() { presenter_.Tick(); }
    // The buttons' commands: "cmdPrint" prints the list, "cmdToExcel" writes it to a workbook,
    // "cmdClose" closes the window. False for any other command.
    bool Execute(const QString& command);

    QWidget* picButtonBar;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // frmJobsPresenter::View
    bool HasList() const override { return ctlObject_ != nullptr; }
    bool Visible() const override;
    QStringList FieldNames() const override;
    rt::Variant CurrentJob() const override;
    void ShowJobs(const std::shared_ptr<QX_IRecordset>& rows, const rt::Variant& job) override;

    void layoutGrid();

    SSDBGridWidget* grid_;
    QTimer* timer_;
    std::shared_ptr<KGUI_ListEdit> ctlObject_;
    frmJobsPresenter presenter_;
    // The rows the next Show of the list takes, and the columns they fill.
    std::shared_ptr<QX_IRecordset> pendingRows_;
    OP_ExpressionsPtr columns_;
};
