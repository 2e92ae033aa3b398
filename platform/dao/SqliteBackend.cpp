#include "platform/dao/SqliteBackend.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/JetDdl.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/dao/SqliteCursor.h"
#include "platform/dao/TypeMap.h"
#include "platform/dao/ValueCodec.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>
#include <thread>

namespace dao {

namespace {

constexpr const char* kLinkTable = "MSysLinkedObjects";
constexpr int kProgressOps = 1000;

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

QString text(sqlite3_stmt* s, int c)
{
    const unsigned char* p = sqlite3_column_text(s, c);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s, c)) : QString();
}

bool isTempName(const QString& name) { return name.startsWith(QStringLiteral("TEMP_"), Qt::CaseInsensitive); }

// The number of this layer for an SQLite failure, by its extended code and message.
int daoNumber(int extended, const QString& message)
{
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID: return errDuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL: return errRequired;
    default: break;
    }
    switch (extended & 0xff) {
    case SQLITE_CONSTRAINT: return errValidation;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return errLocked;
    case SQLITE_READONLY: return errReadOnly;
    case SQLITE_INTERRUPT: return errCancelled;
    case SQLITE_CANTOPEN: return errFileNotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return errUnrecognisedFormat;
    case SQLITE_MISMATCH: return errTypeMismatch;
    case SQLITE_RANGE: return errTooFewParameters;
    case SQLITE_ERROR:
        if (message.startsWith(QStringLiteral("no such table")))
            return errTableNotFound;
        if (message.startsWith(QStringLiteral("no such column")))
            return errTooFewParameters;
        if (message.startsWith(QStringLiteral("no such")))
            return errObjectNotFound;
        if (message.contains(QStringLiteral("already exists")))
            return message.startsWith(QStringLiteral("index")) ? errIndexExists : errTableExists;
        return errReserved;
    default: return errReserved;
    }
}

// Stored queries keep the text they were written in, in a comment at the head of the view.
const QString kJetMarker = QStringLiteral("/* JetSQL: ");

QString encodeJet(const QString& jet)
{
    QString out;
    out.reserve(jet.size());
    for (QChar c : jet) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('*'))
            out += QStringLiteral("%2A");
        else
            out += c;
    }
    return out;
}

QString decodeJet(const QString& enc)
{
    QString out = enc;
    out.replace(QStringLiteral("%2A"), QStringLiteral("*"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

// A name as SQLite's NOCASE compares it: ASCII letters without case.
QString foldedName(const QString& name)
{
    QString f = name;
    for (QChar& c : f)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    return f;
}

// The SELECT of a view's CREATE text: the original text when this layer wrote it, else what
// follows "AS".
QString viewSql(const QString& create)
{
    const int m = create.indexOf(kJetMarker);
    if (m >= 0) {
        const int end = create.indexOf(QStringLiteral(" */"), m);
        if (end > m)
            return decodeJet(create.mid(m + kJetMarker.size(), end - m - kJetMarker.size()));
    }
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(?:TEMP\\s+|TEMPORARY\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                       "(?:\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[^\\s(]+)(?:\\s*\\([^)]*\\))?\\s+AS\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = head.match(create);
    return match.hasMatch() ? create.mid(match.capturedEnd()) : create;
}

// A DAO default value ("0", "\"abc\"", "=Now()", "True") as an SQLite DEFAULT clause.
QString defaultClause(const QString& dflt)
{
    QString v = dflt.trimmed();
    if (v.startsWith(QLatin1Char('=')))
        v = v.mid(1).trimmed();
    if (v.isEmpty())
        return QString();
    bool isNumber = false;
    v.toDouble(&isNumber);
    if (isNumber)
        return QStringLiteral(" DEFAULT ") + v;
    if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" DEFAULT -1");
    if (v.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || v.compare(QStringLiteral("No"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" DEFAULT 0");
    if (v.compare(QStringLiteral("Null"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" DEFAULT NULL");
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()) {
        QString inner = v.mid(1, v.size() - 2);
        const QString q(v.front());
        inner.replace(q + q, q);
        inner.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QStringLiteral(" DEFAULT '") + inner + QLatin1Char('\'');
    }
    // An expression: in the rewritten form, in brackets.
    QString sql = JetSqlRewriter::rewrite(QStringLiteral("SELECT ") + v).sql.trimmed();
    if (sql.startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive))
        sql = sql.mid(7);
    return QStringLiteral(" DEFAULT (") + sql + QLatin1Char(')');
}

QString canonicalPath(const QString& path)
{
    QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

}  // namespace

// ---- Savepoints of the layer's own multi-statement operations ---------------------------------------

// Outside a transaction the operation is a transaction of its own that takes the write lock at once;
// inside one it is a savepoint. ownFileOnly: the operation writes only the connection's own file (and
// its temporary objects), which is held exclusively: the files attached to it are then not locked.
class SqliteBackend::Savepoint {
public:
    explicit Savepoint(SqliteBackend& b, bool ownFileOnly = false)
        : b_(b), outer_(b.db_ && sqlite3_get_autocommit(b.db_) != 0), name_(QStringLiteral("dao_op_%1").arg(++b.savepointSeq_))
    {
        if (outer_ && ownFileOnly && b_.exclusive_)
            b_.exec(QStringLiteral("BEGIN"), QStringLiteral("Database"));
        else if (outer_)
            b_.beginImmediate(QStringLiteral("Database"));
        else
            b_.exec(QStringLiteral("SAVEPOINT ") + name_, QStringLiteral("Database"));
    }
    void release()
    {
        b_.exec(outer_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + name_, QStringLiteral("Database"));
        done_ = true;
    }
    ~Savepoint()
    {
        if (!done_ && b_.db_) {
            const QByteArray sql = outer_ ? QByteArray("ROLLBACK")
                                          : (QStringLiteral("ROLLBACK TO ") + name_ + QStringLiteral("; RELEASE ") + name_).toUtf8();
            sqlite3_exec(b_.db_, sql.constData(), nullptr, nullptr, nullptr);
        }
    }

private:
    SqliteBackend& b_;
    bool outer_;
    QString name_;
    bool done_ = false;
};

// ---- Opening and closing -----------------------------------------------------------------------------

SqliteBackend::SqliteBackend(QString path) : path_(std::move(path)) {}

SqliteBackend::~SqliteBackend() { close(); }

std::shared_ptr<SqliteBackend> SqliteBackend::open(const QString& path, bool readOnly, bool exclusive)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        DBEngine::raise(errFileNotFound, QStringLiteral("DBEngine::OpenDatabase"),
                        QStringLiteral("Could not find file '%1'.").arg(path));
    std::shared_ptr<SqliteBackend> b(new SqliteBackend(path));
    b->openHandle(readOnly, false, exclusive);
    return b;
}

std::shared_ptr<SqliteBackend> SqliteBackend::create(const QString& path)
{
    if (QFileInfo::exists(path))
        DBEngine::raise(errDatabaseExists, QStringLiteral("DBEngine::CreateDatabase"),
                        QStringLiteral("Database already exists."));
    std::shared_ptr<SqliteBackend> b(new SqliteBackend(path));
    b->openHandle(false, true);
    return b;
}

void SqliteBackend::openHandle(bool readOnly, bool create, bool exclusive)
{
    const QString source = create ? QStringLiteral("DBEngine::CreateDatabase") : QStringLiteral("DBEngine::OpenDatabase");
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;  // one thread uses a connection; cancel goes through sqlite3_interrupt
    const QByteArray p = path_.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        DBEngine::raise(rc == SQLITE_CANTOPEN ? errFileNotFound : errUnrecognisedFormat, source,
                        QStringLiteral("Could not open '%1': %2").arg(path_, msg));
    }
    sqlite3_extended_result_codes(db_, 1);
    // A name in double quotes is a name: an unknown one is an error, not a text (SQLite's old
    // fallback would turn a misspelt column into a constant).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_handler(db_, &SqliteBackend::busyHandler, this);
    sqlite3_progress_handler(db_, kProgressOps, &SqliteBackend::progressHandler, this);
    try {
        // Set before the first read, so that the lock taken then is the one kept.
        if (exclusive)
            exec(QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE"), source);
        exclusive_ = exclusive;
        // Reading the header proves the file is a database; its catalogue is read when first needed.
        exec(QStringLiteral("PRAGMA main.schema_version"), source);
        if (create)
            exec(QStringLiteral("PRAGMA main.user_version = 0"), source);
    } catch (const rt::RuntimeError& e) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        DBEngine::raise(errUnrecognisedFormat, source,
                        QStringLiteral("Unrecognized database format '%1'. %2").arg(path_, e.description()));
    }
    JetFunctions::registerAll(db_);
    linksPending_ = true;
}

void SqliteBackend::close()
{
    // Record sets outlive their database with the rows they hold: the rows not yet read are read now.
    if (db_)
        rt::tryRun([&] { settleCursors(); });
    std::lock_guard<std::mutex> lock(handleMutex_);
    for (const auto& weak : cursors_)
        if (auto c = weak.lock())
            c->close();
    cursors_.clear();
    dropPreparedKept();
    dropRowKept();
    if (db_) {
        sqlite3_close_v2(db_);  // rolls back an open transaction
        db_ = nullptr;
    }
    txDepth_ = 0;
    lostTransaction_.reset();
    linksPending_ = false;
    exclusive_ = false;
    canonical_.clear();
    attachments_.clear();
    attachedPaths_.clear();
    growth_.clear();
    lastGrowth_ = nullptr;
    lastInsert_ = LastInsert{};
}

void SqliteBackend::ensureOpen(const char* source)
{
    if (!db_)
        rt::raise(errObjectInvalid, QString::fromLatin1(source), Error::standardText(errObjectInvalid));
    ensureLinks();
}

const QString& SqliteBackend::ownCanonicalPath()
{
    // The file stays where it was opened: its canonical path is found once.
    if (canonical_.isEmpty())
        canonical_ = canonicalPath(path_);
    return canonical_;
}

void SqliteBackend::ensureLinks()
{
    if (!linksPending_ || linksHeld_ > 0)
        return;
    linksPending_ = false;
    restoreLinks();
}

QString SqliteBackend::quoteName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// ---- Running statements ------------------------------------------------------------------------------

int SqliteBackend::progressHandler(void* p)
{
    auto* self = static_cast<SqliteBackend*>(p);
    if (self->cancelRequested_.load(std::memory_order_relaxed))
        return 1;
    if (self->queryTimeout_ > 0 || self->progress_) {
        const auto now = std::chrono::steady_clock::now();
        if (self->queryTimeout_ > 0 && now - self->started_ > std::chrono::seconds(self->queryTimeout_)) {
            self->timedOut_ = true;
            return 1;
        }
        if (self->progress_ && now - self->lastProgress_ >= std::chrono::milliseconds(50)) {
            self->lastProgress_ = now;
            try {
                self->progress_();
            } catch (const rt::RuntimeError& e) {
                self->pendingError_ = e;
                return 1;
            } catch (...) {
                self->pendingError_ = rt::RuntimeError(errCancelled, QStringLiteral("Database"),
                                                       Error::standardText(errCancelled));
                return 1;
            }
        }
    }
    return 0;
}

// Another station holds the lock: wait in short, slightly random naps (a lock is usually held for
// milliseconds, and stations that wait together should not poll in step) until the busy timeout has
// passed since the wait began, or the running statement was cancelled.
int SqliteBackend::busyHandler(void* p, int attempts)
{
    auto* self = static_cast<SqliteBackend*>(p);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0)
        self->busySince_ = now;
    if (self->cancelRequested_.load(std::memory_order_relaxed))
        return 0;
    if (now - self->busySince_ >= std::chrono::milliseconds(self->lockWaitMs_))
        return 0;
    const int capMicros = std::min(1 + attempts, 10) * 1000;
    std::this_thread::sleep_for(std::chrono::microseconds(200 + QRandomGenerator::global()->bounded(capMicros)));
    return 1;
}

void SqliteBackend::beginImmediate(const QString& source)
{
    ensureLinks();
    // No record set of this thread keeps a read of the file open while the lock is asked for: another
    // station that holds the write lock could not commit (its commit waits for that read) while this
    // one waits for the lock, and one of the two would fail after the busy timeout.
    SqliteCursor::settleAll();
    // SQLite waits through the busy handler, except when this connection already reads (a statement
    // still stepping) and so could deadlock: then the attempt is repeated here, within the same bound.
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xff) != SQLITE_BUSY
            || std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(lockWaitMs_))
            fail(rc, source);
        const int capMicros = std::min(1 + attempt, 10) * 1000;
        std::this_thread::sleep_for(std::chrono::microseconds(200 + QRandomGenerator::global()->bounded(capMicros)));
    }
}

bool SqliteBackend::step(sqlite3_stmt* stmt, const char* source)
{
    // A statement run now would be written at once, outside the transaction its caller believes open.
    if (lostTransaction_ && txDepth_ > 0 && sqlite3_get_autocommit(db_))
        raiseLost(QString::fromLatin1(source));
    const bool top = runDepth_++ == 0;
    if (top) {
        cancelRequested_.store(false, std::memory_order_relaxed);
        pendingError_.reset();
        timedOut_ = false;
        if (queryTimeout_ > 0 || progress_)
            started_ = lastProgress_ = std::chrono::steady_clock::now();
        running_.store(true, std::memory_order_release);
    }
    const int rc = sqlite3_step(stmt);
    if (top)
        running_.store(false, std::memory_order_release);
    --runDepth_;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc, QString::fromLatin1(source));
}

void SqliteBackend::fail(int rc, const QString& source)
{
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        if (pendingError_) {
            const rt::RuntimeError e = *pendingError_;
            pendingError_.reset();
            DBEngine::reraise(e.withSource(e.source().isEmpty() ? source : e.source()));
        }
        if (timedOut_)
            DBEngine::raise(errOdbcCallFailed, source, QStringLiteral("Query timeout expired."));
        DBEngine::raise(errCancelled, source, Error::standardText(errCancelled));
    }
    const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    // A full disk (or quota) is the machine's fault, not the data's: told as such, naming the file.
    const int sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
    if (Error::isDiskFull(extended, sysErrno)) {
        // The files this connection writes: those on a disk with no room left, or all of them when
        // none is (a quota, or a limit of the file itself).
        QStringList written;
        if (db_)
            written << ownCanonicalPath();
        written += attachments_.keys();
        QStringList full;
        for (const QString& f : written) {
            const QStorageInfo disk(QFileInfo(f).absolutePath());
            if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
                full << QDir::toNativeSeparators(f);
        }
        if (full.isEmpty())
            for (const QString& f : written)
                full << QDir::toNativeSeparators(f);
        const QString text = Error::diskFullText(full);
        noteLost(errDiskFull, source, text);
        DBEngine::raise(errDiskFull, source, text);
    }
    noteLost(daoNumber(extended, msg), source, msg);
    DBEngine::raise(daoNumber(extended, msg), source, msg);
}

