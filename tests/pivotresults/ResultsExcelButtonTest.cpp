// A list window's Excel button on the demonstration database: one click writes one workbook and
// opens it once (the window answers the command, so the command road does not hand it on to the list
// for a second export).
#include "detailtabs/Details2Fixture.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include <QAbstractButton>
#include <QDir>
#include <QTest>

namespace {

class ResultsExcelButtonTest : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                sub->close();
        settle();
        KGUI_ListExchange::setExportFolder(QString());
        Details2Test::TearDown();
    }
    rt::FakeHost host;
};

TEST_F(ResultsExcelButtonTest, OneClickWritesOneWorkbookAndOpensItOnce)
{
    const QString folder = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    KGUI_ListExchange::setExportFolder(folder);
    ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuRepSalesBySalesperson")));
    settle();
    frmResults* list = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<frmResults*>(sub->widget()))
            list = w;
    ASSERT_TRUE(list);
    screen->show();
    settle();
    QAbstractButton* excel = nullptr;
    for (auto* b : list->picButtonBar->findChildren<QAbstractButton*>())
        if (b->objectName() == QLatin1String("cmdToExcel") && b->isVisible())
            excel = b;
    ASSERT_TRUE(excel) << "the edit menu is in use: the list has an Excel button";
    QTest::mouseClick(excel, Qt::LeftButton);
    settle();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(), 1);
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    EXPECT_TRUE(host.desktopOpen->opened[0].endsWith(QLatin1String(".xlsx")));
}

}  // namespace
