/*
 * Computes sums over variables that the enquiry itself does not show. Expand turns the call into a
 * SUMM variable with the call kept in its formula, lending the dictionary a field of that name if
 * it has none. The rule methods find the call again through sumCall: AssessQuery asks the planner
 * about the summed expression, and TranslateQuery fetches it in finer detail as a view and groups
 * that view back to the enquiry's break-down with SUM.
 */
#include "datalib/engine/FN_Sum.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>
#include <QStringList>

using namespace QX_RuleSupport;

namespace {

const QString kSumm = QStringLiteral("SUMM");
// The key under which the loan is kept in the resources collection, which therefore holds one loan
// at a time.
const QString kLoanKey = QStringLiteral("Dictionary loan: SUMM");

// Takes a field lent to the dictionary out again when the extraction's scratch collection that holds
// it is released, so that the dictionary later enquiries see is the one that was loaded.
class DictionaryLoan : public rt::Object {
public:
    DictionaryLoan(const QX_FieldsPtr& fields, const QX_FieldPtr& field) : fields_(fields), field_(field) {}
    ~DictionaryLoan() override
    {
        // Guarded because an exception must not leave a destructor. The field is removed only if
        // the dictionary still holds this very object, so another field that has since taken the
        // name stays.
        rt::tryRun([&] {
            const QX_FieldsPtr fields = fields_.lock();
            const QX_FieldPtr field = field_.lock();
            if (fields && field && fields->item(field->Name()) == field)
                fields->Remove(rt::Variant(field->Name()));
        });
    }
    QString className() const override { return QStringLiteral("DictionaryLoan"); }

private:
    // Weak references: the loan keeps neither the dictionary nor the field alive, and does nothing
    // once either has gone.
    std::weak_ptr<QX_Fields> fields_;
    std::weak_ptr<QX_Field> field_;
};

// The sum call behind a data item: the variable's formula, or the formula of the variable it stands
// for; nothing when it is not a variable or not a sum.
OP_ExpressionPtr sumCall(const OP_ExpressionPtr& item)
{
    auto v = as<OP_Variable>(item);
    if (!v)
        return nullptr;
    // Expand delivers a variable whose formula is another variable whose formula is the call, so
    // one level of wrapping is looked through; a variable holding the call directly works too.
    OP_ExpressionPtr f = v->expr();
    if (auto inner = as<OP_Variable>(f))
        f = inner->expr();
    return isFunctionCall(f, QStringLiteral("sum")) ? f : nullptr;
}

// The summed expression: the call's arguments from the second to the one before the by-list.
OP_ExpressionsPtr summed(const OP_ExpressionPtr& call)
{
    // Argument 1 is the function itself and the last is the by-list. With three arguments the
    // range is 2 to 2, the summed expression alone.
    const OP_ExpressionsPtr args = call->Arguments();
    return modOPLib::OP_SubList(args, 2, args->Count() - 1);
}

}  // namespace

FN_Sum::FN_Sum() : vars_(OP_Expressions::create()) { vars_->Add(modOPLib::OP_FormVariable(kSumm), kSumm); }

OP_ExpressionsPtr FN_Sum::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    // Every sum column of an extraction is delivered under one pseudo-field.
    QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields) {
        fields = QX_Fields::create();
        QX_LibGlobals::setQX_Fields(fields);
    }
    QX_FieldPtr summ = fields->item(kSumm);
    // A SUMM field already in the dictionary is used as it stands and no loan is made, so it is
    // not taken out afterwards.
    if (!summ) {
        summ = QX_Field::create();
        summ->setName(kSumm);
        summ->setCaption(QStringLiteral("Summ"));
        summ->setAggrMethod(QStringLiteral("SUM"));
        summ->setDataType(6);
        summ->setVisible(true);
        fields->Add(summ, summ->Name());
        // The old loan must go before its key can be used again. Its destructor compares objects,
        // not names, so it cannot remove the field just added.
        const rt::CollectionPtr r = resources();
        if (r->Exists(kLoanKey))
            r->Remove(rt::Variant(kLoanKey));
        r->Add(rt::Variant(std::static_pointer_cast<rt::Object>(std::make_shared<DictionaryLoan>(fields, summ))), kLoanKey);
    }
    auto v = OP_Variable::create(kSumm);
    v->setCaption(modOPLib::OP_GetCaption(call));
    v->setFormat(QStringLiteral("0.0"));
    v->setField(summ);
    v->setExpr(call);
    // Copied while its formula is still the call, then pointed at v, which gives the two-level
    // form that sumCall unwraps. The same object goes into Aggr and the result, so the column
    // shown is the column fetched.
    auto fetched = std::static_pointer_cast<OP_Variable>(v->Copy());
    fetched->setExpr(v);
    Aggr->AddFast(fetched);
    auto out = OP_Expressions::create();
    out->AddFast(fetched);
    return out;
}

