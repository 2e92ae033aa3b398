/*
 * Forwards the calls of a connection to the database it holds, so errors, timeout and row counts
 * are the database's own. The shared pointer keeps that database alive as long as the connection
 * lives.
 */
#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"

namespace dao {

Connection::Connection(std::shared_ptr<dao::Database> database, QString name) : database_(std::move(database)), name_(std::move(name)) {}

QString Connection::Connect() const { return database_->Connect(); }

bool Connection::StillExecuting() const { return database_->StillExecuting(); }

void Connection::Cancel() { database_->Cancel(); }

void Connection::Execute(const QString& sql, int options) { database_->Execute(sql, options); }

long Connection::RecordsAffected() const { return database_->RecordsAffected(); }

std::shared_ptr<Recordset> Connection::OpenRecordset(const QString& source, int type, int options, int lockEdit)
{
    return database_->OpenRecordset(source, type, options, lockEdit);
}

int Connection::QueryTimeout() const { return database_->QueryTimeout(); }

void Connection::setQueryTimeout(int seconds) { database_->setQueryTimeout(seconds); }

// Closes the database itself, so other holders of the same database find it closed too.
void Connection::Close() { database_->Close(); }

}  // namespace dao
