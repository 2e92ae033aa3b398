// On the demonstration database: a customer typed on the add-new row of the customer list (the
// framework's list control with the library's editor from "GetAppObject") whose name and postcode
// match a stored customer. The picker lists the match; "Use this record" adds nothing; "Create New"
// adds the customer with the next key.
#include "customers/CustomerEditorFixture.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/widgets/SSColumn.h"
#include "platform/widgets/SSColumns.h"
#include "platform/zant_gui/KGUI_IShowResults.h"

namespace {

class CustomerListDemoTest : public CustomerEditorFixture {
protected:
    // The grid column whose caption is given.
    int column(const QString& caption)
    {
        SSColumns& columns = grid->Columns();
        for (int i = 1; i < columns.Count(); ++i)
            if (columns.Item(i).Caption() == caption)
                return i;
        ADD_FAILURE() << "no column " << caption.toStdString();
        return -1;
    }
    void showCustomerList()
    {
        const auto app = QX_LibGlobals::QX_Application();
        grid = FakeSSDBGrid::create("Grid");
        grid->setViewSize(12000, 6000);
        list = app->CreateObject("KGUI_IShowResults", grid);
        const auto desc = std::dynamic_pointer_cast<OP_Description>(
            OP_Lib::OP_ReadDescription("get (Customer Details(Customer_Name, City, CPostCode)) @()"));
        const rt::ObjectPtr editor = app->CreateObject("GetAppObject", desc);
        ASSERT_NE(std::dynamic_pointer_cast<Clientbook::clsEditCustomer>(editor), nullptr);
        const auto shown = std::dynamic_pointer_cast<KGUI_IShowResults>(list);
        shown->SetObjectToEdit(editor);
        shown->Show(desc);
        grid->paint();
        ASSERT_TRUE(grid->AllowAddNew());
    }
    std::shared_ptr<FakeSSDBGrid> grid;
    rt::ObjectPtr list;
};

TEST_F(CustomerListDemoTest, ADuplicateTypedInTheCustomerListIsOfferedInThePicker)
{
    struct Case {
        const char* name;
        bool useExisting;
        int added;
    } const cases[] = {{"Use this record", true, 0}, {"Create New", false, 1}};
    for (const Case& c : cases) {
        open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        const QString name = scalar("SELECT Customer_Name FROM Customer WHERE Customer=17").toString();
        const QString postcode = scalar("SELECT CPostCode FROM Customer WHERE Customer=17").toString();
        const int before = count("SELECT Count(*) FROM Customer");
        const int maxId = count("SELECT MaxId FROM EntityMaxId WHERE Entity='Customer'");
        QVector<QStringList> listed;
        answerPicker([&](ScriptedPickerView& v) {
            listed = v.rows;
            if (c.useExisting) {
                v.selectRow(0);
                v.useThisRecord();
            } else {
                v.createNew();
            }
        });
        showCustomerList();
        const int addRow = int(grid->Rows());
        ASSERT_TRUE(grid->moveTo(addRow, column("Name"))) << c.name;
        ASSERT_TRUE(grid->IsAddRow());
        ASSERT_TRUE(grid->typeIntoCell(addRow, column("Name"), name.toLower())) << c.name;
        ASSERT_TRUE(grid->typeIntoCell(addRow, column("Postcode"), postcode)) << c.name;
        grid->moveTo(0, column("Name"));
        ASSERT_EQ(pickers.size(), 1u) << c.name;
        ASSERT_GE(listed.size(), 1) << c.name;
        EXPECT_TRUE(listed[0].join("|").contains(name)) << c.name << ": " << listed[0].join("|").toStdString();
        EXPECT_EQ(count("SELECT Count(*) FROM Customer") - before, c.added) << c.name;
        if (c.added) {
            EXPECT_EQ(count("SELECT Max(Customer) FROM Customer"), maxId + 1) << c.name;
            EXPECT_EQ(scalar("SELECT CPostCode FROM Customer WHERE Customer=" + QString::number(maxId + 1)).toString(), postcode);
        }
        rt::tryRun([&] { rt::CallByName(list, "Disconnect", rt::CallType::Method, {}); });
        list = nullptr;
        pickers.clear();
        session->CloseSession();
    }
}

// Drawing and scrolling the list reads its own rows and never moves the editor, so with locking on no
// row is locked until the user enters one, and nothing is left registered as the view-only editor.
TEST_F(CustomerListDemoTest, OnlyTheRowTheUserEntersIsLocked)
{
    open({"UPDATE ZuRez_Parameters SET ParamValue='Yes' WHERE ParamName='UseLocking'"}, QStringLiteral("Database/VurAvazeDevu.mdb"));
    showCustomerList();
    for (int top : {0, 40, 300, 590})
        rt::tryRun([&] { grid->setFirstRow(rt::Variant(top + 1)); });
    grid->paint();
    EXPECT_EQ(count("SELECT Count(*) FROM ZuRez_RecordLocks"), 0);
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("AppObj_ViewOnly"), nullptr);
    ASSERT_TRUE(grid->moveTo(4, column("Name")));
    EXPECT_EQ(scalar("SELECT Count(*) || ':' || Max(RecKey) FROM ZuRez_RecordLocks").toString(), "1:5");
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("AppObj_ViewOnly"), nullptr);
    rt::tryRun([&] { rt::CallByName(list, "Disconnect", rt::CallType::Method, {}); });
}

// The postcode shared by three customers of one city fills a new customer's city and region.
TEST_F(CustomerListDemoTest, TheSharedPostcodeFillsCityAndRegion)
{
    open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
    auto ed = editor();
    ed->AddNew(nullptr);
    type(ed, "CPostCode", "LF2 7QJ");
    EXPECT_EQ(text(ed, "City"), scalar("SELECT City FROM Customer WHERE Customer=3").toString());
    EXPECT_EQ(text(ed, "Region"), scalar("SELECT Region FROM Customer WHERE Customer=3").toString());
}

}  // namespace
