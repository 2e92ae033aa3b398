/*
 * Runs SQL, catalogue queries, schema changes and transactions over one ODBC connection, and turns
 * the driver's diagnostic records into the errors that DBEngine raises. connect opens the
 * connection handle and close gives it back; allocStatement and freeStatement do the same for
 * statement handles. The catalogue methods share one helper that reads rows as text, and the
 * schema methods get their SQL from OdbcDdl and send it through execute. Cancelling rests on state
 * guarded by a mutex: setRunning notes the statement at work, cancel marks it, and fail reads the
 * mark to tell a cancel from an error.
 */
#include "platform/dao/OdbcBackend.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/OdbcCursor.h"
#include "platform/dao/OdbcDdl.h"
#include "platform/dao/OdbcStatement.h"
#include "platform/dao/TypeMap.h"
#include <algorithm>
#include "platform/dao/OdbcCalls.h"

namespace dao {

namespace {

// One environment for the process, made on the first connection.
SQLHENV environment()
{
    // The static is set up once, so a failed allocation is kept as null and each later connect
    // raises as well.
    static SQLHENV env = [] {
        SQLHENV e = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            return SQLHENV(nullptr);
        // The ODBC version must be set before a connection handle is allocated from the
        // environment; the driver manager refuses the allocation otherwise.
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

std::u16string wide(const QString& s) { return s.toStdU16String(); }

// The pointer is good while the string lives unchanged, so callers keep the result of wide() in a
// named variable across the ODBC call.
SQLWCHAR* w(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

// chars counts UTF-16 units, not bytes; callers that get a byte length from ODBC halve it first.
QString fromWide(const SQLWCHAR* p, qsizetype chars) { return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars); }

}  // namespace

std::shared_ptr<OdbcBackend> OdbcBackend::connect(const ConnectString& cs, int loginTimeout)
{
    const QString source = QStringLiteral("Workspace::OpenConnection");
    SQLHENV env = environment();
    if (!env)
        DBEngine::raise(errOdbcConnectFailed, source, QStringLiteral("The ODBC driver manager could not be started."));
    // Held by a shared_ptr from the start because execute and openCursor call shared_from_this.
    std::shared_ptr<OdbcBackend> b(new OdbcBackend);
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        DBEngine::raise(errOdbcConnectFailed, source, QStringLiteral("The ODBC driver manager could not make a connection."));
    // The login timeout takes effect only if set before connecting. Zero or less leaves the
    // driver's own default.
    if (loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeout)), 0);
    // The attributes go to the driver manager as one text, each value quoted as it needs.
    std::u16string in = wide(cs.attributesText());
    SQLWCHAR out[4096];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT makes the driver fail when attributes are missing instead of showing a
    // dialog. The size of out is given in characters, not bytes.
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, w(in), SQLSMALLINT(in.size()), out, 4096, &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The records belong to the handle, so they are read before it is freed.
        QVector<ErrorPtr> details = b->diagnostics(SQL_HANDLE_DBC, dbc, source);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        const QString what = cs.contains(QStringLiteral("DSN")) ? cs.value(QStringLiteral("DSN")) : cs.value(QStringLiteral("DRIVER"));
        const QString text = QStringLiteral("ODBC--connection to '%1' failed.").arg(what);
        // The driver's first message becomes the text of the raised error, while the general
        // "failed" entry goes to the end of the list. With one driver record the list holds two
        // errors.
        const QString first = details.isEmpty() ? text : details.front()->Description();
        details.push_back(std::make_shared<Error>(errOdbcConnectFailed, text, source));
        DBEngine::raise(errOdbcConnectFailed, source, first, details);
    }
    // Handed over only once connected, so close does not have to deal with a handle that failed to
    // connect.
    b->dbc_ = dbc;
    // outLen is the full length even when the text was cut to fit: 5000 gives the 4095 characters
    // that stand before the terminator.
    const QString completed = fromWide(out, std::min<qsizetype>(outLen, 4095));
    b->connect_ = QStringLiteral("ODBC;") + (completed.isEmpty() ? cs.attributesText() : completed);
    b->name_ = cs.contains(QStringLiteral("DSN")) ? cs.value(QStringLiteral("DSN")) : cs.value(QStringLiteral("DATABASE"));
    return b;
}

