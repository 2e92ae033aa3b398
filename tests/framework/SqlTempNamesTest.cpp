// Names of temporary objects: a connection's suffix is unique even for sessions opened in the same
// second, and the clean-up of a connection recognises only names that carry its own suffix.
#include "framework/FrameworkFakes.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_TempNames.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

rt::DateValue at(int h, int n, int s) { return rt::DateValue{rt::DateSerial(2024, 3, 5).serial + rt::TimeSerial(h, n, s).serial}; }

TEST(SqlTempNamesTest, SuffixesOfTheSameSecondDiffer)
{
    // With the server's session number: 53 is "1H" in base 36.
    EXPECT_EQ(DB_TempNames::ConnectionSuffix(at(14, 30, 5), 53), "_14300500001H");
    EXPECT_NE(DB_TempNames::ConnectionSuffix(at(14, 30, 5), 53), DB_TempNames::ConnectionSuffix(at(14, 30, 5), 54));
    // Without one, a random token.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString suffix = DB_TempNames::ConnectionSuffix(at(9, 0, 0));
        EXPECT_EQ(suffix.size(), 13);
        EXPECT_TRUE(suffix.startsWith(QStringLiteral("_090000")));
        seen.insert(suffix);
    }
    EXPECT_EQ(seen.size(), 200);
    // A name still fits the 30 characters of older servers.
    EXPECT_LE(DB_TempNames::Name(DB_TempNames::viewPrefix(), DB_TempNames::ConnectionSuffix(at(23, 59, 59)), 99999).size(), 30);
}

TEST(SqlTempNamesTest, NamesAndTheirOwners)
{
    const QString own = QStringLiteral("_14300500001H");
    EXPECT_EQ(DB_TempNames::Name(DB_TempNames::tablePrefix(), own, 7), "TEMP_T__14300500001H00007");
    EXPECT_EQ(DB_TempNames::Name(DB_TempNames::viewPrefix(), QString(), 123456), "TEMP_V_123456");
    const std::pair<const char*, bool> cases[] = {
        {"TEMP_T__14300500001H00007", true},
        {"temp_v__14300500001h00001", true},
        {"TEMP_Q__14300500001H00000", true},
        {"TEMP_T__14300500001I00007", false},  // another session of the same second
        {"TEMP_T__14300500001H", false},
        {"TEMP_T__14300500001HX0007", false},
        {"TEMP_T__14300500001H0000A", false},
        {"TEMPXTX_14300500001H00007", false},  // what LIKE's "_" would also find
        {"TEMP_X__14300500001H00007", false},
    };
    for (const auto& [name, belongs] : cases)
        EXPECT_EQ(DB_TempNames::BelongsTo(QString::fromLatin1(name), own), belongs) << name;
}

TEST(SqlTempNamesTest, ListingConditionsPerDialect)
{
    const QString own = QStringLiteral("_14300500001H");
    EXPECT_EQ(DB_TempNames::LikeCondition(DB_Dialect::sqlServer(), QStringLiteral("Table_Name"), DB_TempNames::tablePrefix(), own),
              "Table_Name LIKE 'TEMP[_]T[_][_]14300500001H%'");
    EXPECT_EQ(DB_TempNames::LikeCondition(DB_Dialect::oracle(), QStringLiteral("Table_Name"), DB_TempNames::viewPrefix(), own),
              "Table_Name LIKE 'TEMP\\_V\\_\\_14300500001H%' ESCAPE '\\'");
    EXPECT_EQ(DB_TempNames::LikeCondition(DB_Dialect::access(), QStringLiteral("Name"), DB_TempNames::viewPrefix(), QString()),
              "Name LIKE 'TEMP_V_*'");
}

}  // namespace
