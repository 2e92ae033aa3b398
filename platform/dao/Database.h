// An open database: a database file (SQLite, spoken to in the "ACCESS" dialect) or a server
// connection through ODBC. Runs statements, opens record sets and holds the table and query
// definitions. Values always go in as bound parameters ("?" markers), never spliced into SQL.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DaoCollection.h"
#include "platform/dao/DaoConstants.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

namespace dao {

class Connection;
class QueryDef;
class Recordset;
class TableDef;
class Workspace;

class Database : public rt::Object {
public:
    Database(std::shared_ptr<Backend> backend, std::weak_ptr<Workspace> workspace, QString connectionName = QString());
    ~Database() override;

    // The file's path, or the server connection's data source.
    QString Name() const;
    // Empty for a database file; the connect text ("ODBC;...") for a server.
    QString Connect() const;
    bool Updatable() const { return true; }
    QString Version() const { return QStringLiteral("4.0"); }
    // The server's name for itself (SQLGetInfo); "SQLite" for a database file.
    QString DbmsName();

    // Runs a statement; RecordsAffected gives the rows it touched. Options: dbFailOnError and the
    // like are accepted (a failure always raises).
    void Execute(const QString& sql, int options = 0);
    void Execute(const QString& sql, const Params& params, int options = 0);
    long RecordsAffected() const { return recordsAffected_; }
    // Raises 3163 "The field is too small to accept the amount of data you attempted to add." when a
    // value is a text longer than its column of the table holds (columns and values by position, the
    // columns by name in any case), as a record set's Update does: for statements that write values
    // of their own. On a server the server itself refuses such a value.
    void CheckFieldSizes(const QString& table, const QStringList& columns, const Params& values);

    // source: a statement, or the name of a table or query. type: dbOpenSnapshot (read-only copy),
    // dbOpenDynaset or dbOpenTable (updatable when it reads one table), dbOpenForwardOnly. Option
    // dbSQLPassThrough: the statement is the back end's own SQL (SQLite's for a database file), given
    // to it unchanged; its rows are read-only.
    std::shared_ptr<Recordset> OpenRecordset(const QString& source, int type = dbOpenDynaset, int options = 0,
                                             int lockEdit = 0);
    std::shared_ptr<Recordset> OpenRecordset(const QString& source, const Params& params, int type = dbOpenSnapshot,
                                             int options = 0);

    // Definitions, read when first asked for and again after the catalogue changed.
    std::shared_ptr<DaoCollection<TableDef>> TableDefs();
    std::shared_ptr<DaoCollection<QueryDef>> QueryDefs();
    std::shared_ptr<TableDef> CreateTableDef(const QString& name = QString(), int attributes = 0,
                                             const QString& sourceTable = QString(), const QString& connect = QString());
    // With a name the query is stored at once; with an empty name it is temporary (this object only).
    std::shared_ptr<QueryDef> CreateQueryDef(const QString& name = QString(), const QString& sql = QString());
    // Appends linked tables (name, connect text, source table) and stored queries (name, SQL) as
    // TableDefs.Append and CreateQueryDef would one by one, on a database file in one transaction (a
    // failure leaves none of them made); before(name) runs before each, as a progress note.
    void AppendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                           const std::function<void(const QString&)>& before = {});
    // Makes the file's linked tables and stored queries exactly these, in one transaction: what it
    // already holds as asked is left as it is (a file that holds them all changes no schema), links
    // and kept queries not asked for are dropped, the rest is made as AppendDefinitions would. Tables
    // and views of the file's own that are not asked for stay.
    void SettleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                           const std::function<void(const QString&)>& before = {});
    // The tables and stored queries of the database file at path, as that file's own TableDefs and
    // QueryDefs list them, each sorted by name; read through this database, which attaches the file
    // (as linking its tables does), so that the file's catalogue is read once for both. With
    // ownTablesOnly, only the file's own tables: neither its links nor its queries are read.
    void FileDefinitions(const QString& path, QVector<TableInfo>& tables, QVector<QueryInfo>& queries,
                         bool ownTablesOnly = false);

    // Seconds before a statement gives up; 0 waits for ever.
    int QueryTimeout() const { return queryTimeout_; }
    void setQueryTimeout(int seconds);

    // Transactions of this database alone (a workspace's cover all its databases); they nest.
    void BeginTrans();
    // BeginTrans whose outermost level waits for the file's write lock at most lockWaitMs milliseconds
    // (0: not at all) instead of the busy timeout, then fails with 3218; for callers that retry.
    void BeginTrans(int lockWaitMs);
    void CommitTrans();
    void Rollback();

    // The connection the database runs on: its still-executing flag and cancel.
    std::shared_ptr<dao::Connection> Connection();
    bool StillExecuting() const;
    void Cancel();
    // Called now and then while a statement runs; an error it raises (such as the user's stop, 18000)
    // stops the statement and comes out of Execute or OpenRecordset. It must not use this database.
    void setProgressCallback(std::function<void()> callback);

    void Close();
    bool isOpen() const;

    QString className() const override { return QStringLiteral("Database"); }

    // For the layer.
    const std::shared_ptr<Backend>& backend() const { return backend_; }
    const QString& connectionName() const { return connectionName_; }

private:
    void checkOpen(const char* member) const;
    void checkDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries) const;
    void loadTableDefs();
    void loadQueryDefs();

    std::shared_ptr<Backend> backend_;
    std::weak_ptr<Workspace> workspace_;
    QString connectionName_;
    std::weak_ptr<dao::Connection> connection_;
    long recordsAffected_ = 0;
    int queryTimeout_ = 60;
    std::shared_ptr<DaoCollection<TableDef>> tableDefs_;
    std::shared_ptr<DaoCollection<QueryDef>> queryDefs_;
    std::int64_t tableDefsVersion_ = -1;
    std::int64_t queryDefsVersion_ = -1;
};

using DatabasePtr = std::shared_ptr<Database>;

}  // namespace dao
