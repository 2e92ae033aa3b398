// The libraries that read and write packages, workbooks and mail are opened on first use, not linked:
// loading the office library, as every start does, brings none of them, and it calls none of their
// functions directly (the calls are listed in ZipCalls.h, XlsxWriterCalls.h and GMimeCalls.h).
#include "office/UndefinedSymbols.h"
#include <gtest/gtest.h>

TEST(FormatLibrariesTest, TheOfficeLibraryNeitherLinksNorCallsThemDirectly)
{
    const QString path = testsupport::loadedObjectPath("liboffice.so");
    ASSERT_FALSE(path.isEmpty()) << "liboffice.so is not loaded";
    const QStringList undefined = testsupport::undefinedDynamicSymbols(path);
    ASSERT_GT(undefined.size(), 10) << "no dynamic symbols read from " << path.toStdString();
    for (const char* lazy : {"libzip.so.4", "libxlsxwriter.so.4", "libgmime-3.0.so.0", "libgobject-2.0.so.0"})
        EXPECT_EQ(testsupport::definedBy(lazy, undefined), QStringList()) << lazy;
}
