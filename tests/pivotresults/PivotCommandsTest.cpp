// The pivot handler's command table and its field operations over the fixture database: names without
// regard to case; ranking, shares, hiding and showing data fields (never the operands behind a
// calculated item, never the last visible data field), totals within what the enquiry allows, codes
// and names, zeroes as blanks, requery (answered False), an enquiry given as a tag, and the errors a
// command passes to the command road.
#include "pivotresults/PivotGraphFixture.h"
#include "support/QStringPrinter.h"

namespace {

using pivotresults::PivotGraphFixture;

class PivotCommandsTest : public PivotGraphFixture {
protected:
    bool exec(const QString& command, const QString& tag = QString()) { return handler->Execute(command, tag); }
    DCubeField& field(const QString& name) { return cube->Fields().Item(name); }
    int raised(const QString& command, const QString& tag = QString())
    {
        try {
            exec(command, tag);
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
};

TEST_F(PivotCommandsTest, AnswersAndEffectsOfTheCommandTable)
{
    const struct {
        const char* command;
        bool answer;
        std::function<QString()> effect;
        const char* expected;
    } cases[] = {
        {"menu_sort_desc", true, [this] { return QString::number(this->cube->RowFields().Item(0).RankingMode()) + this->handler->RankingText(); }, "1Qty"},
        {"Menu_Sort_Asc", true, [this] { return QString::number(this->cube->RowFields().Item(1).RankingMode()) + this->handler->RankingText(); }, "2Qty"},
        {"MENU_SORT_REMOVE", true, [this] { return QString::number(this->cube->RowFields().Item(0).RankingMode()) + this->handler->RankingText(); }, "0"},
        {"Menu_Share_By_Columns", true, [this] { return QString::number(this->field("Qty").DisplayMode()) + this->field("Qty").NumberFormat(); }, "10.0%"},
        {"Menu_Share_By_Rows", true, [this] { return QString::number(this->field("Qty").DisplayMode()) + this->field("Qty").NumberFormat(); }, "20.0%"},
        {"Menu_Share_None", true, [this] { return QString::number(this->field("Qty").DisplayMode()) + this->field("Qty").NumberFormat(); }, "0"},
        {"Menu_Blank_Zeroes", true, [this] { return QString::number(this->handler->BlankZeroes); }, "1"},
        {"Menu_Blank_Zeroes_No", true, [this] { return QString::number(this->handler->BlankZeroes); }, "0"},
        {"Menu_Blank_Zeroes_Yes", true, [this] { return QString::number(this->handler->BlankZeroes); }, "1"},
        {"cmdRequery", false, [this] { return this->descript(); }, "get (Qty) @() by (Region, Product)"},
        {"cmdRefresh", false, [this] { return QString::number(this->handler->DataValid); }, "1"},
        {"cmdNoSuchCommand", false, [this] { return this->descript(); }, "get (Qty) @() by (Region, Product)"},
    };
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    cube->clickCell(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(exec(QString::fromLatin1(c.command)), c.answer);
        EXPECT_EQ(c.effect(), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(handler->Assess(QStringLiteral("Menu_Sort_Asc"), QString()), 0);
    EXPECT_EQ(handler->Assess(QStringLiteral("cmdRequery"), QString()), 0);
}

TEST_F(PivotCommandsTest, HidingAndShowingDataFields)
{
    // Qty and the calculated Value, whose hidden operand Price the cube reads.
    ASSERT_EQ(show("get (Qty, SaleValue) @() by (Region)"), 0);
    ASSERT_FALSE(field("Price").Visible());
    cube->clickCell(0, 0);
    ASSERT_TRUE(exec("Menu_Hide_Field"));
    EXPECT_FALSE(field("Qty").Visible());
    // The last visible data field stays, whichever column is selected.
    cube->clickCell(0, 0);
    ASSERT_TRUE(exec("Menu_Hide_Field"));
    EXPECT_EQ(cube->ColCount(), 1);
    EXPECT_FALSE(field("Qty").Visible());
    // Show all: the output's data fields again, not the operand behind the calculated item.
    ASSERT_TRUE(exec("Menu_Show_All_Fields"));
    EXPECT_TRUE(field("Qty").Visible());
    EXPECT_FALSE(field("Price").Visible());
    EXPECT_EQ(cube->ColCount(), 2);
}

TEST_F(PivotCommandsTest, TotalsFollowWhatTheEnquiryAllows)
{
    // Stock has no totals by Sold: neither Sold nor Region above it may show totals in the rows.
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold, Product)"), 0);
    const QString sold = QStringLiteral("DateDiff('d',#01-Jan-1980#,Sold)");
    const struct {
        const char* field;
        const char* command;
        int totals;
    } cases[] = {
        {"Region", "Menu_Show_Totals", dcTotalsNone},
        {"DateDiff('d',#01-Jan-1980#,Sold)", "Menu_Show_Totals", dcTotalsNone},
        {"Product", "Menu_Show_Totals", dcTotalsOn},
        {"Product", "Menu_Hide_Totals", dcTotalsNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.command);
        cube->rightClickFieldHeading(QString::fromLatin1(c.field));
        ASSERT_EQ(handler->LastRightClickedField(), QString::fromLatin1(c.field));
        EXPECT_TRUE(exec(QString::fromLatin1(c.command)));
        EXPECT_EQ(field(QString::fromLatin1(c.field)).Totals(), c.totals);
    }
    EXPECT_FALSE(handler->TotalsAllowed(dcAreaRowHeadings, QStringLiteral("Region")));
    EXPECT_FALSE(handler->TotalsAllowed(dcAreaRowHeadings, sold));
    EXPECT_TRUE(handler->TotalsAllowed(dcAreaRowHeadings, QStringLiteral("Product")));
    EXPECT_FALSE(handler->TotalsAllowed(dcAreaPages, QStringLiteral("Product")));
    EXPECT_FALSE(handler->TotalsAllowed(dcAreaColHeadings, QStringLiteral("Product")));
}

TEST_F(PivotCommandsTest, CodesAndNamesAreRedoneOnlyOnAChange)
{
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    ASSERT_EQ(cube->RowHeading(1, 0), "North");
    cube->rightClickFieldHeading(QStringLiteral("Region"));
    ASSERT_TRUE(exec("Menu_Show_Codes"));
    EXPECT_EQ(cube->RowHeading(1, 0), "N");
    EXPECT_TRUE(handler->ShowsCodes(QStringLiteral("Region")));
    // A second "Show Codes" redoes nothing: a caption changed meanwhile stays.
    field("Region").setItemCaption(0, QStringLiteral("marked"));
    ASSERT_TRUE(exec("Menu_Show_Codes"));
    EXPECT_EQ(field("Region").Item(0).Caption(), "marked");
    ASSERT_TRUE(exec("Menu_Show_Names"));
    EXPECT_EQ(cube->RowHeading(1, 0), "North");
    EXPECT_FALSE(handler->ShowsCodes(QStringLiteral("Region")));
    // "Show Names" on a field showing names does nothing.
    field("Region").setItemCaption(0, QStringLiteral("marked"));
    ASSERT_TRUE(exec("Menu_Show_Names"));
    EXPECT_EQ(field("Region").Item(0).Caption(), "marked");
    // The codes' captions lead back to the stored values.
    ASSERT_TRUE(exec("Menu_Show_Codes"));
    EXPECT_EQ(handler->MappedValue(QStringLiteral("Region"), QStringLiteral("S")).toString(), "S");
}

TEST_F(PivotCommandsTest, RankingByATextNamesTheDataField)
{
    ASSERT_EQ(show("get (Qty, Price) @() by (Region, Product)"), 0);
    handler->SortByData(dcRankDescending, QStringLiteral("price"));
    EXPECT_EQ(handler->RankingText(), "Price");
    EXPECT_EQ(cube->RowFields().Item(0).RankingDataPos(), field("Price").position());
    // A text that names no data field changes nothing.
    handler->SortByData(dcRankAscending, QStringLiteral("Nonsense"));
    EXPECT_EQ(handler->RankingText(), "Price");
    EXPECT_FALSE(handler->RankingAscending());
    EXPECT_EQ(cube->RowFields().Item(0).RankingMode(), dcRankDescending);
}

TEST_F(PivotCommandsTest, AnEnquiryAsTagIsShownAndAnythingElseFailsInTheParser)
{
    ASSERT_EQ(show("get (Qty) @() by (Region)"), 0);
    EXPECT_TRUE(exec("cmdShow", QStringLiteral("get (Price) @() by (Product)")));
    EXPECT_EQ(descript(), "get (Price) @() by (Product)");
    const int number = raised(QStringLiteral("cmdShow"), QStringLiteral("get (Price @("));
    EXPECT_NE(number, 0);
    EXPECT_EQ(descript(), "get (Price) @() by (Product)");
}

TEST_F(PivotCommandsTest, ErrorsOfTheCommandsReachTheCaller)
{
    ASSERT_EQ(show("get (Qty) @() by (Region)"), 0);
    field("Qty").setVisible(false);
    for (const char* command : {"Menu_Sort_Asc", "Menu_Share_By_Rows"})
        EXPECT_EQ(raised(QString::fromLatin1(command)), 13121) << command;
    // Saving without a template key does nothing.
    auto fresh = KGUI_PivotGraph::create();
    fresh->Connect(FakeDCube::create(), nullptr);
    EXPECT_TRUE(fresh->Execute(QStringLiteral("Menu_Save_Settings"), QString()));
    EXPECT_TRUE(fresh->Execute(QStringLiteral("Menu_Restore_Settings"), QString()));
    fresh->Disconnect();
}

}  // namespace
