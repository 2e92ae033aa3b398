/*
 * Keeps the engine's shared state: the workspace list, the options and the errors of the last
 * failure. Databases are opened and created through the default workspace, which is made on first
 * use. raise masks the text, puts a new list in place of errors_ and then throws. It takes mutex_,
 * which is not recursive, so it must not be called by code that already holds that mutex.
 */
#include "platform/dao/DBEngine.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/Database.h"
#include "platform/dao/Workspace.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

DBEngine::DBEngine()
    : errors_(std::make_shared<ErrorCollection>(QStringLiteral("Errors"))),
      workspaces_(std::make_shared<DaoCollection<Workspace>>(QStringLiteral("Workspaces")))
{
    options_.insert(dbMaxBufferSize, rt::Variant(0));
}

DBEngine& DBEngine::instance()
{
    // The private constructor rules out make_shared. C++ runs this initialiser once even when
    // several threads arrive together.
    static const std::shared_ptr<DBEngine> engine(new DBEngine);
    return *engine;
}

std::shared_ptr<DaoCollection<Workspace>> DBEngine::Workspaces()
{
    // Makes sure that item 0 exists before the list is handed out.
    DefaultWorkspace();
    return workspaces_;
}

WorkspacePtr DBEngine::DefaultWorkspace()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (workspaces_->Count() == 0)
        workspaces_->addLoaded(std::make_shared<Workspace>(QStringLiteral("#Default Workspace#"), QStringLiteral("admin"), dbUseJet));
    return workspaces_->Item(0);
}

WorkspacePtr DBEngine::CreateWorkspace(const QString& name, const QString& user, const QString& password, int type)
{
    if (type != dbUseJet && type != dbUseODBC)
        raise(errInvalidArgument, QStringLiteral("DBEngine::CreateWorkspace"), Error::standardText(errInvalidArgument));
    // The new workspace is not added to Workspaces; it lives only as long as someone holds it.
    return std::make_shared<Workspace>(name, user, type);
}

DatabasePtr DBEngine::OpenDatabase(const QString& name, const rt::Variant& options, bool readOnly, const QString& connect)
{
    return DefaultWorkspace()->OpenDatabase(name, options, readOnly, connect);
}

DatabasePtr DBEngine::CreateDatabase(const QString& name, const QString& locale, int options)
{
    return DefaultWorkspace()->CreateDatabase(name, locale, options);
}

std::shared_ptr<ErrorCollection> DBEngine::Errors() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

void DBEngine::SetOption(int option, const rt::Variant& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_.insert(option, value);
}

rt::Variant DBEngine::GetOption(int option) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An option that was not set gives a default-constructed Variant.
    return options_.value(option);
}

void DBEngine::raise(int number, const QString& source, const QString& description, QVector<ErrorPtr> details)
{
    const QString text = ConnectString::mask(description);
    auto list = std::make_shared<ErrorCollection>(QStringLiteral("Errors"));
    if (details.isEmpty())
        details.push_back(std::make_shared<Error>(number, text, source));
    for (const ErrorPtr& e : details)
        list->addLoaded(e);
    {
        // The list is replaced, not emptied, so a caller who took Errors() earlier keeps the
        // errors it holds.
        DBEngine& engine = instance();
        std::lock_guard<std::mutex> lock(engine.mutex_);
        engine.errors_ = list;
    }
    rt::raise(number, source, text);
}

void DBEngine::reraise(const rt::RuntimeError& error) { raise(error.number(), error.source(), error.description()); }

void DBEngine::clearErrors()
{
    DBEngine& engine = instance();
    std::lock_guard<std::mutex> lock(engine.mutex_);
    engine.errors_ = std::make_shared<ErrorCollection>(QStringLiteral("Errors"));
}

}  // namespace dao
