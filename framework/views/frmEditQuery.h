// The enquiry editor "Edit Enquiry": a title line, a button bar (Clear, Save, Run, Close and the
// menu's own buttons, built by the enquiry road) and a tab strip SSTab1 of three tabs, each with
// one clause control made by name: "&Fields Displayed" (Edit_DataClause), "Filter &By"
// (Edit_FixedClause) and "&Group By" (Edit_BreakByClause). The window keeps the enquiry, moves each
// clause between the enquiry and its control as the user switches tabs or a control reports a
// change, runs the enquiry through the enquiry road and saves it into an enquiry file.
//
// A failed Run is reported and unloads only a results window this Run made (the road removes its
// own failed window; another child window belongs to the user). Save reports a file it could not
// write (a cancelled dialog stays silent).
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

class frmEditQuery : public QWidget {
public:
    explicit frmEditQuery(QWidget* parent = nullptr);
    ~frmEditQuery() override;

    QLabel* Title;
    QWidget* picButtonbar;
    QPushButton* cmdClear;
    QPushButton* cmdSave;
    QPushButton* cmdOK;
    QPushButton* cmdClose;
    QTabWidget* SSTab1;

    // The clause controls' handles (1 data, 2 filter, 3 group-by) and their widgets.
    rt::ObjectPtr ClauseControl(int i) const;
    QWidget* ClauseWidget(int i) const;

    const OP_DescriptionPtr& descript() const { return descript_; }
    // Stores the enquiry, gives each control its clause and shows the current tab's offer.
    void setDescript(const OP_DescriptionPtr& desc);
    const QString& TitleStr() const { return titleStr_; }
    void setTitleStr(const QString& title) { titleStr_ = title; }
    void setTitle(const QString& heading);
    // Selects tab t (0 to 2); the tab change runs.
    void setTab(int t);
    // The data control's entity box may be changed.
    void setAllowChangeEntity(bool allow);

    // The tab strip's click: the clause of the tab left goes into the enquiry, the new tab's control
    // gets its clause and offer.
    void TabChanged(int previousTab);
    // The value of tab t's control becomes the enquiry's clause t + 1.
    void CollectClause(int t);

    void cmdOK_Click();
    void cmdSave_Click();
    void cmdClear_Click();
    void cmdClose_Click();

    // A "RightClick" + command button hands the enquiry text to the command. Always false.
    bool Execute(const QString& command, const QString& tag);
    // The tips of the control with the focus; the tab's own tips (RTF) when the tab strip has it.
    QString GetTips();
    // The tab's own tips (RTF) for tab t.
    QString TabTips(int t) const;

    void LayOut();
    // Whether the window shows maximised (the layout arranges the main window otherwise).
    void setStateProvider(std::function<int()> state) { windowState_ = std::move(state); }

    // Raised once when the window closes.
    rt::Event<> Closed;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString suggestionName() const;
    OP_ExpressionPtr suggestion(int clause) const;
    // Filter rows left open ("?") are asked for in the parameter window, which then shows the
    // enquiry filtered by the values given; true when the window was opened.
    bool askOpenFilterValues();
    void connectNotification(int i);

    OP_DescriptionPtr descript_;
    QString titleStr_;
    std::array<rt::ObjectPtr, 3> controls_;
    std::array<QWidget*, 3> widgets_{};
    int currentTab_ = 0;
    bool closing_ = false;
    std::array<rt::Connection, 3> dataChanged_;
    std::function<int()> windowState_;
};
