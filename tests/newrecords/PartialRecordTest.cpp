// A new record typed where a window shows some of its columns (a list's new row) and where it shows all
// of them (the details window's Add), through the editor the application gives each entity: stored
// alike, the defaults of the columns the list does not show included; a required value left blank
// (a key the user types, a mandatory column the list does not show) refused with its field's message
// before anything is written.
#include "salesandcomms/RecordEditorFixture.h"

#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_IApplication.h"
#include "platform/runtime/RuntimeError.h"

namespace {

class PartialRecordTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, PriceLevel) VALUES (1, 'Hollow Oak Ltd', 1)"),
              QStringLiteral("INSERT INTO Product (Product, Product_Name, Price1) VALUES (3, 'Brackenfold Leaf Rake', 12.5)"),
              QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Date) VALUES (5, 1, '2026-03-01 00:00:00')"),
              QStringLiteral("UPDATE EntityMaxId SET MaxId=40")});
        host.clock->current = rt::DateValue{serial(2026, 5, 4, 14, 15)};
    }
    // The editor the application gives for the enquiry, bound to the columns of the table the record
    // set reads (none of its rows).
    std::shared_ptr<QX_IAppObject> editorOn(const QString& enquiry, const QString& table, const QString& columns)
    {
        const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
        std::shared_ptr<QX_IAppObject> ed;
        if (table.startsWith(QLatin1String("Q_ListOf_"))) {
            // A list of values has the standard editor its menu row gives it.
            auto standard = ObjGeneral::create();
            standard->tableName = table;
            standard->entName = table.mid(9);
            ed = standard;
        } else {
            ed = std::dynamic_pointer_cast<QX_IAppObject>(QX_LibGlobals::QX_Application()->CreateObject(QStringLiteral("GetAppObject"), desc));
        }
        EXPECT_NE(ed, nullptr) << enquiry.toStdString();
        if (ed)
            ed->Bind(desc, nullptr, recordSet(QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(columns, table)));
        return ed;
    }
    // The stored row of the record the editor just wrote, every column but the key and the stamps.
    static QMap<QString, QString> storedRow(QX_IAppObject& ed, const QString& table)
    {
        const rt::Variant key = member(ed, table)->Value();
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE %1 = ?").arg(table), {key}, dao::dbOpenSnapshot);
        QMap<QString, QString> row;
        if (rs->Eof())
            return row;
        for (int i = 0; i < rs->Fields()->Count(); ++i) {
            const QString name = rs->Fields()->Item(i)->Name();
            if (name.compare(table, Qt::CaseInsensitive) == 0 || name.startsWith(QLatin1String("When_")))
                continue;
            const rt::Variant v = rs->value(i);
            row.insert(name, v.isNull() ? QStringLiteral("<null>") : v.toInvariantString());
        }
        return row;
    }
};

