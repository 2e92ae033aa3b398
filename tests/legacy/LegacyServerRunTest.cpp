// A whole run of the older path on a server's database: the run changes the session's own database
// (no back end is opened), its list table gets its index there, and the run ends with the re-open.
#include "LegacyFixture.h"

namespace legacytest {
namespace {

using LegacyServerRunTest = LegacyTest;

TEST_F(LegacyServerRunTest, TheRunChangesTheSessionsOwnDatabase)
{
    openLegacy();
    const QString first = entityOrder().value(0);
    openAsServer({newField(first, QStringLiteral("LegacyTag"), 2), QStringLiteral("UPDATE SetFields SET Width=70 WHERE Entity='Contact' AND Field='email'")});
    configure();
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(handler->commands, QStringList{QStringLiteral("cmdReopenDatabase|")});
    EXPECT_TRUE(columnsOf(first).contains(QStringLiteral("LegacyTag 10 30")));
    EXPECT_TRUE(columnsOf(QStringLiteral("Contact")).contains(QStringLiteral("email 10 70")));
    EXPECT_EQ(indexesOf(QStringLiteral("Q_ListOf_LegacyTag")), QStringLiteral("ix_Q_ListOf_LegacyTag (LegacyTag)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Title FROM ZuRez_Menus WHERE MenuItem='Maint_LegacyTag'")), QStringLiteral("Maintain LegacyTag"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Category FROM ZuRez_Categories WHERE Field='LegacyTag'")), QStringLiteral("Enquirable"));
}

}  // namespace
}  // namespace legacytest
