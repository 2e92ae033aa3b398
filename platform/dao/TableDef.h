// A table definition: a new table being designed (CreateTableDef, then fields and indexes, then
// TableDefs.Append), an existing table (its fields and indexes read from the database; appending
// a field or an index changes the table at once), or a linked table (Connect ";DATABASE=path" and
// SourceTableName).
#pragma once

#include "platform/dao/DaoCollection.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace dao {

class Backend;
struct TableInfo;

class TableDef : public rt::Object {
public:
    explicit TableDef(QString name = QString(), int attributes = 0, QString sourceTable = QString(), QString connect = QString());

    const QString& Name() const { return name_; }
    void setName(const QString& name);
    int Attributes() const { return attributes_; }
    void setAttributes(int attributes);
    // ";DATABASE=path" of a linked table; empty for a table of the database itself.
    const QString& Connect() const { return connect_; }
    void setConnect(const QString& connect);
    const QString& SourceTableName() const { return sourceTable_; }
    void setSourceTableName(const QString& name);
    bool Updatable() const { return true; }

    const std::shared_ptr<DaoCollection<Field>>& Fields();
    const std::shared_ptr<DaoCollection<Index>>& Indexes();
    FieldPtr CreateField(const QString& name = QString(), int type = dbText, int size = 0);
    IndexPtr CreateIndex(const QString& name = QString());
    // The rows of the table now (reads them).
    long RecordCount();

    QString className() const override { return QStringLiteral("TableDef"); }

    // For the layer: the table exists in a database.
    bool isAppended() const { return backend_ != nullptr; }
    void attach(std::shared_ptr<Backend> backend, bool temporary);
    TableInfo info() const;

private:
    void load();
    void installHooks();
    void checkDefinable(const char* member) const;

    QString name_;
    int attributes_;
    QString sourceTable_;
    QString connect_;
    bool temporary_ = false;
    std::shared_ptr<Backend> backend_;
    bool loaded_ = false;
    bool hooked_ = false;
    std::shared_ptr<DaoCollection<Field>> fields_;
    std::shared_ptr<DaoCollection<Index>> indexes_;
};

using TableDefPtr = std::shared_ptr<TableDef>;

}  // namespace dao
