/*
 * Ties a workspace transaction to the life of an object: both constructors go through begin,
 * setAction commits, and the destructor rolls back what was not committed. open_ means that no
 * commit was asked for yet, begun_ that BeginTrans succeeded. CommitTrans or Rollback runs only
 * when both hold and the workspace still exists.
 */
#include "framework/db/clsDBTransaction.h"
#include "framework/core/FrameworkState.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/Workspace.h"
#include "platform/runtime/RuntimeError.h"

clsDBTransaction::clsDBTransaction()
{
    const auto db = FrameworkState::instance().TheDatabase;
    begin(db ? db->Wsp : nullptr);
}

clsDBTransaction::clsDBTransaction(const std::shared_ptr<dao::Workspace>& workspace)
{
    begin(workspace);
}

void clsDBTransaction::begin(const std::shared_ptr<dao::Workspace>& workspace)
{
    workspace_ = workspace;
    if (workspace)
        begun_ = rt::tryRun([&] { workspace->BeginTrans(); });
}

clsDBTransaction::~clsDBTransaction()
{
    if (!open_)
        return;
    open_ = false;
    if (!begun_)
        return;
    try {
        if (const auto ws = workspace_.lock())
            ws->Rollback();
    } catch (...) {
        // Rolling back never fails.
    }
}

void clsDBTransaction::setAction(const QString& text)
{
    if (text.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
        rt::raise(9090, QStringLiteral("clsDBTransaction::QX_ITracer_Action"), QStringLiteral("Invalid action: ") + text);
    if (!open_)
        return;
    // Cleared before the commit is tried, so a second COMMIT returns above and the destructor does
    // nothing, even when CommitTrans raises.
    open_ = false;
    if (!begun_)
        return;
    if (const auto ws = workspace_.lock())
        ws->CommitTrans();
}

const rt::MemberTable* clsDBTransaction::memberTable() const
{
    // Built once and shared by all instances.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using T = clsDBTransaction;
        t.property<T>(QStringLiteral("Action"), [](T& self) { return rt::Variant(self.Action()); },
                      [](T& self, const rt::Variant& v) { self.setAction(v.toString()); });
        return t;
    }();
    return &table;
}
