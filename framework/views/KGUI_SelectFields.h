// The field chooser: drives a list of available fields (host control "lst") and a list of selected
// fields ("lst_Selected"), both data grids in add-item mode with the columns Name and Description,
// and the host's command buttons whose names begin with "cmd" ("cmd_Include", "cmd_Exclude",
// "cmd_Up", "cmd_Down" among them). It owns no window: the host passes its controls by name, sets
// the fields that may be chosen (FullList) and the selection (ExprList), and reads the selection back.
// Double-clicks include and exclude, as Return and Space on a row do; a typed letter jumps in the
// available list, a Name typed into the selected list replaces that item, and the field under the
// current row gives the lists' tip.
//
// Headless: it works on SSDBGrid. A click of a "cmd" button reaches the chooser through the button's
// KGUI_MenuHandler (ButtonHandler), which the host calls.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>
#include <vector>

class SSDBGrid;
class KGUI_MenuHandler;
class KGUI_Notification;

class KGUI_SelectFields : public rt::Object, public QX_ICommandHandler {
public:
    KGUI_SelectFields();
    ~KGUI_SelectFields() override;
    static std::shared_ptr<KGUI_SelectFields> create() { return std::make_shared<KGUI_SelectFields>(); }

    // All fields that may be chosen; set by the host.
    OP_ExpressionsPtr FullList;

    // controls: the host's controls keyed by name (the two lists as SSDBGrid objects; any object for a
    // button). Notification is told of a change after every command.
    void SetControls(const rt::CollectionPtr& controls, const std::shared_ptr<KGUI_Notification>& Notification);
    // Both lists in add-item mode with the columns Name and Description; the selected list's Name
    // column can be edited.
    void Initialise();
    // The selection, in order (a copy).
    OP_ExpressionsPtr ExprList() const;
    // Fills both lists: FullList's fields not selected on the left, the selection on the right.
    void setExprList(const OP_ExpressionsPtr& data);
    void Disconnect();

    // The handler of the host's "cmd" button of that name (nothing for another name).
    std::shared_ptr<KGUI_MenuHandler> ButtonHandler(const QString& name) const;
    // The tip of a list ("lst" or "lst_Selected"): the description of the field of its current row.
    QString ToolTipText(const QString& listName) const;
    // The field of the current row of either list.
    QX_FieldPtr selField() const { return selField_; }

    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& command, const QString& tag) override;

    QString className() const override { return QStringLiteral("KGUI_SelectFields"); }
    const rt::MemberTable* memberTable() const override;

private:
    bool run(const QString& command);
    // The current row of the selected list from 0; -1 for none.
    int currentRow() const;
    void setCurrentRow(int row);
    QStringList highlightedNames(SSDBGrid& grid) const;
    QString nameAt(SSDBGrid& grid, const rt::Variant& bookmark) const;
    void rowChanged(SSDBGrid& grid, QString& tip);
    // A key typed on either list: Return or Space moves the rows it stands on with the command (as a
    // double click does), a letter jumps in the available list; a cell being edited keeps its keys.
    void listKey(SSDBGrid& grid, int& keyAscii, const QString& command);
    // The rows a key acts on become the highlighted ones.
    static void markKeyRows(SSDBGrid& grid);
    static bool editing(SSDBGrid& grid);
    void selectedCellEdit(int col, bool& cancel);
    OP_ExpressionPtr fieldCaptioned(const QString& text) const;

    std::shared_ptr<SSDBGrid> lstFields_;
    std::shared_ptr<SSDBGrid> lstFields_Selected_;
    std::vector<std::pair<QString, std::shared_ptr<KGUI_MenuHandler>>> menuHandlers_;
    std::shared_ptr<KGUI_Notification> notification_;
    std::vector<rt::Connection> connections_;
    OP_ExpressionsPtr exprList_;
    QX_FieldPtr selField_;
    QString lstTip_;
    QString selectedTip_;
};
