// The product catalogue of a sale, its products as items of the sale, and the tax rate, on a copy of
// the demonstration database.
#include "lists/ListsFixture.h"

#include "contacts/app/modGlobals.h"

namespace {

// An input box that also remembers the text it offered.
class OfferingInputBox : public rt::IInputBox {
public:
    // Answers are taken from the front, one per question; nullopt stands for Cancel, which differs
    // from an empty text that was confirmed.
    QQueue<std::optional<QString>> answers;
    QStringList offers;
    QStringList titles;
    QStringList prompts;
    bool ask(const QString& prompt, const QString& title, const QString& defaultText, QString& answer) override
    {
        prompts << prompt;
        titles << title;
        offers << defaultText;
        // Once the queue is used up, further questions are answered like Cancel, so a command that
        // asks more often than a test planned still gets a reply and the surplus shows in the
        // recorded prompts.
        const std::optional<QString> next = answers.isEmpty() ? std::nullopt : answers.dequeue();
        answer = next.value_or(QString());
        return next.has_value();
    }
};

}  // namespace

class CatalogTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // Price1 and Price2 differ for both products and only the trowel is taxable, so a wrong
        // price level or an ignored tax flag changes the amounts expected below.
        openDemo({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, PriceLevel) VALUES (900001, 'Hollow Oak Ltd', 2)"),
                  QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status) VALUES (900005, 900001, 'Sale')"),
                  QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (900011, 'Trowel', 12.5, 11, -1)"),
                  QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1, Price2, Taxable) VALUES (900012, 'Seed tray', 4, 3.5, 0)")});
    }
    void TearDown() override
    {
        // The tax rate tests put their own box into HostServices, so the fixture's box is put back
        // before the base class tears down.
        rt::HostServices::setInputBox(host.inputBox);
        ListsFixture::TearDown();
    }
    // The rate is compared as text, so the number of decimals counts: a rate of one tenth has to
    // read 0.100.
    static QString stored() { return Clientbook::modGlobals::GetParameter(QStringLiteral("Tax_Rate")).toString(); }
};

TEST_F(CatalogTest, LaunchCatalogRunsTheCatalogueRowWithTheSaleAndFurtherItems)
{
    struct Case {
        const char* items;
        const char* sent;  // nullptr: refused with 18702
    };
    // The second item list is folded into the sale's own list, so both restrictions reach
    // ShowCatalog inside one pair of brackets; an empty second list adds nothing. An empty first
    // list leaves no sale to work with and is refused.
    const Case cases[] = {
        {"(Sale=900005), ()", "cmdExec [ShowCatalog, (Sale=900005)]"},
        {"(Sale=900005), (Prod_Group=\"Tools\")", "cmdExec [ShowCatalog, (Sale=900005, Prod_Group=\"Tools\")]"},
        {"(), (Prod_Group=\"Tools\")", nullptr},
    };
    for (const Case& c : cases) {
        // The cases share one session, so the record of sent commands is emptied to leave only
        // those of the current case.
        sent->sent.clear();
        if (c.sent) {
            ASSERT_TRUE(exec("LaunchCatalog", c.items)) << c.items;
            EXPECT_EQ(sent->sent, QStringList{QLatin1String(c.sent)}) << c.items;
        } else {
            try {
                exec("LaunchCatalog", c.items);
                ADD_FAILURE() << c.items;
            } catch (const rt::RuntimeError& e) {
                EXPECT_EQ(e.number(), 18702);
                EXPECT_EQ(e.description(), "Sale transaction not identified");
            }
            // The refusal has to come before ShowCatalog is sent, not after it.
            EXPECT_TRUE(sent->sent.isEmpty());
        }
    }
}

TEST_F(CatalogTest, ItemToSaleAddsOneItemPerProductPricedByTheSaleItemEditor)
{
    // Two products in one list give two lines of quantity 1. The trowel takes Price2, 11, with tax
    // 11 x 0.100 = 1.1; the seed tray takes 3.5 and no tax.
    ASSERT_TRUE(exec("ItemToSale", "(Sale=900005), (Product=(900011, 900012))"));
    // The customer's price level 2, the product's tax flag and the database's rate (0.100).
    EXPECT_EQ(column("SELECT Product || ' ' || Qty || ' ' || Unit_Price || ' ' || Itm_Amount || ' ' || Itm_Tax_Amount FROM SaleItem "
                     "WHERE Sale = 900005 ORDER BY Product"),
              (QStringList{"900011 1.0 11.0 11.0 1.1", "900012 1.0 3.5 3.5 0.0"}));
    // Each line written brings the sale's goods up to date, and its windows are refreshed.
    EXPECT_EQ(sent->sent, (QStringList{"cmdClose []", "cmdRefreshEntity [SaleItem]", "cmdRefreshEntity [Sale]", "cmdRefreshEntity [Sale]"}));
    // Both lines are written by one command, so this checks that each received a key of its own.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SaleItem) FROM SaleItem WHERE Sale = 900005"), 2);
    // The sale's totals are the sums of its lines: 11 + 3.5 = 14.5 for the goods and 1.1 + 0 for
    // the tax.
    EXPECT_EQ(column("SELECT Itm_Amount || ' ' || Itm_Tax_Amount FROM Sale WHERE Sale = 900005"), QStringList{"14.5 1.1"});
}

