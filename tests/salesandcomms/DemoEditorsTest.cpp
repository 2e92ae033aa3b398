// On the demonstration database, through the menus' own enquiries and the editors the application
// object gives: a recurring item of the "To Do" list completed and its next occurrence listed; a sale's
// discount changed and the chain followed; the shipped amounts unchanged when their rules run again.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Expressions.h"

namespace {

// Every test works on a copy of the demonstration database opened by SetUp. A record is reached as
// the menus do it: menuEnquiry takes the text stored in the menu table, read parses it, rows runs
// it, and details binds the result to the editor the application object chooses. The expected
// values are therefore read from the data by query, not written into the tests.
class DemoEditorsTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        // A fatal failure inside open returns only from open, but GoogleTest then skips the test
        // body, so no test runs on a database that did not open.
        open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
    }
    // A menu row's enquiry without the filter items the command appends.
    static QString menuEnquiry(const QString& menuItem)
    {
        const QString params = scalar("SELECT Params FROM ZuRez_Menus WHERE MenuItem='" + menuItem + "'").toString();
        // The last "), (" is where the appended part begins, and the cut keeps the closing
        // parenthesis: "a (b), (c)" is cut at index 4 and gives "a (b)". Text without that
        // sequence is returned whole.
        const int cut = params.lastIndexOf(QStringLiteral("), ("));
        return cut > 0 ? params.left(cut + 1) : params;
    }
    static OP_DescriptionPtr read(const QString& text)
    {
        // The cast gives null when the text parses to something other than a description.
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    }
    static std::shared_ptr<QX_IRecordset> rows(const OP_DescriptionPtr& desc)
    {
        std::shared_ptr<DB_Object> dbo;
        QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), dbo, true);
        return std::dynamic_pointer_cast<QX_IRecordset>(dbo);
    }
    // The details of one record as its menu row opens them, with the editor the application gives.
    template <class E>
    std::shared_ptr<E> details(const QString& menuItem, const QString& entity, int key)
    {
        QString text = menuEnquiry(menuItem);
        // The menu text carries an empty filter, which becomes for example "@(Sale=5)". A text
        // without "@()" passes through unchanged and would not be narrowed to the key.
        text.replace(QStringLiteral("@()"), QStringLiteral("@(%1=%2)").arg(entity).arg(key));
        const auto desc = read(text);
        const auto rs = rows(desc);
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot
        // stand in a function that returns an editor.
        EXPECT_TRUE(rs && !rs->Eof()) << text.toStdString();
        auto set = std::dynamic_pointer_cast<QX_RecordSet>(rs);
        // Kept with the fixture's other record sets, so that TearDown lets go of it before the
        // base fixture's own teardown.
        if (set)
            sets.push_back(set);
        // The application object picks the editor from the description. One of another class than
        // E casts to null, so this also checks that the right kind was chosen.
        auto editor = std::dynamic_pointer_cast<E>(QX_LibGlobals::QX_Application()->CreateObject(QStringLiteral("GetAppObject"), desc));
        EXPECT_TRUE(editor) << entity.toStdString();
        if (!editor)
            return nullptr;
        // The record set is bound at the row just tested, so it must not be moved in between. Edit
        // comes after Bind and before the tests type anything.
        editor->Bind(desc, nullptr, rs);
        editor->Edit();
        return editor;
    }
    // The "To Do" list: its rows' keys with their scheduled dates.
    QMap<int, QString> toDoList()
    {
        // The map is ordered by key, not as the list is, and a key listed twice would count once.
        // It serves for membership and size; the test of the order reads the rows itself.
        QMap<int, QString> listed;
        const auto rs = rows(read(menuEnquiry(QStringLiteral("MnuToDoList"))));
        for (; rs && !rs->Eof(); rs->MoveNext())
            listed.insert(rs->Fields()->item(QStringLiteral("Communication"))->Value().toLong(),
                          dateText(rs->Fields()->item(QStringLiteral("SDate"))->Value()));
        return listed;
    }
};

