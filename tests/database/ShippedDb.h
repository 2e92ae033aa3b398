// Read-only access to a database file the build ships, for the tests of the shipped databases.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

class ShippedDb {
public:
    struct Column {
        std::string name;
        std::string declared;
        bool primaryKey;
    };
    using Row = std::vector<std::string>;  // NULL reads as "\x01NULL" (see isNull)

    // A file of the program folder, e.g. "Database/VurAvazeDevu.mdb".
    static std::string path(const std::string& relative);

    explicit ShippedDb(const std::string& relative);
    ~ShippedDb();
    ShippedDb(const ShippedDb&) = delete;
    ShippedDb& operator=(const ShippedDb&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    std::vector<Row> rows(const std::string& sql) const;
    std::string scalar(const std::string& sql) const;
    long long count(const std::string& sql) const;
    // Tables and views, without SQLite's own.
    std::vector<std::string> objects(const char* type) const;
    std::vector<Column> columns(const std::string& table) const;
    std::vector<std::string> columnNames(const std::string& table) const;
    // The collation of a table's column ("BINARY" unless declared).
    std::string collation(const std::string& table, const std::string& column) const;

    static bool isNull(const std::string& value) { return value == "\x01NULL"; }

private:
    sqlite3* db_ = nullptr;
};

// "a, b,c" -> {"a", "b", "c"}; blanks around items are dropped, empty items skipped.
std::vector<std::string> splitList(const std::string& text);
// "(a, b) (c) " -> {{"a", "b"}, {"c"}}.
std::vector<std::vector<std::string>> splitKeys(const std::string& text);
bool sameName(const std::string& a, const std::string& b);
bool containsName(const std::vector<std::string>& names, const std::string& name);
