/*
 * Carries the group-by clause between its host and the field chooser, out as an OP_List and in as
 * the value's arguments.
 */
#include "framework/clauses/Edit_BreakByClausePresenter.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "framework/views/KGUI_SelectFields.h"

OP_ExpressionPtr Edit_BreakByClausePresenter::DataSelected()
{
    return OP_Lib::OP_FormList(chooser_ ? chooser_->ExprList() : OP_Expressions::create());
}

void Edit_BreakByClausePresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    if (!value || !chooser_)
        return;
    // A value without arguments clears the chosen items.
    const OP_ExpressionsPtr items = value->Arguments();
    chooser_->setExprList(items ? items : OP_Expressions::create());
}
