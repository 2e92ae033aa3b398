/*
 * Describes one table, either as a definition still being put together or as a table that exists
 * in a back end. Until attach() supplies the back end, the setters work and the field and index
 * collections merely gather objects. Afterwards the setters raise an error, and appending to or
 * deleting from the collections is passed on to the back end by the hooks. The first use of
 * Fields() or Indexes() installs those hooks and loads both collections; loaded_ prevents further
 * reads until a refresh or a new attach.
 */
#include "platform/dao/TableDef.h"
#include "platform/dao/Backend.h"
#include "platform/dao/DBEngine.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

namespace {

ColumnInfo columnOf(const Field& f)
{
    ColumnInfo c;
    c.name = f.Name();
    c.type = f.Type();
    c.size = f.Size();
    c.attributes = f.Attributes();
    c.required = f.Required();
    c.defaultValue = f.DefaultValue();
    return c;
}

}  // namespace

TableDef::TableDef(QString name, int attributes, QString sourceTable, QString connect)
    : name_(std::move(name)),
      attributes_(attributes),
      sourceTable_(std::move(sourceTable)),
      connect_(std::move(connect)),
      fields_(std::make_shared<DaoCollection<Field>>(QStringLiteral("Fields"))),
      indexes_(std::make_shared<DaoCollection<Index>>(QStringLiteral("Indexes")))
{
}

// Called on first use rather than in the constructor, where weak_from_this() would still be empty
// even for a definition about to be held by a shared pointer.
void TableDef::installHooks()
{
    if (hooked_)
        return;
    hooked_ = true;
    // Appending to an existing table changes it at once; before that the collections only collect.
    // The actions hold the definition weakly: a collection kept longer than its definition fails
    // cleanly.
    std::weak_ptr<rt::Object> weak = weak_from_this();
    // Decided once, at installation: it tells a definition that has since been destroyed from one
    // that never had a shared owner.
    const bool owned = !weak.expired();
    auto self = [weak, owned, raw = this]() -> TableDef* {
        if (!owned)
            return raw;  // a definition not held by a shared pointer lives as long as its collections
        auto strong = weak.lock();
        if (!strong)
            DBEngine::raise(errObjectInvalid, QStringLiteral("TableDef"), Error::standardText(errObjectInvalid));
        return static_cast<TableDef*>(strong.get());
    };
    fields_->setOnAppend([self](const FieldPtr& f) {
        TableDef* t = self();
        if (t->backend_) {
            // The columns are read before the new one is added, so this load does not list it as
            // well.
            t->load();
            t->backend_->addColumn(t->info(), columnOf(*f));
            // Reached only if addColumn() did not throw; a refused field stays unfrozen and
            // without a source.
            f->setSource(t->name_, f->Name());
            f->freeze();
        }
        // Positions count from 0, as in load(): with a count of 3 here the field gets position 3,
        // following 0, 1 and 2.
        f->setOrdinalPosition(t->fields_->Count());
    });
    fields_->setOnDelete([self](const FieldPtr& f) {
        TableDef* t = self();
        if (t->backend_)
            t->backend_->dropColumn(t->info(), f->Name());
    });
    indexes_->setOnAppend([self](const IndexPtr& ix) {
        TableDef* t = self();
        // Checked with or without a back end, so the fields of an index must be added to it before
        // the index is appended.
        if (ix->Fields()->Count() == 0)
            DBEngine::raise(errNoFields, QStringLiteral("Indexes::Append"), Error::standardText(errNoFields));
        if (t->backend_) {
            t->load();
            t->backend_->createIndex(t->info(), ix->info());
            ix->freeze();
        }
    });
    indexes_->setOnDelete([self](const IndexPtr& ix) {
        TableDef* t = self();
        if (t->backend_)
            t->backend_->dropIndex(t->info(), ix->Name());
    });
    // Refreshing either collection reloads both. Without a back end load() returns at once and the
    // gathered objects stay.
    auto reload = [self] {
        TableDef* t = self();
        t->loaded_ = false;
        t->load();
    };
    fields_->setOnRefresh(reload);
    indexes_->setOnRefresh(reload);
}

