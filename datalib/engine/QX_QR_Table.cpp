/*
 * Answers enquiries from a single database object, such as a table, that a row of rule attributes
 * names. Initialise has to run first: it loads the object, the entity or description, the rule's
 * own restrictions and the columns that constraints may use. AssessQuery then prices an enquiry
 * against that state and hands back the part the rule can answer, and TranslateQuery turns such a
 * part into a select on the object, totalling rows where needed. Constraints the object has no
 * column for are met by asking the planner for sub-results and joining them on the object's entity
 * columns. That can lead back to this rule, so both methods hold a guard on the rule's name and
 * decline when it is already held.
 */
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "common/Proc.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace {

using namespace QX_RuleSupport;

// The variables a list uses, each once (the first occurrence of a name), in order.
QVector<OP_VariablePtr> variablesOf(const OP_ExpressionsPtr& list)
{
    auto refs = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(list, refs, true, false);
    QVector<OP_VariablePtr> out;
    QSet<QString> seen;
    for (const OP_ExpressionPtr& item : *refs)
        if (auto v = as<OP_Variable>(item); v && !seen.contains(fold(v->Name()))) {
            seen.insert(fold(v->Name()));
            out << v;
        }
    return out;
}

// The variables of a description's fixed and break-by clauses, each once.
QVector<OP_VariablePtr> constraintsOf(const OP_DescriptionPtr& d)
{
    // The fixed clause goes in first, so a variable named in both clauses is represented by its
    // fixed occurrence.
    auto clauses = OP_Expressions::create();
    clauses->AddFast(d->position(OP_Description::FixedPos));
    clauses->AddFast(d->position(OP_Description::BreakByPos));
    return variablesOf(clauses);
}

}  // namespace

// With an entity, the object's whole field list is offered; otherwise the data clause of the
// rule's description. A rule with neither object nor description gives an empty list rather than
// null, so callers can loop over it.
OP_ExpressionsPtr QX_QR_Table::Vars() const
{
    if (entity_ && dbObj_)
        return dbObj_->Fields();
    if (ownDesc_)
        return ownDesc_->Data();
    return dbObj_ ? dbObj_->Fields() : OP_Expressions::create();
}

// ---- Initialise -----------------------------------------------------------------------------------------