OdbcBackend::~OdbcBackend() { close(); }

void OdbcBackend::close()
{
    if (!dbc_)
        return;
    // ODBC refuses to disconnect while a transaction is open, so an unfinished one is rolled back
    // first.
    if (txDepth_ > 0)
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    txDepth_ = 0;
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
}

void OdbcBackend::ensureOpen(const char* source) const
{
    if (!dbc_)
        DBEngine::raise(errObjectInvalid, QString::fromLatin1(source), Error::standardText(errObjectInvalid));
}

// Collects the records of a handle, numbered from 1, until the driver has no more. handleType must
// match the handle.
QVector<ErrorPtr> OdbcBackend::diagnostics(short handleType, void* handle, const QString& source) const
{
    QVector<ErrorPtr> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6];
        SQLINTEGER native = 0;
        SQLWCHAR message[1024];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message, 1024, &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        // len is the full message length even if the message was cut, hence the limit of 1023 plus
        // terminator.
        const QString text = ConnectString::mask(fromWide(message, std::min<qsizetype>(len, 1023)));
        // A native code of 0 says nothing, so errOdbcCallFailed takes its place as the number.
        out.push_back(std::make_shared<Error>(native != 0 ? int(native) : errOdbcCallFailed, text, source, fromWide(state, 5)));
    }
    return out;
}

// Raises the error for a failed call on handle. The diagnostics are read first, since another ODBC
// call on the same handle would clear them.
void OdbcBackend::fail(short handleType, void* handle, const QString& source, int number)
{
    QVector<ErrorPtr> details = diagnostics(handleType, handle, source);
    // A statement stopped by Cancel is a cancel, whatever the driver calls it.
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        cancelled = handle == cancelled_;
        // Cleared so that a later failure on the same handle is not taken for this cancel.
        cancelled_ = nullptr;
    }
    // HY008 is ODBC's state for a cancelled operation; it counts even when the handle was not
    // marked.
    for (const ErrorPtr& e : details)
        if (e->SQLState() == QLatin1String("HY008"))
            cancelled = true;
    if (cancelled)
        DBEngine::raise(errCancelled, source, Error::standardText(errCancelled), details);
    const QString first = details.isEmpty() ? Error::standardText(number) : details.front()->Description();
    details.push_back(std::make_shared<Error>(number, Error::standardText(number), source));
    DBEngine::raise(number, source, first, details);
}

// The caller owns the handle and must return it through freeStatement. On failure there is no
// statement to ask, so the diagnostics come from the connection.
void* OdbcBackend::allocStatement(const QString& source)
{
    ensureOpen("Database");
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)))
        fail(SQL_HANDLE_DBC, dbc_, source);
    return stmt;
}

