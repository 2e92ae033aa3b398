/*
 * Shared steps of the query rules: finding variables in database objects, checking a rule against
 * the dictionary, recording which fields depend on which, comparing a rule with an enquiry, and
 * writing SQL fragments for the answer. The functions keep no state of their own; dictionary,
 * relations, resources, rule set and database come from QX_LibGlobals. Names are compared without
 * case, through same for single names and folded names for sets. Several functions change what
 * they are given, above all the compute expressions of variables, so the order in which a rule
 * calls them matters.
 */
#include "datalib/engine/QX_RuleSupport.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QStringList>

namespace QX_RuleSupport {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }
QString fold(const QString& s) { return rt::Collection::foldedKey(s); }

// A null expression, or one without an argument list, gives null, so calls can be nested without
// checks in between.
OP_ExpressionPtr argument(const OP_ExpressionPtr& ex, int i)
{
    const OP_ExpressionsPtr args = ex ? ex->Arguments() : nullptr;
    return args ? args->item(i) : nullptr;
}

// A fixed clause carries its variable as argument 1 and its values as argument 2; null when
// argument 1 is not a variable.
OP_VariablePtr fixedVariable(const OP_ExpressionPtr& item) { return as<OP_Variable>(argument(item, 1)); }

bool isEntityVariable(const OP_VariablePtr& v)
{
    const QX_FieldPtr f = v ? v->Field() : nullptr;
    return f && f->IsEntity();
}

// Items that are not variables, such as operations, are dropped; the order of the rest is kept,
// and a null list gives an empty result.
QVector<OP_VariablePtr> plainVariables(const OP_ExpressionsPtr& list)
{
    QVector<OP_VariablePtr> out;
    if (list)
        for (const OP_ExpressionPtr& item : *list)
            if (auto v = as<OP_Variable>(item))
                out << v;
    return out;
}

QString dbName(const OP_VariablePtr& v) { return OP_Values::plainText(v->DBName()); }

// Tries the database name as key first and then compares variable names, so a variable whose
// database name is blank or unknown to the object is still found by its own name. The object's own
// variable is returned, not a copy: setting its compute expression changes the object.
OP_VariablePtr fieldFor(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v)
{
    const OP_ExpressionsPtr fields = object ? object->Fields() : nullptr;
    if (!fields || !v)
        return nullptr;
    if (!blank(v->DBName()))
        if (auto f = as<OP_Variable>(fields->item(dbName(v))))
            return f;
    for (const OP_ExpressionPtr& item : *fields)
        if (auto f = as<OP_Variable>(item); f && same(f->Name(), v->Name()))
            return f;
    return nullptr;
}

// Takes the getter and setter of one global relation, so the same code serves parents and
// dependencies. A relation made here is stored back at once, so that later callers add to the same
// one.
QX_RelatedPtr related(QX_RelatedPtr (*get)(), void (*set)(const QX_RelatedPtr&))
{
    QX_RelatedPtr r = get();
    if (!r) {
        r = QX_Related::create();
        set(r);
    }
    return r;
}

QSet<QString> namesOf(const QVector<OP_VariablePtr>& vars)
{
    QSet<QString> out;
    out.reserve(vars.size());
    for (const OP_VariablePtr& v : vars)
        out.insert(v->foldedName());
    return out;
}

// The key lookup alone is not enough, because a list may keep a variable under a key other than
// its name; the second pass compares the names themselves.
bool objectHas(const std::shared_ptr<DB_Object>& object, const QString& name)
{
    const OP_ExpressionsPtr fields = object ? object->Fields() : nullptr;
    if (!fields)
        return false;
    if (as<OP_Variable>(fields->item(name)))
        return true;
    for (const OP_ExpressionPtr& item : *fields)
        if (auto v = as<OP_Variable>(item); v && same(v->Name(), name))
            return true;
    return false;
}

// Makes the shared collection on first use and stores it, so that guards created later see the
// keys held by earlier ones.
rt::CollectionPtr resources()
{
    rt::CollectionPtr r = QX_LibGlobals::QX_Resources();
    if (!r) {
        r = rt::Collection::create();
        QX_LibGlobals::setQX_Resources(r);
    }
    return r;
}

bool endsTheEnquiry(const rt::RuntimeError& e) { return e.number() == rt::errCancelled || e.number() == 19000; }

// ---- The table rules ----------------------------------------------------------------------------------


