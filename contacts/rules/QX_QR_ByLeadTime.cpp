/*
 * Answers enquiries that filter or group by a lead time by wrapping an inner rule. Assessment
 * takes the lead times out of the enquiry, lets the inner rule judge the remainder and then puts
 * them back into its answer. Translation splits the enquiry the same way, has the inner rule
 * deliver a view broken down by both dates, and builds an outer statement that computes the lead
 * times from those dates and totals the data. The inner rule is made in the constructor and must
 * be initialised before it is used.
 */
#include "contacts/rules/QX_QR_ByLeadTime.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "contacts/rules/RuleDialect.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace Clientbook {

namespace {

const QString kLeadSaleDate = QStringLiteral("Sale_Date");
const QString kLeadComDate = QStringLiteral("has_Com_Date");

// The constraint variables of desc that are no lead times, as OP_FormAvailable takes them; removed
// tells whether any was left out.
rt::CollectionPtr leadTimeRemaining(const OP_DescriptionPtr& desc, bool& removed)
{
    // The caller's flag is reset first, so it speaks for this enquiry alone. A variable that is
    // both fixed and a break-down is listed once.
    removed = false;
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Constraints())) {
        if (QX_QR_ByLeadTime::IsLeadTime(v->Name())) {
            removed = true;
            continue;
        }
        if (!list->Exists(v->Name()))
            list->Add(rt::Variant(std::static_pointer_cast<rt::Object>(v->Copy())), v->Name());
    }
    return list;
}

}  // namespace

QX_QR_ByLeadTime::QX_QR_ByLeadTime()
{
    // A failure to create the component leaves inner_ null instead of ending the construction. The
    // other methods therefore test it: AssessQuery declines, Vars returns nothing, while
    // Initialise and TranslateQuery raise.
    rt::tryRun([&] {
        inner_ = std::dynamic_pointer_cast<QX_IQueryRule>(
            rt::ComponentRegistry::instance().create(QStringLiteral("Zant_Lib.QX_QR_Table2")));
    });
}

QString QX_QR_ByLeadTime::Name() const { return inner_ ? inner_->Name() : name_; }

void QX_QR_ByLeadTime::setName(const QString& v)
{
    // The name is stored here in either case, but Name() reads this copy only when there is no
    // inner rule.
    name_ = v;
    if (inner_)
        inner_->setName(v);
}

OP_ExpressionsPtr QX_QR_ByLeadTime::Vars() const { return inner_ ? inner_->Vars() : nullptr; }

bool QX_QR_ByLeadTime::IsLeadTime(const QString& name)
{
    // Only the prefix is tested, without regard to case: "leadtime_weeks" passes, "LeadTime"
    // without the underscore does not. The unit after the prefix is not checked here; the full
    // name is handed to the dialect's dateDifference.
    return name.startsWith(QLatin1String("LeadTime_"), Qt::CaseInsensitive);
}

QString QX_QR_ByLeadTime::getAggrMethod(const OP_VariablePtr& v)
{
    // A missing variable, a variable without a dictionary field and a blank method all end at MIN,
    // which still gives one value per group for a column that is not grouped.
    const QX_FieldPtr f = v ? v->Field() : nullptr;
    const QString method = f ? f->AggrMethod().trimmed() : QString();
    if (QX_RuleSupport::same(method, QStringLiteral("SUM")))
        return QStringLiteral("SUM");
    if (QX_RuleSupport::same(method, QStringLiteral("AVG")))
        return QStringLiteral("AVG");
    return QStringLiteral("MIN");
}

void QX_QR_ByLeadTime::Initialise(const rt::CollectionPtr& attr)
{
    if (!inner_)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_QR_ByLeadTime::QX_IQueryRule_Initialise"));
    // The inner rule is configured before the dictionary is looked at, so it is ready even when
    // there is no dictionary and no lead-time field can be registered.
    inner_->Initialise(attr);
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    const QX_RelatedPtr parents = QX_RuleSupport::related(&QX_LibGlobals::QX_Parents, &QX_LibGlobals::setQX_Parents);
    // A lead-time field that the dictionary lacks is passed over; the others are still registered.
    for (const char* name : {"LeadTime_Days", "LeadTime_Weeks", "LeadTime_Months"})
        if (const QX_FieldPtr f = fields->item(name))
            parents->AddNew(QStringLiteral("Sale"))->Add(f, f->Name());
}

