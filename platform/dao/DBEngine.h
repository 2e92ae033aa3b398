// The database engine: one per process. It holds the default workspace, creates workspaces, opens
// databases in the default workspace and keeps the list of errors of the last failed operation.
#pragma once

#include "platform/dao/DaoCollection.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <mutex>

namespace dao {

class Workspace;
class Database;
using WorkspacePtr = std::shared_ptr<Workspace>;
using DatabasePtr = std::shared_ptr<Database>;
using ErrorCollection = DaoCollection<Error>;

class DBEngine : public rt::Object {
public:
    static DBEngine& instance();

    // Workspace 0 is the default workspace of database files ("#Default Workspace#").
    std::shared_ptr<DaoCollection<Workspace>> Workspaces();
    WorkspacePtr DefaultWorkspace();
    // A new workspace of database files (dbUseJet) or of ODBC connections (dbUseODBC). User and
    // password are kept for nothing: files have no users, ODBC takes them from the connect text.
    WorkspacePtr CreateWorkspace(const QString& name, const QString& user, const QString& password,
                                 int type = dbUseJet);
    // Opens in the default workspace (see Workspace::OpenDatabase).
    DatabasePtr OpenDatabase(const QString& name, const rt::Variant& options = rt::Variant(false),
                             bool readOnly = false, const QString& connect = QString());
    DatabasePtr CreateDatabase(const QString& name, const QString& locale = QString(), int options = 0);

    // The errors of the last failed operation, most specific first.
    std::shared_ptr<ErrorCollection> Errors() const;
    std::shared_ptr<ErrorCollection> ErrorList() const { return Errors(); }  // the same, by its earlier name
    // Engine options; kept and given back, without effect on SQLite.
    void SetOption(int option, const rt::Variant& value);
    rt::Variant GetOption(int option) const;
    // Lets background work finish; nothing to do here.
    void Idle(int action = 0) {}
    QString Version() const { return QStringLiteral("4.0"); }

    QString className() const override { return QStringLiteral("DBEngine"); }

    // For the layer: replaces the error list with these errors and raises the number with the
    // description (passwords masked). details may be empty: the list then holds the raised error.
    [[noreturn]] static void raise(int number, const QString& source, const QString& description,
                                   QVector<ErrorPtr> details = {});
    // Re-raises a runtime error of another part (the SQL rewriter, a progress callback) after
    // recording it in the error list.
    [[noreturn]] static void reraise(const rt::RuntimeError& error);
    static void clearErrors();

private:
    DBEngine();
    mutable std::mutex mutex_;
    std::shared_ptr<ErrorCollection> errors_;
    std::shared_ptr<DaoCollection<Workspace>> workspaces_;
    QHash<int, rt::Variant> options_;
};

}  // namespace dao
