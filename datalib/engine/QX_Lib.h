// The data engine's global object: loads the data dictionary, the database objects, the command
// definitions and the query rules from the system tables of an open database, logs the user in, and
// offers the small services that the framework and the application libraries call directly (lookup,
// formula computation, where text of a fixed clause, expansion of an enquiry). An instance-free
// global class: every library reaches the same one.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class DB_Object;
class QX_DependsCache;

class QX_ITracer;
namespace dao {
class Database;
class Recordset;
}

class QX_Lib {
public:
    using DatabasePtr = std::shared_ptr<dao::Database>;
    using RecordsetPtr = std::shared_ptr<dao::Recordset>;

    // What an extraction's 15205 adds, followed by the filter's text, when only the user's filter keeps
    // the enquiry from being reported.
    static constexpr const char* WithinUsersFilter = " within the user's filter ";

    // The number of break-by columns at the head of the field list of the last extraction.
    static int NumBreakDowns();
    static void setNumBreakDowns(int v);

    // desc is replaced by its normalised copy (break-by list keyed and completed for formulas and the
    // fields' default break-downs); fieldsList receives the output columns (break-by variables, then
    // data) and descOut the expanded enquiry. No user filter, no rule.
    static void QX_ExpandDesc(OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList, OP_DescriptionPtr& descOut);
    // Expands desc, adds the logged-in user's filter, plans it among the query rules and asks the
    // database service for the object of class dboClassName ("DB_View", "QX_RecordSet", ...).
    // fieldsList receives the output columns that the object delivers; dbo the object. With ListNulls
    // desc's break-by list is completed in place. The user's filter binds the planner: a plan that
    // would leave one of its items out is refused. Raises 17800 for a break-down the result cannot
    // provide and 15205 when no rule can answer.
    static void QX_ExtractData(const OP_DescriptionPtr& desc, const QString& dboClassName,
                               const OP_ExpressionsPtr& fieldsList, std::shared_ptr<DB_Object>& dbo, bool ListNulls);
    // The SQL texts of the fixed items, through the installed SQL renderer, joined by " AND ".
    static QString QX_GetWhereClause(const OP_ExpressionsPtr& Fixed);
    // The value of the expression Field in the first row of Domain that criteria selects; Null when none.
    static rt::Variant QXLookup(const QString& Field, const QString& Domain, const QString& criteria);
    // The check every statement of one's own that writes values into a table makes before it runs, as
    // a record set's Update does: 3163 "The field is too small to accept the amount of data you
    // attempted to add." when a text is longer than its column of table holds (columns and values by
    // position). Nothing without an open database; a server refuses such a value itself.
    static void QX_CheckFieldSizes(const QString& table, const QStringList& columns, const QVector<rt::Variant>& values);
    // The value of formula over Values (values keyed by database name). Raises 12343 for nodes and
    // operators it cannot compute, and the collection's error for a missing value.
    static rt::Variant QX_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values);

    // Loads the whole dictionary from the system tables named SysPrefix + "Parameters", "Fields",
    // "DBObjects", "Commands", "QueryRules", "Categories" of dbDataModel, starting from reset holders.
    // The caller installs the database (QX_DB) and its service (DB_Database) first. Raises 16501 when the
    // fields table cannot be opened, 14200 when the objects or rules table cannot, and every failure
    // of the loaders unchanged.
    static void QX_Initialise(const DatabasePtr& dbDataModel, const QString& SysPrefix);
    // The loaders, each given a record set of its table positioned on the first row. The fields and
    // objects loaders replace the holders they build, and may be called alone to rebuild them. The
    // objects and rules loaders close the record set and clear the caller's variable.
    static void QX_LoadFieldsList(const RecordsetPtr& rs);
    static void QX_LoadDBobjects(RecordsetPtr& rs);
    static void QX_LoadCategories(const RecordsetPtr& rs);
    static void QX_LoadCommands(const RecordsetPtr& rs);
    static void QX_LoadQueryRules(RecordsetPtr& rs);
    // Adds the "_Name" companion field of every coded field that has none.
    static void QX_PatchCodedFields();
    // Closes the parent relation, builds the children, and asks the rules which fields each field can
    // be broken down by.
    static void QX_FinaliseDependancies();

    // Checks the user against ZuRez_Users and, on success, publishes the named globals "userId" (an
    // OP_Pair) and "userFilter" (the user's fixed-clause items). Without a ZuRez_Users object every
    // user is accepted with an empty filter, unless the database's "SecureDatabase" parameter asks for
    // logins: then the login is refused. Raises 15442, 15443 or 15444 on a refused login (5 for a
    // password holding a NUL character), leaving the published entries as they were.
    static void QX_LoadUser(const QString& userId, const QString& password);
    // Gives every user of ZuRez_Users whose filter was never set (Null) the filter of a user without
    // restriction, "()", which QX_LoadUser reads; a filter with text is left as it is. Writes nothing
    // when no row needs it; a database without the table, or one that cannot be written, is left alone.
    static void QX_MendUserFilters(const DatabasePtr& db);
    // A salted one-way hash of a password, in the form ZuRez_Users stores ("$y$..."): for the code that
    // sets users' passwords. A password holding a NUL character is refused with 5.
    static QString QX_HashPassword(const QString& password);
    // True when password matches a stored hash exactly; a password holding a NUL is refused with 5.
    static bool QX_VerifyPassword(const QString& password, const QString& storedHash);

    // The tracer of a traced procedure, through the application's object factory; nothing without one.
    static std::shared_ptr<QX_ITracer> EnterTracer(const QString& className, const QString& procedure,
                                                   const QString& arguments = QString());

private:
    // The pass above; with kept, its result is taken from the kept one of the same inputs when there
    // is one, and kept otherwise.
    static void finaliseDependancies(QX_DependsCache* kept);
};
