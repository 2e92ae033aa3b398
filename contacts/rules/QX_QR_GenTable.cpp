/*
 * Answers an enquiry with a materialised table. AssessQuery passes on the whole rule set's
 * assessment unchanged; TranslateQuery has the answer planned as a DB_Table and then points the
 * variables at its columns.
 */
#include "contacts/rules/QX_QR_GenTable.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

namespace Clientbook {

namespace {
const QString kGenTableNonsense = QStringLiteral("__Nonsence");
}

OP_ExpressionsPtr QX_QR_GenTable::Vars() const
{
    return ContactRuleSupport::oneVariable(kGenTableNonsense);
}

void QX_QR_GenTable::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                 std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    // The placeholder that Vars offers is refused here, before the rule set is asked about it.
    if (!desc || QX_RuleSupport::same(desc->Data()->toString(), kGenTableNonsense))
        return;
    QX_RuleSupport::wholeRuleSet(QStringLiteral("QX_QR_GenTable::QX_IQueryRule_AssessQuery"))
        ->AssessQuery(desc, descOut, quality, cost);
}

std::shared_ptr<DB_Object> QX_QR_GenTable::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_GenTable::QX_IQueryRule_TranslateQuery");
    const std::shared_ptr<DB_Object> table = QX_RuleSupport::plannedAs(desc, QStringLiteral("DB_Table"), source);
    // Gathers the variables of both the data and the break-by list; those of the fixed items are
    // not touched.
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(desc->Data(), vars, true, false);
    modOPLib::OP_GetListOfVariablesM(desc->BreakBy(), vars, true, false);
    const QString prefix = ContactRuleSupport::objectSqlName(table) + QLatin1Char('.');
    // For a table whose SQL name is T, a variable with the database name Num gets the expression
    // T.Num.
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(vars))
        v->setComputeExpr(prefix + QX_RuleSupport::dbName(v));
    return table;
}

}  // namespace Clientbook
