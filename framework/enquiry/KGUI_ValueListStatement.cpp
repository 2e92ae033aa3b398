#include "framework/enquiry/KGUI_ValueListStatement.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "platform/dao/Database.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Variant.h"
#include <QRegularExpression>

namespace {

// The name under which the statement reads the extraction's rows: a common table expression of its
// own, so no temporary view is made.
const QString kValueListName = QStringLiteral("AutoComplete_List");

// SQLite SQL of a statement of the old dialect; empty when it is not a plain statement.
QString valueListSqliteSql(const QString& jetSql)
{
    const dao::JetSqlRewriter::Result r = dao::JetSqlRewriter::rewrite(jetSql);
    return r.selectIntoTable.isEmpty() && r.inFile.isEmpty() ? r.sql : QString();
}

// Replaces every literal of the stand-in pattern that is the right side of a LIKE by a "?" marker with
// "\" as the escape character; the number replaced, or -1 when a literal stands anywhere else.
int bindStandInPattern(QString& sql, const QString& literal)
{
    int count = 0;
    QString out;
    out.reserve(sql.size());
    qsizetype from = 0;
    for (qsizetype at = sql.indexOf(literal); at >= 0; at = sql.indexOf(literal, from)) {
        const QString before = sql.mid(from, at - from);
        const QString head = before.trimmed();
        if (!head.endsWith(QLatin1String("LIKE"), Qt::CaseInsensitive))
            return -1;
        out += before;
        out += QStringLiteral("? ESCAPE '\\'");
        from = at + literal.size();
        ++count;
    }
    out += sql.mid(from);
    sql = out;
    return count;
}

// The list read straight from its table, when the extraction reads a stored query that is the
// distinct values of one column of one table ("SELECT DISTINCT c FROM t WHERE c IS NOT NULL ORDER BY c")
// through the typed pattern alone, and the outer statement only sorts that column: the same values in
// the same order, but SQLite streams them from an index of the column instead of collecting the
// query's rows and sorting them again before the first row. Empty when the statements are other.
QString distinctFromTable(const QString& innerSql, const QString& outerSql, dao::Database& database)
{
    using RE = QRegularExpression;
    static const RE innerForm(QStringLiteral(R"(^SELECT (\w+)\.(\w+) AS (\w+) FROM (\w+) WHERE (\w+)\.(\w+) LIKE \? ESCAPE '\\'$)"),
                              RE::CaseInsensitiveOption);
    static const RE outerForm(QStringLiteral(R"(^SELECT (\w+) FROM (\w+) ORDER BY (\w+) ASC$)"), RE::CaseInsensitiveOption);
    static const RE listForm(
        QStringLiteral(R"(^\s*SELECT\s+DISTINCT\s+(\w+)\s+FROM\s+(\w+)\s+WHERE\s+(\w+)\s+IS\s+NOT\s+NULL\s+ORDER\s+BY\s+(\w+)\s*;?\s*$)"),
        RE::CaseInsensitiveOption);
    auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const QRegularExpressionMatch in = innerForm.match(innerSql);
    const QRegularExpressionMatch out = outerForm.match(outerSql);
    if (!in.hasMatch() || !out.hasMatch())
        return QString();
    const QString query = in.captured(4), column = in.captured(2), alias = in.captured(3);
    if (!same(in.captured(1), query) || !same(in.captured(5), query) || !same(in.captured(6), column) ||
        !same(out.captured(1), alias) || !same(out.captured(2), kValueListName) || !same(out.captured(3), alias))
        return QString();
    QString listSql;
    for (const auto& q : *database.QueryDefs())
        if (same(q->Name(), query))
            listSql = q->SQL();
    const QRegularExpressionMatch list = listForm.match(listSql);
    if (!list.hasMatch() || !same(list.captured(1), column) || !same(list.captured(3), column) ||
        !same(list.captured(4), column))
        return QString();
    const QString table = list.captured(2);
    return QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" AS ") + alias + QStringLiteral(" FROM ") + table +
           QStringLiteral(" WHERE ") + column + QStringLiteral(" IS NOT NULL AND ") + column +
           QStringLiteral(" LIKE ? ESCAPE '\\' ORDER BY ") + column + QStringLiteral(" ASC");
}

}  // namespace

QString KGUI_ValueListStatement::Marker() { return QStringLiteral("AutoCompleteTypedPatternQzx"); }

QString KGUI_ValueListStatement::LikePattern(const QString& typed)
{
    QString pattern;
    pattern.reserve(typed.size() + 4);
    for (const QChar ch : typed) {
        if (ch == QLatin1Char('*')) {
            pattern += QLatin1Char('%');
        } else {
            if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
                pattern += QLatin1Char('\\');
            pattern += ch;
        }
    }
    return pattern;
}

