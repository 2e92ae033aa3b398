// A list printed as a table: its visible columns in the order and widths the window shows (never the
// hidden key column), every row of the list even while the list still reads rows in slices, "Total:"
// rows as they are, repeated group values blank in group columns only, any character of the data as
// typed; a stop ends the table quietly with the rows so far, an error is reported. Every page gets
// the footer and its "Page n of m".
#include "framework/ListEditFixture.h"
#include "print/PrintTestSupport.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/Locale.h"
#include <deque>

namespace {

using Rows = QVector<QVector<rt::Variant>>;

class PrintGridTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
        print = std::make_shared<modPrint>();
    }
    void TearDown() override
    {
        FrameworkState::instance().StartUpLoginName.clear();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CompanyName"), nullptr);
        ListEditFixture::TearDown();
    }
    // The list printed into the document (no preview, no printer).
    const PrintDocument& printList()
    {
        print->PrintControl = grid;
        print->PrintListObject = list;
        print->PrintActiveForm(false, true);
        return print->Document();
    }

    rt::FakeHost host;
    std::shared_ptr<modPrint> print;
};

TEST_F(PrintGridTest, VisibleColumnsTotalsAndGroupValuesPrintAsTheListShowsThem)
{
    list->setTotalsText("(Region)");
    show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"},
         Rows{{"North", "Ashworth", 5}, {"North", "Ashworth", 7}, {"North", QStringLiteral("þorn; sons"), 1},
              {"South", QStringLiteral("ÿes & co"), 12}});
    ASSERT_TRUE(app->errors.isEmpty());
    const QVector<QStringList> shown = cells();  // what the window shows, for comparison

    const auto rows = printedRows(printList());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].header);
    EXPECT_EQ(rows[0].cells, QStringList({"Region", "Customer", "Qty"}));  // the key column never prints
    const auto body = printedBody(print->Document());
    ASSERT_EQ(body.size(), shown.size());
    // The group column blanks a value repeated from the row above; another column does not.
    EXPECT_EQ(body[0], QStringList({"North", "Ashworth", "5"}));
    EXPECT_EQ(body[1], QStringList({"", "Ashworth", "7"}));
    // Characters that once split cells, and a semicolon, print as typed.
    EXPECT_EQ(body[2], QStringList({"", QStringLiteral("þorn; sons"), "1"}));
    // The list's total rows keep their labels ("Total: 3" under the group, the grand total first);
    // the group value after a total prints again.
    int totals = 0;
    for (int r = 0; r < body.size(); ++r) {
        if (body[r].join(QString()).contains("Total:")) {
            ++totals;
            EXPECT_EQ(body[r], shown[r]);
        }
    }
    EXPECT_EQ(totals, 3);
    bool southPrinted = false;
    for (const auto& r : body)
        southPrinted = southPrinted || (r[0] == "South" && r[1] == QStringLiteral("ÿes & co"));
    EXPECT_TRUE(southPrinted);
}

TEST_F(PrintGridTest, ColumnsPrintInTheOrderAndWidthsTheWindowShows)
{
    show("get (Region, City, Customer) by CustId", {"Region", "City", "Customer", "CustId"},
         Rows{{"North", "Leeds", "Ashworth", 11}, {"South", "Bath", "Dunmore", 12}});
    auto& cols = grid->Columns();
    cols.Item(2).setVisible(false);  // City hidden
    cols.Item(3).setWidth(3000);
    cols.Item(1).setWidth(900);
    list->setColumnOrder({3, 1, 2, 4});
    const auto rows = printedRows(printList());
    ASSERT_GE(rows.size(), 3);
    QStringList expectedHeader;
    for (int c : {3, 1, 4})
        if (cols.Item(c).Visible())
            expectedHeader << cols.Item(c).Caption();
    EXPECT_EQ(rows[0].cells, expectedHeader);
    EXPECT_EQ(rows[1].cells.mid(0, 2), QStringList({"Ashworth", "North"}));
    // The widths are the window's.
    int frameRef = -1;
    for (const auto& it : print->Document().PageItems(1))
        if (it.kind == PrintDocument::Item::RowFrame)
            frameRef = it.ref;
    const QVector<double> edges = print->Document().TableEdges(frameRef);
    ASSERT_GE(edges.size(), 3);
    EXPECT_DOUBLE_EQ(edges[1] - edges[0], 3000);
    EXPECT_DOUBLE_EQ(edges[2] - edges[1], 900);
}

