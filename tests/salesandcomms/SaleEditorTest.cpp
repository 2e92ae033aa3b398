// The sale editor as a composite: parent editors from the application's factory over the same record
// set, the relay of their rules, a new customer's key reaching the sale, the equipment chosen by name
// and its next inspection written with the sale.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "datalib/engine/QX_IApplication.h"

using Clientbook::clsEditSale;

// Drives a sale editor from typed member to stored row: each test binds an editor to a record set,
// starts it with Edit or AddNew, types into members, calls Update and reads the tables back with
// SQL. The values a test looks for in the tables come from there and not from the editor, so a
// rule that changes just the display does not pass. SetUp seeds the rows that the tests share, and
// their expected keys and dates rest on those rows. saleForm needs that database open, so it
// belongs in test bodies.
class SaleEditorTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        // The rows are chosen to collide. Two customers own a Boiler, so a name alone does not
        // identify the equipment; customer 2 has a single piece and customer 1 has two; sales 3
        // and 8 share equipment 12, while 11 is in sale 5 alone. The MaxId updates fix the next
        // keys: 50 makes a new customer 51, and 20 makes a new sale 21. Changing a row here moves
        // expectations in several tests.
        open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, CNFirstName, CNLastName) VALUES (1, 'Ada Reed', 'Ada', 'Reed')"),
              QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (2, 'Fern & Daughters')"),
              QStringLiteral("INSERT INTO Equipment (Equipment, Equip_Name, Customer, Next_Inspection) VALUES "
                             "(11, 'Boiler', 1, '2026-09-01 00:00:00'), (12, 'Mower', 1, '2026-10-01 00:00:00'), "
                             "(13, 'Boiler', 2, '2026-11-01 00:00:00')"),
              QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Equipment, Equip_Name) VALUES (5, 1, 'Sale', 11, 'Boiler')"),
              QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Equipment, Equip_Name) VALUES (3, 1, 'Sale', 12, 'Mower')"),
              QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Equipment, Equip_Name) VALUES (8, 1, 'Sale', 12, 'Mower')"),
              QStringLiteral("UPDATE EntityMaxId SET MaxId=50 WHERE Entity='Customer'"),
              QStringLiteral("UPDATE EntityMaxId SET MaxId=20 WHERE Entity='Sale'")});
    }
    // A sale editor over the sale's columns and its customer's name parts, as a sale's form shows them.
    std::shared_ptr<clsEditSale> saleForm(const QString& where)
    {
        auto ed = clsEditSale::create();
        // The caller's text is appended as it stands, so it must bring its own WHERE. With "WHERE
        // 1=0" the set has the joined columns but no row, which is what the AddNew tests start
        // from.
        bind(ed, recordSet(QStringLiteral("SELECT Sale.*, Customer.Customer_Name, Customer.CNFirstName, Customer.CNLastName "
                                          "FROM Sale LEFT JOIN Customer ON Sale.Customer=Customer.Customer ") +
                           where));
        return ed;
    }
};