void OdbcBackend::freeStatement(void* stmt)
{
    // Forgetting the statement and freeing it under one lock keeps cancel from calling SQLCancel
    // on a freed handle.
    std::lock_guard<std::mutex> lock(cancelMutex_);
    if (current_ == stmt)
        current_ = nullptr;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void OdbcBackend::setRunning(void* stmt)
{
    std::lock_guard<std::mutex> lock(cancelMutex_);
    current_ = stmt;
    // A new statement starts without an old cancel mark. Passing null leaves the mark in place, so
    // fail can still see it after the run has ended.
    if (stmt)
        cancelled_ = nullptr;
    running_.store(stmt != nullptr);
}

void OdbcBackend::cancel()
{
    std::lock_guard<std::mutex> lock(cancelMutex_);
    // With no statement running nothing is marked, so a late cancel does not hit the next
    // statement.
    if (current_) {
        cancelled_ = current_;
        SQLCancel(current_);
    }
}

long OdbcBackend::execute(const QString& sql, const Params& params)
{
    ensureOpen("Database::Execute");
    OdbcStatement st(shared_from_this(), sql, params, QStringLiteral("Database::Execute"));
    if (!st.execute())
        return 0;
    return st.rowCount();
}

// The cursor takes over the statement, which in turn is given a shared pointer to this backend.
// The unnamed flag is ignored.
std::shared_ptr<Cursor> OdbcBackend::openCursor(const QString& sql, const Params& params, bool)
{
    ensureOpen("Database::OpenRecordset");
    auto st = std::make_unique<OdbcStatement>(shared_from_this(), sql, params, QStringLiteral("Database::OpenRecordset"));
    return std::make_shared<OdbcCursor>(std::move(st));
}

QString OdbcBackend::selectAllFrom(const QString& objectName) const
{
    QString n = objectName;
    // A quote inside a quoted name is doubled: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("SELECT * FROM \"") + n + QLatin1Char('"');
}

// Runs one catalogue function on a fresh statement and returns its rows as text. columns holds
// ODBC column numbers counted from 1, and each row follows their order, so {4, 6} puts column 6 in
// row[1]. Keep them ascending, as many drivers let SQLGetData read only forwards. NULL becomes a
// null string.
QVector<QVector<QString>> OdbcBackend::catalogue(const QString& source, const std::function<short(void*)>& call,
                                                 const QVector<int>& columns)
{
    ensureOpen("Database");
    SQLHSTMT stmt = allocStatement(source);
    // Frees the statement on every way out, also when fail raises; fail has read the diagnostics
    // by then.
    struct Free {
        OdbcBackend* b;
        SQLHSTMT s;
        ~Free() { b->freeStatement(s); }
    } guard{this, stmt};
    if (!SQL_SUCCEEDED(call(stmt)))
        fail(SQL_HANDLE_STMT, stmt, source);
    QVector<QVector<QString>> rows;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        QVector<QString> row;
        for (int c : columns) {
            SQLWCHAR buf[1024];
            SQLLEN ind = 0;
            if (SQL_SUCCEEDED(SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_WCHAR, buf, sizeof buf, &ind)) && ind != SQL_NULL_DATA)
                row.push_back(fromWide(buf, ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf) ? 1023 : ind / 2));
            else
                row.push_back(QString());
        }
        rows.push_back(row);
    }
    return rows;
}

QVector<TableInfo> OdbcBackend::tables()
{
    std::u16string type = wide(QStringLiteral("TABLE"));
    // Column 3 is the table's name. The type filter leaves out views and system tables.
    const auto rows = catalogue(QStringLiteral("Database::TableDefs"),
                                [&](void* s) { return SQLTablesW(s, nullptr, 0, nullptr, 0, nullptr, 0, w(type), SQL_NTS); }, {3});
    QVector<TableInfo> out;
    for (const auto& r : rows) {
        TableInfo t;
        t.name = r[0];
        out.push_back(t);
    }
    return out;
}

QVector<QueryInfo> OdbcBackend::queries()
{
    std::u16string type = wide(QStringLiteral("VIEW"));
    const auto rows = catalogue(QStringLiteral("Database::QueryDefs"),
                                [&](void* s) { return SQLTablesW(s, nullptr, 0, nullptr, 0, nullptr, 0, w(type), SQL_NTS); }, {3});
    QVector<QueryInfo> out;
    // The driver's list gives just the view's name, so its SQL stays empty.
    for (const auto& r : rows)
        out.push_back({r[0], QString(), false});
    return out;
}

