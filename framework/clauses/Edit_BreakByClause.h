// The user control "Orvo2.Edit_BreakByClause": the group-by clause on the field chooser's two lists;
// its logic is Edit_BreakByClausePresenter.
#pragma once

#include "framework/clauses/Edit_FieldsClauseWidget.h"

class Edit_BreakByClausePresenter;

class Edit_BreakByClause : public Edit_FieldsClauseWidget {
public:
    explicit Edit_BreakByClause(QWidget* parent = nullptr);

    const std::shared_ptr<Edit_BreakByClausePresenter>& presenter() const { return presenter_; }

private:
    std::shared_ptr<Edit_BreakByClausePresenter> presenter_;
};
