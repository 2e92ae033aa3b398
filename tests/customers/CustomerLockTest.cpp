// The customer editor's Edit: the row read again as stored now, the list's view-only moves, and the
// advisory edit lock of UseLocking "Yes" (the table ZuRez_RecordLocks): taken at Edit, released by
// Update, Delete, the next Edit and the editor's end; another program's live lock opens the record
// read-only; an expired one is taken over. Two programs on one file: this program started again as a
// station.
#include "contacts/records/clsRecordLock.h"
#include "customers/CustomerEditorFixture.h"
#include "dao/StationProcess.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/expr/OP_Lib.h"
#include <cstdio>

namespace {

using Clientbook::clsEditCustomer;
using Clientbook::clsRecordLock;

// Scenarios on two stored customers. Locks are checked by reading ZuRez_RecordLocks itself as well
// as by asking the editor, so a lock left behind or wrongly removed shows up. Time comes from the
// host's fake clock, which a test moves forward to make a lock expire.
class CustomerLockTest : public CustomerEditorFixture {
protected:
    static QStringList rows()
    {
        // The key counter is raised to 2 together with the two rows, because a new customer gets
        // MaxId + 1; left behind, it would hand out a key already stored.
        return {"INSERT INTO Customer (Customer, Customer_Name, Phone, City) VALUES (1, 'Brook Farm', '111', 'Larkspur'), "
                "(2, 'Elm Stores', '222', 'Ashby')",
                "UPDATE EntityMaxId SET MaxId=2 WHERE Entity='Customer'"};
    }
    void openLocking(const QString& useLocking = QStringLiteral("Yes"))
    {
        // The setting is changed while the database is being set up, before any editor exists. The
        // value is pasted between quotes, so it must not contain one itself.
        open(rows() + QStringList{"UPDATE ZuRez_Parameters SET ParamValue='" + useLocking + "' WHERE ParamName='UseLocking'"});
    }
    // Locks held: "entity/key/user" per row.
    static QStringList locks()
    {
        QStringList out;
        // A row whose Station is this process reads "Customer/1/anne"; any other station adds a
        // suffix, so bob's planted lock reads "Customer/1/bob/elsewhere". Sorting by key keeps the
        // comparison with a fixed list stable.
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Entity, RecKey, UserId, Station FROM ZuRez_RecordLocks ORDER BY RecKey",
                                                               dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext())
            out << r->value(0).toString() + "/" + r->value(1).toString() + "/" + r->value(2).toString() +
                       (r->value(3).toString() == clsRecordLock::ThisStation() ? "" : "/elsewhere");
        return out;
    }
    static bool anyUpdateable(const std::shared_ptr<clsEditCustomer>& ed)
    {
        // Fields are numbered from 1, so Count itself is a valid index. A false result means the
        // whole record is read-only, not just its key.
        for (int i = 1; i <= ed->Fields()->Count(); ++i)
            if (ed->Fields()->item(i)->isUpdateable())
                return true;
        return false;
    }
    // A lock of another program, expiring minutes from the fake clock's now.
    void plantLock(const QString& key, double minutes)
    {
        // Times are serial day numbers, and a day has 1440 minutes: 12 minutes adds about 0.0083,
        // and -1 gives a lock that has already run out.
        const double serial = host.clock->current.serial + minutes / 1440.0;
        run("INSERT INTO ZuRez_RecordLocks (Entity, RecKey, UserId, Station, Expires) VALUES ('Customer', '" + key +
            "', 'bob', 'other-host:4242', " + OP_Lib::OP_WrapForSQL(25, rt::Variant::date(serial)) + ")");
    }
};

TEST_F(CustomerLockTest, EditShowsTheRowAsStoredNowAndSavesOverIt)
{
    open(rows());
    auto ed = editor("Customer", " WHERE Customer=1");
    run("UPDATE Customer SET Phone='999', City='Ashby' WHERE Customer=1");  // another station, after the list was read
    ed->Edit();
    EXPECT_EQ(text(ed, "Phone"), "999");
    EXPECT_EQ(text(ed, "City"), "Ashby");
    type(ed, "Phone", "123");
    EXPECT_EQ(dbtest::raisedBy([&] { ed->Update(); }).number, 0) << "the shown row is the stored one: no conflict";
    // Only Phone was typed. Ashby, written by the other station, must survive the save; writing
    // back the Larkspur that was read first would undo that change.
    EXPECT_EQ(scalar("SELECT Phone || '/' || City FROM Customer WHERE Customer=1").toString(), "123/Ashby");
}

