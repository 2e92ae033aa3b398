// The aggregate rule: answers a column made by the Aggr function (a value totalled without some
// entities and shown on every row of the finer break-down). It splits the enquiry into the total at the
// coarser level and the listed entities at the enquiry's own level, has the planner answer both and
// joins the two answers on their common break-down columns.
#pragma once

#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class QX_QR_Aggr : public rt::Object, public QX_IQueryRule {
public:
    static std::shared_ptr<QX_QR_Aggr> create() { return std::make_shared<QX_QR_Aggr>(); }

    // Splits desc at its first Aggr column: d1 the totalled values (that column and later Aggr columns
    // over the same list) without the listed entities, d2 the listed entities broken down as desc is.
    // False (d1 and d2 nothing) when desc has no Aggr column.
    static bool SplitAggr(const OP_DescriptionPtr& desc, OP_DescriptionPtr& d1, OP_DescriptionPtr& d2);

    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    // Answers the first data item; the restrictions kept are those the two parts honour.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A view of the total alone when no entity is joined back, else an inner join of the total (a view)
    // and the listed entities (a table) on their common columns. Raises 91 for an Aggr column over
    // anything but a variable when nothing is joined back.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    // Makes Vars: the one variable "Aggr", under which the planner offers it Aggr columns.
    void Initialise(const rt::CollectionPtr& attributes) override;
    OP_ExpressionsPtr Vars() const override { return vars_; }

    QString className() const override { return QStringLiteral("QX_QR_Aggr"); }

private:
    QString name_;
    OP_ExpressionsPtr vars_;
};
