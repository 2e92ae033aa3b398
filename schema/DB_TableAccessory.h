// One key, constraint or index of a table, as the structure engine compares, reads and creates them.
// A record: public fields only.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class DB_TableAccessory : public rt::Object {
public:
    static std::shared_ptr<DB_TableAccessory> create() { return std::make_shared<DB_TableAccessory>(); }

    QString Name;     // the constraint's or index's name in the database
    QString tblName;  // the table that carries it
    // "PRIMARY KEY", "UNIQUE" (a unique constraint), "UNIQUE INDEX" (a unique index that is no
    // constraint), "INDEX", "DEFAULT" (a column default) or "STATISTICS" (column statistics only).
    QString actype;
    bool isClustered = false;
    // The column names in key order, each keyed by itself (a DEFAULT: its one column).
    rt::CollectionPtr Fields = rt::Collection::create();
    // A DEFAULT's expression as the server gives it ("('UK')"), kept so that it can be made again.
    QString Expression;

    QString className() const override { return QStringLiteral("DB_TableAccessory"); }
};

using DB_TableAccessoryPtr = std::shared_ptr<DB_TableAccessory>;