TEST_F(CustomerLockTest, AMemberTheStoredRowLacksKeepsItsValue)
{
    open(rows());
    auto ed = Clientbook::clsEditCustomer::create();
    ed->entName = "Customer";
    auto set = QX_RecordSet::create();
    set->setUseDictionary(true);
    // Remark is a constant made by this select and is no column of Customer, so the row that Edit
    // reads again has no value for it. The editor has to keep "shown" instead of blanking the
    // member.
    set->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer.*, 'shown' AS Remark FROM Customer WHERE Customer=1",
                                                          dao::dbOpenSnapshot));
    ed->Bind(nullptr, nullptr, set);
    ed->Edit();
    EXPECT_EQ(text(ed, "Remark"), "shown");
    EXPECT_EQ(text(ed, "Customer_Name"), "Brook Farm");
}

TEST_F(CustomerLockTest, AListMovingThroughRowsOnlyToShowThemLocksNothing)
{
    openLocking();
    auto ed = editor("Customer", " WHERE Customer=1");
    run("UPDATE Customer SET Phone='999' WHERE Customer=1");
    // While this global names the editor, its Edit only displays: it takes the row from the
    // recordset already read and leaves the lock table alone.
    QX_LibGlobals2::QX_SetGlobal("AppObj_ViewOnly", ed);
    ed->Edit();
    QX_LibGlobals2::QX_SetGlobal("AppObj_ViewOnly", nullptr);
    EXPECT_EQ(text(ed, "Phone"), "111") << "the list's row, not read again";
    EXPECT_TRUE(locks().isEmpty());
    // With the global cleared, the same call on the same row is a real edit: it fetches the stored
    // 999 and takes the lock.
    ed->Edit();
    EXPECT_EQ(text(ed, "Phone"), "999");
    EXPECT_EQ(locks(), QStringList({"Customer/1/anne"}));
}

TEST_F(CustomerLockTest, TheLockIsHeldWhileEditingAndReleasedByEachWayOfEnding)
{
    struct Case {
        const char* name;
        // Run while the editor holds customer 2. The callback for the editor's end receives its
        // own copy of the pointer, so resetting it does not yet destroy the editor.
        std::function<void(const std::shared_ptr<clsEditCustomer>&)> end;
    };
    const Case cases[] = {
        {"Update", [](const auto& ed) { ed->Update(); }},
        {"Delete", [](const auto& ed) { ed->Delete(); }},
        {"AddNew", [](const auto& ed) { ed->AddNew(nullptr); }},
        {"the editor's end", [](auto ed) { ed.reset(); }},
    };
    for (const Case& c : cases) {
        openLocking();
        {
            // The inner block limits the editor's life: the locks are counted after it closes,
            // when the last pointer held here is gone.
            auto ed = editor("Customer", " WHERE Customer IN (1, 2) ORDER BY Customer");
            ed->Edit();
            EXPECT_EQ(locks(), QStringList({"Customer/1/anne"})) << c.name;
            EXPECT_FALSE(ed->LockedByOther());
            EXPECT_TRUE(member(ed, "Customer_Name")->isUpdateable());
            EXPECT_FALSE(member(ed, "Customer")->isUpdateable()) << "the key stays protected";
            // Moves the recordset under the editor just made; ORDER BY Customer makes the next row
            // customer 2.
            sets.back()->MoveNext();
            ed->Edit();
            EXPECT_EQ(locks(), QStringList({"Customer/2/anne"})) << c.name << ": the next Edit lets the first go";
            c.end(ed);
        }
        sets.clear();
        EXPECT_TRUE(locks().isEmpty()) << c.name << ": " << locks().join(",").toStdString();
        session->CloseSession();
    }
}