void QX_QR_Table::Initialise(const rt::CollectionPtr& attributes)
{
    online_ = true;
    QX_LibGlobals::InvalidatePlans();  // a rule loaded again answers differently
    const QString loadSource = QStringLiteral("QX_EntityDetails::Initialise(") + name_ + QLatin1Char(')');
    const QString ruleSource = name_ + QStringLiteral(".QX_QR_Table::Initialise");

    const QString objectName = rowText(attributes, "DBObject", loadSource, QString());
    const QString entityName = rowText(attributes, "entity", loadSource, QString());
    cost0_ = rowCost(attributes);
    // PCLink is optional: a table without the column registers no parent links.
    pcLink_ = rowFlag(attributes, "PCLink", loadSource, QString());

    dbObj_ = ruleObject(objectName, blank(rt::Variant(objectName)), name_);
    uids_ = dbObj_->Uids();
    const OP_ExpressionsPtr fields = dbObj_->Fields();

    // Cleared so that a second load keeps nothing from the first. The flag tells an entity named
    // by the row from one that registerDependencies derives later from the description;
    // AssessQuery treats the two differently.
    entity_.reset();
    entityFromColumn_ = false;
    if (!entityName.isEmpty()) {
        entity_ = ruleEntity(entityName, name_);
        if (!isObjectVariable(entity_->Name()))
            rt::raise(9767, QString(),
                      QStringLiteral("Underlying DB_Object ") + objectName + QStringLiteral(" does not have field ") + entityName);
        entityFromColumn_ = true;
    }

    const QString descript = rowText(attributes, "descript", loadSource, QString());
    if (entityName.isEmpty() && descript.isEmpty())
        rt::raise(9877, QString(), QStringLiteral("Both entity and descriptions are blank for query rule"));
    checkRuleVariables(plainVariables(fields), nullptr, objectName, ruleSource);

    // ownFixed_ is an empty list when there are no restrictions, so later code can look names up
    // in it without a null check.
    ownDesc_.reset();
    ownFixed_ = OP_Expressions::create();
    if (!descript.isEmpty()) {
        // The text is read in one of two ways. Without an entity it is a full description with
        // data, fixed and break-by clauses. With an entity it is only a fixed clause introduced by
        // "@", because the data then comes from the object's fields.
        if (!entity_) {
            ownDesc_ = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(descript));
            if (!ownDesc_)
                rt::raise(rt::errTypeMismatch, ruleSource);
            // Data and break-by variables are checked against the object at load time, so a
            // misnamed column is reported here and not by a later enquiry. The fixed clause is not
            // checked.
            checkRuleVariables(variablesOf(ownDesc_->Data()), dbObj_, objectName, ruleSource);
            checkRuleVariables(variablesOf(ownDesc_->BreakBy()), dbObj_, objectName, ruleSource);
            ownFixed_ = modOPLib::OP_NormaliseFixed(ownDesc_->Fixed());
        } else {
            OP_Parse parser;
            parser.Initialise(descript);
            parser.NextItem(QStringLiteral("@"));
            OP_ExpressionPtr clause;
            if (!parser.FixedClause(clause) || !clause || !parser.NextItem(QString()))
                parser.ReportSyntaxError(QStringLiteral("End of statement expected"));
            ownFixed_ = modOPLib::OP_NormaliseFixed(clause->Arguments());
        }
    }

    // A cost of zero counts as not given and is replaced by 10 per field: an object with 12 fields
    // costs 120.
    if (cost0_ == 0)
        cost0_ = 10 * fields->Count();

    // This works on a copy, because the removals below must not shorten the object's own field
    // list. What stays is the set of columns that constraints can be put on: those named in the
    // description's fixed or break-by clause, or, without a description, the entity columns.
    availConstr_ = fields->Copy();
    if (ownDesc_) {
        QSet<QString> named;
        for (const OP_VariablePtr& v : constraintsOf(ownDesc_))
            named.insert(fold(v->Name()));
        // Positions count from 1, and the walk goes backwards so that a removal does not shift the
        // items still to be visited.
        for (int i = availConstr_->Count(); i >= 1; --i) {
            auto v = as<OP_Variable>(availConstr_->item(i));
            if (!v || !named.contains(fold(v->Name())))
                availConstr_->Remove(i);
        }
    } else {
        for (int i = availConstr_->Count(); i >= 1; --i)
            if (!isEntityVariable(as<OP_Variable>(availConstr_->item(i))))
                availConstr_->Remove(i);
    }
    // Needs availConstr_ complete, since it reorders that list or passes it on, and it may set
    // entity_.
    registerDependencies();
    // The folded names are kept so that AssessQuery need not rebuild them for each enquiry. The
    // description is consulted before Vars(), because Vars() returns all the object's fields as
    // soon as an entity has been derived.
    providedNames_.clear();
    for (const OP_VariablePtr& v : variablesOf(ownDesc_ ? ownDesc_->Data() : Vars()))
        providedNames_.insert(fold(v->Name()));
}

void QX_QR_Table::registerDependencies()
{
    if (entity_ && entityFromColumn_) {
        // The entity's own column is the last one joins are tried on.
        moveLast(availConstr_, entity_->Name());
        registerEntityDependencies(entity_, plainVariables(dbObj_->Fields()));
        return;
    }
    // entityFromColumn_ stays false here, which marks the entity as derived and not as a column
    // the rule may deliver as data.
    if (ownDesc_)
        entity_ = registerOwnDependencies(ownDesc_->Data(), variablesOf(ownDesc_->Data()), constraintsOf(ownDesc_), dbObj_,
                                          pcLink_, availConstr_);
}

// ---- Assessment -------------------------------------------------------------------------------------------

bool QX_QR_Table::aggregates(const OP_DescriptionPtr& d) const
{
    // Decides whether several object rows can fall into one result row. They cannot when the
    // enquiry pins down a whole unique key. With the key Account and Day, a break-down by Account
    // with Day fixed to one value reads single rows; without Day, the rows of an account must be
    // totalled. An object without unique keys is read row by row.
    if (!uids_ || uids_->Count() == 0)
        return false;
    QSet<QString> known;
    auto refs = OP_Expressions::create();
    modOPLib::OP_GetListOfVariables(d->position(OP_Description::DataPos), refs, true, false);
    modOPLib::OP_GetListOfVariables(d->position(OP_Description::BreakByPos), refs, true, false);
    for (const OP_ExpressionPtr& item : *refs)
        if (auto v = as<OP_Variable>(item))
            known.insert(fold(v->Name()));
    const OP_ExpressionsPtr fixedItems = modExpand::FixedOf(d);
    // Only a variable fixed to a sole value counts as known; one fixed to several values still
    // leaves several rows per group.
    for (const OP_ExpressionPtr& item : *fixedItems)
        if (auto v = fixedVariable(item); v && modOPLib::OP_IsSoleValue(argument(item, 2)))
            known.insert(fold(v->Name()));
    return !anyKeyCovered(uids_, known);
}

