// The rule of the values behind a has-flag: an enquiry whose data is a has-flag variable "has_" X
// (or "hasNOT_" X) lists the values of X, as the rule set answers them, under the flag's name. A
// restriction on the flag restricts X.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

namespace Clientbook {

class QX_QR_ListOfHas : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_ListOfHas> create() { return std::make_shared<QX_QR_ListOfHas>(); }

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // Vars: a variable for every entity field of the dictionary named "has_..." or "hasNOT_...".
    void Initialise(const rt::CollectionPtr& attr) override;
    // The rule set's quality for X, less 1000 for each further data item; its cost.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_Query over the view of X's values; nothing when desc has no flag variable.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    OP_ExpressionsPtr Vars() const override { return vars_; }

    // The name behind a flag name ("has_Num_Sale" gives "Num_Sale"); empty for any other name.
    static QString UnderlyingName(const QString& flagName);
    QString className() const override { return QStringLiteral("QX_QR_ListOfHas"); }

private:
    OP_VariablePtr flagOf(const OP_DescriptionPtr& desc) const;
    // A copy of desc asking for X alone, a restriction on the flag F moved onto X.
    static OP_DescriptionPtr underlyingEnquiry(const OP_DescriptionPtr& desc, const OP_VariablePtr& F,
                                               const OP_VariablePtr& X, bool assign);

    QString name_;
    OP_ExpressionsPtr vars_;
};

}  // namespace Clientbook
