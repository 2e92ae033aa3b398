/*
 * Puts the data access API on top of a back end: it checks that the back end is open, turns table
 * and query names into SQL, and hands statements, transactions and definitions on. TableDefs and
 * QueryDefs are loaded on demand and kept until the back end's catalogue version changes; their
 * append and delete actions change the database before the collection. Those actions hold the
 * database weakly, and so does the database its Connection object, so that neither forms an
 * ownership cycle. A Database must be owned by a shared_ptr, since several methods call
 * shared_from_this.
 */
#include "platform/dao/Database.h"
#include "platform/dao/Connection.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

namespace {

// A source that begins with one of these words is a statement; anything else names a table or query.
bool isStatement(const QString& source)
{
    const QString s = source.trimmed();
    if (s.startsWith(QLatin1Char('(')))
        return true;
    // The first word, up to white space or "(". Read character by character: a regular expression
    // refuses a text holding a lone surrogate, which would make a whole statement read as a name.
    qsizetype end = 0;
    while (end < s.size() && !s[end].isSpace() && s[end] != QLatin1Char('('))
        ++end;
    // "sp_helpindex Customer" has text after its first word and counts as a statement, while
    // "sp_helpindex" alone is taken for a name. A table named Select can be given as [Select],
    // whose first word "[SELECT]" matches none of these.
    const QString head = s.left(end).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("TRANSFORM") || head == QLatin1String("PARAMETERS")
           || head == QLatin1String("WITH") || head == QLatin1String("VALUES") || head == QLatin1String("PRAGMA")
           || head == QLatin1String("EXEC") || head == QLatin1String("EXECUTE") || head == QLatin1String("CALL")
           || head == QLatin1String("{CALL")
           // A server's catalogue procedure with its argument ("sp_helpindex Customer").
           || (head.startsWith(QLatin1String("SP_")) && end < s.size());
}

}  // namespace

Database::Database(std::shared_ptr<Backend> backend, std::weak_ptr<Workspace> workspace, QString connectionName)
    : backend_(std::move(backend)), workspace_(std::move(workspace)), connectionName_(std::move(connectionName))
{
    // The old engine waited 60 seconds for a server by default and never timed out its own files.
    queryTimeout_ = backend_->kind() == Backend::Kind::Odbc ? 60 : 0;
    backend_->setQueryTimeout(queryTimeout_);
}

Database::~Database() = default;

// Raises 3420 once the back end is closed, with the member in the source, such as
// "Database::Execute". Methods that need an open database call it before they change any state.
void Database::checkOpen(const char* member) const
{
    if (!backend_->isOpen())
        DBEngine::raise(errObjectInvalid, QStringLiteral("Database::") + QString::fromLatin1(member),
                        Error::standardText(errObjectInvalid));
}

// Name, Connect and isOpen do without checkOpen, so this class raises nothing when they are asked
// after Close.
QString Database::Name() const { return backend_->name(); }

QString Database::Connect() const { return backend_->connect(); }

QString Database::DbmsName()
{
    checkOpen("DbmsName");
    return backend_->dbmsName();
}

bool Database::isOpen() const { return backend_->isOpen(); }

void Database::Execute(const QString& sql, int options) { Execute(sql, Params{}, options); }

void Database::CheckFieldSizes(const QString& table, const QStringList& columns, const Params& values)
{
    checkOpen("Execute");
    backend_->checkFieldSizes(table, columns, values);
}

void Database::Execute(const QString& sql, const Params& params, int options)
{
    checkOpen("Execute");
    // Reset first, so that after a statement that raises RecordsAffected gives 0 and not the count
    // of the statement before.
    recordsAffected_ = 0;
    recordsAffected_ = backend_->execute(sql, params);
}

std::shared_ptr<Recordset> Database::OpenRecordset(const QString& source, int type, int options, int lockEdit)
{
    // A read-only lock is turned into the dbReadOnly option, the only form the other overload
    // knows: options 512 with lockEdit 4 becomes 516, and even a dynaset is then opened without
    // update.
    return OpenRecordset(source, Params{}, type, lockEdit == dbReadOnlyLock ? options | dbReadOnly : options);
}

