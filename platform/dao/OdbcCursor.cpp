/*
 * Runs an ODBC statement and copies its rows one at a time into the row cache. The constructor
 * executes the statement, then describe records the field details of the columns and how to read
 * them, a plan that fetch follows for its rows. When a result ends, fetch already moves the driver
 * on to the next one that has columns; nextResult then takes that one up, or raises the error kept
 * from the move. The flags done_ and morePending_ record where the driver stands, so they must
 * change together with it.
 */
#include "platform/dao/OdbcCursor.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/OdbcBackend.h"
#include "platform/dao/TypeMap.h"
#include "platform/dao/ValueCodec.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/dao/OdbcCalls.h"

namespace dao {

namespace {

// The length counts UTF-16 units, not bytes, and no ending zero is looked for, so callers halve
// byte lengths first and cut them to their buffer.
QString wideText(const SQLWCHAR* p, SQLSMALLINT chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars);
}

// Moves past the result just read to the next one that has columns; false when none is left.
bool advanceToRowResult(void* stmt, OdbcBackend& backend)
{
    // SQLMoreResults drops whatever is unread of the current result, so there is no way back. If a
    // procedure answers with a SELECT, an UPDATE and a SELECT, the UPDATE gives 0 columns and the
    // loop goes round once more to reach the second SELECT.
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            return false;
        if (!SQL_SUCCEEDED(rc))
            backend.fail(SQL_HANDLE_STMT, stmt, QStringLiteral("Recordset::NextRecordset"));
        SQLSMALLINT n = 0;
        SQLNumResultCols(stmt, &n);
        if (n > 0)
            return true;
    }
}

}  // namespace

// The statement must run before describe can ask about its result. If either step throws, the
// destructor does not run, but the member pointer still releases the statement.
OdbcCursor::OdbcCursor(std::unique_ptr<OdbcStatement> statement) : statement_(std::move(statement))
{
    statement_->execute();
    describe();
}

OdbcCursor::~OdbcCursor() { close(); }

void OdbcCursor::describe()
{
    void* stmt = statement_->handle();
    SQLSMALLINT n = 0;
    SQLNumResultCols(stmt, &n);
    for (SQLUSMALLINT i = 1; i <= n; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, i, name, 256, &nameLen, &sqlType, &size, &digits, &nullable)))
            statement_->backend().fail(SQL_HANDLE_STMT, stmt, statement_->source());
        ColumnInfo c;
        // For a name cut to fit, the driver reports the full length, which could run past the
        // buffer; 255 leaves out the ending zero.
        c.name = wideText(name, std::min<SQLSMALLINT>(nameLen, 255));
        const ColumnType ct = TypeMap::fromOdbc(sqlType, (long long)size);
        c.type = ct.type;
        c.size = ct.size;
        c.attributes = TypeMap::isTextType(c.type) || c.type == dbLongBinary ? dbVariableField : dbFixedField;
        SQLWCHAR base[256];
        SQLSMALLINT baseLen = 0;
        // Unlike SQLDescribeColW, this call takes and returns lengths in bytes: "Orders" comes
        // back as 12, halved to 6. A driver that cannot name the base table or column leaves the
        // field empty instead of failing the record set.
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt, i, SQL_DESC_BASE_TABLE_NAME, base, sizeof base, &baseLen, nullptr)))
            c.sourceTable = wideText(base, std::min<SQLSMALLINT>(baseLen / 2, 255));
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt, i, SQL_DESC_BASE_COLUMN_NAME, base, sizeof base, &baseLen, nullptr)))
            c.sourceField = wideText(base, std::min<SQLSMALLINT>(baseLen / 2, 255));
        columns_.push_back(c);
        Read r = Read::Text;
        switch (sqlType) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: r = Read::Integer; break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC: r = Read::Real; break;
        // The ODBC 3 codes stand beside the ODBC 2 ones, as a driver may report either. A plain
        // date is read as a timestamp too, with its time at midnight.
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIMESTAMP: r = Read::Timestamp; break;
        case SQL_TYPE_TIME:
        case SQL_TIME: r = Read::Time; break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: r = Read::Binary; break;
        default: break;
        }
        // Kept in step with columns_: entry i describes ODBC column i + 1.
        reads_.push_back(r);
    }
}