TEST_F(CustomerLockTest, AnotherProgramsLiveLockOpensTheRecordReadOnlyAndAnExpiredOneIsTakenOver)
{
    struct Case {
        const char* name;
        // Zero is the boundary: a lock whose expiry equals the clock's present time already counts
        // as expired and may be taken over.
        double minutes;  // the planted lock expires this far from now
        bool readOnly;
        const char* after;
    } const cases[] = {
        {"live lock of another program", 12, true, "Customer/1/bob/elsewhere"},
        {"expired lock of a program that ended", -1, false, "Customer/1/anne"},
        {"expiring this minute", 0, false, "Customer/1/anne"},
    };
    for (const Case& c : cases) {
        openLocking();
        plantLock("1", c.minutes);
        // Emptied so that the check below sees only prompts raised by this round's editor.
        host.messageBox->prompts.clear();
        auto ed = editor("Customer", " WHERE Customer=1");
        ed->Edit();
        EXPECT_EQ(ed->LockedByOther(), c.readOnly) << c.name;
        EXPECT_EQ(anyUpdateable(ed), !c.readOnly) << c.name;
        EXPECT_EQ(text(ed, "Customer_Name"), "Brook Farm") << c.name << ": shown all the same";
        EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << c.name << ": no message";
        EXPECT_EQ(locks(), QStringList({QLatin1String(c.after)})) << c.name;
        ed.reset();
        sets.clear();
        // In the live case bob's row is the one left. In the other two the takeover had replaced
        // it with anne's, which goes with the editor, leaving none.
        EXPECT_EQ(locks().size(), c.readOnly ? 1 : 0) << c.name << ": another program's lock is not ours to remove";
        session->CloseSession();
    }
}

TEST_F(CustomerLockTest, WithoutUseLockingNothingIsLocked)
{
    for (const char* value : {"No", "", "yes"}) {
        openLocking(value);
        // A live lock is planted for each setting: with locking off it must be ignored and Phone
        // stays editable, with locking on it makes the record read-only.
        plantLock("1", 12);
        auto ed = editor("Customer", " WHERE Customer=1");
        ed->Edit();
        const bool locking = QLatin1String(value) == QLatin1String("yes");
        EXPECT_EQ(ed->LockedByOther(), locking) << value << ": \"Yes\" in any case locks";
        EXPECT_EQ(member(ed, "Phone")->isUpdateable(), !locking) << value;
        session->CloseSession();
    }
}

TEST_F(CustomerLockTest, ARenewedLockMovesItsExpiryOn)
{
    openLocking();
    clsRecordLock lock;
    ASSERT_TRUE(lock.Acquire("Customer", "1", "anne"));
    const double first = scalar("SELECT Expires FROM ZuRez_RecordLocks").toDate().serial;
    // A lock lasts 30 minutes from the moment it is taken; the tolerance is one second, 1/86400 of
    // a day.
    EXPECT_NEAR(first, host.clock->current.serial + 30.0 / 1440, 1.0 / 86400);
    host.clock->current.serial += 20.0 / 1440;
    EXPECT_TRUE(lock.Renew());
    // Renewal counts from the present, not from the old expiry: 20 minutes later the new end is 20
    // minutes further on, that is 30 minutes from now, not 60 minutes after the lock was taken.
    EXPECT_NEAR(scalar("SELECT Expires FROM ZuRez_RecordLocks").toDate().serial, first + 20.0 / 1440, 1.0 / 86400);
    // Taken over by another program after expiring: the renewal finds it gone and lets it be.
    run("UPDATE ZuRez_RecordLocks SET Station='other-host:1'");
    EXPECT_FALSE(lock.Renew());
    EXPECT_FALSE(lock.Held());
    // The row still names anne and only its Station differs, so releasing must go by the station.
    // Having lost the lock, this call must leave the row in place.
    lock.Release();
    EXPECT_EQ(locks(), QStringList({"Customer/1/anne/elsewhere"}));
}

// ---- Two programs ------------------------------------------------------------------------------------

