// The has-flag rule: lists the records of an entity filtered or broken down by has-flags. A flag
// "has_" X (or "hasNot_" X) stands for: the record has (or has not) X of 1 or more, X being a value
// computed per record (a count of related rows, say). The row's descript names the flags in groups:
//   Has(Num_Sale, Num_Contact), HasNot(Num_Communication)
// The rule asks the rule set for an inner enquiry that computes each X per entity record and wraps it
// in a statement filtering the computed values, a missing value counting as 0.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"
#include <QStringList>
#include <QVector>

namespace Clientbook {

class RuleDialect;

class QX_QR_hasIt : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_hasIt> create() { return std::make_shared<QX_QR_hasIt>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // Reads Entity and the groups of the descript. Raises 9301 for an entity that is no entity field,
    // 9901, 9902 and 9903 for a descript that does not read (a list not closed, or holding anything
    // but variables and commas, included).
    void Initialise(const rt::CollectionPtr& attr) override;
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // Raises 9878 without the entity among the data and 9888 for two restrictions on one computed
    // value.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    // The entity's variable (fresh on each read).
    OP_ExpressionsPtr Vars() const override;

    // The fixed item var = ex (the two nodes themselves).
    OP_ExpressionPtr MyFixedItem(const OP_ExpressionPtr& var, const OP_ExpressionPtr& ex) const;

    struct Group {
        bool hasNot = false;
        OP_ExpressionsPtr vars;  // the variables X, keyed by their flag names
    };
    const QVector<Group>& Groups() const { return groups_; }
    const QString& Entity() const { return entity_; }
    // True when the value side admits 0: a constant 0, a list with such a member, a range from 0 (an
    // open low end counting as 0).
    static bool ZeroTest(const OP_ExpressionPtr& w);

    QString className() const override { return QStringLiteral("QX_QR_hasIt"); }
    const rt::MemberTable* memberTable() const override;

private:
    void parseDescript(const QString& descript);
    // The select list over the view of computed values (beside the entity's object when entityColumn,
    // its key column, is given).
    void listOutputs(const OP_DescriptionPtr& desc, const OP_VariablePtr& E, const OP_ExpressionsPtr& innerBy,
                     const OP_ExpressionsPtr& hasBy, const std::shared_ptr<DB_Object>& view, const QString& entityColumn,
                     QStringList& selected, const OP_ExpressionsPtr& outFields) const;
    // Every record of the entity, those without related rows included; nothing when the entity's
    // object cannot carry the enquiry's other restrictions.
    std::shared_ptr<DB_Object> allRecords(const OP_DescriptionPtr& desc, const OP_VariablePtr& E, const OP_VariablePtr& innerE,
                                          const OP_ExpressionsPtr& innerBy, const OP_ExpressionsPtr& hasBy,
                                          const OP_ExpressionsPtr& filters, const OP_ExpressionsPtr& passed,
                                          const std::shared_ptr<DB_Object>& inner, const RuleDialect& dialect) const;
    bool ownVariable(const QString& name) const;

    QString name_;
    QString entity_;
    QVector<Group> groups_;
};

}  // namespace Clientbook
