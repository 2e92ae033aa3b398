// Two programs adding customers to one database file at once, each opening it as the program does:
// this test program started twice more as stations. Keys must be distinct, in each station's series,
// EntityMaxId must end at the highest key, and no station may give up on the lock.
#include "contacts/ContactsFixture.h"
#include "contacts/records/clsObjGeneral.h"
#include "dao/StationProcess.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RecordSet.h"
#include "platform/dao/Database.h"
#include <cstdio>

namespace {

using Clientbook::clsObjGeneral;

class ContactsRecordsStations : public ContactsFixture {};

// One station: opens the shared file through the session, takes its station numbers, waits for the
// start signal and adds N customers named "<id>-<n>" through the record editor.
TEST_F(ContactsRecordsStations, Adder)
{
    // This test is also part of an ordinary run, where no parent has given it a station role, and
    // then it skips itself.
    if (!stations::isStation("ContactsRecordsStations.Adder"))
        GTEST_SKIP() << "a station of the two-program key test";
    const QString dir = stations::arg("DIR");
    const QString name = stations::arg("NAME");
    host.messageBox->prompts.clear();
    session->OpenSession(stations::arg("DB"));
    ASSERT_TRUE(exec("NullOp"));
    // The numbers are set after start-up and in this process alone. They choose the key series
    // that the editor allocates from.
    state().StationCount = std::int16_t(stations::arg("COUNT").toInt());
    state().StationId = std::int16_t(stations::arg("ID").toInt());
    // The mark is set once opening and start-up are done, so their varying time does not spread
    // the stations out. Both then begin adding at the same signal.
    stations::mark(dir, "ready-" + name);
    ASSERT_TRUE(stations::waitFor(dir, "go"));
    const int n = stations::arg("N").toInt();
    auto ed = clsObjGeneral::create();
    ed->setEntName("Customer");
    auto rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    // The condition 1=0 returns the columns without rows, which is all the editor needs for
    // adding.
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM Customer WHERE 1=0", dao::dbOpenSnapshot));
    ed->Bind(nullptr, nullptr, rs);
    int failures = 0;
    for (int i = 1; i <= n; ++i) {
        ed->AddNew(nullptr);
        ed->Fields()->item("Customer_Name")->setValue(rt::Variant(name + "-" + QString::number(i)));
        // A failed Update is counted and printed but does not end the loop, so the parent gets the
        // full number of failures and their texts.
        const auto error = dbtest::raisedBy([&] { ed->Update(); });
        if (error.number != 0) {
            ++failures;
            std::printf("error %d %s\n", error.number, error.description.toUtf8().constData());
        }
    }
    // The parent looks for this line in the output by its first word, so the wording must match
    // the name it asks for.
    std::printf("failures %d\n", failures);
    std::fflush(stdout);
    EXPECT_EQ(failures, 0);
}

TEST_F(ContactsRecordsStations, TwoProgramsAddingAtOnceGetDistinctKeysInTheirSeries)
{
    // A started station has a role. Skipping here keeps it from starting stations of its own.
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    const QString path = openCopy("stations.mdb");
    // The parent gives up its session on the file, so that the two stations are the ones competing
    // for the lock.
    session->CloseSession();
    constexpr int perStation = 500;
    struct Round {
        const char* name;
        // In the first round both stations are number 0 of 1 and compete for the same series. In
        // the second they are 0 and 1 of 2 and should take even and odd keys.
        int count, idA, idB;
    } const rounds[] = {{"same station", 1, 0, 0}, {"stations 0 and 1 of 2", 2, 0, 1}};
    int roundNo = 0;
    for (const Round& r : rounds) {
        ++roundNo;
        // A new folder for each round, since a "go" left from the first round would release the
        // second before both stations were ready.
        QTemporaryDir markers;
        ASSERT_TRUE(markers.isValid());
        auto start = [&](const QString& name, int id) {
            return stations::start("ContactsRecordsStations.Adder",
                                   {{"DB", path}, {"DIR", markers.path()}, {"NAME", name}, {"COUNT", QString::number(r.count)},
                                    {"ID", QString::number(id)}, {"N", QString::number(perStation)}});
        };
        // The round number is part of the names because the rows of round one stay in the file.
        // R2A counts its own rows and not those of R1A.
        const QString a = QStringLiteral("R%1A").arg(roundNo), b = QStringLiteral("R%1B").arg(roundNo);
        auto pa = start(a, r.idA);
        auto pb = start(b, r.idB);
        ASSERT_TRUE(stations::waitFor(markers.path(), "ready-" + a, 120000)) << r.name;
        ASSERT_TRUE(stations::waitFor(markers.path(), "ready-" + b, 120000)) << r.name;
        stations::mark(markers.path(), "go");
        QString outA, outB;
        EXPECT_TRUE(stations::finish(*pa, &outA, 600000)) << r.name << outA.right(3000).toStdString();
        EXPECT_TRUE(stations::finish(*pb, &outB, 600000)) << r.name << outB.right(3000).toStdString();
        EXPECT_EQ(stations::reported(outA, "failures"), "0") << r.name;
        EXPECT_EQ(stations::reported(outB, "failures"), "0") << r.name << ": no 18400";

        auto db = dao::DBEngine::instance().OpenDatabase(path);
        // Returns -1 when there is no row or no value, which cannot be mistaken for a count.
        auto scalar = [&](const QString& sql) {
            auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
            const rt::Variant v = rs->Eof() ? rt::Variant() : rs->value(0);
            rs->Close();
            return v.isNull() || v.isEmpty() ? -1.0 : v.toDouble();
        };
        for (const auto& [name, id] : {std::pair{a, r.idA}, std::pair{b, r.idB}}) {
            const QString like = "Customer_Name LIKE '" + name + "-*'";
            EXPECT_EQ(scalar("SELECT Count(*) FROM Customer WHERE " + like), perStation) << r.name << " " << name.toStdString();
            // As many distinct keys as rows means that no key was used twice.
            EXPECT_EQ(scalar("SELECT Count(*) FROM (SELECT DISTINCT Customer FROM Customer WHERE " + like + ")"), perStation);
            if (r.count > 1) {
                // For station 1 of 2 this counts the keys whose remainder by 2 is not 1, and there
                // must be none. With one station all keys belong to its series, so the check is
                // left out.
                EXPECT_EQ(scalar("SELECT Count(*) FROM Customer WHERE " + like + " AND Customer Mod " + QString::number(r.count) +
                                 " <> " + QString::number(id)),
                          0)
                    << r.name << ": keys in the station's series";
            }
        }
        EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Customer'"), scalar("SELECT Max(Customer) FROM Customer"))
            << r.name;
        db->Close();
    }
}

}  // namespace