void SqliteBackend::noteLost(int number, const QString& source, const QString& text)
{
    if (db_ && txDepth_ > 0 && !lostTransaction_ && sqlite3_get_autocommit(db_))
        lostTransaction_ = rt::RuntimeError(number, source, text);
}

void SqliteBackend::raiseLost(const QString& source)
{
    const rt::RuntimeError& e = *lostTransaction_;
    DBEngine::raise(e.number(), source, e.description() + Error::undoneText());
}

sqlite3_stmt* SqliteBackend::prepare(const QString& sql, const QString& source, bool singleStatement)
{
    ensureOpen("Database");
    // Lone surrogates become U+FFFD, as in bound values.
    const QByteArray utf8 = ValueCodec::utf8Of(sql);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc, source);
    if (!stmt)
        DBEngine::raise(errReserved, source, QStringLiteral("The SQL statement is empty."));
    StmtPtr guard(stmt);
    // Nothing may follow the statement but blanks, comments and ";".
    while (singleStatement && tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        if (*tail == ';' || *tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n') {
            ++tail;
            continue;
        }
        rc = sqlite3_prepare_v2(db_, tail, -1, &next, &rest);
        if (next) {
            sqlite3_finalize(next);
            DBEngine::raise(errExtraCharacters, source, Error::standardText(errExtraCharacters));
        }
        if (rc != SQLITE_OK)
            DBEngine::raise(errExtraCharacters, source, Error::standardText(errExtraCharacters));
        tail = rest;
    }
    return guard.release();
}

void SqliteBackend::bind(sqlite3_stmt* stmt, const Params& params, const QString& source, const std::int64_t* key,
                         std::string* texts)
{
    const int expected = sqlite3_bind_parameter_count(stmt) - (key ? 1 : 0);
    if (key) {
        const int rc = sqlite3_bind_int64(stmt, expected + 1, *key);
        if (rc != SQLITE_OK)
            fail(rc, source);
    }
    if (params.size() < expected)
        DBEngine::raise(errTooFewParameters, source,
                        QStringLiteral("Too few parameters. Expected %1.").arg(expected - params.size()));
    if (params.size() > expected)
        DBEngine::raise(errInvalidArgument, source,
                        QStringLiteral("%1 values given for %2 parameters.").arg(params.size()).arg(expected));
    if (texts) {
        // Room for every text at once, so that the texts already bound never move.
        std::size_t room = 0;
        for (int i = 0; i < expected; ++i)
            if (auto s = std::get_if<QString>(&params[i].raw()))
                room += std::size_t(s->size()) * 3;
        texts->clear();
        texts->reserve(room);
    }
    for (int i = 0; i < expected; ++i) {
        const int at = i + 1;
        const auto& raw = params[i].raw();
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(raw) || std::holds_alternative<rt::NullTag>(raw)) {
            rc = sqlite3_bind_null(stmt, at);
        } else if (auto b = std::get_if<bool>(&raw)) {
            rc = sqlite3_bind_int64(stmt, at, *b ? -1 : 0);
        } else if (auto u8 = std::get_if<std::uint8_t>(&raw)) {
            rc = sqlite3_bind_int64(stmt, at, *u8);
        } else if (auto i16 = std::get_if<std::int16_t>(&raw)) {
            rc = sqlite3_bind_int64(stmt, at, *i16);
        } else if (auto i32 = std::get_if<std::int32_t>(&raw)) {
            rc = sqlite3_bind_int64(stmt, at, *i32);
        } else if (auto f = std::get_if<float>(&raw)) {
            rc = sqlite3_bind_double(stmt, at, *f);
        } else if (auto d = std::get_if<double>(&raw)) {
            rc = sqlite3_bind_double(stmt, at, *d);
        } else if (auto c = std::get_if<rt::Currency>(&raw)) {
            rc = c->scaled % 10000 == 0 ? sqlite3_bind_int64(stmt, at, c->scaled / 10000)
                                        : sqlite3_bind_double(stmt, at, c->toDouble());
        } else if (auto dt = std::get_if<rt::DateValue>(&raw)) {
            char iso[20];
            ValueCodec::isoFromSerial(dt->serial, iso);
            rc = sqlite3_bind_text(stmt, at, iso, 19, SQLITE_TRANSIENT);
        } else if (auto s = std::get_if<QString>(&raw)) {
            // UTF-8 with U+FFFD for lone surrogates: bound as UTF-16, a lone surrogate swallows the
            // character after it.
            char local[1024];
            if (texts) {
                const std::size_t from = texts->size();
                texts->resize(from + std::size_t(s->size()) * 3);
                const qsizetype bytes = ValueCodec::utf8Into(*s, texts->data() + from);
                texts->resize(from + std::size_t(bytes));
                rc = sqlite3_bind_text(stmt, at, texts->data() + from, int(bytes), SQLITE_STATIC);
            } else if (s->size() * 3 <= qsizetype(sizeof local)) {
                // SQLite copies the text: a short one is converted on the stack.
                const qsizetype bytes = ValueCodec::utf8Into(*s, local);
                rc = sqlite3_bind_text(stmt, at, local, int(bytes), SQLITE_TRANSIENT);
            } else {
                const QByteArray utf8 = ValueCodec::utf8Of(*s);
                rc = sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        } else if (auto ba = std::get_if<QByteArray>(&raw)) {
            // The parameters outlive a run: then the bytes are bound without a copy too.
            rc = sqlite3_bind_blob(stmt, at, ba->constData(), int(ba->size()), texts ? SQLITE_STATIC : SQLITE_TRANSIENT);
        } else {
            DBEngine::raise(errTypeMismatch, source,
                            QStringLiteral("A value of type %1 cannot be stored.").arg(params[i].typeName()));
        }
        if (rc != SQLITE_OK)
            fail(rc, source);
    }
}

void SqliteBackend::settleCursors()
{
    for (const auto& weak : cursors_)
        if (auto c = weak.lock(); c && !c->atEnd() && c->sink())
            c->readRest();
}

void SqliteBackend::dropPreparedKept()
{
    for (const auto& kept : preparedKept_)
        sqlite3_finalize(kept.second);
    preparedKept_.clear();
}

void SqliteBackend::dropRowKept()
{
    for (const auto& kept : rowKept_)
        sqlite3_finalize(kept.stmt);
    rowKept_.clear();
    sqlite3_finalize(mainVersion_);
    sqlite3_finalize(tempVersion_);
    mainVersion_ = tempVersion_ = nullptr;
}

std::int64_t SqliteBackend::schemaStamp()
{
    if (!db_)
        return 0;
    auto version = [&](sqlite3_stmt*& s, const char* sql) -> std::int64_t {
        if (!s)
            s = prepare(QString::fromLatin1(sql), QStringLiteral("Database"));
        std::int64_t v = 0;
        if (step(s, "Database"))
            v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        return v;
    };
    return (version(mainVersion_, "PRAGMA main.schema_version") << 32) ^ (version(tempVersion_, "PRAGMA temp.schema_version") << 12)
        ^ localChanges_;
}

void SqliteBackend::giveBackRowStatement(const QString& key, sqlite3_stmt* stmt, bool withKey, const QString& schema,
                                         const QString& table, std::int64_t stamp)
{
    // Only a statement reset without an error, its bindings cleared, is kept; one key is kept once.
    bool keep = db_ && sqlite3_reset(stmt) == SQLITE_OK && sqlite3_clear_bindings(stmt) == SQLITE_OK;
    for (int i = 0; keep && i < rowKept_.size(); ++i)
        if (rowKept_[i].key == key)
            keep = false;
    if (!keep) {
        sqlite3_finalize(stmt);
        return;
    }
    if (rowKept_.size() >= kKeptRowStatements) {
        sqlite3_finalize(rowKept_.last().stmt);
        rowKept_.removeLast();
    }
    rowKept_.prepend(RowStatement{key, stmt, withKey, schema, table, stamp});
}

std::shared_ptr<Cursor> SqliteBackend::openKept(const QString& key, const Params& params, const QString& source,
                                                const std::function<std::shared_ptr<Cursor>(std::int64_t)>& prepareNew)
{
    const std::int64_t stamp = schemaStamp();
    std::shared_ptr<Cursor> cursor;
    for (int i = 0; i < rowKept_.size(); ++i) {
        if (rowKept_[i].key != key)
            continue;
        const RowStatement kept = rowKept_.takeAt(i);
        if (kept.stamp != stamp) {
            sqlite3_finalize(kept.stmt);  // the catalogue changed since: prepared anew below
            break;
        }
        cursor = adoptStatement(kept.stmt, params, source, kept.withKey, kept.schema, kept.table);
        break;
    }
    if (!cursor)
        cursor = prepareNew(stamp);
    static_cast<SqliteCursor&>(*cursor).keepStatement(key, stamp);
    return cursor;
}

long SqliteBackend::run(const QString& sql, const Params& params, const QString& source, const std::int64_t* key)
{
    SqliteCursor::settleAll();
    // A statement with parameters is taken from the kept ones (and given back, reset, after a run
    // that succeeded); others are prepared for this run alone.
    constexpr int kKeptStatements = 8;
    // The UTF-8 of the text values, bound without a copy: it outlives the statement's run.
    std::string texts;
    StmtPtr stmt;
    const bool keep = !params.isEmpty();
    if (keep) {
        for (int i = 0; i < preparedKept_.size(); ++i) {
            if (preparedKept_[i].first == sql) {
                stmt.reset(preparedKept_[i].second);
                preparedKept_.remove(i);
                break;
            }
        }
    }
    if (!stmt)
        stmt.reset(prepare(sql, source));
    bind(stmt.get(), params, source, key, &texts);
    const auto before = sqlite3_total_changes64(db_);
    statementStarted();
    try {
        while (step(stmt.get(), "Database::Execute")) {
        }
    } catch (...) {
        statementEnded();
        throw;
    }
    statementEnded();
    const long changed = sqlite3_total_changes64(db_) != before ? long(sqlite3_changes64(db_)) : 0;
    noteRowsChanged(stmt.get(), changed);
    // Only a statement whose bindings (texts among them) are cleared is kept.
    if (keep && sqlite3_reset(stmt.get()) == SQLITE_OK && sqlite3_clear_bindings(stmt.get()) == SQLITE_OK) {
        if (preparedKept_.size() >= kKeptStatements) {
            sqlite3_finalize(preparedKept_.last().second);
            preparedKept_.removeLast();
        }
        preparedKept_.prepend({sql, stmt.release()});
    }
    return changed;
}

QString SqliteBackend::rewrite(const QString& jetSql, const QString& source, QString* intoTable, QString* selectSql,
                               QString* inFile)
{
    try {
        JetSqlRewriter::Result r = JetSqlRewriter::rewrite(jetSql);
        if (intoTable)
            *intoTable = r.selectIntoTable;
        if (selectSql)
            *selectSql = r.selectSql;
        if (inFile)
            *inFile = r.inFile;
        return r.sql;
    } catch (const rt::RuntimeError& e) {
        DBEngine::reraise(e.source().isEmpty() ? e.withSource(source) : e);
    }
}

long SqliteBackend::execute(const QString& sql, const Params& params)
{
    // A PRAGMA sets or reads the connection itself: the links need not be restored for it.
    const bool pragma = QStringView(sql).trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive);
    if (pragma)
        ++linksHeld_;
    const auto release = qScopeGuard([&] {
        if (pragma)
            --linksHeld_;
    });
    ensureOpen("Database::Execute");
    SqliteCursor::settleAll();
    // The same statement again (one per imported row) is neither parsed nor rewritten again: only
    // a statement that is no definition statement is kept.
    if (!lastJetSql_.isEmpty() && sql == lastJetSql_)
        return run(lastRewritten_, params, QStringLiteral("Database::Execute"));
    // The file's own tables; a linked or temporary table's statement goes to SQLite as it stands.
    const JetDdl ddl = JetDdl::parse(sql);
    if (ddl.kind != JetDdl::Kind::None && hasMainTable(ddl.table))
        return runJetDdl(ddl);
    QString intoTable, selectSql, inFile;
    const QString rewritten =
        rewrite(ValueCodec::wellFormed(sql), QStringLiteral("Database::Execute"), &intoTable, &selectSql, &inFile);
    if (!intoTable.isEmpty())
        return selectInto(intoTable, selectSql, inFile, params);
    if (ddl.kind == JetDdl::Kind::None) {
        lastJetSql_ = sql;
        lastRewritten_ = rewritten;
    }
    const long n = run(rewritten, params, QStringLiteral("Database::Execute"));
    return n;
}

// SELECT ... INTO: the new table takes the declared types of the columns it copies (so that its
// dates, Booleans and text sizes read back as they were), then receives the rows.
long SqliteBackend::selectInto(const QString& table, const QString& selectSql, const QString& inFile,
                               const Params& params)
{
    const QString source = QStringLiteral("Database::Execute");
    QString schema = isTempName(table) ? QStringLiteral("temp") : QStringLiteral("main");
    bool detach = false;
    if (!inFile.isEmpty()) {
        if (!QFileInfo(inFile).isFile())
            DBEngine::raise(errFileNotFound, source, QStringLiteral("Could not find file '%1'.").arg(inFile));
        const QString canon = canonicalPath(inFile);
        if (canon == ownCanonicalPath()) {
            schema = QStringLiteral("main");
        } else if (attachments_.contains(canon)) {
            schema = attachments_.value(canon);
        } else {
            schema = JetSqlRewriter::inSchema();
            StmtPtr att(prepare(QStringLiteral("ATTACH DATABASE ? AS ") + quoteName(schema), source));
            bind(att.get(), {rt::Variant(inFile)}, source);
            while (step(att.get(), "Database::Execute")) {
            }
            detach = true;
        }
    }
    auto detachLater = qScopeGuard([&] {
        if (detach && db_) {
            const QByteArray sql = (QStringLiteral("DETACH DATABASE ") + quoteName(schema)).toUtf8();
            sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
        }
    });
    QStringList defs;
    {
        StmtPtr probe(prepare(selectSql, source));
        const int n = sqlite3_column_count(probe.get());
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(probe.get(), i));
            const char* decl = sqlite3_column_decltype(probe.get(), i);
            QString def = quoteName(name);
            if (decl && *decl) {
                def += QLatin1Char(' ') + QString::fromUtf8(decl);
                if (TypeMap::isTextType(TypeMap::fromDeclared(decl).type))
                    def += QStringLiteral(" COLLATE NOCASE");
            }
            defs << def;
        }
    }
    const QString target = quoteName(schema) + QLatin1Char('.') + quoteName(table);
    Savepoint sp(*this);
    exec(QStringLiteral("CREATE TABLE ") + target + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
         source);
    const long n = run(QStringLiteral("INSERT INTO ") + target + QLatin1Char(' ') + selectSql, params, source);
    sp.release();
    ++localChanges_;
    return n;
}

