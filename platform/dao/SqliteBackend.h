// A database file: an SQLite file spoken to in the "ACCESS" dialect. Every SQL text is rewritten by
// the Jet rewriter and every connection carries the Jet functions. Linked tables are attached files
// (their links kept in the table MSysLinkedObjects); temporary objects (names beginning "TEMP_")
// live in the connection's temp schema; stored queries are views that keep their original text.
//
// Several stations share one file (rollback journal, no WAL: the file may live on a network share).
// The outermost transaction takes the write lock of the file and of every attached file when it
// begins (BEGIN IMMEDIATE), so that a transaction that reads and then writes never meets a lock it
// cannot wait for; inner levels are savepoints. Waiting for a lock is bounded by the busy timeout
// (kBusyTimeoutMs); only then does the wait fail with 3218.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace dao {

class JetDdl;
class SqliteCursor;

class SqliteBackend : public Backend, public std::enable_shared_from_this<SqliteBackend> {
public:
    // Opens an existing file (3024 when missing, 3343 when not a database), or creates a new one
    // (3204 when the file exists). exclusive: the file's lock is kept from the first read to the close.
    static std::shared_ptr<SqliteBackend> open(const QString& path, bool readOnly, bool exclusive = false);
    static std::shared_ptr<SqliteBackend> create(const QString& path);
    ~SqliteBackend() override;

    Kind kind() const override { return Kind::File; }
    QString name() const override { return path_; }
    QString connect() const override { return QString(); }
    bool isOpen() const override { return db_ != nullptr; }
    void close() override;

    long execute(const QString& sql, const Params& params) override;
    std::shared_ptr<Cursor> openCursor(const QString& sql, const Params& params, bool forUpdate) override;
    // SQLite's own SQL: not rewritten, so that a LIKE on a bound pattern stays SQLite's LIKE.
    std::shared_ptr<Cursor> openNativeCursor(const QString& sql, const Params& params) override;
    QString selectAllFrom(const QString& objectName) const override;

    QVector<TableInfo> tables() override;
    QVector<ColumnInfo> tableColumns(const TableInfo& table) override;
    QVector<IndexInfo> tableIndexes(const TableInfo& table) override;
    QVector<QueryInfo> queries() override;
    std::int64_t catalogueVersion() override;

    void createTable(const QString& name, const QVector<ColumnInfo>& columns, const QVector<IndexInfo>& indexes) override;
    void linkTable(const QString& name, const QString& connect, const QString& sourceTable) override;
    void dropTable(const TableInfo& table) override;
    void addColumn(const TableInfo& table, const ColumnInfo& column) override;
    void dropColumn(const TableInfo& table, const QString& column) override;
    void createIndex(const TableInfo& table, const IndexInfo& index) override;
    void dropIndex(const TableInfo& table, const QString& index) override;
    void createQuery(const QString& name, const QString& sql) override;
    // In one transaction of the file, the files the links read attached before it; what is present
    // is read once for all of them.
    void appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                           const std::function<void(const QString&)>& before) override;
    // Makes the file's links and kept queries exactly these, in one transaction: what it already holds
    // as asked stays untouched (no schema change), the rest is dropped or made.
    void settleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                           const std::function<void(const QString&)>& before) override;
    void fileDefinitions(const QString& path, QVector<TableInfo>& tables, QVector<QueryInfo>& queries,
                         bool ownTablesOnly) override;
    void dropQuery(const QString& name) override;

    std::int64_t insertRow(const QString& schema, const QString& table, const QStringList& columns,
                           const Params& values) override;
    void updateRow(const QString& schema, const QString& table, std::int64_t key, const QStringList& columns,
                   const Params& values) override;
    void deleteRow(const QString& schema, const QString& table, std::int64_t key) override;
    void checkFieldSizes(const QString& table, const QStringList& columns, const Params& values) override;
    bool readRow(const QString& schema, const QString& table, std::int64_t key, const QVector<ColumnInfo>& columns,
                 RowCache& cache, int row) override;

    void beginTrans() override { beginTrans(true); }
    // writeLock false: the outermost level begins without the write lock, for a connection whose files
    // another connection of the same workspace already holds (it reads; a write waits for the holder).
    void beginTrans(bool writeLock);
    void beginTransWaiting(int lockWaitMs) override;
    // The canonical paths of the file and of the files attached to it.
    QStringList files();
    void commitTrans() override;
    void rollback() override;
    int transactionDepth() const override { return txDepth_; }

    bool stillExecuting() const override { return running_.load(); }
    void cancel() override;
    void setProgressCallback(std::function<void()> callback) override { progress_ = std::move(callback); }
    void setQueryTimeout(int seconds) override { queryTimeout_ = seconds; }
    QString dbmsName() override { return QStringLiteral("SQLite"); }

    sqlite3* handle() const { return db_; }
    static QString quoteName(const QString& name);
    // How long a statement waits for another station's lock before it fails with 3218.
    static constexpr int kBusyTimeoutMs = 5000;

    // For cursors: one step of a statement with the running flag, cancel and error mapping.
    bool step(sqlite3_stmt* stmt, const char* source);
    void statementStarted() { ++active_; }
    void statementEnded() { --active_; }
    // A cursor's statement given back when the cursor closes (see rowKept_): reset and kept for the
    // next cursor of the same text, or finalised when it cannot be kept.
    void giveBackRowStatement(const QString& key, sqlite3_stmt* stmt, bool withKey, const QString& schema,
                              const QString& table, std::int64_t stamp);
    // How many statements that return rows are kept prepared now. For tests.
    int keptRowStatements() const { return int(rowKept_.size()); }
    // Reads the rest of every record set's statement still open on this connection (their read locks
    // go with it). Before a statement that writes or begins, ends or rolls back a transaction, the
    // statements of every connection of the thread are read to their end (SqliteCursor::settleAll).
    void settleCursors();
    [[noreturn]] void fail(int rc, const QString& source);

