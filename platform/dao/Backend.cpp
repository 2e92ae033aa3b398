/*
 * Supplies the behaviour a connection inherits for operations it does not override. Single changes
 * to tables, fields, indexes, queries or rows end in notSupported, which raises an error naming
 * the operation asked for. Listing queries and checking field sizes pass quietly instead, so
 * callers can use them on whichever back end they hold. The bulk routines do no work of their own:
 * they go through the virtual linkTable and createQuery, so overriding those two is enough to make
 * them work.
 */
#include "platform/dao/Backend.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

Backend::~Backend() = default;

void Backend::notSupported(const QString& source)
{
    // The raise must not return: insertRow and readRow have no return statement and rely on it.
    rt::raise(errNotSupported, source, Error::standardText(errNotSupported));
}

QVector<QueryInfo> Backend::queries() { return {}; }
void Backend::createTable(const QString&, const QVector<ColumnInfo>&, const QVector<IndexInfo>&) { notSupported(QStringLiteral("TableDefs::Append")); }
void Backend::linkTable(const QString&, const QString&, const QString&) { notSupported(QStringLiteral("TableDefs::Append")); }

// Links come first, then queries, each in list order. Nothing is undone on failure here: with
// links A and B and query Q, an error at B leaves A linked, before has run for A and B, and Q is
// not tried.
void Backend::appendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                const std::function<void(const QString&)>& before)
{
    for (const TableInfo& t : links) {
        // An empty callback is allowed; calling an empty std::function would throw.
        if (before)
            before(t.name);
        linkTable(t.name, t.connect, t.sourceTable);
    }
    for (const QueryInfo& q : queries) {
        if (before)
            before(q.name);
        createQuery(q.name, q.sql);
    }
}
void Backend::settleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                const std::function<void(const QString&)>& before)
{
    appendDefinitions(links, queries, before);
}
void Backend::fileDefinitions(const QString&, QVector<TableInfo>&, QVector<QueryInfo>&, bool)
{
    notSupported(QStringLiteral("TableDefs"));
}
void Backend::dropTable(const TableInfo&) { notSupported(QStringLiteral("TableDefs::Delete")); }
void Backend::addColumn(const TableInfo&, const ColumnInfo&) { notSupported(QStringLiteral("Fields::Append")); }
void Backend::dropColumn(const TableInfo&, const QString&) { notSupported(QStringLiteral("Fields::Delete")); }
void Backend::createIndex(const TableInfo&, const IndexInfo&) { notSupported(QStringLiteral("Indexes::Append")); }
void Backend::dropIndex(const TableInfo&, const QString&) { notSupported(QStringLiteral("Indexes::Delete")); }
void Backend::createQuery(const QString&, const QString&) { notSupported(QStringLiteral("QueryDefs::Append")); }
void Backend::dropQuery(const QString&) { notSupported(QStringLiteral("QueryDefs::Delete")); }
std::int64_t Backend::insertRow(const QString&, const QString&, const QStringList&, const Params&) { notSupported(QStringLiteral("Recordset::Update")); }
void Backend::checkFieldSizes(const QString&, const QStringList&, const Params&) {}
void Backend::updateRow(const QString&, const QString&, std::int64_t, const QStringList&, const Params&) { notSupported(QStringLiteral("Recordset::Update")); }
void Backend::deleteRow(const QString&, const QString&, std::int64_t) { notSupported(QStringLiteral("Recordset::Delete")); }
bool Backend::readRow(const QString&, const QString&, std::int64_t, const QVector<ColumnInfo>&, RowCache&, int) { notSupported(QStringLiteral("Recordset::Update")); }

}  // namespace dao