void QX_QR_Table::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                              std::int32_t& cost)
{
    // Refusal is set up first, so each early return below leaves no description and QX_CANNOT_DO.
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = cost0_;
    if (!online_ || !desc || !dbObj_ || desc->Data()->Count() == 0)
        return;
    // While this rule translates, it asks the planner about sub-enquiries, and the planner may ask
    // this rule again. Declining here ends that recursion.
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld())
        return;

    const OP_DescriptionPtr d = modOPLib::OP_ExpandDesc2(desc);
    const bool agg = aggregates(d);

    const QSet<QString>& provided = providedNames_;

    // Quality starts at 0 and only falls: 1000 for each data item lost in expansion, 1000 for each
    // item not answered and 100 for each constraint not covered. Three items asked and two left
    // after expansion start at -1000; extra items from expansion earn nothing. One unanswered item
    // and one uncovered constraint together cost 1100.
    std::int32_t q = std::min(0, 1000 * (d->Data()->Count() - desc->Data()->Count()));
    auto answered = OP_Expressions::create();
    const OP_ExpressionsPtr dataItems = d->Data();
    for (const OP_ExpressionPtr& item : *dataItems) {
        auto v = as<OP_Variable>(item);
        bool ok = v && provided.contains(fold(v->Name()));
        // A derived entity is not delivered as data. Other entity variables are turned down when
        // rows are totalled, as only the rule's own entity may stand beside totals.
        if (ok && entity_) {
            const bool isEntity = same(v->Name(), entity_->Name());
            if (isEntity && !entityFromColumn_)
                ok = false;
            else if (!isEntity && isEntityVariable(v) && agg)
                ok = false;
        }
        if (ok)
            answered->AddFast(item);
        else
            q -= 1000;
    }
    if (answered->Count() == 0 || entityAmongTotals(entity_, agg, answered))
        return;

    // The rule's own restrictions: the enquiry must ask for values within them.
    const OP_ExpressionsPtr asked = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(d));
    QSet<QString> covered;
    QVector<OwnRestriction> own;
    if (!ownRestrictions(ownFixed_, asked, own))
        return;
    // The rule holds only rows within its own restrictions. If the enquiry reaches outside one
    // whose variable is a column of the object, the rule refuses; otherwise the restriction's
    // variable counts as covered.
    for (const OwnRestriction& r : own) {
        if (!r.within && isObjectVariable(r.variable->Name()))
            return;
        covered.insert(fold(r.variable->Name()));
    }

    cost = cost0_ + 100;
    const QSet<QString> available = namesOf(plainVariables(availConstr_));
    // A constraint can be met by a column of the object or by a parent of one of its entities,
    // which TranslateQuery reaches through a join.
    const QSet<QString> parentNames = parentNamesOf(availConstr_);
    const QSet<QString> brokenBy = namesOf(variablesOf(d->BreakBy()));

    auto coveredNames = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const OP_VariablePtr& c : constraintsOf(d)) {
        const QString key = fold(c->Name());
        bool ok = covered.contains(key) || available.contains(key) || parentNames.contains(key);
        if (!ok) {
            // A variable the rule itself fixes to exactly the value asked for needs no column,
            // since all its rows meet it already. When the enquiry also breaks down by it, a
            // column has to be shown, so this does not count.
            const OP_ExpressionPtr mine = asked->item(c->Name());
            const OP_ExpressionPtr own = ownFixed_->item(c->Name());
            ok = mine && own && !brokenBy.contains(key) && own->Equals(mine);
        }
        if (ok)
            coveredNames->Add(rt::Variant(c->Name()), c->Name());
        else
            q -= 100;
    }
    // The answer carries just the answered items and the covered constraints; what was left out
    // shows only in the quality.
    descOut = answerOf(d, coveredNames, answered);
    quality = q;
}

// ---- Translation -----------------------------------------------------------------------------------------

QString QX_QR_Table::aggregateOf(const OP_VariablePtr& v) const
{
    // Only SUM and AVG are accepted, whatever their case or surrounding blanks. Any other method,
    // an empty one included, raises 9878.
    const QString method = v->AggrMethod().trimmed();
    if (same(method, QStringLiteral("SUM")))
        return QStringLiteral("SUM");
    if (same(method, QStringLiteral("AVG")))
        return QStringLiteral("AVG");
    rt::raise(9878, name_ + QStringLiteral(".QX_QR_Table::getAggrMethod"),
              QStringLiteral("Invalid aggr method specified for field ") + v->Name());
}