TEST_F(PrintGridTest, EveryRowPrintsWhileTheListStillReadsInSlices)
{
    std::deque<std::function<void()>> later;
    KGUI_ListEdit::setDefaultScheduler([&](std::function<void()> f) { later.push_back(std::move(f)); });
    Rows many;
    const int n = int(KGUI_ListEdit::kFirstSlice) + 345;
    for (int i = 1; i <= n; ++i)
        many.push_back({QStringLiteral("C%1").arg(i), i});
    show("get (Customer, Qty) by CustId", {"Customer", "Qty", "CustId"}, many);
    ASSERT_TRUE(list->FillPending());
    const auto body = printedBody(printList());
    ASSERT_FALSE(list->FillPending());
    ASSERT_EQ(body.size(), grid->Rows());
    ASSERT_EQ(body.size(), n + 1);  // and the list's grand total
    EXPECT_EQ(body[n - 1][0], QStringLiteral("C%1").arg(n));
    EXPECT_TRUE(body[n][0].startsWith("Total:"));
    EXPECT_GT(print->Document().PageCount(), 20);
    // The header row heads every page.
    const auto rows = printedRows(print->Document());
    QSet<int> pagesWithHeader;
    for (const auto& r : rows)
        if (r.header)
            pagesWithHeader.insert(r.page);
    EXPECT_EQ(pagesWithHeader.size(), print->Document().PageCount());
}

TEST_F(PrintGridTest, AStopEndsTheTableQuietlyAndAnErrorIsReported)
{
    Rows some;
    for (int i = 1; i <= 40; ++i)
        some.push_back({QStringLiteral("C%1").arg(i), i});
    show("get (Customer, Qty) by CustId", {"Customer", "Qty", "CustId"}, some);

    app->checks = 0;
    app->stopAtCheck = 11;  // the user presses the stop button while rows are added
    const int stoppedRows = int(printedBody(printList()).size());
    EXPECT_GT(stoppedRows, 0);
    EXPECT_LT(stoppedRows, 40);
    EXPECT_TRUE(app->errors.isEmpty());

    // A failure while the rows are added (here at the sixth row's event check).
    app->stopAtCheck = 0;
    app->checks = 0;
    app->onCheck = [](int check) {
        if (check == 7)
            rt::raise(3021, QStringLiteral("Test"), QStringLiteral("No current record"));
    };
    const int failedRows = int(printedBody(printList()).size());
    app->onCheck = nullptr;
    EXPECT_EQ(failedRows, 5);
    ASSERT_EQ(app->errors.size(), 1);
    EXPECT_EQ(app->errors[0], 3021);
    EXPECT_TRUE(app->statuses.contains("Formatting table"));
}

TEST_F(PrintGridTest, EveryPageCarriesTheFooterAndItsPageNumber)
{
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CompanyName"),
                                 KGUI_Application::MakePair(QStringLiteral("CompanyName"), QStringLiteral("Larkspur & Finch")));
    const QString date = rt::Locale::current().formatShortDate(host.clock->current);
    Rows many;
    for (int i = 1; i <= 150; ++i)
        many.push_back({QStringLiteral("C%1").arg(i), i});
    show("get (Customer, Qty) by CustId", {"Customer", "Qty", "CustId"}, many);

    struct Case {
        QString login;
        QString right;
    } cases[] = {
        {"jsmith", "Printed by jsmith on " + date},
        {"", "Printed on " + date},  // no user: "Printed " straight before "on "
    };
    for (const auto& c : cases) {
        FrameworkState::instance().StartUpLoginName = c.login;
        const PrintDocument& doc = printList();
        ASSERT_EQ(doc.PageCount(), 3);
        for (int p = 1; p <= 3; ++p) {
            const QString text = doc.PageText(p);
            EXPECT_TRUE(text.contains("\nLarkspur & Finch\n" + c.right + "\n")) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1 of 3").arg(p))) << text.toStdString();
            EXPECT_EQ(text.count("Page "), 1);
        }
    }
}

}  // namespace