QVector<ColumnInfo> OdbcBackend::tableColumns(const TableInfo& table)
{
    std::u16string name = wide(table.name);
    // The columns read are name, SQL type, size, nullability and default, which become r[0] to
    // r[4].
    const auto rows = catalogue(QStringLiteral("TableDef::Fields"),
                                [&](void* s) { return SQLColumnsW(s, nullptr, 0, nullptr, 0, w(name), SQL_NTS, nullptr, 0); },
                                {4, 5, 7, 11, 13});
    QVector<ColumnInfo> out;
    for (const auto& r : rows) {
        ColumnInfo c;
        c.name = r[0];
        const ColumnType ct = TypeMap::fromOdbc(r[1].toInt(), r[2].toLongLong());
        c.type = ct.type;
        c.size = ct.size;
        c.required = r[3].toInt() == SQL_NO_NULLS;
        c.defaultValue = r[4];
        c.sourceTable = table.name;
        c.sourceField = c.name;
        c.attributes = TypeMap::isTextType(c.type) || c.type == dbLongBinary ? dbVariableField : dbFixedField;
        out.push_back(c);
    }
    // A catalogue call for an unknown table succeeds with no rows, so an empty result is how a
    // missing table shows.
    if (out.isEmpty())
        DBEngine::raise(errObjectNotFound, QStringLiteral("TableDef::Fields"),
                        QStringLiteral("The database engine could not find the object '%1'.").arg(table.name));
    return out;
}

QVector<IndexInfo> OdbcBackend::tableIndexes(const TableInfo& table)
{
    std::u16string name = wide(table.name);
    const auto stats = catalogue(QStringLiteral("TableDef::Indexes"),
                                 [&](void* s) {
                                     // SQL_INDEX_ALL brings the non-unique indexes too; SQL_QUICK
                                     // spares the server from computing statistics, which are not
                                     // used here.
                                     return SQLStatisticsW(s, nullptr, 0, nullptr, 0, w(name), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
                                 },
                                 {4, 6, 7, 8, 9, 10});
    const auto keys = catalogue(QStringLiteral("TableDef::Indexes"),
                                [&](void* s) { return SQLPrimaryKeysW(s, nullptr, 0, nullptr, 0, w(name), SQL_NTS); }, {4, 5, 6});
    QVector<IndexInfo> out;
    for (const auto& r : stats) {
        // A SQL_TABLE_STAT row describes the table itself and has no index name.
        if (r[2].toInt() == SQL_TABLE_STAT || r[1].isEmpty())
            continue;
        // Each row is one column of an index, so rows of the same name are gathered into one
        // entry. ODBC orders them by position within the index, which keeps fields in key order.
        // The pointer is looked up anew for each row because push_back may move the entries.
        IndexInfo* ix = nullptr;
        for (IndexInfo& e : out)
            if (e.name == r[1])
                ix = &e;
        if (!ix) {
            out.push_back(IndexInfo{});
            ix = &out.back();
            ix->name = r[1];
            // The driver's column says "non-unique", so false means unique.
            ix->unique = r[0].toInt() == SQL_FALSE;
        }
        ix->fields << r[4];
        ix->descending << (r[5] == QLatin1String("D"));
    }
    // The primary key: the index over exactly its columns, or one made up for it.
    QStringList pkColumns;
    QString pkName;
    QVector<QPair<int, QString>> ordered;
    for (const auto& r : keys)
        ordered.push_back({r[1].toInt(), r[0]});
    // Pairs compare by sequence number first: (2, B), (1, A) gives the key columns A, B.
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [seq, col] : ordered)
        pkColumns << col;
    if (!keys.isEmpty())
        pkName = keys.front()[2];
    if (!pkColumns.isEmpty()) {
        bool found = false;
        // The columns must match in order as well, so an index over B, A does not stand for the
        // key A, B. found limits the match to the first of several equal indexes.
        for (IndexInfo& ix : out)
            if (ix.fields == pkColumns && ix.unique && !found) {
                ix.primary = ix.required = found = true;
                if (!pkName.isEmpty())
                    ix.name = pkName;
            }
        if (!found) {
            IndexInfo pk;
            pk.name = pkName.isEmpty() ? QStringLiteral("PrimaryKey") : pkName;
            pk.fields = pkColumns;
            pk.unique = pk.primary = pk.required = true;
            out.push_front(pk);
        }
    }
    return out;
}

