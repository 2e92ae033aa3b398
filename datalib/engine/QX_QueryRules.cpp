/*
 * Holds a set of query rules and answers an enquiry by picking the rule that assesses it best,
 * then letting that rule translate it into a database object. BuildHash sorts the rules into
 * buckets by the variables they provide, plus a generic set for rules that name none; a search
 * looks at one bucket and the generic set, so it must run after rules change. The choice is kept
 * as a plan in the shared resources and assessed again before reuse. TranslateQuery also keeps a
 * copy of the translation on the plan. A user filter in the same resources bars answers that drop
 * one of its restrictions.
 */
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "common/Proc.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QPlan.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <typeinfo>

// A set built this way has no generic_ set until BuildHash runs. The buckets and the generic set
// are themselves such sets, which keeps them from nesting further.
QX_QueryRules::QX_QueryRules() : offline_(rt::Collection::create()) {}

QX_QueryRulesPtr QX_QueryRules::create(const QString& name)
{
    auto set = std::make_shared<QX_QueryRules>();
    set->name_ = name;
    set->generic_ = std::make_shared<QX_QueryRules>();
    return set;
}

// Turns a key or a 1-based position into a 0-based index, or -1 when nothing matches. In a set of
// three rules the number 3 gives 2, while 0 and 4 give -1. A string is looked up as a key even
// when it holds digits.
int QX_QueryRules::resolve(const rt::Variant& k) const
{
    if (k.isString())
        return rules_.indexOf(k.toString());
    if (k.isNumber() || k.isBool()) {
        const double d = k.toDouble();
        if (d >= 1 && d <= rules_.size())
            return int(k.toLong()) - 1;
    }
    return -1;
}

// The new rule joins rules_ only. A search reads the buckets and generic_, so the rule is not
// considered until BuildHash runs again.
QX_IQueryRulePtr QX_QueryRules::Add(const QX_IQueryRulePtr& objNewMember, const QString& sKey)
{
    if (!rules_.append(objNewMember, sKey))
        rt::raise(rt::errDuplicateKey, QStringLiteral("QX_QueryRules::Add"));
    QX_LibGlobals::InvalidatePlans();
    return objNewMember;
}

QX_IQueryRulePtr QX_QueryRules::itemOf(const rt::Variant& k) const
{
    const int i = resolve(k);
    return i < 0 ? nullptr : rules_.at(i);
}

QX_IQueryRulePtr QX_QueryRules::item(int index) const
{
    return index >= 1 && index <= rules_.size() ? rules_.at(index - 1) : nullptr;
}

QX_IQueryRulePtr QX_QueryRules::item(const QString& key) const
{
    const int i = rules_.indexOf(key);
    return i < 0 ? nullptr : rules_.at(i);
}

rt::Variant QX_QueryRules::item(const rt::Variant& index) const
{
    auto rule = std::dynamic_pointer_cast<rt::Object>(itemOf(index));
    return rule ? rt::Variant(rule) : rt::Variant::nothing();
}

// An unknown key or position is ignored. The buckets and generic_ hold their own references to the
// rule, so BuildHash has to follow for a search to stop finding it.
void QX_QueryRules::Remove(const rt::Variant& k)
{
    const int i = resolve(k);
    if (i >= 0) {
        rules_.removeAt(i);
        QX_LibGlobals::InvalidatePlans();
    }
}

void QX_QueryRules::setOffline(const rt::CollectionPtr& v)
{
    // Null becomes an empty collection because Online and translationSource use offline_ without a
    // null check.
    offline_ = v ? v : rt::Collection::create();
    QX_LibGlobals::InvalidatePlans();
}

bool QX_QueryRules::Online(const QString& ruleName) const { return !offline_->Exists(ruleName); }

// The list holds the names of rules set aside, so switching a rule on removes its name. When the
// state is already as asked, the early return spares the kept plans.
void QX_QueryRules::setOnline(const QString& ruleName, bool v)
{
    const bool listed = offline_->Exists(ruleName);
    if (v && listed)
        offline_->Remove(rt::Variant(ruleName));
    else if (!v && !listed)
        offline_->Add(rt::Variant(ruleName), ruleName);
    else
        return;
    QX_LibGlobals::InvalidatePlans();
}

