// The enquiry function "LastYear(x, ...)": the same columns one year earlier, fetched as variables named
// "LastYear_" + name. It is also the rule that answers them: the enquiry's restrictions on Year and
// Month are moved back one year, the planner answers the plain columns, and the Year and Month columns
// of the answer are moved forward again so that each row shows the period it stands for.
#pragma once

#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"

class FN_LastYear : public rt::Object, public QX_IFunction, public QX_IQueryRule {
public:
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr) override;
    // Always "LastYear"; setting the name changes nothing.
    QString Name() const override { return QStringLiteral("LastYear"); }
    void setName(const QString& v) override { (void)v; }

    // The enquiry for the plain columns: every LastYear_ data column as the variable it stands for
    // (keeping the column's name and caption), the fixed clause normalised and, with apply, moved back
    // one year: Year values less 1, Month values (year-and-month numbers) less 100. An open bound of a
    // range stays open. Nothing unless the first data item is a LastYear_ column.
    static void ShiftFixedToLastYear(const OP_DescriptionPtr& desc, OP_DescriptionPtr& shifted, bool apply);

    // Answers enquiries whose data list begins with a LastYear_ column; assessing shifts nothing.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // The planner's answer for the shifted enquiry; when it has Year or Month columns, a DB_Query over
    // a view of it that shows each of them one year later.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    void Initialise(const rt::CollectionPtr& attr) override { (void)attr; }
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("FN_LastYear"); }
};