TEST_F(DemoEditorsTest, ARecurringToDoCompletedFromTheListIsFollowedByTheNextOne)
{
    const int key = scalar("SELECT MIN(Communication) FROM Communication WHERE Com_Status='TO DO' AND Recurrence=4").toLong();
    ASSERT_GT(key, 0) << "the demonstration database has monthly to-do items";
    // The date, the last key given out and the list are all taken before the update, because the
    // update changes them and the expectations are worked out from the old values.
    const double sdate = scalar(QStringLiteral("SELECT SDate FROM Communication WHERE Communication=%1").arg(key)).toDate().serial;
    const int maxId = scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Communication'").toLong();
    const QMap<int, QString> before = toDoList();
    ASSERT_TRUE(before.contains(key));

    auto ed = details<Clientbook::clsEditComm>(QStringLiteral("MnuCommDetails"), QStringLiteral("Communication"), key);
    ASSERT_TRUE(ed);
    EXPECT_EQ(member(*ed, "Subject")->Style(), QStringLiteral("Reminder"));
    // Typing goes through RefreshData, so the change rules run as in the form. The follow-up is
    // looked for only after Update.
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    ed->Update();

    const QMap<int, QString> after = toDoList();
    EXPECT_FALSE(after.contains(key));
    ASSERT_TRUE(after.contains(maxId + 1)) << "the next occurrence has the next key";
    // The expected date comes from the editor's own NextOccurrence. This checks that the stored
    // row agrees with that function, not that the function's calendar arithmetic is right.
    EXPECT_EQ(after.value(maxId + 1), dao::JetDate::toCanonical(Clientbook::clsEditComm::NextOccurrence(sdate, 4)));
    // One item left the list and one joined it, so a second follow-up or a lost row would show
    // here.
    EXPECT_EQ(after.size(), before.size());
}

// Things to do are listed by their scheduled date, whatever their keys: an item made last (the next
// occurrence of a recurring one, a plan's step) for a day before the others stands first.
TEST_F(DemoEditorsTest, ThingsToDoAreListedByTheirScheduledDate)
{
    // The new row gets the highest key and the earliest date, so a list ordered by key would put
    // it last and fail.
    const long key = scalar("SELECT MAX(Communication) FROM Communication").toLong() + 1;
    const QString earliest = scalar("SELECT MIN(SDate) FROM Communication WHERE Com_Status='TO DO'").toString();
    ASSERT_FALSE(earliest.isEmpty());
    // The first ten characters are the date without its time: for "2026-03-01 00:00:00" the row is
    // scheduled on 2026-02-28. MIN without a GROUP BY makes the SELECT return a single row, so one
    // item is inserted however many customers there are.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO Communication (Communication, Customer, Com_Type, Com_Status, Subject, SDate) "
                                                   "SELECT %1, MIN(Customer), 'Call', 'TO DO', 'Made last', DateAdd('d', -1, #%2#) FROM Customer")
                                        .arg(key)
                                        .arg(earliest.left(10)));
    const auto rs = rows(read(menuEnquiry(QStringLiteral("MnuToDoList"))));
    ASSERT_TRUE(rs && !rs->Eof());
    EXPECT_EQ(rs->Fields()->item(QStringLiteral("Communication"))->Value().toLong(), key) << "the earliest first";
    QStringList dates;
    for (; !rs->Eof(); rs->MoveNext())
        dates << dao::JetDate::toCanonical(rs->Fields()->item(QStringLiteral("SDate"))->Value().toDate().serial);
    // With only one or two rows the order would prove little beyond the check of the first row.
    ASSERT_GT(dates.size(), 2);
    QStringList sorted = dates;
    // Comparing texts stands for comparing dates here, which relies on the canonical form putting
    // the year first and padding its parts.
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(dates, sorted);
}

TEST_F(DemoEditorsTest, ASalesDiscountChangedInItsDetailsFollowsTheChain)
{
    // Each condition serves the arithmetic below: no discount yet, so that typing one is a change;
    // an item amount well above zero, since it is divided by; and an item tax amount, so that the
    // tax is a share of it.
    const int key = scalar("SELECT MIN(Sale) FROM Sale WHERE TaxSubject=1 AND DiscLevel=0 AND Itm_Amount>100 AND Itm_Tax_Amount>0").toLong();
    ASSERT_GT(key, 0);
    auto ed = details<Clientbook::clsEditSale>(QStringLiteral("MnuSaleDetails"), QStringLiteral("Sale"), key);
    ASSERT_TRUE(ed);
    const double goods = number(*ed, "Itm_Amount");
    const double goodsTax = scalar(QStringLiteral("SELECT Itm_Tax_Amount FROM Sale WHERE Sale=%1").arg(key)).toDouble();
    type(*ed, "DiscLevel", rt::Variant(0.1));
    // Each amount of the chain to the cent, so that those shown add up.
    const double amount = Clientbook::clsEditSale::RoundAmount(0.9 * goods);
    // With goods of 200 and an item tax of 30, a tenth off gives an amount of 180, a discount of
    // 20, a tax of 30 * 180 / 200 = 27 and a total of 207. Each step starts from the rounded
    // amount, not from 0.9 * goods.
    EXPECT_DOUBLE_EQ(number(*ed, "Amount"), amount);
    EXPECT_DOUBLE_EQ(number(*ed, "Disc_Amount"), Clientbook::clsEditSale::RoundAmount(goods - amount));
    EXPECT_DOUBLE_EQ(number(*ed, "Tax_Amount"), Clientbook::clsEditSale::RoundAmount(goodsTax * amount / goods));
    EXPECT_DOUBLE_EQ(number(*ed, "Ttl_Amount"), Clientbook::clsEditSale::RoundAmount(number(*ed, "Tax_Amount") + amount));
    ed->Update();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Ttl_Amount FROM Sale WHERE Sale=%1").arg(key)).toDouble(), number(*ed, "Ttl_Amount"));
}

