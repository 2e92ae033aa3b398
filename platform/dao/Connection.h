// A connection opened by a workspace (OpenConnection), or the one a database runs on: its name, its
// database, the still-executing flag and cancel. Statements run through its database.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DaoConstants.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace dao {

class Database;
class Recordset;

class Connection : public rt::Object {
public:
    Connection(std::shared_ptr<dao::Database> database, QString name);

    const QString& Name() const { return name_; }
    QString Connect() const;
    const std::shared_ptr<dao::Database>& Database() const { return database_; }
    // True while a statement of this connection runs; Cancel stops it (from any thread).
    bool StillExecuting() const;
    void Cancel();
    void Execute(const QString& sql, int options = 0);
    long RecordsAffected() const;
    std::shared_ptr<Recordset> OpenRecordset(const QString& source, int type = dbOpenSnapshot, int options = 0,
                                             int lockEdit = 0);
    int QueryTimeout() const;
    void setQueryTimeout(int seconds);
    void Close();

    QString className() const override { return QStringLiteral("Connection"); }

private:
    std::shared_ptr<dao::Database> database_;
    QString name_;
};

using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace dao