// Rebuilds both lookups from rules_, in the order of rules_, which later decides ties between
// equally good rules. A rule that provides two variables is entered in two buckets.
void QX_QueryRules::BuildHash()
{
    QX_LibGlobals::InvalidatePlans();
    buckets_.clear();
    generic_ = std::make_shared<QX_QueryRules>();
    for (int i = 0; i < rules_.size(); ++i) {
        const QX_IQueryRulePtr& rule = rules_.at(i);
        if (!rule)
            continue;
        const QString name = rule->Name();
        const OP_ExpressionsPtr vars = rule->Vars();
        // No variable list at all means the rule cannot be filed under a name, so it is put where
        // each search will look. An empty list is different: such a rule lands in no bucket and
        // not in the generic set either.
        if (!vars) {
            generic_->rules_.append(rule, name);
            continue;
        }
        for (const OP_ExpressionPtr& v : *vars) {
            const QString key = OP_Expression::textOf(v);
            // The reference makes the lookup create the slot. Keys are case-folded here and in
            // bucket(), so both have to fold the same way; the bucket's own name keeps the
            // spelling met first.
            QX_QueryRulesPtr& b = buckets_[key.toCaseFolded()];
            if (!b) {
                b = std::make_shared<QX_QueryRules>();
                b->name_ = key;
            }
            b->rules_.append(rule, name);
        }
    }
}

QX_QueryRulesPtr QX_QueryRules::bucket(const QString& key) const { return buckets_.value(key.toCaseFolded()); }

namespace {

const QString kBoundaryKey = QStringLiteral("Boundary: userFilter");

template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& ex)
{
    return std::dynamic_pointer_cast<T>(ex);
}

// The name of the variable a fixed item restricts; empty for anything else.
QString fixedVariable(const OP_ExpressionPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    auto v = args ? as<OP_Variable>(args->item(1)) : nullptr;
    return v ? v->Name() : QString();
}

