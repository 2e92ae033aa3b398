// The structure engine's vocabulary of column types and table accessories: the tables between the
// server's type names and the dictionary's type codes, the column definition of a field, the
// accessory (key, constraint, index) of a unique key, its DDL, the constraints and indexes a SQL
// Server table has, and names not yet used in the database's catalogue.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "schema/DB_TableAccessory.h"
#include <QString>
#include <cstdint>
#include <optional>

class DB_Object;
class QX_Field;
namespace dao {
class Recordset;
}

class modAlterDB3 {
public:
    // Rebuilds the type tables: the server-name table, the code table and the national-characters
    // flag. On SQL Server the parameter InternationalSupport chooses national-character text
    // columns; on Jet it is not read.
    static void InitTypeTables();
    // The Jet field type a column of the field is created with: time of day (22) as date (8), text
    // longer than 255 as memo (12), every other code unchanged.
    static std::int16_t DaoFieldType(const QX_Field& field);
    // The column's definition in the current database kind ("Email varchar (60)"), ending in " NULL"
    // or " NOT NULL " when nullable is given. Raises 18904 for type 0 and 9 for a code outside 0 to 30.
    static QString ColumnDDL(const QX_Field& field, std::optional<bool> nullable = std::nullopt);

    // The accessory of the object's unique key at keyIndex (1: the primary key): "PK_" or "UID_" and
    // the table's name, on SQL Server the first such name free in the catalogue.
    static DB_TableAccessoryPtr KeyAccessory(const DB_Object& dbo, int keyIndex);
    // True when the accessory is a primary key, unique constraint or unique index on exactly the
    // key's columns, in any order.
    static bool AccessoryMatchesKey(const DB_TableAccessory& accessory, const OP_ExpressionsPtr& key);
    // The statement that creates the accessory; a blank name gets the kind's default name, written
    // back. Empty for a DEFAULT or STATISTICS accessory.
    static QString AccessoryDDL(DB_TableAccessory& accessory);
    // The constraints and indexes of a SQL Server table through sp_helpconstraint and sp_helpindex,
    // keyed by name (a second accessory of one name without a key); an index that backs a constraint
    // is left out. Raises 18903 for a key list it cannot read.
    static rt::CollectionPtr ReadServerConstraints(const QString& tableName);
    // One row of sp_helpconstraint or sp_helpindex (values keyed by column name) as an accessory, or
    // nothing for another kind of constraint (foreign key, check) or a row whose names are not valid
    // (reported through the engine's error collection).
    static DB_TableAccessoryPtr ParseServerConstraint(const QString& tableName, const rt::CollectionPtr& row);
    // The suggestion, or the suggestion followed by 01 to 99, whichever comes first that names no
    // object of the database; 18906 when all are taken.
    static QString FreeObjectName(const QString& suggestion);

    // Reverse engineering: the body of ReverseEngineer. Runs the variant of the database kind
    // ("ACCESS" or "SQLSRV"; any other kind does nothing), then clears the status display.
    static void ReverseEngineerSchema();
    // Reads every table and view of the server's dbo schema into ZuRez_dbObjects,
    // ZuRez_dbObjects_Fields and ZuRez_Fields. Leaves out TEMP_ tables and the server's own objects
    // (sysdiagrams, dtproperties, objects it marks as shipped); the ordinary object rows no object
    // confirms are deleted (their field rows stay).
    static void ReverseEngineerServer();
    // Reads one table or view of the server into the three system tables: its object row (added
    // with its keys when new), its columns (numbered by position, those gone removed) and the
    // dictionary rows of its columns (added, or widened, never narrowed). The server's rows are
    // written with statements, not through record sets.
    static void AnalyseServerObject(const QString& objectName);
    // Reads the tables of the database file behind the session's linked tables into ZuRez_dbObjects,
    // ZuRez_dbObjects_Fields and ZuRez_Fields. The program's own tables are left out: MSys*, sqlite_*,
    // "Paste Errors", the system tables (ZuRez_*), the designer tables and every table whose object row
    // is a system row. Raises 18905 without a linked table.
    static void ReverseEngineerAccess();
    // Makes the data engine's definition of the ZuRez_Fields row the record set stands on (the values
    // being edited) match it; a field the dictionary lacks is added.
    static void RefreshFieldDefinition(const dao::Recordset& rs);
    // The same for a ZuRez_Fields row given as its values keyed by column name.
    static void RefreshFieldDefinition(const rt::CollectionPtr& row);
    // The path of the database file the session's tables are linked from: the text after the first
    // "DATABASE=" (any case) of the first linked table. Raises 18905 "Cannot connect to database".
    static QString BackEndPath();
    // True for a table reverse engineering leaves to the program (see ReverseEngineerAccess); the
    // object row's IsSystem is checked separately.
    static bool IsProgramTable(const QString& tableName);

    // The type tables as InitTypeTables left them.
    // The code of a server type name (any case); nothing for a name the table does not hold.
    static std::optional<int> ServerTypeCode(const QString& serverTypeName);
    // The number of server type names.
    static int ServerTypeCount();
    // The type name written for a code (empty for a code without one or outside 0 to 30).
    static QString CodeTypeName(int code);
    // True when SQL Server text columns are national-character columns.
    static bool IsInternational();
    // True for the values of InternationalSupport that switch national characters on: Y, Yes, True
    // and T, in any case, blanks around them ignored. The database connection reads it the same way.
    static bool IsNationalCharacterSetting(const QString& value);
};
