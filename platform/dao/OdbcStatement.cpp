/*
 * Prepares one SQL text on a handle taken from the back end, binds the parameter values to it and
 * runs it. The constructor allocates, prepares and binds in that order, so execute() needs only
 * the handle. ODBC reads bound values when the statement runs, not when they are bound, so the
 * converted bytes and their length indicators stay in buffers_ as long as the object lives. Driver
 * errors go to the back end's fail() with the source name given at construction. A second run over
 * an open result needs closeCursor() first.
 */
#include "platform/dao/OdbcStatement.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/OdbcBackend.h"
#include "platform/dao/ValueCodec.h"
#include <cstring>
#include "platform/dao/OdbcCalls.h"

namespace dao {

OdbcStatement::OdbcStatement(std::shared_ptr<OdbcBackend> backend, const QString& sql, const Params& params, const QString& source)
    : backend_(std::move(backend)), source_(source)
{
    stmt_ = backend_->allocStatement(source);
    try {
        // With a timeout of 0 or less the attribute is left alone and the driver's own default
        // applies.
        if (backend_->queryTimeout() > 0)
            SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(backend_->queryTimeout())), 0);
        std::u16string text = sql.toStdU16String();
        const SQLRETURN rc = SQLPrepareW(stmt_, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
        if (!SQL_SUCCEEDED(rc))
            backend_->fail(SQL_HANDLE_STMT, stmt_, source_);
        bind(params);
    } catch (...) {
        backend_->freeStatement(stmt_);  // a constructor that throws runs no destructor
        stmt_ = nullptr;
        throw;
    }
}

OdbcStatement::~OdbcStatement()
{
    if (stmt_)
        backend_->freeStatement(stmt_);
}

void OdbcStatement::bind(const Params& params)
{
    // A driver that cannot count the markers skips this check. One value for two markers raises
    // errTooFewParameters, three values for two raise errInvalidArgument.
    SQLSMALLINT expected = 0;
    if (SQL_SUCCEEDED(SQLNumParams(stmt_, &expected)) && expected != params.size())
        DBEngine::raise(expected > params.size() ? errTooFewParameters : errInvalidArgument, source_,
                        QStringLiteral("%1 values given for %2 parameters.").arg(params.size()).arg(expected));
    for (int i = 0; i < params.size(); ++i) {
        // The driver gets the addresses of both data and indicator, so b must have its final size
        // before the bind call below and must not change after it.
        Buffer& b = buffers_.emplace_back();
        const auto& raw = params[i].raw();
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        auto store = [&b](const void* p, size_t n) {
            b.data.assign(static_cast<const char*>(p), static_cast<const char*>(p) + n);
            b.indicator = (long long)n;
        };
        if (std::holds_alternative<std::monostate>(raw) || std::holds_alternative<rt::NullTag>(raw)) {
            // The indicator alone makes the value null. The single byte only gives the driver a
            // real address to hold.
            b.data.assign(1, 0);
            b.indicator = SQL_NULL_DATA;
        } else if (std::holds_alternative<bool>(raw) || std::holds_alternative<std::uint8_t>(raw)
                   || std::holds_alternative<std::int16_t>(raw) || std::holds_alternative<std::int32_t>(raw)) {
            SQLINTEGER v = 0;
            if (auto p = std::get_if<bool>(&raw))
                v = *p ? -1 : 0;
            else if (auto p8 = std::get_if<std::uint8_t>(&raw))
                v = *p8;
            else if (auto p16 = std::get_if<std::int16_t>(&raw))
                v = *p16;
            else
                v = std::get<std::int32_t>(raw);
            store(&v, sizeof v);
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            size = 10;
        } else if (std::holds_alternative<float>(raw) || std::holds_alternative<double>(raw) || std::holds_alternative<rt::Currency>(raw)) {
            double v = 0;
            if (auto pf = std::get_if<float>(&raw))
                v = *pf;
            else if (auto pd = std::get_if<double>(&raw))
                v = *pd;
            else
                v = std::get<rt::Currency>(raw).toDouble();
            store(&v, sizeof v);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
        } else if (auto dt = std::get_if<rt::DateValue>(&raw)) {
            // The fraction of a second stays 0 from the initialiser, and size 19 is the length of
            // "yyyy-mm-dd hh:mm:ss".
            int y, mo, d, h, mi, s;
            ValueCodec::partsFromSerial(dt->serial, y, mo, d, h, mi, s);
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = SQLSMALLINT(y);
            ts.month = SQLUSMALLINT(mo);
            ts.day = SQLUSMALLINT(d);
            ts.hour = SQLUSMALLINT(h);
            ts.minute = SQLUSMALLINT(mi);
            ts.second = SQLUSMALLINT(s);
            store(&ts, sizeof ts);
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            size = 19;
        } else if (auto s = std::get_if<QString>(&raw)) {
            // store() sets the indicator before the two terminator bytes are added, so they do not
            // count as text: "abc" has 8 bytes of data, an indicator of 6 and a size of 3
            // characters.
            store(s->utf16(), size_t(s->size()) * 2);
            b.data.push_back(0);
            b.data.push_back(0);
            cType = SQL_C_WCHAR;
            sqlType = SQL_WVARCHAR;
            size = SQLULEN(std::max<qsizetype>(s->size(), 1));
        } else if (auto ba = std::get_if<QByteArray>(&raw)) {
            store(ba->constData(), size_t(ba->size()));
            // An empty array keeps indicator 0 and so arrives as an empty value, not as null. The
            // added byte is only there to be pointed at.
            if (b.data.empty())
                b.data.push_back(0);
            cType = SQL_C_BINARY;
            sqlType = SQL_VARBINARY;
            size = SQLULEN(std::max<qsizetype>(ba->size(), 1));
        } else {
            DBEngine::raise(errTypeMismatch, source_,
                            QStringLiteral("A value of type %1 cannot be stored.").arg(params[i].typeName()));
        }
        static_assert(sizeof(SQLLEN) == sizeof(long long));
        // ODBC numbers parameters from 1. The assertion above makes the cast of the indicator's
        // address valid.
        const SQLRETURN rc = SQLBindParameter(stmt_, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                              b.data.data(), SQLLEN(b.data.size()), reinterpret_cast<SQLLEN*>(&b.indicator));
        if (!SQL_SUCCEEDED(rc))
            backend_->fail(SQL_HANDLE_STMT, stmt_, source_);
    }
}

bool OdbcStatement::execute()
{
    // The handle is registered with the back end only while SQLExecute runs, and is cleared before
    // an error can be raised.
    backend_->setRunning(stmt_);
    const SQLRETURN rc = SQLExecute(stmt_);
    backend_->setRunning(nullptr);
    // SQL_NO_DATA does not pass SQL_SUCCEEDED, so it has to be tested before the error branch.
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc))
        backend_->fail(SQL_HANDLE_STMT, stmt_, source_);
    return true;
}

long OdbcStatement::rowCount()
{
    SQLLEN n = 0;
    // Drivers report an unknown count as -1, which becomes 0 here.
    if (!SQL_SUCCEEDED(SQLRowCount(stmt_, &n)) || n < 0)
        return 0;
    return long(n);
}

// SQL_CLOSE discards the pending result but keeps the prepared text and the bindings, and it is no
// error when no cursor is open.
void OdbcStatement::closeCursor() { SQLFreeStmt(stmt_, SQL_CLOSE); }

}  // namespace dao