// The guard of the setters: once a back end is attached they raise an error naming the member and
// change nothing.
void TableDef::checkDefinable(const char* member) const
{
    if (backend_)
        DBEngine::raise(errNotSupported, QStringLiteral("TableDef::") + QString::fromLatin1(member),
                        QStringLiteral("Cannot change this property of a table that exists."));
}

void TableDef::setName(const QString& name)
{
    checkDefinable("Name");
    name_ = name;
}

void TableDef::setAttributes(int attributes)
{
    checkDefinable("Attributes");
    attributes_ = attributes;
}

void TableDef::setConnect(const QString& connect)
{
    checkDefinable("Connect");
    connect_ = connect;
}

void TableDef::setSourceTableName(const QString& name)
{
    checkDefinable("SourceTableName");
    sourceTable_ = name;
}

// Only makes the object; the table gains the column when the field is appended to Fields().
FieldPtr TableDef::CreateField(const QString& name, int type, int size) { return std::make_shared<Field>(name, type, size); }

IndexPtr TableDef::CreateIndex(const QString& name) { return std::make_shared<Index>(name); }

void TableDef::attach(std::shared_ptr<Backend> backend, bool temporary)
{
    backend_ = std::move(backend);
    temporary_ = temporary;
    // Makes the next load() replace whatever the collections gathered before with what the back
    // end reports.
    loaded_ = false;
    if (!connect_.isEmpty())
        attributes_ |= dbAttachedTable;
}

TableInfo TableDef::info() const
{
    TableInfo t;
    t.name = name_;
    t.attributes = attributes_;
    t.connect = connect_;
    // A linked table without a source name uses its own: "Orders" with a connect string gives
    // "Orders". Without a connect string the source is empty, even if one was set.
    t.sourceTable = connect_.isEmpty() ? QString() : (sourceTable_.isEmpty() ? name_ : sourceTable_);
    t.temporary = temporary_;
    return t;
}

void TableDef::load()
{
    if (!backend_ || loaded_)
        return;
    const TableInfo t = info();
    // Both lists are read before either collection is cleared, so a failed read leaves the old
    // contents in place, and loaded_ stays false for another try.
    const QVector<ColumnInfo> columns = backend_->tableColumns(t);
    const QVector<IndexInfo> indexes = backend_->tableIndexes(t);
    fields_->clearLoaded();
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        auto f = std::make_shared<Field>(c.name, c.type, c.size);
        f->setAttributes(c.attributes);
        f->setRequired(c.required);
        f->setDefaultValue(c.defaultValue);
        f->setOrdinalPosition(i);
        f->setSource(name_, c.name);
        f->freeze();
        fields_->addLoaded(f);
    }
    indexes_->clearLoaded();
    for (const IndexInfo& ix : indexes)
        indexes_->addLoaded(Index::fromInfo(ix));
    loaded_ = true;
}

const std::shared_ptr<DaoCollection<Field>>& TableDef::Fields()
{
    installHooks();
    load();
    return fields_;
}

const std::shared_ptr<DaoCollection<Index>>& TableDef::Indexes()
{
    installHooks();
    load();
    return indexes_;
}

// Runs a count query on each call, so the result is not cached; a definition without a back end
// gives 0.
long TableDef::RecordCount()
{
    if (!backend_)
        return 0;
    QString sql;
    if (backend_->kind() == Backend::Kind::File) {
        QString n = name_;
        // A closing bracket in the name is doubled so that it does not end the quoting: a]b
        // becomes [a]]b]. The other branch does the same with double quotes.
        sql = QStringLiteral("SELECT Count(*) FROM [") + n.replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
    } else {
        QString n = name_;
        sql = QStringLiteral("SELECT COUNT(*) FROM \"") + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    auto cursor = backend_->openCursor(sql, {}, false);
    // One column is enough, as the query returns a single count and is opened without a row key.
    RowCache cache(1);
    if (!cursor->fetch(cache))
        return 0;
    return long(cache.cell(0, 0).i);
}

}  // namespace dao