// Builds the select in steps that depend on each other: data columns, then the columns and
// conditions the object holds itself, then joins for the remaining constraints, and last the
// grouping, key and order, which look up columns in the finished field list. Returns null when
// this rule is already at work further up.
std::shared_ptr<DB_Object> QX_QR_Table::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_Table::TranslateQuery");
    if (!desc || !dbObj_)
        rt::raise(rt::errObjectNotSet, source);
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld())
        return nullptr;

    const OP_DescriptionPtr d = modOPLib::OP_ExpandDesc2(desc);
    const bool agg = aggregates(d);
    const QString T = dbObj_->Name();
    auto result = DB_JoinInner::create();
    result->fromItems()->Add(dbObj_, T);
    const OP_ExpressionsPtr fields = result->Fields();
    auto column = [&](const QString& name) { return DB_Object::sqlName(T) + QLatin1Char('.') + name; };

    const QVector<OP_VariablePtr> dataVars = plainVariables(d->Data());
    const QVector<OP_VariablePtr> byVars = plainVariables(d->BreakBy());
    for (const OP_VariablePtr& v : dataVars) {
        if (!isObjectVariable(v->Name()))
            rt::raise(11300, source,
                      agg ? QStringLiteral("Field ") + v->Name() + QStringLiteral(" is not in the underlying DB Object")
                          : QStringLiteral("Still cannot return field ") + v->Name());
        // In a totalled result the entity variables stay plain columns, because they become part
        // of the grouping below; everything else is wrapped in its aggregate, such as
        // SUM(T.Balance).
        if (agg && !isEntityVariable(v))
            v->setComputeExpr(aggregateOf(v) + QLatin1Char('(') + column(v->Name()) + QLatin1Char(')'));
        else
            v->setComputeExpr(column(v->Name()));
        fields->Add(v, dbName(v));
    }
    auto held = [&](const QString& name) { return isObjectVariable(name); };
    result->setWhereClause(readFromObject(T, byVars, modExpand::FixedOf(d), held, fields));

    // Constraints the object does not hold are met by joining sub-results for its entities.
    QStringList remaining;
    // These names are crossed off as joins deliver them. Whatever is left after the loop was met
    // by no join.
    for (const OP_VariablePtr& c : constraintsOf(d))
        if (!isObjectVariable(c->Name()))
            remaining << c->Name();
    auto leaves = [&](const QString& name) { removeName(remaining, name); };
    if (!remaining.isEmpty()) {
        const OP_ExpressionsPtr subFixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(d));
        const OP_ExpressionsPtr subBreakBy = subBreakDown(
            variablesOf(d->BreakBy()), ownDesc_ ? namesOf(variablesOf(ownDesc_->BreakBy())) : QSet<QString>(), entity_);
        if (entity_)
            subFixed->Remove(entity_->Name());
        QX_QueryRules::DropAppliedBoundary(subFixed, held);

        const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
        const QX_IQueryRulePtr planner = QX_LibGlobals::QX_Rule();
        // For example, an object has a column Account and the enquiry fixes Country, a parent of
        // Account. The sub-enquiry asks for Account with that Country, and joining on Account
        // keeps just the matching rows. Entities with no parent among the remaining names are
        // passed over. A row's own entity is tried last, because registerDependencies moved it to
        // the end.
        for (const OP_VariablePtr& a : plainVariables(availConstr_)) {
            if (remaining.isEmpty() || !planner)
                break;
            const QX_FieldPtr af = a->Field();
            if (!af || !af->IsEntity())
                continue;
            const QX_FieldsPtr aParents = parents ? parents->item(af->Name()) : nullptr;
            bool wanted = false;
            for (const QString& r : remaining)
                wanted = wanted || (aParents && aParents->item(r));
            if (!wanted)
                continue;

            const OP_DescriptionPtr sub =
                modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(a), subFixed, subBreakBy, nullptr);
            OP_DescriptionPtr subOut;
            std::int32_t q = QX_CANNOT_DO;
            std::int32_t c = QX_COST_MAX;
            // An error during assessment only means that this entity cannot help, so the next one
            // is tried. The quality is set again because the failed call may already have changed
            // it. Errors in the translation below do reach the caller.
            if (!rt::tryRun([&] { planner->AssessQuery(sub, subOut, q, c); }))
                q = QX_CANNOT_DO;
            if (!QX_QueryRules::usable(q) || !subOut || subOut->Data()->Count() == 0)
                continue;
            // Translates what the planner said it can answer, not what was asked; the constraints
            // crossed off afterwards come from the same description.
            DB_ObjectPtr S = planner->TranslateQuery(subOut);
            if (!S)
                continue;

            // A sub-result that totals rows is made a table once and joined as such.
            QVector<OP_VariablePtr> subVars = plainVariables(subOut->Data());
            subVars += plainVariables(subOut->BreakBy());
            S = joinableSubResult(S, subVars, source);
            auto columnOf = [&](const OP_VariablePtr& v) -> OP_ExpressionPtr {
                if (const OP_VariablePtr f = fieldFor(S, v))
                    return f;
                return v;
            };

            auto conditions = OP_Expressions::create();
            // The sub-enquiry asked for the entity alone, so its first data item is the column to
            // match with this object's.
            const OP_VariablePtr subFirst = as<OP_Variable>(subOut->Data()->item(1));
            conditions->AddFast(OP_Operation::create(OP_Equals, {a->Copy(), subFirst ? columnOf(subFirst) : subOut->Data()->item(1)}));
            // Break-down columns of the sub-result are either matched or taken over. If the result
            // already has the column, equality is added to the join, as otherwise each row would
            // pair with the sub-result's rows for every value. If the enquiry asks for it and the
            // result lacks it, it is added as an output column. The field list is read afresh each
            // time, so a column taken over from one join becomes a condition in the next.
            for (const OP_VariablePtr& b : plainVariables(subOut->BreakBy())) {
                const OP_VariablePtr sField = fieldFor(S, b);
                if (!sField || same(b->Name(), a->Name()))
                    continue;
                if (const OP_VariablePtr mine = variableNamed(plainVariables(fields), b->Name())) {
                    conditions->AddFast(OP_Operation::create(OP_Equals, {mine, sField}));
                    continue;
                }
                if (const OP_VariablePtr asked = variableNamed(dataVars + byVars, b->Name())) {
                    // A copy is renamed to the output name the enquiry expects, leaving the
                    // sub-result's own field unchanged.
                    auto copy = std::static_pointer_cast<OP_Variable>(sField->Copy());
                    copy->setDBName(asked->DBName());
                    fields->Add(copy, dbName(asked));
                    leaves(b->Name());
                }
            }
            result->JoinWith(S, conditions);
            for (const OP_VariablePtr& c2 : constraintsOf(subOut))
                leaves(c2->Name());
        }

        // The user's filter must hold on every row: a filter item that no join could apply fails.
        if (const OP_ExpressionsPtr boundary = QX_QueryRules::Boundary()) {
            for (const QString& r : remaining) {
                bool bounded = false;
                for (const OP_ExpressionPtr& item : *boundary)
                    if (auto v = fixedVariable(item); v && same(v->Name(), r))
                        bounded = true;
                // Raises only for a filter item that is still in the sub-enquiries' fixed list and
                // that the rule does not fix itself. Other leftover constraints pass without an
                // error.
                if (bounded && subFixed->item(r) && !ownFixed_->item(r))
                    rt::raise(15205, QString(), QStringLiteral("Cannot report ") + desc->toString());
            }
        }
    }

    // Keys and grouping.
    auto key = OP_Expressions::create();
    // Looks a variable up by its output name first and then by fieldFor, so that grouping, key and
    // order refer to columns the result really has.
    auto resultField = [&](const OP_VariablePtr& v) -> OP_VariablePtr {
        auto f = as<OP_Variable>(fields->item(dbName(v)));
        return f ? f : fieldFor(result, v);
    };
    // Rows are grouped by the break-by variables and by the entity variables among the data, the
    // ones left without an aggregate above. Data Account and Balance broken down by Day are
    // grouped by Day and Account, with Balance totalled.
    if (agg) {
        QVector<OP_VariablePtr> listed = byVars;
        for (const OP_VariablePtr& v : dataVars)
            if (isEntityVariable(v))
                listed << v;
        result->setGroupClause(groupKey(listed, resultField, key));
    } else {
        // Without totalling there is no group clause, and the key is built from the entity among
        // the data variables.
        entityKey(dataVars, entity_, resultField, key);
    }
    // The key is registered on the result because a rule reading it, as aggregates() does with
    // uids_, decides from the unique keys whether rows must be totalled.
    result->Uids()->Add(rt::Variant(key));

    result->setOrderClause(orderClause(d->Sort(), resultField));
    return result;
}

const rt::MemberTable* QX_QR_Table::memberTable() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = QX_QR_Table;
        addTableRuleMembers<R>(t);
        t.property<R>("dbObj", [](R& s) { return s.dbObj() ? rt::Variant(s.dbObj()) : rt::Variant::nothing(); });
        t.property<R>("Uids", [](R& s) { return rt::Variant(s.Uids()); });
        return t;
    }();
    return &table;
}
