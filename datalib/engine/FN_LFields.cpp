/*
 * Puts the fields of the dictionary object named in the call in place of the enquiry's data items
 * and expands them like any listed items, so the result and the variables added to Aggr come from
 * the general expansion.
 */
#include "datalib/engine/FN_LFields.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/runtime/RuntimeError.h"

OP_ExpressionsPtr FN_LFields::Expand(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Aggr)
{
    const OP_ExpressionPtr call = desc->Data()->item(1);
    const OP_ExpressionPtr arg = modExpand::ArgumentsFrom(call, 2)->item(1);
    const QString name = arg ? arg->toString() : QString();
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects && !name.isEmpty() ? objects->item(name) : nullptr;
    // A missing argument, an unloaded dictionary and an unknown name all end in this error.
    if (!object)
        rt::raise(19888, QStringLiteral("FN_LFields::Expand"),
                  QStringLiteral("Database object ") + name + QStringLiteral(" does not exist"));
    auto d = std::static_pointer_cast<OP_Description>(desc->Copy());
    // Copied so that expansion works apart from the dictionary's own fields; an object without a
    // field list gives empty data.
    d->setData(object->Fields() ? object->Fields()->Copy() : OP_Expressions::create());
    return modExpand::Expand1(d, Aggr);
}