// The first program: edits customer 1 and holds it until told to save, then saves and waits; or, as a
// program that crashes, takes the lock and ends without releasing it.
TEST_F(CustomerLockTest, Holder)
{
    // In an ordinary run this test skips itself; it does its work only in the process started by
    // TwoProgramsEditingOneCustomer.
    if (!stations::isStation("CustomerLockTest.Holder"))
        GTEST_SKIP() << "a station of the two-program lock test";
    const QString dir = stations::arg("DIR");
    session->OpenSession(stations::arg("DB"));
    ASSERT_TRUE(exec("NullOp"));
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "holder"));
    auto ed = editor("Customer", " WHERE Customer=1");
    ed->Edit();
    std::printf("lockedByOther %d\n", ed->LockedByOther() ? 1 : 0);
    // Flushed at once, since the exit below does not write out buffered output.
    std::fflush(stdout);
    stations::mark(dir, "locked");
    if (stations::arg("CRASH") == "1")
        std::_Exit(0);
    ASSERT_TRUE(stations::waitFor(dir, "save", 120000));
    type(ed, "Phone", "from the holder");
    const auto error = dbtest::raisedBy([&] { ed->Update(); });
    std::printf("update %d\n", error.number);
    std::fflush(stdout);
    stations::mark(dir, "saved");
    // The process stays alive until the other side has finished, so the lock the second program
    // then gets was freed by the Update, not by this program ending.
    ASSERT_TRUE(stations::waitFor(dir, "done", 120000));
}

// Marker files set the order of the two processes: the holder reports "locked", this side answers
// "save", the holder reports "saved", and this side ends with "done". Each waits for the other's
// marker before touching the record again.
TEST_F(CustomerLockTest, TwoProgramsEditingOneCustomer)
{
    // A process that is itself a station must not start further ones.
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    openLocking();
    const QString path = dbPath;
    // Closed here so that each part below opens the file afresh, after the holder has its lock.
    session->CloseSession();

    // The second program opens the record read-only while the first edits it; once the first has saved,
    // the second edits it and sees the first's change.
    {
        QTemporaryDir markers;
        auto holder = stations::start("CustomerLockTest.Holder", {{"DB", path}, {"DIR", markers.path()}});
        if (!stations::waitFor(markers.path(), "locked", 120000)) {
            QString out;
            stations::finish(*holder, &out, 1000);
            FAIL() << out.right(3000).toStdString();
        }
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
        auto ed = editor("Customer", " WHERE Customer=1");
        ed->Edit();
        EXPECT_TRUE(ed->LockedByOther());
        EXPECT_FALSE(member(ed, "Phone")->isUpdateable());
        EXPECT_EQ(locks(), QStringList({"Customer/1/holder/elsewhere"}));
        stations::mark(markers.path(), "save");
        ASSERT_TRUE(stations::waitFor(markers.path(), "saved", 120000));
        // The same editor is used again: a refused Edit is not final, and this one reads the row
        // anew and takes the freed lock.
        ed->Edit();
        EXPECT_FALSE(ed->LockedByOther());
        EXPECT_TRUE(member(ed, "Phone")->isUpdateable());
        EXPECT_EQ(text(ed, "Phone"), "from the holder");
        type(ed, "Phone", "from the second");
        EXPECT_EQ(dbtest::raisedBy([&] { ed->Update(); }).number, 0);
        stations::mark(markers.path(), "done");
        QString out;
        EXPECT_TRUE(stations::finish(*holder, &out, 120000)) << out.right(3000).toStdString();
        EXPECT_EQ(stations::reported(out, "lockedByOther"), "0");
        EXPECT_EQ(stations::reported(out, "update"), "0");
        EXPECT_EQ(scalar("SELECT Phone FROM Customer WHERE Customer=1").toString(), "from the second");
        EXPECT_TRUE(locks().isEmpty());
        ed.reset();
        sets.clear();
        session->CloseSession();
    }
    // A program that ended without releasing its lock: live for its half hour, then taken over.
    {
        QTemporaryDir markers;
        auto holder = stations::start("CustomerLockTest.Holder", {{"DB", path}, {"DIR", markers.path()}, {"CRASH", "1"}});
        ASSERT_TRUE(stations::waitFor(markers.path(), "locked", 120000));
        QString out;
        // Waits for the holder to end, so the lock met below belongs to a program no longer
        // running.
        stations::finish(*holder, &out, 120000);
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
        auto ed = editor("Customer", " WHERE Customer=1");
        ed->Edit();
        EXPECT_TRUE(ed->LockedByOther()) << "not yet expired";
        // One minute past the 30 a lock lasts.
        host.clock->current.serial += 31.0 / 1440;
        ed->Edit();
        EXPECT_FALSE(ed->LockedByOther()) << "expired: taken over";
        EXPECT_EQ(locks(), QStringList({"Customer/1/anne"}));
        ed->Update();
        EXPECT_TRUE(locks().isEmpty());
    }
}

}  // namespace