rt::Variant rowValue(const rt::CollectionPtr& row, const char* column, bool required, const QString& source,
                     const QString& suffix)
{
    // A missing row is treated like a missing column: 10105 when the column is required, else
    // Empty. An error while reading is raised again as 10105 with the caller's source and suffix,
    // so the message can tell where it arose.
    const QString key = QLatin1String(column);
    if (!row || !row->Exists(key)) {
        if (required)
            rt::raise(10105, source, QStringLiteral("Attribute not found in the data model") + suffix);
        return rt::Variant();
    }
    try {
        return row->Item(rt::Variant(key));
    } catch (const rt::RuntimeError& e) {
        rt::raise(10105, source, e.description() + suffix);
    }
}

QString rowText(const rt::CollectionPtr& row, const char* column, const QString& source, const QString& suffix)
{
    const rt::Variant v = rowValue(row, column, true, source, suffix);
    try {
        // Nz comes first so that a Null column does not reach the text conversion as Null. The
        // column itself must exist, since rowValue is asked for it as required.
        return rt::Nz(v).toString().trimmed();
    } catch (const rt::RuntimeError& e) {
        rt::raise(10105, source, e.description() + suffix);
    }
}

bool rowFlag(const rt::CollectionPtr& row, const char* column, const QString& source, const QString& suffix)
{
    const rt::Variant v = rowValue(row, column, false, source, suffix);
    try {
        // A missing column, Null and Empty all count as false, and are sorted out before toBool is
        // asked to convert the value.
        return !v.isNull() && !v.isEmpty() && v.toBool();
    } catch (const rt::RuntimeError& e) {
        rt::raise(10105, source, e.description() + suffix);
    }
}

std::int32_t rowCost(const rt::CollectionPtr& row)
{
    // The cost is optional and this function does not insist on it: without a row, without the
    // column or with a value that cannot be read as a number, the result stays 0.
    const rt::Variant cost = row && row->Exists(QStringLiteral("Cost0")) ? row->Item(rt::Variant(QStringLiteral("Cost0"))) : rt::Variant();
    std::int32_t out = 0;
    if (cost.isNumber()) {
        rt::tryRun([&] { out = cost.toLong(); });
    } else if (cost.isString()) {
        bool ok = false;
        const double d = cost.toString().trimmed().toDouble(&ok);
        // The range is tested before the cast, because converting a double outside the 32-bit
        // range is undefined in C++. The cast drops the fraction: "12.9" gives 12, while "abc"
        // gives 0.
        if (ok && d >= -2147483648.0 && d <= 2147483647.0)
            out = std::int32_t(d);
    }
    return out;
}

// Raises 10100 for a blank name and for a name without an object, so a returned object is never
// null. A missing object collection is reported as an object not found.
std::shared_ptr<DB_Object> ruleObject(const QString& objectName, bool blankName, const QString& ruleName)
{
    if (blankName)
        rt::raise(10100, ruleName + QStringLiteral(".QX_QR_Table::Initialise"),
                  QStringLiteral("DBObject is blank for query rule ") + ruleName);
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects ? objects->item(objectName) : nullptr;
    if (!object)
        rt::raise(10100, QStringLiteral("QX_QR_Table::Initialise(") + ruleName + QLatin1Char(')'),
                  QStringLiteral("DBObject ") + objectName + QStringLiteral(" not found"));
    return object;
}

// Only the entities are searched, so a field of the dictionary that is not among them raises 10100
// as well. The result is never null.
QX_FieldPtr ruleEntity(const QString& entityName, const QString& ruleName)
{
    const QX_FieldsPtr entities = QX_LibGlobals::QX_Entities();
    const QX_FieldPtr entity = entities ? entities->item(entityName) : nullptr;
    if (!entity)
        rt::raise(10100, QStringLiteral("QX_QR_Table::Initialise(") + ruleName + QLatin1Char(')'),
                  entityName + QStringLiteral(" is not an entity name"));
    return entity;
}

// Stops at the first variable that fails. A null object skips the second test, which leaves only
// the check against the dictionary.
void checkRuleVariables(const QVector<OP_VariablePtr>& vars, const std::shared_ptr<DB_Object>& object,
                        const QString& objectName, const QString& source)
{
    for (const OP_VariablePtr& v : vars) {
        if (!v->Field())
            rt::raise(10210, source, QStringLiteral("Variable ") + v->Name() + QStringLiteral(" is not in data dictionary"));
        if (object && !objectHas(object, v->Name()))
            rt::raise(10211, source,
                      QStringLiteral("Variable ") + v->Name() +
                          QStringLiteral(" is in descript of the rule but not in underlying db object ") + objectName);
    }
}