std::shared_ptr<Cursor> SqliteBackend::openCursor(const QString& sql, const Params& params, bool forUpdate)
{
    const QString source = QStringLiteral("Database::OpenRecordset");
    ensureOpen("Database::OpenRecordset");
    return openKept((forUpdate ? QStringLiteral("U ") : QStringLiteral("R ")) + sql, params, source,
                    [&](std::int64_t) { return openNewCursor(sql, params, forUpdate); });
}

std::shared_ptr<Cursor> SqliteBackend::openNewCursor(const QString& sql, const Params& params, bool forUpdate)
{
    const QString source = QStringLiteral("Database::OpenRecordset");
    // Well-formed first: the checks below read the text with regular expressions.
    const QString rewritten = rewrite(ValueCodec::wellFormed(sql), source);
    StmtPtr stmt(prepare(rewritten, source));
    bool withKey = false;
    QString schema, table;
    if (forUpdate && sqlite3_stmt_readonly(stmt.get()) && sqlite3_column_count(stmt.get()) > 0) {
        // Updatable when every column comes from one table and the statement can carry its row key.
        static const QRegularExpression blocks(QStringLiteral("\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        const int n = sqlite3_column_count(stmt.get());
        for (int i = 0; i < n; ++i) {
            const char* t = sqlite3_column_table_name(stmt.get(), i);
            const char* d = sqlite3_column_database_name(stmt.get(), i);
            if (!t || !d) {
                continue;  // an expression: read-only field
            }
            const QString tn = QString::fromUtf8(t), dn = QString::fromUtf8(d);
            if (table.isEmpty()) {
                table = tn;
                schema = dn;
            } else if (table != tn || schema != dn) {
                table.clear();
                break;
            }
        }
        const QString trimmed = rewritten.trimmed();
        if (!table.isEmpty() && trimmed.startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive)
            && !blocks.match(trimmed).hasMatch()) {
            const QString rest = trimmed.mid(7);
            for (const QString& key : {QStringLiteral("_rowid_"), quoteName(table) + QStringLiteral("._rowid_")}) {
                const QByteArray keyed = ValueCodec::utf8Of(QStringLiteral("SELECT ") + key + QStringLiteral(", ") + rest);
                sqlite3_stmt* k = nullptr;
                if (sqlite3_prepare_v2(db_, keyed.constData(), int(keyed.size()), &k, nullptr) == SQLITE_OK && k) {
                    stmt.reset(k);
                    withKey = true;
                    break;
                }
                sqlite3_finalize(k);
            }
        }
        if (!withKey) {
            schema.clear();
            table.clear();
        }
    }
    return adoptStatement(stmt.release(), params, source, withKey, schema, table);
}

std::shared_ptr<Cursor> SqliteBackend::openNativeCursor(const QString& sql, const Params& params)
{
    const QString source = QStringLiteral("Database::OpenRecordset");
    ensureOpen("Database::OpenRecordset");
    return openKept(QStringLiteral("N ") + sql, params, source, [&](std::int64_t) {
        return adoptStatement(prepare(ValueCodec::wellFormed(sql), source), params, source, false, QString(), QString());
    });
}

std::shared_ptr<Cursor> SqliteBackend::adoptStatement(sqlite3_stmt* stmt, const Params& params, const QString& source,
                                                      bool withKey, const QString& schema, const QString& table)
{
    StmtPtr guard(stmt);
    bind(stmt, params, source);
    auto cursor = std::make_shared<SqliteCursor>(shared_from_this(), guard.release(), withKey, schema, table);
    for (int i = int(cursors_.size()) - 1; i >= 0; --i)
        if (cursors_[i].expired())
            cursors_.removeAt(i);
    cursors_.push_back(cursor);
    return cursor;
}

QString SqliteBackend::selectAllFrom(const QString& objectName) const
{
    // Brackets are the old dialect's quoting; the rewriter turns them into SQLite's.
    QString n = objectName;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QStringLiteral("SELECT * FROM [") + n + QLatin1Char(']');
}

// ---- Catalogue ---------------------------------------------------------------------------------------

bool SqliteBackend::hasLinkTable()
{
    StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type='table' AND name=?"), QStringLiteral("Database")));
    bind(s.get(), {rt::Variant(QString::fromLatin1(kLinkTable))}, QStringLiteral("Database"));
    return step(s.get(), "Database");
}

void SqliteBackend::ensureLinkTable()
{
    if (hasLinkTable())
        return;
    exec(QStringLiteral("CREATE TABLE main.") + quoteName(QString::fromLatin1(kLinkTable))
             + QStringLiteral(" (Name TEXT PRIMARY KEY COLLATE NOCASE, Kind TEXT NOT NULL, Connect TEXT, "
                              "SourceName TEXT, SqlText TEXT)"),
         QStringLiteral("TableDefs::Append"));
}

QString SqliteBackend::attachFile(const QString& path)
{
    // Every link of a file names the same path: its canonical form is found once.
    if (const auto known = attachedPaths_.constFind(path); known != attachedPaths_.constEnd())
        return *known;
    if (path == path_)
        return QStringLiteral("main");
    const QString canon = canonicalPath(path);
    if (canon == ownCanonicalPath())
        return QStringLiteral("main");
    if (attachments_.contains(canon)) {
        attachedPaths_.insert(path, attachments_.value(canon));
        return attachments_.value(canon);
    }
    if (!QFileInfo(path).isFile())
        DBEngine::raise(errFileNotFound, QStringLiteral("TableDefs::Append"), QStringLiteral("Could not find file '%1'.").arg(path));
    QString alias;
    for (int n = int(attachments_.size()) + 1;; ++n) {
        alias = QStringLiteral("link%1").arg(n);
        if (!attachments_.values().contains(alias))
            break;
    }
    StmtPtr s(prepare(QStringLiteral("ATTACH DATABASE ? AS ") + quoteName(alias), QStringLiteral("TableDefs::Append")));
    bind(s.get(), {rt::Variant(path)}, QStringLiteral("TableDefs::Append"));
    while (step(s.get(), "TableDefs::Append")) {
    }
    attachments_.insert(canon, alias);
    attachedPaths_.insert(path, alias);
    return alias;
}

void SqliteBackend::restoreLinks()
{
    if (!hasLinkTable())
        return;
    struct Row { QString name, kind, connect, source, sql; };
    QVector<Row> rows;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT Name, Kind, Connect, SourceName, SqlText FROM main.")
                              + quoteName(QString::fromLatin1(kLinkTable)) + QStringLiteral(" ORDER BY Kind DESC"),
                          QStringLiteral("Database")));
        while (step(s.get(), "Database"))
            rows.push_back({text(s.get(), 0), text(s.get(), 1), text(s.get(), 2), text(s.get(), 3), text(s.get(), 4)});
    }
    // A link whose file has gone stays listed; reading it fails as the old engine's did. Links of one
    // file share its connect text, which is read once; a file that cannot be attached is tried once
    // (an empty alias), not once for each of its links.
    QHash<QString, QString> byConnect;
    for (const Row& r : rows) {
        try {
            if (r.kind == QLatin1String("T")) {
                auto known = byConnect.constFind(r.connect);
                if (known == byConnect.constEnd()) {
                    byConnect.insert(r.connect, QString());
                    known = byConnect.insert(r.connect, attachFile(ConnectString(r.connect).value(QStringLiteral("DATABASE"))));
                }
                const QString alias = *known;
                if (alias.isEmpty())
                    continue;
                if (r.name.compare(r.source, Qt::CaseInsensitive) != 0)
                    exec(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS ") + quoteName(r.name) + QStringLiteral(" AS SELECT * FROM ")
                             + quoteName(alias) + QLatin1Char('.') + quoteName(r.source),
                         QStringLiteral("Database"));
            } else if (r.kind == QLatin1String("F")) {
                // A query the file's own view answers: the file attached is all it needs.
                if (!byConnect.contains(r.connect)) {
                    byConnect.insert(r.connect, QString());
                    byConnect.insert(r.connect, attachFile(ConnectString(r.connect).value(QStringLiteral("DATABASE"))));
                }
            } else if (r.kind == QLatin1String("Q")) {
                exec(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS ") + quoteName(r.name) + QStringLiteral(" AS ") + kJetMarker
                         + encodeJet(r.sql) + QStringLiteral(" */ ") + rewrite(r.sql, QStringLiteral("Database")),
                     QStringLiteral("Database"));
            }
        } catch (const rt::RuntimeError&) {
        }
    }
    DBEngine::clearErrors();
}

std::int64_t SqliteBackend::catalogueVersion()
{
    return schemaStamp();
}

