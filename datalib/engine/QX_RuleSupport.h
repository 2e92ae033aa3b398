// Small helpers the query rules share: name comparison, blank test, the arguments of fixed items, the
// variables of a list, the field of a database object that stands for a variable, the guards rules
// keep in QX_Resources; for the table rules the reading of their row, the dependencies they register
// and the parts of assessment and translation they have in common; and for the rules that split an
// enquiry: the formula behind a data item, the constraints of an answer, and the conversions and
// planner calls they make.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include <QSet>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

class DB_Object;
class QX_IQueryRule;
class QX_ITracer;
namespace rt {
class RuntimeError;
}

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
// The case-folded names of variables.
QSet<QString> namesOf(const QVector<OP_VariablePtr>& vars);
// True when the object has a column for the variable of that name (under that key or by name).
bool objectHas(const std::shared_ptr<DB_Object>& object, const QString& name);

// QX_Resources, created and installed when there is none yet.
rt::CollectionPtr resources();
// A user's stop and a broken connection end the whole enquiry; no rule treats them as "this way does
// not work".
bool endsTheEnquiry(const rt::RuntimeError& e);


// ---- The table rules' row, dependencies, assessment and translation ---------------------------------

// A column of a rule's row. A required column that is missing, and a value that cannot be read,
// raise 10105 (source) with the description followed by suffix.
rt::Variant rowValue(const rt::CollectionPtr& row, const char* column, bool required, const QString& source,
                     const QString& suffix);
// A required column as trimmed text (Null as empty).
QString rowText(const rt::CollectionPtr& row, const char* column, const QString& source, const QString& suffix);
// The optional PCLink flag: False when the row has no such column.
bool rowFlag(const rt::CollectionPtr& row, const char* column, const QString& source, const QString& suffix);
// The optional Cost0 column as a cost: 0 when missing or not a number in range.
std::int32_t rowCost(const rt::CollectionPtr& row);
// The dictionary object a rule reads: 10100 when the name is blank or the dictionary lacks it.
std::shared_ptr<DB_Object> ruleObject(const QString& objectName, bool blankName, const QString& ruleName);
// The entity a rule lists the rows of: 10100 when it is no entity.
QX_FieldPtr ruleEntity(const QString& entityName, const QString& ruleName);
// Each variable must be in the dictionary (10210) and, with an object, one of its columns (10211,
// naming the object as the rule's row does).
void checkRuleVariables(const QVector<OP_VariablePtr>& vars, const std::shared_ptr<DB_Object>& object,
                        const QString& objectName, const QString& source);


// The members a table rule publishes for late binding besides its own: Name, Online, Initialise.
template <class R>
void addTableRuleMembers(rt::MemberTable& t)
{
    t.property<R>("Name", [](R& s) { return rt::Variant(s.Name()); },
                  [](R& s, const rt::Variant& v) { s.setName(v.toString()); });
    t.property<R>("Online", [](R& s) { return rt::Variant(s.Online()); },
                  [](R& s, const rt::Variant& v) { s.setOnline(v.toBool()); });
    t.template method<R>("Initialise", [](R& s, rt::Args& a) {
        s.Initialise(a.value(0).template as<rt::Collection>());
        return rt::Variant();
    });
}
// Moves the first item named name to the end of the list under its key; false when there is none.
bool moveLast(const OP_ExpressionsPtr& list, const QString& name);
// An object holding the rows of an entity: its entity columns are the entity's parents, its other
// columns depend on the entity and the entity on them.
void registerEntityDependencies(const QX_FieldPtr& entity, const QVector<OP_VariablePtr>& objectVars);
// A rule's own enquiry: its data depend on its constraints (with pcLink they also have them as
// parents). A first data item "Details" names the entity whose rows the object lists: the data depend
// on it, its column joins the available constraints, and it is returned.
QX_FieldPtr registerOwnDependencies(const OP_ExpressionsPtr& data, const QVector<OP_VariablePtr>& dataVars,
                                    const QVector<OP_VariablePtr>& constraints, const std::shared_ptr<DB_Object>& object,
                                    bool pcLink, const OP_ExpressionsPtr& availConstr);

// The rule's own restrictions against the enquiry's normalised fixed items: per own item, whether the
// enquiry asks for values within it and whether for the same values. False when the enquiry does not
// restrict one of their variables at all.
struct OwnRestriction {
    OP_VariablePtr variable;
    bool within = false;
    bool equal = false;
};
bool ownRestrictions(const OP_ExpressionsPtr& ownFixed, const OP_ExpressionsPtr& asked, QVector<OwnRestriction>& out);
// True when all the variables of one of the unique keys are among the (case-folded) names.
bool anyKeyCovered(const rt::CollectionPtr& uids, const QSet<QString>& names);
// True when a result of totals would also deliver an entity column beside other columns.
bool entityAmongTotals(const QX_FieldPtr& entity, bool aggregates, const OP_ExpressionsPtr& answered);
// The names of the parents of the available constraint variables, case-folded.
QSet<QString> parentNamesOf(const OP_ExpressionsPtr& availConstr);
// The answer of an assessment: desc reduced to the covered constraints, with the answered data.
OP_DescriptionPtr answerOf(const OP_DescriptionPtr& desc, const rt::CollectionPtr& coveredNames,
                           const OP_ExpressionsPtr& answered);

// Reads from the object named T what it holds (held): the break-by variables become fields of the
// result, the fixed items on them the where clause it gives.
QString readFromObject(const QString& T, const QVector<OP_VariablePtr>& byVars, const OP_ExpressionsPtr& fixedItems,
                       const std::function<bool(const QString&)>& held, const OP_ExpressionsPtr& fields);
// The break-down a joined sub-result is asked for: the enquiry's, without the rule's entity and the
// rule's own break-down.
OP_ExpressionsPtr subBreakDown(const QVector<OP_VariablePtr>& brokenBy, const QSet<QString>& ownBreakBy,
                               const QX_FieldPtr& entity);
// Removes every occurrence of a name from a list of names (compared without case).
void removeName(QStringList& names, const QString& name);
// The first variable of a list with that name, or nothing.
OP_VariablePtr variableNamed(const QVector<OP_VariablePtr>& vars, const QString& name);
// A sub-result that totals rows (a query, or a grouped join) is made a table once, and the columns of
// vars are then read from it; any other sub-result is returned as it is. 91 (source) without service.
std::shared_ptr<DB_Object> joinableSubResult(const std::shared_ptr<DB_Object>& sub, const QVector<OP_VariablePtr>& vars,
                                             const QString& source);
// The field of the result that stands for a variable, or nothing.
using ResultField = std::function<OP_VariablePtr(const OP_VariablePtr&)>;
// The result's key of grouped rows: the fields of the listed variables, each once; gives the group
// clause.
QString groupKey(const QVector<OP_VariablePtr>& listed, const ResultField& resultField, const OP_ExpressionsPtr& key);
// The key of listed rows: the field of the entity's data variable, if any.
void entityKey(const QVector<OP_VariablePtr>& dataVars, const QX_FieldPtr& entity, const ResultField& resultField,
               const OP_ExpressionsPtr& key);
// The order clause of the sort items (ASC or DESC function items over a variable).
QString orderClause(const OP_ExpressionsPtr& sortItems, const ResultField& resultField);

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
