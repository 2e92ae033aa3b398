#include "platform/dao/Workspace.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/OdbcBackend.h"
#include "platform/dao/SqliteBackend.h"

namespace dao {

Workspace::Workspace(QString name, QString userName, int type) : name_(std::move(name)), userName_(std::move(userName)), type_(type) {}

Workspace::~Workspace() = default;

std::shared_ptr<Database> Workspace::adopt(std::shared_ptr<Database> db)
{
    // A database opened inside a transaction joins it.
    for (int i = 0; i < depth_; ++i)
        db->backend()->beginTrans();
    for (int i = int(databases_.size()) - 1; i >= 0; --i)
        if (databases_[i].expired())
            databases_.removeAt(i);
    databases_.push_back(db);
    return db;
}

std::shared_ptr<Database> Workspace::openOdbc(const QString& name, int prompt, const QString& connect)
{
    const ConnectString cs(connect);
    if (prompt != dbDriverNoPrompt && cs.attributes().isEmpty())
        DBEngine::raise(errCancelled, QStringLiteral("Workspace::OpenConnection"), Error::standardText(errCancelled));
    auto backend = OdbcBackend::connect(cs, loginTimeout_);
    return adopt(std::make_shared<Database>(backend, std::static_pointer_cast<Workspace>(shared_from_this()), name));
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& name, const rt::Variant& options, bool readOnly,
                                                  const QString& connect)
{
    const bool odbcName = ConnectString::isOdbcText(name);
    if (odbcName || ConnectString::isOdbcText(connect)) {
        const int prompt = options.isNumber() ? int(options.toLong()) : dbDriverNoPrompt;
        return openOdbc(odbcName ? QString() : name, prompt, odbcName ? name : connect);
    }
    auto backend = SqliteBackend::open(name, readOnly);
    return adopt(std::make_shared<Database>(backend, std::static_pointer_cast<Workspace>(shared_from_this())));
}

std::shared_ptr<Connection> Workspace::OpenConnection(const QString& name, int options, bool readOnly, const QString& connect)
{
    if (!connect.trimmed().isEmpty() && !ConnectString::isOdbcText(connect))
        DBEngine::raise(errInvalidArgument, QStringLiteral("Workspace::OpenConnection"),
                        QStringLiteral("A connection needs a connect text beginning \"ODBC;\"."));
    auto db = openOdbc(name, options, connect.trimmed().isEmpty() ? QStringLiteral("ODBC;") : connect);
    return db->Connection();
}

std::shared_ptr<Database> Workspace::CreateDatabase(const QString& name, const QString& locale, int options)
{
    auto backend = SqliteBackend::create(name);
    return adopt(std::make_shared<Database>(backend, std::static_pointer_cast<Workspace>(shared_from_this())));
}

QVector<std::shared_ptr<Database>> Workspace::Databases() const
{
    QVector<std::shared_ptr<Database>> out;
    for (const auto& weak : databases_)
        if (auto db = weak.lock())
            if (db->isOpen())
                out.push_back(db);
    return out;
}

void Workspace::BeginTrans()
{
    const auto dbs = Databases();
    int begun = 0;
    try {
        for (const auto& db : dbs) {
            db->backend()->beginTrans();
            ++begun;
        }
    } catch (...) {
        for (int i = 0; i < begun; ++i)
            dbs[i]->backend()->rollback();
        throw;
    }
    ++depth_;
}

void Workspace::CommitTrans()
{
    if (depth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::CommitTrans"), Error::standardText(errNoTransaction));
    // A commit that failed (a file still locked by readers after the busy timeout) leaves the level
    // open, to be committed again or rolled back.
    for (const auto& db : Databases())
        if (db->backend()->transactionDepth() >= depth_)
            db->backend()->commitTrans();
    --depth_;
}

void Workspace::Rollback()
{
    if (depth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::Rollback"), Error::standardText(errNoTransaction));
    --depth_;
    for (const auto& db : Databases())
        if (db->backend()->transactionDepth() > depth_)
            db->backend()->rollback();
}

void Workspace::Close()
{
    for (const auto& db : Databases())
        db->Close();
    databases_.clear();
    depth_ = 0;
}

}  // namespace dao
