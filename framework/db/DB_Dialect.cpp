/*
 * Holds the SQL differences between Access, SQL Server and Oracle as data, one constant record for
 * each. Code that builds SQL picks a record by its database type text, through find or forType,
 * and reads literals, wildcards, join forms and quoting marks from it instead of branching on the
 * database. Forms with the marker %1 are completed by fill, and identifiers go through quoteName.
 * The records are constants shared by all callers, so a changed field affects every statement
 * built for that database.
 */
#include "framework/db/DB_Dialect.h"

#include "platform/runtime/RuntimeError.h"

namespace {

using D = DB_Dialect;

// Jet: #y/m/d# literals, "*" and "?" wildcards, "#" for a digit and [...] lists, all bracketed to
// match themselves.
const D kAccess{
    .kind = D::Kind::Access,
    .name = QStringLiteral("ACCESS"),
    .trueLiteral = QStringLiteral("-1"),
    .nationalText = false,
    .dateForm = QStringLiteral("#{y}/{m}/{d}#"),
    .dateTimeForm = QStringLiteral("#{y}/{m}/{d} {h}:{n}:{s}#"),
    .timeForm = QStringLiteral("#{h}:{n}:{s}#"),
    .likeWildcard = QStringLiteral("*"),
    .likeSpecials = QStringLiteral("?#["),
    .likeEscape = D::LikeEscape::Brackets,
    .divisorGuard = QStringLiteral("IIF(%1<>0,%1, NULL)"),
    .sumOperand = QStringLiteral("IIF(IsNull(%1),0,%1)"),
    .autoKeyCast = QStringLiteral("CLng(%1)"),
    .concatOperator = QStringLiteral("&"),
    .identifierOpen = QStringLiteral("["),
    .identifierClose = QStringLiteral("]"),
    .rowsHead = QStringLiteral("VALUES "),
    .rowForm = QStringLiteral("(?)"),
    .rowSeparator = QStringLiteral(", "),
    .leftJoin = D::LeftJoinForm::Nested,
    .view = D::ViewForm::QueryDefinition,
    .table = D::TableForm::SelectIntoFromView,
    .fullJoin = D::FullJoinForm::UnionChain,
};

// SQL Server: the unseparated date and the ISO date-time are read the same whatever the login's
// date format and language; "%" "_" and [...] lists are bracketed to match themselves.
const D kSqlServer{
    .kind = D::Kind::SqlServer,
    .name = QStringLiteral("SQLSRV"),
    .trueLiteral = QStringLiteral("1"),
    .nationalText = true,
    .dateForm = QStringLiteral("'{yyyy}{mm}{dd}'"),
    .dateTimeForm = QStringLiteral("'{yyyy}-{mm}-{dd}T{hh}:{nn}:{ss}'"),
    .timeForm = QStringLiteral("'{yyyy}-{mm}-{dd}T{hh}:{nn}:{ss}'"),
    .likeWildcard = QStringLiteral("%"),
    .likeSpecials = QStringLiteral("%_["),
    .likeEscape = D::LikeEscape::Brackets,
    .divisorGuard = QStringLiteral("NULLIF(%1, 0)"),
    .sumOperand = QStringLiteral("COALESCE(%1, 0)"),
    .autoKeyCast = QStringLiteral("Cast(%1 AS Int)"),
    .concatOperator = QStringLiteral("+"),
    .identifierOpen = QStringLiteral("["),
    .identifierClose = QStringLiteral("]"),
    .rowsHead = QStringLiteral("VALUES "),
    .rowForm = QStringLiteral("(?)"),
    .rowSeparator = QStringLiteral(", "),
    .leftJoin = D::LeftJoinForm::Nested,
    .view = D::ViewForm::CreateView,
    .table = D::TableForm::SelectIntoFromQuery,
    .fullJoin = D::FullJoinForm::FullJoin,
};

// Oracle: dates through TO_DATE with their format; "%" and "_" escaped with an ESCAPE clause. The
// guards are those of SQL Server, so that a sum and a division give the same rows in every dialect.
const D kOracle{
    .kind = D::Kind::Oracle,
    .name = QStringLiteral("ORACLE"),
    .trueLiteral = QStringLiteral("1"),
    .nationalText = false,
    .dateForm = QStringLiteral("TO_DATE('{y}/{m}/{d} ','YYYY/MM/DD')"),
    .dateTimeForm = QStringLiteral("TO_DATE('{y}/{m}/{d} {h}:{n}:{s}','YYYY/MM/DD HH24:MI:SS')"),
    .timeForm = QStringLiteral("'{h}:{n}:{s}'"),
    .likeWildcard = QStringLiteral("%"),
    .likeSpecials = QStringLiteral("%_"),
    .likeEscape = D::LikeEscape::EscapeClause,
    .divisorGuard = QStringLiteral("NULLIF(%1, 0)"),
    .sumOperand = QStringLiteral("COALESCE(%1, 0)"),
    .autoKeyCast = QString(),
    .concatOperator = QStringLiteral("||"),
    .identifierOpen = QStringLiteral("\""),
    .identifierClose = QStringLiteral("\""),
    .rowsHead = QStringLiteral(""),
    .rowForm = QStringLiteral("SELECT ? FROM DUAL"),
    .rowSeparator = QStringLiteral(" UNION ALL "),
    .leftJoin = D::LeftJoinForm::OuterMarker,
    .view = D::ViewForm::CreateView,
    .table = D::TableForm::CreateTableAs,
    .fullJoin = D::FullJoinForm::Unsupported,
};

}  // namespace

// Replaces every %1, which matters for the Access form "IIF(%1<>0,%1, NULL)": with "Qty" it
// becomes "IIF(Qty<>0,Qty, NULL)". The part is inserted as it stands, so an expression must bring
// the parentheses it needs.
QString DB_Dialect::fill(const QString& form, const QString& part)
{
    QString out = form;
    out.replace(QStringLiteral("%1"), part);
    return out;
}

QString DB_Dialect::quoteName(const QString& identifier) const
{
    QString inner = identifier;
    // Only the closing mark is doubled, since it alone could end the name early. In SQL Server a]b
    // becomes [a]]b], and in Oracle a"b becomes "a""b".
    inner.replace(identifierClose, identifierClose + identifierClose);
    return identifierOpen + inner + identifierClose;
}

// These return references to the constants above, so they stay valid while the program runs and
// must not be used before this file's constants are initialised.
const DB_Dialect& DB_Dialect::access() { return kAccess; }
const DB_Dialect& DB_Dialect::sqlServer() { return kSqlServer; }
const DB_Dialect& DB_Dialect::oracle() { return kOracle; }

// The text is compared with the name field, ignoring case: "sqlsrv" finds the SQL Server record,
// but "SQL Server" finds nothing and gives null. Use this to probe a type that may be unknown.
const DB_Dialect* DB_Dialect::find(const QString& databaseType)
{
    for (const DB_Dialect* d : {&kAccess, &kSqlServer, &kOracle})
        if (d->name.compare(databaseType, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

// For callers that cannot go on without a dialect: an unknown type raises error 11200, so the
// result needs no test.
const DB_Dialect& DB_Dialect::forType(const QString& databaseType)
{
    if (const DB_Dialect* d = find(databaseType))
        return *d;
    // No return follows, so raise has to leave the function by throwing.
    rt::raise(11200, QStringLiteral("DB_Dialect::forType"),
              QStringLiteral("Unknown database type: only Access/SQL server/Oracle are supported"));
}
