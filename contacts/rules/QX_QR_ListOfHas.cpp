/*
 * Answers an enquiry for a flag variable by asking the rule set for the variable behind it and
 * giving the result the flag's name. Initialise collects the flag names from the field dictionary
 * and must run first, since flagOf finds nothing without them. AssessQuery and TranslateQuery both
 * rewrite the enquiry through underlyingEnquiry, so what is assessed and what is translated ask
 * for the same values.
 */
#include "contacts/rules/QX_QR_ListOfHas.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

namespace Clientbook {

// The prefix is matched in any case and cut off by its length, 7 or 4: hasnot_Email gives Email. A
// bare prefix gives an empty string, which Initialise treats as no flag.
QString QX_QR_ListOfHas::UnderlyingName(const QString& flagName)
{
    if (flagName.startsWith(QLatin1String("HasNOT_"), Qt::CaseInsensitive))
        return flagName.mid(7);
    if (flagName.startsWith(QLatin1String("Has_"), Qt::CaseInsensitive))
        return flagName.mid(4);
    return QString();
}

void QX_QR_ListOfHas::Initialise(const rt::CollectionPtr& attr)
{
    (void)attr;
    // Created before the dictionary is looked up, so that without a dictionary Vars is an empty
    // list rather than null.
    vars_ = OP_Expressions::create();
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    for (const QX_FieldPtr& f : *fields)
        if (f && f->IsEntity() && !UnderlyingName(f->Name()).isEmpty())
            vars_->Add(modOPLib::OP_FormVariable(f->Name()), f->Name());
}

// The first flag among the data wins; further data items are not looked at here but lower the
// quality in AssessQuery.
OP_VariablePtr QX_QR_ListOfHas::flagOf(const OP_DescriptionPtr& desc) const
{
    if (!desc || !vars_)
        return nullptr;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data()))
        if (vars_->ContainsKey(v->Name()))
            return v;
    return nullptr;
}

OP_DescriptionPtr QX_QR_ListOfHas::underlyingEnquiry(const OP_DescriptionPtr& desc, const OP_VariablePtr& F,
                                                     const OP_VariablePtr& X, bool assign)
{
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    auto data = OP_Expressions::create();
    data->Add(X, X->Name());
    copy->setData(data);
    // Only TranslateQuery asks for this, as it must know the column name under which X appears in
    // the view.
    if (assign)
        modOPLib::OP_AssignFieldNames(copy);
    if (copy->Fixed()->Count() > 0) {
        const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(copy->Fixed());
        auto renamed = OP_Expressions::create();
        for (int i = 1; i <= fixed->Count(); ++i) {
            const OP_ExpressionPtr item = fixed->item(i);
            const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
            if (v && QX_RuleSupport::same(v->Name(), F->Name())) {
                // The item is copied before its first argument is swapped, so the caller's
                // restriction stays on the flag. A test of Has_Email against a value becomes the
                // same test of Email; other items keep their keys.
                const OP_ExpressionPtr moved = item->Copy();
                moved->Arguments()->Replace(1, X->Copy());
                renamed->Add(moved, X->Name());
            } else {
                renamed->Add(item, fixed->KeyAt(i));
            }
        }
        copy->setFixed(renamed);
    }
    return copy;
}

void QX_QR_ListOfHas::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                  std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    const OP_VariablePtr F = flagOf(desc);
    if (!F || !ContactRuleSupport::dataAreVariables(desc))
        return;
    const OP_VariablePtr X = modOPLib::OP_FormVariable(UnderlyingName(F->Name()));
    const bool hadFixed = desc->Fixed()->Count() > 0;
    const QX_RuleSupport::PlannerAnswer sub = QX_RuleSupport::plannerAssess(
        underlyingEnquiry(desc, F, X, false), QStringLiteral("QX_QR_ListOfHas::QX_IQueryRule_AssessQuery"));
    if (!sub.usable())
        return;
    // A single data item leaves the quality as it is. With three items, a quality of 50 becomes 50
    // - 3000 + 1000 = -1950.
    quality = sub.quality - 1000 * desc->Data()->Count() + 1000;
    cost = sub.cost;
    const rt::CollectionPtr covered = QX_RuleSupport::coveredConstraints(sub.out);
    // The rule set knows the restriction only under X's name. If it covers that one, the flag's
    // restriction is covered too and has to be reported under the flag's name.
    if (hadFixed && covered->Exists(X->Name()))
        ContactRuleSupport::addVariableNamed(covered, F->Name());
    descOut = modOPLib::OP_FormAvailable(desc, covered);
    // Only the flag is offered as data, even when the enquiry asked for more.
    descOut->setData(ContactRuleSupport::oneVariable(F->Name()));
    // The answer's flag keeps the enquiry's own column name.
    if (auto answered = std::dynamic_pointer_cast<OP_Variable>(descOut->Data()->item(1)))
        answered->setDBName(F->DBName());
}

std::shared_ptr<DB_Object> QX_QR_ListOfHas::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_ListOfHas::QX_IQueryRule_TranslateQuery");
    const OP_VariablePtr F = flagOf(desc);
    if (!F)
        return nullptr;
    const OP_VariablePtr X = modOPLib::OP_FormVariable(UnderlyingName(F->Name()));
    const OP_DescriptionPtr copy = underlyingEnquiry(desc, F, X, true);
    const auto assigned = std::dynamic_pointer_cast<OP_Variable>(copy->Data()->item(1));
    const QString xName = assigned ? QX_RuleSupport::dbName(assigned) : X->Name();

    const std::shared_ptr<DB_Object> view = QX_RuleSupport::plannedAs(copy, QStringLiteral("DB_View"), source);
    const QString fName = QX_RuleSupport::blank(F->DBName()) ? F->Name() : QX_RuleSupport::dbName(F);
    const OP_ExpressionsPtr fields = view->Fields();
    // Items are numbered from 1. The field that carries X's column is replaced by a variable with
    // the flag's name that reads the same column of the view.
    for (int i = 1; fields && i <= fields->Count(); ++i) {
        auto f = std::dynamic_pointer_cast<OP_Variable>(fields->item(i));
        if (!f || !QX_RuleSupport::same(QX_RuleSupport::dbName(f), xName))
            continue;
        auto flag = OP_Variable::create(F->Name());
        flag->setField(F->Field());
        flag->setDBName(rt::Variant(fName));
        flag->setComputeExpr(ContactRuleSupport::objectSqlName(view) + QLatin1Char('.') + xName);
        fields->Replace(i, flag);
    }
    // The field list must be changed before this conversion, so that the query is made from a view
    // that already shows the flag.
    const std::shared_ptr<DB_Object> query = QX_RuleSupport::convertedAs(view, QStringLiteral("DB_Query"), source);
    if (auto q = std::dynamic_pointer_cast<DB_Query>(query)) {
        // The query reads from the view, so the view is entered among the objects it uses; the
        // list is created when the query has none.
        if (!q->uses())
            q->setUses(DB_Objects::create());
        q->uses()->Add(view);
    }
    return query;
}

}  // namespace Clientbook
