// The pivot handler's configuration of the cube from an enquiry over the fixture database: what the
// cube reads (per dialect), the fields it gets and how they are shown, the placeholder and the page
// field of an enquiry without data or group-by items, single-valued group-by fields, dates as day
// counts, captions, calculated items, the lookups and the temporary tables.
#include "pivotresults/PivotResultsFixture.h"
#include "support/QStringPrinter.h"
#include "datalib/expr/OP_Operation.h"

namespace {

using pivotresults::PivotResultsFixture;

class PivotConfigureTest : public PivotResultsFixture {};

TEST(PivotSourceTexts, DatesAndTimesReachTheCubeAsCountsInEachDialect)
{
    const struct {
        const char* dialect;
        int type;
        const char* text;
    } cases[] = {
        {"ACCESS", 8, "DateDiff('d',#01-Jan-1980#,Sold)"},
        {"SQLSRV", 8, "DateDiff(day,'19800101',Sold)"},
        {"ORACLE", 8, "TRUNC(Sold) - DATE '1980-01-01'"},
        {"ACCESS", 22, "DateDiff('s',#00:00:00#,Sold)"},
        {"SQLSRV", 22, "DateDiff(s,'00:00:00',Sold)"},
        {"ORACLE", 22, "((Sold) - TRUNC(Sold)) * 86400"},
        {"ACCESS", 10, "Sold"},
        {"SQLSRV", 7, "Sold"},
        {"ORACLE", 4, "Sold"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KGUI_PivotGraph::CubeSourceExpr(QStringLiteral("Sold"), c.type, QString::fromLatin1(c.dialect)),
                  QString::fromLatin1(c.text))
            << c.dialect << " " << c.type;
}

TEST(PivotSourceTexts, AggregateAndTotalCodes)
{
    const struct {
        const char* method;
        int aggregate, total;
    } cases[] = {{"SUM", 0, 1}, {"sum", 0, 1}, {"AVG", 2, 2}, {"Avg", 2, 2}, {"COUNT", 0, 0}, {"", 0, 0}, {"NONE", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(KGUI_PivotGraph::AggregateCode(QString::fromLatin1(c.method)), c.aggregate) << c.method;
        EXPECT_EQ(KGUI_PivotGraph::TotalCode(QString::fromLatin1(c.method)), c.total) << c.method;
    }
}

TEST_F(PivotConfigureTest, ShowsTheEnquiryAsACubeOverItsTable)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    EXPECT_EQ(grid(), (QStringList{"|  Qty  ", "North/Apples|12", "North/Pears|9", "North/Plums|3", "South/Apples|7"}));
    const QString table = handler->Table()->Name();
    EXPECT_EQ(cube->DCRecordSource(), "SELECT Region, Product, Qty FROM " + table);
    EXPECT_EQ(area(dcRow), (QStringList{"Region", "Product"}));
    EXPECT_EQ(handler->DataFieldList(), QStringList{"Qty"});
    EXPECT_EQ(handler->TemplateKey(), "Qty-Region, Product");
    EXPECT_TRUE(handler->DataValid);
    EXPECT_TRUE(cube->Visible());
    // The connection is compared and set; the rows are read through the session's database.
    EXPECT_EQ(cube->DCConnectType(), dcConnectFile);
    EXPECT_EQ(cube->DCConnect(), "Access");
    EXPECT_EQ(cube->DCOptions(), 256);
    // Without filters or page fields the description is the enquiry as shown.
    EXPECT_EQ(handler->descript(), shownDesc);
}

TEST_F(PivotConfigureTest, EdgesOfTheConfiguration)
{
    const struct {
        const char* what;
        const char* enquiry;
        QStringList grid;
        const char* source;  // the record source after "SELECT "
        QStringList pages;
    } cases[] = {
        // Every output item is a dimension: a placeholder data field "0" captioned "***" counts rows.
        {"placeholder", "get (Customer) @() by (Region)", {"|***", "North/Smith|1", "North/Jones|1", "North/Brown|1", "South/Smith|1"},
         "Region, Customer, 0", {}},
        {"no breakdowns", "get (Qty) @()", {"|  Qty  ", "|31"}, "Null, Qty", {"Null"}},
        // A date dimension reaches the cube as a day count and shows as a date again; day 0 is a
        // date, apart from the sale without one.
        {"dates", "get (Qty) @() by (Sold)", {"|  Qty  ", "|3", "01/01/1980|14", "02/01/1980|14"},
         "DateDiff('d',#01-Jan-1980#,Sold), Qty", {}},
        // The calculated item is computed by the cube from its operands' aggregates (North: the sum
        // of quantities 24 times the average price 2); its hidden operand Price is read once.
        {"calculated item", "get (Qty, SaleValue) @() by (Region)", {"|  Qty       Value    ", "North|24 48", "South|7 21"},
         "Region, Price, Qty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(show(QString::fromLatin1(c.enquiry)), 0);
        EXPECT_EQ(grid(), c.grid);
        EXPECT_EQ(cube->DCRecordSource(), "SELECT " + QString::fromLatin1(c.source) + " FROM " + handler->Table()->Name());
        EXPECT_EQ(area(dcPage), c.pages);
    }
}

TEST_F(PivotConfigureTest, PlaceholderAndPageFieldOfTheEdges)
{
    ASSERT_EQ(show("get (Customer) @() by (Region)"), 0);
    DCubeField& placeholder = cube->Fields().Item(QStringLiteral("0"));
    EXPECT_EQ(placeholder.Caption(), "***");
    EXPECT_EQ(placeholder.AggregateFunc(), dcCount);
    EXPECT_EQ(placeholder.NumberFormat(), "#");
    EXPECT_TRUE(placeholder.Visible());
    ASSERT_EQ(show("get (Qty) @()"), 0);
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Null")).Caption(), "No breakdowns");
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Null")).Orientation(), dcPage);
}

TEST_F(PivotConfigureTest, DayCountsMapBackToDates)
{
    ASSERT_EQ(show("get (Qty) @() by (Sold)"), 0);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    DCubeField& f = cube->Fields().Item(sold);
    ASSERT_EQ(f.ItemCount(), 3);
    EXPECT_TRUE(f.Item(0).Value().isNull());
    EXPECT_EQ(f.Item(1).ValueText(), "0");
    EXPECT_EQ(f.Item(2).ValueText(), "1");
    EXPECT_EQ(f.Item(2).Caption(), "02/01/1980");
    const rt::Variant dayOne = handler->MappedValue(QStringLiteral("Sold"), QStringLiteral("02/01/1980"));
    EXPECT_TRUE(dayOne.isDate());
    EXPECT_EQ(dayOne.toDouble(), 29222.0);
    const rt::Variant dayZero = handler->MappedValue(QStringLiteral("Sold"), QStringLiteral("01/01/1980"));
    EXPECT_TRUE(dayZero.isDate());
    EXPECT_EQ(dayZero.toDouble(), 29221.0);
    EXPECT_EQ(handler->FieldExpr(sold)->toString(), "Sold");
}

TEST_F(PivotConfigureTest, CaptionsAreCentredOverTheFieldWidth)
{
    // "Qty" on a field 8 wide: (8 - 3) / 2 = 2.5 rounds to 2; "Stk" on a field 10 wide: 3.5 rounds to 4.
    ASSERT_EQ(show("get (Qty, Stock) @() by (Region)"), 0);
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Qty")).Caption(), "  Qty  ");
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Stock")).Caption(), "    Stk    ");
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Qty")).Alignment(), 2);
    // A text dimension is left aligned, an entity shows no totals.
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Region")).Alignment(), 1);
    EXPECT_EQ(cube->Fields().Item(QStringLiteral("Region")).Totals(), dcTotalsNone);
}

TEST_F(PivotConfigureTest, SingleValuedGroupByMovesToThePagesAndTheFilterUntilRequery)
{
    ASSERT_EQ(show("get (Qty) @(Customer=(1, 3)) by (Region, Product)"), 0);
    EXPECT_EQ(area(dcRow), QStringList{"Product"});
    EXPECT_EQ(area(dcPage), QStringList{"Region"});
    EXPECT_EQ(descript(), "get (Qty) @(Customer=(1, 3), Region=\"N\") by (Product)");
    EXPECT_EQ(grid(), (QStringList{"|  Qty  ", "Apples|12", "Pears|9"}));
    // A requery shows the same enquiry again: the field stays in the rows.
    EXPECT_FALSE(handler->Execute(QStringLiteral("cmdRequery"), QString()));
    EXPECT_EQ(area(dcRow), (QStringList{"Region", "Product"}));
    EXPECT_EQ(area(dcPage), QStringList{});
    EXPECT_EQ(descript(), "get (Qty) @(Customer=(1, 3)) by (Region, Product)");
}

TEST_F(PivotConfigureTest, AColumnFieldReturnsToTheColumns)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->dragField(QStringLiteral("Product"), dcColumn);
    EXPECT_EQ(handler->GetHorFields()->Count(), 1);
    ASSERT_EQ(show("get (Qty, Stock) @() by (Region, Product)"), 0);
    EXPECT_EQ(area(dcColumn), QStringList{"Product"});
    EXPECT_EQ(area(dcRow), QStringList{"Region"});
}

TEST_F(PivotConfigureTest, DataFieldOfAColumnAndNoVisibleDataField)
{
    ASSERT_EQ(show("get (Qty, Stock, SaleValue) @() by (Region)"), 0);
    const QString names[] = {"Qty", "Stock", "(Qty*Price)"};
    for (int col : {0, 1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(handler->GetDataField(col).Name(), names[col % 3]) << col;
    for (const QString& name : handler->DataFieldList())
        cube->Fields().Item(name).setVisible(false);
    try {
        handler->GetDataField(4);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 13121);
        EXPECT_EQ(e.description(), "No selected cells");
    }
}

TEST_F(PivotConfigureTest, EmptyEnquiriesAndEmptyTables)
{
    // No data clause: nothing shown, nothing raised.
    EXPECT_EQ(show("get () @() by (Region)"), 0);
    EXPECT_FALSE(handler->DataValid);
    EXPECT_EQ(service->statements, QStringList{});
    // No rows: "No data found", the cube stays hidden and without data.
    EXPECT_EQ(show("get (Qty) @(Product=Figs) by (Region)"), 18500);
    EXPECT_FALSE(handler->DataValid);
    EXPECT_FALSE(cube->Visible());
}

TEST_F(PivotConfigureTest, RequeriesAndDisconnectLeaveNoTemporaryTable)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    EXPECT_EQ(tempTables().size(), 1);
    handler->Execute(QStringLiteral("cmdRequery"), QString());
    handler->Execute(QStringLiteral("cmdRefresh"), QString());
    EXPECT_EQ(tempTables(), QStringList{handler->Table()->Name()});
    // The cube still reads its table after the requeries.
    EXPECT_EQ(grid().size(), 5);
    handler->Disconnect();
    EXPECT_EQ(tempTables(), QStringList{});
}

TEST_F(PivotConfigureTest, ShowCommandReadsAnEnquiryText)
{
    EXPECT_TRUE(handler->Execute(QStringLiteral("cmdShow"), QStringLiteral("get (Qty) @() by (Product)")));
    EXPECT_EQ(descript(), "get (Qty) @() by (Product)");
    EXPECT_EQ(grid(), (QStringList{"|  Qty  ", "Apples|19", "Pears|9", "Plums|3"}));
    EXPECT_ANY_THROW(handler->Execute(QStringLiteral("cmdShow"), QStringLiteral("get (Qty @(")));
    EXPECT_EQ(handler->Assess(QStringLiteral("cmdShow"), QString()), 0);
    EXPECT_FALSE(handler->Execute(QStringLiteral("cmdNoSuchThing"), QString()));
}

}  // namespace

namespace {

using pivotresults::PivotResultsFixture;

class PivotRecordSourceTest : public PivotResultsFixture {};

TEST_F(PivotRecordSourceTest, EveryPlainDataFieldOnceInPositionOrderWithoutCap)
{
    auto fresh = FakeDCube::create();
    handler->Connect(fresh, nullptr);
    fresh->setDCBuild(true);
    fresh->Fields().Add(QStringLiteral("Region"), QString(), dcRow);
    fresh->Fields().Add(QStringLiteral("Product"), QString(), dcColumn);
    QStringList expected{"Region", "Product"};
    // More data fields than the old table of 201 places held, added out of order.
    for (int i = 0; i < 230; ++i) {
        DCubeField& f = fresh->Fields().Add(QStringLiteral("d%1").arg(i), QString(), dcData);
        f.setposition(0);
    }
    for (int i = 229; i >= 0; --i)
        expected << QStringLiteral("d%1").arg(i);
    // A calculated field is computed by the cube, not read.
    fresh->Fields().Add(QStringLiteral("(d1*d2)"), QString(), dcData).setCalculated(true, nullptr);
    handler->ConstructRecordSource(QStringLiteral("TEMP_T_9"));
    EXPECT_EQ(fresh->DCRecordSource(), "SELECT " + expected.join(QStringLiteral(", ")) + " FROM TEMP_T_9");
    // Without the build flag nothing changes.
    fresh->setDCBuild(false);
    handler->ConstructRecordSource(QStringLiteral("Other"));
    EXPECT_EQ(fresh->DCRecordSource(), "SELECT " + expected.join(QStringLiteral(", ")) + " FROM TEMP_T_9");
}

TEST_F(PivotRecordSourceTest, AnItemTheCalculatorCannotComputeShowsEmptyCells)
{
    // The output gets an item whose formula is a comparison, which the calculator does not compute.
    handler->setExtractor([](const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& results, std::shared_ptr<DB_Object>& table) {
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Table"), results, table, true);
        auto odd = OP_Variable::create(QStringLiteral("Odd"));
        odd->setCaption(QStringLiteral("Odd"));
        odd->setExpr(OP_Operation::create(OP_GreaterEquals, {results->item(2)->Copy(), results->item(2)->Copy()}));
        results->Add(odd);
    });
    // The process log, as the handler's library writes it.
    auto logged = [] {
        QFile log(qEnvironmentVariable("LogFileXX"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(QStringLiteral("PivotGraph: cannot compute")) : -1;
    };
    const int before = logged();
    ASSERT_EQ(show("get (Qty) @() by (Region)"), 0);
    EXPECT_EQ(grid(), (QStringList{"|  Qty   Odd", "North|24 -", "South|7 -"}));
    // Only the first failure is logged.
    EXPECT_EQ(logged(), before + 1);
}

}  // namespace
