/*
 * Starts a table rule with empty, non-null lists and drops kept plans when its online switch
 * flips.
 */
#include "datalib/engine/QX_TableRuleState.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"

QX_TableRuleState::QX_TableRuleState()
    : uids_(rt::Collection::create()), ownFixed_(OP_Expressions::create()), availConstr_(OP_Expressions::create())
{
}

void QX_TableRuleState::setOnline(bool v)
{
    // Setting the current value again keeps the plans.
    if (online_ != v)
        QX_LibGlobals::InvalidatePlans();
    online_ = v;
}
