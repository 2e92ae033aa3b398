// The framework's connection to the application database: a database file, whose tables are attached
// to a private work file so that the temporary tables and views of enquiries never land in the shared
// file, or an ODBC database, used directly, whose kind (SQL Server or Oracle) is found by probing.
// It is installed in the data engine as the database service and the SQL renderer; rendering and
// converting database objects go to the renderer and converter it is given.
#pragma once

#include "datalib/engine/DB_IDatabase.h"
#include "datalib/expr/OP_IToString.h"
#include "framework/db/DB_IConnectionState.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

namespace dao {
class Database;
class Workspace;
}  // namespace dao
class DB_IObjectConverter;
class DB_KeyTables;
class QX_ITracer;
class QX_RecordSet;
class DB_WorkFile;

class clsDatabase : public rt::Object, public OP_IToString, public DB_IDatabase, public DB_IConnectionState {
public:
    // A new, closed instance with its renderer and converter attached.
    static std::shared_ptr<clsDatabase> create();
    clsDatabase();
    // Release: see Close.
    ~clsDatabase() override;
    clsDatabase(const clsDatabase&) = delete;
    clsDatabase& operator=(const clsDatabase&) = delete;

    // ---- Public fields
    std::shared_ptr<dao::Workspace> Wsp;  // the engine's workspace of the connection
    QString Connect_String;              // ";DATABASE=" + path, or the ODBC connection's connect text
    QString Connect_Type;                // "FILE" or "ODBC"
    QString DatabaseName;                // the name of the last successful OpenDatabase
    QString DatabaseType;                // "ACCESS", "SQLSRV" or "ORACLE"
    QString System_WorkFile;             // the work file (database files only)
    bool IsInternational = false;        // parameter InternationalSupport switches national characters on
    // True for the values of InternationalSupport that switch national characters on: Y, Yes, True and
    // T, in any case, blanks around them ignored. The structure engine reads the parameter the same
    // way for its text columns, so that columns and literals agree.
    static bool IsNationalCharacterSetting(const QString& value);

    // Opens (or re-opens) the database: a database file's path or an ODBC connect text beginning
    // "ODBC". The user and password of the command string are added to the connection unless the name
    // holds them. Raises 13212 (file not opened), 19000 (re-connection to the same database failed),
    // 19001 (any other connection failed), 11200 (unknown kind of ODBC database), 13456 (no free
    // work-file name). A failure leaves the object closed.
    void OpenDatabase(const QString& fileName);

    // The database statements run on: the work file for a database file, the connection for ODBC;
    // nothing while closed.
    std::shared_ptr<dao::Database> QX_DB() const { return work_; }
    // The database as opened (the shared file, or the connection).
    std::shared_ptr<dao::Database> OpenedDatabase() const { return opened_; }
    bool IsOpen() const { return work_ != nullptr; }
    // Empty for a database file; "_" and the time of opening as hhnnss for ODBC. Part of the names of
    // this connection's temporary objects.
    const QString& ConnectionSuffix() const { return suffix_; }
    // The counter of temporary objects: the next number (1, 2, ...), never reset while the object lives.
    long NextTempNumber() { return ++tempCounter_; }

    // Release, also run by the destructor (errors ignored throughout): the data engine's dictionary is
    // let go, this connection's leftover temporary objects are dropped, the databases and the ODBC
    // workspace are closed and the work file is deleted. A closed object does nothing here.
    void Close();

