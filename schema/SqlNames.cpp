/*
 * Decides how a name may stand in SQL text and in the engine's expressions. Written is the usual
 * path: it raises for an unusable name, passes a plain unreserved one unchanged and quotes the
 * rest in the style of the database kind. Bracketed always quotes and also admits names that begin
 * with a brace. The rules for characters come from DB_Object and the token text from OP_Values, so
 * this code agrees with the engine on both. The reserved words sit in one set per kind of
 * database, each built on first use.
 */
#include "schema/SqlNames.h"

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Values.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>
#include <QStringList>

namespace {

// Neighbouring string literals are joined without a separator, so every line of a word list but
// the last must end in a space; otherwise "CHAR" and "CHARACTER" would become one word. Words must
// be in capitals, because IsReservedWord looks them up in capitals. A repeated word does no harm
// in a set.
QSet<QString> sqlNamesWordSet(const char* words)
{
    QSet<QString> set;
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(w);
    return set;
}

// Words of Jet SQL: its statements, clauses, operators and type names.
const QSet<QString>& sqlNamesJetWords()
{
    // A function-local static is built once, at the first call, and C++ makes that initialisation
    // safe between threads.
    static const QSet<QString> words = sqlNamesWordSet(
        "ADD ALL ALPHANUMERIC ALTER AND ANY AS ASC AUTOINCREMENT AVG BETWEEN BINARY BIT BOOLEAN BY BYTE CHAR "
        "CHARACTER COLUMN CONSTRAINT COUNT COUNTER CREATE CURRENCY DATABASE DATE DATETIME DELETE DESC DISALLOW "
        "DISTINCT DISTINCTROW DOUBLE DROP ELSE END EQV EXISTS FALSE FLOAT FLOAT4 FLOAT8 FOREIGN FROM FULL GENERAL "
        "GROUP GUID HAVING IEEEDOUBLE IEEESINGLE IGNORE IMP IN INDEX INNER INSERT INT INTEGER INTEGER1 INTEGER2 "
        "INTEGER4 INTO IS JOIN KEY LEFT LEVEL LIKE LOGICAL LOGICAL1 LONG LONGBINARY LONGTEXT MAX MEMO MIN MOD "
        "MONEY NO NOT NOTE NULL NUMBER NUMERIC OLEOBJECT ON OPTION OR ORDER OUTER OWNERACCESS PARAMETERS PERCENT "
        "PIVOT PRIMARY PROCEDURE REAL REFERENCES RIGHT SELECT SET SHORT SINGLE SMALLINT SOME STDEV STDEVP STRING "
        "SUM TABLE TEXT TIME TIMESTAMP TOP TRANSFORM TRUE UNION UNIQUE UPDATE USER VALUE VALUES VAR VARBINARY "
        "VARCHAR VARP WHERE WITH XOR YES YESNO");
    return words;
}

// Transact-SQL's reserved words and the ODBC reserved words the server's documentation asks to avoid.
const QSet<QString>& sqlNamesServerWords()
{
    // This set also answers for any database kind that is neither ACCESS nor ORACLE.
    static const QSet<QString> words = sqlNamesWordSet(
        "ADD ALL ALTER AND ANY AS ASC AUTHORIZATION BACKUP BEGIN BETWEEN BREAK BROWSE BULK BY CASCADE CASE CHECK "
        "CHECKPOINT CLOSE CLUSTERED COALESCE COLLATE COLUMN COMMIT COMPUTE CONSTRAINT CONTAINS CONTAINSTABLE "
        "CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR "
        "DATABASE DBCC DEALLOCATE DECLARE DEFAULT DELETE DENY DESC DISK DISTINCT DISTRIBUTED DOUBLE DROP DUMP "
        "ELSE END ERRLVL ESCAPE EXCEPT EXEC EXECUTE EXISTS EXIT EXTERNAL FETCH FILE FILLFACTOR FOR FOREIGN "
        "FREETEXT FREETEXTTABLE FROM FULL FUNCTION GOTO GRANT GROUP HAVING HOLDLOCK IDENTITY IDENTITY_INSERT "
        "IDENTITYCOL IF IN INDEX INNER INSERT INTERSECT INTO IS JOIN KEY KILL LEFT LIKE LINENO LOAD MERGE "
        "NATIONAL NOCHECK NONCLUSTERED NOT NULL NULLIF OF OFF OFFSETS ON OPEN OPENDATASOURCE OPENQUERY "
        "OPENROWSET OPENXML OPTION OR ORDER OUTER OVER PERCENT PIVOT PLAN PRECISION PRIMARY PRINT PROC PROCEDURE "
        "PUBLIC RAISERROR READ READTEXT RECONFIGURE REFERENCES REPLICATION RESTORE RESTRICT RETURN REVERT REVOKE "
        "RIGHT ROLLBACK ROWCOUNT ROWGUIDCOL RULE SAVE SCHEMA SECURITYAUDIT SELECT SESSION_USER SET SETUSER "
        "SHUTDOWN SOME STATISTICS SYSTEM_USER TABLE TABLESAMPLE TEXTSIZE THEN TO TOP TRAN TRANSACTION TRIGGER "
        "TRUNCATE TRY_CONVERT TSEQUAL UNION UNIQUE UNPIVOT UPDATE UPDATETEXT USE USER VALUES VARYING VIEW "
        "WAITFOR WHEN WHERE WHILE WITH WRITETEXT "
        "ABSOLUTE ACTION ALLOCATE ARE ASSERTION AT AVG BIT BIT_LENGTH BOTH CASCADED CAST CATALOG CHAR "
        "CHAR_LENGTH CHARACTER CHARACTER_LENGTH CONNECT CONNECTION CONSTRAINTS CORRESPONDING COUNT DATE DAY DEC "
        "DECIMAL DEFERRABLE DEFERRED DESCRIBE DESCRIPTOR DIAGNOSTICS DISCONNECT DOMAIN EXCEPTION EXTRACT FALSE "
        "FIRST FLOAT FOUND GET GLOBAL GO HOUR IMMEDIATE INCLUDE INDICATOR INITIALLY INPUT INSENSITIVE INT "
        "INTEGER INTERVAL ISOLATION LANGUAGE LAST LEADING LEVEL LOCAL LOWER MATCH MAX MIN MINUTE MODULE MONTH "
        "NAMES NCHAR NEXT NO NONE NUMERIC OCTET_LENGTH ONLY OUTPUT OVERLAPS PAD PARTIAL POSITION PREPARE "
        "PRESERVE PRIOR PRIVILEGES REAL RELATIVE ROWS SCROLL SECOND SECTION SESSION SIZE SMALLINT SPACE "
        "SQLCODE SQLERROR SQLSTATE SQLWARNING SUBSTRING SUM TEMPORARY TIME TIMESTAMP TIMEZONE_HOUR "
        "TIMEZONE_MINUTE TRAILING TRANSLATE TRANSLATION TRIM TRUE UNKNOWN UPPER USAGE USING VALUE VARCHAR WORK "
        "WRITE YEAR ZONE");
    return words;
}

// The lists differ in substance, so the kind matters: ROWNUM and SYSDATE are reserved here and in
// neither of the other two.
const QSet<QString>& sqlNamesOracleWords()
{
    static const QSet<QString> words = sqlNamesWordSet(
        "ACCESS ADD ALL ALTER AND ANY AS ASC AUDIT BETWEEN BY CHAR CHECK CLUSTER COLUMN COMMENT COMPRESS CONNECT "
        "CREATE CURRENT DATE DECIMAL DEFAULT DELETE DESC DISTINCT DROP ELSE EXCLUSIVE EXISTS FILE FLOAT FOR FROM "
        "GRANT GROUP HAVING IDENTIFIED IMMEDIATE IN INCREMENT INDEX INITIAL INSERT INTEGER INTERSECT INTO IS "
        "LEVEL LIKE LOCK LONG MAXEXTENTS MINUS MLSLABEL MODE MODIFY NOAUDIT NOCOMPRESS NOT NOWAIT NULL NUMBER OF "
        "OFFLINE ON ONLINE OPTION OR ORDER PCTFREE PRIOR PRIVILEGES PUBLIC RAW RENAME RESOURCE REVOKE ROW ROWID "
        "ROWNUM ROWS SELECT SESSION SET SHARE SIZE SMALLINT START SUCCESSFUL SYNONYM SYSDATE TABLE THEN TO "
        "TRIGGER UID UNION UNIQUE UPDATE USER VALIDATE VALUES VARCHAR VARCHAR2 VIEW WHENEVER WHERE WITH");
    return words;
}

}  // namespace