TEST_F(SaleEditorTest, TheCustomersColumnsGoToTheCustomerEditor)
{
    auto ed = saleForm("WHERE Sale=5");
    // An assertion that stops the test, because the next lines ask for part 0.
    ASSERT_EQ(ed->PartCount(), 1);
    EXPECT_EQ(ed->PartEntity(0), QStringLiteral("Customer"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Clientbook::clsEditCustomer>(ed->PartEditor(0)));
    ed->Edit();
    EXPECT_EQ(text(*ed, "Customer_Name"), QStringLiteral("Ada Reed"));

    // The customer editor's display-name rule shows in the sale's member.
    type(*ed, "CNLastName", rt::Variant(QStringLiteral("Reedwood")));
    // Nothing was typed into Customer_Name: the name is put together again from the stored first
    // name Ada and the new last name.
    EXPECT_EQ(text(*ed, "Customer_Name"), QStringLiteral("Ada Reedwood"));
    // One Update on the sale also writes the customer's row, both the typed last name and the name
    // derived from it.
    ed->Update();
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer=1").toString(), QStringLiteral("Ada Reedwood"));
    EXPECT_EQ(scalar("SELECT CNLastName FROM Customer WHERE Customer=1").toString(), QStringLiteral("Reedwood"));
}

TEST_F(SaleEditorTest, ANewCustomerTypedInTheSaleGetsItsKeyIntoTheSale)
{
    // Recording starts before the editor is used, so the refresh command checked at the end is
    // among those caught.
    const auto sent = recordCommands();
    auto ed = saleForm("WHERE 1=0");
    ed->AddNew(nullptr);
    EXPECT_EQ(text(*ed, "Sale_Status"), QStringLiteral("Sale"));
    EXPECT_EQ(text(*ed, "Salesperson"), QStringLiteral("anne"));
    type(*ed, "CNFirstName", rt::Variant(QStringLiteral("Milo")));
    type(*ed, "CNLastName", rt::Variant(QStringLiteral("Thorne")));
    EXPECT_EQ(text(*ed, "Customer_Name"), QStringLiteral("Milo Thorne"));
    ed->Update();
    const int customer = scalar("SELECT Customer FROM Customer WHERE Customer_Name='Milo Thorne'").toLong();
    // MaxId of Customer was seeded as 50, so the next key is 51. The sale's own member and its
    // stored row must both carry it.
    EXPECT_EQ(customer, 51);
    EXPECT_EQ(text(*ed, "Customer"), QStringLiteral("51"));
    EXPECT_EQ(scalar("SELECT Customer FROM Sale WHERE Sale=21").toLong(), 51);
    EXPECT_TRUE(sent->sent.contains(QStringLiteral("cmdRefreshData [Customer]")));
}

TEST_F(SaleEditorTest, ANewSaleOfACustomerWithOnePieceOfEquipmentTakesIt)
{
    auto ed = clsEditSale::create();
    // The customer comes from the enquiry's condition, as the record set is empty and has no
    // customer columns joined. Customer 2 owns just equipment 13, so there is nothing to choose
    // between.
    bind(ed, recordSet("SELECT * FROM Sale WHERE 1=0"), QStringLiteral("get (Sale Details (Sale_Date, Equip_Name)) @(Customer=2)"));
    ed->AddNew(nullptr);
    EXPECT_EQ(text(*ed, "Customer"), QStringLiteral("2"));
    EXPECT_EQ(text(*ed, "Equipment"), QStringLiteral("13"));
    EXPECT_TRUE(member(*ed, "Equip_Name")->isUpdateable());
    ASSERT_TRUE(member(*ed, "Equip_Name")->SelectDesc());
}

TEST_F(SaleEditorTest, ChoosingAnEquipmentNameFillsTheEquipmentColumns)
{
    auto ed = saleForm("WHERE Sale=8");
    ed->Edit();
    // Sale 8 starts with the Mower, equipment 12. The name Boiler fits both 11 and 13, and the
    // sale's customer 1 decides for 11; picking 13 would show 2026-11-01 as the next inspection.
    type(*ed, "Equip_Name", rt::Variant(QStringLiteral("Boiler")));
    EXPECT_EQ(text(*ed, "Equipment"), QStringLiteral("11")) << "the customer's boiler, not another customer's";
    EXPECT_EQ(dateText(member(*ed, "Next_Inspection")->Value()), QStringLiteral("2026-09-01 00:00:00"));
    EXPECT_TRUE(member(*ed, "Next_Inspection")->isUpdateable());
}

TEST_F(SaleEditorTest, TheNextInspectionIsWrittenWithTheLatestSaleOnly)
{
    // Typed and cancelled: the equipment is as it was.
    {
        auto ed = saleForm("WHERE Sale=5");
        ed->Edit();
        type(*ed, "Next_Inspection", rt::Variant::date(serial(2027, 1, 15)));
        // Update has not been called, so the typed date is still held by the editor and the table
        // shows the seeded one.
        EXPECT_EQ(dateText(scalar("SELECT Next_Inspection FROM Equipment WHERE Equipment=11")), QStringLiteral("2026-09-01 00:00:00"));
    }
    // Saved in the latest sale of the equipment: written.
    {
        const auto sent = recordCommands();
        auto ed = saleForm("WHERE Sale=5");
        ed->Edit();
        type(*ed, "Next_Inspection", rt::Variant::date(serial(2027, 1, 15)));
        // Sale 5 is the one sale of equipment 11 and so its latest.
        ed->Update();
        EXPECT_EQ(dateText(scalar("SELECT Next_Inspection FROM Equipment WHERE Equipment=11")), QStringLiteral("2027-01-15 00:00:00"));
        EXPECT_TRUE(sent->sent.contains(QStringLiteral("cmdRefreshEntity [Equipment]")));
    }
    // Saved in an older sale: the equipment keeps the date of its latest sale.
    {
        // Sales 3 and 8 are both for equipment 12 and were seeded alike except for their keys,
        // which makes 3 the older one.
        auto ed = saleForm("WHERE Sale=3");
        ed->Edit();
        type(*ed, "Next_Inspection", rt::Variant::date(serial(2027, 2, 1)));
        ed->Update();
        EXPECT_EQ(dateText(scalar("SELECT Next_Inspection FROM Equipment WHERE Equipment=12")), QStringLiteral("2026-10-01 00:00:00"));
        // The older sale still stores the date typed in it; what is held back is the write to the
        // equipment.
        EXPECT_EQ(dateText(scalar("SELECT Next_Inspection FROM Sale WHERE Sale=3")), QStringLiteral("2027-02-01 00:00:00"));
    }
}

TEST_F(SaleEditorTest, TheApplicationObjectGivesTheRecordEditors)
{
    const auto app = QX_LibGlobals::QX_Application();
    ASSERT_TRUE(app);
    auto editorOf = [&](const QString& enquiry) {
        // The enquiry text is parsed first, and the entity it names decides which editor class
        // comes back.
        return app->CreateObject(QStringLiteral("GetAppObject"), OP_Lib::OP_ReadDescription(enquiry));
    };
    EXPECT_EQ(editorOf("get (Sale Details (Sale_Date)) @()")->className(), QStringLiteral("clsEditSale"));
    EXPECT_EQ(editorOf("get (SaleItem Details (Qty)) @()")->className(), QStringLiteral("clsEditSaleItem"));
    EXPECT_EQ(editorOf("get (Communication Details (Subject)) @()")->className(), QStringLiteral("clsEditComm"));
}

TEST_F(SaleEditorTest, ANewSaleOfAStoredCustomerShowsAndKeepsTheCustomer)
{
    auto ed = clsEditSale::create();
    bind(ed, recordSet("SELECT Sale.*, Customer.Customer_Name, Customer.CNFirstName, Customer.CNLastName "
                       "FROM Sale LEFT JOIN Customer ON Sale.Customer=Customer.Customer WHERE 1=0"),
         QStringLiteral("get (Sale Details (Sale_Date, Customer_Name)) @(Customer=1)"));
    // The enquiry gives just the key 1; the name shown below has to be fetched from the stored
    // customer.
    ed->AddNew(nullptr);
    EXPECT_EQ(text(*ed, "Customer"), QStringLiteral("1"));
    EXPECT_EQ(text(*ed, "Customer_Name"), QStringLiteral("Ada Reed"));
    type(*ed, "Itm_Amount", rt::Variant(100.0));
    ed->Update();
    EXPECT_EQ(scalar("SELECT Customer FROM Sale WHERE Sale=21").toLong(), 1);
    // Saving the sale must neither rename the customer nor add one: the two seeded customers
    // remain the whole table.
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer=1").toString(), QStringLiteral("Ada Reed"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer"), 2);
}