// Of A, B, C with the name B the list becomes A, C, B. Only the first match is moved, and the
// function returns at once because the positions have changed under the loop.
bool moveLast(const OP_ExpressionsPtr& list, const QString& name)
{
    for (int i = 1; i <= list->Count(); ++i) {
        auto v = as<OP_Variable>(list->item(i));
        if (v && same(v->Name(), name)) {
            // The key has to be read before the removal; afterwards position i belongs to the next
            // item.
            const QString key = list->KeyAt(i);
            list->Remove(i);
            list->Add(v, key);
            return true;
        }
    }
    return false;
}

// Entity fields among the object's variables become parents of the entity; other fields are linked
// to it in both directions. For an entity Customer with the variables Country, an entity, and
// Phone, this gives Customer the parent Country, makes Customer depend on Phone and Phone on
// Customer. Variables without a dictionary field are passed over.
void registerEntityDependencies(const QX_FieldPtr& entity, const QVector<OP_VariablePtr>& objectVars)
{
    const QX_RelatedPtr parents = related(&QX_LibGlobals::QX_Parents, &QX_LibGlobals::setQX_Parents);
    const QX_RelatedPtr depends = related(&QX_LibGlobals::QX_Depends, &QX_LibGlobals::setQX_Depends);
    const QString name = entity->Name();
    const QX_FieldsPtr entityParents = parents->AddNew(name);
    const QX_FieldsPtr entityDepends = depends->AddNew(name);
    for (const OP_VariablePtr& v : objectVars) {
        const QX_FieldPtr f = v->Field();
        if (!f)
            continue;
        if (f->IsEntity()) {
            entityParents->Add(f, f->Name());
        } else {
            entityDepends->Add(f, f->Name());
            depends->AddNew(f->Name())->Add(entity, name);
        }
    }
}

// Records what the rule's data depend on and returns the entity named by a leading Details call,
// or null when there is none or the dictionary lacks it. It also extends availConstr, so callers
// must use that list after this call to see the entity's column.
QX_FieldPtr registerOwnDependencies(const OP_ExpressionsPtr& data, const QVector<OP_VariablePtr>& dataVars,
                                    const QVector<OP_VariablePtr>& constraints, const std::shared_ptr<DB_Object>& object,
                                    bool pcLink, const OP_ExpressionsPtr& availConstr)
{
    const QX_RelatedPtr parents = related(&QX_LibGlobals::QX_Parents, &QX_LibGlobals::setQX_Parents);
    const QX_RelatedPtr depends = related(&QX_LibGlobals::QX_Depends, &QX_LibGlobals::setQX_Depends);
    QX_FieldPtr detailsEntity;
    const OP_ExpressionPtr first = data->item(1);
    if (same(modOPLib::OP_FunctionName(first), QStringLiteral("Details"))) {
        const QString name = OP_Expression::textOf(argument(first, 2));
        const QX_FieldsPtr all = QX_LibGlobals::QX_Fields();
        detailsEntity = all ? all->item(name) : nullptr;
        if (detailsEntity) {
            for (const OP_VariablePtr& v : dataVars)
                depends->AddNew(v->Name())->Add(detailsEntity, detailsEntity->Name());
            // A copy is added, so that later changes to the constraint leave the object's own
            // variable alone.
            if (const OP_VariablePtr column = fieldFor(object, OP_Variable::create(name)))
                availConstr->Add(column->Copy(), column->Name());
        }
    }
    for (const OP_VariablePtr& v : dataVars) {
        // With a Details entity, other entities among the data get no dependencies from the
        // constraints; the entity itself and the plain variables do. Without one, every data
        // variable is linked.
        const bool linked = !detailsEntity || same(v->Name(), detailsEntity->Name()) || !isEntityVariable(v);
        if (!linked)
            continue;
        // Parents are recorded only when pcLink asks for it; dependencies are recorded in either
        // case.
        const QX_FieldsPtr ownParents = pcLink ? parents->AddNew(v->Name()) : nullptr;
        const QX_FieldsPtr ownDepends = depends->AddNew(v->Name());
        for (const OP_VariablePtr& c : constraints) {
            const QX_FieldPtr f = c->Field();
            // A variable that is both data and constraint is not made to depend on itself.
            if (!f || same(c->Name(), v->Name()))
                continue;
            ownDepends->Add(f, f->Name());
            if (ownParents)
                ownParents->Add(f, f->Name());
        }
    }
    return detailsEntity;
}