// The shipped amounts are what the rules give: the discount level typed again changes nothing.
TEST_F(DemoEditorsTest, TheShippedSaleAmountsAreTheRulesOwn)
{
    // Keys the database lacks are skipped, so the count at the end keeps the test from passing
    // with hardly a sale compared.
    int checked = 0;
    for (int key : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233}) {
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Sale=%1").arg(key)).toLong() == 0)
            continue;
        auto ed = details<Clientbook::clsEditSale>(QStringLiteral("MnuSaleDetails"), QStringLiteral("Sale"), key);
        ASSERT_TRUE(ed);
        QStringList before;
        for (const char* name : {"Amount", "Disc_Amount", "Tax_Amount", "Ttl_Amount"})
            before << text(*ed, QLatin1String(name));
        // The member's own value is typed back: the input stays the same while RefreshData runs
        // the whole chain again. Update is not called, so only the editor's members are compared.
        type(*ed, "DiscLevel", member(*ed, "DiscLevel")->Value());
        QStringList again;
        for (const char* name : {"Amount", "Disc_Amount", "Tax_Amount", "Ttl_Amount"})
            again << text(*ed, QLatin1String(name));
        EXPECT_EQ(again, before) << "sale " << key;
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

}  // namespace

namespace {

TEST_F(DemoEditorsTest, ChoosingAnEquipmentNameInASaleFillsItsInspection)
{
    // The customer must have exactly one piece of equipment, so that the query for the piece has
    // one answer and the name typed below can mean no other piece of that customer.
    const int sale = scalar("SELECT MIN(s.Sale) FROM Sale s WHERE s.Equipment IS NULL AND s.Sale_Status='Sale' AND "
                            "(SELECT COUNT(*) FROM Equipment e WHERE e.Customer=s.Customer)=1").toLong();
    ASSERT_GT(sale, 0) << "the demonstration database has customers with equipment";
    const int customer = scalar(QStringLiteral("SELECT Customer FROM Sale WHERE Sale=%1").arg(sale)).toLong();
    const int piece = scalar(QStringLiteral("SELECT Equipment FROM Equipment WHERE Customer=%1").arg(customer)).toLong();
    const QString name = scalar(QStringLiteral("SELECT Equip_Name FROM Equipment WHERE Equipment=%1").arg(piece)).toString();
    auto ed = details<Clientbook::clsEditSale>(QStringLiteral("MnuSaleDetails"), QStringLiteral("Sale"), sale);
    ASSERT_TRUE(ed);
    EXPECT_FALSE(member(*ed, "Next_Inspection")->isUpdateable()) << "no equipment yet";
    type(*ed, "Equip_Name", rt::Variant(name));
    EXPECT_EQ(text(*ed, "Equipment"), QString::number(piece));
    // Both sides go through dateText, so a piece without an inspection date compares as "<null>"
    // on each.
    EXPECT_EQ(dateText(member(*ed, "Next_Inspection")->Value()),
              dateText(scalar(QStringLiteral("SELECT Next_Inspection FROM Equipment WHERE Equipment=%1").arg(piece))));
    EXPECT_TRUE(member(*ed, "Next_Inspection")->isUpdateable());
}

}  // namespace

namespace {

TEST_F(DemoEditorsTest, AnItemOfALevelTwoCustomersSaleTakesTheLevelTwoPrice)
{
    const int sale = scalar("SELECT MIN(s.Sale) FROM Sale s INNER JOIN Customer c ON s.Customer=c.Customer WHERE c.PriceLevel=2").toLong();
    ASSERT_GT(sale, 0);
    auto ed = Clientbook::clsEditSaleItem::create();
    // "WHERE 1=0" supplies the columns without any row, as a new item needs. The sale is known to
    // the editor only through the enquiry's filter, and from it the customer's price level has to
    // be found.
    bind(ed, recordSet("SELECT * FROM SaleItem WHERE 1=0"), QStringLiteral("get (SaleItem Details (Product, Qty)) @(Sale=%1)").arg(sale));
    ed->AddNew(nullptr);
    type(*ed, "Product", rt::Variant(4));
    EXPECT_EQ(text(*ed, "Unit_Price"), scalar("SELECT Price2 FROM Product WHERE Product=4").toInvariantString());
    // The price taken from the product is locked against typing, and it must arrive without the
    // user being asked to save first.
    EXPECT_FALSE(member(*ed, "Unit_Price")->isUpdateable());
    EXPECT_TRUE(boxes().prompts.filter("Please save").isEmpty());
}

}  // namespace
