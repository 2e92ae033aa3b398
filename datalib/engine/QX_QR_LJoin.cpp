#include "datalib/engine/QX_QR_LJoin.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "common/Proc.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>
#include <algorithm>

namespace {

using QX_RuleSupport::argument;
using QX_RuleSupport::as;
using QX_RuleSupport::blank;
using QX_RuleSupport::dbName;
using QX_RuleSupport::endsTheEnquiry;
using QX_RuleSupport::fieldFor;
using QX_RuleSupport::fixedVariable;
using QX_RuleSupport::fold;
using QX_RuleSupport::isEntityVariable;
using QX_RuleSupport::namesOf;
using QX_RuleSupport::plainVariables;
using QX_RuleSupport::same;
using QX_RuleSupport::traceStep;

const QString kTranslateSource = QStringLiteral("QX_QR_LJoin::TranslateQuery");
const QString kDummy = QStringLiteral("ZuRez_Dummy");

void checkEvents()
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

QX_QueryRulesPtr ruleSet()
{
    if (auto set = std::dynamic_pointer_cast<QX_QueryRules>(QX_LibGlobals::QX_Rule()))
        return set;
    return QX_LibGlobals::QX_QueryRules();
}

bool isLeftJoinRule(const QX_IQueryRulePtr& rule)
{
    auto obj = std::dynamic_pointer_cast<rt::Object>(rule);
    return obj && same(obj->className(), QStringLiteral("QX_QR_LJoin"));
}

OP_DescriptionPtr copyOf(const OP_DescriptionPtr& d)
{
    return d ? std::static_pointer_cast<OP_Description>(d->Copy()) : nullptr;
}

bool hasDbName(const OP_ExpressionPtr& e)
{
    auto v = as<OP_Variable>(e);
    return v && !blank(v->DBName());
}

// Whether an item a rule answered is an item of the working list.
bool sameItem(const OP_ExpressionPtr& answered, const OP_ExpressionPtr& asked)
{
    const bool a = hasDbName(answered);
    const bool b = hasDbName(asked);
    if (a && b)
        return same(dbName(as<OP_Variable>(answered)), dbName(as<OP_Variable>(asked)));
    if (a || b || !answered || !asked || !answered->Equals(asked))
        return false;
    Proc::WriteLog(QStringLiteral("QX_QR_LJoin::PrepareData: request included expression other than variable or result "
                                  "reported was not a variable"));
    return true;
}

// The data items in planning order: items that are no variables, then entity variables the enquiry
// also breaks down by, then the other variables, those that more fields depend on first.
OP_ExpressionsPtr planningOrder(const OP_DescriptionPtr& desc)
{
    const OP_ExpressionsPtr data = desc->Data();
    QSet<QString> brokenBy;
    for (const OP_VariablePtr& b : plainVariables(desc->BreakBy()))
        brokenBy.insert(fold(b->Name()));
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();

    struct Item {
        int index;
        int weight;
    };
    QVector<int> others, entities;
    QVector<Item> rest;
    for (int i = 1; i <= data->Count(); ++i) {
        auto v = as<OP_Variable>(data->item(i));
        if (!v) {
            others << i;
        } else if (isEntityVariable(v) && brokenBy.contains(fold(v->Name()))) {
            entities << i;
        } else {
            const QX_FieldsPtr set = depends ? depends->item(v->Name()) : nullptr;
            rest.push_back({i, std::min(set ? set->Count() : 0, 300)});
        }
    }
    std::stable_sort(rest.begin(), rest.end(), [](const Item& x, const Item& y) { return x.weight > y.weight; });

    auto ordered = OP_Expressions::create();
    auto add = [&](int i) { ordered->Add(data->item(i), data->KeyAt(i)); };
    for (int i : others)
        add(i);
    for (int i : entities)
        add(i);
    for (const Item& item : rest)
        add(item.index);
    return ordered;
}

// The key under which an object holds a column: its database name, else its name.
QString columnKey(const OP_VariablePtr& v)
{
    const QString name = dbName(v);
    return name.isEmpty() ? v->Name() : name;
}

// A column of a joined object as a join condition names it.
OP_VariablePtr columnOf(const DB_ObjectPtr& object, const OP_VariablePtr& field)
{
    auto copy = std::static_pointer_cast<OP_Variable>(field->Copy());
    copy->setComputeExpr(DB_Object::sqlName(object->Name()) + QLatin1Char('.') + columnKey(field));
    return copy;
}

QString valueText(const OP_ExpressionPtr& item) { return OP_Expression::textOf(argument(item, 2)); }

// The values of a value side, a list giving its items.
QVector<OP_ExpressionPtr> valuesOf(const OP_ExpressionPtr& side)
{
    QVector<OP_ExpressionPtr> out;
    if (auto list = as<OP_List>(side)) {
        for (const OP_ExpressionPtr& v : *list->Arguments())
            out << v;
    } else if (side) {
        out << side;
    }
    return out;
}

DB_ObjectPtr dummyObject()
{
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    if (DB_ObjectPtr dummy = objects ? objects->item(kDummy) : nullptr)
        return dummy;
    auto dummy = DB_Object::create();
    dummy->setName(kDummy);
    return dummy;
}

}  // namespace

