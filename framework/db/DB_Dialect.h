// What differs between the SQL dialects the system writes ("ACCESS", "SQLSRV", "ORACLE"), kept as data:
// one behaviour object per dialect, so that the SQL renderer and the object converter read it as a
// table instead of testing the dialect's name. Texts with a "%1" take the rendered part in its place;
// date forms take the parts {y} {m} {d} {h} {n} {s} (plain numbers) or {yyyy} {mm} {dd} {hh} {nn} {ss}
// (zero-padded).
#pragma once

#include <QString>

class DB_Dialect {
public:
    enum class Kind { Access, SqlServer, Oracle };
    // How a character that LIKE would read as a pattern character is made to match itself.
    enum class LikeEscape {
        Brackets,      // [%]  [_]  [?]  [[]
        EscapeClause,  // \%  \_  with " ESCAPE '\'" after the pattern
    };
    // How a left join is written.
    enum class LeftJoinForm {
        Nested,       // ((A LEFT JOIN B ON ...) LEFT JOIN C ON ...)
        OuterMarker,  // FROM A, B WHERE (A.x = B.x(+))
    };
    // How a temporary or permanent view is made.
    enum class ViewForm {
        QueryDefinition,  // stored as a query definition of the work database (and of the file)
        CreateView,       // CREATE VIEW name AS (query)
    };
    // How a table is made from a request.
    enum class TableForm {
        SelectIntoFromView,   // SELECT list INTO name FROM temporary view
        SelectIntoFromQuery,  // SELECT a.*  INTO name FROM (query) a
        CreateTableAs,        // CREATE TABLE name AS (query)
    };
    // How a full join becomes a query.
    enum class FullJoinForm { UnionChain, FullJoin, Unsupported };

    Kind kind;
    QString name;                 // the DatabaseType: "ACCESS", "SQLSRV", "ORACLE"

    // Literals.
    QString trueLiteral;          // a true Boolean constant; false is "0" everywhere
    bool nationalText;            // N'...' for texts when the database is international
    QString dateForm;             // a date without time of day
    QString dateTimeForm;         // a date with a time of day
    QString timeForm;             // a time (type 22)

    // LIKE.
    QString likeWildcard;         // put in place of the enquiry's "*"
    QString likeSpecials;         // other characters LIKE reads specially; made to match themselves
    LikeEscape likeEscape;

    // Guards of arithmetic.
    QString divisorGuard;         // a divisor, so that division by zero gives Null
    QString sumOperand;           // an operand of a sum, so that Null counts as 0

    // Select lists of joins.
    QString autoKeyCast;          // an "Auto" key column outside a grouped join; empty: as it is
    QString concatOperator;       // text concatenation
    QString identifierOpen;       // quote characters of a name that needs them
    QString identifierClose;

    // Rows given as bound values in one INSERT: "INSERT INTO t (c) " + rowsHead + the rows, each
    // rowForm, joined by rowSeparator.
    QString rowsHead;
    QString rowForm;
    QString rowSeparator;

    // Statements.
    LeftJoinForm leftJoin;
    ViewForm view;
    TableForm table;
    FullJoinForm fullJoin;

    bool is(Kind k) const { return kind == k; }
    // text with each %1 replaced by part.
    static QString fill(const QString& form, const QString& part);
    // A name in the dialect's identifier quotes (a closing quote inside doubled).
    QString quoteName(const QString& identifier) const;

    static const DB_Dialect& access();
    static const DB_Dialect& sqlServer();
    static const DB_Dialect& oracle();
    // The dialect of a database type, compared without regard to case; nothing when unknown.
    static const DB_Dialect* find(const QString& databaseType);
    // As find, raising 11200 for an unknown type.
    static const DB_Dialect& forType(const QString& databaseType);
};
