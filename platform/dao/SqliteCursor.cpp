/*
 * Walks the rows of one prepared SQLite statement and copies them into a RowCache, telling the
 * back end when the statement starts and stops being active. The constructor steps once and holds
 * that row as pending; fetch() hands it out first and steps on from there. Setting a sink or
 * rewinding calls armSettle(), which lists the cursor for its thread and, on the application's
 * thread, starts a timer. Both settleAll() and that timer end in readRest(), which loops over
 * fetch() into the sink. The flag active_ pairs a start reported to the back end with a single
 * end.
 */
#include "platform/dao/SqliteCursor.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/dao/TypeMap.h"
#include "platform/dao/ValueCodec.h"
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace dao {

namespace {

int settleDelayMs = 1000;

// The cursors of this thread that were given a sink while their statement was open.
std::vector<std::weak_ptr<SqliteCursor>>& unsettled()
{
    // Weak pointers, so that being listed does not keep a cursor alive. The list may hold dead,
    // finished or repeated entries; those who read it must check each one.
    thread_local std::vector<std::weak_ptr<SqliteCursor>> list;
    return list;
}

}  // namespace

void SqliteCursor::settleAll()
{
    auto& list = unsettled();
    if (list.empty())
        return;
    // The entries are moved to a local list first, so a change to the thread's list while rows are
    // being read cannot upset this loop. A cursor listed twice is read once, as it is at its end
    // by the second visit.
    const auto cursors = std::move(list);
    list.clear();
    for (const auto& weak : cursors)
        if (auto c = weak.lock(); c && c->sink() && !c->atEnd())
            c->readRest();
}

int SqliteCursor::settleDelay() { return settleDelayMs; }

// Negative values become 0. Timers already running keep the delay they were started with.
void SqliteCursor::setSettleDelay(int ms) { settleDelayMs = std::max(0, ms); }

SqliteCursor::SqliteCursor(std::shared_ptr<SqliteBackend> backend, sqlite3_stmt* stmt, bool withKey, QString schema,
                           QString table)
    : backend_(std::move(backend)), stmt_(stmt), withKey_(withKey), schema_(std::move(schema)), table_(std::move(table))
{
    first_ = withKey_ ? 1 : 0;
    // Step the first row now: its values type the columns that have no declared type. The columns are
    // counted after it, as SQLite makes a kept statement again at its step when another connection has
    // changed the schema (a column added shows in this record set).
    active_ = true;
    backend_->statementStarted();
    try {
        pending_ = backend_->step(stmt_, "Database::OpenRecordset");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the end must be reported and
        // the statement finalised here.
        finish();
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw;
    }
    if (!pending_)
        finish();
    // The key column is left out of the count: a statement with 4 columns and withKey set gives
    // first_ = 1 and count_ = 3. An empty result still has its columns described.
    count_ = sqlite3_column_count(stmt_) - first_;
    columns_.reserve(count_);
    for (int i = 0; i < count_; ++i) {
        const int c = i + first_;
        ColumnInfo col;
        col.name = QString::fromUtf8(sqlite3_column_name(stmt_, c));
        const ColumnType ct = TypeMap::fromDeclared(sqlite3_column_decltype(stmt_, c));
        col.type = ct.type;
        col.size = ct.size;
        if (ct.autoIncrement)
            col.attributes |= dbAutoIncrField;
        if (col.type == 0) {
            // An expression: typed by its first value.
            switch (pending_ ? sqlite3_column_type(stmt_, c) : SQLITE_NULL) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(stmt_, c);
                // 42 fits 32 bits and becomes dbLong; 3000000000 is above INT32_MAX (2147483647)
                // and becomes dbDouble. Only the first row decides, so later rows may hold values
                // of another kind.
                col.type = (v >= INT32_MIN && v <= INT32_MAX) ? dbLong : dbDouble;
                break;
            }
            case SQLITE_FLOAT: col.type = dbDouble; break;
            case SQLITE_BLOB: col.type = dbLongBinary; break;
            case SQLITE_TEXT: {
                double serial;
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                // Text that parses as an ISO date types the column as dbDate. The parsed serial
                // itself is not used here.
                col.type = ValueCodec::serialFromIso(p, sqlite3_column_bytes(stmt_, c), serial) ? dbDate : dbText;
                break;
            }
            // Reached for a null first value and for an empty result, where there is no row to
            // look at.
            default: col.type = dbText; break;
            }
            col.size = col.type == dbText ? 255 : TypeMap::defaultSize(col.type);
        }
        col.attributes |= TypeMap::isTextType(col.type) || col.type == dbLongBinary ? dbVariableField : dbFixedField;
        // SQLite gives null for the table and origin names of an expression, so both source names
        // stay empty for it.
        if (const char* t = sqlite3_column_table_name(stmt_, c))
            col.sourceTable = QString::fromUtf8(t);
        if (const char* f = sqlite3_column_origin_name(stmt_, c))
            col.sourceField = QString::fromUtf8(f);
        columns_.push_back(std::move(col));
    }
}

SqliteCursor::~SqliteCursor() { close(); }

// Reports the end of the statement at most once, however often it is called. It does not reset the
// statement, which is left to the caller.
void SqliteCursor::finish()
{
    if (active_) {
        active_ = false;
        backend_->statementEnded();
    }
    done_ = true;
}

