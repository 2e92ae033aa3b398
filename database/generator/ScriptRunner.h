// Builds one database file: opens a fresh file and runs SQL scripts and statements on it. Failures are
// reported as std::runtime_error naming the script and SQLite's message.
#pragma once

#include <filesystem>
#include <string>

struct sqlite3;

class ScriptRunner {
public:
    explicit ScriptRunner(const std::filesystem::path& file);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void runScript(const std::filesystem::path& script);
    void exec(const std::string& sql, const std::string& where);
    // Ends the build: settles the file into the ordinary rollback-journal mode and closes it.
    void finish();

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};