void QX_QR_ByLeadTime::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                   std::int32_t& cost)
{
    // The answer starts as a refusal, so each early return below declines the enquiry.
    quality = QX_CANNOT_DO;
    if (!inner_ || !desc)
        return;
    bool removed = false;
    const rt::CollectionPtr remaining = leadTimeRemaining(desc, removed);
    // Lead times total the data items by name: only variables can be totalled.
    if (removed && !ContactRuleSupport::dataAreVariables(desc))
        return;
    // The inner rule is shown an enquiry limited to the remaining constraints. It is formed from a
    // copy, because the lead times are read from desc again below.
    inner_->AssessQuery(modOPLib::OP_FormAvailable(std::static_pointer_cast<OP_Description>(desc->Copy()), remaining),
                        descOut, quality, cost);
    // A quality below -99999 counts as a refusal, and nothing is added to the inner rule's answer
    // then.
    if (quality < -99999 || !descOut)
        return;
    // The fixed items are taken as they were asked, not normalised, so two bounds on
    // LeadTime_Days, such as at least 10 and at most 30, are both handed back. Without this step
    // the answer would not show that the lead times are covered.
    const OP_ExpressionsPtr asked = desc->Fixed();
    for (const OP_ExpressionPtr& item : *asked)
        if (const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item); v && IsLeadTime(v->Name()))
            descOut->Fixed()->AddFast(item);
    for (const OP_VariablePtr& b : QX_RuleSupport::plainVariables(desc->BreakBy()))
        if (IsLeadTime(b->Name()))
            descOut->BreakBy()->Add(b, b->Name());
}

