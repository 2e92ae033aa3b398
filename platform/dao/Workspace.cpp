#include "platform/dao/Workspace.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/OdbcBackend.h"
#include "platform/dao/SqliteBackend.h"
#include <QSet>
#include <algorithm>

namespace dao {

Workspace::Workspace(QString name, QString userName, int type) : name_(std::move(name)), userName_(std::move(userName)), type_(type) {}

Workspace::~Workspace() = default;

namespace {

// Begins the outermost level on one database. A file is write-locked by one connection of the
// workspace only: a database whose files another one already holds begins without the lock, since
// its BEGIN IMMEDIATE would wait for its own sibling.
void beginHolding(const std::shared_ptr<Database>& db, QSet<QString>& held)
{
    auto* file = dynamic_cast<SqliteBackend*>(db->backend().get());
    if (!file) {
        db->backend()->beginTrans();
        return;
    }
    const QStringList files = file->files();
    bool shared = false;
    for (const QString& f : files)
        shared = shared || held.contains(f);
    file->beginTrans(!shared);
    for (const QString& f : files)
        held.insert(f);
}

int fileCount(const std::shared_ptr<Database>& db)
{
    auto* file = dynamic_cast<SqliteBackend*>(db->backend().get());
    return file ? int(file->files().size()) : 0;
}

}  // namespace

std::shared_ptr<Database> Workspace::adopt(std::shared_ptr<Database> db)
{
    // A database opened inside a transaction joins it.
    if (depth_ > 0) {
        QSet<QString> held;
        for (const auto& other : Databases())
            if (auto* file = dynamic_cast<SqliteBackend*>(other->backend().get()))
                for (const QString& f : file->files())
                    held.insert(f);
        beginHolding(db, held);
    }
    for (int i = 1; i < depth_; ++i)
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
    auto backend = SqliteBackend::open(name, readOnly, options.isBool() && options.toBool());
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
    auto dbs = Databases();
    // The work file, which links the application's files, takes their lock before a database that
    // opens one of them directly.
    std::stable_sort(dbs.begin(), dbs.end(), [](const auto& a, const auto& b) { return fileCount(a) > fileCount(b); });
    QSet<QString> held;
    int begun = 0;
    try {
        for (const auto& db : dbs) {
            if (depth_ == 0)
                beginHolding(db, held);
            else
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
    // open, to be committed again or rolled back. Databases that hold no lock end first, so that
    // what they read no longer stops the holder's commit.
    auto dbs = Databases();
    std::stable_sort(dbs.begin(), dbs.end(), [](const auto& a, const auto& b) { return fileCount(a) < fileCount(b); });
    for (const auto& db : dbs)
        if (db->backend()->transactionDepth() >= depth_)
            db->backend()->commitTrans();
    --depth_;
}

void Workspace::Rollback()
{
    if (depth_ == 0)
        DBEngine::raise(errNoTransaction, QStringLiteral("Workspace::Rollback"), Error::standardText(errNoTransaction));
    --depth_;
    auto dbs = Databases();
    std::stable_sort(dbs.begin(), dbs.end(), [](const auto& a, const auto& b) { return fileCount(a) < fileCount(b); });
    for (const auto& db : dbs)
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
