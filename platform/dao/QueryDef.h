// A query definition: a named statement stored in the database (a view), or a temporary one made
// with an empty name that lives only as this object. Its statement runs with Execute or
// OpenRecordset, with values bound to its "?" markers.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DaoConstants.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace dao {

class Database;
class Recordset;

class QueryDef : public rt::Object {
public:
    // Query types (Type).
    enum QueryType : int { dbQSelect = 0, dbQAction = 240, dbQDDL = 96 };

    QueryDef(std::weak_ptr<Database> database, QString name, QString sql, bool stored);

    const QString& Name() const { return name_; }
    const QString& SQL() const { return sql_; }
    // Changing the text of a stored query stores it at once.
    void setSQL(const QString& sql);
    int Type() const;
    bool ReturnsRecords() const { return Type() == dbQSelect; }
    int ODBCTimeout() const { return 0; }

    void Execute(int options = 0, const Params& params = {});
    std::shared_ptr<Recordset> OpenRecordset(int type = dbOpenDynaset, int options = 0, const Params& params = {});
    long RecordsAffected() const { return recordsAffected_; }
    void Close() {}

    QString className() const override { return QStringLiteral("QueryDef"); }

    bool isStored() const { return stored_; }
    void markStored() { stored_ = true; }

private:
    std::shared_ptr<Database> database(const char* member) const;

    std::weak_ptr<Database> database_;
    QString name_;
    QString sql_;
    bool stored_;
    long recordsAffected_ = 0;
};

using QueryDefPtr = std::shared_ptr<QueryDef>;

}  // namespace dao
