#include "datalib/engine/QX_QR_Table.h"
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
    auto clauses = OP_Expressions::create();
    clauses->AddFast(d->position(OP_Description::FixedPos));
    clauses->AddFast(d->position(OP_Description::BreakByPos));
    return variablesOf(clauses);
}

// The rule's name is held in QX_Resources while it assesses or translates, so that planning further
// down the same extraction does not ask it again.
class RecursionGuard {
public:
    explicit RecursionGuard(const QString& name) : name_(name)
    {
        resources_ = QX_LibGlobals::QX_Resources();
        if (!resources_) {
            resources_ = rt::Collection::create();
            QX_LibGlobals::setQX_Resources(resources_);
        }
        held_ = resources_->Exists(name_);
        if (!held_)
            resources_->Add(rt::Variant(name_), name_);
    }
    ~RecursionGuard()
    {
        if (!held_)
            rt::tryRun([&] {
                if (resources_->Exists(name_))
                    resources_->Remove(rt::Variant(name_));
            });
    }
    // True when the rule was already at work further up.
    bool alreadyHeld() const { return held_; }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;

private:
    QString name_;
    rt::CollectionPtr resources_;
    bool held_ = false;
};

}  // namespace

QX_QR_Table::QX_QR_Table() : uids_(rt::Collection::create()), ownFixed_(OP_Expressions::create()),
                             availConstr_(OP_Expressions::create())
{
}

OP_ExpressionsPtr QX_QR_Table::Vars() const
{
    if (entity_ && dbObj_)
        return dbObj_->Fields();
    if (ownDesc_)
        return ownDesc_->Data();
    return dbObj_ ? dbObj_->Fields() : OP_Expressions::create();
}

bool QX_QR_Table::isObjectVariable(const QString& name) const
{
    const OP_ExpressionsPtr fields = dbObj_ ? dbObj_->Fields() : nullptr;
    if (!fields)
        return false;
    if (as<OP_Variable>(fields->item(name)))
        return true;
    for (const OP_ExpressionPtr& item : *fields)
        if (auto v = as<OP_Variable>(item); v && same(v->Name(), name))
            return true;
    return false;
}

// ---- Initialise -----------------------------------------------------------------------------------------

