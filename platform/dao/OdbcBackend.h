// A server database reached through unixODBC's driver manager: connected with SQLDriverConnect
// (never prompting), statements run as the server's own SQL, record sets read forward and kept by
// the record set, the catalogue read with SQLTables, SQLColumns and SQLStatistics. Failures carry the
// driver's diagnostic records into the engine's error list, followed by 3146 "ODBC--call failed.";
// passwords never appear in a message.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include <atomic>
#include <mutex>

namespace dao {

class OdbcBackend : public Backend, public std::enable_shared_from_this<OdbcBackend> {
public:
    // connect: the connect text; its "ODBC" prefix is dropped before the driver manager sees it.
    static std::shared_ptr<OdbcBackend> connect(const ConnectString& connect, int loginTimeout);
    ~OdbcBackend() override;

    Kind kind() const override { return Kind::Odbc; }
    QString name() const override { return name_; }
    // "ODBC;" and the completed connect text the driver gave back (passwords included: mask it with
    // ConnectString::mask before showing or logging it).
    QString connect() const override { return connect_; }
    bool isOpen() const override { return dbc_ != nullptr; }
    void close() override;

    long execute(const QString& sql, const Params& params) override;
    std::shared_ptr<Cursor> openCursor(const QString& sql, const Params& params, bool forUpdate) override;
    QString selectAllFrom(const QString& objectName) const override;

    QVector<TableInfo> tables() override;
    QVector<ColumnInfo> tableColumns(const TableInfo& table) override;
    QVector<IndexInfo> tableIndexes(const TableInfo& table) override;
    QVector<QueryInfo> queries() override;

    // Table changes as the server's own definition statements (OdbcDdl), in the dialect its name for
    // itself gives.
    void addColumn(const TableInfo& table, const ColumnInfo& column) override;
    void dropColumn(const TableInfo& table, const QString& column) override;
    void createIndex(const TableInfo& table, const IndexInfo& index) override;
    void dropIndex(const TableInfo& table, const QString& index) override;

    // Transactions: the driver has one level; inner levels are counted, and a rollback at any level
    // rolls back the whole transaction and ends it.
    void beginTrans() override;
    void commitTrans() override;
    void rollback() override;
    int transactionDepth() const override { return txDepth_; }

    bool stillExecuting() const override { return running_.load(); }
    void cancel() override;
    void setProgressCallback(std::function<void()>) override {}
    void setQueryTimeout(int seconds) override { queryTimeout_ = seconds; }
    QString dbmsName() override;
    // Any text answer of SQLGetInfo (SQL_DBMS_VER, SQL_DATABASE_NAME, ...).
    QString info(int infoType);

    // For cursors: handles, running state and errors.
    void* allocStatement(const QString& source);
    void freeStatement(void* stmt);
    void setRunning(void* stmt);  // nullptr when it ends
    [[noreturn]] void fail(short handleType, void* handle, const QString& source, int number = errOdbcCallFailed);
    int queryTimeout() const { return queryTimeout_; }

private:
    OdbcBackend() = default;
    void ensureOpen(const char* source) const;
    QVector<ErrorPtr> diagnostics(short handleType, void* handle, const QString& source) const;
    int ddlDialect();  // OdbcDdl::Dialect, read once
    QVector<QVector<QString>> catalogue(const QString& source, const std::function<short(void*)>& call, const QVector<int>& columns);

    void* dbc_ = nullptr;
    QString name_;
    QString connect_;
    int queryTimeout_ = 60;
    int txDepth_ = 0;
    int dialect_ = -1;
    std::atomic<bool> running_{false};
    void* cancelled_ = nullptr;  // the statement Cancel reached (guarded by cancelMutex_)
    std::mutex cancelMutex_;
    void* current_ = nullptr;  // the statement running now (guarded by cancelMutex_)
};

}  // namespace dao