// Returns false at the first variable the rule fixes but the enquiry does not restrict; out may
// then already hold earlier entries and should not be read as complete. Clauses without a plain
// variable are skipped.
bool ownRestrictions(const OP_ExpressionsPtr& ownFixed, const OP_ExpressionsPtr& asked, QVector<OwnRestriction>& out)
{
    for (const OP_ExpressionPtr& own : *ownFixed) {
        const OP_VariablePtr v = fixedVariable(own);
        if (!v)
            continue;
        const OP_ExpressionPtr mine = asked->item(v->Name());
        if (!mine)
            return false;
        OwnRestriction r{v};
        rt::tryRun([&] {
            // Equality is tested as containment both ways. With the rule's own values 1, 2, 3 and
            // 1, 2 asked for, within is true and equal is false.
            r.within = modOPLib::OP_ListOfValuesContains(argument(own, 2), argument(mine, 2));
            r.equal = r.within && modOPLib::OP_ListOfValuesContains(argument(mine, 2), argument(own, 2));
        });
        out << r;
    }
    return true;
}

// One fully covered key is enough. With a key of Order and Line, the names order, line and price
// cover it, but order and price do not. The names must be folded, as namesOf gives them; only the
// plain variables of a key are looked at.
bool anyKeyCovered(const rt::CollectionPtr& uids, const QSet<QString>& names)
{
    if (!uids)
        return false;
    for (const rt::Variant& k : *uids) {
        auto key = k.isObject() ? k.as<OP_Expressions>() : nullptr;
        if (!key)
            continue;
        bool covered = true;
        for (const OP_VariablePtr& v : plainVariables(key))
            covered = covered && names.contains(v->foldedName());
        if (covered)
            return true;
    }
    return false;
}

// True when totals are asked for and an entity is among several answered columns. Any entity
// variable counts, not just the one passed in, which only has to exist; a single answered column
// never counts.
bool entityAmongTotals(const QX_FieldPtr& entity, bool aggregates, const OP_ExpressionsPtr& answered)
{
    if (!entity || !aggregates || answered->Count() <= 1)
        return false;
    for (const OP_ExpressionPtr& item : *answered)
        if (isEntityVariable(as<OP_Variable>(item)))
            return true;
    return false;
}

// Goes one level up only: parents of parents are not followed. The relation is read without being
// made, so before any parents are recorded the result is empty.
QSet<QString> parentNamesOf(const OP_ExpressionsPtr& availConstr)
{
    QSet<QString> out;
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    for (const OP_VariablePtr& a : plainVariables(availConstr)) {
        const QX_FieldPtr f = a->Field();
        const QX_FieldsPtr set = parents && f ? parents->item(f->Name()) : nullptr;
        if (set)
            for (const QX_FieldPtr& p : *set)
                if (p)
                    out.insert(fold(p->Name()));
    }
    return out;
}

OP_DescriptionPtr answerOf(const OP_DescriptionPtr& desc, const rt::CollectionPtr& coveredNames,
                           const OP_ExpressionsPtr& answered)
{
    // A shallow stand-in, so that forming the answer leaves the enquiry's own clauses as they are.
    const OP_DescriptionPtr shallow =
        OP_Description::create(desc->position(OP_Description::DataPos), desc->position(OP_Description::FixedPos),
                               desc->position(OP_Description::BreakByPos), desc->position(OP_Description::SortPos));
    OP_DescriptionPtr out = modOPLib::OP_FormAvailable(shallow, coveredNames);
    // Set after the answer is formed, so that its data are the columns really answered and not
    // those the enquiry asked for.
    out->setData(answered);
    return out;
}

// Adds the held break-down columns to fields and returns the conditions of the held fixed clauses
// joined by AND, without the word WHERE; the text is empty when no clause applies. Variables for
// which held says no are left out of both. The variables passed in are changed: City read from
// Contact gets the compute expression Contact.City.
QString readFromObject(const QString& T, const QVector<OP_VariablePtr>& byVars, const OP_ExpressionsPtr& fixedItems,
                       const std::function<bool(const QString&)>& held, const OP_ExpressionsPtr& fields)
{
    auto column = [&](const QString& name) { return DB_Object::sqlName(T) + QLatin1Char('.') + name; };
    for (const OP_VariablePtr& b : byVars) {
        if (!held(b->Name()))
            continue;
        b->setComputeExpr(column(b->Name()));
        fields->Add(b, dbName(b));
    }
    QStringList where;
    for (const OP_ExpressionPtr& item : *fixedItems) {
        const OP_VariablePtr v = fixedVariable(item);
        if (!v || !held(v->Name()))
            continue;
        // Must come before the SQL of the clause is taken on the next line, so that the condition
        // names the column of T.
        v->setComputeExpr(column(v->Name()));
        where << modOPLib::OP_GetSQL(item);
    }
    return where.join(QStringLiteral(" AND "));
}