std::shared_ptr<Recordset> Database::OpenRecordset(const QString& source, const Params& params, int type, int options)
{
    checkOpen("OpenRecordset");
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly)
        DBEngine::raise(errInvalidArgument, QStringLiteral("Database::OpenRecordset"), Error::standardText(errInvalidArgument));
    QString sql = source;
    if (!isStatement(source)) {
        QString name = source.trimmed();
        // Undoes bracket quoting before the back end builds its own SQL from the name: [a]]b]
        // becomes a]b.
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
        sql = backend_->selectAllFrom(name);
    }
    // A pass-through statement is the back end's own SQL and gives read-only rows.
    const bool passThrough = (options & dbSQLPassThrough) != 0;
    // Only dynasets and tables ask for updatable rows. Type 2 with options 0 gives true; the same
    // type with options 4 (dbReadOnly) or 64 (dbSQLPassThrough) gives false.
    const bool forUpdate = (type == dbOpenDynaset || type == dbOpenTable) && !(options & dbReadOnly) && !passThrough;
    auto cursor = passThrough ? backend_->openNativeCursor(sql, params) : backend_->openCursor(sql, params, forUpdate);
    // The record set receives the caller's source, not the SELECT made from a name.
    return std::make_shared<Recordset>(backend_, cursor, type, options, source);
}

// ---- Definitions -------------------------------------------------------------------------------------

void Database::loadTableDefs()
{
    // The version is read before the tables. If the catalogue changes in between, the older number
    // is stored and the next call loads again. A version of 0 never counts as current, so the list
    // is then read at each call.
    const std::int64_t version = backend_->catalogueVersion();
    if (tableDefs_ && version != 0 && version == tableDefsVersion_)
        return;
    if (!tableDefs_) {
        tableDefs_ = std::make_shared<DaoCollection<TableDef>>(QStringLiteral("TableDefs"));
        // The collection belongs to the database, and a shared pointer in its actions would keep
        // the database alive for ever. A caller may also hold the collection longer than the
        // database; self then raises 3420 instead of using a dead object.
        std::weak_ptr<rt::Object> weak = weak_from_this();
        auto self = [weak]() {
            auto db = std::static_pointer_cast<Database>(weak.lock());
            if (!db || !db->backend_->isOpen())
                DBEngine::raise(errObjectInvalid, QStringLiteral("TableDefs"), Error::standardText(errObjectInvalid));
            return db;
        };
        // Runs before the collection stores the item, so when the back end refuses the table the
        // collection stays as it was. A definition with a connect text becomes a link; otherwise
        // its fields and indexes are copied into plain structures and a table is created.
        tableDefs_->setOnAppend([self](const std::shared_ptr<TableDef>& td) {
            auto db = self();
            if (td->isAppended())
                DBEngine::raise(errNameExists, QStringLiteral("TableDefs::Append"), Error::standardText(errNameExists));
            if (td->Name().trimmed().isEmpty())
                DBEngine::raise(errInvalidArgument, QStringLiteral("TableDefs::Append"), Error::standardText(errInvalidArgument));
            if (!td->Connect().isEmpty()) {
                db->backend_->linkTable(td->Name(), td->Connect(), td->SourceTableName());
            } else {
                QVector<ColumnInfo> columns;
                for (const FieldPtr& f : *td->Fields()) {
                    ColumnInfo c;
                    c.name = f->Name();
                    c.type = f->Type();
                    c.size = f->Size();
                    c.attributes = f->Attributes();
                    c.required = f->Required();
                    c.defaultValue = f->DefaultValue();
                    columns.push_back(c);
                }
                QVector<IndexInfo> indexes;
                for (const IndexPtr& ix : *td->Indexes())
                    indexes.push_back(ix->info());
                db->backend_->createTable(td->Name(), columns, indexes);
            }
            // The second argument marks a temporary table, as t.temporary does for loaded ones.
            // "Temp_Work" without a connect text gives true, a linked "TEMP_Work" gives false.
            td->attach(db->backend_, td->Name().startsWith(QStringLiteral("TEMP_"), Qt::CaseInsensitive) && td->Connect().isEmpty());
            // Taking over the version after the database's own change keeps the next TableDefs
            // call from rebuilding the list, so the object the caller appended stays the one in
            // the collection.
            db->tableDefsVersion_ = db->backend_->catalogueVersion();
        });
        tableDefs_->setOnDelete([self](const std::shared_ptr<TableDef>& td) {
            auto db = self();
            db->backend_->dropTable(td->info());
            db->tableDefsVersion_ = db->backend_->catalogueVersion();
        });
        tableDefs_->setOnRefresh([self] {
            auto db = self();
            // A number that should match no catalogue version, so that loadTableDefs does not
            // return early.
            db->tableDefsVersion_ = -1;
            db->loadTableDefs();
        });
    }
    // Only the items are replaced, not the collection, so a caller who holds the collection sees
    // the new ones. Definitions taken from it earlier live on but are no longer its members.
    tableDefs_->clearLoaded();
    for (const TableInfo& t : backend_->tables()) {
        auto td = std::make_shared<TableDef>(t.name, t.attributes, t.sourceTable, t.connect);
        td->attach(backend_, t.temporary);
        tableDefs_->addLoaded(td);
    }
    // Set only after all items are loaded, so that a read that raises halfway is not recorded as
    // current.
    tableDefsVersion_ = version;
}

