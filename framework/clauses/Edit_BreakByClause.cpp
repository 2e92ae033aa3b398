/*
 * Builds the group-by control: the presenter is made over the chooser's controls and then handed
 * to the base widget's attach.
 */
#include "framework/clauses/Edit_BreakByClause.h"
#include "framework/clauses/Edit_BreakByClausePresenter.h"

Edit_BreakByClause::Edit_BreakByClause(QWidget* parent)
    : Edit_FieldsClauseWidget(QStringLiteral("Edit_BreakByClause"), 120, parent)
{
    presenter_ = Edit_BreakByClausePresenter::create(chooserControls());
    attach(presenter_);
}