// Leaves for the sub-enquiry what the rule does not break down itself: of Customer, Year and City,
// with the entity Customer and an own break-down by Year, only City remains. ownBreakBy must hold
// folded names.
OP_ExpressionsPtr subBreakDown(const QVector<OP_VariablePtr>& brokenBy, const QSet<QString>& ownBreakBy,
                               const QX_FieldPtr& entity)
{
    auto out = OP_Expressions::create();
    for (const OP_VariablePtr& b : brokenBy)
        if (!(entity && same(b->Name(), entity->Name())) && !ownBreakBy.contains(b->foldedName()))
            out->Add(b, b->Name());
    return out;
}

void removeName(QStringList& names, const QString& name)
{
    // Runs backwards so that a removal does not shift the names still to be tested; every match
    // goes, not just the first.
    for (int i = int(names.size()) - 1; i >= 0; --i)
        if (same(names[i], name))
            names.removeAt(i);
}

OP_VariablePtr variableNamed(const QVector<OP_VariablePtr>& vars, const QString& name)
{
    for (const OP_VariablePtr& v : vars)
        if (same(v->Name(), name))
            return v;
    return nullptr;
}

std::shared_ptr<DB_Object> joinableSubResult(const std::shared_ptr<DB_Object>& sub, const QVector<OP_VariablePtr>& vars,
                                             const QString& source)
{
    auto subJoin = std::dynamic_pointer_cast<DB_JoinInner>(sub);
    // Only a query or an inner join with a GROUP BY is turned into a table. Anything else is
    // returned as it is, and the variables keep their compute expressions.
    if (!std::dynamic_pointer_cast<DB_Query>(sub) && !(subJoin && !subJoin->groupClause().trimmed().isEmpty()))
        return sub;
    const DB_IDatabasePtr db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, source);
    const DB_ObjectPtr table = db->toDBObject(sub, QStringLiteral("DB_Table"), QString());
    if (!table)
        rt::raise(rt::errObjectNotSet, source);
    // The old expressions refer to the inside of the sub-result, so both the new table's field and
    // the caller's variable are pointed at the column of the new table. The variable is changed
    // even when the table has no matching field.
    for (const OP_VariablePtr& v : vars) {
        const QString expr = table->Name() + QLatin1Char('.') + dbName(v);
        if (const OP_VariablePtr f = fieldFor(table, v))
            f->setComputeExpr(expr);
        v->setComputeExpr(expr);
    }
    return table;
}

QString groupKey(const QVector<OP_VariablePtr>& listed, const ResultField& resultField, const OP_ExpressionsPtr& key)
{
    QStringList group;
    for (const OP_VariablePtr& v : listed) {
        const OP_VariablePtr f = resultField(v);
        // A variable without a result field counts as present and is so skipped.
        bool present = !f;
        // Fields are compared by identity, not by name, so resultField has to return the same
        // object each time for a repeat to be noticed.
        for (const OP_ExpressionPtr& k : *key)
            present = present || k == f;
        if (present)
            continue;
        key->AddFast(f);
        group << f->ComputeExpr();
    }
    return group.join(QStringLiteral(", "));
}

void entityKey(const QVector<OP_VariablePtr>& dataVars, const QX_FieldPtr& entity, const ResultField& resultField,
               const OP_ExpressionsPtr& key)
{
    if (!entity)
        return;
    for (const OP_VariablePtr& v : dataVars)
        if (same(v->Name(), entity->Name())) {
            if (const OP_VariablePtr f = resultField(v))
                key->AddFast(f);
            // Ends at the first variable named like the entity, whether or not it has a result
            // field.
            return;
        }
}

