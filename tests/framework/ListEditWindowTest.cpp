// A list window on screen (offscreen platform): the Qt grid over the list view draws only the rows in
// view, shows subtotals and repeats in their styles, and answers as a results window through its
// handle. The picture of the window is left in the temp folder.
#include "framework/ListEditFixture.h"
#include "datalib/engine/QX_RSEdit.h"
#include "framework/views/KGUI_ListWindow.h"
#include "framework/views/frmResults.h"
#include <QLabel>
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QThread>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <iostream>

namespace {

using Rows = QVector<QVector<rt::Variant>>;

class ListEditWindowTest : public ListEditFixture {
protected:
    static Rows fixtureRows()
    {
        struct R {
            const char* region;
            const char* city;
            const char* customer;
            int qty;
            double amount;
        } data[] = {
            {"East", "Cambridge", "Fenwick Supplies", 4, 120.5},   {"East", "Cambridge", "Granger & Co", 9, 310.0},
            {"East", "Norwich", "Hartley Tools", 2, 64.0},          {"North", "Leeds", "Ashworth & Sons", 5, 150.0},
            {"North", "Leeds", "Bolton Bolt Co.", 7, 210.0},        {"North", "York", "Carter Ltd", 7, 199.99},
            {"North", "York", "Durham Fixings", 1, 30.0},           {"South", "Bath", "Dunmore Trading", 12, 480.0},
            {"South", "Bath", "Ellis Hardware", 3, 90.0},           {"South", "Exeter", "Foster Brothers", 6, 175.25},
            {"West", "Bristol", "Gale Engineering", 8, 260.0},      {"West", "Bristol", "Hughes Plumbing", 2, 58.0},
            {"West", "Gloucester", "Ives Timber", 10, 395.0},
        };
        Rows rows;
        for (const auto& r : data)
            rows.push_back({r.region, r.city, r.customer, r.qty, r.amount});
        return rows;
    }
};

TEST_F(ListEditWindowTest, ScreenshotOfAListWithSubtotals)
{
    auto handle = KGUI_ListWindow::create();
    frmResults* form = handle->form();
    ASSERT_TRUE(form);
    const auto listView = handle->list();
    listView->setRecordSetOpener(opener());
    listView->setTotalsText("(Region)");
    handle->setTitleStr("Sales by region and city");
    form->resize(620, 420);

    columns = {"Region", "City", "Customer", "Qty", "Amount"};
    rows = fixtureRows();
    rt::CallByName(handle, "TitleStr", rt::CallType::Let, {rt::Variant("Sales by region and city")});
    handle->Show(enquiry("get (Customer, Qty, Amount) by (Region, City)"));
    handle->Show();
    QApplication::processEvents();

    EXPECT_TRUE(handle->Visible());
    // The caption is the title with the enquiry's filter and grouping, cut to 50 characters.
    EXPECT_EQ(handle->Caption(), form->Title->text().left(50));
    EXPECT_TRUE(handle->Caption().startsWith("Sales by region and city by "));
    EXPECT_EQ(handle->ctlObject(), listView);
    EXPECT_EQ(KGUI_Interface::instance().HandleFor(form), handle);
    ASSERT_TRUE(handle->descript());
    EXPECT_EQ(app->errors, QVector<int>());

    SSDBGridWidget* grid = form->Grid();
    // The grid fills from the event loop: a loaded machine needs more than one round of it.
    for (int i = 0; i < 250 && grid->model()->rowCount() < 18; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    ASSERT_EQ(grid->model()->rowCount(), 18);
    grid->grid()->Columns().Item(3).setWidth(2100);  // as a user widens the customers' column
    QApplication::processEvents();
    auto cell = [&](int row, int col) { return grid->model()->index(row, col).data().toString(); };
    EXPECT_EQ(cell(0, 1), "East");
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(3, 2), "Total: 3");
    EXPECT_EQ(cell(3, 4), "15");
    EXPECT_EQ(cell(17, 1), "Total: 13");
    EXPECT_EQ(cell(17, 4), "76");

    // The picture: the subtotal row is bold on yellow from its label on, repeats are button-coloured.
    const QImage image = form->grab().toImage();
    const QString path = QDir::temp().filePath("list-window.png");
    ASSERT_TRUE(image.save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
    auto pixelIn = [&](int row, int col) {
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        const QPoint p = grid->viewport()->mapTo(form, QPoint(r.right() - 3, r.top() + 2));
        return image.pixelColor(p);
    };
    EXPECT_EQ(pixelIn(3, 3), QColor(255, 255, 0));
    EXPECT_EQ(pixelIn(3, 2), QColor(255, 255, 0));
    EXPECT_EQ(pixelIn(1, 1), grid->palette().color(QPalette::Button));
    EXPECT_NE(pixelIn(0, 1), QColor(255, 255, 0));

    // Only the rows in view were drawn.
    EXPECT_LE(grid->control().rowsDrawnCount(), 18);
    form->close();
}

TEST_F(ListEditWindowTest, ALongListDrawsOnlyWhatIsInView)
{
    frmResults form;
    form.ctlObject()->setRecordSetOpener(opener());
    form.resize(500, 300);
    columns = {"Customer", "Qty"};
    for (int i = 1; i <= 50000; ++i)
        rows.push_back({QStringLiteral("Customer %1").arg(i), i % 10});
    form.ShowEnquiry(enquiry("get (Customer, Qty)"));
    form.show();
    QApplication::processEvents();
    form.ctlObject()->CompleteFill();
    QApplication::processEvents();
    SSDBGridControl& control = form.Grid()->control();
    EXPECT_EQ(control.Rows(), 50001);
    EXPECT_LT(control.rowsDrawnCount(), 60);
    form.Grid()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(form.Grid()->model()->index(50000, 1).data().toString(), "Total: 50000");
    EXPECT_LT(control.rowsDrawnCount(), 120);
}

}  // namespace