// An empty name would match an item that restricts no variable, since fixedVariable gives an empty
// string for it. Callers therefore rule out empty names first. The list itself must not be null.
bool fixesVariable(const OP_ExpressionsPtr& fixed, const QString& name)
{
    for (const OP_ExpressionPtr& item : *fixed)
        if (fixedVariable(item).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The bucket of an enquiry: its first data item (the expression behind a formula variable): a
// "Details" call by its entity, another call by the function's name, a variable by its name.
bool bucketKey(const OP_DescriptionPtr& desc, QString& key)
{
    // Reads the first data item, so the caller checks beforehand that there is one. Only one level
    // of formula is looked through: a variable whose formula is another variable is filed under
    // that second name.
    OP_ExpressionPtr first = desc->Data()->item(1);
    if (auto v = as<OP_Variable>(first); v && v->expr())
        first = v->expr();
    if (auto op = as<OP_Operation>(first); op && op->Operator() == OP_Function) {
        const QString name = op->FunctionName();
        // The entity is the second argument of a "Details" call. Using the function's name instead
        // would put the enquiries of all entities into one bucket.
        key = name.compare(QLatin1String("Details"), Qt::CaseInsensitive) == 0
                  ? OP_Expression::textOf(op->Arguments()->item(2))
                  : name;
        return true;
    }
    if (auto v = as<OP_Variable>(first)) {
        key = v->Name();
        return true;
    }
    // Anything else, such as an arithmetic operation, has no bucket, and the search falls back on
    // the generic rules alone.
    return false;
}

// "name=formula" of every variable of the enquiry that has a formula, joined by "; ".
QString formulasOf(const OP_DescriptionPtr& desc)
{
    // One list gathers the variables of all four positions, so a formula used only for sorting or
    // in a condition also tells two enquiries apart.
    auto vars = OP_Expressions::create();
    for (auto pos : {OP_Description::DataPos, OP_Description::FixedPos, OP_Description::BreakByPos,
                     OP_Description::SortPos})
        modOPLib::OP_GetListOfVariables(desc->position(pos), vars, true, false);
    QStringList parts;
    for (const OP_ExpressionPtr& e : vars->items())
        if (auto v = as<OP_Variable>(e); v && v->expr())
            parts << v->Name() + QLatin1Char('=') + v->expr()->toString();
    return parts.join(QStringLiteral("; "));
}

int dataCount(const OP_DescriptionPtr& d) { return d ? d->Data()->Count() : 0; }

// Partial answers: the 1000 per unanswered data item is given back and 50 charged as cost instead.
void adjustPartial(const OP_DescriptionPtr& desc, const OP_DescriptionPtr& out, std::int32_t& quality,
                   std::int32_t& cost)
{
    // With five items asked and three answered, missing is 2: quality rises by 2000 and cost by
    // 100. A null answer counts as no items, so the full number asked is then missing.
    const int missing = dataCount(desc) - dataCount(out);
    quality += 1000 * missing;
    cost += 50 * missing;
}

bool isLeftJoinRule(const QX_IQueryRulePtr& rule)
{
    auto obj = std::dynamic_pointer_cast<rt::Object>(rule);
    return obj && obj->className().compare(QLatin1String("QX_QR_LJoin"), Qt::CaseInsensitive) == 0;
}

using QX_RuleSupport::resources;

// What a rule's translation is made from besides the rule: the answer's text, the formulas behind its
// variables and their column names and aggregate methods, the user's filter and the rules set aside.
QString translationSource(const OP_DescriptionPtr& answer, const rt::CollectionPtr& offline)
{
    auto vars = OP_Expressions::create();
    for (auto pos : {OP_Description::DataPos, OP_Description::FixedPos, OP_Description::BreakByPos,
                     OP_Description::SortPos})
        modOPLib::OP_GetListOfVariables(answer->position(pos), vars, true, false);
    QString out = answer->toString();
    for (const OP_ExpressionPtr& e : vars->items()) {
        auto v = as<OP_Variable>(e);
        if (!v)
            continue;
        out += QLatin1Char('\n') + v->Name() + QLatin1Char('|') + v->DBName().toString() + QLatin1Char('|') +
               v->AggrMethod();
        if (v->expr())
            out += QLatin1Char('=') + v->expr()->toString();
    }
    // The filter and the offline names are part of the text because a rule may ask the rule set
    // for further answers while translating, and these can change with either of them.
    if (const OP_ExpressionsPtr boundary = QX_QueryRules::Boundary())
        out += QStringLiteral("\nfilter ") + boundary->toString();
    for (const rt::Variant& name : *offline)
        out += QStringLiteral("\noffline ") + name.toString();
    return out;
}

using CopiedNodes = QHash<const OP_Expression*, OP_ExpressionPtr>;

// A copy of an expression in which nodes copied before are used again, so that a column that stands
// in a join's fields, its conditions and its keys is one node in the copy as in the original.
OP_ExpressionPtr copyNode(const OP_ExpressionPtr& ex, CopiedNodes& copies)
{
    if (!ex)
        return nullptr;
    // The map is keyed by the address of the original node, so the originals must stay alive while
    // the map is in use, and one map must serve the whole object being copied.
    if (const auto it = copies.constFind(ex.get()); it != copies.constEnd())
        return it.value();
    OP_ExpressionPtr copy;
    if (auto op = as<OP_Operation>(ex)) {
        auto args = OP_Expressions::create();
        const OP_ExpressionsPtr from = op->Arguments();
        // Arguments are copied through the same map and keep their keys, so a column nested inside
        // an operation is still the same node as that column elsewhere in the join.
        for (int i = 1; i <= from->Count(); ++i)
            args->Add(copyNode(from->item(i), copies), from->KeyAt(i));
        copy = OP_Operation::create(op->Operator(), args);
    } else {
        copy = ex->Copy();
    }
    copies.insert(ex.get(), copy);
    return copy;
}

OP_ExpressionsPtr copyNodes(const OP_ExpressionsPtr& list, CopiedNodes& copies)
{
    if (!list)
        return nullptr;
    auto out = OP_Expressions::create();
    for (int i = 1; i <= list->Count(); ++i)
        out->Add(copyNode(list->item(i), copies), list->KeyAt(i));
    return out;
}

bool isDictionaryObject(const DB_ObjectPtr& object)
{
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    // The name only finds the candidate; the pointers must match too. A translated object that
    // happens to bear a dictionary object's name is not treated as shared.
    return objects && objects->item(object->Name()) == object;
}

// A copy of a translated join that shares nothing a user could change: joins are copied with their
// columns, conditions and keys; the dictionary's own objects are shared, as every translation shares
// them. Nothing for an object of another kind, which is then not kept.
DB_ObjectPtr reusableJoinCopy(const DB_ObjectPtr& object, CopiedNodes& copies)
{
    if (!object)
        return nullptr;
    if (isDictionaryObject(object))
        return object;
    const DB_Object& kind = *object;
    // The exact type is compared, not a cast, because an object of a class derived from
    // DB_JoinInner would lose its own state when rebuilt as a plain join.
    if (typeid(kind) != typeid(DB_JoinInner))
        return nullptr;
    const auto& join = static_cast<const DB_JoinInner&>(kind);
    auto out = DB_JoinInner::create();
    out->setName(join.Name());
    out->setIsLeftJoin(join.isLeftJoin());
    out->setWhereClause(join.whereClause());
    out->setGroupClause(join.groupClause());
    out->setOrderClause(join.orderClause());
    out->setHavingClause(join.havingClause());
    if (const DB_ObjectsPtr items = join.fromItems()) {
        auto fromItems = DB_Objects::create();
        for (int i = 1; i <= items->Count(); ++i) {
            const DB_ObjectPtr item = reusableJoinCopy(items->item(i), copies);
            // A single part that cannot be copied makes the whole join uncopyable; a half-shared
            // join would let a caller's change reach the kept one.
            if (!item)
                return nullptr;
            fromItems->Add(item, items->KeyAt(i));
        }
        out->setFromItems(fromItems);
    }
    // Fields, join conditions and keys go through the same map as the nested joins, which keeps a
    // column used in several of these places one node.
    out->setFields(copyNodes(join.Fields(), copies));
    out->setJoinItems(copyNodes(join.joinItems(), copies));
    auto uids = rt::Collection::create(join.Uids()->policy());
    for (int i = 1; i <= join.Uids()->Count(); ++i) {
        const rt::Variant key = join.Uids()->Item(i);
        // A key that is a list of expressions is copied node by node; a key of another kind is
        // passed on as it is.
        const auto list = key.isObject() ? std::dynamic_pointer_cast<OP_Expressions>(key.toObject()) : nullptr;
        uids->Add(list ? rt::Variant(copyNodes(list, copies)) : key, join.Uids()->KeyAt(i));
    }
    out->setUids(uids);
    return out;
}

// Gives null for a dictionary object standing alone as well as for one that cannot be copied.
// TranslateQuery then keeps nothing and asks the rule each time. Each call starts a fresh map, so
// two copies never share copied nodes.
DB_ObjectPtr reusableCopy(const DB_ObjectPtr& object)
{
    if (!object || isDictionaryObject(object))
        return nullptr;
    CopiedNodes copies;
    return reusableJoinCopy(object, copies);
}

}  // namespace

// Replaces the user's filter; a null or empty list clears it. Plans need no invalidation here,
// because choose assesses a kept plan again, with the filter check, and a kept translation is
// compared by a text that includes the filter.
void QX_QueryRules::setBoundary(const OP_ExpressionsPtr& items)
{
    const rt::CollectionPtr r = resources();
    if (r->Exists(kBoundaryKey))
        r->Remove(rt::Variant(kBoundaryKey));
    if (items && items->Count() > 0)
        r->Add(rt::Variant(items), kBoundaryKey);
}

OP_ExpressionsPtr QX_QueryRules::Boundary()
{
    const rt::CollectionPtr r = QX_LibGlobals::QX_Resources();
    if (!r || !r->Exists(kBoundaryKey))
        return nullptr;
    return r->Item(rt::Variant(kBoundaryKey)).as<OP_Expressions>();
}

// Checks names only, not the values they are restricted to. If the filter restricts Region and
// Year and the enquiry fixes only Region, the answer must still fix Region, while Year is not
// looked at. Without a filter or an enquiry there is nothing to lose, so the result is true.
bool QX_QueryRules::KeepsBoundary(const OP_DescriptionPtr& desc, const OP_DescriptionPtr& out)
{
    const OP_ExpressionsPtr boundary = Boundary();
    if (!boundary || !desc)
        return true;
    const OP_ExpressionsPtr asked = modExpand::FixedOf(desc);
    for (const OP_ExpressionPtr& item : *boundary) {
        const QString name = fixedVariable(item);
        if (name.isEmpty() || !fixesVariable(asked, name))
            continue;
        // A usable assessment without an answer description fails here too, as nothing shows that
        // the restriction was kept.
        if (!out || !fixesVariable(modExpand::FixedOf(out), name))
            return false;
    }
    return true;
}

// Removes from a sub-enquiry's conditions those filter items that the caller's test reports as
// applied already. The list is changed in place, and an item is looked up in it by the variable's
// name as key.
void QX_QueryRules::DropAppliedBoundary(const OP_ExpressionsPtr& subFixed, const std::function<bool(const QString&)>& applied)
{
    const OP_ExpressionsPtr boundary = Boundary();
    if (!boundary || !subFixed)
        return;
    for (const OP_ExpressionPtr& item : *boundary) {
        const QString name = fixedVariable(item);
        if (!name.isEmpty() && applied(name) && subFixed->item(name))
            subFixed->Remove(name);
    }
}

void QX_QueryRules::assess(const QX_IQueryRulePtr& rule, const OP_DescriptionPtr& desc, OP_DescriptionPtr& out,
                           std::int32_t& quality, std::int32_t& cost)
{
    // The results are reset before the call, so a rule that returns without touching them counts
    // as unable to answer and nothing of the previous candidate's assessment leaks in.
    out.reset();
    quality = QX_CANNOT_DO;
    cost = QX_COST_MAX;
    rule->AssessQuery(desc, out, quality, cost);
    // A plan that drops an item of the user's filter would show rows outside it.
    if (usable(quality) && !KeepsBoundary(desc, out))
        quality = QX_CANNOT_DO;
}

// Runs the search without handing out the plan. When no rule is usable, quality and cost still
// report the failure, but descBest and qrBest keep what the caller passed in.
void QX_QueryRules::FindBest(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descBest, std::int32_t& quality,
                             std::int32_t& cost, QX_IQueryRulePtr& qrBest, bool Switch1)
{
    std::shared_ptr<QX_QPlan> plan;
    bool cached = false;
    choose(desc, descBest, quality, cost, qrBest, Switch1, plan, cached);
}

// Tries the kept plan first, then the bucket's rules, then the generic ones. On return, plan is
// set only if a kept plan was reused or a new one stored, and cached tells these two apart.
// Switch1 changes how partial answers are scored.
void QX_QueryRules::choose(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descBest, std::int32_t& quality,
                           std::int32_t& cost, QX_IQueryRulePtr& qrBest, bool Switch1,
                           std::shared_ptr<QX_QPlan>& plan, bool& cached)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_QueryRules::FindBest"));
    const QString text = desc->toString();
    // The key adds the formulas behind the variables: a formula column named like a plain field (an
    // aggregate or a value at a point) must not take the plain field's plan.
    const QString formulas = formulasOf(desc);
    // The two prefixes keep the modes apart, since adjusted and plain qualities cannot be
    // compared. An enquiry without formulas gets just the prefix and its text.
    const QString key = (Switch1 ? QStringLiteral("BestRule1: ") : QStringLiteral("BestRule: ")) + text +
                      (formulas.isEmpty() ? QString() : QStringLiteral(" | ") + formulas);

    // A plan of this extraction is reused while its rule, assessed again, is at least as good.
    if (modGlobals::QXVersion() > 20105) {
        const rt::CollectionPtr r = QX_LibGlobals::QX_Resources();
        if (r && r->Exists(key)) {
            auto kept = r->Item(rt::Variant(key)).as<QX_QPlan>();
            // With Switch1 a plan by a left join rule is passed over but not removed, so the full
            // search runs and the stored plan stays.
            if (kept && kept->qr && (!Switch1 || !isLeftJoinRule(kept->qr))) {
                bool reused = false;
                if (Online(kept->qr->Name())) {
                    OP_DescriptionPtr out;
                    std::int32_t q = QX_CANNOT_DO;
                    std::int32_t c = QX_COST_MAX;
                    assess(kept->qr, desc, out, q, c);
                    if (Switch1 && usable(q))
                        adjustPartial(desc, out, q, c);
                    // Both figures must hold: a plan kept with quality 900 and cost 20 is reused
                    // at 900 and 15, but not at 900 and 25, when another rule may have become the
                    // better one.
                    if (usable(q) && q >= kept->quality && c <= kept->cost) {
                        descBest = out;
                        quality = q;
                        cost = c;
                        qrBest = kept->qr;
                        qrBest_ = kept->qr;
                        reused = true;
                    }
                }
                if (reused) {
                    plan = kept;
                    cached = true;
                    return;
                }
                // An outdated plan has to go, because the end of the search stores a new one only
                // when the key is free.
                r->Remove(rt::Variant(key));
            }
        }
    }

    QString bucketName;
    QX_QueryRulesPtr candidates;
    if (desc->Data()->Count() > 0 && bucketKey(desc, bucketName)) {
        candidates = bucket(bucketName);
        // A missing bucket is only logged; the generic rules still get their chance.
        if (!candidates)
            Proc::WriteLog(QStringLiteral("No query rules found in hash for <") + bucketName +
                           QStringLiteral("> when processing ") + text);
    }

    std::int32_t bestQuality = QX_CANNOT_DO;
    std::int32_t bestCost = QX_COST_MAX;
    QX_IQueryRulePtr bestRule;
    OP_DescriptionPtr bestOut;
    auto consider = [&](const QX_IQueryRulePtr& rule, bool generic) {
        if (!rule || !Online(rule->Name()))
            return;
        OP_DescriptionPtr out;
        std::int32_t q = QX_CANNOT_DO;
        std::int32_t c = QX_COST_MAX;
        assess(rule, desc, out, q, c);
        // A rule from the bucket has its missing items made good only if its answer starts with
        // the enquiry's own first item. A generic rule needs no such match.
        if (Switch1 && usable(q) && out) {
            const OP_ExpressionPtr first = desc->Data()->item(1);
            const OP_ExpressionPtr outFirst = out->Data()->item(1);
            if (generic || (first && outFirst && outFirst->Equals(first)))
                adjustPartial(desc, out, q, c);
        }
        // Quality decides, and cost only breaks a tie: 900 at cost 50 beats 800 at cost 5. On a
        // full tie the rule met first stays, so bucket rules come before generic ones. A rule that
        // cannot answer may still get in here through a lower cost, which is why usable is tested
        // after the loops.
        if (q > bestQuality || (q == bestQuality && c < bestCost)) {
            bestQuality = q;
            bestCost = c;
            bestRule = rule;
            bestOut = out;
        }
    };
    if (candidates)
        for (const QX_IQueryRulePtr& rule : *candidates)
            consider(rule, false);
    if (generic_)
        for (const QX_IQueryRulePtr& rule : *generic_)
            consider(rule, true);

    quality = bestQuality;
    cost = bestCost;
    // Nothing is stored for a failed search, so the same enquiry is searched afresh next time.
    if (!usable(bestQuality) || !bestRule)
        return;
    qrBest = bestRule;
    descBest = bestOut;
    qrBest_ = bestRule;

    const rt::CollectionPtr r = resources();
    // The key can still be taken, by a plan passed over above or because reuse is off for the
    // version in force. Then plan stays null, and TranslateQuery translates without keeping the
    // result.
    if (!r->Exists(key)) {
        plan = std::make_shared<QX_QPlan>();
        plan->qr = bestRule;
        // The plan holds copies, so later changes to the caller's enquiry or to the answer do not
        // alter it.
        plan->desc = std::static_pointer_cast<OP_Description>(desc->Copy());
        plan->descOut = bestOut ? std::static_pointer_cast<OP_Description>(bestOut->Copy()) : nullptr;
        plan->cost = bestCost;
        plan->quality = bestQuality;
        r->Add(rt::Variant(std::static_pointer_cast<rt::Object>(plan)), key);
    }
}