QVector<TableInfo> SqliteBackend::tables()
{
    ensureOpen("Database::TableDefs");
    QVector<TableInfo> out;
    const QString source = QStringLiteral("Database::TableDefs");
    {
        StmtPtr s(prepare(QStringLiteral("SELECT name, 0 FROM main.sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                                         "ESCAPE '\\' AND name <> ? COLLATE NOCASE UNION ALL SELECT name, 1 FROM "
                                         "temp.sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                          source));
        bind(s.get(), {rt::Variant(QString::fromLatin1(kLinkTable))}, source);
        while (step(s.get(), "Database::TableDefs")) {
            TableInfo t;
            t.name = text(s.get(), 0);
            t.temporary = sqlite3_column_int(s.get(), 1) != 0;
            out.push_back(t);
        }
    }
    if (hasLinkTable()) {
        StmtPtr s(prepare(QStringLiteral("SELECT Name, Connect, SourceName FROM main.") + quoteName(QString::fromLatin1(kLinkTable))
                              + QStringLiteral(" WHERE Kind='T'"),
                          source));
        while (step(s.get(), "Database::TableDefs")) {
            TableInfo t;
            t.name = text(s.get(), 0);
            t.connect = text(s.get(), 1);
            t.sourceTable = text(s.get(), 2);
            t.attributes = dbAttachedTable;
            out.push_back(t);
        }
    }
    std::sort(out.begin(), out.end(), [](const TableInfo& a, const TableInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QString SqliteBackend::schemaOf(const TableInfo& table)
{
    if (!table.connect.isEmpty())
        return attachFile(ConnectString(table.connect).value(QStringLiteral("DATABASE")));
    return table.temporary ? QStringLiteral("temp") : QStringLiteral("main");
}

QString SqliteBackend::primaryKeyName(const QString& schema, const QString& table)
{
    StmtPtr s(prepare(QStringLiteral("SELECT sql FROM ") + quoteName(schema) + QStringLiteral(".sqlite_schema WHERE type='table' AND name=?"),
                      QStringLiteral("TableDef::Indexes")));
    bind(s.get(), {rt::Variant(table)}, QStringLiteral("TableDef::Indexes"));
    if (!step(s.get(), "TableDef::Indexes"))
        return QStringLiteral("PrimaryKey");
    static const QRegularExpression re(
        QStringLiteral("CONSTRAINT\\s+(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|\\w+)\\s+PRIMARY\\s+KEY"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text(s.get(), 0));
    if (!m.hasMatch())
        return QStringLiteral("PrimaryKey");
    QString n = m.captured(1);
    if (n.startsWith(QLatin1Char('"')))
        return n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (n.startsWith(QLatin1Char('[')) || n.startsWith(QLatin1Char('`')))
        return n.mid(1, n.size() - 2);
    return n;
}

QVector<ColumnInfo> SqliteBackend::tableColumns(const TableInfo& table)
{
    const QString source = QStringLiteral("TableDef::Fields");
    ensureOpen("TableDef::Fields");
    const QString schema = schemaOf(table);
    const QString name = table.sourceTable.isEmpty() ? table.name : table.sourceTable;
    bool autoIncrementTable = false;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT sql FROM ") + quoteName(schema) + QStringLiteral(".sqlite_schema WHERE name=?"), source));
        bind(s.get(), {rt::Variant(name)}, source);
        if (step(s.get(), "TableDef::Fields"))
            autoIncrementTable = text(s.get(), 0).contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    QVector<ColumnInfo> out;
    StmtPtr s(prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?)"), source));
    bind(s.get(), {rt::Variant(name), rt::Variant(schema)}, source);
    int pkColumns = 0;
    int rowidColumn = -1;
    while (step(s.get(), "TableDef::Fields")) {
        ColumnInfo c;
        c.name = text(s.get(), 0);
        const QString decl = text(s.get(), 1);
        const ColumnType ct = TypeMap::fromDeclared(decl);
        c.type = ct.type ? ct.type : dbText;
        c.size = ct.type ? ct.size : 255;
        c.required = sqlite3_column_int(s.get(), 2) != 0;
        c.defaultValue = text(s.get(), 3);
        c.sourceTable = table.name;
        c.sourceField = c.name;
        c.attributes = TypeMap::isTextType(c.type) || c.type == dbLongBinary ? dbVariableField : dbFixedField;
        if (ct.autoIncrement)
            c.attributes |= dbAutoIncrField;
        if (sqlite3_column_int(s.get(), 4) > 0) {
            ++pkColumns;
            if (decl.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0)
                rowidColumn = int(out.size());
        }
        out.push_back(c);
    }
    if (pkColumns == 1 && rowidColumn >= 0 && autoIncrementTable)
        out[rowidColumn].attributes |= dbAutoIncrField;
    if (out.isEmpty())
        DBEngine::raise(errObjectNotFound, source,
                        QStringLiteral("The database engine could not find the object '%1'.").arg(name));
    return out;
}

QVector<IndexInfo> SqliteBackend::tableIndexes(const TableInfo& table)
{
    const QString source = QStringLiteral("TableDef::Indexes");
    ensureOpen("TableDef::Indexes");
    const QString schema = schemaOf(table);
    const QString name = table.sourceTable.isEmpty() ? table.name : table.sourceTable;
    QVector<IndexInfo> out;
    bool hasPrimary = false;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?, ?) ORDER BY seq DESC"), source));
        bind(s.get(), {rt::Variant(name), rt::Variant(schema)}, source);
        while (step(s.get(), "TableDef::Indexes")) {
            IndexInfo ix;
            ix.name = text(s.get(), 0);
            ix.unique = sqlite3_column_int(s.get(), 1) != 0;
            ix.primary = text(s.get(), 2) == QLatin1String("pk");
            out.push_back(ix);
        }
    }
    for (IndexInfo& ix : out) {
        StmtPtr s(prepare(QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?, ?) WHERE key=1 ORDER BY seqno"), source));
        bind(s.get(), {rt::Variant(ix.name), rt::Variant(schema)}, source);
        while (step(s.get(), "TableDef::Indexes")) {
            ix.fields << text(s.get(), 0);
            ix.descending << (sqlite3_column_int(s.get(), 1) != 0);
        }
        if (ix.primary) {
            hasPrimary = true;
            ix.name = primaryKeyName(schema, name);
            ix.required = true;
        }
    }
    if (!hasPrimary) {
        // An INTEGER PRIMARY KEY is the row key itself: it has no index of its own to list.
        IndexInfo pk;
        StmtPtr s(prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk"), source));
        bind(s.get(), {rt::Variant(name), rt::Variant(schema)}, source);
        while (step(s.get(), "TableDef::Indexes"))
            pk.fields << text(s.get(), 0);
        if (!pk.fields.isEmpty()) {
            pk.name = primaryKeyName(schema, name);
            pk.primary = pk.unique = pk.required = true;
            out.push_front(pk);
        }
    }
    // The primary index first, then the others in the order they were made.
    std::stable_sort(out.begin(), out.end(), [](const IndexInfo& a, const IndexInfo& b) { return a.primary && !b.primary; });
    return out;
}

QVector<QueryInfo> SqliteBackend::queries()
{
    const QString source = QStringLiteral("Database::QueryDefs");
    ensureOpen("Database::QueryDefs");
    QVector<QueryInfo> out;
    QHash<QString, QString> stored;  // queries over linked tables, kept in the link table
    if (hasLinkTable()) {
        StmtPtr s(prepare(QStringLiteral("SELECT Name, SqlText, Kind FROM main.") + quoteName(QString::fromLatin1(kLinkTable))
                              + QStringLiteral(" WHERE Kind IN ('Q', 'P', 'F')"),
                          source));
        while (step(s.get(), "Database::QueryDefs")) {
            stored.insert(text(s.get(), 0).toLower(), text(s.get(), 1));
            // A parameter query has no view; a query of an attached file's own view has none here.
            if (text(s.get(), 2) != QLatin1String("Q"))
                out.push_back({text(s.get(), 0), text(s.get(), 1), false});
        }
    }
    StmtPtr s(prepare(QStringLiteral("SELECT name, sql, 0 FROM main.sqlite_schema WHERE type='view' UNION ALL "
                                     "SELECT name, sql, 1 FROM temp.sqlite_schema WHERE type='view'"),
                      source));
    QStringList linkViews;
    if (hasLinkTable()) {
        StmtPtr l(prepare(QStringLiteral("SELECT Name FROM main.") + quoteName(QString::fromLatin1(kLinkTable))
                              + QStringLiteral(" WHERE Kind='T'"),
                          source));
        while (step(l.get(), "Database::QueryDefs"))
            linkViews << text(l.get(), 0).toLower();
    }
    while (step(s.get(), "Database::QueryDefs")) {
        QueryInfo q;
        q.name = text(s.get(), 0);
        const QString key = q.name.toLower();
        if (linkViews.contains(key))
            continue;  // the stand-in of a linked table under another name
        if (stored.contains(key)) {
            q.sql = stored.value(key);
        } else {
            q.sql = viewSql(text(s.get(), 1));
            q.temporary = sqlite3_column_int(s.get(), 2) != 0;
        }
        out.push_back(q);
    }
    std::sort(out.begin(), out.end(), [](const QueryInfo& a, const QueryInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

bool SqliteBackend::existsOutsideMain(const QString& name)
{
    QStringList schemas = attachments_.values();
    schemas << QStringLiteral("temp");
    for (const QString& schema : schemas) {
        StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM ") + quoteName(schema) + QStringLiteral(".sqlite_schema WHERE name=? COLLATE NOCASE"),
                          QStringLiteral("Database")));
        bind(s.get(), {rt::Variant(name)}, QStringLiteral("Database"));
        if (step(s.get(), "Database"))
            return true;
    }
    return false;
}

bool SqliteBackend::objectExists(const QString& name)
{
    StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE name=? COLLATE NOCASE AND type IN ('table','view') "
                                     "UNION ALL SELECT 1 FROM temp.sqlite_schema WHERE name=? COLLATE NOCASE AND type IN ('table','view')"),
                      QStringLiteral("Database")));
    bind(s.get(), {rt::Variant(name), rt::Variant(name)}, QStringLiteral("Database"));
    if (step(s.get(), "Database"))
        return true;
    if (!hasLinkTable())
        return false;
    StmtPtr l(prepare(QStringLiteral("SELECT 1 FROM main.") + quoteName(QString::fromLatin1(kLinkTable)) + QStringLiteral(" WHERE Name=?"),
                      QStringLiteral("Database")));
    bind(l.get(), {rt::Variant(name)}, QStringLiteral("Database"));
    return step(l.get(), "Database");
}

// ---- Definitions -------------------------------------------------------------------------------------

QString SqliteBackend::columnDefinition(const ColumnInfo& c, bool inlinePrimary, const QString& pkName) const
{
    QString def = quoteName(c.name) + QLatin1Char(' ');
    if (inlinePrimary) {
        def += QStringLiteral("INTEGER CONSTRAINT ") + quoteName(pkName) + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        return def;
    }
    def += TypeMap::declaredFor(c.type, c.size);
    if (c.required)
        def += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        def += defaultClause(c.defaultValue);
    if (TypeMap::isTextType(c.type))
        def += QStringLiteral(" COLLATE NOCASE");
    return def;
}

void SqliteBackend::createTable(const QString& name, const QVector<ColumnInfo>& columns, const QVector<IndexInfo>& indexes)
{
    const QString source = QStringLiteral("TableDefs::Append");
    ensureOpen("TableDefs::Append");
    if (columns.isEmpty())
        DBEngine::raise(errNoFields, source, Error::standardText(errNoFields));
    if (objectExists(name))
        DBEngine::raise(errTableExists, source, QStringLiteral("Table '%1' already exists.").arg(name));
    const bool temp = isTempName(name);
    const IndexInfo* primary = nullptr;
    for (const IndexInfo& ix : indexes)
        if (ix.primary)
            primary = &ix;
    // An auto-increment column is SQLite's row key: it carries the primary key when it is the key
    // or when there is none.
    int autoColumn = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].attributes & dbAutoIncrField) {
            if (!primary || (primary->fields.size() == 1 && primary->fields[0].compare(columns[i].name, Qt::CaseInsensitive) == 0))
                autoColumn = i;
            break;
        }
    const QString pkName = primary ? primary->name : QStringLiteral("PrimaryKey");
    QStringList defs;
    for (int i = 0; i < columns.size(); ++i)
        defs << columnDefinition(columns[i], i == autoColumn, pkName);
    if (primary && autoColumn < 0) {
        QStringList cols;
        for (const QString& f : primary->fields)
            cols << quoteName(f);
        defs << QStringLiteral("CONSTRAINT ") + quoteName(primary->name) + QStringLiteral(" PRIMARY KEY (") + cols.join(QStringLiteral(", "))
                    + QLatin1Char(')');
    }
    Savepoint sp(*this);
    exec(QStringLiteral("CREATE ") + (temp ? QStringLiteral("TEMP ") : QString()) + QStringLiteral("TABLE ") + quoteName(name)
             + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
         source);
    TableInfo t;
    t.name = name;
    t.temporary = temp;
    for (const IndexInfo& ix : indexes)
        if (!ix.primary)
            createIndex(t, ix);
    sp.release();
}

void SqliteBackend::linkTable(const QString& name, const QString& connect, const QString& sourceTable)
{
    const QString source = QStringLiteral("TableDefs::Append");
    ensureOpen("TableDefs::Append");
    const ConnectString cs(connect);
    if (cs.isOdbc() || !cs.contains(QStringLiteral("DATABASE")))
        DBEngine::raise(errInstallableIsam, source, Error::standardText(errInstallableIsam));
    if (objectExists(name))
        DBEngine::raise(errTableExists, source, QStringLiteral("Table '%1' already exists.").arg(name));
    const QString src = sourceTable.isEmpty() ? name : sourceTable;
    const QString alias = attachFile(cs.value(QStringLiteral("DATABASE")));
    {
        StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM ") + quoteName(alias) + QStringLiteral(".sqlite_schema WHERE name=? COLLATE NOCASE AND type IN ('table','view')"),
                          source));
        bind(s.get(), {rt::Variant(src)}, source);
        if (!step(s.get(), "TableDefs::Append"))
            DBEngine::raise(errObjectNotFound, source,
                            QStringLiteral("The database engine could not find the object '%1'.").arg(src));
    }
    ensureLinkTable();
    Savepoint sp(*this);
    run(QStringLiteral("INSERT INTO main.") + quoteName(QString::fromLatin1(kLinkTable))
            + QStringLiteral(" (Name, Kind, Connect, SourceName) VALUES (?, 'T', ?, ?)"),
        {rt::Variant(name), rt::Variant(connect), rt::Variant(src)}, source);
    if (name.compare(src, Qt::CaseInsensitive) != 0)
        exec(QStringLiteral("CREATE TEMP VIEW ") + quoteName(name) + QStringLiteral(" AS SELECT * FROM ") + quoteName(alias)
                 + QLatin1Char('.') + quoteName(src),
             source);
    sp.release();
    ++localChanges_;
}

QVector<QString> SqliteBackend::attachLinkedFiles(const QVector<TableInfo>& links,
                                                  const std::function<void(const QString&)>& before,
                                                  const QString& source)
{
    // A link that reads no database file cannot be made here; "before" names the link that failed.
    // Links of one file share its connect text, which is read once.
    QVector<QString> aliases;
    aliases.reserve(links.size());
    QHash<QString, QString> byConnect;
    for (const TableInfo& t : links) {
        if (const auto known = byConnect.constFind(t.connect); known != byConnect.constEnd()) {
            aliases << *known;
            continue;
        }
        const ConnectString cs(t.connect);
        if (cs.isOdbc() || !cs.contains(QStringLiteral("DATABASE"))) {
            if (before)
                before(t.name);
            DBEngine::raise(errInstallableIsam, source, Error::standardText(errInstallableIsam));
        }
        try {
            aliases << attachFile(cs.value(QStringLiteral("DATABASE")));
            byConnect.insert(t.connect, aliases.last());
        } catch (...) {
            if (before)
                before(t.name);
            throw;
        }
    }
    return aliases;
}

void SqliteBackend::readCatalogue(Catalogue& catalogue, const QSet<QString>& managed)
{
    const QString source = QStringLiteral("TableDefs::Append");
    {
        StmtPtr q(prepare(QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type IN ('table','view') UNION ALL "
                                         "SELECT name FROM temp.sqlite_schema WHERE type IN ('table','view')"),
                          source));
        while (step(q.get(), "TableDefs::Append")) {
            const QString name = foldedName(text(q.get(), 0));
            if (!managed.contains(name))
                catalogue.local.insert(name);
        }
    }
    for (const QString& alias : attachments_) {
        // Only a view's statement is read: a table's definition is not wanted here.
        StmtPtr q(prepare(QStringLiteral("SELECT type, name, CASE type WHEN 'view' THEN sql END FROM ") + quoteName(alias) +
                              QStringLiteral(".sqlite_schema WHERE type IN ('table','view')"),
                          source));
        while (step(q.get(), "TableDefs::Append")) {
            const QString name = foldedName(text(q.get(), 1));
            catalogue.holders[name] << alias;
            if (text(q.get(), 0) == QLatin1String("view"))
                catalogue.views.insert(alias + QLatin1Char('.') + name, text(q.get(), 2));
        }
    }
}

QString SqliteBackend::servingView(const Catalogue& catalogue, const QString& name, const QString& jetSql, QString* alias,
                                  bool checkText)
{
    const QString key = foldedName(name);
    if (isTempName(name) || catalogue.local.contains(key))
        return QString();
    // SQLite finds an unqualified name in the first attached file that holds it: only a name that one
    // file alone holds is sure to reach that file's view.
    const QStringList holders = catalogue.holders.value(key);
    if (holders.size() != 1)
        return QString();
    const auto view = catalogue.views.constFind(holders.first() + QLatin1Char('.') + key);
    if (view == catalogue.views.constEnd() || viewSql(*view) != jetSql)
        return QString();
    if (!checkText) {
        if (alias)
            *alias = holders.first();
        return *view;
    }
    // The view says what the connection's own view of the text would say: the SQLite text this layer
    // writes for it now, and no column names of its own.
    QStringView body;
    if (const int marker = view->indexOf(kJetMarker); marker >= 0) {
        const int end = view->indexOf(QStringLiteral(" */ "), marker);
        if (end < 0)
            return QString();
        body = QStringView(*view).mid(end + 4);
    } else {
        body = QStringView(*view).right(jetSql.size());
        if (view->left(view->size() - jetSql.size()).contains(QLatin1Char('(')))
            return QString();
    }
    try {
        if (JetSqlRewriter::rewrite(jetSql).sql != body)
            return QString();
    } catch (const rt::RuntimeError&) {
        return QString();
    }
    if (alias)
        *alias = holders.first();
    return *view;
}

void SqliteBackend::appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                      const std::function<void(const QString&)>& before)
{
    appendDefinitions(links, queries, before, links);
}

