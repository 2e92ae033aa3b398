// The pivot window over the demonstration database, worked as a user works it: a report row opens the
// pivot; the user ranks it, hides a data field, shows the customers' codes and widens a column,
// each through the command road as a menu click travels; "Save Table Settings"; the window closes and
// the same row opens it again arranged the same way (the two pictures are compared, and written to the
// folder named by CB_PIVOT_IMAGES when set). The table view's Print Preview shows the pivot's table.
#include "pivotresults/PivotDemoFixture.h"
#include "detailtabs/Details2Fixture.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults2.h"
#include "framework/views/modPrint.h"
#include "framework/core/KGUI_Dialogs.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintPreview.h"
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class PivotDemoSettingsTest : public pivottest::PivotDemoFixture {
protected:
    void TearDown() override
    {
        closeAll();
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        if (const auto print = modPrint::instance()) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
        }
        PivotDemoFixture::TearDown();
    }
    frmResults2* open() { return openPivot("MnuPivSalesByCustDate"); }
    // A menu item clicked: its name through the framework's command handler.
    static bool click(const char* item)
    {
        return QX_LibGlobals::QX_CommandHandler()->Execute(QString::fromLatin1(item), QString());
    }
    // What the cube shows: headings, cells, the fields' places and widths.
    static QStringList state(DCube& cube)
    {
        QStringList out;
        for (int i = 0; i < cube.Fields().Count(); ++i) {
            DCubeField& f = cube.Fields().Item(i);
            // Ranking matters on row fields only.
            out << QStringLiteral("%1 o%2 p%3 v%4 t%5 r%6")
                       .arg(f.Name())
                       .arg(f.Orientation())
                       .arg(f.position())
                       .arg(f.Visible())
                       .arg(f.Totals())
                       .arg(f.Orientation() == dcRow ? f.RankingMode() : 0);
        }
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
            out << QStringLiteral("col %1 %2 %3").arg(c).arg(cube.ColWidth(c)).arg(cube.ColHeading(1, c));
        for (int r = 0; r < std::min(cube.RowCount(), 12); r = cube.GetNextRow(r))
            out << cube.RowHeading(1, r) + QLatin1Char('|') + cube.CellText(0, r);
        return out;
    }
    static QImage shot(QWidget* w, const QString& name)
    {
        const QImage image = w->grab().toImage();
        const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
        if (!folder.isEmpty())
            image.save(QStringLiteral("%1/%2.png").arg(folder, name));
        return image;
    }
};

TEST_F(PivotDemoSettingsTest, AnArrangedPivotComesBackArrangedAndPrintsItsTable)
{
    frmResults2* form = open();
    ASSERT_TRUE(form);
    DCubeCore& cube = form->Grid()->core();
    const auto pivot = form->mHandler();
    const QStringList initial = state(cube);

    // Rank by the number of sales, hide the amount, show the customers' codes, drag the customer to
    // the pages, widen a column.
    cube.setSelStartCol(0);
    ASSERT_TRUE(click("Menu_Sort_Desc"));
    cube.setSelStartCol(1);
    ASSERT_TRUE(click("Menu_Hide_Field"));
    // The customer's heading: a right click pops the row-field menu up, and "Show Codes" chosen
    // there travels as a command to the pivot.
    DCubeHit heading;
    heading.area = dcAreaRowHeadings;
    heading.field = cube.RowFields().Item(0).Name();
    QStringList offered;
    // The grid recomputes (and lets events through) before the menu opens: wait for it to show.
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QMenu* menu = frmPivotGraphMenus::instance()->Menu_RowFields;
        if (!menu->isVisible())
            return;
        chooser.stop();
        for (QAction* a : menu->actions())
            if (a->isVisible())
                offered << a->objectName() + (a->isEnabled() ? "" : " (greyed)");
        if (QAction* codes = frmPivotGraphMenus::instance()->item(QStringLiteral("Menu_Show_Codes")); codes && codes->isVisible()) {
            menu->setActiveAction(codes);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
            return;
        }
        menu->close();
    });
    chooser.start();
    cube.mouseDown(heading, dcRightButton, 0);
    settle();
    // The customer is coded; its totals would add up the average over dates, which has none by date:
    // they are offered greyed.
    EXPECT_EQ(offered, (QStringList{"Menu_Show_Totals (greyed)", "Menu_Show_Codes"}));
    ASSERT_TRUE(pivot->ShowsCodes(heading.field));
    cube.moveField(heading.field, dcPage, 0);
    settle();
    EXPECT_EQ(pivot->descript()->toString(), "get (Num_Sale, Ttl_Amount, Avg_Sale) @() by (Sale_Date)");
    cube.setColWidth(0, 2600);
    cube.RefreshDisplay();
    settle();
    const QStringList arranged = state(cube);
    ASSERT_NE(arranged, initial);
    ASSERT_TRUE(click("Menu_Save_Settings"));
    // The selection as a new window has it, for the comparison.
    cube.setSelStartCol(0);
    cube.setSelEndCol(0);
    cube.setSelStartRow(0);
    cube.setSelEndRow(0);
    settle();
    const QImage before = shot(form->Grid(), QStringLiteral("pivot-arranged"));

    closeAll();
    form = open();
    ASSERT_TRUE(form);
    EXPECT_EQ(state(form->Grid()->core()), arranged);
    EXPECT_TRUE(form->mHandler()->ShowsCodes(heading.field));
    EXPECT_EQ(form->mHandler()->descript()->toString(), "get (Num_Sale, Ttl_Amount, Avg_Sale) @() by (Sale_Date)");
    const QImage after = shot(form->Grid(), QStringLiteral("pivot-reopened"));
    EXPECT_EQ(before.size(), after.size());
    EXPECT_TRUE(before == after) << "the reopened pivot looks different";

    // Print Preview of the table view: the pivot's table in the preview.
    int shown = 0;
    KGUI_Dialogs::setShower([&](const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr&) {
        EXPECT_TRUE(qobject_cast<frmPrint*>(window->qObject()) && modal);
        ++shown;
    });
    EXPECT_TRUE(form->Execute(QStringLiteral("cmdPrintPreview"), QString()));
    EXPECT_EQ(shown, 1);
    const PrintDocument& doc = modPrint::instance()->Document();
    ASSERT_GE(doc.PageCount(), 1);
    const QString text = doc.PageText(1);
    const QString first = form->Grid()->core().RowHeading(1, 0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(text.contains(first)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Printed "))) << text.toStdString();
    const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
    if (!folder.isEmpty())
        doc.PageImage(1, 96).save(folder + QStringLiteral("/pivot-preview-page.png"));

    // In graph view the graph prints as a picture.
    ASSERT_TRUE(form->Execute(QStringLiteral("cmdGraph"), QString()));
    ASSERT_TRUE(form->mHandler()->GraphView);
    EXPECT_TRUE(form->Execute(QStringLiteral("cmdPrintPreview"), QString()));
    EXPECT_EQ(shown, 2);
    bool picture = false;
    for (const auto& item : modPrint::instance()->Document().PageItems(1))
        picture = picture || item.kind == PrintDocument::Item::Picture;
    EXPECT_TRUE(picture);
}

}  // namespace