// What the parts of an enquiry give together: the grand totals as literals, the break-down and the
// fixed items of all parts.
struct QX_QR_LJoin::Assembly {
    OP_ExpressionsPtr scalars = OP_Expressions::create();  // keyed by database name
    bool scalarsAllNull = true;
    OP_ExpressionsPtr breakBy = OP_Expressions::create();  // keyed by variable name, first wins
    OP_ExpressionsPtr fixed;                               // keyed by variable name
};

QX_QR_LJoin::QX_QR_LJoin() : uids_(rt::Collection::create()) {}

void QX_QR_LJoin::Initialise(const rt::CollectionPtr& attr)
{
    (void)attr;
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    if (objects && !objects->item(kDummy)) {
        auto dummy = DB_Object::create();
        dummy->setName(kDummy);
        objects->Add(dummy, kDummy);
    }
}

// ---- Planning ---------------------------------------------------------------------------------------

std::optional<QX_QR_LJoin::Plan> QX_QR_LJoin::PreparePlan(const OP_DescriptionPtr& desc)
{
    if (!desc)
        return std::nullopt;
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QR_LJoin"), QStringLiteral("PreparePlan"), desc->toString());
    QX_ResourceGuard guard(desc->toString() + QStringLiteral(": ") + name_);
    if (guard.alreadyHeld())
        return std::nullopt;
    const QX_QueryRulesPtr rules = ruleSet();
    if (!rules)
        return std::nullopt;

    Plan plan;
    const OP_ExpressionsPtr remaining = planningOrder(desc);
    // The working enquiry has a list of its own, so that nothing a rule hands back shares the master.
    auto working = [&] {
        auto list = OP_Expressions::create();
        for (int i = 1; i <= remaining->Count(); ++i)
            list->Add(remaining->item(i), remaining->KeyAt(i));
        return modExpand::WithData(desc, list);
    };
    OP_DescriptionPtr work = working();
    while (remaining->Count() > 0) {
        OP_DescriptionPtr out;
        std::int32_t quality = QX_CANNOT_DO;
        std::int32_t cost = QX_COST_MAX;
        QX_IQueryRulePtr best;
        rules->FindBest(work, out, quality, cost, best, true);
        if (quality == QX_CANNOT_DO || !best || !out || out->Data()->Count() == 0)
            break;
        plan.entries.push_back({best, copyOf(out), quality, cost});
        plan.cost += cost + 100;

        int removed = 0;
        const QVector<OP_ExpressionPtr> answered = out->Data()->items();
        for (const OP_ExpressionPtr& item : answered)
            for (int i = remaining->Count(); i >= 1; --i)
                if (sameItem(item, remaining->item(i))) {
                    remaining->Remove(i);
                    ++removed;
                }
        // An answer that takes nothing off the list would be given again and again.
        if (remaining->Count() == 0 || removed == 0)
            break;
        work = working();
        checkEvents();
    }
    return plan;
}

