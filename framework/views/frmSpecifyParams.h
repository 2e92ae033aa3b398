// The parameter window "Specify Parameters": a title line summing the values up, the buttons Run
// (Next on all tabs but the last) and Cancel, and a tab strip SSTab1 whose rows hold at most three
// tabs, one tab per parameter the user must give, each with the clause control made by name for
// the parameter's type ("Orvo2.Edit_" + type). Run checks the values (mandatory and single filter
// items, input files, output file), asks the command's confirmation, dispatches the command and
// publishes the filter it used as the global "LastFixed".
//
// Beyond the checks of the filter items, an empty input-file list, an output file with a blank
// name and a shown parameter that no control could edit (its value still open) are refused too:
// each would otherwise run the command on input the user never gave.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QPushButton;
class WrapTabStrip;
class KGUI_Notification;

class frmSpecifyParams : public QWidget {
public:
    explicit frmSpecifyParams(QWidget* parent = nullptr);
    ~frmSpecifyParams() override;

    QLabel* Title;
    QWidget* picButtonbar;
    QPushButton* cmdOK;
    QPushButton* cmdClose;
    WrapTabStrip* SSTab1 = nullptr;

    // Public state the opener writes.
    QString MenuName;
    int nParams() const { return nParams_; }
    void setnParams(int n) { nParams_ = n; }
    rt::CollectionPtr Attributes;
    QString FunctionName;
    int TabIndx = 0;
    QString TitleStr;
    QString RunCaption = QStringLiteral("&Run");
    bool CloseAfterRun = false;
    // The current tab's control's notification; nothing while no parameter has a tab.
    std::shared_ptr<KGUI_Notification> Notification() const { return notification_; }

    // The parameter's current value (1 to nParams), nothing outside.
    OP_ExpressionPtr params(int i) const;
    bool Shown(int i) const;
    bool FromSelection(int i) const;
    QString SelectionField(int i) const;
    // The clause control of parameter i (named i + "Ctl"), nothing when it has none.
    rt::ObjectPtr Control(int i) const;

    void Initialise();
    void SetParams(int i, const OP_ExpressionPtr& value, const QString& typName, const QString& descr, bool alwaysPrompt,
                   const OP_DescriptionPtr& desc0, const OP_ExpressionsPtr& Sel0);
    // Makes tab t (from 0) current without running the tab change.
    void setTab(int t);
    int Tab() const;
    // The tab change: collects the previous tab (when 0 or more) and offers the current tab's values.
    void SSTab1_Click(int previousTab);
    // The value of tab t's control becomes its parameter's value; the title line is written again.
    void CollectParam(int t);
    // 19277, 19278 or 19279 when parameter i cannot run as it is.
    void CheckParams(int i);
    // Checks, confirms and dispatches; check failures reach the caller.
    void Run();

    // How many of the parameters 1 to n are shown; the parameter of tab k (from 1), nParams + 1 when none.
    int ShownCount(int n) const;
    int ParamOfTab(int k) const;

    // "cmdOK" runs on the last tab and moves on otherwise; "cmdClose" unloads. Always false.
    bool Execute(const QString& command, const QString& tag);
    QString GetTips();
    // The filter items of the current tab's FixedClause parameter; nothing otherwise.
    OP_ExpressionsPtr selected() const;

    // The focus to the first field of the current tab's control, its text selected, as the window
    // shows (again): typing goes there, not to the button that ran the command before.
    void FocusField();

    // The field being left gives what was typed to its parameter (the focus moved to the Run button,
    // then the control's ReadTyped); false when a field refused it and kept the focus.
    bool leaveField();
    // Moves to tab t (from 0) as Next does: the current page's field left first (staying when it
    // refuses), the tab change run, the focus to the new page's first box.
    void moveToTab(int t);

    void LayOut();
    void setStateProvider(std::function<int()> state) { windowState_ = std::move(state); }

    // Raised once when the window closes.
    rt::Event<> Closed;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // Return or Enter left by a field runs (Run, or Next before the last tab); Escape cancels.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Param {
        OP_ExpressionPtr value;
        QString type;
        bool shown = false;
        bool fromSelection = false;
        QString selectionField;
        QString caption;
        rt::ObjectPtr control;
        QPointer<QWidget> widget;
    };
    Param* param(int i);
    const Param* param(int i) const;
    OP_ExpressionsPtr currentValues() const;
    OP_ExpressionPtr suggestion(int i) const;
    void offerTo(int i);
    void connectNotification(const rt::ObjectPtr& control);
    void showCurrentControl();
    void writeTitle();
    void publishLastFixed();
    void unloadMe();

    int nParams_ = 0;
    std::map<int, Param> params_;
    OP_ExpressionsPtr specs_;
    std::shared_ptr<KGUI_Notification> notification_;
    rt::Connection dataChanged_;
    std::function<int()> windowState_;
    bool closing_ = false;
};
