/*
 * Passes an enquiry to the whole rule set after reducing it to the dictionary's fields other than
 * Month, Week and Year. Initialise builds that set of names, and AssessQuery and TranslateQuery
 * both apply it through withoutCalendar, so they work on the same reduced enquiry.
 */
#include "contacts/rules/QX_QR_NoMonth.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"

namespace Clientbook {

void QX_QR_NoMonth::Initialise(const rt::CollectionPtr& attr)
{
    (void)attr;
    // Stays empty when there is no dictionary.
    kept_ = rt::Collection::create(rt::Collection::Policy::Lenient);
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    for (const QX_FieldPtr& f : *fields) {
        if (!f)
            continue;
        const QString& n = f->Name();
        if (QX_RuleSupport::same(n, QStringLiteral("Month")) || QX_RuleSupport::same(n, QStringLiteral("Week"))
            || QX_RuleSupport::same(n, QStringLiteral("Year")))
            continue;
        ContactRuleSupport::addVariableNamed(kept_, n);
    }
}

OP_ExpressionsPtr QX_QR_NoMonth::Vars() const
{
    return ContactRuleSupport::oneVariable(QStringLiteral("__Nonsence"));
}

OP_DescriptionPtr QX_QR_NoMonth::withoutCalendar(const OP_DescriptionPtr& desc) const
{
    // An empty set stands in when Initialise has not run.
    return modOPLib::OP_FormAvailable(desc, kept_ ? kept_ : rt::Collection::create(rt::Collection::Policy::Lenient));
}

void QX_QR_NoMonth::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    // The whole rule set may come back to this rule during the call below. The name is then
    // already held, and the inner call refuses instead of recursing without end.
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld() || !desc)
        return;
    QX_RuleSupport::wholeRuleSet(QStringLiteral("QX_QR_NoMonth::QX_IQueryRule_AssessQuery"))
        ->AssessQuery(withoutCalendar(desc), descOut, quality, cost);
}

std::shared_ptr<DB_Object> QX_QR_NoMonth::TranslateQuery(const OP_DescriptionPtr& desc)
{
    return QX_RuleSupport::wholeRuleSet(QStringLiteral("QX_QR_NoMonth::QX_IQueryRule_TranslateQuery"))
        ->TranslateQuery(withoutCalendar(desc));
}

}  // namespace Clientbook
