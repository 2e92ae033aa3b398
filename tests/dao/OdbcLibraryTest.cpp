// The ODBC driver manager is opened on first use, not linked: neither the data library nor the
// framework library (the data source list) calls its functions directly, so loading them at start
// brings neither it nor libltdl (the calls are listed in OdbcCalls.h).
#include "office/UndefinedSymbols.h"
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(OdbcLibraryTest, TheDataAndFrameworkLibrariesNeitherLinkNorCallItDirectly)
{
    const QString dao = testsupport::loadedObjectPath("libdao.so");
    ASSERT_FALSE(dao.isEmpty()) << "libdao.so is not loaded";
    // The framework library is a file of the same folder; its symbol table is read, not loaded.
    for (const QString& path : {dao, QFileInfo(dao).absolutePath() + QStringLiteral("/libOrvo2.so")}) {
        const QStringList undefined = testsupport::undefinedDynamicSymbols(path);
        ASSERT_GT(undefined.size(), 10) << "no dynamic symbols read from " << path.toStdString();
        EXPECT_EQ(testsupport::definedBy("libodbc.so.2", undefined).join(u' ').toStdString(), "") << path.toStdString();
    }
}