std::shared_ptr<DB_Object> QX_QR_ByLeadTime::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_ByLeadTime::QX_IQueryRule_TranslateQuery");
    if (!inner_)
        rt::raise(rt::errObjectNotSet, source);
    bool removed = false;
    const rt::CollectionPtr remaining = leadTimeRemaining(desc, removed);
    // With no lead time among the constraints no outer statement is needed, and the inner rule's
    // object is returned as it is.
    if (!removed)
        return inner_->TranslateQuery(desc);

    const OP_DescriptionPtr innerDesc =
        modOPLib::OP_FormAvailable(std::static_pointer_cast<OP_Description>(desc->Copy()), remaining);
    // The break-down is rebuilt as a list of variables with both dates added, because the outer
    // statement can compute a lead time only from dates that the view returns. The inner rows are
    // thus finer than the answer and are totalled again outside.
    auto by = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(innerDesc->BreakBy(), by, false, false);
    const OP_VariablePtr saleDate = modOPLib::OP_FormVariable(kLeadSaleDate);
    const OP_VariablePtr comDate = modOPLib::OP_FormVariable(kLeadComDate);
    by->Add(saleDate, kLeadSaleDate);
    by->Add(comDate, kLeadComDate);
    innerDesc->setBreakBy(by);
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(innerDesc->Data())) {
        // Entity variables keep their column name, since the outer statement selects and groups
        // them under it rather than totalling them.
        if (QX_RuleSupport::isEntityVariable(v))
            continue;
        // Each other data column gets the suffix "a" inside the view, so the outer statement can
        // give the plain name to the total: a field Cost with method AVG becomes Costa inside and
        // AVG(Costa) AS Cost outside. The suffix must match the one written in the select list
        // below.
        const QString db = QX_RuleSupport::blank(v->DBName()) ? v->Name() : QX_RuleSupport::dbName(v);
        v->setDBName(rt::Variant(db + QLatin1Char('a')));
    }
    // Field names are assigned after the dates and suffixes are in place; the date columns are
    // read back from innerDesc only after this.
    modOPLib::OP_AssignFieldNames(innerDesc);

    // The outer statement needs a named source for its FROM, hence the conversion to a view.
    const std::shared_ptr<DB_Object> view =
        QX_RuleSupport::convertedAs(inner_->TranslateQuery(innerDesc), QStringLiteral("DB_View"), source);
    // The dates as the inner enquiry named them (the break-down may already have held them).
    const auto innerCom = std::dynamic_pointer_cast<OP_Variable>(innerDesc->BreakBy()->item(kLeadComDate));
    const auto innerSale = std::dynamic_pointer_cast<OP_Variable>(innerDesc->BreakBy()->item(kLeadSaleDate));
    const QString c = innerCom ? QX_RuleSupport::dbName(innerCom) : kLeadComDate;
    const QString s = innerSale ? QX_RuleSupport::dbName(innerSale) : kLeadSaleDate;
    const RuleDialect& dialect = RuleDialect::forType(QX_LibGlobals::DB_DatabaseType());

    QStringList conditions;
    // Only the lead-time items are turned into conditions here; the other fixed items went to the
    // inner rule with innerDesc.
    const OP_ExpressionsPtr normalised = modOPLib::OP_NormaliseFixed(desc->Fixed());
    for (const OP_ExpressionPtr& item : *normalised) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        if (!v || !IsLeadTime(v->Name()))
            continue;
        const OP_ExpressionPtr copy = item->Copy();
        const OP_VariablePtr cv = QX_RuleSupport::fixedVariable(copy);
        // The variable inside the copied item gets the date difference as its expression, so the
        // condition is rendered on the two date columns; the view has no lead-time column. Items
        // on LeadTime_Days and LeadTime_Weeks give two conditions joined by AND.
        cv->setComputeExpr(dialect.dateDifference(cv->Name(), c, s));
        conditions << modOPLib::OP_GetSQL(copy);
    }
    QString where = conditions.join(QStringLiteral(" AND "));
    if (!where.trimmed().isEmpty())
        where = QStringLiteral(" WHERE ") + where;

    // Output: the break-down first, then the data, each variable once.
    auto outputs = OP_Expressions::create();
    // Names are folded before they are stored and looked up, so a data item that differs from a
    // break-down only in case is still grouped and not totalled.
    QSet<QString> breakNames;
    for (const OP_VariablePtr& b : QX_RuleSupport::plainVariables(desc->BreakBy())) {
        auto copy = std::static_pointer_cast<OP_Variable>(b->Copy());
        if (IsLeadTime(copy->Name()))
            copy->setComputeExpr(dialect.dateDifference(copy->Name(), c, s));
        outputs->Add(copy, copy->Name());
        breakNames.insert(QX_RuleSupport::fold(copy->Name()));
    }
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data()))
        outputs->Add(v->Copy(), v->Name());

    QStringList selected;
    QStringList grouped;
    auto fields = OP_Expressions::create();
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(outputs)) {
        const QString db = QX_RuleSupport::dbName(v);
        if (breakNames.contains(QX_RuleSupport::fold(v->Name())) || QX_RuleSupport::isEntityVariable(v)) {
            // A column without an expression is selected by its plain name, a computed one with
            // AS. GROUP BY repeats the expression itself, as many SQL dialects do not accept a
            // select alias there.
            const QString expr = v->ComputeExpr().isEmpty() ? db : v->ComputeExpr();
            selected << (QX_RuleSupport::same(expr, db) ? db : expr + QStringLiteral(" AS ") + db);
            grouped << expr;
        } else {
            selected << getAggrMethod(v) + QLatin1Char('(') + db + QStringLiteral("a) AS ") + db;
        }
        fields->Add(v, db);
    }
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + ContactRuleSupport::objectSqlName(view) + where;
    const QString group = grouped.join(QStringLiteral(", "));
    // When nothing is grouped, for instance a plain total filtered on LeadTime_Days, the clause is
    // left out and the statement gives a single total row.
    if (!group.trimmed().isEmpty())
        sql += QStringLiteral(" GROUP BY ") + group;
    return ContactRuleSupport::queryOf(sql, fields, view, QString());
}

}  // namespace Clientbook
