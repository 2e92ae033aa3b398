// A chart printed as a picture: painted straight into the document (what the user copied stays on the
// clipboard), on a landscape page under the window's title, and the next printout has its own
// orientation back.
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A chart control: a widget that paints a black bar.
class PrintFakeChart : public QWidget {
public:
    PrintFakeChart() { resize(300, 200); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(20, 50, 100, 150), Qt::black);
    }
};

TEST(PrintPictureTest, AChartPrintsAsAPictureOnItsOwnLandscapePage)
{
    rt::FakeHost host;
    host.clipboard->content = "what the user copied";
    PrintFakeChart chart;
    auto control = KGUI_QtWindow::create(&chart);
    control->setTypeName("msChart");
    QWidget window;
    window.setWindowTitle("Sales by region");
    auto print = std::make_shared<modPrint>();
    print->PrintWindow = KGUI_QtWindow::create(&window);
    print->PrintControl = control;
    print->PrintActiveForm(false, true);

    PrintDocument& doc = print->Document();
    EXPECT_EQ(doc.Orientation, PrintDocument::Landscape);
    ASSERT_EQ(doc.PageCount(), 1);
    const PrintDocument::Item* picture = nullptr;
    for (const auto& it : doc.PageItems(1))
        if (it.kind == PrintDocument::Item::Picture)
            picture = &it;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rect, QRectF(3000, 3000, 300 * 15, 200 * 15));
    EXPECT_TRUE(doc.PageText(1).contains("Sales by region"));
    EXPECT_EQ(host.clipboard->content, "what the user copied");
    // The bar is painted where the chart has it, scaled into the rectangle (72 dpi: 20 twips a dot).
    const QImage img = doc.PageImage(1, 72);
    const QPoint inBar((3000 + 70 * 15) / 20, (3000 + 120 * 15) / 20);
    const QPoint beside((3000 + 200 * 15) / 20, (3000 + 120 * 15) / 20);
    EXPECT_LT(qGray(img.pixel(inBar)), 64);
    EXPECT_GT(qGray(img.pixel(beside)), 200);

    // The next printout, a plain window, is on the page set-up the user had.
    print->PrintControl.reset();
    print->PrintActiveForm(false, true);
    EXPECT_EQ(doc.Orientation, PrintDocument::Portrait);
}

}  // namespace