int OdbcBackend::ddlDialect()
{
    // A negative dialect_ means not yet asked; the DBMS name is fetched once and the answer kept.
    if (dialect_ < 0)
        dialect_ = int(OdbcDdl::dialectOf(dbmsName()));
    return dialect_;
}

void OdbcBackend::addColumn(const TableInfo& table, const ColumnInfo& column)
{
    // Checked here so that a closed connection is reported under this operation's name, not under
    // that of execute.
    ensureOpen("Fields::Append");
    execute(OdbcDdl::addColumn(OdbcDdl::Dialect(ddlDialect()), table.name, column), {});
}

void OdbcBackend::dropColumn(const TableInfo& table, const QString& column)
{
    ensureOpen("Fields::Delete");
    execute(OdbcDdl::dropColumn(OdbcDdl::Dialect(ddlDialect()), table.name, column), {});
}

void OdbcBackend::createIndex(const TableInfo& table, const IndexInfo& index)
{
    ensureOpen("Indexes::Append");
    execute(OdbcDdl::createIndex(OdbcDdl::Dialect(ddlDialect()), table.name, index), {});
}

void OdbcBackend::dropIndex(const TableInfo& table, const QString& index)
{
    ensureOpen("Indexes::Delete");
    // The primary key is a constraint of the table, dropped as one.
    bool primary = false;
    // Names are compared without regard to case. An unknown name leaves primary false, and the
    // database judges the statement.
    for (const IndexInfo& ix : tableIndexes(table))
        if (ix.name.compare(index, Qt::CaseInsensitive) == 0)
            primary = ix.primary;
    execute(OdbcDdl::dropIndex(OdbcDdl::Dialect(ddlDialect()), table.name, index, primary), {});
}

void OdbcBackend::beginTrans()
{
    ensureOpen("Workspace::BeginTrans");
    // Only the outermost level switches autocommit off; inner levels are just counted, without
    // savepoints. A failed switch raises before the count goes up.
    if (txDepth_ == 0
        && !SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Workspace::BeginTrans"));
    ++txDepth_;
}

void OdbcBackend::commitTrans()
{
    ensureOpen("Workspace::CommitTrans");
    if (txDepth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::CommitTrans"), Error::standardText(errNoTransaction));
    // An inner commit sends nothing: after two begins, the first commit leaves the depth at 1 and
    // the second one commits.
    if (--txDepth_ > 0)
        return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    // Left off, later statements would gather in a transaction that txDepth_ knows nothing of.
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Workspace::CommitTrans"));
}

void OdbcBackend::rollback()
{
    ensureOpen("Workspace::Rollback");
    if (txDepth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::Rollback"), Error::standardText(errNoTransaction));
    // Rollback ends all levels at once: from depth 3 it goes to 0, and a commit by an outer level
    // then raises errNoTransaction.
    txDepth_ = 0;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Workspace::Rollback"));
}

// infoType must be one whose answer is text, since the buffer is read as characters.
QString OdbcBackend::info(int infoType)
{
    ensureOpen("Database::DbmsName");
    SQLWCHAR buf[512];
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQLUSMALLINT(infoType), buf, sizeof buf, &len)))
        fail(SQL_HANDLE_DBC, dbc_, QStringLiteral("Database::DbmsName"));
    // SQLGetInfoW measures in bytes, unlike SQLDriverConnectW, so the length is halved before it
    // is limited to the buffer.
    return fromWide(buf, std::min<qsizetype>(len / 2, 511));
}

QString OdbcBackend::dbmsName() { return info(SQL_DBMS_NAME); }

}  // namespace dao
