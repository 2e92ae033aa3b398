// A transaction whose scope is the object's life: creating it begins a transaction on the workspace of
// the framework's open database, setting Action to "COMMIT" commits it, and releasing it without a
// commit rolls it back. Application code asks the object factory for "DB_Transaction".
#pragma once

#include "datalib/engine/QX_ITracer.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace dao {
class Workspace;
}

class clsDBTransaction : public rt::Object, public QX_ITracer {
public:
    // Begins on the workspace of the session's database (errors ignored: without one there is nothing
    // to begin, and the object only answers to "COMMIT").
    clsDBTransaction();
    explicit clsDBTransaction(const std::shared_ptr<dao::Workspace>& workspace);
    // Rolls back a transaction still open; never fails.
    ~clsDBTransaction() override;
    clsDBTransaction(const clsDBTransaction&) = delete;
    clsDBTransaction& operator=(const clsDBTransaction&) = delete;

    // Always empty.
    QString Action() const override { return QString(); }
    // "COMMIT" (any case) commits once; any other text raises 9090 "Invalid action: " + text.
    void setAction(const QString& text) override;
    bool IsOpen() const { return open_; }

    QString className() const override { return QStringLiteral("clsDBTransaction"); }
    const rt::MemberTable* memberTable() const override;

private:
    void begin(const std::shared_ptr<dao::Workspace>& workspace);

    std::weak_ptr<dao::Workspace> workspace_;
    bool open_ = true;
    bool begun_ = false;  // the workspace did begin it
};