void FN_Sum::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                         std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    if (!desc || desc->Data()->Count() == 0)
        return;
    const OP_ExpressionPtr v = desc->Data()->item(1);
    const OP_ExpressionPtr call = sumCall(v);
    if (!call)
        return;
    descOut.reset();
    // One data item gives 0 and each further one takes off 1000, so three items give -2000.
    std::int32_t q = 1000 - 1000 * desc->Data()->Count();

    // The summed expression at the enquiry's own break-down.
    OP_ExpressionsPtr outputs;
    OP_ExpressionsPtr breakBy;
    OP_DescriptionPtr expanded;
    // The by-list plays no part here; only the summed expression is expanded and put to the
    // planner.
    modExpand::KGUI_ExpandDesc(copyWithData(desc, summed(call)), outputs, breakBy, expanded);
    const PlannerAnswer a = QX_RuleSupport::plannerAssess(expanded, QStringLiteral("FN_SUM::QX_IQueryRule_AssessQuery"));
    if (!a.usable())
        return;

    // Only the first data item is offered as a column, under the enquiry's own restrictions and
    // break-down, limited to the constraints that the planner's answer covers.
    const OP_DescriptionPtr column =
        modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(v), modExpand::FixedOf(desc), desc->BreakBy(), OP_Expressions::create());
    descOut = modOPLib::OP_FormAvailable(column, coveredConstraints(a.out));
    quality = q + a.quality;
    cost = a.cost + 100;
}

std::shared_ptr<DB_Object> FN_Sum::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("FN_SUM::QX_IQueryRule_TranslateQuery");
    // Done first, because dbName supplies the column names and aliases used below.
    modOPLib::OP_AssignFieldNames(desc);
    std::shared_ptr<DB_Query> result;
    for (const OP_ExpressionsPtr items = desc->Data(); const OP_ExpressionPtr& item : *items) {
        const OP_VariablePtr v = as<OP_Variable>(item);
        const OP_ExpressionPtr call = sumCall(v);
        if (!call)
            rt::raise(9899, source, QStringLiteral("Non-sum expression passed to the FN_SUM::TranslateQuery"));

        // The detail: the summed expression broken down by the enquiry's own break-down and the
        // variables summed over.
        auto breakBy = OP_Expressions::create();
        // The texts of the enquiry's own break-down, folded for comparison; with the set of
        // variables summed over, they decide below what becomes of each output.
        QSet<QString> own;
        for (const OP_VariablePtr& b : plainVariables(desc->BreakBy())) {
            breakBy->Add(b->Copy(), OP_Expression::textOf(b));
            own.insert(fold(OP_Expression::textOf(b)));
        }
        // Counted before the by-list is added, so that it tells whether the final query has
        // anything to group by.
        const int n = breakBy->Count();
        QSet<QString> over;
        const OP_ExpressionPtr last = argument(call, call->Arguments()->Count());
        OP_ExpressionsPtr byList = last ? last->Arguments() : nullptr;
        // A by-list of a single variable has no arguments of its own and is wrapped in a list.
        if (!byList)
            byList = modOPLib::OP_FormExpressions(last);
        for (const OP_ExpressionPtr& b : *byList) {
            breakBy->Add(b->Copy(), OP_Expression::textOf(b));
            over.insert(fold(OP_Expression::textOf(b)));
        }
        // For a sum of x over Customer in an enquiry by Region, the detail is x by Region and
        // Customer, and the final query adds it up by Region.
        const OP_DescriptionPtr detail = copyWithData(desc, summed(call));
        detail->setBreakBy(breakBy);
        OP_ExpressionsPtr outputs;
        OP_ExpressionsPtr breakByVars;
        OP_DescriptionPtr expanded;
        modExpand::KGUI_ExpandDesc(detail, outputs, breakByVars, expanded);
        // Asked for as a view so that the SQL can name it after FROM.
        const DB_ObjectPtr V = plannedAs(expanded, QStringLiteral("DB_View"), source);

        // The outputs read the view's columns.
        auto rebase = [&](const OP_ExpressionPtr& e) {
            // The variables are changed in place, so the SQL later formed from the expression
            // reads the view. One without a column in the view keeps its own SQL.
            auto refs = OP_Expressions::create();
            modOPLib::OP_GetListOfVariables(e, refs, true, false);
            for (const OP_ExpressionPtr& r : *refs)
                if (auto rv = as<OP_Variable>(r)) {
                    const QString col = qualifiedColumn(V, rv);
                    if (!col.isEmpty())
                        rv->setComputeExpr(col);
                }
        };
        auto query = DB_Query::create();
        QStringList select;
        QStringList group;
        for (const OP_ExpressionPtr& o : *outputs) {
            // Taken before rebase alters the variables, so that it compares with the texts
            // gathered above.
            const QString text = OP_Expression::textOf(o);
            rebase(o);
            // Tested before the by-list, so a variable that is in both remains a break-down
            // column.
            if (own.contains(fold(text))) {
                auto b = as<OP_Variable>(o);
                if (!b)
                    continue;
                query->Fields()->Add(b, dbName(b));
                select << b->ComputeExpr() + QStringLiteral(" AS ") + dbName(b);
                group << b->ComputeExpr();
            } else if (over.contains(fold(text))) {
                // Leaving these out of both SELECT and GROUP BY is what makes their rows fall
                // together into one sum.
                continue;
            } else {
                // In the finished query the sum is an ordinary column, so the formula and any
                // computed SQL of the variable are cleared.
                auto column = std::static_pointer_cast<OP_Variable>(v->Copy());
                column->setExpr(nullptr);
                column->setComputeExpr(QString());
                query->Fields()->Add(column, dbName(v));
                select << QStringLiteral("SUM(") + modOPLib::OP_GetSQL(o) + QStringLiteral(") AS ") + dbName(v);
            }
        }
        QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + V->Name();
        // Without a break-down the clause is left out, and SUM alone yields a single row for the
        // whole view.
        if (n > 0)
            sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
        query->setSql(sql);
        query->uses()->Add(V, V->Name());
        result = query;
    }
    return result;
}
