// The objects every library of the process shares through the data library: the data dictionary, the
// function list, the command holders and the host services the framework installs. A global class:
// plain holders without creation; the setter stores what it is given, the getter returns it.
//
// The holders of the database, its logical objects and the query rules (QX_DB, DB_Objects,
// QX_QueryRules, DB_Database, QX_Rule) join here with their classes.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <memory>

class QX_IApplication;
class QX_ICommandHandler;
class QX_IConvert;

class QX_LibGlobals {
public:
    // Command definitions keyed by command name.
    static rt::CollectionPtr QX_Commands();
    static void setQX_Commands(const rt::CollectionPtr& v);
    // "ACCESS", "SQLSRV" or "ORACLE".
    static QString DB_DatabaseType();
    static void setDB_DatabaseType(const QString& v);
    static std::shared_ptr<QX_ICommandHandler> QX_CommandHandler();
    static void setQX_CommandHandler(const std::shared_ptr<QX_ICommandHandler>& v);
    // Application command objects keyed by object name.
    static rt::CollectionPtr QX_CommandObjects();
    static void setQX_CommandObjects(const rt::CollectionPtr& v);
    static std::shared_ptr<QX_IConvert> QX_Convert();
    static void setQX_Convert(const std::shared_ptr<QX_IConvert>& v);
    // Registered enquiry functions (QX_IFunction objects) keyed by function name; "Form" has no object.
    static rt::CollectionPtr OP_FunctionList();
    static void setOP_FunctionList(const rt::CollectionPtr& v);
    // The per-extraction scratch collection.
    static rt::CollectionPtr QX_Resources();
    static void setQX_Resources(const rt::CollectionPtr& v);
    static QX_FieldsPtr QX_Fields();
    static void setQX_Fields(const QX_FieldsPtr& v);
    static QX_FieldsPtr QX_Entities();
    static void setQX_Entities(const QX_FieldsPtr& v);
    static QX_RelatedPtr QX_Categories();
    static void setQX_Categories(const QX_RelatedPtr& v);
    static QX_RelatedPtr QX_Parents();
    static void setQX_Parents(const QX_RelatedPtr& v);
    static QX_RelatedPtr QX_Depends();
    static void setQX_Depends(const QX_RelatedPtr& v);
    static QX_RelatedPtr QX_Children();
    static void setQX_Children(const QX_RelatedPtr& v);
    static std::shared_ptr<QX_IApplication> QX_Application();
    static void setQX_Application(const std::shared_ptr<QX_IApplication>& v);
    // Caption renderer of constants.
    static std::shared_ptr<OP_IToString> QX_GetCaptionObj();
    static void setQX_GetCaptionObj(const std::shared_ptr<OP_IToString>& v);
    // SQL renderer of expressions.
    static std::shared_ptr<OP_IToString> QX_GetSQLObj();
    static void setQX_GetSQLObj(const std::shared_ptr<OP_IToString>& v);
    // Made afresh by QX_InitGlobals; nothing fills it.
    static rt::CollectionPtr OP_Operators();
    static void setOP_Operators(const rt::CollectionPtr& v);
};
