#include "contacts/records/BoundStatement.h"

#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

QString BoundStatement::StandIn(int index) { return QStringLiteral("BoundValueQzx") + QChar(QLatin1Char('A' + index)); }

bool BoundStatement::Bindable(const rt::Variant& value, const std::shared_ptr<QX_Field>& field)
{
    if (!field || (field->dataType() != 10 && field->dataType() != 12))
        return false;
    return value.isString() && !Proc::IsBlank(value) && !value.toString().contains(QLatin1Char('*'));
}

std::shared_ptr<BoundStatement> BoundStatement::FromSql(const QString& jetSql, int count)
{
    const std::shared_ptr<dao::Database> database = QX_LibGlobals::QX_DB();
    if (!database || !database->isOpen() || !database->Connect().isEmpty() || count < 0 || count > 26)
        return nullptr;
    // Rewritten before the search, so the markers go into the final text and Open can pass it
    // through as it is.
    const dao::JetSqlRewriter::Result rewritten = dao::JetSqlRewriter::rewrite(jetSql);
    if (!rewritten.selectIntoTable.isEmpty() || !rewritten.inFile.isEmpty())
        return nullptr;
    QString sql = rewritten.sql;

    auto statement = std::make_shared<BoundStatement>();
    QVector<int> seen(count, 0);
    const QString prefix = StandIn(0).chopped(1);
    QString out;
    out.reserve(sql.size());
    qsizetype from = 0;
    for (qsizetype at = sql.indexOf(prefix, 0, Qt::CaseInsensitive); at >= 0; at = sql.indexOf(prefix, from, Qt::CaseInsensitive)) {
        // Only "='stand-in'" is bound: the quotes round exactly the stand-in, after an equals sign.
        const qsizetype end = at + prefix.size() + 1;
        const int index = end < sql.size() ? sql.at(end - 1).unicode() - 'A' : -1;
        if (index < 0 || index >= count || at < 2 || sql.at(at - 1) != QLatin1Char('\'') || sql.at(end) != QLatin1Char('\'') ||
            sql.mid(at - 1, end + 1 - (at - 1)) != QLatin1Char('\'') + StandIn(index) + QLatin1Char('\''))
            return nullptr;
        const QString before = sql.mid(from, at - 1 - from);
        const QString head = before.trimmed();
        // Refuses "<=", ">=", "!=" and "==", which also end in an equals sign.
        if (!head.endsWith(QLatin1Char('=')) || (head.size() > 1 && QStringLiteral("<>!=").contains(head.at(head.size() - 2))))
            return nullptr;
        out += before;
        out += QLatin1Char('?');
        statement->order_.append(index);
        ++seen[index];
        from = end + 1;
    }
    out += sql.mid(from);
    for (const int n : seen)
        if (n == 0)
            return nullptr;
    statement->sql_ = out;
    // Held weakly, so a kept statement does not keep a closed database alive.
    statement->database_ = database;
    return statement;
}

std::shared_ptr<dao::Recordset> BoundStatement::Open(const QVector<rt::Variant>& values) const
{
    const std::shared_ptr<dao::Database> database = database_.lock();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("BoundStatement::Open"), QStringLiteral("No database open"));
    dao::Params params;
    params.reserve(order_.size());
    // An index beyond the given values is bound as Null.
    for (const int index : order_)
        params << (index < values.size() ? values[index] : rt::Variant::null());
    return database->OpenRecordset(sql_, params, dao::dbOpenForwardOnly, dao::dbSQLPassThrough);
}

}  // namespace Clientbook