void QX_QR_LJoin::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                              std::int32_t& cost)
{
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = 0;
    if (!desc || desc->Data()->Count() <= 1)
        return;
    const std::optional<Plan> plan = PreparePlan(desc);
    if (!plan)
        return;
    cost = plan->cost;
    if (plan->entries.isEmpty() || (plan->entries.size() == 1 && !isLeftJoinRule(plan->entries.front().rule)))
        return;

    QSet<QString> fixedByParts;
    auto coveredBy = OP_Expressions::create();
    for (const Entry& e : plan->entries) {
        const OP_ExpressionsPtr partFixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(e.out));
        for (const OP_ExpressionPtr& item : *partFixed)
            if (const OP_VariablePtr v = fixedVariable(item))
                fixedByParts.insert(fold(v->Name()));
        for (const OP_ExpressionPtr& b : *e.out->BreakBy())
            if (b)
                coveredBy->Add(b, OP_Expression::textOf(b));
    }
    auto coveredFixed = OP_Expressions::create();
    const OP_ExpressionsPtr askedFixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(desc));
    for (const OP_ExpressionPtr& item : *askedFixed)
        if (const OP_VariablePtr v = fixedVariable(item); v && fixedByParts.contains(fold(v->Name())))
            coveredFixed->Add(item, v->Name());

    const QSet<QString> byNames = namesOf(plainVariables(coveredBy));
    std::int32_t q = 0;
    for (const OP_VariablePtr& c : plainVariables(desc->Constraints()))
        if (!fixedByParts.contains(fold(c->Name())) && !byNames.contains(fold(c->Name())))
            q -= 100;
    quality = q;
    descOut = modOPLib::OP_FormDescription(desc->Data(), coveredFixed, coveredBy, nullptr);
}

// ---- Translation -------------------------------------------------------------------------------------

