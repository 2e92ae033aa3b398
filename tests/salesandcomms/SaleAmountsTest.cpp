// The sale editor's amounts: rounding half to even on the decimal value, the discount, tax and total
// chain by the member the user changed, and the refund check.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"

using Clientbook::clsEditSale;

TEST(SaleRounding, HalvesGoToTheEvenNeighbourWhateverTheDoubleHolds)
{
    // 2.675 is held as a double slightly below that value, yet must give 2.68, because the decimal
    // digits count and 8 is even. 1.005 goes down to 1.00 for the same reason, and negative halves
    // mirror the positive ones. 0.1249 and 0.1251 are not halves and go to the nearer cent.
    const struct {
        double in, out;
    } cases[] = {
        {0.125, 0.12}, {0.135, 0.14}, {2.675, 2.68}, {1.005, 1.0},  {0.145, 0.14}, {-0.125, -0.12},
        {-2.675, -2.68}, {15.0, 15.0}, {0.0, 0.0},  {0.1249, 0.12}, {0.1251, 0.13}, {1234567.895, 1234567.9},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(clsEditSale::RoundAmount(c.in), c.out) << c.in;
}

// Sale 5 starts with no amounts, so each test holds just the values its case needs and the rules
// supply the rest.
class SaleAmountsTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'Hollow Oak Ltd')"),
              QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status) VALUES (5, 1, 'Sale')")});
    }
    // A sale editor on sale 5 over the columns given (its key first).
    std::shared_ptr<clsEditSale> saleOn(const QString& columns)
    {
        // The columns decide which members the editor has, and with them which rules can apply:
        // leaving out Itm_Tax_Amount or adding the item columns changes the course of the chain.
        auto ed = clsEditSale::create();
        bind(ed, recordSet(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Sale WHERE Sale=5")));
        ed->Edit();
        return ed;
    }
    static QString amounts(clsEditSale& ed)
    {
        // The chain is compared as one line, so a failure shows every amount at once, with Null as
        // "<null>".
        QStringList parts;
        for (const char* name : {"Amount", "DiscLevel", "Disc_Amount", "Tax_Amount", "Ttl_Amount"})
            parts << QLatin1String(name) + QLatin1Char('=') + text(ed, QLatin1String(name));
        return parts.join(QLatin1Char(' '));
    }
};

// Without an item tax amount the tax is the rate (0.1 in the template) times the amount.
TEST_F(SaleAmountsTest, TheChainFollowsTheMemberTheUserChanged)
{
    const QString columns = QStringLiteral("Sale, Customer, Sale_Status, Itm_Amount, DiscLevel, Disc_Amount, Amount, TaxSubject, "
                                           "Tax_Amount, Ttl_Amount");
    struct Step {
        const char* member;
        double value;
    };
    // From an item amount of 200, a level of 0.25, a discount of 50 and an amount of 150 must all
    // lead to the same result, the level being worked back as 50 / 200. Over an item amount of 0
    // no level can be worked out, so 0.1 stays and the discount is 0 - 150 = -150. In the last
    // case the tax is 0.1 * 1.25 = 0.125, which rounds to 0.12.
    const struct {
        const char* name;
        std::vector<Step> held;  // what the record holds before
        Step typed;
        const char* expected;
    } cases[] = {
        {"discount level", {{"Itm_Amount", 200}}, {"DiscLevel", 0.25},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=15 Ttl_Amount=165"},
        {"discount amount", {{"Itm_Amount", 200}}, {"Disc_Amount", 50},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=15 Ttl_Amount=165"},
        {"item amount", {{"DiscLevel", 0.25}}, {"Itm_Amount", 200},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=15 Ttl_Amount=165"},
        {"amount over no item amount", {{"Itm_Amount", 0}, {"DiscLevel", 0.1}}, {"Amount", 150},
         "Amount=150 DiscLevel=0.1 Disc_Amount=-150 Tax_Amount=15 Ttl_Amount=165"},
        {"amount", {{"Itm_Amount", 200}}, {"Amount", 150},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=15 Ttl_Amount=165"},
        {"not taxed", {{"Itm_Amount", 200}, {"DiscLevel", 0.25}}, {"TaxSubject", 0},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=<null> Ttl_Amount=150"},
        {"typed tax", {{"Itm_Amount", 200}, {"DiscLevel", 0.25}}, {"Tax_Amount", 7.5},
         "Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=7.5 Ttl_Amount=157.5"},
        {"tax rounded half even", {{"Itm_Amount", 1.25}}, {"DiscLevel", 0},
         "Amount=1.25 DiscLevel=0 Disc_Amount=0 Tax_Amount=0.12 Ttl_Amount=1.37"},
    };
    for (const auto& c : cases) {
        // A new editor for each case, and none is saved, so every case starts from the same blank
        // sale.
        auto ed = saleOn(columns);
        // The held values are set without RefreshData. Were they typed, their own rules would run
        // first and hide which member started the chain.
        for (const Step& s : c.held)
            hold(*ed, QLatin1String(s.member), rt::Variant(s.value));
        type(*ed, QLatin1String(c.typed.member), rt::Variant(c.typed.value));
        EXPECT_EQ(amounts(*ed), QLatin1String(c.expected)) << c.name;
    }
}

TEST_F(SaleAmountsTest, TheItemTaxAmountSharesTheDiscountAndANullOperandGivesNull)
{
    // All columns bring in Itm_Tax_Amount, so the tax is 30 * 150 / 200 = 22.5 instead of the
    // rate's 15.
    auto ed = saleOn(QStringLiteral("*"));
    hold(*ed, "Itm_Amount", rt::Variant(200.0));
    hold(*ed, "Itm_Tax_Amount", rt::Variant(30.0));
    type(*ed, "DiscLevel", rt::Variant(0.25));
    EXPECT_EQ(amounts(*ed), QStringLiteral("Amount=150 DiscLevel=0.25 Disc_Amount=50 Tax_Amount=22.5 Ttl_Amount=172.5"));

    // The first editor was not saved, so the row still has no item amount, and Null must run
    // through the chain instead of counting as zero.
    auto blank = saleOn(QStringLiteral("*"));
    type(*blank, "DiscLevel", rt::Variant(0.25));
    EXPECT_EQ(amounts(*blank), QStringLiteral("Amount=<null> DiscLevel=0.25 Disc_Amount=<null> Tax_Amount=<null> Ttl_Amount=<null>"));
}

TEST_F(SaleAmountsTest, AmountsAreStyledAndTheStylesPublished)
{
    auto ed = saleOn(QStringLiteral("*"));
    for (const char* name : {"Disc_Amount", "Amount", "Tax_Amount"})
        EXPECT_EQ(member(*ed, name)->Style(), QStringLiteral("Yellow")) << name;
    EXPECT_EQ(member(*ed, "Ttl_Amount")->Style(), QStringLiteral("YellowBold"));
    const auto yellow = std::dynamic_pointer_cast<rt::Collection>(QX_LibGlobals2::QX_GetGlobal("Style:Yellow"));
    const auto bold = std::dynamic_pointer_cast<rt::Collection>(QX_LibGlobals2::QX_GetGlobal("Style:YellowBold"));
    ASSERT_TRUE(yellow && bold);
    // The colour is one number with red in the lowest byte, then green, then blue: RGB(255, 255,
    // 200) is 13172735.
    EXPECT_EQ(yellow->Item(rt::Variant("BackColor")).toLong(), 255 + 255 * 256 + 200 * 65536);
    EXPECT_EQ(bold->Item(rt::Variant("BackColor")).toLong(), 255 + 255 * 256 + 200 * 65536);
    EXPECT_TRUE(bold->Item(rt::Variant("FontBold")).toBool());
}

TEST_F(SaleAmountsTest, ARefundWhoseItemsSumAboveZeroIsRefused)
{
    // The items sum to 25 - 15 = 10, so it is the sum that is judged: one negative item does not
    // make the refund acceptable.
    run("INSERT INTO SaleItem (SaleItem, Sale, Amount) VALUES (1, 5, 25), (2, 5, -15)");
    auto ed = saleOn(QStringLiteral("*"));
    type(*ed, "Sale_Status", rt::Variant(QStringLiteral("refund")));
    try {
        ed->Update();
        FAIL() << "a refund of 10 was saved";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18771);
        EXPECT_EQ(e.description(), QStringLiteral("Amount may not be positive for a refund transaction"));
    }
    EXPECT_EQ(scalar("SELECT Sale_Status FROM Sale WHERE Sale=5").toString(), QStringLiteral("Sale"));

    // The items now sum to -40. The same editor is saved again without retyping, so the refused
    // Update must have left the edit open with the typed status in it.
    run("UPDATE SaleItem SET Amount=-25 WHERE SaleItem=1");
    ed->Update();
    EXPECT_EQ(scalar("SELECT Sale_Status FROM Sale WHERE Sale=5").toString(), QStringLiteral("refund"));
}

// A sale that carries its item columns (it has VAT_Amount): the item rules act on the sale's own
// members first, and the sale's chain starts from the item amount they give.
TEST_F(SaleAmountsTest, ASaleWithItsItemColumnsRunsTheItemRulesOnItsOwnMembers)
{
    // The columns that Sale itself lacks are added as Nulls; their presence is what gives the
    // editor its embedded item.
    auto ed = saleOn(QStringLiteral("Sale.*, NULL AS VAT_Amount, NULL AS Unit_Price, NULL AS Qty, NULL AS Taxable"));
    ASSERT_TRUE(ed->EmbeddedItem());
    EXPECT_EQ(ed->EmbeddedItem()->Fields(), ed->Fields()) << "one set of members for the window";
    hold(*ed, "Unit_Price", rt::Variant(20.0));
    hold(*ed, "Taxable", rt::Variant(true));
    hold(*ed, "DiscLevel", rt::Variant(0.25));
    // Typing the quantity runs both sets of rules: 3 * 20 = 60 and a tax of 6 from the item, then
    // 45 after the discount, a tax of 6 * 45 / 60 = 4.5 and a total of 49.5.
    type(*ed, "Qty", rt::Variant(3));
    EXPECT_EQ(text(*ed, "Itm_Amount"), QStringLiteral("60"));
    EXPECT_EQ(text(*ed, "Itm_Tax_Amount"), QStringLiteral("6"));
    EXPECT_EQ(amounts(*ed), QStringLiteral("Amount=45 DiscLevel=0.25 Disc_Amount=15 Tax_Amount=4.5 Ttl_Amount=49.5"));
    // The save must also cope with the added columns, which have no field in the table behind
    // them.
    ed->Update();
    EXPECT_EQ(scalar("SELECT Ttl_Amount FROM Sale WHERE Sale=5").toDouble(), 49.5);
}
