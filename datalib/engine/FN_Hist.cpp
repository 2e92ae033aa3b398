#include "datalib/engine/FN_Hist.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

OP_ExpressionsPtr FN_Hist::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const QString source = QStringLiteral("FN_Hist::Expand");
    const QString entityText = QStringLiteral("Argument 2 of Hist function must an entity name");
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    if (!args || args->Count() < 3)
        rt::raise(17901, source, QStringLiteral("Hist function must have at least 2 arguments"));
    auto e = std::dynamic_pointer_cast<OP_Variable>(args->item(2));
    if (!e)
        rt::raise(17901, source, entityText);
    const QX_FieldPtr entity = e->Field();
    if (!entity || !entity->IsEntity())
        rt::raise(17902, source, entityText);
    const OP_ExpressionPtr x = args->item(3);

    // The class of x is an extra break-down of the histogram.
    auto classField = QX_Field::create();
    classField->setCaption(modOPLib::OP_GetCaption(e) + QStringLiteral(" Class"));
    classField->setName(e->Name() + QStringLiteral("_class"));
    classField->setAggrMethod(QStringLiteral("NONE"));
    classField->setDataType(4);
    classField->setVisible(true);
    classField->setIsEntity(true);
    classField->setRangeAble(true);
    auto classVar = OP_Variable::create(classField->Name());
    classVar->setField(classField);
    classVar->setCaption(classField->Caption());

    OP_ExpressionsPtr breakBy = desc->BreakBy();
    bool present = false;
    const OP_ExpressionsPtr constraints = desc->Constraints();
    for (const OP_ExpressionPtr& c : *constraints)
        present = present || OP_Expression::textOf(c).compare(classVar->Name(), Qt::CaseInsensitive) == 0;
    if (!present) {
        breakBy = desc->BreakBy()->Copy();
        breakBy->Add(classVar, classVar->Name());
    }

    auto data = modExpand::ArgumentsFrom(call, 4);
    auto hist = OP_Variable::create(QStringLiteral("Hist"));
    hist->setField(QX_Field::create());
    hist->setExpr(modExpand::FunctionItem(QStringLiteral("Hist"), {e->Copy(), x ? x->Copy() : nullptr}));
    data->AddFast(hist);

    auto d = modExpand::WithData(desc, data);
    d->setBreakBy(breakBy);
    return modExpand::Expand1(d, Aggr);
}