std::shared_ptr<DB_Object> QX_QR_LJoin::TranslateQuery(const OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, kTranslateSource);
    const auto tracer =
        QX_Lib::EnterTracer(QStringLiteral("QX_QR_LJoin"), QStringLiteral("QX_IQueryRule_TranslateQuery"), desc->toString());
    const std::optional<Plan> plan = PreparePlan(desc);
    if (!plan || plan->entries.isEmpty())
        return nullptr;
    traceStep(tracer, QStringLiteral("--- Rules selected: ---"));
    for (const Entry& e : plan->entries)
        traceStep(tracer, e.rule->Name() + QStringLiteral(": ") + e.out->toString());
    traceStep(tracer, QStringLiteral("-- end of rules list --"));

    const DB_IDatabasePtr db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, kTranslateSource);

    // The parts: grand totals are read now and kept as literals, the rest made tables.
    Assembly a;
    QVector<Part> parts;
    bool firstFixed = true;
    for (const Entry& e : plan->entries) {
        traceStep(tracer, QStringLiteral("Obtaining DBO for ") + e.out->toString());
        DB_ObjectPtr object = e.rule->TranslateQuery(e.out);
        if (!object)
            rt::raise(15205, QString(), QStringLiteral("Cannot report ") + e.out->toString());
        const QVector<OP_VariablePtr> byVars = plainVariables(e.out->BreakBy());
        bool entityData = false;
        for (const OP_VariablePtr& v : plainVariables(e.out->Data()))
            entityData = entityData || isEntityVariable(v);

        if (byVars.isEmpty() && !entityData) {
            const DB_ObjectPtr rsObject = db->OpenRecordSet(object, QStringLiteral("QX_RecordSet"));
            auto rs = std::dynamic_pointer_cast<QX_IRecordset>(rsObject);
            const bool row = rs && !rs->Eof();
            for (const OP_VariablePtr& v : plainVariables(e.out->Data())) {
                QString literal = QStringLiteral("NULL");
                const QX_DataMemberPtr member = row && rs->Fields() ? rs->Fields()->item(columnKey(v)) : nullptr;
                if (member && !member->Value().isNull()) {
                    const QX_FieldPtr f = member->Field() ? member->Field() : v->Field();
                    literal = member->Field() ? modOPLib::OP_DataMemberToSQL(member)
                                              : modOPLib::OP_WrapForSQL(f ? f->dataType() : 10, member->Value());
                }
                if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
                    a.scalarsAllNull = false;
                auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
                copy->setComputeExpr(literal);
                a.scalars->Add(copy, columnKey(v));
            }
        } else {
            if (!std::dynamic_pointer_cast<DB_Table>(object)) {
                object = db->toDBObject(object, QStringLiteral("DB_Table"), QString());
                if (!object)
                    rt::raise(rt::errObjectNotSet, kTranslateSource);
            }
            parts.push_back({e, object});
        }

        for (const OP_ExpressionPtr& b : *e.out->BreakBy())
            if (auto v = as<OP_Variable>(b))
                a.breakBy->Add(v, v->Name());
        // Fixed items: a variable the parts fix to different values is fixed to all of them.
        const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(modExpand::FixedOf(e.out));
        if (firstFixed) {
            a.fixed = OP_Expressions::create();
            for (const OP_ExpressionPtr& item : *fixed)
                if (const OP_VariablePtr v = fixedVariable(item))
                    a.fixed->Add(item->Copy(), v->Name());
            firstFixed = false;
            continue;
        }
        for (const OP_ExpressionPtr& item : *fixed) {
            const OP_VariablePtr v = fixedVariable(item);
            if (!v)
                continue;
            const OP_ExpressionPtr present = a.fixed->item(v->Name());
            if (!present) {
                a.fixed->Add(item->Copy(), v->Name());
                continue;
            }
            if (same(valueText(present), valueText(item)))
                continue;
            auto values = OP_Expressions::create();
            QSet<QString> seen;
            for (const OP_ExpressionPtr& side : {argument(present, 2), argument(item, 2)})
                for (const OP_ExpressionPtr& value : valuesOf(side))
                    if (!seen.contains(fold(OP_Expression::textOf(value)))) {
                        seen.insert(fold(OP_Expression::textOf(value)));
                        values->AddFast(value->Copy());
                    }
            const int at = [&] {
                for (int i = 1; i <= a.fixed->Count(); ++i)
                    if (a.fixed->item(i) == present)
                        return i;
                return 0;
            }();
            a.fixed->Remove(at);
            a.fixed->Add(modOPLib::OP_FormFixedItem(as<OP_Variable>(argument(present, 1)), OP_List::create(values)), v->Name());
        }
    }
    if (!a.fixed)
        a.fixed = OP_Expressions::create();

    // The grid: the break-by values every part is joined onto.
    DB_ObjectPtr grid;
    OP_DescriptionPtr gridDesc;
    int withBreakBy = 0;
    for (const Part& p : parts)
        if (!plainVariables(p.entry.out->BreakBy()).isEmpty())
            ++withBreakBy;
    if (withBreakBy >= 2 && a.breakBy->Count() > 0) {
        QVector<OP_VariablePtr> gridVars;
        QSet<QString> gridNames;
        for (const Part& p : parts) {
            const QSet<QString> data = namesOf(plainVariables(p.entry.out->Data()));
            for (const OP_VariablePtr& b : plainVariables(p.entry.out->BreakBy()))
                if (!data.contains(fold(b->Name())) && !gridNames.contains(fold(b->Name()))) {
                    gridNames.insert(fold(b->Name()));
                    gridVars << b;
                }
        }
        gridVars.erase(std::remove_if(gridVars.begin(), gridVars.end(),
                                      [&](const OP_VariablePtr& g) {
                                          int n = 0;
                                          for (const Part& p : parts)
                                              if (namesOf(plainVariables(p.entry.out->BreakBy())).contains(fold(g->Name())))
                                                  ++n;
                                          return n < 2;
                                      }),
                       gridVars.end());
        // A variable whose parents hold the one before it makes that one redundant.
        const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
        for (int i = 1; i < gridVars.size();) {
            const QX_FieldsPtr set = parents ? parents->item(gridVars[i]->Name()) : nullptr;
            if (set && set->item(gridVars[i - 1]->Name()))
                gridVars.removeAt(i - 1);
            else
                ++i;
        }
        auto gridData = OP_Expressions::create();
        for (const OP_VariablePtr& g : gridVars)
            gridData->Add(g->Copy(), g->Name());
        gridDesc = modOPLib::OP_FormDescription(gridData, modOPLib::OP_NormaliseFixed(a.fixed), a.breakBy, nullptr);

        // A part that delivers every other part's break-down is the grid itself.
        for (int k = 0; k < parts.size() && !grid; ++k) {
            const QSet<QString> data = namesOf(plainVariables(parts[k].entry.out->Data()));
            bool holds = true;
            for (int m = 0; m < parts.size() && holds; ++m) {
                if (m == k)
                    continue;
                const QVector<OP_VariablePtr> by = plainVariables(parts[m].entry.out->BreakBy());
                const QSet<QString> mData = namesOf(plainVariables(parts[m].entry.out->Data()));
                bool any = false;
                for (const OP_VariablePtr& b : by) {
                    const bool held = data.contains(fold(b->Name()));
                    any = any || held;
                    if (!held && !mData.contains(fold(b->Name())))
                        holds = false;
                }
                holds = holds && any;
            }
            if (holds) {
                grid = parts[k].object;
                parts.removeAt(k);
            }
        }

        if (!grid) {
            if (gridDesc->Equals(desc) || gridDesc->Data()->Count() == 0) {
                traceStep(tracer, QStringLiteral("Creating Cross-Join for Grid "));
            } else if (modGlobals::QXVersion() > 20105) {
                // The planner's grid, when it is cheap and whole; otherwise, or when anything from here
                // on fails, a full join of the parts.
                bool qualifies = false;
                std::shared_ptr<DB_JoinInner> result;
                try {
                    const QX_IQueryRulePtr planner = QX_LibGlobals::QX_Rule();
                    if (!planner)
                        rt::raise(rt::errObjectNotSet, kTranslateSource);
                    OP_DescriptionPtr gridOut;
                    std::int32_t q = QX_CANNOT_DO;
                    std::int32_t c = QX_COST_MAX;
                    planner->AssessQuery(gridDesc, gridOut, q, c);
                    qualifies = QX_QueryRules::usable(q) && c < 100 * int(parts.size()) && gridOut &&
                                gridOut->Data()->Count() >= gridDesc->Data()->Count();
                    if (qualifies) {
                        grid = planner->TranslateQuery(gridOut);
                        if (!grid)
                            rt::raise(15205, QString(), QStringLiteral("Cannot report ") + gridOut->toString());
                        if (!std::dynamic_pointer_cast<DB_Table>(grid) && !std::dynamic_pointer_cast<DB_View>(grid)) {
                            grid = db->toDBObject(grid, QStringLiteral("DB_Table"), QString());
                            if (!grid)
                                rt::raise(rt::errObjectNotSet, kTranslateSource);
                        }
                        result = leftJoin(desc, a, grid, parts);
                    }
                } catch (const rt::RuntimeError& e) {
                    if (endsTheEnquiry(e))
                        throw;
                    Proc::WriteLog(QStringLiteral("Error ocurred while building grid, we will attempt to build full join"));
                    qualifies = false;
                }
                if (qualifies)
                    return result;
                traceStep(tracer, QStringLiteral("Building full join"));
                return fullJoin(desc, a, parts);
            } else {
                grid = QX_LibGlobals::QX_Rule() ? QX_LibGlobals::QX_Rule()->TranslateQuery(gridDesc) : nullptr;
                if (!grid)
                    rt::raise(15205, QString(), QStringLiteral("Cannot report ") + gridDesc->toString());
                if (!std::dynamic_pointer_cast<DB_Table>(grid) && !std::dynamic_pointer_cast<DB_View>(grid)) {
                    grid = db->toDBObject(grid, QStringLiteral("DB_Table"), QString());
                    if (!grid)
                        rt::raise(rt::errObjectNotSet, kTranslateSource);
                }
            }
        }
    }
    traceStep(tracer, QStringLiteral("Constructing left join"));
    return leftJoin(desc, a, grid, parts);
}

