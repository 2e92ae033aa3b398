// A program that ends through exit() with its database still open (as when the display goes away):
// the process's objects of static lifetime let go of the database, its dictionary and its record sets
// in an order that finds everything they reach still standing.
#include "contacts/ContactsFixture.h"
#include "dao/StationProcess.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <cstdlib>

namespace {

class ContactsExit : public ContactsFixture {};

TEST_F(ContactsExit, Station)
{
    if (!stations::isStation("ContactsExit.Station"))
        GTEST_SKIP() << "a station of the exit test";
    openCopy(QStringLiteral("exit.mdb"));
    ASSERT_TRUE(exec("NullOp"));
    // A record set read and closed gives its row blocks back to the thread's pool.
    auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Menus"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    std::fflush(stdout);
    std::exit(0);
}

TEST_F(ContactsExit, EndingThroughExitWithTheDatabaseOpenIsClean)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // What the station still holds on its stack when it calls exit() is no leak of the program's.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    auto p = stations::start(QStringLiteral("ContactsExit.Station"), {});
    qputenv("ASAN_OPTIONS", asan);
    QString output;
    EXPECT_TRUE(stations::finish(*p, &output)) << output.right(4000).toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("AddressSanitizer"))) << output.right(4000).toStdString();
}

}  // namespace
