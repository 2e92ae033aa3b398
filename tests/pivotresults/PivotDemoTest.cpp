// The pivot window end to end over the demonstration database: a report menu row opens a pivot window
// with the cube of its enquiry (a picture of it is written to the folder named by CB_PIVOT_IMAGES when
// set); a right click and a field of the drill-down menu open a second window for the drill-down
// enquiry; closing the windows leaves no temporary table in the work database.
#include "pivotresults/PivotDemoFixture.h"
#include "detailtabs/Details2Fixture.h"
#include "framework/db/clsDatabase.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmResults2.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/FakeDCube.h"
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

class PivotDemoTest : public pivottest::PivotDemoFixture {
protected:
    // The temporary tables of the work database.
    QStringList tempTables() const
    {
        QStringList names;
        const auto work = FrameworkState::instance().TheDatabase->workDatabase();
        for (const char* master : {"sqlite_master", "sqlite_temp_master"}) {
            auto rs = work->OpenRecordset(QStringLiteral("SELECT name FROM ") + QLatin1String(master) +
                                              QStringLiteral(" WHERE type = 'table'"),
                                          dao::dbOpenSnapshot);
            while (rs && !rs->Eof()) {
                const QString name = rs->Fields()->Item(QStringLiteral("name"))->Value().toString();
                if (name.startsWith(QLatin1String("TEMP_T_"), Qt::CaseInsensitive))
                    names << name;
                rs->MoveNext();
            }
        }
        return names;
    }
    static void shot(QWidget* w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
        if (!folder.isEmpty())
            w->window()->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
    }
};

TEST_F(PivotDemoTest, AReportRowOpensThePivotAndDrillsDown)
{
    ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuPivAvgBySalesperson")));
    settle();
    ASSERT_EQ(pivotWindows().size(), 1);
    frmResults2* form = pivotWindows().first();
    const auto pivot = form->mHandler();
    const auto cube = form->Grid()->cube();
    EXPECT_TRUE(pivot->DataValid);
    EXPECT_TRUE(cube->Visible());
    EXPECT_EQ(pivot->descript()->toString(), "get (Num_Sale, Avg_Sale) @() by (Salesperson, Sale_Date)");
    // The coded salesperson and the date are the rows; the average sale is computed by the cube.
    ASSERT_EQ(cube->RowFields().Count(), 2);
    EXPECT_EQ(cube->RowFields().Item(1).Name(), "DateDiff('d',#01-Jan-1980#,Sale_Date)");
    QStringList calculated;
    for (int i = 0; i < cube->DataFields().Count(); ++i)
        if (cube->DataFields().Item(i).Calculated())
            calculated << cube->DataFields().Item(i).Name() + QLatin1Char('=') + cube->DataFields().Item(i).Caption().trimmed();
    EXPECT_EQ(calculated, QStringList{"(Ttl_Amount/Num_Sale)=Average Sale"});
    // The cube reads the materialised table: the date as a day count, the average's operands.
    EXPECT_EQ(cube->DCRecordSource(), "SELECT Salesperson, DateDiff('d',#01-Jan-1980#,Sale_Date), Ttl_Amount, Num_Sale FROM " +
                                          pivot->Table()->Name());
    EXPECT_GT(cube->RowCount(), 10);
    EXPECT_EQ(cube->RowHeading(1, 0), "ADAQ");
    // The first salesperson's first sale day (the demonstration's dates follow the day it was built).
    const auto first = FrameworkState::instance().TheDatabase->OpenedDatabase()->OpenRecordset(
        QStringLiteral("SELECT MIN(Sale_Date) AS First FROM Sale WHERE Salesperson = 'ADAQ'"), dao::dbOpenSnapshot);
    ASSERT_TRUE(first && !first->Eof());
    const rt::Variant day = first->Fields()->Item(QStringLiteral("First"))->Value();
    const QDate firstDay = day.isDate() ? QDate(1899, 12, 30).addDays(qint64(day.toDate().serial))
                                        : QDate::fromString(day.toString().left(10), Qt::ISODate);
    EXPECT_EQ(cube->RowHeading(2, 0), firstDay.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(form->Title->text(), "Average Sale by Salesperson and Date:  by Salesperson, Sale Date");
    form->window()->resize(1100, 750);
    settle();
    shot(form, QStringLiteral("pivot-window"));

    // A right click on the first cell; the drill-down menu offers the grouping fields, and the user
    // picks Customer.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        QMenu* menu = frmPivotGraphMenus::instance()->Menu_Drill;
        for (QAction* a : menu->actions())
            offered << a->property("Tag").toString();
        for (QAction* a : menu->actions())
            if (a->property("Tag").toString() == QLatin1String("Customer")) {
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
                return;
            }
        menu->close();
    });
    auto* fake = dynamic_cast<DCubeCore*>(cube.get());
    ASSERT_TRUE(fake);
    DCubeHit cell;
    cell.area = dcAreaData;
    cell.row = 0;
    cell.col = 0;
    fake->mouseDown(cell, dcLeftButton, 0);
    const QString selection = pivot->selected()->toString();
    EXPECT_TRUE(selection.startsWith(QLatin1String("Salesperson="))) << selection.toStdString();
    fake->mouseDown(cell, dcRightButton, 0);
    settle();
    EXPECT_TRUE(offered.contains(QStringLiteral("Customer"))) << offered.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Salesperson")));
    ASSERT_EQ(pivotWindows().size(), 2);
    frmResults2* drill = pivotWindows().last();
    // The drill-down enquiry: the selection fixed, grouped by the chosen field in place of the
    // selection's fields.
    EXPECT_EQ(drill->mHandler()->LastConfigured()->toString(),
              QStringLiteral("get (Num_Sale, Avg_Sale) @(") + selection + QStringLiteral(") by (Customer)"));
    EXPECT_TRUE(drill->mHandler()->DataValid);
    shot(drill, QStringLiteral("pivot-drill-down"));

    EXPECT_EQ(tempTables().size(), 2);
    closeAll();
    EXPECT_EQ(tempTables(), QStringList{});
}

}  // namespace