namespace {

// The output columns of desc (break-by first, then data) that are not literals, each taken from the
// first object that holds its database name. dataFields receives those that stand for data items.
void addColumns(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& scalars, const QVector<DB_ObjectPtr>& objects,
                const OP_ExpressionsPtr& fields, QVector<OP_VariablePtr>* dataFields)
{
    QSet<const OP_Expression*> byItems;
    for (const OP_ExpressionPtr& b : *desc->BreakBy())
        byItems.insert(b.get());
    const OP_ExpressionsPtr outputs = modOPLib::OP_DescriptionOutputVariables(desc);
    for (const OP_ExpressionPtr& item : *outputs) {
        auto v = as<OP_Variable>(item);
        if (!v)
            rt::raise(13200, QStringLiteral("QX_QR_LJoin"),
                      QStringLiteral("Cannot report requested field ") + OP_Expression::textOf(item));
        const QString key = columnKey(v);
        if (scalars->ContainsKey(key) || fields->ContainsKey(key))
            continue;
        DB_ObjectPtr holder;
        for (const DB_ObjectPtr& o : objects)
            if (o && o->Fields()->ContainsKey(key)) {
                holder = o;
                break;
            }
        if (!holder)
            rt::raise(13200, QStringLiteral("QX_QR_LJoin"), QStringLiteral("Cannot report requested field ") + v->Name());
        auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
        copy->setComputeExpr(DB_Object::sqlName(holder->Name()) + QLatin1Char('.') + key);
        fields->Add(copy, key);
        if (dataFields && !byItems.contains(item.get()))
            dataFields->push_back(copy);
    }
}

void addScalars(const OP_ExpressionsPtr& scalars, const OP_ExpressionsPtr& fields)
{
    for (int i = 1; i <= scalars->Count(); ++i)
        fields->Add(scalars->item(i), scalars->KeyAt(i));
}

}  // namespace

