// The database password the launcher hands to the shell: only the user's own setting, never one of the
// program's.
#include "shell/launcher/modMain.h"

#include <QHash>
#include <gtest/gtest.h>

TEST(LauncherPassword, OnlyTheSettingIsPassedAndNothingWithoutIt)
{
    const QHash<QString, QString> none;
    EXPECT_EQ(modMain::DatabasePassword([&](const QString& key) { return none.value(key); }), QString());
    const QHash<QString, QString> set{{"DatabasePassword", " s3 cret"}};
    EXPECT_EQ(modMain::DatabasePassword([&](const QString& key) { return set.value(key); }), " s3 cret");
}
