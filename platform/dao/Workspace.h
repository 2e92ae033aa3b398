// A workspace: the default one of database files, or one of the ODBC kind for server connections.
// It opens databases and connections, and its transactions cover every database open in it.
#pragma once

#include "platform/dao/DaoCollection.h"
#include "platform/dao/DaoConstants.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QVector>
#include <memory>

namespace dao {

class Connection;
class Database;

class Workspace : public rt::Object {
public:
    Workspace(QString name, QString userName, int type);
    ~Workspace() override;

    const QString& Name() const { return name_; }
    const QString& UserName() const { return userName_; }
    int Type() const { return type_; }
    // Accepted and kept; record sets here are always read on the client.
    int DefaultCursorDriver() const { return cursorDriver_; }
    void setDefaultCursorDriver(int driver) { cursorDriver_ = driver; }
    int LoginTimeout() const { return loginTimeout_; }
    void setLoginTimeout(int seconds) { loginTimeout_ = seconds; }

    // name: a database file's path, or "" with an "ODBC;..." connect text (a name beginning "ODBC"
    // is taken as the connect text itself). options: exclusive (a Boolean: True keeps the file's lock
    // from its first read until it is closed, so that no other connection writes it, nor reads it once
    // this one wrote; for a file no other program opens, such as a work file held by its own name
    // lock, it also spares the locking and checking of every statement) or, for ODBC, a driver-prompt
    // code. A file's connect text (";PWD=...") is accepted and has no effect.
    std::shared_ptr<Database> OpenDatabase(const QString& name, const rt::Variant& options = rt::Variant(false),
                                           bool readOnly = false, const QString& connect = QString());
    // A server connection through unixODBC; the driver manager never prompts (a request to prompt
    // with nothing to connect to raises 3059, as a cancelled dialog did).
    std::shared_ptr<Connection> OpenConnection(const QString& name, int options = dbDriverNoPrompt, bool readOnly = false,
                                               const QString& connect = QString());
    // A new, empty database file.
    std::shared_ptr<Database> CreateDatabase(const QString& name, const QString& locale = QString(), int options = 0);

    // The databases open in this workspace.
    QVector<std::shared_ptr<Database>> Databases() const;

    // Transactions over every open database of the workspace; they nest (savepoints).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionDepth() const { return depth_; }

    void Close();

    QString className() const override { return QStringLiteral("Workspace"); }

private:
    std::shared_ptr<Database> adopt(std::shared_ptr<Database> db);
    std::shared_ptr<Database> openOdbc(const QString& name, int prompt, const QString& connect);

    QString name_;
    QString userName_;
    int type_;
    int cursorDriver_ = dbUseDefaultCursor;
    int loginTimeout_ = 20;
    int depth_ = 0;
    mutable QVector<std::weak_ptr<Database>> databases_;
};

using WorkspacePtr = std::shared_ptr<Workspace>;

}  // namespace dao
