/*
 * Takes, renews and gives back a row lock through short write transactions on the open database.
 * Acquire reads the lock row and writes it in one transaction, then starts a timer whose ticks
 * call Renew; Release, or a Renew that fails, ends the renewal. The members entity_, key_ and
 * user_ feed the SQL conditions, so they must name the locked row before a statement is built. The
 * flag held_ is this object's own record, while the table decides: Renew and Release touch the row
 * just where it still carries this user and station.
 */
#include "contacts/records/clsRecordLock.h"

#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QCoreApplication>
#include <QSysInfo>
#include <QTimer>
#include <chrono>
#include <thread>

namespace Clientbook {

namespace {

const QString kLockSource = QStringLiteral("clsRecordLock::Acquire");

QString lockText(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

double lockNow() { return rt::HostServices::clock().now().serial; }

QString lockDate(double serial) { return OP_Lib::OP_WrapForSQL(25, rt::Variant::date(serial)); }

// A blank or unconvertible expiry gives 0, which lies before the present, so such a row counts as
// expired and can be taken over.
double lockSerial(const rt::Variant& v)
{
    double d = 0;
    rt::tryRun([&] { d = v.isNull() || v.isEmpty() ? 0 : v.toDate().serial; });
    return d;
}

std::shared_ptr<dao::Database> lockDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kLockSource, QStringLiteral("No database is open"));
    return db;
}

}  // namespace

clsRecordLock::clsRecordLock() = default;

// Release returns early when nothing is held, so the timer is stopped here in any case: its
// callback captures this and must not outlive the object.
clsRecordLock::~clsRecordLock()
{
    rt::tryRun([&] { Release(); });
    stopRenewal();
}

QString clsRecordLock::ThisStation()
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
}

bool clsRecordLock::Available()
{
    bool found = false;
    rt::tryRun([&] {
        const auto db = QX_LibGlobals::QX_DB();
        if (!db)
            return;
        // The condition 1=0 fetches no rows, yet opening fails when the table is missing; that
        // error leaves found false.
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + QLatin1String(TableName) + QStringLiteral(" WHERE 1=0"),
                                          dao::dbOpenSnapshot);
        rs->Close();
        found = true;
    });
    return found;
}

QString clsRecordLock::whereRow() const
{
    return QStringLiteral(" WHERE Entity=") + lockText(entity_) + QStringLiteral(" AND RecKey=") + lockText(key_);
}

QString clsRecordLock::whereMine() const
{
    return whereRow() + QStringLiteral(" AND UserId=") + lockText(user_) + QStringLiteral(" AND Station=") +
           lockText(ThisStation());
}

// The work runs in a transaction of its own that holds the file's write lock: the read of the row and
// its write cannot interleave with another station's. A busy file is tried again for about two seconds.
void clsRecordLock::writeInTransaction(const std::shared_ptr<dao::Database>& db, const std::function<void()>& work)
{
    // Just the start of the transaction is tried again, so the work runs at most once. The waits
    // grow from 80 ms to 170 ms, and the twentieth locked attempt raises the error. The calling
    // thread sleeps meanwhile.
    for (int attempt = 1;; ++attempt) {
        try {
            db->BeginTrans(25);
            break;
        } catch (const rt::RuntimeError& e) {
            if (e.number() != dao::errLocked || attempt >= 20)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(75 + 5 * attempt));
    }
    try {
        work();
        db->CommitTrans();
    } catch (...) {
        // An error of the rollback is swallowed so that the caller gets the one that stopped the
        // work.
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
}

bool clsRecordLock::Acquire(const QString& entity, const QString& key, const QString& user)
{
    // This must come before the members change, because Release finds the old row by them.
    if (held_ && (entity_ != entity || key_ != key || user_ != user))
        Release();
    entity_ = entity;
    key_ = key;
    user_ = user;
    const auto db = lockDatabase();
    const QString table = QLatin1String(TableName);
    const QString station = ThisStation();
    bool taken = false;
    writeInTransaction(db, [&] {
        const double now = lockNow();
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT UserId, Station, Expires FROM ") + table + whereRow(),
                                          dao::dbOpenSnapshot);
        const bool exists = !rs->Eof();
        bool free = true;
        if (exists) {
            const bool mine = rs->value(0).toString() == user && rs->value(1).toString() == station;
            // An expiry equal to now already counts as expired.
            const bool expired = lockSerial(rs->value(2)) <= now;
            free = mine || expired;
        }
        rs->Close();
        if (!free)
            return;
        // Date serials count days, so 30 minutes are 30 / 1440, about 0.0208.
        const QString expires = lockDate(now + ExpiryMinutes / (24.0 * 60.0));
        // The update goes by entity and key alone, since the row may still carry the former
        // holder's user and station.
        if (exists)
            db->Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET UserId=") + lockText(user) +
                            QStringLiteral(", Station=") + lockText(station) + QStringLiteral(", Expires=") + expires + whereRow(),
                        dao::dbFailOnError);
        else
            db->Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (Entity, RecKey, UserId, Station, Expires) VALUES (") +
                            lockText(entity) + QStringLiteral(", ") + lockText(key) + QStringLiteral(", ") + lockText(user) +
                            QStringLiteral(", ") + lockText(station) + QStringLiteral(", ") + expires + QLatin1Char(')'),
                        dao::dbFailOnError);
        taken = true;
    });
    held_ = taken;
    if (held_)
        startRenewal();
    return held_;
}

bool clsRecordLock::Renew()
{
    if (!held_)
        return false;
    bool ok = false;
    rt::tryRun([&] {
        const auto db = lockDatabase();
        writeInTransaction(db, [&] {
            db->Execute(QStringLiteral("UPDATE ") + QLatin1String(TableName) + QStringLiteral(" SET Expires=") +
                            lockDate(lockNow() + ExpiryMinutes / (24.0 * 60.0)) + whereMine(),
                        dao::dbFailOnError);
            // No row is affected when another station has taken the lock over or the row is gone.
            ok = db->RecordsAffected() > 0;
        });
    });
    if (!ok) {
        held_ = false;
        stopRenewal();
    }
    return ok;
}

void clsRecordLock::Release()
{
    if (!held_)
        return;
    // The lock counts as given up even if the delete below fails; the row left behind then lapses
    // at its expiry.
    held_ = false;
    stopRenewal();
    rt::tryRun([&] {
        const auto db = lockDatabase();
        writeInTransaction(db, [&] {
            db->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(TableName) + whereMine(), dao::dbFailOnError);
        });
    });
}

void clsRecordLock::startRenewal()
{
    // Without an application object no timer is made, and the lock lapses unless Renew is called
    // directly.
    if (timer_ || !QCoreApplication::instance())
        return;
    timer_ = new QTimer;
    // A lock taken at 12:00 expires at 12:30; the tick at 12:10 moves that to 12:40.
    timer_->setInterval(std::chrono::minutes(RenewMinutes));
    QObject::connect(timer_, &QTimer::timeout, [this] { Renew(); });
    timer_->start();
}

void clsRecordLock::stopRenewal()
{
    delete timer_;
    timer_ = nullptr;
}

}  // namespace Clientbook