std::shared_ptr<DaoCollection<TableDef>> Database::TableDefs()
{
    checkOpen("TableDefs");
    loadTableDefs();
    return tableDefs_;
}

// Works as loadTableDefs does, with a version number of its own: a load of one collection does not
// mark the other as current.
void Database::loadQueryDefs()
{
    const std::int64_t version = backend_->catalogueVersion();
    if (queryDefs_ && version != 0 && version == queryDefsVersion_)
        return;
    if (!queryDefs_) {
        queryDefs_ = std::make_shared<DaoCollection<QueryDef>>(QStringLiteral("QueryDefs"));
        std::weak_ptr<rt::Object> weak = weak_from_this();
        auto self = [weak]() {
            auto db = std::static_pointer_cast<Database>(weak.lock());
            if (!db || !db->backend_->isOpen())
                DBEngine::raise(errObjectInvalid, QStringLiteral("QueryDefs"), Error::standardText(errObjectInvalid));
            return db;
        };
        queryDefs_->setOnAppend([self](const std::shared_ptr<QueryDef>& qd) {
            auto db = self();
            if (qd->Name().trimmed().isEmpty())
                DBEngine::raise(errInvalidArgument, QStringLiteral("QueryDefs::Append"), Error::standardText(errInvalidArgument));
            db->backend_->createQuery(qd->Name(), qd->SQL());
            // Comes after createQuery, so a definition the back end refused is not marked as
            // stored.
            qd->markStored();
            db->queryDefsVersion_ = db->backend_->catalogueVersion();
        });
        queryDefs_->setOnDelete([self](const std::shared_ptr<QueryDef>& qd) {
            auto db = self();
            db->backend_->dropQuery(qd->Name());
            db->queryDefsVersion_ = db->backend_->catalogueVersion();
        });
        queryDefs_->setOnRefresh([self] {
            auto db = self();
            db->queryDefsVersion_ = -1;
            db->loadQueryDefs();
        });
    }
    queryDefs_->clearLoaded();
    auto self = std::static_pointer_cast<Database>(shared_from_this());
    // The last argument says that the query is already stored; CreateQueryDef passes false for a
    // new one.
    for (const QueryInfo& q : backend_->queries())
        queryDefs_->addLoaded(std::make_shared<QueryDef>(self, q.name, q.sql, true));
    queryDefsVersion_ = version;
}

std::shared_ptr<DaoCollection<QueryDef>> Database::QueryDefs()
{
    checkOpen("QueryDefs");
    loadQueryDefs();
    return queryDefs_;
}

std::shared_ptr<TableDef> Database::CreateTableDef(const QString& name, int attributes, const QString& sourceTable,
                                                   const QString& connect)
{
    checkOpen("CreateTableDef");
    // Nothing is created in the database yet; that happens when the definition is appended to
    // TableDefs.
    return std::make_shared<TableDef>(name, attributes, sourceTable, connect);
}

