#include "datalib/engine/FN_Sum.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

OP_ExpressionsPtr FN_Sum::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    // Every sum column is delivered under one pseudo-field, added to the dictionary once.
    QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields) {
        fields = QX_Fields::create();
        QX_LibGlobals::setQX_Fields(fields);
    }
    QX_FieldPtr summ = fields->item(QStringLiteral("SUMM"));
    if (!summ) {
        summ = QX_Field::create();
        summ->setName(QStringLiteral("SUMM"));
        summ->setCaption(QStringLiteral("Summ"));
        summ->setAggrMethod(QStringLiteral("SUM"));
        summ->setDataType(6);
        summ->setVisible(true);
        fields->Add(summ, summ->Name());
    }
    auto v = OP_Variable::create(QStringLiteral("SUMM"));
    v->setCaption(modOPLib::OP_GetCaption(call));
    v->setFormat(QStringLiteral("0.0"));
    v->setField(summ);
    v->setExpr(call);
    auto fetched = std::static_pointer_cast<OP_Variable>(v->Copy());
    fetched->setExpr(v);
    Aggr->AddFast(fetched);
    auto out = OP_Expressions::create();
    out->AddFast(fetched);
    return out;
}