void SqliteBackend::appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                      const std::function<void(const QString&)>& before,
                                      const QVector<TableInfo>& allLinks)
{
    const QString source = QStringLiteral("TableDefs::Append");
    ensureOpen("TableDefs::Append");
    const auto fold = foldedName;
    // The files the links read, attached first: no file can be attached inside a transaction.
    const QVector<QString> aliases = attachLinkedFiles(links, before, source);
    const QVector<QString> linked = &allLinks == &links ? aliases : attachLinkedFiles(allLinks, before, source);

    // What is there already, read once: the file's and the connection's tables and views, the links
    // and kept queries, and the tables and views of each linked file.
    Catalogue catalogue;
    readCatalogue(catalogue, {});
    QSet<QString> present = catalogue.local;
    if (hasLinkTable()) {
        StmtPtr q(prepare(QStringLiteral("SELECT Name FROM main.") + quoteName(QString::fromLatin1(kLinkTable)),
                          QStringLiteral("Database")));
        while (SqliteBackend::step(q.get(), "Database"))
            present.insert(fold(text(q.get(), 0)));
    }

    Savepoint sp(*this, true);
    if (!links.isEmpty()) {
        ensureLinkTable();
        StmtPtr insert(prepare(QStringLiteral("INSERT INTO main.") + quoteName(QString::fromLatin1(kLinkTable)) +
                                   QStringLiteral(" (Name, Kind, Connect, SourceName) VALUES (?, 'T', ?, ?)"),
                               source));
        for (int i = 0; i < links.size(); ++i) {
            const TableInfo& t = links[i];
            if (before)
                before(t.name);
            if (present.contains(fold(t.name)))
                DBEngine::raise(errTableExists, source, QStringLiteral("Table '%1' already exists.").arg(t.name));
            const QString src = t.sourceTable.isEmpty() ? t.name : t.sourceTable;
            if (!catalogue.holders.value(fold(src)).contains(aliases[i]))
                DBEngine::raise(errObjectNotFound, source,
                                QStringLiteral("The database engine could not find the object '%1'.").arg(src));
            bind(insert.get(), {rt::Variant(t.name), rt::Variant(t.connect), rt::Variant(src)}, source);
            while (SqliteBackend::step(insert.get(), "TableDefs::Append")) {
            }
            sqlite3_reset(insert.get());
            if (t.name.compare(src, Qt::CaseInsensitive) != 0)
                exec(QStringLiteral("CREATE TEMP VIEW ") + quoteName(t.name) + QStringLiteral(" AS SELECT * FROM ") +
                         quoteName(aliases[i]) + QLatin1Char('.') + quoteName(src),
                     source);
            present.insert(fold(t.name));
        }
        ++localChanges_;
    }
    if (!queries.isEmpty()) {
        // A query that a linked file's own view answers as it stands is read from the file: it needs
        // no view of the connection, made again at every opening; its row notes the file's link text
        // (so that the file is attached again) and the view's statement (so that a change shows).
        QHash<QString, QString> connectOf;
        for (int i = 0; i < allLinks.size(); ++i)
            if (!connectOf.contains(linked[i]))
                connectOf.insert(linked[i], allLinks[i].connect);
        StmtPtr served;
        for (const QueryInfo& q : queries) {
            if (before)
                before(q.name);
            QString alias;
            const QString view = connectOf.isEmpty() ? QString() : servingView(catalogue, q.name, q.sql, &alias, true);
            if (view.isEmpty() || !connectOf.contains(alias) || present.contains(fold(q.name))) {
                createQuery(q.name, q.sql);
                continue;
            }
            if (!served) {
                ensureLinkTable();
                served.reset(prepare(QStringLiteral("INSERT INTO main.") + quoteName(QString::fromLatin1(kLinkTable)) +
                                         QStringLiteral(" (Name, Kind, Connect, SourceName, SqlText) VALUES (?, 'F', ?, ?, ?)"),
                                     source));
            }
            bind(served.get(), {rt::Variant(q.name), rt::Variant(connectOf.value(alias)), rt::Variant(view), rt::Variant(q.sql)},
                 source);
            while (SqliteBackend::step(served.get(), "QueryDefs::Append")) {
            }
            sqlite3_reset(served.get());
            present.insert(fold(q.name));
            ++localChanges_;
        }
    }
    sp.release();
}

void SqliteBackend::settleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                      const std::function<void(const QString&)>& before)
{
    const QString source = QStringLiteral("TableDefs::Append");
    // The links of a file just opened are restored here, and only those that stay: a link or query
    // that goes is never made, nor its file attached.
    const bool restoring = db_ && std::exchange(linksPending_, false);
    auto restoreLater = qScopeGuard([&] { linksPending_ = true; });
    if (!restoring)
        restoreLater.dismiss();
    ensureOpen("TableDefs::Append");
    const auto fold = foldedName;
    // Every link's file attached first: no file can be attached inside a transaction.
    const QVector<QString> aliases = attachLinkedFiles(links, before, source);

    // Files attached for links no longer asked for are let go: SQLite finds an unqualified name in the
    // first attached file that holds it, so a file linked before could stand in for the one linked now.
    const QSet<QString> needed(aliases.cbegin(), aliases.cend());
    for (auto it = attachments_.begin(); it != attachments_.end();) {
        const QString alias = it.value();
        const QByteArray sql = (QStringLiteral("DETACH DATABASE ") + quoteName(alias)).toUtf8();
        if (needed.contains(alias) || sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            ++it;
            continue;
        }
        for (auto p = attachedPaths_.begin(); p != attachedPaths_.end();)
            p = p.value() == alias ? attachedPaths_.erase(p) : std::next(p);
        it = attachments_.erase(it);
    }

    // What the file holds: its links and kept queries, its own views, and the connection's views.
    struct Kept {
        QString name, kind, connect, sourceName, sql;
    };
    QHash<QString, Kept> rows;
    if (hasLinkTable()) {
        StmtPtr q(prepare(QStringLiteral("SELECT Name, Kind, Connect, SourceName, SqlText FROM main.") +
                              quoteName(QString::fromLatin1(kLinkTable)),
                          QStringLiteral("Database")));
        while (SqliteBackend::step(q.get(), "Database"))
            rows.insert(fold(text(q.get(), 0)),
                        {text(q.get(), 0), text(q.get(), 1), text(q.get(), 2), text(q.get(), 3), text(q.get(), 4)});
    }
    QHash<QString, QString> mainViews;
    QSet<QString> tempViews;
    {
        StmtPtr q(prepare(QStringLiteral("SELECT name, sql, 0 FROM main.sqlite_schema WHERE type='view' UNION ALL "
                                         "SELECT name, sql, 1 FROM temp.sqlite_schema WHERE type='view'"),
                          QStringLiteral("Database")));
        while (SqliteBackend::step(q.get(), "Database")) {
            if (sqlite3_column_int(q.get(), 2) == 0)
                mainViews.insert(fold(text(q.get(), 0)), viewSql(text(q.get(), 1)));
            else
                tempViews.insert(fold(text(q.get(), 0)));
        }
    }
    // What the connection and its attached files name, read once when first needed.
    Catalogue catalogue;
    bool catalogueRead = false;
    auto readOnce = [&]() -> const Catalogue& {
        if (!catalogueRead) {
            QSet<QString> managed;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                if (it->kind != QLatin1String("T"))
                    managed.insert(it.key());
            readCatalogue(catalogue, managed);
            catalogueRead = true;
        }
        return catalogue;
    };
    auto sourceExists = [&](const QString& alias, const QString& name) {
        return readOnce().holders.value(fold(name)).contains(alias);
    };

    // A definition the file already holds as asked stays as it is; one that differs only in the file
    // it reads (the file was moved or copied elsewhere) is re-pointed in place; the others are made again.
    QSet<QString> kept;
    QVector<std::pair<QString, QString>> repointed;  // the row's name, the connect text it is to have
    QVector<TableInfo> newLinks;
    for (int i = 0; i < links.size(); ++i) {
        const TableInfo& t = links[i];
        const QString src = t.sourceTable.isEmpty() ? t.name : t.sourceTable;
        const auto row = rows.constFind(fold(t.name));
        const bool renamed = t.name.compare(src, Qt::CaseInsensitive) != 0;
        const bool sameLink = row != rows.constEnd() && row->kind == QLatin1String("T") && row->name == t.name &&
                              row->sourceName == src;
        const bool same = sameLink && row->connect == t.connect &&
                          (!renamed || restoring || tempViews.contains(fold(t.name)));
        // A link under another name has a view of the connection over the file it read; one not yet
        // made (a file just opened) is made below over the file it reads now.
        const bool moved = sameLink && row->connect != t.connect && (!renamed || restoring);
        if (same || moved) {
            // The same check as a new link's: its source is still there.
            if (!sourceExists(aliases[i], src)) {
                if (before)
                    before(t.name);
                DBEngine::raise(errObjectNotFound, source,
                                QStringLiteral("The database engine could not find the object '%1'.").arg(src));
            }
            kept.insert(fold(t.name));
            if (moved)
                repointed.push_back({row->name, t.connect});
        } else {
            newLinks << t;
        }
    }
    // A kept query that a linked file's own view answers stays so while that view is as it was; one
    // kept as a view of the connection that the file's view could answer is made again to be read
    // from the file.
    QHash<QString, QString> connectOf;
    for (int i = 0; i < links.size(); ++i)
        if (!connectOf.contains(aliases[i]))
            connectOf.insert(aliases[i], links[i].connect);
    // checkText: whether the view's statement is to be compared with what this layer writes for the
    // text (a kept row's statement was, when the row was made).
    auto served = [&](const QueryInfo& q, QString* connect, bool checkText) {
        if (connectOf.isEmpty())
            return QString();
        QString alias;
        const QString view = servingView(readOnce(), q.name, q.sql, &alias, checkText);
        if (view.isEmpty() || !connectOf.contains(alias))
            return QString();
        *connect = connectOf.value(alias);
        return view;
    };
    QVector<QueryInfo> newQueries;
    for (const QueryInfo& q : queries) {
        const QString key = fold(q.name);
        const auto row = rows.constFind(key);
        bool same = false;
        QString connect;
        if (row != rows.constEnd() && row->name == q.name && row->sql == q.sql) {
            if (row->kind == QLatin1String("P"))
                same = true;
            else if (row->kind == QLatin1String("F") && served(q, &connect, false) == row->sourceName &&
                     !row->sourceName.isEmpty()) {
                // The same view, of a file that is now read under another connect text: the row follows it.
                same = true;
                if (connect != row->connect)
                    repointed.push_back({row->name, connect});
            }
            else if (row->kind == QLatin1String("Q") && (restoring || tempViews.contains(key)))
                same = served(q, &connect, true).isEmpty();
        } else if (row == rows.constEnd()) {
            if (const auto view = mainViews.constFind(key); view != mainViews.constEnd())
                same = *view == q.sql;
        }
        if (same)
            kept.insert(key);
        else
            newQueries << q;
    }

    // What stays of a file just opened is restored: the views of its links under other names and of
    // its queries kept as views of the connection.
    if (restoring) {
        for (int i = 0; i < links.size(); ++i) {
            const TableInfo& t = links[i];
            const QString src = t.sourceTable.isEmpty() ? t.name : t.sourceTable;
            if (kept.contains(fold(t.name)) && t.name.compare(src, Qt::CaseInsensitive) != 0)
                exec(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS ") + quoteName(t.name) + QStringLiteral(" AS SELECT * FROM ") +
                         quoteName(aliases[i]) + QLatin1Char('.') + quoteName(src),
                     QStringLiteral("Database"));
        }
        for (const QueryInfo& q : queries) {
            const auto row = rows.constFind(fold(q.name));
            if (row != rows.constEnd() && row->kind == QLatin1String("Q") && kept.contains(row.key()))
                exec(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS ") + quoteName(row->name) + QStringLiteral(" AS ") + kJetMarker +
                         encodeJet(row->sql) + QStringLiteral(" */ ") + rewrite(row->sql, QStringLiteral("Database")),
                     QStringLiteral("Database"));
        }
    }

    // A file that holds everything as asked is left alone: no transaction, no lock on the files it links.
    bool unchanged = newLinks.isEmpty() && newQueries.isEmpty() && repointed.isEmpty();
    for (auto it = rows.cbegin(); unchanged && it != rows.cend(); ++it)
        unchanged = kept.contains(it.key());
    if (unchanged) {
        restoreLater.dismiss();
        return;
    }

    Savepoint sp(*this, true);
    bool changed = false;
    // The links and kept queries not asked for (or asked for otherwise) go, and the file's own views
    // that are to be made again.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (kept.contains(it.key()))
            continue;
        run(QStringLiteral("DELETE FROM main.") + quoteName(QString::fromLatin1(kLinkTable)) + QStringLiteral(" WHERE Name=?"),
            {rt::Variant(it->name)}, source);
        if (tempViews.contains(it.key()))
            exec(QStringLiteral("DROP VIEW temp.") + quoteName(it->name), source);
        changed = true;
    }
    for (const QueryInfo& q : newQueries)
        if (mainViews.contains(fold(q.name)))
            exec(QStringLiteral("DROP VIEW main.") + quoteName(q.name), source);
    if (!repointed.isEmpty()) {
        // Every row of one connect text that moves to the same new one (a file that moved: all its
        // rows) is changed by one statement; the others row by row.
        QHash<QString, int> rowsOf;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            ++rowsOf[it->connect];
        QHash<std::pair<QString, QString>, QStringList> moves;  // (connect now, connect to be): rows
        for (const auto& [name, connect] : repointed)
            moves[{rows.value(fold(name)).connect, connect}] << name;
        const QString table = QStringLiteral("UPDATE main.") + quoteName(QString::fromLatin1(kLinkTable));
        StmtPtr byName;
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            if (!it.key().first.isEmpty() && it.value().size() == rowsOf.value(it.key().first)) {
                run(table + QStringLiteral(" SET Connect=? WHERE Connect=?"),
                    {rt::Variant(it.key().second), rt::Variant(it.key().first)}, source);
                continue;
            }
            if (!byName)
                byName.reset(prepare(table + QStringLiteral(" SET Connect=? WHERE Name=?"), source));
            for (const QString& name : it.value()) {
                bind(byName.get(), {rt::Variant(it.key().second), rt::Variant(name)}, source);
                while (SqliteBackend::step(byName.get(), "TableDefs::Append")) {
                }
                sqlite3_reset(byName.get());
            }
        }
        changed = true;
    }
    if (changed)
        ++localChanges_;
    if (!newLinks.isEmpty() || !newQueries.isEmpty())
        appendDefinitions(newLinks, newQueries, before, links);
    sp.release();
    restoreLater.dismiss();
}

