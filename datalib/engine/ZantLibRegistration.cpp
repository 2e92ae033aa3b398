// The data library's registration entry: the classes other libraries create by identifier
// ("Zant_Lib.<Class>").
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_ListOfValues.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_ProgObject.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Transaction.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/Components.h"

RT_REGISTRATION_ENTRY
{
    const QString lib = QStringLiteral("Zant_Lib.");
    auto add = [&](const char* name, rt::Factory factory) { registry.registerClass(lib + QLatin1String(name), std::move(factory)); };
    add("OP_Parse", [] { return rt::ObjectPtr(OP_Parse::create()); });
    add("OP_Expressions", [] { return rt::ObjectPtr(OP_Expressions::create()); });
    add("OP_Descriptions", [] { return rt::ObjectPtr(OP_Descriptions::create()); });
    add("OP_Pair", [] { return rt::ObjectPtr(OP_Pair::create()); });
    add("OP_Variable", [] { return rt::ObjectPtr(OP_Variable::create()); });
    add("OP_Constant", [] { return rt::ObjectPtr(OP_Constant::create()); });
    add("OP_Operation", [] { return rt::ObjectPtr(OP_Operation::create(0)); });
    add("OP_Range", [] { return rt::ObjectPtr(OP_Range::create(OP_Constant::create(), OP_Constant::create())); });
    add("OP_List", [] { return rt::ObjectPtr(OP_List::create()); });
    add("OP_Parameter", [] { return rt::ObjectPtr(OP_Parameter::create()); });
    add("OP_FileSpec", [] { return rt::ObjectPtr(OP_FileSpec::create()); });
    add("OP_ProgObject", [] { return rt::ObjectPtr(OP_ProgObject::create()); });
    add("OP_Description", [] { return rt::ObjectPtr(OP_Description::create()); });
    add("OP_ListOfValues", [] { return rt::ObjectPtr(std::make_shared<OP_ListOfValues>()); });
    add("OP_Transaction", [] { return rt::ObjectPtr(std::make_shared<OP_Transaction>()); });
    add("QX_Field", [] { return rt::ObjectPtr(QX_Field::create()); });
    add("QX_Fields", [] { return rt::ObjectPtr(QX_Fields::create()); });
    add("QX_Related", [] { return rt::ObjectPtr(QX_Related::create()); });
}
