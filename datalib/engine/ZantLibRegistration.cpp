// The data library's registration entry: the classes other libraries create by identifier
// ("Zant_Lib.<Class>").
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/FN_Aggr.h"
#include "datalib/engine/FN_At.h"
#include "datalib/engine/FN_Hist.h"
#include "datalib/engine/FN_LFields.h"
#include "datalib/engine/FN_LastYear.h"
#include "datalib/engine/FN_Share.h"
#include "datalib/engine/FN_Share100.h"
#include "datalib/engine/FN_ShareOf.h"
#include "datalib/engine/FN_Sum.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Job.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_QR_Aggr.h"
#include "datalib/engine/QX_QR_At.h"
#include "datalib/engine/QX_QR_DoubleDesc.h"
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QR_LJoin.h"
#include "datalib/engine/RecordSetRegistration.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Lib.h"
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

// The add helper puts the "Zant_Lib." prefix before each short name, so the names listed here must
// not carry it; RegisterRecordSetClasses writes its names in full because it gets the bare
// registry. The helper captures lib and registry by reference and is used only inside this entry,
// while the factories capture nothing and so can outlive it. OP_Range's create takes its two
// bounds, so its factory supplies two new constants, and OP_Operation starts with operator 0. The
// FN_ classes registered here are separate from the instances modExpand::NewFunctionList makes,
// which are keyed by their Name() instead of the class name.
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
    add("DB_Object", [] { return rt::ObjectPtr(DB_Object::create()); });
    add("DB_Objects", [] { return rt::ObjectPtr(DB_Objects::create()); });
    add("DB_Table", [] { return rt::ObjectPtr(DB_Table::create()); });
    add("DB_View", [] { return rt::ObjectPtr(DB_View::create()); });
    add("DB_Query", [] { return rt::ObjectPtr(DB_Query::create()); });
    add("DB_JoinInner", [] { return rt::ObjectPtr(DB_JoinInner::create()); });
    add("DB_FullJoin", [] { return rt::ObjectPtr(DB_FullJoin::create()); });
    add("QX_Command", [] { return rt::ObjectPtr(QX_Command::create()); });
    add("QX_QueryRules", [] { return rt::ObjectPtr(QX_QueryRules::create()); });
    add("OP_Lib", [] { return rt::ObjectPtr(OP_Lib::create()); });
    add("QX_QR_Table", [] { return rt::ObjectPtr(QX_QR_Table::create()); });
    add("FN_Aggr", [] { return rt::ObjectPtr(std::make_shared<FN_Aggr>()); });
    add("FN_LastYear", [] { return rt::ObjectPtr(std::make_shared<FN_LastYear>()); });
    add("FN_At", [] { return rt::ObjectPtr(std::make_shared<FN_At>()); });
    add("FN_Share", [] { return rt::ObjectPtr(std::make_shared<FN_Share>()); });
    add("FN_Share100", [] { return rt::ObjectPtr(std::make_shared<FN_Share100>()); });
    add("FN_ShareOf", [] { return rt::ObjectPtr(std::make_shared<FN_ShareOf>()); });
    add("FN_Sum", [] { return rt::ObjectPtr(std::make_shared<FN_Sum>()); });
    add("FN_LFields", [] { return rt::ObjectPtr(std::make_shared<FN_LFields>()); });
    add("FN_Hist", [] { return rt::ObjectPtr(std::make_shared<FN_Hist>()); });
    add("QX_QR_Table2", [] { return rt::ObjectPtr(QX_QR_Table2::create()); });
    add("QX_QR_LJoin", [] { return rt::ObjectPtr(QX_QR_LJoin::create()); });
    add("QX_Job", [] { return rt::ObjectPtr(QX_Job::create()); });
    add("QX_QR_Aggr", [] { return rt::ObjectPtr(QX_QR_Aggr::create()); });
    add("QX_QR_At", [] { return rt::ObjectPtr(QX_QR_At::create()); });
    add("QX_QR_DoubleDesc", [] { return rt::ObjectPtr(QX_QR_DoubleDesc::create()); });
    RegisterRecordSetClasses(registry);
}