std::shared_ptr<KGUI_ValueListStatement> KGUI_ValueListStatement::Prepare(const OP_DescriptionPtr& description)
{
    const std::shared_ptr<dao::Database> database = QX_LibGlobals::QX_DB();
    if (!description || !database || !database->isOpen() || !database->Connect().isEmpty())
        return nullptr;

    // The extraction as the record set's road makes it, but as a query text instead of a view.
    const auto copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    copy->setPosition(OP_Description::SortPos, nullptr);
    const OP_ExpressionsPtr outputs = OP_Expressions::create();
    std::shared_ptr<DB_Object> dbo;
    QX_Lib::QX_ExtractData(copy, QStringLiteral("DB_Query"), outputs, dbo, true);
    const auto inner = std::dynamic_pointer_cast<DB_Query>(dbo);
    if (!inner || inner->sql().isEmpty() || DB_Query::ReadsTemporaryObjects(inner->uses()))
        return nullptr;

    // The outer query reads the extraction's columns under the list's name.
    const auto list = DB_View::create();
    list->setName(kValueListName);
    list->Initialise(nullptr);
    for (const OP_ExpressionPtr& f : *inner->Fields()) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(f);
        if (!var)
            continue;
        const auto rebased = std::static_pointer_cast<OP_Variable>(var->Copy());
        if (rebased->DBName().toString().trimmed().isEmpty())
            rebased->setDBName(rt::Variant(rebased->Name()));
        const QString dbName = rebased->DBName().toString();
        rebased->setComputeExpr(DB_Object::sqlName(kValueListName) + QLatin1Char('.') + DB_Object::sqlName(dbName));
        list->Fields()->Add(rebased, dbName);
    }
    OP_ExpressionsPtr newOutputs;
    const std::shared_ptr<DB_Query> outer = KGUI_EnquiryData::BuildQuery(description, outputs, list, newOutputs);

    QString innerSql = valueListSqliteSql(inner->sql());
    const QString outerSql = valueListSqliteSql(outer->sql());
    if (innerSql.isEmpty() || outerSql.isEmpty())
        return nullptr;
    const QString literal = QLatin1Char('\'') + Marker() + QStringLiteral("%'");
    const int patterns = bindStandInPattern(innerSql, literal);
    if (patterns < 0 || innerSql.contains(Marker(), Qt::CaseInsensitive) || outerSql.contains(Marker(), Qt::CaseInsensitive))
        return nullptr;
    if (patterns == 0 && description->toString().contains(Marker(), Qt::CaseInsensitive))
        return nullptr;

    auto statement = std::make_shared<KGUI_ValueListStatement>();
    if (patterns == 1)
        statement->sql_ = distinctFromTable(innerSql, outerSql, *database);
    if (statement->sql_.isEmpty())
        statement->sql_ = QStringLiteral("WITH ") + DB_Object::sqlName(kValueListName) + QStringLiteral(" AS (") + innerSql +
                          QStringLiteral(") ") + outerSql;
    statement->patterns_ = patterns;
    statement->query_ = outer;
    statement->inner_ = inner;
    statement->outputs_ = newOutputs;
    statement->database_ = database;
    return statement;
}

bool KGUI_ValueListStatement::IsCurrent() const
{
    const std::shared_ptr<dao::Database> database = database_.lock();
    return database && database == QX_LibGlobals::QX_DB() && database->isOpen();
}

std::shared_ptr<QX_IRecordset> KGUI_ValueListStatement::Open(const QString& typed, const OP_ExpressionsPtr& fieldsList) const
{
    const std::shared_ptr<dao::Database> database = database_.lock();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("KGUI_ValueListStatement::Open"), QStringLiteral("No database open"));
    const QString pattern = LikePattern(typed);
    const dao::Params params(patterns_, rt::Variant(pattern));
    const auto engineRs = database->OpenRecordset(sql_, params, dao::dbOpenSnapshot, dao::dbSQLPassThrough);

    // As the database service opens a record set: each member takes its column's expression and the
    // dictionary field of the column's variable.
    const auto rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    rs->Initialise(engineRs);
    const auto members = rs->Fields();
    const OP_ExpressionsPtr& columns = query_->Fields();
    const int count = members && columns ? std::min(members->Count(), columns->Count()) : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = members->item(i);
        if (!m)
            continue;
        const OP_ExpressionPtr item = columns->item(i);
        m->setExpr(item);
        if (const OP_VariablePtr var = modOPLib::OP_GetVariable(item))
            m->setField(var->Field());
    }
    rs->ObjectFields();
    rs->uses()->Add(query_);
    rs->uses()->Add(inner_);
    if (fieldsList && outputs_)
        for (const OP_ExpressionPtr& out : *outputs_)
            fieldsList->AddFast(out ? out->Copy() : nullptr);
    return rs;
}
