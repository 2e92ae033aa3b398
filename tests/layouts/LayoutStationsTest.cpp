// Stations saving layouts into one profile database at once (this program started again as each
// station): every name gets one row, and the code a station was given is the code every reader finds.
#include "dao/StationProcess.h"
#include "framework/views/KGUI_Layouts.h"
#include "layouts/LayoutsFixture.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include <cstdio>
#include <vector>

namespace {

constexpr int kNames = 200;

QString layoutName(int i) { return QStringLiteral("Layout %1").arg(i, 3, 10, QLatin1Char('0')); }

QString profileIntegrity(const dao::DatabasePtr& db)
{
    auto rs = db->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), dao::dbOpenSnapshot);
    return rs->value(0).toString();
}

bool hasUniqueNameIndex(const dao::DatabasePtr& db)
{
    for (const auto& ix : *db->TableDefs()->Item(QStringLiteral("ZuRez_Templ"))->Indexes())
        if (ix->Unique() && ix->Fields()->Count() == 1 && ix->Fields()->Item(0)->Name() == QLatin1String("Templ_Name"))
            return true;
    return false;
}

// Stations each save all the names, starting at different places so that they meet on the same new
// names; then the profile holds one row per name.
void saveFromStations(ProfileDb& profile, int count)
{
    QTemporaryDir markers;
    ASSERT_TRUE(markers.isValid());
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int s = 0; s < count; ++s)
        savers.push_back(stations::start(QStringLiteral("LayoutStationsStation.Saver"),
                                         {{"DB", profile.path}, {"DIR", markers.path()}, {"FROM", QString::number(s * 7)}}));
    stations::mark(markers.path(), QStringLiteral("go"));
    for (auto& p : savers) {
        QString out;
        ASSERT_TRUE(stations::finish(*p, &out)) << out.toStdString();
        EXPECT_EQ(stations::reported(out, QStringLiteral("saved")), QString::number(kNames)) << out.toStdString();
    }
    EXPECT_EQ(profile.count(QStringLiteral("SELECT Count(*) FROM ZuRez_Templ")), kNames);
    EXPECT_EQ(profile.count(QStringLiteral("SELECT Count(*) FROM (SELECT DISTINCT Templ_Name FROM ZuRez_Templ)")), kNames);
    // Every name's columns sit under the code its row has.
    EXPECT_EQ(profile.count(QStringLiteral("SELECT Count(*) FROM ZuRez_TemplDetails d WHERE NOT EXISTS "
                                           "(SELECT 1 FROM ZuRez_Templ t WHERE t.Templ_Code = d.Templ_Code)")),
              0);
    EXPECT_EQ(profileIntegrity(profile.db), "ok");
}

}  // namespace

// A station: saves every name (the row, and for every tenth its columns), checking that the code it
// was given is the one the name is read back with.
TEST(LayoutStationsStation, Saver)
{
    if (!stations::isStation("LayoutStationsStation.Saver"))
        GTEST_SKIP() << "a station of the layout station tests";
    auto db = dao::DBEngine::instance().OpenDatabase(stations::arg("DB"));
    KGUI_Layouts layouts(db);
    const int from = stations::arg("FROM").toInt();
    ASSERT_TRUE(stations::waitFor(stations::arg("DIR"), QStringLiteral("go")));
    int saved = 0;
    try {
        for (int k = 0; k < kNames; ++k) {
            const QString name = layoutName((from + k) % kNames);
            const long code = layouts.Ensure(name);
            ASSERT_GT(code, 0) << name.toStdString();
            ASSERT_EQ(layouts.Read(name).code, code) << name.toStdString();
            if ((from + k) % 10 == 0) {
                KGUI_Layouts::Column c;
                c.name = QStringLiteral("Customer");
                c.width = 1200;
                layouts.ReplaceColumns(code, {c});
            }
            ++saved;
        }
    } catch (const rt::RuntimeError& e) {
        FAIL() << "after " << saved << ": " << e.number() << " " << e.description().toStdString();
    }
    std::printf("saved %d\n", saved);
    std::fflush(stdout);
    db->Close();
}

TEST(LayoutStationsTest, FourStationsSavingTheSameNamesMakeOneRowPerName)
{
    ProfileDb profile;
    ASSERT_TRUE(profile.copied);
    EXPECT_TRUE(hasUniqueNameIndex(profile.db));
    saveFromStations(profile, 4);
}

// A profile made before names were unique: the stations still make one row per name, and the first
// save adds the unique index.
TEST(LayoutStationsTest, AProfileWithoutTheUniqueIndexGetsIt)
{
    ProfileDb profile;
    ASSERT_TRUE(profile.copied);
    profile.db->Execute(QStringLiteral("DROP INDEX IX_ZuRez_Templ_Templ_Name"));
    profile.db->Execute(QStringLiteral("CREATE INDEX IX_ZuRez_Templ_Templ_Name ON ZuRez_Templ (Templ_Name)"));
    profile.db->TableDefs()->Refresh();
    EXPECT_FALSE(hasUniqueNameIndex(profile.db));
    saveFromStations(profile, 2);
    profile.db->TableDefs()->Refresh();
    EXPECT_TRUE(hasUniqueNameIndex(profile.db));
    // The index refuses a second row of a name, compared without case.
    EXPECT_THROW(profile.db->Execute(QStringLiteral("INSERT INTO ZuRez_Templ (Templ_Name) VALUES ('LAYOUT 001')")),
                 rt::RuntimeError);
}
