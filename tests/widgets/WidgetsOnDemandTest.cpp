// Qt Charts, Qt Print Support and Qt Serial Port are used only by the widgets library opened on
// first use: the widgets library, which every start loads, neither links nor calls them, and calls
// the opened library's entries only through its handle (a direct call would link it at start).
#include "office/UndefinedSymbols.h"
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(WidgetsOnDemandTest, TheWidgetsLibraryReachesTheModulesOnlyThroughTheLibraryOpenedOnFirstUse)
{
    const QString path = testsupport::loadedObjectPath("libwidgets.so");
    ASSERT_FALSE(path.isEmpty()) << "libwidgets.so is not loaded";
    const QStringList undefined = testsupport::undefinedDynamicSymbols(path);
    ASSERT_GT(undefined.size(), 10) << "no dynamic symbols read from " << path.toStdString();
    const QByteArray onDemand = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/widgets_ondemand.so"));
    for (const char* library : {"libQt6Charts.so.6", "libQt6PrintSupport.so.6", "libQt6SerialPort.so.6", onDemand.constData()})
        EXPECT_EQ(testsupport::definedBy(library, undefined).join(u' ').toStdString(), "") << library;
}
