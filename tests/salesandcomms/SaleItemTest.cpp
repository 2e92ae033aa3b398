// The sale item editor: the item amount and its tax, a product chosen from the catalogue with the
// customer's price level, and the required stock item.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditSaleItem.h"
#include "platform/runtime/RuntimeError.h"

using Clientbook::clsEditSaleItem;

// Checks how a sale item's price, amount and tax follow from what is entered. A test first calls
// openWith, which opens a database holding sale 5 of a customer on price level 2 and sale 6 of a
// customer with no level, and then newItem for an editor in its adding state. Members that prepare
// a case are set with hold, and the member whose rule is under test comes last through type, so
// the rule finds the other values in place. The price level fixture opens its database in SetUp,
// so its tests start at newItem.
class SaleItemTest : public RecordEditorFixture {
protected:
    void openWith(const QStringList& more = {})
    {
        QStringList statements = {
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, PriceLevel) VALUES (1, 'Hollow Oak Ltd', 2)"),
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (2, 'Fern & Daughters')"),
            QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status) VALUES (5, 1, 'Sale')"),
            QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status) VALUES (6, 2, 'Sale')"),
        };
        // The test's own statements run after the common rows, so they can change or remove what
        // opening and the common rows have put there.
        open(statements + more);
    }
    std::shared_ptr<clsEditSaleItem> newItem(const QString& enquiry = QString())
    {
        auto ed = clsEditSaleItem::create();
        // The empty set supplies the columns without a row. When no enquiry is given, a test that
        // needs a sale has to hold one in the item itself.
        bind(ed, recordSet("SELECT * FROM SaleItem WHERE 1=0"), enquiry);
        ed->AddNew(nullptr);
        return ed;
    }
};