void QX_QR_Table::Initialise(const rt::CollectionPtr& attributes)
{
    online_ = true;
    const QString loadSource = QStringLiteral("QX_EntityDetails::Initialise(") + name_ + QLatin1Char(')');
    const QString ruleSource = name_ + QStringLiteral(".QX_QR_Table::Initialise");
    const QString objectSource = QStringLiteral("QX_QR_Table::Initialise(") + name_ + QLatin1Char(')');

    auto read = [&](const char* column, bool required) -> rt::Variant {
        const QString key = QLatin1String(column);
        if (!attributes || !attributes->Exists(key)) {
            if (required)
                rt::raise(10105, loadSource, QStringLiteral("Attribute not found in the data model"));
            return rt::Variant();
        }
        return attributes->Item(rt::Variant(key));
    };
    auto readText = [&](const char* column) {
        try {
            return rt::Nz(read(column, true)).toString().trimmed();
        } catch (const rt::RuntimeError& e) {
            if (e.number() == 10105)
                throw;
            rt::raise(10105, loadSource, e.description());
        }
    };

    const QString objectName = readText("DBObject");
    const QString entityName = readText("entity");
    const rt::Variant cost = read("Cost0", false);
    cost0_ = 0;
    if (cost.isNumber()) {
        rt::tryRun([&] { cost0_ = cost.toLong(); });
    } else if (cost.isString()) {
        bool ok = false;
        const double d = cost.toString().trimmed().toDouble(&ok);
        if (ok && d >= -2147483648.0 && d <= 2147483647.0)
            cost0_ = std::int32_t(d);
    }
    // PCLink is optional: a table without the column registers no parent links.
    pcLink_ = false;
    const rt::Variant link = read("PCLink", false);
    try {
        pcLink_ = !link.isNull() && !link.isEmpty() && link.toBool();
    } catch (const rt::RuntimeError& e) {
        rt::raise(10105, loadSource, e.description());
    }

    if (blank(rt::Variant(objectName)))
        rt::raise(10100, ruleSource, QStringLiteral("DBObject is blank for query rule ") + name_);
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    dbObj_ = objects ? objects->item(objectName) : nullptr;
    if (!dbObj_)
        rt::raise(10100, objectSource, QStringLiteral("DBObject ") + objectName + QStringLiteral(" not found"));
    uids_ = dbObj_->Uids();
    const OP_ExpressionsPtr fields = dbObj_->Fields();

    entity_.reset();
    entityFromColumn_ = false;
    if (!entityName.isEmpty()) {
        const QX_FieldsPtr entities = QX_LibGlobals::QX_Entities();
        entity_ = entities ? entities->item(entityName) : nullptr;
        if (!entity_)
            rt::raise(10100, objectSource, entityName + QStringLiteral(" is not an entity name"));
        if (!isObjectVariable(entity_->Name()))
            rt::raise(9767, QString(),
                      QStringLiteral("Underlying DB_Object ") + objectName + QStringLiteral(" does not have field ") + entityName);
        entityFromColumn_ = true;
    }

    const QString descript = readText("descript");
    if (entityName.isEmpty() && descript.isEmpty())
        rt::raise(9877, QString(), QStringLiteral("Both entity and descriptions are blank for query rule"));

    for (const OP_VariablePtr& v : plainVariables(fields))
        if (!v->Field())
            rt::raise(10210, ruleSource, QStringLiteral("Variable ") + v->Name() + QStringLiteral(" is not in data dictionary"));

    ownDesc_.reset();
    ownFixed_ = OP_Expressions::create();
    if (!descript.isEmpty()) {
        if (!entity_) {
            ownDesc_ = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(descript));
            if (!ownDesc_)
                rt::raise(rt::errTypeMismatch, ruleSource);
            auto check = [&](const OP_ExpressionsPtr& list) {
                for (const OP_VariablePtr& v : variablesOf(list)) {
                    if (!v->Field())
                        rt::raise(10210, ruleSource,
                                  QStringLiteral("Variable ") + v->Name() + QStringLiteral(" is not in data dictionary"));
                    if (!isObjectVariable(v->Name()))
                        rt::raise(10211, ruleSource,
                                  QStringLiteral("Variable ") + v->Name() +
                                      QStringLiteral(" is in descript of the rule but not in underlying db object ") + objectName);
                }
            };
            check(ownDesc_->Data());
            check(ownDesc_->BreakBy());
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

    if (cost0_ == 0)
        cost0_ = 10 * fields->Count();

    availConstr_ = fields->Copy();
    if (ownDesc_) {
        QSet<QString> named;
        for (const OP_VariablePtr& v : constraintsOf(ownDesc_))
            named.insert(fold(v->Name()));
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
    registerDependencies();
    providedNames_.clear();
    for (const OP_VariablePtr& v : variablesOf(ownDesc_ ? ownDesc_->Data() : Vars()))
        providedNames_.insert(fold(v->Name()));
}

void QX_QR_Table::registerDependencies()
{
    const QX_RelatedPtr parents = related(&QX_LibGlobals::QX_Parents, &QX_LibGlobals::setQX_Parents);
    const QX_RelatedPtr depends = related(&QX_LibGlobals::QX_Depends, &QX_LibGlobals::setQX_Depends);
    const QVector<OP_VariablePtr> objectVars = plainVariables(dbObj_->Fields());

    if (entity_ && entityFromColumn_) {
        const QString entity = entity_->Name();
        // The entity's own column is the last one joins are tried on.
        for (int i = 1; i <= availConstr_->Count(); ++i) {
            auto v = as<OP_Variable>(availConstr_->item(i));
            if (v && same(v->Name(), entity)) {
                availConstr_->Remove(i);
                availConstr_->Add(v, v->Name());
                break;
            }
        }
        const QX_FieldsPtr entityParents = parents->AddNew(entity);
        const QX_FieldsPtr entityDepends = depends->AddNew(entity);
        for (const OP_VariablePtr& v : objectVars) {
            const QX_FieldPtr f = v->Field();
            if (!f)
                continue;
            if (f->IsEntity()) {
                entityParents->Add(f, f->Name());
            } else {
                entityDepends->Add(f, f->Name());
                depends->AddNew(f->Name())->Add(entity_, entity);
            }
        }
        return;
    }
    if (!ownDesc_)
        return;

    const OP_ExpressionsPtr data = ownDesc_->Data();
    QX_FieldPtr detailsEntity;
    const OP_ExpressionPtr first = data->item(1);
    if (same(modOPLib::OP_FunctionName(first), QStringLiteral("Details"))) {
        const QString name = OP_Expression::textOf(argument(first, 2));
        const QX_FieldsPtr all = QX_LibGlobals::QX_Fields();
        detailsEntity = all ? all->item(name) : nullptr;
        entity_ = detailsEntity;
        if (detailsEntity) {
            for (const OP_VariablePtr& v : variablesOf(data))
                depends->AddNew(v->Name())->Add(detailsEntity, detailsEntity->Name());
            for (const OP_VariablePtr& v : objectVars)
                if (same(v->Name(), name)) {
                    availConstr_->Add(v->Copy(), v->Name());
                    break;
                }
        }
    }
    const QVector<OP_VariablePtr> constraints = constraintsOf(ownDesc_);
    for (const OP_VariablePtr& v : variablesOf(data)) {
        const bool linked = !detailsEntity || same(v->Name(), detailsEntity->Name()) || !isEntityVariable(v);
        if (!linked)
            continue;
        const QX_FieldsPtr ownParents = pcLink_ ? parents->AddNew(v->Name()) : nullptr;
        const QX_FieldsPtr ownDepends = depends->AddNew(v->Name());
        for (const OP_VariablePtr& c : constraints) {
            const QX_FieldPtr f = c->Field();
            if (!f || same(c->Name(), v->Name()))
                continue;
            ownDepends->Add(f, f->Name());
            if (ownParents)
                ownParents->Add(f, f->Name());
        }
    }
}

// ---- Assessment -------------------------------------------------------------------------------------------

bool QX_QR_Table::aggregates(const OP_DescriptionPtr& d) const
{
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
    for (const OP_ExpressionPtr& item : *fixedItems)
        if (auto v = fixedVariable(item); v && modOPLib::OP_IsSoleValue(argument(item, 2)))
            known.insert(fold(v->Name()));
    for (const rt::Variant& k : *uids_) {
        auto key = k.isObject() ? k.as<OP_Expressions>() : nullptr;
        if (!key)
            continue;
        bool covered = true;
        for (const OP_ExpressionPtr& item : *key) {
            auto v = as<OP_Variable>(item);
            if (v && !known.contains(fold(v->Name()))) {
                covered = false;
                break;
            }
        }
        if (covered)
            return false;
    }
    return true;
}

void QX_QR_Table::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                              std::int32_t& cost)
{
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = cost0_;
    if (!online_ || !desc || !dbObj_ || desc->Data()->Count() == 0)
        return;
    RecursionGuard guard(name_);
    if (guard.alreadyHeld())
        return;

    const OP_DescriptionPtr d = modOPLib::OP_ExpandDesc2(desc);
    const bool agg = aggregates(d);

    const QSet<QString>& provided = providedNames_;

    std::int32_t q = std::min(0, 1000 * (d->Data()->Count() - desc->Data()->Count()));
    auto answered = OP_Expressions::create();
    const OP_ExpressionsPtr dataItems = d->Data();
    for (const OP_ExpressionPtr& item : *dataItems) {
        auto v = as<OP_Variable>(item);
        bool ok = v && provided.contains(fold(v->Name()));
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
    if (answered->Count() == 0)
        return;
    if (entity_ && agg && answered->Count() > 1)
        for (const OP_ExpressionPtr& item : *answered)
            if (isEntityVariable(as<OP_Variable>(item)))
                return;

    // The rule's own restrictions: the enquiry must ask for values within them.
    const OP_ExpressionsPtr asked = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(d));
    QSet<QString> covered;
    for (const OP_ExpressionPtr& own : *ownFixed_) {
        const OP_VariablePtr v = fixedVariable(own);
        if (!v)
            continue;
        const OP_ExpressionPtr mine = asked->item(v->Name());
        if (!mine)
            return;
        bool within = false;
        rt::tryRun([&] { within = modOPLib::OP_ListOfValuesContains(argument(own, 2), argument(mine, 2)); });
        if (!within && isObjectVariable(v->Name()))
            return;
        covered.insert(fold(v->Name()));
    }

    cost = cost0_ + 100;
    QSet<QString> available;
    QSet<QString> parentNames;
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    for (const OP_VariablePtr& a : plainVariables(availConstr_)) {
        available.insert(fold(a->Name()));
        const QX_FieldPtr f = a->Field();
        const QX_FieldsPtr set = parents && f ? parents->item(f->Name()) : nullptr;
        if (set)
            for (const QX_FieldPtr& p : *set)
                if (p)
                    parentNames.insert(fold(p->Name()));
    }
    QSet<QString> brokenBy;
    for (const OP_VariablePtr& b : variablesOf(d->BreakBy()))
        brokenBy.insert(fold(b->Name()));

    auto coveredNames = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const OP_VariablePtr& c : constraintsOf(d)) {
        const QString key = fold(c->Name());
        bool ok = covered.contains(key) || available.contains(key) || parentNames.contains(key);
        if (!ok) {
            const OP_ExpressionPtr mine = asked->item(c->Name());
            const OP_ExpressionPtr own = ownFixed_->item(c->Name());
            ok = mine && own && !brokenBy.contains(key) && own->Equals(mine);
        }
        if (ok)
            coveredNames->Add(rt::Variant(c->Name()), c->Name());
        else
            q -= 100;
    }
    // A shallow stand-in, so that forming the answer leaves the enquiry's own clauses as they are.
    const OP_DescriptionPtr shallow =
        OP_Description::create(d->position(OP_Description::DataPos), d->position(OP_Description::FixedPos),
                               d->position(OP_Description::BreakByPos), d->position(OP_Description::SortPos));
    descOut = modOPLib::OP_FormAvailable(shallow, coveredNames);
    descOut->setData(answered);
    quality = q;
}

