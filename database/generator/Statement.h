// A prepared SQLite statement that is bound by position, run, reset and finalised when it goes.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binders return the statement so that a row reads as one chain; position counts from 1.
    Statement& bind(int position, int value);
    Statement& bind(int position, double value);
    Statement& bind(int position, const std::string& text);
    Statement& bindNull(int position);
    // Runs an INSERT or UPDATE and makes the statement ready for the next row.
    void run();
    // Steps a query: true while there is a row.
    bool step();
    int columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};
