/*
 * Holds one SQLite connection from the constructor to finish() and sends scripts and single
 * statements through exec(), which turns an SQLite error into an exception. runScript() wraps each
 * script in its own transaction, so a script must not begin or commit one itself. After finish()
 * the handle is null and nothing more can be run.
 */
#include "ScriptRunner.h"

#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>

ScriptRunner::ScriptRunner(const std::filesystem::path& file)
{
    if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // SQLite can hand back a handle even when opening fails, and it must be closed; the
        // message is copied first because it belongs to that handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot create " + file.string() + ": " + message);
    }
    // A build file needs no crash safety until it is complete; it is renamed into place at the end.
    exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", "set-up");
}

ScriptRunner::~ScriptRunner() { sqlite3_close(db_); }

void ScriptRunner::runScript(const std::filesystem::path& script)
{
    std::ifstream in(script, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + script.string());
    std::ostringstream text;
    text << in.rdbuf();
    exec("BEGIN", script.filename().string());
    exec(text.str(), script.filename().string());
    exec("COMMIT", script.filename().string());
}

void ScriptRunner::exec(const std::string& sql, const std::string& where)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error(where + ": " + message);
    }
}

void ScriptRunner::finish()
{
    exec("PRAGMA journal_mode = DELETE;", "finish");
    if (sqlite3_close(db_) != SQLITE_OK)
        throw std::runtime_error(std::string("closing: ") + sqlite3_errmsg(db_));
    // Closing a null handle does nothing, so the destructor does not close twice.
    db_ = nullptr;
}