// ---- Translation -----------------------------------------------------------------------------------------

QString QX_QR_Table::aggregateOf(const OP_VariablePtr& v) const
{
    const QString method = v->AggrMethod().trimmed();
    if (same(method, QStringLiteral("SUM")))
        return QStringLiteral("SUM");
    if (same(method, QStringLiteral("AVG")))
        return QStringLiteral("AVG");
    rt::raise(9878, name_ + QStringLiteral(".QX_QR_Table::getAggrMethod"),
              QStringLiteral("Invalid aggr method specified for field ") + v->Name());
}

std::shared_ptr<DB_Object> QX_QR_Table::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_Table::TranslateQuery");
    if (!desc || !dbObj_)
        rt::raise(rt::errObjectNotSet, source);
    RecursionGuard guard(name_);
    if (guard.alreadyHeld())
        return nullptr;

    const OP_DescriptionPtr d = modOPLib::OP_ExpandDesc2(desc);
    const bool agg = aggregates(d);
    const QString T = dbObj_->Name();
    auto result = DB_JoinInner::create();
    result->fromItems()->Add(dbObj_, T);
    const OP_ExpressionsPtr fields = result->Fields();
    auto column = [&](const QString& name) { return T + QLatin1Char('.') + name; };

    const QVector<OP_VariablePtr> dataVars = plainVariables(d->Data());
    const QVector<OP_VariablePtr> byVars = plainVariables(d->BreakBy());
    for (const OP_VariablePtr& v : dataVars) {
        if (!isObjectVariable(v->Name()))
            rt::raise(11300, source,
                      agg ? QStringLiteral("Field ") + v->Name() + QStringLiteral(" is not in the underlying DB Object")
                          : QStringLiteral("Still cannot return field ") + v->Name());
        if (agg && !isEntityVariable(v))
            v->setComputeExpr(aggregateOf(v) + QLatin1Char('(') + column(v->Name()) + QLatin1Char(')'));
        else
            v->setComputeExpr(column(v->Name()));
        fields->Add(v, dbName(v));
    }
    for (const OP_VariablePtr& b : byVars) {
        if (!isObjectVariable(b->Name()))
            continue;
        b->setComputeExpr(column(b->Name()));
        fields->Add(b, dbName(b));
    }

    QStringList where;
    const OP_ExpressionsPtr fixedItems = modExpand::FixedOf(d);
    for (const OP_ExpressionPtr& item : *fixedItems) {
        const OP_VariablePtr v = fixedVariable(item);
        if (!v || !isObjectVariable(v->Name()))
            continue;
        v->setComputeExpr(column(v->Name()));
        where << modOPLib::OP_GetSQL(item);
    }
    result->setWhereClause(where.join(QStringLiteral(" AND ")));

    // Constraints the object does not hold are met by joining sub-results for its entities.
    QStringList remaining;
    for (const OP_VariablePtr& c : constraintsOf(d))
        if (!isObjectVariable(c->Name()))
            remaining << c->Name();
    auto leaves = [&](const QString& name) {
        for (int i = remaining.size() - 1; i >= 0; --i)
            if (same(remaining[i], name))
                remaining.removeAt(i);
    };
    if (!remaining.isEmpty()) {
        const OP_ExpressionsPtr subFixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(d));
        auto subBreakBy = OP_Expressions::create();
        QSet<QString> ownBreakBy;
        if (ownDesc_)
            for (const OP_VariablePtr& v : variablesOf(ownDesc_->BreakBy()))
                ownBreakBy.insert(fold(v->Name()));
        for (const OP_VariablePtr& b : variablesOf(d->BreakBy()))
            if (!(entity_ && same(b->Name(), entity_->Name())) && !ownBreakBy.contains(fold(b->Name())))
                subBreakBy->Add(b, b->Name());
        if (entity_)
            subFixed->Remove(entity_->Name());

        const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
        const QX_IQueryRulePtr planner = QX_LibGlobals::QX_Rule();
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
            if (!rt::tryRun([&] { planner->AssessQuery(sub, subOut, q, c); }))
                q = QX_CANNOT_DO;
            if (!QX_QueryRules::usable(q) || !subOut || subOut->Data()->Count() == 0)
                continue;
            DB_ObjectPtr S = planner->TranslateQuery(subOut);
            if (!S)
                continue;

            // A sub-result that totals rows is made a table once and joined as such.
            auto subJoin = std::dynamic_pointer_cast<DB_JoinInner>(S);
            if (std::dynamic_pointer_cast<DB_Query>(S) || (subJoin && !subJoin->groupClause().trimmed().isEmpty())) {
                const DB_IDatabasePtr db = QX_LibGlobals::DB_Database();
                if (!db)
                    rt::raise(rt::errObjectNotSet, source);
                S = db->toDBObject(S, QStringLiteral("DB_Table"), QString());
                if (!S)
                    rt::raise(rt::errObjectNotSet, source);
                QVector<OP_VariablePtr> subVars = plainVariables(subOut->Data());
                subVars += plainVariables(subOut->BreakBy());
                for (const OP_VariablePtr& v : subVars) {
                    const QString expr = S->Name() + QLatin1Char('.') + dbName(v);
                    if (const OP_VariablePtr f = fieldFor(S, v))
                        f->setComputeExpr(expr);
                    v->setComputeExpr(expr);
                }
            }
            auto columnOf = [&](const OP_VariablePtr& v) -> OP_ExpressionPtr {
                if (const OP_VariablePtr f = fieldFor(S, v))
                    return f;
                return v;
            };

            auto conditions = OP_Expressions::create();
            const OP_VariablePtr subFirst = as<OP_Variable>(subOut->Data()->item(1));
            conditions->AddFast(OP_Operation::create(OP_Equals, {a->Copy(), subFirst ? columnOf(subFirst) : subOut->Data()->item(1)}));
            for (const OP_VariablePtr& b : plainVariables(subOut->BreakBy())) {
                const OP_VariablePtr sField = fieldFor(S, b);
                if (!sField || same(b->Name(), a->Name()))
                    continue;
                OP_VariablePtr mine;
                for (const OP_ExpressionPtr& f : *fields)
                    if (auto fv = as<OP_Variable>(f); fv && same(fv->Name(), b->Name())) {
                        mine = fv;
                        break;
                    }
                if (mine) {
                    conditions->AddFast(OP_Operation::create(OP_Equals, {mine, sField}));
                    continue;
                }
                OP_VariablePtr asked;
                for (const OP_VariablePtr& v : dataVars + byVars)
                    if (same(v->Name(), b->Name())) {
                        asked = v;
                        break;
                    }
                if (asked) {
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
                if (bounded && subFixed->item(r) && !ownFixed_->item(r))
                    rt::raise(15205, QString(), QStringLiteral("Cannot report ") + desc->toString());
            }
        }
    }

    // Keys and grouping.
    auto key = OP_Expressions::create();
    auto resultField = [&](const OP_VariablePtr& v) -> OP_VariablePtr {
        auto f = as<OP_Variable>(fields->item(dbName(v)));
        return f ? f : fieldFor(result, v);
    };
    if (agg) {
        QStringList group;
        auto addKey = [&](const OP_VariablePtr& f) {
            if (!f)
                return;
            for (const OP_ExpressionPtr& k : *key)
                if (k == f)
                    return;
            key->AddFast(f);
            group << f->ComputeExpr();
        };
        for (const OP_VariablePtr& b : byVars)
            addKey(resultField(b));
        for (const OP_VariablePtr& v : dataVars)
            if (isEntityVariable(v))
                addKey(resultField(v));
        result->setGroupClause(group.join(QStringLiteral(", ")));
    } else if (entity_) {
        for (const OP_VariablePtr& v : dataVars)
            if (same(v->Name(), entity_->Name())) {
                if (auto f = resultField(v))
                    key->AddFast(f);
                break;
            }
    }
    result->Uids()->Add(rt::Variant(key));

    QStringList order;
    const OP_ExpressionsPtr sortItems = d->Sort();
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
    result->setOrderClause(order.join(QStringLiteral(", ")));
    return result;
}

const rt::MemberTable* QX_QR_Table::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = QX_QR_Table;
        t.property<R>("Name", [](R& s) { return rt::Variant(s.Name()); },
                      [](R& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<R>("Online", [](R& s) { return rt::Variant(s.Online()); },
                      [](R& s, const rt::Variant& v) { s.setOnline(v.toBool()); });
        t.property<R>("dbObj", [](R& s) { return s.dbObj() ? rt::Variant(s.dbObj()) : rt::Variant::nothing(); });
        t.property<R>("Uids", [](R& s) { return rt::Variant(s.Uids()); });
        t.method<R>("Initialise", [](R& s, rt::Args& a) {
            s.Initialise(a.value(0).as<rt::Collection>());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