bool SqlNames::IsValidName(const QString& name, int maxLength)
{
    return DB_Object::isUsableName(name, maxLength);
}

// The caller keeps one hash for each group of names that must stay distinct. For different names A
// and B with the same key, A is stored and gives an empty result, B gives A, and a repeated A
// gives an empty result again. The first name stays in the hash, so a third look-alike is also
// reported against A.
QString SqlNames::LookAlike(QHash<QString, QString>& seen, const QString& name)
{
    const QString key = DB_Object::lookAlikeKey(name);
    const auto earlier = seen.constFind(key);
    if (earlier == seen.constEnd()) {
        seen.insert(key, name);
        return QString();
    }
    // This comparison is exact, so a name that differs only in case from the stored one is not
    // taken for a repeat.
    return *earlier == name ? QString() : *earlier;
}

bool SqlNames::IsPlainName(const QString& name) { return DB_Object::isPlainName(name); }

// Admits names such as "{3F-A}" that start with a brace; a closing brace is not required. Brackets
// and quotes are refused because Bracketed escapes nothing, and a "]" inside would end the name
// early: "{A]B}" fails, and so does "{A " for its last space.
bool SqlNames::IsDropOnlyName(const QString& name)
{
    // An empty name fails the first test, so back() has a character to read.
    if (!name.startsWith(QLatin1Char('{')) || name.size() > MaxWrittenLength || name.back() == QLatin1Char(' '))
        return false;
    for (const QChar c : name) {
        const bool ok = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
                        c == QLatin1Char(' ') || c == QLatin1Char('{') || c == QLatin1Char('}');
        if (!ok)
            return false;
    }
    return true;
}