private:
    explicit SqliteBackend(QString path);
    // What the connection and the files attached to it name, read once when queries are settled: a
    // stored query that is an attached file's own view, unchanged, is read from the file itself.
    struct Catalogue {
        QSet<QString> local;                  // the connection's own tables and views (folded names)
        QHash<QString, QStringList> holders;  // a folded name: the attached files that hold it
        QHash<QString, QString> views;        // alias + "." + folded name: the view's statement
    };
    // managed: names whose objects this layer drops and makes again (kept queries); not counted local.
    void readCatalogue(Catalogue& catalogue, const QSet<QString>& managed);
    // The statement of the attached file's view that stands for the query as it is: the only object of
    // that name the connection can see, of the same text and (checkText) saying what this layer would
    // write for that text. Empty when none.
    QString servingView(const Catalogue& catalogue, const QString& name, const QString& jetSql, QString* alias,
                        bool checkText);
    // appendDefinitions, with the whole set of links the file is to have (a kept file's links stay
    // untouched) for finding the linked files whose own views answer queries.
    void appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                           const std::function<void(const QString&)>& before, const QVector<TableInfo>& allLinks);
    void openHandle(bool readOnly, bool create, bool exclusive = false);
    void ensureOpen(const char* source);
    sqlite3_stmt* prepare(const QString& sql, const QString& source, bool singleStatement = true);
    // Binds the values to the "?" markers; a key given goes to the last marker.
    // Binds params (and the key after them). With texts, the UTF-8 of the text values is written
    // there and bound without a copy: texts must outlive the run, and the bindings be cleared before
    // the statement runs again.
    void bind(sqlite3_stmt* stmt, const Params& params, const QString& source, const std::int64_t* key = nullptr,
              std::string* texts = nullptr);
    // Binds the values and hands the statement to a new cursor of this connection.
    std::shared_ptr<Cursor> openNewCursor(const QString& sql, const Params& params, bool forUpdate);
    std::shared_ptr<Cursor> adoptStatement(sqlite3_stmt* stmt, const Params& params, const QString& source, bool withKey,
                                           const QString& schema, const QString& table);
    long run(const QString& sql, const Params& params, const QString& source, const std::int64_t* key = nullptr);  // SQLite SQL
    void exec(const QString& sql, const QString& source) { run(sql, {}, source); }
    QString rewrite(const QString& jetSql, const QString& source, QString* intoTable = nullptr,
                    QString* selectSql = nullptr, QString* inFile = nullptr);
    long selectInto(const QString& table, const QString& selectSql, const QString& inFile, const Params& params);
    // The old dialect's definition statements SQLite has no form of (see JetDdl).
    long runJetDdl(const JetDdl& ddl);
    // A column and the primary key of a table being rebuilt.
    struct RebuildColumn {
        QString name;
        QString from;  // the column whose values it takes (empty: none)
        QString declared;
        bool notNull = false;
        QString defaultValue;
    };
    struct RebuildKey {
        QString name;  // empty: unnamed
        QStringList columns;
        bool rowAlias = false;  // an INTEGER PRIMARY KEY column carries the row key
        bool autoIncrement = false;
    };
    // Re-creates a table of the file with the columns and key that change gives, keeping its rows,
    // indexes, triggers and the queries that read it; one step, rolled back whole when a part fails.
    // When only declared types of the same affinity or NOT NULL change, the definition alone is
    // written anew and the rows are not copied.
    void rebuildTable(const QString& table, const std::function<void(QVector<RebuildColumn>&, RebuildKey&)>& change);
    // True when the rebuild would store every value as the table stores it now (see rebuildTable).
    bool sameStorage(const QString& table, const QVector<RebuildColumn>& before, const RebuildKey& keyBefore,
                     const QVector<RebuildColumn>& after, const RebuildKey& keyAfter);
    // The stored queries of the file that read the table, directly or through one another, dropped;
    // their names and texts in the order they were made, for restoreViews.
    QVector<QPair<QString, QString>> dropDependentViews(const QString& table);
    // Creates the queries again; one that no longer compiles fails naming itself.
    void restoreViews(const QVector<QPair<QString, QString>>& views, const QString& source);
    // True when the file itself has the table (not a link, not a temporary table).
    bool hasMainTable(const QString& table);
    // The table's name as the file has it (3078 when the file has no such table).
    QString mainTableName(const QString& table, const QString& source);
    QString columnDefinition(const ColumnInfo& column, bool inlinePrimary, const QString& pkName) const;
    QString schemaOf(const TableInfo& table);
    QString attachFile(const QString& path);
    // Attaches the file of each link, in order; the schema name of each.
    QVector<QString> attachLinkedFiles(const QVector<TableInfo>& links, const std::function<void(const QString&)>& before,
                                       const QString& source);
    bool hasLinkTable();
    void ensureLinkTable();
    void restoreLinks();
    // The links are restored on the connection's first use rather than at the open, so that opening
    // a file reads no more of it than its header until something asks for its contents.
    void ensureLinks();
    const QString& ownCanonicalPath();
    bool objectExists(const QString& name);
    bool existsOutsideMain(const QString& name);  // in the temp schema or an attached file
    QString primaryKeyName(const QString& schema, const QString& table);
    static int progressHandler(void* self);
    static int busyHandler(void* self, int attempts);
    // Starts the outermost transaction with the write lock, waiting for it up to the busy timeout.
    void beginImmediate(const QString& source);

    class Savepoint;
    friend class Savepoint;

    QString path_;
    sqlite3* db_ = nullptr;
    bool linksPending_ = false;
    int linksHeld_ = 0;  // while above 0, statements that need no links do not restore them
    bool exclusive_ = false;  // opened with its lock kept from the first read to the close
    QString canonical_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<int> active_{0};
    int runDepth_ = 0;
    std::function<void()> progress_;
    std::chrono::steady_clock::time_point lastProgress_;
    std::chrono::steady_clock::time_point started_;
    std::optional<rt::RuntimeError> pendingError_;
    bool timedOut_ = false;
    int queryTimeout_ = 0;
    int txDepth_ = 0;
    // The error after which SQLite rolled back the open transaction itself (a full disk, an I/O error,
    // no memory): until the levels are rolled back, nothing more runs in it, and committing says this.
    std::optional<rt::RuntimeError> lostTransaction_;
    [[noreturn]] void raiseLost(const QString& source);
    void noteLost(int number, const QString& source, const QString& text);
    std::chrono::steady_clock::time_point busySince_;  // start of the current wait for a lock
    int lockWaitMs_ = kBusyTimeoutMs;                  // bound of that wait
    int savepointSeq_ = 0;
    std::int64_t localChanges_ = 0;
    mutable std::mutex handleMutex_;  // cancel from another thread against close
    QHash<QString, QString> attachments_;  // canonical path -> schema name
    QHash<QString, QString> attachedPaths_;  // a path as given -> schema name, for attachFile
    // Statements with parameters run again and again (one insert per imported row): the last few are
    // kept prepared, each reset after its run; all are finalised before the handle closes.
    QVector<QPair<QString, sqlite3_stmt*>> preparedKept_;
    void dropPreparedKept();
    // Statements that return rows, opened again and again (a look-up per loaded row): the last few
    // are kept prepared, keyed by their text and how they were opened, most recently used first. A
    // cursor takes its statement out and gives it back, reset, when it closes. Each carries the
    // catalogue's stamp of when it was prepared; a stamp that no longer holds (a table altered,
    // dropped or created, a file attached) prepares the text anew. All go when the handle closes.
    struct RowStatement {
        QString key;
        sqlite3_stmt* stmt = nullptr;
        bool withKey = false;
        QString schema;
        QString table;
        std::int64_t stamp = 0;
    };
    static constexpr int kKeptRowStatements = 16;
    QVector<RowStatement> rowKept_;
    void dropRowKept();
    // The catalogue's stamp: the schema cookies of the file and of the temp schema, and this
    // connection's own catalogue changes; read through two statements kept for it.
    std::int64_t schemaStamp();
    sqlite3_stmt* mainVersion_ = nullptr;
    sqlite3_stmt* tempVersion_ = nullptr;
    // Opens a cursor over a kept statement of that key, or over one prepared by prepareNew.
    std::shared_ptr<Cursor> openKept(const QString& key, const Params& params, const QString& source,
                                     const std::function<std::shared_ptr<Cursor>(std::int64_t stamp)>& prepareNew);
    // Rows added to the file's tables through insertRow. Every so often (at most each time a table
    // may have grown by half) the rows are counted: when a table holds twice the rows its planner
    // statistics describe, or half, or has none and holds kAnalyseFromRows, they are gathered again
    // from a sample, so that a look-up per loaded row keeps choosing the most selective index as the
    // table fills. Keyed by schema and table in lower case.
    struct TableGrowth {
        std::int64_t untilCheck = 1;  // rows to add before the next count
    };
    // The sized text columns of a table, for the checks of written values: of schema.table, or of the
    // table as a statement names it when the schema is empty. Each kept with the catalogue's stamp.
    struct TextSizes {
        std::int64_t stamp = 0;
        int smallest = 0;           // the smallest size: a shorter text fits every column
        QHash<QString, int> sizes;  // column name in lower case -> characters
    };
    QHash<QString, TextSizes> textSizes_;
    const TextSizes& textSizesOf(const QString& schema, const QString& table);
    static void checkTextSizes(const TextSizes& sizes, const QStringList& columns, const Params& values, const QString& source);
    static constexpr std::int64_t kAnalyseFromRows = 1000;
    static constexpr std::int64_t kGrowthCheckRows = 500;
    // The text of the last insertRow statement and what it was made for.
    struct LastInsert {
        QString schema;
        QString table;
        QStringList columns;
        QString sql;
    };
    LastInsert lastInsert_;
    std::map<QString, TableGrowth> growth_;
    TableGrowth* lastGrowth_ = nullptr;  // the entry of the last table a row was added to
    QString lastGrowthSchema_;
    QString lastGrowthTable_;
    void noteRowAdded(const QString& schema, const QString& table);
    // Counts the table's rows against its statistics and gathers them again when they are stale (see
    // above); the rows to add before the next count.
    std::int64_t refreshStatistics(const QString& schema, const QString& table);
    // A statement that changed at least kGrowthCheckRows rows at once (a set-based load, a mass
    // delete): each table it wrote has its statistics checked at once.
    void noteRowsChanged(sqlite3_stmt* stmt, long changed);
    // The last statement of the file dialect rewritten by execute, and its rewriting.
    QString lastJetSql_;
    QString lastRewritten_;
    QVector<std::weak_ptr<SqliteCursor>> cursors_;
};

}  // namespace dao
