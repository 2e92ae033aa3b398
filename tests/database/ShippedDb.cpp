/*
 * Opens a shipped SQLite file read-only and turns query results into strings that tests can
 * compare. Queries go through rows(), which prepares, steps and finalizes one statement per call;
 * scalar(), count(), objects() and columns() are built on it, while collation() asks SQLite's
 * metadata call instead. The free functions parse the dictionary's comma and bracket lists and
 * compare names without case.
 */
#include "ShippedDb.h"

#include <algorithm>
#include <cctype>
#include <sqlite3.h>
#include <stdexcept>

std::string ShippedDb::path(const std::string& relative) { return std::string(CB_BIN_DIR) + "/" + relative; }

ShippedDb::ShippedDb(const std::string& relative)
{
    if (sqlite3_open_v2(path(relative).c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed here; the null
        // set next is what isOpen() reports.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

ShippedDb::~ShippedDb() { sqlite3_close(db_); }

std::vector<ShippedDb::Row> ShippedDb::rows(const std::string& sql) const
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    std::vector<Row> out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // Numbers arrive converted to text, and only an SQL NULL yields a null pointer, so the
            // marker keeps NULL apart from an empty string.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "\x01NULL");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    return out;
}

std::string ShippedDb::scalar(const std::string& sql) const
{
    const auto result = rows(sql);
    // A query without rows gives the same marker as a NULL value.
    return result.empty() || result.front().empty() ? "\x01NULL" : result.front().front();
}

// The NULL marker is not a number, so std::stoll throws on it instead of returning 0.
long long ShippedDb::count(const std::string& sql) const { return std::stoll(scalar(sql)); }

std::vector<std::string> ShippedDb::objects(const char* type) const
{
    std::vector<std::string> names;
    // The escape makes the underscore literal; unescaped, it would match any character. Sorting by
    // name gives callers a stable order.
    for (const Row& r : rows(std::string("SELECT name FROM sqlite_master WHERE type = '") + type
                             + "' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"))
        names.push_back(r[0]);
    return names;
}

std::vector<ShippedDb::Column> ShippedDb::columns(const std::string& table) const
{
    std::vector<Column> out;
    // pk is the column's 1-based position in the primary key and 0 outside it, so each column of a
    // compound key counts.
    for (const Row& r : rows("SELECT name, type, pk FROM pragma_table_info('" + table + "') ORDER BY cid"))
        out.push_back({r[0], r[1], r[2] != "0"});
    return out;
}

std::vector<std::string> ShippedDb::columnNames(const std::string& table) const
{
    std::vector<std::string> names;
    for (const Column& c : columns(table))
        names.push_back(c.name);
    return names;
}

std::string ShippedDb::collation(const std::string& table, const std::string& column) const
{
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db_, nullptr, table.c_str(), column.c_str(), &declared, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
        return {};
    return collation ? collation : "";
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string current;
    auto flush = [&] {
        const auto first = current.find_first_not_of(' ');
        if (first != std::string::npos)
            items.push_back(current.substr(first, current.find_last_not_of(' ') - first + 1));
        current.clear();
    };
    for (char c : text) {
        if (c == ',')
            flush();
        else
            current += c;
    }
    // The last item has no comma after it to trigger the flush.
    flush();
    return items;
}

std::vector<std::vector<std::string>> splitKeys(const std::string& text)
{
    std::vector<std::vector<std::string>> keys;
    std::size_t pos = 0;
    // For "(a, b) (c)" the brackets at 0 and 5 give "a, b", and the search resumes at 6. An
    // unclosed bracket ends the parse.
    while ((pos = text.find('(', pos)) != std::string::npos) {
        const std::size_t close = text.find(')', pos);
        if (close == std::string::npos)
            break;
        keys.push_back(splitList(text.substr(pos + 1, close - pos - 1)));
        pos = close + 1;
    }
    return keys;
}

bool sameName(const std::string& a, const std::string& b)
{
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool containsName(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, name); });
}