void SqliteBackend::fileDefinitions(const QString& path, QVector<TableInfo>& tables, QVector<QueryInfo>& queries,
                                    bool ownTablesOnly)
{
    const QString source = QStringLiteral("Database::TableDefs");
    // Only catalogues are read: this connection's links need not be restored for it.
    ++linksHeld_;
    const auto release = qScopeGuard([&] { --linksHeld_; });
    ensureOpen("Database::TableDefs");
    const QString schema = attachFile(path);
    const QString linkTable = QString::fromLatin1(kLinkTable);
    // The file's catalogue in one read: its tables and its views (its stored queries); only a view's
    // statement is wanted, not the tables' definitions.
    bool linked = false;
    {
        StmtPtr q(prepare(QStringLiteral("SELECT type, name, CASE type WHEN 'view' THEN sql END FROM ") + quoteName(schema) +
                              QStringLiteral(".sqlite_schema WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                          source));
        while (step(q.get(), "Database::TableDefs")) {
            const QString name = text(q.get(), 1);
            if (text(q.get(), 0) == QLatin1String("view")) {
                if (ownTablesOnly)
                    continue;
                QueryInfo v;
                v.name = name;
                v.sql = viewSql(text(q.get(), 2));
                queries.push_back(v);
            } else if (name.compare(linkTable, Qt::CaseInsensitive) == 0) {
                linked = true;
            } else {
                TableInfo t;
                t.name = name;
                tables.push_back(t);
            }
        }
    }
    // Its links, and the queries it keeps in its link table (their text is the one given, not the
    // view's; a parameter query has no view).
    if (linked && !ownTablesOnly) {
        QHash<QString, qsizetype> viewAt;
        for (qsizetype i = 0; i < queries.size(); ++i)
            viewAt.insert(queries[i].name.toLower(), i);
        StmtPtr q(prepare(QStringLiteral("SELECT Name, Kind, Connect, SourceName, SqlText FROM ") + quoteName(schema) +
                              QLatin1Char('.') + quoteName(linkTable),
                          source));
        while (step(q.get(), "Database::TableDefs")) {
            const QString name = text(q.get(), 0);
            const QString kind = text(q.get(), 1);
            if (kind == QLatin1String("T")) {
                TableInfo t;
                t.name = name;
                t.connect = text(q.get(), 2);
                t.sourceTable = text(q.get(), 3);
                t.attributes = dbAttachedTable;
                tables.push_back(t);
            } else if (kind == QLatin1String("Q") || kind == QLatin1String("P") || kind == QLatin1String("F")) {
                const auto at = viewAt.constFind(name.toLower());
                if (at != viewAt.constEnd()) {
                    queries[*at].sql = text(q.get(), 4);
                } else {
                    queries.push_back({name, text(q.get(), 4), false});
                    viewAt.insert(name.toLower(), queries.size() - 1);
                }
            }
        }
    }
    std::sort(tables.begin(), tables.end(), [](const TableInfo& a, const TableInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    std::sort(queries.begin(), queries.end(), [](const QueryInfo& a, const QueryInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

void SqliteBackend::dropTable(const TableInfo& table)
{
    const QString source = QStringLiteral("TableDefs::Delete");
    ensureOpen("TableDefs::Delete");
    if (!table.connect.isEmpty()) {
        Savepoint sp(*this);
        run(QStringLiteral("DELETE FROM main.") + quoteName(QString::fromLatin1(kLinkTable)) + QStringLiteral(" WHERE Name=?"),
            {rt::Variant(table.name)}, source);
        exec(QStringLiteral("DROP VIEW IF EXISTS temp.") + quoteName(table.name), source);
        sp.release();
        ++localChanges_;
        return;
    }
    exec(QStringLiteral("DROP TABLE ") + (table.temporary ? QStringLiteral("temp.") : QStringLiteral("main.")) + quoteName(table.name),
         source);
}

void SqliteBackend::addColumn(const TableInfo& table, const ColumnInfo& column)
{
    if (!table.connect.isEmpty())
        notSupported(QStringLiteral("Fields::Append"));
    exec(QStringLiteral("ALTER TABLE ") + quoteName(schemaOf(table)) + QLatin1Char('.') + quoteName(table.name)
             + QStringLiteral(" ADD COLUMN ") + columnDefinition(column, false, QString()),
         QStringLiteral("Fields::Append"));
}

void SqliteBackend::dropColumn(const TableInfo& table, const QString& column)
{
    if (!table.connect.isEmpty())
        notSupported(QStringLiteral("Fields::Delete"));
    exec(QStringLiteral("ALTER TABLE ") + quoteName(schemaOf(table)) + QLatin1Char('.') + quoteName(table.name)
             + QStringLiteral(" DROP COLUMN ") + quoteName(column),
         QStringLiteral("Fields::Delete"));
}

void SqliteBackend::createIndex(const TableInfo& table, const IndexInfo& index)
{
    const QString source = QStringLiteral("Indexes::Append");
    if (index.primary || !table.connect.isEmpty())
        notSupported(source);  // SQLite sets a primary key only when it creates the table
    if (index.fields.isEmpty())
        DBEngine::raise(errNoFields, source, Error::standardText(errNoFields));
    // Text keys compare without case, as every text of the old engine did.
    QStringList textColumns;
    for (const ColumnInfo& c : tableColumns(table))
        if (TypeMap::isTextType(c.type))
            textColumns << c.name.toLower();
    QStringList cols;
    for (int i = 0; i < index.fields.size(); ++i)
        cols << quoteName(index.fields[i]) + (textColumns.contains(index.fields[i].toLower()) ? QStringLiteral(" COLLATE NOCASE") : QString())
                    + (i < index.descending.size() && index.descending[i] ? QStringLiteral(" DESC") : QString());
    exec(QStringLiteral("CREATE ") + (index.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
             + quoteName(schemaOf(table)) + QLatin1Char('.') + quoteName(index.name) + QStringLiteral(" ON ") + quoteName(table.name)
             + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')'),
         source);
}

void SqliteBackend::dropIndex(const TableInfo& table, const QString& index)
{
    if (!table.connect.isEmpty())
        notSupported(QStringLiteral("Indexes::Delete"));
    exec(QStringLiteral("DROP INDEX ") + quoteName(schemaOf(table)) + QLatin1Char('.') + quoteName(index),
         QStringLiteral("Indexes::Delete"));
}

void SqliteBackend::createQuery(const QString& name, const QString& jetSql)
{
    const QString source = QStringLiteral("QueryDefs::Append");
    ensureOpen("QueryDefs::Append");
    if (objectExists(name))
        DBEngine::raise(errTableExists, source, QStringLiteral("Object '%1' already exists.").arg(name));
    const QString rewritten = rewrite(jetSql, source);
    const QString body = kJetMarker + encodeJet(jetSql) + QStringLiteral(" */ ") + rewritten;
    // The tables the query reads, as SQLite resolves them for this connection (schema, table and the
    // view it reads them through), noted while the probe below is prepared.
    struct Reads {
        QVector<std::array<QString, 3>> tables;
        static int note(void* p, int action, const char* table, const char*, const char* schema, const char* view)
        {
            if (action == SQLITE_READ && table && schema)
                static_cast<Reads*>(p)->tables.push_back(
                    {QString::fromUtf8(schema), QString::fromUtf8(table), view ? QString::fromUtf8(view) : QString()});
            return SQLITE_OK;
        }
    } reads;
    bool readsOutsideMain = false;
    {
        // A query with parameters cannot be a view: it is kept as text and runs when it is opened.
        sqlite3_set_authorizer(db_, &Reads::note, &reads);
        StmtPtr probe;
        try {
            probe.reset(prepare(rewritten, source));
        } catch (...) {
            sqlite3_set_authorizer(db_, nullptr, nullptr);
            throw;
        }
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        // A table of an attached file, named neither by the file itself nor by a view of it, cannot be
        // read by a view of the file: such a query goes straight to the connection, without the
        // file's schema changed and changed back (each such round makes SQLite read the schema again).
        if (!reads.tables.isEmpty()) {
            QSet<QString> inMain;
            StmtPtr names(prepare(QStringLiteral("SELECT lower(name) FROM main.sqlite_schema"), source));
            while (step(names.get(), "QueryDefs::Append"))
                inMain.insert(text(names.get(), 0));
            for (const auto& [schema, table, view] : reads.tables) {
                if (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 ||
                    schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
                    continue;
                if (!inMain.contains(table.toLower()) && (view.isEmpty() || !inMain.contains(view.toLower()))) {
                    readsOutsideMain = true;
                    break;
                }
            }
        }
        if (sqlite3_bind_parameter_count(probe.get()) > 0) {
            ensureLinkTable();
            run(QStringLiteral("INSERT INTO main.") + quoteName(QString::fromLatin1(kLinkTable))
                    + QStringLiteral(" (Name, Kind, SqlText) VALUES (?, 'P', ?)"),
                {rt::Variant(name), rt::Variant(jetSql)}, source);
            ++localChanges_;
            return;
        }
    }
    if (isTempName(name)) {
        exec(QStringLiteral("CREATE TEMP VIEW ") + quoteName(name) + QStringLiteral(" AS ") + body, source);
        return;
    }
    if (!readsOutsideMain) {
        Savepoint sp(*this);
        exec(QStringLiteral("CREATE VIEW main.") + quoteName(name) + QStringLiteral(" AS ") + body, source);
        // A view of the file may only read the file's own tables: a query over linked or temporary
        // tables becomes a view of the connection, kept in the link table when there are links.
        sqlite3_stmt* probe = nullptr;
        const QByteArray test = (QStringLiteral("SELECT * FROM main.") + quoteName(name)).toUtf8();
        const int rc = sqlite3_prepare_v2(db_, test.constData(), int(test.size()), &probe, nullptr);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(probe);
        static const QRegularExpression missing(QStringLiteral("no such table: main\\.(.+)$"));
        const auto m = missing.match(msg);
        if (rc == SQLITE_OK || !m.hasMatch() || !existsOutsideMain(m.captured(1))) {
            sp.release();
            return;
        }
    }
    const bool keep = hasLinkTable();
    Savepoint sp(*this);
    exec(QStringLiteral("CREATE TEMP VIEW ") + quoteName(name) + QStringLiteral(" AS ") + body, source);
    if (keep)
        run(QStringLiteral("INSERT INTO main.") + quoteName(QString::fromLatin1(kLinkTable))
                + QStringLiteral(" (Name, Kind, SqlText) VALUES (?, 'Q', ?)"),
            {rt::Variant(name), rt::Variant(jetSql)}, source);
    sp.release();
    ++localChanges_;
}

void SqliteBackend::dropQuery(const QString& name)
{
    const QString source = QStringLiteral("QueryDefs::Delete");
    ensureOpen("QueryDefs::Delete");
    QString schema;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT 'main' FROM main.sqlite_schema WHERE type='view' AND name=? COLLATE NOCASE UNION ALL "
                                         "SELECT 'temp' FROM temp.sqlite_schema WHERE type='view' AND name=? COLLATE NOCASE"),
                          source));
        bind(s.get(), {rt::Variant(name), rt::Variant(name)}, source);
        if (step(s.get(), "QueryDefs::Delete"))
            schema = text(s.get(), 0);
    }
    if (schema.isEmpty() && !objectExists(name))
        DBEngine::raise(errFieldNotFound, source, Error::standardText(errFieldNotFound));
    Savepoint sp(*this);
    if (!schema.isEmpty())
        exec(QStringLiteral("DROP VIEW ") + schema + QLatin1Char('.') + quoteName(name), source);
    if (hasLinkTable())
        run(QStringLiteral("DELETE FROM main.") + quoteName(QString::fromLatin1(kLinkTable)) + QStringLiteral(" WHERE Name=? AND Kind IN ('Q', 'P', 'F')"),
            {rt::Variant(name)}, source);
    sp.release();
    ++localChanges_;
}

// ---- Definition statements SQLite has no form of ------------------------------------------------------

namespace {

bool sqliteSameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// True when the statement's text names the object as a whole word (any case).
bool sqliteMentions(const QString& sql, const QString& name)
{
    const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(name)
                                    + QStringLiteral("(?![A-Za-z0-9_])"),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

}  // namespace

bool SqliteBackend::hasMainTable(const QString& table)
{
    StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE"),
                      QStringLiteral("Database::Execute")));
    bind(s.get(), {rt::Variant(table)}, QStringLiteral("Database::Execute"));
    return step(s.get(), "Database::Execute");
}

QString SqliteBackend::mainTableName(const QString& table, const QString& source)
{
    StmtPtr s(prepare(QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE"), source));
    bind(s.get(), {rt::Variant(table)}, source);
    if (!step(s.get(), "Database::Execute"))
        DBEngine::raise(errTableNotFound, source, QStringLiteral("Could not find table '%1'.").arg(table));
    return text(s.get(), 0);
}

QVector<QPair<QString, QString>> SqliteBackend::dropDependentViews(const QString& table)
{
    const QString source = QStringLiteral("Database::Execute");
    QVector<QPair<QString, QString>> all;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT name, sql FROM main.sqlite_schema WHERE type='view' ORDER BY rowid"), source));
        while (step(s.get(), "Database::Execute"))
            all.push_back({text(s.get(), 0), text(s.get(), 1)});
    }
    QStringList names{table};
    QVector<bool> picked(all.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < all.size(); ++i) {
            if (picked[i])
                continue;
            for (const QString& n : names) {
                if (sqliteMentions(all[i].second, n)) {
                    picked[i] = true;
                    names << all[i].first;
                    grew = true;
                    break;
                }
            }
        }
    }
    QVector<QPair<QString, QString>> out;
    for (int i = 0; i < all.size(); ++i)
        if (picked[i])
            out.push_back(all[i]);
    for (int i = int(out.size()) - 1; i >= 0; --i)
        exec(QStringLiteral("DROP VIEW main.") + quoteName(out[i].first), source);
    return out;
}

void SqliteBackend::restoreViews(const QVector<QPair<QString, QString>>& views, const QString& source)
{
    for (const auto& [name, sql] : views) {
        exec(sql, source);
        // SQLite keeps a view whose names are wrong; the file must not: such a view would stop every
        // later change of the file's definitions.
        const QByteArray probe = (QStringLiteral("SELECT * FROM main.") + quoteName(name)).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, probe.constData(), int(probe.size()), &stmt, nullptr);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            DBEngine::raise(errReserved, source,
                            QStringLiteral("The query '%1' reads what the statement changes: %2").arg(name, msg));
    }
}

namespace {

// SQLite's affinity of a declared type (its rules of "Determination Of Column Affinity").
char sqliteAffinity(const QString& declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return 'I';
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return 'T';
    if (d.contains(QLatin1String("BLOB")) || d.trimmed().isEmpty())
        return 'B';
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return 'R';
    return 'N';
}

}  // namespace

// True when the new columns store their values exactly as the old ones: the same columns in the same
// order from themselves, the same key, each declared type of the same affinity, and the collation each
// column has now the one its new definition gives it (text NOCASE, others none).
bool SqliteBackend::sameStorage(const QString& table, const QVector<RebuildColumn>& before, const RebuildKey& keyBefore,
                                const QVector<RebuildColumn>& after, const RebuildKey& keyAfter)
{
    if (before.size() != after.size() || keyBefore.columns != keyAfter.columns || keyBefore.name != keyAfter.name
        || keyBefore.rowAlias != keyAfter.rowAlias || keyBefore.autoIncrement != keyAfter.autoIncrement)
        return false;
    const QByteArray t = table.toUtf8();
    for (int i = 0; i < before.size(); ++i) {
        const RebuildColumn& a = before[i];
        const RebuildColumn& b = after[i];
        if (a.name != b.name || b.from != a.name || a.defaultValue != b.defaultValue
            || sqliteAffinity(a.declared) != sqliteAffinity(b.declared))
            return false;
        const char* collation = nullptr;
        const QByteArray c = a.name.toUtf8();
        if (sqlite3_table_column_metadata(db_, "main", t.constData(), c.constData(), nullptr, &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || !collation)
            return false;
        const bool text = TypeMap::isTextType(TypeMap::fromDeclared(b.declared).type);
        const bool inKey = keyAfter.rowAlias && keyAfter.columns.size() == 1 && sqliteSameName(keyAfter.columns[0], b.name);
        // A key column is written NOT NULL: one that allows Nulls now needs its rows copied and checked.
        if (!inKey && keyAfter.columns.contains(b.name, Qt::CaseInsensitive) && !a.notNull)
            return false;
        const QString expected = text && !inKey ? QStringLiteral("NOCASE") : QStringLiteral("BINARY");
        if (expected.compare(QLatin1String(collation), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void SqliteBackend::rebuildTable(const QString& table,
                                 const std::function<void(QVector<RebuildColumn>&, RebuildKey&)>& change)
{
    const QString source = QStringLiteral("Database::Execute");
    QString createSql;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT sql FROM main.sqlite_schema WHERE type='table' AND name=?"), source));
        bind(s.get(), {rt::Variant(table)}, source);
        if (step(s.get(), "Database::Execute"))
            createSql = text(s.get(), 0);
    }
    QVector<RebuildColumn> columns;
    RebuildKey key;
    QVector<QPair<int, QString>> keyOrder;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, 'main')"), source));
        bind(s.get(), {rt::Variant(table)}, source);
        while (step(s.get(), "Database::Execute")) {
            RebuildColumn c;
            c.name = c.from = text(s.get(), 0);
            c.declared = text(s.get(), 1);
            c.notNull = sqlite3_column_int(s.get(), 2) != 0;
            c.defaultValue = sqlite3_column_type(s.get(), 3) == SQLITE_NULL ? QString() : text(s.get(), 3);
            if (const int pk = sqlite3_column_int(s.get(), 4); pk > 0)
                keyOrder.push_back({pk, c.name});
            columns.push_back(c);
        }
    }
    std::sort(keyOrder.begin(), keyOrder.end());
    for (const auto& k : keyOrder)
        key.columns << k.second;
    if (!key.columns.isEmpty()) {
        key.name = primaryKeyName(QStringLiteral("main"), table);
        for (const RebuildColumn& c : columns)
            if (key.columns.size() == 1 && sqliteSameName(c.name, key.columns[0]))
                key.rowAlias = c.declared.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
        key.autoIncrement = createSql.contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    // The indexes and triggers made by statements come back as they were; a unique constraint written
    // into the table comes back as a unique index of its own.
    QStringList recreate;
    int inlineUnique = 0;
    {
        StmtPtr s(prepare(QStringLiteral("SELECT sql FROM main.sqlite_schema WHERE type IN ('index', 'trigger') "
                                         "AND tbl_name=? AND sql IS NOT NULL ORDER BY type, rowid"),
                          source));
        bind(s.get(), {rt::Variant(table)}, source);
        while (step(s.get(), "Database::Execute"))
            recreate << text(s.get(), 0);
    }
    {
        StmtPtr s(prepare(QStringLiteral("SELECT l.name, group_concat('\"' || replace(x.name, '\"', '\"\"') || '\"', ', ') "
                                         "FROM pragma_index_list(?, 'main') l, pragma_index_xinfo(l.name, 'main') x "
                                         "WHERE l.origin='u' AND x.key=1 GROUP BY l.name ORDER BY l.seq DESC"),
                          source));
        bind(s.get(), {rt::Variant(table)}, source);
        for (int n = 1; step(s.get(), "Database::Execute"); ++n, ++inlineUnique)
            recreate << QStringLiteral("CREATE UNIQUE INDEX main.") + quoteName(table + QStringLiteral("_Unique%1").arg(n))
                            + QStringLiteral(" ON ") + quoteName(table) + QStringLiteral(" (") + text(s.get(), 1) + QLatin1Char(')');
    }

    const QVector<RebuildColumn> original = columns;
    const RebuildKey originalKey = key;
    change(columns, key);
    if (columns.isEmpty())
        DBEngine::raise(errNoFields, source, Error::standardText(errNoFields));

    const QString temp = QStringLiteral("cb_rebuild_") + table;
    QStringList defs, into, from;
    const RebuildColumn* integerKey = nullptr;
    for (const RebuildColumn& c : columns) {
        const bool inKey = key.columns.contains(c.name, Qt::CaseInsensitive);
        const bool alias = inKey && key.rowAlias && key.columns.size() == 1;
        QString def = quoteName(c.name) + QLatin1Char(' ');
        if (alias) {
            def += QStringLiteral("INTEGER");
            if (!key.name.isEmpty())
                def += QStringLiteral(" CONSTRAINT ") + quoteName(key.name);
            def += QStringLiteral(" PRIMARY KEY");
            if (key.autoIncrement)
                def += QStringLiteral(" AUTOINCREMENT");
        } else {
            def += c.declared;
        }
        if (c.notNull || (inKey && !alias))
            def += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" DEFAULT (") + c.defaultValue + QLatin1Char(')');
        if (!alias && TypeMap::isTextType(TypeMap::fromDeclared(c.declared).type))
            def += QStringLiteral(" COLLATE NOCASE");
        defs << def;
        if (!c.from.isEmpty()) {
            into << quoteName(c.name);
            from << quoteName(c.from);
        }
        if (inKey && key.columns.size() == 1 && c.declared.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0)
            integerKey = &c;
    }
    if (!key.columns.isEmpty() && !key.rowAlias) {
        QStringList cols;
        for (const QString& k : key.columns)
            cols << quoteName(k);
        defs << (key.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + quoteName(key.name) + QLatin1Char(' '))
                    + QStringLiteral("PRIMARY KEY (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // A key of one INTEGER column is the row key, which numbers a Null instead of refusing it.
    if (integerKey && !integerKey->from.isEmpty()) {
        StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM main.") + quoteName(table) + QStringLiteral(" WHERE ")
                              + quoteName(integerKey->from) + QStringLiteral(" IS NULL LIMIT 1"),
                          source));
        if (step(s.get(), "Database::Execute"))
            DBEngine::raise(errRequired, source,
                            QStringLiteral("The field '%1.%2' cannot contain a Null value.").arg(table, integerKey->name));
    }

    if (inlineUnique == 0 && sameStorage(table, original, originalKey, columns, key)) {
        // Only declared types of the same affinity and NOT NULL changed: the rows stay as they are
        // stored, and the table's definition is written anew (SQLite's documented procedure for
        // changes that leave the stored content alone). A column that becomes NOT NULL is checked.
        for (int i = 0; i < columns.size(); ++i) {
            if (!columns[i].notNull || original[i].notNull)
                continue;
            StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM main.") + quoteName(table) + QStringLiteral(" WHERE ")
                                  + quoteName(columns[i].name) + QStringLiteral(" IS NULL LIMIT 1"),
                              source));
            if (step(s.get(), "Database::Execute"))
                DBEngine::raise(errRequired, source,
                                QStringLiteral("The field '%1.%2' cannot contain a Null value.").arg(table, columns[i].name));
        }
        Savepoint sp(*this);
        int version = 0;
        {
            StmtPtr s(prepare(QStringLiteral("PRAGMA main.schema_version"), source));
            if (step(s.get(), "Database::Execute"))
                version = sqlite3_column_int(s.get(), 0);
        }
        exec(QStringLiteral("PRAGMA writable_schema = ON"), source);
        auto readOnlySchema = qScopeGuard([&] {
            if (db_)
                sqlite3_exec(db_, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
        });
        run(QStringLiteral("UPDATE main.sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"),
            {rt::Variant(QStringLiteral("CREATE TABLE ") + quoteName(table) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
                         + QLatin1Char(')')),
             rt::Variant(table)},
            source);
        exec(QStringLiteral("PRAGMA main.schema_version = %1").arg(version + 1), source);
        readOnlySchema.dismiss();
        exec(QStringLiteral("PRAGMA writable_schema = OFF"), source);
        sp.release();
        return;
    }

    Savepoint sp(*this);
    const auto views = dropDependentViews(table);
    exec(QStringLiteral("DROP TABLE IF EXISTS main.") + quoteName(temp), source);
    exec(QStringLiteral("CREATE TABLE main.") + quoteName(temp) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
         source);
    if (!into.isEmpty())
        run(QStringLiteral("INSERT INTO main.") + quoteName(temp) + QStringLiteral(" (") + into.join(QStringLiteral(", "))
                + QStringLiteral(") SELECT ") + from.join(QStringLiteral(", ")) + QStringLiteral(" FROM main.") + quoteName(table),
            {}, source);
    {
        // Every value of the old table is in the new one: its pages need not be overwritten as they
        // are freed (which would write the whole table once more).
        int secureDelete = 1;
        {
            StmtPtr s(prepare(QStringLiteral("PRAGMA main.secure_delete"), source));
            if (step(s.get(), "Database::Execute"))
                secureDelete = sqlite3_column_int(s.get(), 0);
        }
        exec(QStringLiteral("PRAGMA main.secure_delete = FAST"), source);
        auto restore = qScopeGuard([&] {
            if (db_)
                sqlite3_exec(db_, QStringLiteral("PRAGMA main.secure_delete = %1").arg(secureDelete).toUtf8().constData(), nullptr,
                             nullptr, nullptr);
        });
        exec(QStringLiteral("DROP TABLE main.") + quoteName(table), source);
    }
    // The queries that read the table are out of the way: the rename need not rewrite (or check) the
    // file's other definitions.
    exec(QStringLiteral("PRAGMA legacy_alter_table = ON"), source);
    auto modernAlter = qScopeGuard([&] {
        if (db_)
            sqlite3_exec(db_, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
    });
    exec(QStringLiteral("ALTER TABLE main.") + quoteName(temp) + QStringLiteral(" RENAME TO ") + quoteName(table), source);
    modernAlter.dismiss();
    exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"), source);
    for (const QString& sql : recreate)
        exec(sql, source);
    restoreViews(views, source);
    sp.release();
}

long SqliteBackend::runJetDdl(const JetDdl& ddl)
{
    const QString source = QStringLiteral("Database::Execute");
    const QString table = mainTableName(ddl.table, source);
    const auto columnOf = [&](QVector<RebuildColumn>& columns, const QString& name) -> RebuildColumn& {
        for (RebuildColumn& c : columns)
            if (sqliteSameName(c.name, name))
                return c;
        DBEngine::raise(errFieldNotFound, source,
                        QStringLiteral("The field '%1' does not exist in table '%2'.").arg(name, table));
    };
    const auto hasKey = [&] {
        StmtPtr s(prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?, 'main') WHERE pk > 0"), source));
        bind(s.get(), {rt::Variant(table)}, source);
        return step(s.get(), "Database::Execute");
    };
    // A named key or index of the table: the primary key goes with a rebuild, an index is dropped.
    const auto dropKeyOrIndex = [&](const QString& name) {
        if (hasKey() && sqliteSameName(primaryKeyName(QStringLiteral("main"), table), name)) {
            rebuildTable(table, [](QVector<RebuildColumn>&, RebuildKey& key) { key = RebuildKey(); });
            return;
        }
        StmtPtr s(prepare(QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type='index' AND name=? COLLATE NOCASE "
                                         "AND tbl_name=? COLLATE NOCASE"),
                          source));
        bind(s.get(), {rt::Variant(name), rt::Variant(table)}, source);
        if (!step(s.get(), "Database::Execute"))
            DBEngine::raise(errObjectNotFound, source,
                            QStringLiteral("Table '%1' has no constraint or index '%2'.").arg(table, name));
        const QString index = text(s.get(), 0);
        s.reset();
        exec(QStringLiteral("DROP INDEX main.") + quoteName(index), source);
    };

    switch (ddl.kind) {
    case JetDdl::Kind::AddColumn: {
        const ColumnType ct = TypeMap::fromDeclared(ddl.typeText);
        ColumnInfo c;
        c.name = ddl.name;
        c.type = ct.type ? ct.type : dbText;
        c.size = ct.size;
        c.required = ddl.notNull;
        exec(QStringLiteral("ALTER TABLE main.") + quoteName(table) + QStringLiteral(" ADD COLUMN ")
                 + columnDefinition(c, false, QString()),
             source);
        break;
    }
    case JetDdl::Kind::AlterColumn:
        rebuildTable(table, [&](QVector<RebuildColumn>& columns, RebuildKey& key) {
            RebuildColumn& c = columnOf(columns, ddl.name);
            const ColumnType ct = TypeMap::fromDeclared(ddl.typeText);
            c.declared = TypeMap::declaredFor(ct.type ? ct.type : dbText, ct.size);
            c.notNull = ddl.notNull;
            if (key.rowAlias && sqliteSameName(key.columns.value(0), c.name)
                && c.declared.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) != 0)
                key.rowAlias = false;
        });
        break;
    case JetDdl::Kind::DropColumn: {
        Savepoint sp(*this);
        const auto views = dropDependentViews(table);
        exec(QStringLiteral("ALTER TABLE main.") + quoteName(table) + QStringLiteral(" DROP COLUMN ") + quoteName(ddl.name), source);
        restoreViews(views, source);
        sp.release();
        break;
    }
    case JetDdl::Kind::AddPrimaryKey:
        if (hasKey())
            DBEngine::raise(3283, source, QStringLiteral("Primary key already exists."));
        rebuildTable(table, [&](QVector<RebuildColumn>& columns, RebuildKey& key) {
            key = RebuildKey();
            key.name = ddl.name;
            for (const QString& k : ddl.columns) {
                RebuildColumn& c = columnOf(columns, k);
                c.notNull = true;
                key.columns << c.name;
            }
        });
        break;
    case JetDdl::Kind::AddUnique: {
        TableInfo t;
        t.name = table;
        IndexInfo ix;
        ix.name = ddl.name;
        ix.unique = true;
        ix.fields = ddl.columns;
        createIndex(t, ix);
        break;
    }
    case JetDdl::Kind::DropConstraint:
    case JetDdl::Kind::DropIndexOn: dropKeyOrIndex(ddl.name); break;
    case JetDdl::Kind::None: break;
    }
    return 0;
}

// ---- Rows of updatable record sets -------------------------------------------------------------------

std::int64_t SqliteBackend::insertRow(const QString& schema, const QString& table, const QStringList& columns,
                                      const Params& values)
{
    // A load writes row after row of one column set: the statement's text is made once for it.
    if (lastInsert_.sql.isEmpty() || lastInsert_.schema != schema || lastInsert_.table != table || lastInsert_.columns != columns) {
        const QString target = quoteName(schema) + QLatin1Char('.') + quoteName(table);
        QString sql;
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (const QString& c : columns) {
                names << quoteName(c);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        lastInsert_ = LastInsert{schema, table, columns, sql};
    }
    checkTextSizes(textSizesOf(schema, table), columns, values, QStringLiteral("Recordset::Update"));
    run(lastInsert_.sql, columns.isEmpty() ? Params{} : values, QStringLiteral("Recordset::Update"));
    const std::int64_t rowKey = sqlite3_last_insert_rowid(db_);
    noteRowAdded(schema, table);
    return rowKey;
}

void SqliteBackend::noteRowAdded(const QString& schema, const QString& table)
{
    if (schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        return;
    // Row after row goes to one table: its entry is kept at hand.
    if (!lastGrowth_ || lastGrowthSchema_ != schema || lastGrowthTable_ != table) {
        lastGrowth_ = &growth_[schema.toLower() + QLatin1Char('.') + table.toLower()];
        lastGrowthSchema_ = schema;
        lastGrowthTable_ = table;
    }
    if (--lastGrowth_->untilCheck > 0)
        return;
    lastGrowth_->untilCheck = refreshStatistics(schema, table);
}

std::int64_t SqliteBackend::refreshStatistics(const QString& schema, const QString& table)
{
    // Quiet reads of one number: a table the file lacks (no statistics yet) reads as -1.
    auto number = [this](const QString& sql, const QString& bound) -> std::int64_t {
        sqlite3_stmt* stmt = nullptr;
        std::int64_t n = -1;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray text = bound.toUtf8();
            if (!bound.isNull())
                sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? -1 : sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return n;
    };
    const QString target = quoteName(schema) + QLatin1Char('.') + quoteName(table);
    const std::int64_t rows = number(QStringLiteral("SELECT count(*) FROM ") + target, QString());
    // The first number of a statistics row is how many rows the table had when they were gathered.
    const std::int64_t described = number(QStringLiteral("SELECT CAST(stat AS INTEGER) FROM ") + quoteName(schema) +
                                              QStringLiteral(".sqlite_stat1 WHERE tbl = ? COLLATE NOCASE LIMIT 1"),
                                          table);
    // Checked again once the table may have grown by half.
    const std::int64_t untilCheck = std::max<std::int64_t>(rows / 2, kGrowthCheckRows);
    if (rows < kAnalyseFromRows || (rows < 2 * described && 2 * rows > described))
        return untilCheck;
    // From a sample of each index, so that a large table takes no longer than a small one.
    const QByteArray sql = (QStringLiteral("PRAGMA analysis_limit = 2000; ANALYZE ") + target).toUtf8();
    sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA analysis_limit = 0", nullptr, nullptr, nullptr);
    return untilCheck;
}

void SqliteBackend::noteRowsChanged(sqlite3_stmt* stmt, long changed)
{
    if (changed < kGrowthCheckRows || !stmt)
        return;
    // The tables the statement writes, as SQLite names them (with their schema) to an authorizer while
    // it prepares the statement's text once more; the copy is never run.
    struct Written {
        QVector<QPair<QString, QString>> tables;
        static int note(void* p, int action, const char* table, const char*, const char* schema, const char* trigger)
        {
            auto* self = static_cast<Written*>(p);
            if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && table && schema && !trigger) {
                const QPair<QString, QString> t{QString::fromUtf8(schema), QString::fromUtf8(table)};
                if (!self->tables.contains(t))
                    self->tables << t;
            }
            return SQLITE_OK;
        }
    } written;
    const char* text = sqlite3_sql(stmt);
    if (!text)
        return;
    sqlite3_set_authorizer(db_, &Written::note, &written);
    sqlite3_stmt* again = nullptr;
    sqlite3_prepare_v2(db_, text, -1, &again, nullptr);
    sqlite3_finalize(again);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    for (const auto& [schema, table] : written.tables) {
        if (schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 || table.startsWith(QLatin1String("sqlite_")))
            continue;
        const std::int64_t untilCheck = refreshStatistics(schema, table);
        TableGrowth& growth = growth_[schema.toLower() + QLatin1Char('.') + table.toLower()];
        growth.untilCheck = untilCheck;
    }
}

void SqliteBackend::updateRow(const QString& schema, const QString& table, std::int64_t key, const QStringList& columns,
                              const Params& values)
{
    if (columns.isEmpty())
        return;
    checkTextSizes(textSizesOf(schema, table), columns, values, QStringLiteral("Recordset::Update"));
    QStringList sets;
    for (const QString& c : columns)
        sets << quoteName(c) + QStringLiteral(" = ?");
    const long n = run(QStringLiteral("UPDATE ") + quoteName(schema) + QLatin1Char('.') + quoteName(table) + QStringLiteral(" SET ")
                           + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE _rowid_ = ?"),
                       values, QStringLiteral("Recordset::Update"), &key);
    if (n == 0)
        DBEngine::raise(errRecordDeleted, QStringLiteral("Recordset::Update"), Error::standardText(errRecordDeleted));
}

void SqliteBackend::checkFieldSizes(const QString& table, const QStringList& columns, const Params& values)
{
    ensureOpen("Database::Execute");
    checkTextSizes(textSizesOf(QString(), table), columns, values, QStringLiteral("Database::Execute"));
}

const SqliteBackend::TextSizes& SqliteBackend::textSizesOf(const QString& schema, const QString& table)
{
    const std::int64_t stamp = schemaStamp();
    const QString key = schema.toLower() + QLatin1Char('.') + table.toLower();
    const auto found = textSizes_.constFind(key);
    if (found != textSizes_.cend() && found->stamp == stamp)
        return *found;
    TextSizes entry;
    entry.stamp = stamp;
    // The columns as a statement reading the table sees them, with their declared types.
    const QString target = (schema.isEmpty() ? QString() : quoteName(schema) + QLatin1Char('.')) + quoteName(table);
    sqlite3_stmt* probe = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + target + QStringLiteral(" WHERE 0")).toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &probe, nullptr) == SQLITE_OK) {
        // One step (no row) reads the catalogue as the file has it now: a statement prepared from this
        // connection's cached catalogue is prepared again when a definition changed.
        sqlite3_step(probe);
        for (int i = 0; i < sqlite3_column_count(probe); ++i) {
            const char* declared = sqlite3_column_decltype(probe, i);
            if (!declared)
                continue;  // an expression of a view: no size of its own
            const ColumnType ct = TypeMap::fromDeclared(declared);
            if (ct.type != dbText || ct.size <= 0)
                continue;
            entry.sizes.insert(QString::fromUtf8(sqlite3_column_name(probe, i)).toLower(), ct.size);
            entry.smallest = entry.smallest == 0 ? ct.size : std::min(entry.smallest, ct.size);
        }
    }
    sqlite3_finalize(probe);
    if (textSizes_.size() > 256)
        textSizes_.clear();
    return *textSizes_.insert(key, std::move(entry));
}

void SqliteBackend::checkTextSizes(const TextSizes& sizes, const QStringList& columns, const Params& values, const QString& source)
{
    if (sizes.sizes.isEmpty())
        return;
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        const QString* text = std::get_if<QString>(&values[i].raw());
        if (!text || text->size() <= sizes.smallest)
            continue;
        const auto size = sizes.sizes.constFind(columns[i].toLower());
        if (size != sizes.sizes.cend() && text->size() > *size)
            DBEngine::raise(errFieldTooSmall, source, Error::standardText(errFieldTooSmall));
    }
}