std::shared_ptr<QueryDef> Database::CreateQueryDef(const QString& name, const QString& sql)
{
    checkOpen("CreateQueryDef");
    auto qd = std::make_shared<QueryDef>(std::static_pointer_cast<Database>(shared_from_this()), name, sql, false);
    // An empty name gives a query that is never stored. A name of blanks is not empty, so it
    // reaches the append action and raises 3001 there; a name already in the collection raises
    // 3367 before the back end is asked.
    if (!name.isEmpty())
        QueryDefs()->Append(qd);
    return qd;
}

void Database::checkDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries) const
{
    // Every link and query needs a name before any of them is made.
    checkOpen("TableDefs");
    for (const TableInfo& t : links)
        if (t.name.trimmed().isEmpty())
            DBEngine::raise(errInvalidArgument, QStringLiteral("TableDefs::Append"), Error::standardText(errInvalidArgument));
    for (const QueryInfo& q : queries)
        if (q.name.trimmed().isEmpty())
            DBEngine::raise(errInvalidArgument, QStringLiteral("QueryDefs::Append"), Error::standardText(errInvalidArgument));
}

void Database::AppendDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                 const std::function<void(const QString&)>& before)
{
    // Both lists are checked in full first: one blank name in the last query stops the call before
    // the back end has made the first link.
    checkDefinitions(links, queries);
    backend_->appendDefinitions(links, queries, before);
}

void Database::SettleDefinitions(const QVector<TableInfo>& links, const QVector<QueryInfo>& queries,
                                 const std::function<void(const QString&)>& before)
{
    checkDefinitions(links, queries);
    backend_->settleDefinitions(links, queries, before);
}

void Database::FileDefinitions(const QString& path, QVector<TableInfo>& tables, QVector<QueryInfo>& queries,
                               bool ownTablesOnly)
{
    checkOpen("TableDefs");
    // Emptied only after checkOpen, so a closed database leaves the caller's lists untouched,
    // while results of an earlier call do not mix with the new ones.
    tables.clear();
    queries.clear();
    backend_->fileDefinitions(path, tables, queries, ownTablesOnly);
}

// ---- Running -----------------------------------------------------------------------------------------

void Database::setQueryTimeout(int seconds)
{
    // Negative values count as 0, so -5 is kept and handed on as 0.
    queryTimeout_ = seconds < 0 ? 0 : seconds;
    backend_->setQueryTimeout(queryTimeout_);
}

void Database::BeginTrans()
{
    checkOpen("BeginTrans");
    backend_->beginTrans();
}

void Database::BeginTrans(int lockWaitMs)
{
    checkOpen("BeginTrans");
    backend_->beginTransWaiting(lockWaitMs);
}

void Database::CommitTrans()
{
    checkOpen("CommitTrans");
    backend_->commitTrans();
}

void Database::Rollback()
{
    checkOpen("Rollback");
    backend_->rollback();
}

std::shared_ptr<dao::Connection> Database::Connection()
{
    // The connection holds its database by a shared pointer, so only a weak one is kept here; two
    // shared ones would keep both alive for ever. Callers share one object while any of them holds
    // it, and after that the next call makes a new one.
    if (auto c = connection_.lock())
        return c;
    auto c = std::make_shared<dao::Connection>(std::static_pointer_cast<Database>(shared_from_this()), connectionName_);
    connection_ = c;
    return c;
}

bool Database::StillExecuting() const { return backend_->stillExecuting(); }

// Goes straight to the back end, without checkOpen, and changes no member of this class, as it may
// come from another thread while a statement runs.
void Database::Cancel() { backend_->cancel(); }

void Database::setProgressCallback(std::function<void()> callback) { backend_->setProgressCallback(std::move(callback)); }

void Database::Close()
{
    // The collections are emptied but not released: a caller who still holds one finds no items,
    // and its append, delete and refresh actions raise 3420 because the back end is closed.
    backend_->close();
    if (tableDefs_)
        tableDefs_->clearLoaded();
    if (queryDefs_)
        queryDefs_->clearLoaded();
}

}  // namespace dao
