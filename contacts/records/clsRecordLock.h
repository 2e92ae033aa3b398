// An advisory edit lock on one business row, kept as a row of the system table ZuRez_RecordLocks
// (entity, key, user, station, expiry). A database file has no row locks, and a write transaction held
// open while a user types would stop every other station, so the lock is a row written and removed in
// short transactions of their own. A lock of another program that has not expired makes the record
// read-only there; an expired one (its program ended without releasing it) is taken over. While held,
// the lock is renewed every RenewMinutes by a timer of the event loop.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

class QTimer;
namespace dao {
class Database;
}

namespace Clientbook {

class clsRecordLock : public rt::Object {
public:
    static constexpr const char* TableName = "ZuRez_RecordLocks";
    static constexpr int ExpiryMinutes = 30;
    static constexpr int RenewMinutes = 10;

    clsRecordLock();
    ~clsRecordLock() override;  // releases a held lock, errors ignored
    static std::shared_ptr<clsRecordLock> create() { return std::make_shared<clsRecordLock>(); }

    // This running program: the host name and the process number (two programs of one user on one
    // computer are two stations).
    static QString ThisStation();

    // Takes the lock of the row (entity, key) for the user; true when this program holds it now
    // (it was free, expired, or already its own), false when another program holds a live lock.
    // A held lock of another row is released first. Raises the database's errors (a database without
    // the lock table among them).
    bool Acquire(const QString& entity, const QString& key, const QString& user);
    // Removes the held lock; nothing when none is held. Errors ignored.
    void Release();
    // Moves the held lock's expiry on; false when the row is no longer this program's.
    bool Renew();

    bool Held() const { return held_; }
    const QString& Entity() const { return entity_; }
    const QString& Key() const { return key_; }

    // Whether the open database has the lock table.
    static bool Available();

    QString className() const override { return QStringLiteral("clsRecordLock"); }

private:
    void writeInTransaction(const std::shared_ptr<dao::Database>& db, const std::function<void()>& work);
    QString whereRow() const;
    QString whereMine() const;
    void startRenewal();
    void stopRenewal();

    QString entity_, key_, user_;
    bool held_ = false;
    QTimer* timer_ = nullptr;  // owned; only while held
};

}  // namespace Clientbook