// Items other than ASC and DESC operations, and those whose second argument has no result field,
// are left out. DESC on T.Price followed by ASC on T.Name gives "T.Price DESC, T.Name", as
// ascending is the default order in SQL.
QString orderClause(const OP_ExpressionsPtr& sortItems, const ResultField& resultField)
{
    QStringList order;
    for (const OP_ExpressionPtr& item : *sortItems) {
        auto op = as<OP_Operation>(item);
        const QString direction = op ? op->FunctionName() : QString();
        const bool descending = same(direction, QStringLiteral("DESC"));
        if (!descending && !same(direction, QStringLiteral("ASC")))
            continue;
        auto v = as<OP_Variable>(argument(op, 2));
        const OP_VariablePtr f = v ? resultField(v) : nullptr;
        if (f)
            order << (descending ? f->ComputeExpr() + QStringLiteral(" DESC") : f->ComputeExpr());
    }
    return order.join(QStringLiteral(", "));
}

// ---- The rules that split an enquiry -----------------------------------------------------------------

OP_ExpressionPtr formulaBehind(const OP_ExpressionPtr& item)
{
    // A variable stands for the expression it carries; any other item is its own formula.
    if (auto v = as<OP_Variable>(item))
        return v->expr();
    return item;
}

bool isFunctionCall(const OP_ExpressionPtr& ex, const QString& name)
{
    auto op = as<OP_Operation>(ex);
    return op && op->Operator() == OP_Function && same(op->FunctionName(), name);
}

rt::CollectionPtr coveredConstraints(const OP_DescriptionPtr& desc)
{
    // A null description gives this empty collection, not null, so callers can search the result
    // directly.
    auto out = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!desc)
        return out;
    const OP_ExpressionsPtr vars = desc->Constraints();
    for (const OP_ExpressionPtr& item : *vars) {
        const QString key = OP_Expression::textOf(item);
        // Constraints with the same text are kept once, the first one winning. Copies are stored,
        // so work on the collection does not reach the description.
        if (!out->Exists(key))
            out->Add(rt::Variant(std::static_pointer_cast<rt::Object>(item->Copy())), key);
    }
    return out;
}

OP_DescriptionPtr copyWithData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data)
{
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    // The data list is copied too, so the new description does not share it with the caller; null
    // data become an empty list.
    copy->setData(data ? data->Copy() : OP_Expressions::create());
    return copy;
}

// Raises errObjectNotSet when no rule set is in place, so the functions below can call through the
// result without a test.
std::shared_ptr<QX_IQueryRule> wholeRuleSet(const QString& source)
{
    const std::shared_ptr<QX_IQueryRule> all = QX_LibGlobals::QX_Rule();
    if (!all)
        rt::raise(rt::errObjectNotSet, source);
    return all;
}

PlannerAnswer plannerAssess(const OP_DescriptionPtr& desc, const QString& source)
{
    PlannerAnswer a;
    wholeRuleSet(source)->AssessQuery(desc, a.out, a.quality, a.cost);
    // An unusable answer is brought to one form, no description and a quality of -100000, whatever
    // the rule set left in it. The cost is not reset.
    if (!a.usable()) {
        a.out.reset();
        a.quality = -100000;
    }
    return a;
}

// A missing database, a null object and a conversion without a result all raise errObjectNotSet
// with the caller's source, so the result is never null.
std::shared_ptr<DB_Object> convertedAs(const std::shared_ptr<DB_Object>& object, const QString& className, const QString& source)
{
    const DB_IDatabasePtr db = QX_LibGlobals::DB_Database();
    if (!db || !object)
        rt::raise(rt::errObjectNotSet, source);
    std::shared_ptr<DB_Object> converted = db->toDBObject(object, className, QString());
    if (!converted)
        rt::raise(rt::errObjectNotSet, source);
    return converted;
}

std::shared_ptr<DB_Object> plannedAs(const OP_DescriptionPtr& desc, const QString& className, const QString& source)
{
    // A translation that yields no object is caught by convertedAs, which raises for null.
    return convertedAs(wholeRuleSet(source)->TranslateQuery(desc), className, source);
}

// Gives an empty string when the object has no such variable, which callers must test before using
// it in SQL. The database name goes before the variable's own name, and an object without a name
// gives the bare column: City instead of Contact.City.
QString qualifiedColumn(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v)
{
    const OP_VariablePtr f = fieldFor(object, v);
    if (!f)
        return QString();
    const QString name = blank(f->DBName()) ? f->Name() : dbName(f);
    return object->Name().isEmpty() ? name : object->Name() + QLatin1Char('.') + name;
}

void traceStep(const std::shared_ptr<QX_ITracer>& tracer, const QString& action)
{
    // Tracing is optional; without a tracer the step passes unrecorded.
    if (tracer)
        tracer->setAction(action);
}

}  // namespace QX_RuleSupport
