// The rule set: every query rule of the dictionary in load order, keyed by name, with an index from
// the items the rules provide to the rules that provide them. The set is itself a query rule: asked to
// assess or translate an enquiry, it plans it among its rules.
//
// The planner: FindBest asks the rules indexed under the enquiry's first data item, then the generic
// rules, and keeps the one of highest quality (ties: lower cost, then the rule loaded first). Within
// one extraction a plan is kept in QX_Resources and reused while its rule answers as well as before;
// a reused plan gives a copy of the translation it made before when the rule's answer is the same.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/expr/KeyedList.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <functional>

class QX_QPlan;
class QX_QueryRules;
using QX_QueryRulesPtr = std::shared_ptr<QX_QueryRules>;

class QX_QueryRules : public rt::Object, public QX_IQueryRule {
public:
    QX_QueryRules();
    static QX_QueryRulesPtr create(const QString& name = QString());

    // Names of rules that are not to be used.
    const rt::CollectionPtr& Offline() const { return offline_; }
    void setOffline(const rt::CollectionPtr& v);
    // Rebuilds the index: for each item text of a rule's Vars, the rules providing it, in load order;
    // and the generic rules (Vars nothing), in load order.
    void BuildHash();
    // The rules indexed under an item's text, or nothing; the generic rules (never nothing).
    QX_QueryRulesPtr bucket(const QString& key) const;
    const QX_QueryRulesPtr& genericRules() const { return generic_; }
    // Chooses the best rule for desc. Switch1: partial answers are welcome (a rule answering only some
    // data items is not penalised for the rest). When no rule reaches a usable quality, descBest and
    // qrBest are left as given.
    void FindBest(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descBest, std::int32_t& quality,
                  std::int32_t& cost, QX_IQueryRulePtr& qrBest, bool Switch1);
    // True for a quality a rule can answer with.
    static bool usable(std::int32_t quality) { return quality >= -99999; }

    // The filter items no plan of the current extraction may leave out (the logged-in user's filter),
    // kept in QX_Resources for the extraction; nothing when there are none.
    static void setBoundary(const OP_ExpressionsPtr& items);
    static OP_ExpressionsPtr Boundary();
    // True when out keeps every boundary item that desc's fixed clause holds.
    static bool KeepsBoundary(const OP_DescriptionPtr& desc, const OP_DescriptionPtr& out);
    // Takes out of a rule's sub-enquiry filter the boundary items the rule applies on its own columns
    // (applied answers for a variable's name): the rule's rows hold them already, so the sub-results
    // joined to them need not.
    static void DropAppliedBoundary(const OP_ExpressionsPtr& subFixed, const std::function<bool(const QString&)>& applied);
    // True unless the name is Offline; setting True takes it off the list, False puts it on.
    bool Online(const QString& ruleName) const;
    void setOnline(const QString& ruleName, bool v);
    const QX_IQueryRulePtr& qrBest() const { return qrBest_; }

    // Adds under sKey (unkeyed when empty); a duplicate key raises 457. Gives the rule.
    QX_IQueryRulePtr Add(const QX_IQueryRulePtr& objNewMember, const QString& sKey = QString());
    // The rule at a 1-based position or under a name; nothing when missing.
    QX_IQueryRulePtr itemOf(const rt::Variant& vntIndexKey) const;
    QX_IQueryRulePtr item(int index) const;
    QX_IQueryRulePtr item(const QString& key) const;
    QX_IQueryRulePtr item(const char* key) const { return item(QString::fromUtf8(key)); }
    int Count() const { return rules_.size(); }
    // A missing rule is ignored.
    void Remove(const rt::Variant& vntIndexKey);
    auto begin() const { return rules_.items().begin(); }
    auto end() const { return rules_.items().end(); }

    // As a rule.
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("QX_QueryRules"); }
    rt::Variant item(const rt::Variant& index) const override;
    const rt::MemberTable* memberTable() const override;

private:
    // FindBest, also giving the plan of the choice (nothing when none was made) and whether it came
    // from the plans of the extraction.
    void choose(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descBest, std::int32_t& quality,
                std::int32_t& cost, QX_IQueryRulePtr& qrBest, bool Switch1, std::shared_ptr<QX_QPlan>& plan,
                bool& cached);
    // One rule's assessment, refused (QX_CANNOT_DO) when it would leave out a boundary item.
    static void assess(const QX_IQueryRulePtr& rule, const OP_DescriptionPtr& desc, OP_DescriptionPtr& out,
                       std::int32_t& quality, std::int32_t& cost);
    int resolve(const rt::Variant& vntIndexKey) const;

    QString name_;
    KeyedList<QX_IQueryRule> rules_;
    rt::CollectionPtr offline_;
    QHash<QString, QX_QueryRulesPtr> buckets_;  // case-folded item text -> rules
    QX_QueryRulesPtr generic_;
    QX_IQueryRulePtr qrBest_;
};