void SqliteBackend::deleteRow(const QString& schema, const QString& table, std::int64_t key)
{
    const long n = run(QStringLiteral("DELETE FROM ") + quoteName(schema) + QLatin1Char('.') + quoteName(table)
                           + QStringLiteral(" WHERE _rowid_ = ?"),
                       {}, QStringLiteral("Recordset::Delete"), &key);
    if (n == 0)
        DBEngine::raise(errRecordDeleted, QStringLiteral("Recordset::Delete"), Error::standardText(errRecordDeleted));
}

bool SqliteBackend::readRow(const QString& schema, const QString& table, std::int64_t key, const QVector<ColumnInfo>& columns,
                            RowCache& cache, int row)
{
    QStringList exprs;
    for (const ColumnInfo& c : columns)
        exprs << (c.sourceField.isEmpty() || c.sourceTable.compare(table, Qt::CaseInsensitive) != 0 ? QStringLiteral("NULL")
                                                                                                      : quoteName(c.sourceField));
    const QString source = QStringLiteral("Recordset::Update");
    StmtPtr s(prepare(QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteName(schema)
                          + QLatin1Char('.') + quoteName(table) + QStringLiteral(" WHERE _rowid_ = ?"),
                      source));
    bind(s.get(), {}, source, &key);
    if (!step(s.get(), "Recordset::Update"))
        return false;
    Cell* cells = cache.row(row);
    for (int i = 0; i < columns.size(); ++i) {
        switch (sqlite3_column_type(s.get(), i)) {
        case SQLITE_INTEGER: RowCache::setInt(cells[i], sqlite3_column_int64(s.get(), i)); break;
        case SQLITE_FLOAT: RowCache::setReal(cells[i], sqlite3_column_double(s.get(), i)); break;
        case SQLITE_TEXT:
            cache.setText(cells[i], reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i)), sqlite3_column_bytes(s.get(), i));
            break;
        case SQLITE_BLOB:
            cache.setBlob(cells[i], sqlite3_column_blob(s.get(), i), sqlite3_column_bytes(s.get(), i));
            break;
        default: RowCache::setNull(cells[i]); break;
        }
    }
    RowCache::setInt(cells[columns.size()], key);
    return true;
}