namespace {

class PivotFactoryTest : public details2test::Details2Test {};

TEST_F(PivotFactoryTest, TheFactoryMakesTheHandlerForAPivotControlAndItAnswersByName)
{
    auto cube = FakeDCube::create(QStringLiteral("Grid"));
    for (const char* name : {"KGUI_IShowResults", "KGUI_PivotGraph"}) {
        SCOPED_TRACE(name);
        const rt::ObjectPtr made = app->CreateObject(QString::fromLatin1(name), cube);
        auto handler = std::dynamic_pointer_cast<KGUI_PivotGraph>(made);
        ASSERT_TRUE(handler);
        // Initialise was called by name with the control.
        EXPECT_EQ(handler->Grid, cube);
        EXPECT_FALSE(cube->Visible());
        rt::CallByName(made, QStringLiteral("Show"), rt::CallType::Method,
                       {rt::Variant(std::static_pointer_cast<rt::Object>(
                           enquiry(QStringLiteral("get (Num_Sale) @() by (Salesperson)"))))});
        const rt::Variant shown = rt::CallByName(made, QStringLiteral("descript"), rt::CallType::Get);
        EXPECT_EQ(std::dynamic_pointer_cast<OP_Description>(shown.toObject())->toString(), "get (Num_Sale) @() by (Salesperson)");
        EXPECT_TRUE(rt::CallByName(made, QStringLiteral("DataValid"), rt::CallType::Get).toBool());
        rt::CallByName(made, QStringLiteral("Disconnect"));
        EXPECT_FALSE(handler->Grid);
    }
}

TEST_F(PivotFactoryTest, TheWindowRetitlesWhenTheUserFiltersTheCube)
{
    ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuPivAvgBySalesperson")));
    settle();
    frmResults2* form = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<frmResults2*>(sub->widget()))
            form = w;
    ASSERT_TRUE(form);
    const QString before = form->Title->text();
    DCubeCore& core = form->Grid()->core();
    DCubeField& person = core.RowFields().Item(0);
    QVector<bool> visible(person.ItemCount(), true);
    for (int i = 1; i < visible.size(); ++i)
        visible[i] = false;
    core.showItems(person.Name(), visible);
    settle();
    EXPECT_NE(form->Title->text(), before);
    EXPECT_TRUE(form->mHandler()->descript()->toString().startsWith(QLatin1String("get (Num_Sale, Avg_Sale) @(Salesperson=")))
        << form->mHandler()->descript()->toString().toStdString();
    EXPECT_EQ(form->windowTitle(), form->Title->text().left(50));
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        sub->close();
    settle();
}

}  // namespace
