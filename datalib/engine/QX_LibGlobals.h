// The objects every library of the process shares through the data library: the open database and
// its service, the data dictionary and its database objects, the query rules, the function list, the
// command holders and the host services the framework installs. A global class: plain holders without
// creation; the setter stores what it is given, the getter returns it.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class DB_IDatabase;
class DB_Objects;
class QX_IApplication;
class QX_ICommandHandler;
class QX_IConvert;
class QX_IQueryRule;
class QX_QueryRules;
namespace dao {
class Database;
}

class QX_LibGlobals {
public:
    // Command definitions keyed by command name.
    static rt::CollectionPtr QX_Commands();
    static void setQX_Commands(const rt::CollectionPtr& v);
    // The open application database.
    static std::shared_ptr<dao::Database> QX_DB();
    static void setQX_DB(const std::shared_ptr<dao::Database>& v);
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
    // The logical database objects of the dictionary, keyed by name.
    static std::shared_ptr<::DB_Objects> DB_Objects();
    static void setDB_Objects(const std::shared_ptr<::DB_Objects>& v);
    static QX_FieldsPtr QX_Fields();
    static void setQX_Fields(const QX_FieldsPtr& v);
    static QX_FieldsPtr QX_Entities();
    static void setQX_Entities(const QX_FieldsPtr& v);
    static QX_RelatedPtr QX_Categories();
    static void setQX_Categories(const QX_RelatedPtr& v);
    static QX_RelatedPtr QX_Parents();
    static void setQX_Parents(const QX_RelatedPtr& v);
    // The dependency sets. A completion set with them runs on their first read, once (a load puts its
    // kept sets in when something first needs them); setting other sets drops it.
    static QX_RelatedPtr QX_Depends();
    static void setQX_Depends(const QX_RelatedPtr& v);
    static void setQX_DependsCompletion(std::function<void()> complete);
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
    // The registered query rules (the rule set).
    static std::shared_ptr<::QX_QueryRules> QX_QueryRules();
    static void setQX_QueryRules(const std::shared_ptr<::QX_QueryRules>& v);
    // The database class as statement runner and converter of database objects.
    static std::shared_ptr<DB_IDatabase> DB_Database();
    static void setDB_Database(const std::shared_ptr<DB_IDatabase>& v);
    // The rule that answers every enquiry: the rule set itself once the dictionary is loaded.
    static std::shared_ptr<QX_IQueryRule> QX_Rule();
    static void setQX_Rule(const std::shared_ptr<QX_IQueryRule>& v);
    // Made afresh by QX_InitGlobals; nothing fills it.
    static rt::CollectionPtr OP_Operators();
    static void setOP_Operators(const rt::CollectionPtr& v);

    // A number that changes whenever something a plan depends on changes: the dictionary, the database
    // objects, the query rules or their Offline list, the dictionary version, the database, its kind or
    // its SQL renderer. A translation kept with a plan is reused only under the number it was made at.
    static std::uint64_t PlanGeneration();
    static void InvalidatePlans();
};