// Quotes plain names too and takes no account of the database kind. A name that is not of the
// brace form must pass CheckName, which raises otherwise.
QString SqlNames::Bracketed(const QString& name)
{
    if (!IsDropOnlyName(name))
        CheckName(name, QString(), MaxWrittenLength);
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// The text in what replaces the general wording of the message: with "Field", an unusable name x
// is reported as "Field: x". Returning normally means that the name is usable up to maxLength.
void SqlNames::CheckName(const QString& name, const QString& what, int maxLength)
{
    if (IsValidName(name, maxLength))
        return;
    const QString prefix = what.isEmpty() ? QStringLiteral("Invalid name for a database object") : what;
    rt::raise(rt::errInvalidCall, QStringLiteral("Schemasmith"), prefix + QStringLiteral(": ") + name);
}

// Compares without regard to case by raising the name to capitals. "Memo" is reserved for ACCESS
// but not for the other two kinds, while "Level" is reserved for all three.
bool SqlNames::IsReservedWord(const QString& name, const QString& databaseKind)
{
    const QString upper = name.toUpper();
    if (databaseKind.compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0)
        return sqlNamesJetWords().contains(upper);
    if (databaseKind.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0)
        return sqlNamesOracleWords().contains(upper);
    return sqlNamesServerWords().contains(upper);
}

// "Order" is reserved in every list, so it becomes [Order] on ACCESS and on the server, and
// "Order" in double quotes on ORACLE. Oracle keeps the case of a quoted name but folds an unquoted
// one to capitals, so quoting there also fixes the case.
QString SqlNames::Written(const QString& name, const QString& databaseKind)
{
    // Must come first: the quoting below escapes nothing and relies on the name having passed the
    // check.
    CheckName(name, QString(), MaxWrittenLength);
    if (IsPlainName(name) && !IsReservedWord(name, databaseKind))
        return name;
    if (databaseKind.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Takes the kind of the current database at each call; a statement meant for a database of another
// kind needs the form with two arguments.
QString SqlNames::Written(const QString& name) { return Written(name, QX_LibGlobals::DB_DatabaseType()); }

// Gives the form used in stored field lists and menu parameters, not in SQL. It does not call
// CheckName, so a caller that needs a usable name checks it first, as
// MaintenanceMenuPass::AddEntry does.
QString SqlNames::Token(const QString& name) { return OP_Values::tokenText(name); }

// Keeps the order and any repeated names; an empty list gives an empty string.
QString SqlNames::TokenList(const QStringList& names)
{
    QStringList tokens;
    tokens.reserve(names.size());
    for (const QString& name : names)
        tokens << Token(name);
    return tokens.join(QStringLiteral(", "));
}
