// Rewrites a statement of the "ACCESS" dialect into SQLite's SQL, token by token, so that database
// files answer the old SQL with the old engine's results. The functions it relies on (JetConcat,
// JetAdd, JetLike, IIf, Format, ...) are registered on each connection by JetFunctions::registerAll.
#pragma once

#include <QString>

namespace dao {

class JetSqlRewriter {
public:
    struct Result {
        QString sql;              // the statement for SQLite
        // SELECT ... INTO name [IN "file"] FROM ...: sql is "CREATE TABLE name AS SELECT ...".
        QString selectIntoTable;  // the new table's name as written (brackets removed); empty otherwise
        QString selectSql;        // the SELECT alone, for a caller that creates the table with its own types
        QString inFile;           // the IN "file" of the new table; sql then names it in schema inSchema(),
                                  // which the caller attaches before running and detaches after
    };

    // Raises 3075 (3126 for a name) when a string, name or #date# literal is not closed or the date
    // cannot be read, and 3360 when brackets nest too deep. Anything else is passed on for SQLite to
    // judge. Names must be written [bracketed]: "..." is a string in this dialect.
    static Result rewrite(const QString& jetSql);

    // The schema name under which sql expects the database of an IN "file" clause.
    static QString inSchema();

    // A LIKE pattern of the old dialect (* ? and literal % _) as a SQLite LIKE pattern with '\' as
    // the escape character; escaped tells whether an ESCAPE clause is needed. Gives false for
    // patterns SQLite's LIKE cannot express (# for a digit, [...] character lists): those go to
    // the JetLike function instead.
    static bool toSqliteLike(const QString& jetPattern, QString& sqlitePattern, bool& escaped);

private:
    class Parser;
};

}  // namespace dao
