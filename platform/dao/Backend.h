// What a database connection must do for the database objects above it. Two implementations: a
// database file on SQLite (SqliteBackend) and a server reached through unixODBC (OdbcBackend).
// Operations a back end cannot do raise 3251 ("Operation is not supported for this type of object").
#pragma once

#include "platform/dao/Cursor.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

namespace dao {

using Params = QVector<rt::Variant>;

struct TableInfo {
    QString name;
    int attributes = 0;
    QString connect;      // a linked table's connect text (";DATABASE=path")
    QString sourceTable;  // a linked table's name in its own file
    bool temporary = false;  // lives in the connection's temp schema
};

struct IndexInfo {
    QString name;
    bool unique = false;
    bool primary = false;
    bool required = false;
    bool ignoreNulls = false;
    QStringList fields;
    QVector<bool> descending;  // parallel to fields (may be shorter: ascending)
};

struct QueryInfo {
    QString name;
    QString sql;
    bool temporary = false;
};

class Backend {
public:
    enum class Kind { File, Odbc };
    virtual ~Backend();

    virtual Kind kind() const = 0;
    // The file's path, or the data source of a server connection.
    virtual QString name() const = 0;
    // Empty for a database file; "ODBC;..." for a server connection.
    virtual QString connect() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Runs one statement with bound parameters ("?" markers); gives the rows it touched.
    virtual long execute(const QString& sql, const Params& params) = 0;
    // Opens the rows of a statement; forUpdate asks for row keys so that rows can be written back.
    virtual std::shared_ptr<Cursor> openCursor(const QString& sql, const Params& params, bool forUpdate) = 0;
    // Opens the read-only rows of a statement written in the back end's own SQL, which goes to it as it
    // stands (a server's statements always do).
    virtual std::shared_ptr<Cursor> openNativeCursor(const QString& sql, const Params& params)
    {
        return openCursor(sql, params, false);
    }
    // The SQL that reads a table or query whole ("SELECT * FROM [name]").
    virtual QString selectAllFrom(const QString& objectName) const = 0;

    // Catalogue.
    virtual QVector<TableInfo> tables() = 0;
    virtual QVector<ColumnInfo> tableColumns(const TableInfo& table) = 0;
    virtual QVector<IndexInfo> tableIndexes(const TableInfo& table) = 0;
    virtual QVector<QueryInfo> queries();
    // A number that changes whenever the catalogue may have changed (0 when unknown).
    virtual std::int64_t catalogueVersion() { return 0; }

    // Definitions (database files).
    virtual void createTable(const QString& name, const QVector<ColumnInfo>& columns, const QVector<IndexInfo>& indexes);
    virtual void linkTable(const QString& name, const QString& connect, const QString& sourceTable);
    virtual void dropTable(const TableInfo& table);
    virtual void addColumn(const TableInfo& table, const ColumnInfo& column);
    virtual void dropColumn(const TableInfo& table, const QString& column);
    virtual void createIndex(const TableInfo& table, const IndexInfo& index);
    virtual void dropIndex(const TableInfo& table, const QString& index);
    virtual void createQuery(const QString& name, const QString& sql);
    virtual void dropQuery(const QString& name);
    // Links the tables (each a name, its connect text and its source table) and stores the queries, as
    // linkTable and createQuery would one by one; before(name) runs before each. A back end may do it
    // all in one transaction; a failure then leaves none of them made.
    virtual void appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                   const std::function<void(const QString&)>& before);
    // Makes the links and stored queries exactly these: those already held as asked stay, the others
    // are dropped, changed or made. The default drops nothing and appends all (a fresh database).
    virtual void settleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                   const std::function<void(const QString&)>& before);
    // The tables and stored queries of the database file at path, as a connection of that file lists
    // them (its own tables, its links, its queries; by name), read through this connection, which
    // attaches the file as its links do. ownTablesOnly: its own tables alone.
    virtual void fileDefinitions(const QString& path, QVector<TableInfo>& tables, QVector<QueryInfo>& queries,
                                 bool ownTablesOnly);

    // Writing rows of an updatable record set (database files).
    virtual std::int64_t insertRow(const QString& schema, const QString& table, const QStringList& columns,
                                   const Params& values);
    virtual void updateRow(const QString& schema, const QString& table, std::int64_t key, const QStringList& columns,
                           const Params& values);
    virtual void deleteRow(const QString& schema, const QString& table, std::int64_t key);
    // Raises 3163 when a value is a text longer than its column holds: the columns (by name, any case)
    // of the table or view as a statement names it; names it lacks pass. A server refuses an over-long
    // value itself: the default checks nothing.
    virtual void checkFieldSizes(const QString& table, const QStringList& columns, const Params& values);
    // Reads one table row again into a row of the cache (columns by source name; others Null).
    virtual bool readRow(const QString& schema, const QString& table, std::int64_t key,
                         const QVector<ColumnInfo>& columns, RowCache& cache, int row);

    // Transactions, nested.
    virtual void beginTrans() = 0;
    // As beginTrans, but an outermost level waits for the write lock at most lockWaitMs milliseconds
    // (0: not at all) before failing with 3218; a back end without such a lock begins as usual.
    virtual void beginTransWaiting(int lockWaitMs) { (void)lockWaitMs; beginTrans(); }
    virtual void commitTrans() = 0;
    virtual void rollback() = 0;
    virtual int transactionDepth() const = 0;

    // The running statement: whether there is one, and stopping it from any thread.
    virtual bool stillExecuting() const = 0;
    virtual void cancel() = 0;
    // Called now and then while a statement runs (at most every 50 ms); an error it raises stops the
    // statement and comes out of the call that ran it. It must not use this connection.
    virtual void setProgressCallback(std::function<void()> callback) = 0;
    virtual void setQueryTimeout(int seconds) = 0;

    // The server's name for itself ("SQLite" for a database file).
    virtual QString dbmsName() = 0;

protected:
    [[noreturn]] static void notSupported(const QString& source);
};

}  // namespace dao