// Lets a whole rule set stand in wherever a single rule is expected; its assessment is that of its
// best rule.
void QX_QueryRules::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                std::int32_t& cost)
{
    QX_IQueryRulePtr best;
    FindBest(desc, descOut, quality, cost, best, false);
}

std::shared_ptr<DB_Object> QX_QueryRules::TranslateQuery(const OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_QueryRules::TranslateQuery"));
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("QX_QueryRules"), QStringLiteral("QX_IQueryRule_TranslateQuery"),
                                            desc->toString());
    // Field names are assigned before the choice, so that the rules assess and translate an
    // enquiry that already has them.
    modOPLib::OP_AssignFieldNames(desc);
    OP_DescriptionPtr best;
    std::int32_t quality = QX_CANNOT_DO;
    std::int32_t cost = QX_COST_MAX;
    QX_IQueryRulePtr rule;
    std::shared_ptr<QX_QPlan> plan;
    bool cached = false;
    choose(desc, best, quality, cost, rule, false, plan, cached);
    // An answer with no data items is refused like a missing rule, since there would be no columns
    // to report.
    if (quality < -99999 || !rule || !best || best->Data()->Count() == 0)
        rt::raise(15205, QString(), QStringLiteral("Cannot report ") + OP_Expression::textOf(desc));
    if (!plan)
        return rule->TranslateQuery(best);

    // The translation of a plan is kept for the same answer under the same plan generation; whoever
    // asks gets a copy, so that what they do with it never reaches the kept one. A rule that is
    // already translating further up answers nothing, so it is asked again.
    const QString from = translationSource(best, offline_);
    // Read before the rule translates. If the generation moves on during the translation, the
    // result is stored under the old number and will not be reused.
    const std::uint64_t generation = QX_LibGlobals::PlanGeneration();
    const rt::CollectionPtr r = QX_LibGlobals::QX_Resources();
    if (cached && plan->translated && plan->translatedGeneration == generation && plan->translatedFrom == from &&
        !(r && r->Exists(rule->Name()))) {
        // A failed copy is no error; control falls through and the rule translates again.
        if (DB_ObjectPtr copy = reusableCopy(plan->translated))
            return copy;
    }
    DB_ObjectPtr translated = rule->TranslateQuery(best);
    // The copy is kept and the caller gets the rule's own object. For an object that cannot be
    // copied this stores null, which also clears an earlier translation of the plan.
    plan->translated = reusableCopy(translated);
    plan->translatedFrom = from;
    plan->translatedGeneration = generation;
    return translated;
}

const rt::MemberTable* QX_QueryRules::memberTable() const
{
    // Built on the first call and shared by all sets afterwards. The entries reach the set through
    // its ordinary methods, so assigning Offline or calling Remove by name invalidates plans just
    // as a direct call does.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = QX_QueryRules;
        t.property<R>("Offline", [](R& s) { return rt::Variant(s.Offline()); },
                      [](R& s, const rt::Variant& v) { s.setOffline(v.as<rt::Collection>()); });
        t.method<R>("BuildHash", [](R& s, rt::Args&) {
            s.BuildHash();
            return rt::Variant();
        });
        t.method<R>("item", [](R& s, rt::Args& a) { return s.item(a.value(0)); });
        t.property<R>("Count", [](R& s) { return rt::Variant(s.Count()); });
        t.method<R>("Remove", [](R& s, rt::Args& a) {
            s.Remove(a.value(0));
            return rt::Variant();
        });
        t.property<R>("Name", [](R& s) { return rt::Variant(s.Name()); },
                      [](R& s, const rt::Variant& v) { s.setName(v.toString()); });
        return t;
    }();
    return &table;
}
