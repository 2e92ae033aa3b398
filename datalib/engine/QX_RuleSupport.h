// Small helpers the query rules share: name comparison, blank test, the arguments of fixed items, the
// variables of a list, the field of a database object that stands for a variable, and for the rules
// that split an enquiry: the formula behind a data item, the constraints of an answer, and the
// conversions and planner calls they make.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class DB_Object;
class QX_IQueryRule;
class QX_ITracer;

namespace QX_RuleSupport {

template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& ex)
{
    return std::dynamic_pointer_cast<T>(ex);
}

bool same(const QString& a, const QString& b);
bool blank(const rt::Variant& v);
QString fold(const QString& s);
// The i-th (1-based) argument of an operation, or nothing.
OP_ExpressionPtr argument(const OP_ExpressionPtr& ex, int i);
// The variable a fixed item constrains (its first argument).
OP_VariablePtr fixedVariable(const OP_ExpressionPtr& item);
bool isEntityVariable(const OP_VariablePtr& v);
// The items of a list that are plain variables, in order; none for no list.
QVector<OP_VariablePtr> plainVariables(const OP_ExpressionsPtr& list);
QString dbName(const OP_VariablePtr& v);
// The field of a database object standing for a variable: under the variable's column name, else the
// first field of the same name.
OP_VariablePtr fieldFor(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v);
// The relation held by a global, created and installed when there is none yet.
QX_RelatedPtr related(QX_RelatedPtr (*get)(), void (*set)(const QX_RelatedPtr&));

// The formula a data item stands for: a variable's expression (nothing without one), any other item
// itself.
OP_ExpressionPtr formulaBehind(const OP_ExpressionPtr& item);
// True for a function item (operation of the Function operator) of that name, compared without case.
bool isFunctionCall(const OP_ExpressionPtr& ex, const QString& name);
// Copies of the constraint variables of an answer (its fixed and break-by variables) keyed by their
// text, the form OP_FormAvailable takes; an empty collection for no answer.
rt::CollectionPtr coveredConstraints(const OP_DescriptionPtr& desc);
// A copy of desc whose data list is the given items (copied).
OP_DescriptionPtr copyWithData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data);

// The whole rule set seen as one rule; raises 91 (source) when there is none.
std::shared_ptr<QX_IQueryRule> wholeRuleSet(const QString& source);
// The planner's assessment of desc: quality QX_CANNOT_DO and no answer when it cannot.
struct PlannerAnswer {
    OP_DescriptionPtr out;
    std::int32_t quality = -100000;
    std::int32_t cost = 100000;
    bool usable() const { return quality >= -99999 && out; }
};
PlannerAnswer plannerAssess(const OP_DescriptionPtr& desc, const QString& source);
// The planner's translation of desc converted by the database service into the class wanted
// ("DB_View", "DB_Table"); 91 when there is no service or nothing comes back.
std::shared_ptr<DB_Object> plannedAs(const OP_DescriptionPtr& desc, const QString& className, const QString& source);
std::shared_ptr<DB_Object> convertedAs(const std::shared_ptr<DB_Object>& object, const QString& className, const QString& source);
// The column of an object standing for v written as "object.column" (just the column for an object
// without a name); empty when the object has no such column.
QString qualifiedColumn(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v);
// Sets the action of a tracer that may be missing.
void traceStep(const std::shared_ptr<QX_ITracer>& tracer, const QString& action);

}  // namespace QX_RuleSupport
