// The described-table query rule: answers enquiries from one database object, like the table rule,
// under the conditions its row's descript column writes in a small clause language:
//
//   [@ fixed clause | get ... (own enquiry, without an entity)]
//   WHEN item {[AND | ,] item}    item: DATA | CONSTRAINTS | FIXED  INCLUDE | EXCLUDE  field list
//                                       STACK  INCLUDE | EXCLUDE  (text {[,] text}) | field list
//   SUB-TRANSLATE VIA rule        constraints the object lacks are joined in through that rule
//   RETURN TABLE                  the result is materialised as a table
//   GROUP                         the result is always grouped
//
// With an entity E it also answers the count variable "Num_" + E (COUNT(*) over grouped rows, 1 per
// row otherwise), joins in its entity's children as well as its parents, and answers an enquiry that
// maps straight onto the object's columns with the object itself.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_TableRuleState.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>

// Entity, Uids, Online and dbObj come with the rule's state; Online is True once initialised.
class QX_QR_Table2 : public rt::Object, public QX_IQueryRule, public QX_TableRuleState {
public:
    QX_QR_Table2();
    static std::shared_ptr<QX_QR_Table2> create() { return std::make_shared<QX_QR_Table2>(); }

    // Reads the rule's row (DBObject, entity, Cost0, PCLink, descript) and registers the dependencies
    // the object shows. Raises 10105, 10100, 9877, 10210, 10211, 9090, 9871, 9872 and the parser's
    // syntax error 12000.
    void Initialise(const rt::CollectionPtr& attributes) override;
    // Raises 9566 when the sub-translate rule is not in the rule set; otherwise never raises for an
    // enquiry it cannot answer.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_JoinInner over the object, or the object itself as a DB_Table when the enquiry maps onto its
    // columns; a materialised table with RETURN TABLE. Raises 9566 and 11300.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // With an entity, the object's variables and the count variable; otherwise the data variables of
    // the rule's own enquiry. Keyed by their names.
    OP_ExpressionsPtr Vars() const override;

    // What the descript column said (for callers that inspect a loaded rule).
    const QString& subTranslateRule() const { return subRule_; }
    bool returnsTable() const { return returnTable_; }
    bool groups() const { return group_; }

    QString className() const override { return QStringLiteral("QX_QR_Table2"); }
    const rt::MemberTable* memberTable() const override;

private:
    // The lists of a WHEN clause.
    enum ListKind { DataInclude, DataExclude, ConstraintsInclude, ConstraintsExclude, FixedInclude, FixedExclude, ListCount };

    void parseDescript(const QString& descript);
    void parseWhen(OP_Parse& parser);
    // The variables a field list stands for once expanded; 9090 for anything but variables.
    QVector<OP_VariablePtr> fieldList(OP_Parse& parser);
    void registerDependencies();
    OP_ExpressionsPtr computeVars() const;

    // True when the rows of desc are totals over several rows of the object.
    // byRefs: the variables of desc's break-down when the caller has them already.
    bool aggregates(const OP_DescriptionPtr& desc, const QVector<OP_VariablePtr>* byRefs = nullptr) const;
    bool whenAllows(const OP_DescriptionPtr& desc) const;
    bool stackAllows() const;
    // The rule set's rule named in the sub-translate clause, or the whole rule set; 9566 for a name
    // the rule set lacks.
    QX_IQueryRulePtr subRule() const;
    // The variables the rule provides follow the entity and the object.
    void propertiesChanged() override { vars_.reset(); }
    bool isCountVariable(const QString& name) const;
    QString countName() const;

    QString name_;
    QVector<QStringList> lists_;    // variable names of the WHEN lists, by ListKind
    QStringList stackInclude_;
    QStringList stackExclude_;
    QString subRule_;
    bool returnTable_ = false;
    bool group_ = false;
    mutable OP_ExpressionsPtr vars_;
};