TEST_F(CatalogTest, ItemToSaleWithoutASingleSaleIsRefusedBeforeAnythingIsRead)
{
    // No sale at all, two sales, and a customer in place of a sale: each fails to name exactly one
    // sale.
    for (const char* items : {"(), (Product=900011)", "(Sale=(900005, 1)), (Product=900011)", "(Customer=900001), (Product=900011)"}) {
        try {
            exec("ItemToSale", items);
            ADD_FAILURE() << items;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18701) << items;
            EXPECT_EQ(e.description(), "Please specify a singular sale #");
        }
        EXPECT_TRUE(sent->sent.isEmpty()) << items;
        // The sale starts without items, so a count of zero shows that the refused call wrote no
        // line.
        EXPECT_EQ(count("SELECT COUNT(*) FROM SaleItem WHERE Sale = 900005"), 0);
    }
}

TEST_F(CatalogTest, SetTaxRateAsksUntilTheRateIsFromZeroToOne)
{
    struct Case {
        QList<std::optional<QString>> answers;
        const char* stored;
        int questions;
    };
    // With a percent sign the number is divided by a hundred, whether or not a blank comes before
    // the sign: 17.5 % is stored as 0.175. Without the sign the number is the rate itself, so 0.1
    // and 10% both give 0.100. The bounds 0 and 1 are accepted, and an empty answer keeps the rate
    // after one question.
    const Case cases[] = {
        {{QStringLiteral("10%")}, "0.100", 1},
        {{QStringLiteral("17.5 %")}, "0.175", 1},
        {{QStringLiteral("0.1")}, "0.100", 1},
        {{QStringLiteral("0")}, "0.000", 1},
        {{QStringLiteral("1")}, "1.000", 1},
        {{QStringLiteral("1.5"), QStringLiteral("0.2")}, "0.200", 2},       // out of range: refused, asked again
        {{QStringLiteral("10"), QStringLiteral("8%")}, "0.080", 2},         // 10 is ten times the amount (1000 %)
        {{QStringLiteral("abc"), QStringLiteral("5%")}, "0.050", 2},        // reported, asked again
        {{std::nullopt}, "0.100", 1},                                      // Cancel keeps the rate
        {{QStringLiteral("")}, "0.100", 1},
    };
    for (const Case& c : cases) {
        auto box = std::make_shared<OfferingInputBox>();
        for (const auto& a : c.answers)
            box->answers.enqueue(a);
        rt::HostServices::setInputBox(box);
        // Every case starts again from 0.100; the rate kept on Cancel and the first offer of
        // 10.00% both depend on it.
        Clientbook::modGlobals::SetParameter(QStringLiteral("Tax_Rate"), QStringLiteral("0.100"));
        ASSERT_TRUE(exec("SetTaxRate"));
        EXPECT_EQ(stored(), QLatin1String(c.stored)) << c.answers.first().value_or("<cancel>").toStdString();
        EXPECT_EQ(box->prompts.size(), c.questions) << c.answers.first().value_or("<cancel>").toStdString();
        EXPECT_EQ(box->offers.first(), "10.00%");
        EXPECT_EQ(box->titles.first(), "Enter tax rate");
        EXPECT_EQ(box->prompts.first(), "Please enter the tax rate, eg 10%");
        // After a refusal the box offers the text just typed, not the stored rate, so the user can
        // correct it.
        if (c.questions == 2 && c.answers.first() == QStringLiteral("1.5")) {
            EXPECT_EQ(box->offers.last(), "1.5");
        }
    }
}

TEST_F(CatalogTest, SetTaxRateWithoutTheParameterOffersTenPercentAndStoresItOnCancel)
{
    QX_LibGlobals::QX_DB()->Execute("DELETE FROM ZuRez_Parameters WHERE ParamName = 'Tax_Rate'");
    auto box = std::make_shared<OfferingInputBox>();
    box->answers.enqueue(std::nullopt);
    rt::HostServices::setInputBox(box);
    ASSERT_TRUE(exec("SetTaxRate"));
    EXPECT_EQ(box->offers, QStringList{"10.00%"});
    // The row was deleted and the answer was Cancel, yet a rate is found: the offered ten percent
    // has become the parameter.
    EXPECT_EQ(stored(), "0.100");
}