    // ---- SQL renderer: the SQL text of an expression in the open database's dialect.
    QString toString(const OP_ExpressionPtr& ex) override;
    // ---- DB_IDatabase
    // Converts Req into an object of class dboClassName, or drops it ("Nothing"), through the converter.
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString& dboObjName) override;
    // Public under the contract's name as well.
    std::shared_ptr<DB_Object> DB_IDatabase_toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                                       const QString& dboObjName)
    {
        return toDBObject(Req, dboClassName, dboObjName);
    }
    // Runs a statement on the work database. Raises 18100 without one; a statement the user stopped
    // renews the connection and raises 18000 "Cancelled"; a broken link raises 19000; an engine text
    // holding "USER_MSG:" raises 12500 with the text after it; any other failure 9500.
    void Execute(const QString& sql) override;
    // Execute with values bound to the statement's markers; the same errors.
    bool ExecuteBound(const QString& sql, const QVector<rt::Variant>& values) override;
    // Opens the rows of dbo (converted to a query) as a record set of className: "QX_RecordSet",
    // "QX_RecordSet2" (members without dictionary fields), "QX_RSEdit" (rows in memory) or another class
    // the object factory makes that has Initialise(rs) and uses. The members get the object's fields as
    // expressions and, unless "QX_RecordSet2", the fields' dictionary entries; dbo is kept alive in the
    // record set's uses. Raises 18100 without a work database and the engine's error on failure.
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override;
    // Rows touched by the last statement.
    long RecordsAffected() override;
    // Public under the contract's names as well.
    void DB_IDatabase_Execute(const QString& sql) { Execute(sql); }
    std::shared_ptr<DB_Object> DB_IDatabase_OpenRecordset(const std::shared_ptr<DB_Object>& dbo, const QString& className)
    {
        return OpenRecordSet(dbo, className);
    }
    long DB_IDatabase_RecordsAffected() { return RecordsAffected(); }
    // A record set over a statement's text.
    std::shared_ptr<QX_RecordSet> SelectRecords(const QString& sql);
    // Runs an INSERT into a table whose key column the database numbers and gives the key of the row
    // it made: the connection's last insert id (database files), SCOPE_IDENTITY() in the same batch
    // (SQL Server); Null when the dialect has no way to tell (Oracle) or no row was made. Errors as
    // Execute.
    rt::Variant ExecuteInsert(const QString& sql, const QString& keyColumn);

    // Field lists: fills the dictionary (ZuRez_Fields) with the columns of a table or view it lacks
    // and records the object's field list in ZuRez_DBObjects.
    void BuildFieldsList(const QString& dbObjName);
    // BuildFieldsList for every object without a field list; a failure is shown and the loop goes on.
    void BuildFieldsLists1();

    // The renderer and converter that toString and toDBObject hand on to (create attaches them).
    void setSQLRenderer(std::shared_ptr<OP_IToString> renderer) { renderer_ = std::move(renderer); }
    void setObjectConverter(std::shared_ptr<DB_IObjectConverter> converter) { converter_ = std::move(converter); }

    // ---- What the renderer and converter read of this connection
    QString databaseType() const override { return DatabaseType; }
    bool isInternational() const override { return IsInternational; }
    QString connectType() const override { return Connect_Type; }
    QString connectString() const override { return Connect_String; }
    QString connectionSuffix() const override { return suffix_; }
    long nextTempNumber() override { return NextTempNumber(); }
    std::shared_ptr<dao::Database> workDatabase() const override { return work_; }
    void executeStatement(const QString& sql) override;
    void executeBound(const QString& sql, const QVector<rt::Variant>& values) override { ExecuteBound(sql, values); }
    DB_KeyTables* keyTables() override { return keyTables_.get(); }

    QString className() const override { return QStringLiteral("clsDatabase"); }
    const rt::MemberTable* memberTable() const override;

private:
    // Closes the connection; a cleanly closed work file is kept for the next opening to reuse when
    // keepWorkFile, else deleted.
    void closeConnection(bool keepWorkFile = true);
    void openFile(const QString& fileName, const QString& password);
    void openOdbc(const QString& fileName, const QString& user, const QString& password);
    void detectKind(const std::shared_ptr<QX_ITracer>& tracer);
    void buildWorkCopy(const std::shared_ptr<QX_ITracer>& tracer);
    void fillWorkCopy(const std::shared_ptr<QX_ITracer>& tracer);
    void openWorkFile();
    void readInternationalSupport();
    void dropLeftoverTemporaries();
    void attachCollaborators();
    // Runs a step of a statement with the errors of Execute.
    void runStatement(const std::function<void()>& step);
    // After a stopped statement: the connection is renewed and published.
    void renewConnection();
    // Announces a database failure while query debugging is on.
    static void announceDatabaseError();

    std::shared_ptr<dao::Database> opened_;
    std::shared_ptr<dao::Database> work_;
    std::unique_ptr<DB_WorkFile> workFile_;
    bool ownWorkspace_ = false;  // the ODBC workspace is ours to close
    bool used_ = false;          // opened since the last release: the release lets the dictionary go
    QString suffix_;
    long tempCounter_ = 0;
    long insertAffected_ = -1;  // rows made by the last ExecuteInsert when the engine cannot say
    std::unique_ptr<DB_KeyTables> keyTables_;
    std::shared_ptr<OP_IToString> renderer_;
    std::shared_ptr<DB_IObjectConverter> converter_;
};
