// The database service that the engine calls: statements, record sets over database objects, and the
// conversion of a database object into another kind (query text, view, table, record set) or its drop.
// The framework's database class implements it and installs itself as QX_LibGlobals::DB_Database.
// The contract itself does nothing: every member answers zero or nothing.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

class DB_Object;

class DB_IDatabase {
public:
    virtual ~DB_IDatabase() = default;

    // Runs a statement.
    virtual void Execute(const QString& sql) { (void)sql; }
    // Runs a statement with values bound to its "?" markers in order, so that a statement run again
    // with other values is prepared once. False (nothing run) when the service does not bind values.
    virtual bool ExecuteBound(const QString& sql, const QVector<rt::Variant>& values)
    {
        (void)sql;
        (void)values;
        return false;
    }
    // Opens the rows of a database object as a record set of the named class ("QX_RecordSet",
    // "QX_RSEdit"); the record set is a database object too.
    virtual std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className)
    {
        (void)dbo;
        (void)className;
        return nullptr;
    }
    // Rows touched by the last Execute.
    virtual long RecordsAffected() { return 0; }
    // Converts Req into the class dboClassName ("DB_Query", "DB_View", "DB_Domain", "DB_Table", a
    // record-set class), optionally under the name dboObjName, or drops it ("Nothing", giving nothing).
    virtual std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                                  const QString& dboObjName)
    {
        (void)Req;
        (void)dboClassName;
        (void)dboObjName;
        return nullptr;
    }
};

using DB_IDatabasePtr = std::shared_ptr<DB_IDatabase>;
