#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/runtime/RuntimeError.h"

QX_QueryRules::QX_QueryRules() : offline_(rt::Collection::create()) {}

QX_QueryRulesPtr QX_QueryRules::create(const QString& name)
{
    auto set = std::make_shared<QX_QueryRules>();
    set->name_ = name;
    set->generic_ = std::make_shared<QX_QueryRules>();
    return set;
}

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

QX_IQueryRulePtr QX_QueryRules::Add(const QX_IQueryRulePtr& objNewMember, const QString& sKey)
{
    if (!rules_.append(objNewMember, sKey))
        rt::raise(rt::errDuplicateKey, QStringLiteral("QX_QueryRules::Add"));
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

void QX_QueryRules::Remove(const rt::Variant& k)
{
    const int i = resolve(k);
    if (i >= 0)
        rules_.removeAt(i);
}

bool QX_QueryRules::Online(const QString& ruleName) const { return !offline_->Exists(ruleName); }

void QX_QueryRules::setOnline(const QString& ruleName, bool v)
{
    const bool listed = offline_->Exists(ruleName);
    if (v && listed)
        offline_->Remove(rt::Variant(ruleName));
    else if (!v && !listed)
        offline_->Add(rt::Variant(ruleName), ruleName);
}

void QX_QueryRules::BuildHash()
{
    buckets_.clear();
    generic_ = std::make_shared<QX_QueryRules>();
    for (int i = 0; i < rules_.size(); ++i) {
        const QX_IQueryRulePtr& rule = rules_.at(i);
        if (!rule)
            continue;
        const QString name = rule->Name();
        const OP_ExpressionsPtr vars = rule->Vars();
        if (!vars) {
            generic_->rules_.append(rule, name);
            continue;
        }
        for (const OP_ExpressionPtr& v : *vars) {
            const QString key = OP_Expression::textOf(v);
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

void QX_QueryRules::FindBest(const OP_DescriptionPtr&, OP_DescriptionPtr&, std::int32_t& quality, std::int32_t& cost,
                             QX_IQueryRulePtr&, bool)
{
    // Planner seam: no rule is chosen until the planner is built.
    quality = QX_CANNOT_DO;
    cost = QX_COST_MAX;
}

void QX_QueryRules::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                std::int32_t& cost)
{
    QX_IQueryRulePtr best;
    FindBest(desc, descOut, quality, cost, best, false);
}

std::shared_ptr<DB_Object> QX_QueryRules::TranslateQuery(const OP_DescriptionPtr& desc)
{
    OP_DescriptionPtr best;
    std::int32_t quality = QX_CANNOT_DO;
    std::int32_t cost = QX_COST_MAX;
    QX_IQueryRulePtr rule;
    FindBest(desc, best, quality, cost, rule, false);
    if (quality < -99999 || !rule || !best || best->Data()->Count() == 0)
        rt::raise(15205, QString(), QStringLiteral("Cannot report ") + OP_Expression::textOf(desc));
    return rule->TranslateQuery(best);
}

const rt::MemberTable* QX_QueryRules::memberTable() const
{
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