// ---- Transactions and cancel -------------------------------------------------------------------------

// The outermost level is a transaction that holds the write lock from its start; the levels inside
// it are savepoints.
void SqliteBackend::beginTrans(bool writeLock)
{
    ensureOpen("Workspace::BeginTrans");
    if (txDepth_ == 0 && writeLock)
        beginImmediate(QStringLiteral("Workspace::BeginTrans"));
    else if (txDepth_ == 0)
        exec(QStringLiteral("BEGIN"), QStringLiteral("Workspace::BeginTrans"));
    else
        exec(QStringLiteral("SAVEPOINT dao_tx_%1").arg(txDepth_ + 1), QStringLiteral("Workspace::BeginTrans"));
    ++txDepth_;
}

void SqliteBackend::beginTransWaiting(int lockWaitMs)
{
    const int kept = lockWaitMs_;
    lockWaitMs_ = std::clamp(lockWaitMs, 0, kBusyTimeoutMs);
    try {
        beginTrans(true);
    } catch (...) {
        lockWaitMs_ = kept;
        throw;
    }
    lockWaitMs_ = kept;
}

QStringList SqliteBackend::files()
{
    if (!db_)
        return {};
    ensureLinks();
    QStringList out{ownCanonicalPath()};
    out += attachments_.keys();
    return out;
}

void SqliteBackend::commitTrans()
{
    ensureOpen("Workspace::CommitTrans");
    if (txDepth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::CommitTrans"), Error::standardText(errNoTransaction));
    // A transaction SQLite undid itself cannot be committed: the level stays, to be rolled back.
    if (lostTransaction_ && sqlite3_get_autocommit(db_))
        raiseLost(QStringLiteral("Workspace::CommitTrans"));
    // A COMMIT that cannot get the file from its readers within the busy timeout fails with 3218 and
    // leaves the transaction open, to be committed again or rolled back.
    if (txDepth_ == 1)
        exec(QStringLiteral("COMMIT"), QStringLiteral("Workspace::CommitTrans"));
    else
        exec(QStringLiteral("RELEASE dao_tx_%1").arg(txDepth_), QStringLiteral("Workspace::CommitTrans"));
    --txDepth_;
}

void SqliteBackend::rollback()
{
    ensureOpen("Workspace::Rollback");
    if (txDepth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::Rollback"), Error::standardText(errNoTransaction));
    if (sqlite3_get_autocommit(db_)) {
        // SQLite rolled the transaction back itself (after a full disk, an I/O error or running out of
        // memory): nothing is left to undo, the level only ends.
        if (--txDepth_ == 0)
            lostTransaction_.reset();
        return;
    }
    if (txDepth_ == 1) {
        exec(QStringLiteral("ROLLBACK"), QStringLiteral("Workspace::Rollback"));
    } else {
        exec(QStringLiteral("ROLLBACK TO dao_tx_%1").arg(txDepth_), QStringLiteral("Workspace::Rollback"));
        exec(QStringLiteral("RELEASE dao_tx_%1").arg(txDepth_), QStringLiteral("Workspace::Rollback"));
    }
    --txDepth_;
}

void SqliteBackend::cancel()
{
    std::lock_guard<std::mutex> lock(handleMutex_);
    if (!db_ || !running_.load())
        return;
    cancelRequested_.store(true);
    // sqlite3_interrupt stops every statement of the connection that has not been reset; with only
    // the running one active it stops at once, otherwise the progress check stops it shortly.
    if (active_.load() <= 1)
        sqlite3_interrupt(db_);
}

}  // namespace dao
