/*
 * Wraps one prepared SQLite statement and turns failures of preparing and stepping into exceptions
 * that carry the SQL text. A writing statement is bound and run() once per row; a query is bound
 * and stepped until step() answers false, and its columns may be read only after step() answered
 * true.
 */
#include "Statement.h"

#include <sqlite3.h>
#include <stdexcept>

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db), sql_(sql)
{
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int position, int value)
{
    sqlite3_bind_int(stmt_, position, value);
    return *this;
}

Statement& Statement::bind(int position, double value)
{
    sqlite3_bind_double(stmt_, position, value);
    return *this;
}

Statement& Statement::bind(int position, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller may pass a temporary string.
    sqlite3_bind_text(stmt_, position, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int position)
{
    sqlite3_bind_null(stmt_, position);
    return *this;
}

void Statement::run()
{
    const int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    // Bindings outlive a reset; without this, a position left unbound for the next row would
    // repeat this row's value instead of being NULL.
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql_);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql_);
    return false;
}

int Statement::columnInt(int column) const { return sqlite3_column_int(stmt_, column); }

double Statement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::columnText(int column) const
{
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}