TEST_F(SaleItemTest, ANewItemStartsWithOneTaxableUnitAndComputedAmountsLocked)
{
    // No product is chosen in this test: the unit quantity and the tax flag are what AddNew itself
    // sets.
    openWith({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (1, 'Trowel', 12.5, 12.5, -1)")});
    auto ed = newItem();
    EXPECT_EQ(number(*ed, "Qty"), 1);
    EXPECT_TRUE(member(*ed, "Taxable")->Value().toBool());
    // The name goes into the failure message, since the four checks share one line.
    for (const char* name : {"Itm_Amount", "Itm_Tax_Amount", "Amount", "Taxable"})
        EXPECT_FALSE(member(*ed, name)->isUpdateable()) << name;
    EXPECT_TRUE(member(*ed, "Unit_Price")->isUpdateable()) << "a blank price may be typed";
}

TEST_F(SaleItemTest, TheItemAmountIsPriceTimesQuantityAndItsTaxFollowsTheFlag)
{
    openWith();
    const struct {
        double price, qty;
        bool taxable;
        const char* amount;
        const char* tax;
    } cases[] = {
        {20, 3, true, "60", "6"},
        {20, 3, false, "60", "0"},
        {12.5, 2, true, "25", "2.5"},
        {0.125, 1, true, "0.125", "0.0125"},  // not rounded
    };
    for (const auto& c : cases) {
        auto ed = newItem();
        // Price and flag are in place before the quantity is typed, because the amounts are read
        // right after that one entry.
        hold(*ed, "Unit_Price", rt::Variant(c.price));
        hold(*ed, "Taxable", rt::Variant(c.taxable));
        type(*ed, "Qty", rt::Variant(c.qty));
        EXPECT_EQ(text(*ed, "Itm_Amount"), QLatin1String(c.amount)) << c.price << " x " << c.qty;
        EXPECT_EQ(text(*ed, "Itm_Tax_Amount"), QLatin1String(c.tax)) << c.price << " x " << c.qty;
    }
    // A blank price must leave the amount null; a zero would look like an item given away.
    auto blank = newItem();
    type(*blank, "Qty", rt::Variant(4));
    EXPECT_EQ(text(*blank, "Itm_Amount"), QStringLiteral("<null>")) << "no price, no amount";
}

TEST_F(SaleItemTest, AChosenProductFillsTheItemAndItsPriceCannotBeTypedOver)
{
    // Both price columns hold 12.5, so this test does not depend on the customer's level. Taxable
    // is 0 here, the opposite of what a new item starts with, which shows that the product's flag
    // replaces it.
    openWith({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (1, 'Trowel', 12.5, 12.5, 0)")});
    auto ed = newItem();
    hold(*ed, "Sale", rt::Variant(5));
    hold(*ed, "Qty", rt::Variant(2));
    type(*ed, "Product", rt::Variant(1));
    EXPECT_EQ(text(*ed, "Unit_Price"), QStringLiteral("12.5"));
    EXPECT_FALSE(member(*ed, "Unit_Price")->isUpdateable());
    EXPECT_FALSE(member(*ed, "Taxable")->Value().toBool()) << "the product's flag";
    // Two units at 12.5 make 25, and the product's flag brings the tax to 0.
    EXPECT_EQ(text(*ed, "Itm_Amount"), QStringLiteral("25"));
    EXPECT_EQ(text(*ed, "Itm_Tax_Amount"), QStringLiteral("0"));
}

TEST_F(SaleItemTest, AProductNotInTheCatalogueLeavesTheItemAndOpensThePrice)
{
    openWith({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (1, 'Trowel', 12.5, 12.5, -1)")});
    auto ed = newItem();
    hold(*ed, "Sale", rt::Variant(5));
    type(*ed, "Product", rt::Variant(1));
    // The price has to be locked at this point, or the check that product 99 unlocks it would
    // prove nothing.
    ASSERT_FALSE(member(*ed, "Unit_Price")->isUpdateable());
    type(*ed, "Product", rt::Variant(99));
    // An unknown product does not clear what the earlier one filled in: the price 12.5 and the tax
    // flag stay, and the price can be typed again.
    EXPECT_EQ(text(*ed, "Unit_Price"), QStringLiteral("12.5"));
    EXPECT_TRUE(member(*ed, "Unit_Price")->isUpdateable());
    EXPECT_TRUE(member(*ed, "Taxable")->Value().toBool());
}

// Products priced per level; the sale's customer's level comes from the view of sales' price levels.
class SaleItemPriceLevelTest : public SaleItemTest {
protected:
    void SetUp() override
    {
        SaleItemTest::SetUp();
        // Price1 and Price2 differ, so the price an item gets tells which level was used: 10 for
        // the first, 8 for the second.
        openWith({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (1, 'Trowel', 10, 8, -1)")});
    }
};

TEST_F(SaleItemPriceLevelTest, TheCustomersLevelChoosesThePriceColumn)
{
    auto ed = newItem();
    // Sale 5 belongs to customer 1, whose PriceLevel 2 leads to Price2, so one unit costs 8.
    hold(*ed, "Sale", rt::Variant(5));
    type(*ed, "Product", rt::Variant(1));
    EXPECT_EQ(text(*ed, "Unit_Price"), QStringLiteral("8"));
    EXPECT_FALSE(member(*ed, "Unit_Price")->isUpdateable());
    EXPECT_EQ(text(*ed, "Itm_Amount"), QStringLiteral("8"));
    EXPECT_TRUE(boxes().prompts.isEmpty());

    // The sale of the window's context when the item shows none.
    auto fromContext = clsEditSaleItem::create();
    // This set has no Sale column, so the sale can come from the enquiry's condition alone.
    bind(fromContext, recordSet("SELECT SaleItem, Product, Qty, Unit_Price, Itm_Amount FROM SaleItem WHERE 1=0"),
         QStringLiteral("get (SaleItem Details (Product, Qty)) @(Sale=5)"));
    fromContext->AddNew(nullptr);
    type(*fromContext, "Product", rt::Variant(1));
    EXPECT_EQ(text(*fromContext, "Unit_Price"), QStringLiteral("8"));
}

TEST_F(SaleItemPriceLevelTest, ACustomerWithoutALevelIsAskedToSaveAndGetsTheFirstPrice)
{
    // Cleared so that the comparison with a list of one prompt counts just what this test causes.
    boxes().prompts.clear();
    auto ed = newItem();
    // Sale 6 belongs to customer 2, who was inserted without a PriceLevel. The user is told to
    // save the customer, and the item still gets a price, Price1.
    hold(*ed, "Sale", rt::Variant(6));
    type(*ed, "Product", rt::Variant(1));
    EXPECT_EQ(boxes().prompts, QStringList{QStringLiteral("Please save customer info first")});
    EXPECT_EQ(text(*ed, "Unit_Price"), QStringLiteral("10"));
}

// A database whose view of sales' price levels is registered but missing prices like a customer without
// a level: the user is asked, and the first price is taken. Without the view's registration at all, the
// level is the sale's customer's, reached by the sale's own key.
TEST_F(SaleItemTest, WithoutTheViewOfPriceLevelsTheUserIsAskedAndGetsTheFirstPrice)
{
    // In both cases the customer is on level 2, so a price of 10 means that the level was not
    // found and 8 that it was.
    const struct {
        const char* what;
        const char* change;
        bool asked;
        const char* price;
    } cases[] = {
        {"the view dropped", "DROP VIEW Q_SalePriceLevel", true, "10"},
        {"the view's rule and entry gone", "DELETE FROM ZuRez_QueryRules WHERE QueryRule = 'Q_SalePriceLevel'", false, "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList changes{QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (1, 'Trowel', 10, 8, -1)"),
                            QLatin1String(c.change)};
        // Removing the rule is not enough for the second case: the view's field rows and its
        // object entry have to go too, or it would still count as registered.
        if (QLatin1String(c.change).startsWith(QLatin1String("DELETE")))
            changes << QStringLiteral("DELETE FROM ZuRez_DBObjects_Fields WHERE dbObject = 'Q_SalePriceLevel'")
                    << QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'Q_SalePriceLevel'");
        // Opened anew for each case, so that the view dropped in the first is not missing in the
        // second for that reason.
        openWith(changes);
        auto ed = newItem();
        hold(*ed, "Sale", rt::Variant(5));  // a customer of level 2
        type(*ed, "Product", rt::Variant(1));
        EXPECT_EQ(boxes().prompts, c.asked ? QStringList{QStringLiteral("Please save customer info first")} : QStringList{});
        EXPECT_EQ(text(*ed, "Unit_Price"), QLatin1String(c.price));
        EXPECT_EQ(text(*ed, "Itm_Amount"), QLatin1String(c.price));
        // The price is locked in both cases, as the product itself was found in the catalogue.
        EXPECT_FALSE(member(*ed, "Unit_Price")->isUpdateable());
    }
}

TEST_F(SaleItemTest, ARequiredStockItemMustExist)
{
    // StockItem is made mandatory for this test. Product 1 has no stock item and product 2 has
    // number 70, so the same editor can meet both outcomes.
    openWith({QStringLiteral("UPDATE SetFields SET IsMandatory=-1 WHERE Entity='SaleItem' AND Field='StockItem'"),
              QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1) VALUES (1, 'Trowel', 12.5), (2, 'Rake', 18)"),
              QStringLiteral("INSERT INTO StockItem (StockItem, StockItem_Name, Product) VALUES (70, 'Rake, boxed', 2)")});
    auto ed = newItem();
    hold(*ed, "Sale", rt::Variant(5));
    type(*ed, "Product", rt::Variant(1));
    try {
        ed->Update();
        // Reached when Update does not throw. FAIL leaves the test by returning, so the handler
        // below does not swallow it.
        FAIL() << "an item without a stock item was written";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18553);
        EXPECT_EQ(e.description(), QStringLiteral("Required product is not in catalog"));
    }
    // The refusal has to come before the row is written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SaleItem"), 0);

    // The refused editor is still in its adding state: a product with a stock item is enough for
    // the next Update to succeed, and the stock item's key 70 is looked up from the product.
    type(*ed, "Product", rt::Variant(2));
    ed->Update();
    EXPECT_EQ(scalar("SELECT StockItem FROM SaleItem WHERE Product=2").toLong(), 70);
}

TEST_F(SaleItemTest, AnOptionalStockItemIsLookedUpAndMayBeMissing)
{
    openWith({QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1) VALUES (1, 'Trowel', 12.5)")});
    auto ed = newItem();
    hold(*ed, "Sale", rt::Variant(5));
    type(*ed, "Product", rt::Variant(1));
    ed->Update();
    // StockItem was not made mandatory here, so the lookup that finds nothing leaves a null and
    // the item is stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SaleItem WHERE Product=1 AND StockItem IS NULL"), 1);
}
