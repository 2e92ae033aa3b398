// What the data and group-by clause controls share: the field chooser (KGUI_SelectFields) over the
// control's lists "lst" and "lst_Selected" and its buttons, which tells the control's notification
// object of every change; the offer (DataDisplayed) as the chooser's full list; the tips of the
// current field; and Disconnect.
#pragma once

#include "framework/clauses/Edit_ClausePresenter.h"
#include "platform/runtime/Collection.h"
#include <QString>

class SSDBGrid;
class KGUI_SelectFields;

class Edit_FieldsClausePresenter : public Edit_ClausePresenter {
public:
    // controls: the control's children by name (the two lists as SSDBGrid objects, the chooser's
    // buttons as any object).
    explicit Edit_FieldsClausePresenter(const rt::CollectionPtr& controls);
    ~Edit_FieldsClausePresenter() override;

    const std::shared_ptr<KGUI_SelectFields>& chooser() const { return chooser_; }

    // Read: the full list as an OP_List. Written: the parent's font goes to both lists; an OP_List
    // becomes the full list and both lists are drawn again; anything else is ignored.
    OP_ExpressionPtr DataDisplayed() override;
    void setDataDisplayed(const OP_ExpressionPtr& value) override;

    // The tips (RTF) of the field of the current row.
    QString GetTips() const;
    // Releases the chooser and the notification object; errors ignored.
    void Disconnect();

    // A design-time text that nothing reads.
    QString ParamText;

    static const rt::MemberTable* fieldsTable();
    const rt::MemberTable* memberTable() const override { return fieldsTable(); }

protected:
    std::shared_ptr<KGUI_SelectFields> chooser_;
    std::shared_ptr<SSDBGrid> lst_;
    std::shared_ptr<SSDBGrid> lstSelected_;
};