std::shared_ptr<DB_JoinInner> QX_QR_LJoin::leftJoin(const OP_DescriptionPtr& desc, const Assembly& a,
                                                   const DB_ObjectPtr& grid, const QVector<Part>& parts)
{
    auto join = DB_JoinInner::create();
    join->setIsLeftJoin(grid != nullptr);
    QVector<DB_ObjectPtr> objects;
    if (grid)
        objects << grid;
    for (const Part& p : parts)
        objects << p.object;
    for (const DB_ObjectPtr& o : objects)
        join->fromItems()->Add(o, o->Name());

    QVector<OP_VariablePtr> dataFields;
    addColumns(desc, a.scalars, objects, join->Fields(), &dataFields);

    if (grid) {
        for (int i = 0; i < parts.size(); ++i) {
            const Part& p = parts[i];
            for (const OP_VariablePtr& b : plainVariables(p.entry.out->BreakBy())) {
                const OP_VariablePtr own = fieldFor(p.object, b);
                if (!own) {
                    const int n = p.entry.out->Data()->Count();
                    Proc::WriteLog(QStringLiteral("Rule #") + QString::number(i + 1) + QStringLiteral(", ") + p.entry.rule->Name()
                                   + QStringLiteral(" didn't report breakdown by ") + b->Name()
                                   + QStringLiteral(" as was expected for ") + p.entry.out->toString());
                    rt::raise(18898, kTranslateSource,
                              QStringLiteral("Cannot report on ") + modOPLib::OP_GetCaptionM(p.entry.out->Data())
                                  + QStringLiteral(" because ") + (n == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))
                                  + QStringLiteral(" not associated with ") + modOPLib::OP_GetCaption(b));
                }
                const OP_VariablePtr gridField = fieldFor(grid, b);
                if (!gridField)
                    continue;
                join->joinItems()->AddFast(
                    OP_Operation::create(OP_Equals, {columnOf(grid, gridField), columnOf(p.object, own)}));
            }
        }
    }

    // Rows in which every data item is null are left out, unless a grand total gives every row a value.
    if (a.scalarsAllNull && !dataFields.isEmpty()) {
        QStringList terms;
        for (const OP_VariablePtr& f : dataFields)
            terms << modOPLib::OP_GetSQL(f) + QStringLiteral(" IS NOT NULL");
        const QString clause = QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        join->setWhereClause(join->whereClause().isEmpty() ? clause : join->whereClause() + QStringLiteral(" AND ") + clause);
    }
    addScalars(a.scalars, join->Fields());
    if (join->fromItems()->Count() == 0)
        join->fromItems()->Add(dummyObject(), kDummy);
    return join;
}

DB_ObjectPtr QX_QR_LJoin::fullJoin(const OP_DescriptionPtr& desc, const Assembly& a, const QVector<Part>& parts)
{
    auto join = DB_FullJoin::create();
    const QVector<OP_VariablePtr> byList = plainVariables(desc->BreakBy());
    QVector<DB_ObjectPtr> objects;
    for (const Part& p : parts) {
        if (join->fromItems()->item(p.object->Name()))
            continue;
        join->fromItems()->Add(p.object, p.object->Name());
        objects << p.object;
        // One join column per break-by variable of the enquiry, or an empty place.
        const QSet<QString> own = namesOf(plainVariables(p.entry.out->BreakBy()));
        auto columns = OP_Expressions::create();
        for (const OP_VariablePtr& b : byList) {
            const OP_VariablePtr f = own.contains(fold(b->Name())) ? fieldFor(p.object, b) : nullptr;
            columns->AddFast(f ? columnOf(p.object, f) : nullptr);
        }
        join->joinItems()->Add(rt::Variant(columns));
    }
    addColumns(desc, a.scalars, objects, join->Fields(), nullptr);
    addScalars(a.scalars, join->Fields());
    if (join->fromItems()->Count() == 0)
        join->fromItems()->Add(dummyObject(), kDummy);
    return join;
}

const rt::MemberTable* QX_QR_LJoin::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = QX_QR_LJoin;
        t.property<R>("Name", [](R& s) { return rt::Variant(s.Name()); },
                      [](R& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<R>("dbObj", [](R& s) { return s.dbObj() ? rt::Variant(s.dbObj()) : rt::Variant::nothing(); },
                      [](R& s, const rt::Variant& v) { s.setDbObj(v.as<DB_Object>()); });
        t.property<R>("Uids", [](R& s) { return rt::Variant(s.Uids()); },
                      [](R& s, const rt::Variant& v) { s.setUids(v.as<rt::Collection>()); });
        t.method<R>("Initialise", [](R& s, rt::Args& a) {
            s.Initialise(a.value(0).as<rt::Collection>());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