bool OdbcCursor::fetch(RowCache& cache)
{
    if (!statement_)
        DBEngine::raise(errObjectInvalid, QStringLiteral("Recordset::MoveNext"), Error::standardText(errObjectInvalid));
    // The driver may already stand on the next result, so another SQLFetch here would read that
    // result's rows with this one's column plan.
    if (done_)
        return false;
    void* stmt = statement_->handle();
    OdbcBackend& backend = statement_->backend();
    backend.setRunning(stmt);
    const SQLRETURN rc = SQLFetch(stmt);
    // Cleared before the return code is looked at, because fail throws and would leave the
    // statement marked as running.
    backend.setRunning(nullptr);
    if (rc == SQL_NO_DATA) {
        done_ = true;
        // A further result (a procedure's next answer) keeps the statement open until it is asked
        // for; otherwise the connection is released at once. A failure of a later result is the
        // answer of NextRecordset, not of the reading of this one.
        try {
            morePending_ = advanceToRowResult(stmt, backend);
        } catch (const rt::RuntimeError& e) {
            morePending_ = false;
            pendingError_ = e;
        }
        if (!morePending_)
            statement_->closeCursor();
        return false;
    }
    if (!SQL_SUCCEEDED(rc))
        backend.fail(SQL_HANDLE_STMT, stmt, QStringLiteral("Recordset::MoveNext"));
    Cell* cells = cache.appendRow();
    // Columns are read from left to right, the order ODBC drivers can be relied on to support for
    // SQLGetData. A null leaves its cell as appendRow made it.
    for (int i = 0; i < reads_.size(); ++i) {
        const SQLUSMALLINT col = SQLUSMALLINT(i + 1);
        SQLLEN ind = 0;
        SQLRETURN r = SQL_SUCCESS;
        switch (reads_[i]) {
        case Read::Integer: {
            SQLBIGINT v = 0;
            r = SQLGetData(stmt, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
            if (SQL_SUCCEEDED(r) && ind != SQL_NULL_DATA)
                RowCache::setInt(cells[i], v);
            break;
        }
        case Read::Real: {
            double v = 0;
            r = SQLGetData(stmt, col, SQL_C_DOUBLE, &v, sizeof v, &ind);
            if (SQL_SUCCEEDED(r) && ind != SQL_NULL_DATA)
                RowCache::setReal(cells[i], v);
            break;
        }
        case Read::Timestamp:
        case Read::Time: {
            char iso[20];
            if (reads_[i] == Read::Time) {
                SQL_TIME_STRUCT t{};
                r = SQLGetData(stmt, col, SQL_C_TYPE_TIME, &t, sizeof t, &ind);
                // A time without a date is placed on 30 December 1899, day zero of OLE date
                // serials, so only the time of day counts in its serial.
                ValueCodec::isoFromSerial(ValueCodec::serialFromParts(1899, 12, 30, t.hour, t.minute, t.second), iso);
            } else {
                SQL_TIMESTAMP_STRUCT t{};
                r = SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind);
                ValueCodec::isoFromSerial(ValueCodec::serialFromParts(t.year, t.month, t.day, t.hour, t.minute, t.second), iso);
            }
            if (SQL_SUCCEEDED(r) && ind != SQL_NULL_DATA)
                cache.setText(cells[i], iso, 19);
            break;
        }
        case Read::Binary:
        case Read::Text: {
            // Long values come in pieces: read until the driver has no more.
            const bool binary = reads_[i] == Read::Binary;
            std::vector<char> all;
            char buf[4096];
            for (;;) {
                r = SQLGetData(stmt, col, binary ? SQL_C_BINARY : SQL_C_WCHAR, buf, sizeof buf, &ind);
                if (r == SQL_NO_DATA || !SQL_SUCCEEDED(r) || ind == SQL_NULL_DATA)
                    break;
                // The indicator gives the bytes left before this call, so one above room means the
                // buffer was filled. A binary value of 10000 bytes reports 10000, 5904 and 1808,
                // and is joined from 4096, 4096 and 1808 bytes. SQL_NO_TOTAL, a length the driver
                // cannot tell, also counts as a full buffer.
                const size_t room = binary ? sizeof buf : sizeof buf - 2;  // text ends in a wide zero
                const bool more = ind == SQL_NO_TOTAL || size_t(ind) > room;
                all.insert(all.end(), buf, buf + (more ? room : size_t(ind)));
                if (!more)
                    break;
            }
            // No data here means the earlier pieces already made up the whole value, so it is not
            // a failure.
            if (r == SQL_NO_DATA)
                r = SQL_SUCCESS;
            if (SQL_SUCCEEDED(r) && ind != SQL_NULL_DATA) {
                if (binary) {
                    cache.setBlob(cells[i], all.data(), int(all.size()));
                } else {
                    // Converted only once the pieces are joined, since a surrogate pair may be
                    // split between two of them.
                    const QByteArray u = QString::fromUtf16(reinterpret_cast<const char16_t*>(all.data()), qsizetype(all.size() / 2)).toUtf8();
                    cache.setText(cells[i], u.constData(), int(u.size()));
                }
            }
            break;
        }
        }
        if (!SQL_SUCCEEDED(r))
            backend.fail(SQL_HANDLE_STMT, stmt, QStringLiteral("Recordset::MoveNext"));
    }
    return true;
}

bool OdbcCursor::nextResult()
{
    if (!statement_)
        DBEngine::raise(errObjectInvalid, QStringLiteral("Recordset::NextRecordset"), Error::standardText(errObjectInvalid));
    if (!done_) {
        // The current result was not read to its end: leave it for the next one.
        void* stmt = statement_->handle();
        // Set before the move, so that if the move throws, fetch reports the end and does not read
        // from a result without a plan.
        done_ = true;
        morePending_ = advanceToRowResult(stmt, statement_->backend());
    }
    if (pendingError_) {
        // Copied before the reset destroys it. The error is raised once; a further call finds
        // nothing pending and returns false.
        const rt::RuntimeError error = *pendingError_;
        pendingError_.reset();
        throw error;
    }
    if (!morePending_) {
        statement_->closeCursor();
        return false;
    }
    morePending_ = false;
    // describe appends, so the old result's entries have to go first. done_ is cleared only after
    // it succeeds; until then fetch gives no rows.
    columns_.clear();
    reads_.clear();
    describe();
    done_ = false;
    return true;
}

void OdbcCursor::rewind()
{
    if (!statement_)
        DBEngine::raise(errObjectInvalid, QStringLiteral("Recordset::Requery"), Error::standardText(errObjectInvalid));
    // ODBC refuses to execute a statement whose cursor is still open.
    statement_->closeCursor();
    statement_->execute();
    done_ = false;
    morePending_ = false;
    pendingError_.reset();
}

// Destroying the statement is what marks the cursor closed: fetch, nextResult and rewind raise
// errObjectInvalid from then on. Closing twice does no harm.
void OdbcCursor::close() { statement_.reset(); }

}  // namespace dao
