// The logic of the group-by clause control: the chosen items of the field chooser are the clause.
#pragma once

#include "framework/clauses/Edit_FieldsClausePresenter.h"

class Edit_BreakByClausePresenter : public Edit_FieldsClausePresenter {
public:
    explicit Edit_BreakByClausePresenter(const rt::CollectionPtr& controls) : Edit_FieldsClausePresenter(controls) {}
    static std::shared_ptr<Edit_BreakByClausePresenter> create(const rt::CollectionPtr& controls)
    {
        return std::make_shared<Edit_BreakByClausePresenter>(controls);
    }

    // Written: the value's items become the chosen items (nothing changes nothing). Read: the chosen
    // items as an OP_List.
    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;

    QString className() const override { return QStringLiteral("Edit_BreakByClause"); }
};