// Each list of the program that adds records, against the record as the details window holds it (its
// key typed where the user types it): the stored rows are alike but for an allocated key.
TEST_F(PartialRecordTest, ARowAddedInAListIsStoredAsTheDetailsWindowAddsIt)
{
    const struct {
        const char* list;
        const char* table;
        const char* enquiry;
        const char* columns;
        QList<QPair<const char*, rt::Variant>> typed;
        const char* typedKey;  // the key the user types, or none
        QList<QPair<const char*, const char*>> defaults;  // columns the list does not show, as stored
    } lists[] = {
        {"customers", "Customer", "get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @()",
         "Customer, Customer_Name, Company, City, Phone, email, Salesperson",
         {{"Customer_Name", rt::Variant(QStringLiteral("Zed Keyrow"))}}, nullptr,
         {{"CRDate", "2026-05-04"}, {"CreatedBy", "anne"}, {"PriceLevel", "1"}}},
        {"communications", "Communication", "get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff)) @()",
         "Communication, Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff",
         {{"Com_Type", rt::Variant(QStringLiteral("Call"))}, {"Customer", rt::Variant(1)}}, nullptr,
         {{"SDate", "2026-05-04"}, {"Salesperson", "anne"}, {"CreatedBy", "anne"}}},
        {"sale items", "SaleItem", "get (SaleItem Details (Sale, Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @()",
         "SaleItem, Sale, Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount",
         {{"Sale", rt::Variant(5)}, {"Product", rt::Variant(3)}, {"Unit_Price", rt::Variant(12.5)}}, nullptr, {}},
        {"products", "Product", "get (Product Details (Product_Name, Prod_Group, Price1, Price2, Price3, Taxable)) @()",
         "Product, Product_Name, Prod_Group, Price1, Price2, Price3, Taxable",
         {{"Product_Name", rt::Variant(QStringLiteral("Mossway Hose Reel"))}, {"Price1", rt::Variant(10)}}, nullptr, {}},
        {"staff", "Staff", "get (Staff Details (Staff_Name)) @()", "Staff, Staff_Name",
         {{"Staff_Name", rt::Variant(QStringLiteral("Probe Four"))}}, "PF", {}},
        {"a sale's items", "SaleItem", "get (SaleItem Details (Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @(Sale=5)",
         "SaleItem, Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount",
         {{"Product", rt::Variant(3)}, {"Unit_Price", rt::Variant(12.5)}}, nullptr, {{"Sale", "5"}}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        const QString table = QLatin1String(l.table);
        QMap<QString, QString> rows[2];
        for (int whole = 0; whole < 2; ++whole) {
            auto ed = whole ? editorOn(QStringLiteral("get (%1 Details ()) @()").arg(table), table, QStringLiteral("*"))
                            : editorOn(QLatin1String(l.enquiry), table, QLatin1String(l.columns));
            ASSERT_TRUE(ed);
            ed->AddNew(nullptr);
            for (const auto& [name, value] : l.typed)
                if (member(*ed, QLatin1String(name)))
                    type(*ed, QLatin1String(name), value);
            if (l.typedKey)
                type(*ed, table, rt::Variant(QLatin1String(l.typedKey)));
            // The details window holds the list's fixed values as columns of its own.
            if (whole && QLatin1String(l.enquiry).contains(QLatin1String("Sale=5")))
                type(*ed, QStringLiteral("Sale"), rt::Variant(5));
            ASSERT_NO_THROW(ed->Update());
            rows[whole] = storedRow(*ed, table);
            ASSERT_FALSE(rows[whole].isEmpty()) << "stored";
            // Gone again, so that the next one is no duplicate of it.
            QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM %1 WHERE %1 = ?").arg(table), {member(*ed, table)->Value()}, dao::dbFailOnError);
        }
        EXPECT_EQ(rows[0], rows[1]) << "the list's row and the details window's";
        for (const auto& [column, value] : l.defaults)
            EXPECT_EQ(rows[0].value(QLatin1String(column)), QLatin1String(value)) << column;
    }
}

// A value a new record must have, left blank: a key the user types (shown or not), a mandatory column
// the list does not show. The editor refuses it with the field's message and writes nothing, keeping
// what was typed; given the value, the same record is stored.
TEST_F(PartialRecordTest, ARequiredValueLeftBlankIsAskedForAndNothingIsWritten)
{
    const struct {
        const char* name;
        const char* table;
        const char* enquiry;
        const char* columns;
        const char* typedName;
        const char* typedValue;
        const char* message;
        const char* required;  // the member given afterwards (empty: one the record does not show)
    } cases[] = {
        {"the staff list", "Staff", "get (Staff Details (Staff_Name)) @()", "Staff, Staff_Name", "Staff_Name", "Probe Four",
         "Please enter value in mandatory field Staff", "Staff"},
        {"staff without their code", "Staff", "get (Staff Details (Staff_Name)) @()", "Staff_Name", "Staff_Name", "Probe Four",
         "Please enter value in mandatory field Staff", ""},
        {"customers without their name", "Customer", "get (Customer Details (City)) @()", "Customer, City", "City", "Ashby",
         "Please enter value in mandatory field Name", ""},
        {"a list of values", "Q_ListOf_CNSalutation", "get (CNSalutation Details (CNSalutation)) @()", "CNSalutation", "", "",
         "Please enter value in mandatory field Salutation", "CNSalutation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QLatin1String(c.table);
        const long before = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        auto ed = editorOn(QLatin1String(c.enquiry), table, QLatin1String(c.columns));
        ASSERT_TRUE(ed);
        ed->AddNew(nullptr);
        if (*c.typedName)
            type(*ed, QLatin1String(c.typedName), rt::Variant(QLatin1String(c.typedValue)));
        try {
            ed->Update();
            ADD_FAILURE() << "written without the required value";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18700);
            EXPECT_EQ(e.description(), QLatin1String(c.message));
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), before) << "nothing written";
        EXPECT_TRUE(ed->InsertMode()) << "the new record stays to be completed";
        if (*c.typedName)
            EXPECT_EQ(text(*ed, QLatin1String(c.typedName)), QLatin1String(c.typedValue));
        if (*c.required) {
            EXPECT_TRUE(member(*ed, QLatin1String(c.required))->isMandatory()) << "its heading shows it";
            type(*ed, QLatin1String(c.required), rt::Variant(QStringLiteral("Capt")));
            ASSERT_NO_THROW(ed->Update());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), before + 1);
        }
    }
}

}  // namespace
