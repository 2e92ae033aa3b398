// A list window on screen (offscreen platform): the user moves, hides and resizes columns and saves the
// layout; a new window of the same title opens the same way and at a size that shows its columns. The
// picture of the reopened window is left in /tmp/layouts.png.
#include "framework/ListEditFixture.h"
#include "framework/views/frmResults.h"
#include "layouts/LayoutsFixture.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QHeaderView>
#include <QImage>

namespace {

class ListWindowLayoutTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        ASSERT_TRUE(profile.copied);
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
        KGUI_ListEdit::setDefaultRecordSetOpener(opener());
        columns = {"Region", "City", "Customer", "Qty", "Amount", "Status", "CustId"};
        struct R {
            const char* region;
            const char* city;
            const char* customer;
            int qty;
            double amount;
            int status;
        } data[] = {
            {"East", "Cambridge", "Fenwick Supplies", 4, 120.5, 1}, {"East", "Norwich", "Hartley Tools", 2, 64.0, 2},
            {"North", "Leeds", "Ashworth & Sons", 5, 150.0, 1},     {"North", "York", "Carter Ltd", 7, 199.99, 3},
            {"South", "Bath", "Dunmore Trading", 12, 480.0, 1},     {"South", "Exeter", "Foster Brothers", 6, 175.25, 2},
            {"West", "Bristol", "Gale Engineering", 8, 260.0, 1},   {"West", "Gloucester", "Ives Timber", 10, 395.0, 3},
        };
        int id = 100;
        for (const auto& r : data)
            rows.push_back({r.region, r.city, r.customer, r.qty, r.amount, r.status, ++id});
    }
    void TearDown() override
    {
        KGUI_ListEdit::setDefaultRecordSetOpener(nullptr);
        ListEditFixture::TearDown();
    }

    std::unique_ptr<frmResults> open()
    {
        auto form = std::make_unique<frmResults>();
        form->setTitleStr(QStringLiteral("Customers by region"));
        form->resize(200, 120);  // as small as a new window opens
        form->show();
        form->ShowEnquiry(enquiry(kEnquiry));
        QApplication::processEvents();
        return form;
    }
    // Logical columns in the order the header shows them, hidden ones left out.
    static QVector<int> shownOrder(const frmResults& form)
    {
        const QHeaderView* header = form.Grid()->horizontalHeader();
        QVector<int> order;
        for (int v = 0; v < header->count(); ++v)
            if (const int logical = header->logicalIndex(v); !header->isSectionHidden(logical))
                order << logical;
        return order;
    }

    static inline const QString kEnquiry =
        QStringLiteral("get (Region, City, Customer, Qty, Amount, Status) by CustId");
    ProfileDb profile;
};

TEST_F(ListWindowLayoutTest, MovedHiddenAndResizedColumnsReopenTheSameWay)
{
    QVector<int> arranged;
    {
        auto form = open();
        QHeaderView* header = form->Grid()->horizontalHeader();
        // Customer dragged to the front, Amount before Qty; City hidden; Customer and Region resized.
        header->moveSection(header->visualIndex(3), 1);
        header->moveSection(header->visualIndex(5), header->visualIndex(4));
        header->resizeSection(3, 190);
        header->resizeSection(1, 60);
        const auto list = form->ctlObject();
        auto grid = list->grid();
        grid->Columns().Item(2).setSelected(true);
        ASSERT_TRUE(list->Execute("Menu_Hide_Field", ""));
        ASSERT_TRUE(list->Execute("Menu_Save_Layout", ""));
        ASSERT_TRUE(app->errors.isEmpty()) << app->lastError.toStdString();
        QApplication::processEvents();
        arranged = shownOrder(*form);
        EXPECT_EQ(arranged, QVector<int>({3, 1, 5, 4, 6, 7}));
        form->close();
    }

    auto form = open();
    const QHeaderView* header = form->Grid()->horizontalHeader();
    EXPECT_EQ(shownOrder(*form), arranged);
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(3), 190);
    EXPECT_EQ(header->sectionSize(1), 60);
    // The window opens wide enough for its columns instead of its small first size.
    EXPECT_GE(form->width(), 190 + 60 + 3 * 80);
    EXPECT_GT(form->height(), 120);

    const QImage picture = form->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral("/tmp/layouts.png")));
}

}  // namespace