void SqliteCursor::copyRow(RowCache& cache)
{
    // Each cell of the new row is set below, nulls included. With a key the row needs count_ + 1
    // cells.
    Cell* cells = cache.appendUnsetRow();
    sqlite3_stmt* s = stmt_;
    for (int i = 0; i < count_; ++i) {
        // One call finds the column's value; its type and contents are then read from it directly.
        // (SQLite calls such a value unprotected: reading it is not thread-safe, and a connection of
        // this layer serves one thread.)
        sqlite3_value* v = sqlite3_column_value(s, i + first_);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: RowCache::setInt(cells[i], sqlite3_value_int64(v)); break;
        case SQLITE_FLOAT: RowCache::setReal(cells[i], sqlite3_value_double(v)); break;
        case SQLITE_TEXT: {
            // The pointer is fetched before the byte count, the order SQLite asks for, so that the
            // count belongs to the text in this encoding.
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            cache.setText(cells[i], p, sqlite3_value_bytes(v));
            break;
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_value_blob(v);
            cache.setBlob(cells[i], p, sqlite3_value_bytes(v));
            break;
        }
        default: RowCache::setNull(cells[i]); break;
        }
    }
    // The key goes behind the visible columns: with count_ = 3 they fill cells 0 to 2 and the key
    // cell 3.
    if (withKey_)
        RowCache::setInt(cells[count_], sqlite3_column_int64(s, 0));
}

bool SqliteCursor::fetch(RowCache& cache)
{
    if (!stmt_)
        rt::raise(errObjectInvalid, QStringLiteral("Recordset::MoveNext"),
                  QStringLiteral("Object invalid or no longer set."));
    // A failure kept by readRest() is thrown once. It is cleared first, and since the failed step
    // has set done_, the fetch after that returns false.
    if (error_) {
        const rt::RuntimeError e = *error_;
        error_.reset();
        throw e;
    }
    if (pending_) {
        copyRow(cache);
        pending_ = false;
        return true;
    }
    if (done_)
        return false;
    bool row = false;
    try {
        row = backend_->step(stmt_, "Recordset::MoveNext");
    } catch (...) {
        // After a failed step the cursor counts as done, so it is not stepped again until
        // rewind().
        finish();
        sqlite3_reset(stmt_);
        throw;
    }
    if (!row) {
        finish();
        sqlite3_reset(stmt_);  // releases the statement's read lock
        return false;
    }
    copyRow(cache);
    return true;
}

// Starts the same statement again from its first row without stepping it; the next fetch() does
// that. The column types found by the constructor are kept.
void SqliteCursor::rewind()
{
    if (!stmt_)
        rt::raise(errObjectInvalid, QStringLiteral("Recordset::Requery"),
                  QStringLiteral("Object invalid or no longer set."));
    // An open pass is ended before the new one is reported, which keeps the back end's starts and
    // ends in balance.
    if (active_)
        finish();
    sqlite3_reset(stmt_);
    done_ = false;
    pending_ = false;
    error_.reset();
    active_ = true;
    backend_->statementStarted();
    armSettle();
}

void SqliteCursor::setSink(RowCache* cache)
{
    Cursor::setSink(cache);
    armSettle();
}

void SqliteCursor::readRest()
{
    RowCache* cache = sink();
    if (!cache || !stmt_ || error_)
        return;
    // The failure is stored rather than thrown because the caller may be a timer or another
    // cursor's write. While it is stored atEnd() stays false, so the record set still comes back
    // for it.
    try {
        while (fetch(*cache)) {
        }
    } catch (const rt::RuntimeError& e) {
        error_ = e;
    }
}

void SqliteCursor::armSettle()
{
    // Counted up even when nothing is armed, so older timers lapse. A timer started at generation
    // 1 does nothing if a rewind has made it 2 meanwhile.
    ++settleGeneration_;
    if (!sink() || atEnd())
        return;
    std::weak_ptr<SqliteCursor> self = weak_from_this();
    auto& list = unsettled();
    if (list.size() >= 64)  // now and then the cursors that ended or went are let go
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::weak_ptr<SqliteCursor>& w) {
                                      const auto c = w.lock();
                                      return !c || !c->sink() || c->atEnd();
                                  }),
                   list.end());
    list.push_back(self);
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or on another thread, no timer is started and the cursor
    // relies on settleAll().
    if (!app || QThread::currentThread() != app->thread())
        return;
    const int generation = settleGeneration_;
    QTimer::singleShot(settleDelayMs, app, [self, generation] {
        if (auto c = self.lock(); c && c->settleGeneration_ == generation)
            c->readRest();
    });
}

void SqliteCursor::close()
{
    if (!stmt_)
        return;
    if (active_) {
        active_ = false;
        backend_->statementEnded();
    }
    sqlite3_stmt* stmt = stmt_;
    // Cleared before the statement is handed on, so a second close(), such as the destructor's,
    // does nothing.
    stmt_ = nullptr;
    // A statement with a failure not yet raised is finalised even if it has a key, so it is not
    // used again.
    if (keepKey_.isEmpty() || error_)
        sqlite3_finalize(stmt);
    else
        backend_->giveBackRowStatement(keepKey_, stmt, withKey_, schema_, table_, keepStamp_);
}

}  // namespace dao
