// A database made by an earlier version of the program, as the session opens it: the menu rows that
// version wrote differently (the details of a new sale without the sale's tabs, "Lists of values"
// running nothing, "What a user may see" asking for a user before saying there are none, the report of
// possible duplicates sorted by number, the Records menu sharing its access key with the Reports menu,
// "Export..." of the lists writing columns of its own rather than the list's, items of the row menus
// and of the Reports menu sharing access keys, the calendar's new communication without the time slot
// of the row chosen, the report editor's save buttons without access keys)
// are mended to the shipped rows at the opening, once, and the menus the framework holds have them at once. Rows
// a user changed stay as they are, and a file that cannot be written opens unchanged.
#include "shipped/ShippedFixture.h"

#include "framework/core/FrameworkState.h"
#include "framework/views/KGUI_MenuRows.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"

namespace {

using shipped::Row;

// The rows an earlier version wrote: the statements that turn a shipped file into such a database.
const QStringList kOlderRows = [] {
    QStringList statements{
        QStringLiteral("DELETE FROM ZuRez_Modules_Objects WHERE Object IN (SELECT MenuItem FROM ZuRez_Menus WHERE Menu = "
                       "'Tab_MnuViewSaleDetails') OR Object = 'MnuEditUser'"),
        QStringLiteral("DELETE FROM ZuRez_Menus WHERE Menu = 'Tab_MnuViewSaleDetails' OR MenuItem = 'MnuEditUser'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Command = 'NullOp' WHERE MenuItem = 'MF'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = '(UserId=?)' WHERE MenuItem = 'SwbEditUser'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer), ()' "
                       "WHERE MenuItem = 'MnuRepDuplicates'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @(), "
                       "(Customer=?)' WHERE MenuItem = 'MnuCustExport'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Contact Details (Contact_Name, Customer, Position, Phone, Mphone, email)) @(), "
                       "(Contact=?)' WHERE MenuItem = 'MnuContExport'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, "
                       "Customer, Contact, Staff)) @(), (Communication=?)' WHERE MenuItem = 'MnuCommExport'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Sale Details (Sale_Date, Customer, Sale_Status, Itm_Amount, Disc_Amount, "
                       "Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), (Sale=?)' WHERE MenuItem = 'MnuSaleExport'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = '(Customer=?(Mandatory Single)), (SDate=?(Single))' WHERE MenuItem = 'MnuNewComm2'"),
        QStringLiteral("UPDATE ZuRez_Menus SET Params = 'get (Communication Details (SDate, Com_Time, Com_Type, Subject, Customer, Contact, "
                       "Staff, Recurrence)) @(Com_Status=\"TO DO\"), ()' WHERE MenuItem = 'MnuToDoList'")};
    // Captions whose items shared an access key: the Records menu with the Reports menu; D, S, M and O in
    // the customers' row menu, M in the contacts' one; D and C in the Reports menu.
    const char* const captions[][2] = {{"CapOperations", "&Records"},
                                       {"MnuPivSalesByCustDate", "Sales by Customer and &Date"},
                                       {"MnuRepCustOfCity", "Customers of a &City..."},
                                       {"MnuCustMailing", "&Mailing..."},
                                       {"MnuCustNewSale", "New &Sale"},
                                       {"MnuCustNewComm", "New Co&mmunication"},
                                       {"MnuCustNewContact", "New C&ontact"},
                                       {"MnuCustBulkUpdate", "&Update Selected..."},
                                       {"MnuCustBulkDelete", "&Delete Selected"},
                                       {"MnuCustListAdd", "Add to &lists..."},
                                       {"MnuCustListRemove", "Remove from lists..."},
                                       {"MnuCustLinkToPlan", "Apply communication &plan..."},
                                       {"MnuContNewSale", "New &Sale"},
                                       {"MnuContNewComm", "New Co&mmunication"},
                                       {"MnuContNewContact", "New C&ontact"},
                                       {"CusReport_Save", "Save Report"},
                                       {"CusReport_Run", "Save and Preview"},
                                       {"MnuMailPrintLabels", "Print La&bels..."},
                                       {"MnuMailHtmlEmail", "&HTML E-mail..."}};
    for (const auto& c : captions)
        statements << QStringLiteral("UPDATE ZuRez_Menus SET Caption = '%1' WHERE MenuItem = '%2'").arg(QLatin1String(c[1]), QLatin1String(c[0]));
    return statements;
}();

// The rows the mends write, as a statement reads them, and their modules.
const QString kMendedRows = QStringLiteral(
    "SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param1 FROM ZuRez_Menus WHERE MenuItem IN "
    "('MF', 'SwbEditUser', 'MnuEditUser', 'MnuRepDuplicates', 'CapOperations', 'MnuCustExport', 'MnuContExport', 'MnuCommExport', "
    "'MnuSaleExport', 'MnuNewComm2', 'MnuToDoList', 'CusReport_Save', 'CusReport_Run') OR Menu = 'Tab_MnuViewSaleDetails' OR Menu IN "
    "('Menu_Dynamic_Reports', 'Menu_Dynamic_List_Customer', 'Menu_Dynamic_List_Contact', 'Menu_Dynamic_Tools1') ORDER BY MenuItem");
const QString kMendedModules = QStringLiteral(
    "SELECT Module, Object FROM ZuRez_Modules_Objects WHERE Object IN ('MF', 'SwbEditUser', 'MnuEditUser') OR Object IN "
    "(SELECT MenuItem FROM ZuRez_Menus WHERE Menu = 'Tab_MnuViewSaleDetails') ORDER BY Object, Module");
// The copies open on the customer list, not on the home screen.
const QString kNoHomeScreen = QStringLiteral("UPDATE ZuRez_Menus SET Command = 'cmdExec', Params = 'MnuCustList' WHERE Menu = 'AutoExec'");

class OlderMenus : public shipped::ShippedFixture, public ::testing::WithParamInterface<shipped::ShippedFile> {
protected:
    QString relative() const { return QLatin1String(GetParam().relative); }
    // The menu rows the framework holds for the open database, by their MenuItem.
    static QString heldCommand(const QString& item)
    {
        const auto row = KGUI_MenuRows::FindMenuRow(item);
        const auto m = row ? row->item(QStringLiteral("Command")) : nullptr;
        return m ? m->Value().toString() : QStringLiteral("(no row)");
    }
    int mendsLogged() const
    {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(log.readAll()).count(QStringLiteral("Menu rows of an older database mended")));
    }
};

// The older rows become the shipped ones, with their modules; the framework's menus have them at once;
// the next opening mends nothing more.
TEST_P(OlderMenus, AreMendedToTheShippedRowsOnceWhenTheDatabaseOpens)
{
    const QString shippedCopy = copyOf(relative(), QStringLiteral("shipped.mdb"));
    const QString path = copyOf(relative(), QStringLiteral("older.mdb"), kOlderRows);
    ASSERT_NE(fileRows(path, kMendedRows), fileRows(shippedCopy, kMendedRows));
    const int before = mendsLogged();
    openCopy(QStringLiteral("older.mdb"), kOlderRows, relative());
    ASSERT_TRUE(FrameworkState::instance().TheDatabase);
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    EXPECT_EQ(KGUI_MenuRows::RowsOf(QStringLiteral("Tab_MnuViewSaleDetails")).size(), 1);
    EXPECT_EQ(heldCommand(QStringLiteral("MF")), QStringLiteral("ShowSwitchboard3"));
    EXPECT_EQ(heldCommand(QStringLiteral("MnuEditUser")), QStringLiteral("EditUser"));
    session->CloseSession();
    EXPECT_EQ(fileRows(path, kMendedRows), fileRows(shippedCopy, kMendedRows));
    EXPECT_EQ(fileRows(path, kMendedModules), fileRows(shippedCopy, kMendedModules));
    EXPECT_EQ(mendsLogged(), before + 1);

    session->OpenSession(path);
    ASSERT_TRUE(FrameworkState::instance().TheDatabase);
    session->CloseSession();
    EXPECT_EQ(mendsLogged(), before + 1) << "nothing is left to mend";
    EXPECT_EQ(fileRows(path, kMendedRows), fileRows(shippedCopy, kMendedRows));
}

// Rows a user changed after that version wrote them stay as they are.
TEST_P(OlderMenus, LeaveRowsAUserChanged)
{
    struct Case {
        const char* changed;
        const char* read;     // a statement reading the changed rows
        const char* expected; // what it reads after the opening, cells joined by '|', rows by ';'
    };
    const Case cases[] = {
        {"UPDATE ZuRez_Menus SET Command = 'cmdListEdit', Params = 'get (Staff Details (Staff_Name)) @(), ()' WHERE MenuItem = 'MF'",
         "SELECT Command FROM ZuRez_Menus WHERE MenuItem = 'MF'", "cmdListEdit"},
        {"UPDATE ZuRez_Menus SET Params = '(UserId=\"ADA\")' WHERE MenuItem = 'SwbEditUser'",
         "SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'SwbEditUser'", "(UserId=\"ADA\")"},
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command, Params) VALUES ('TabOwn', 'Tab_MnuViewSaleDetails', 10, "
         "'Own', 'cmdListEdit', 'get (SaleItem Details (Product, Qty)) @(Sale=?), ()')",
         "SELECT MenuItem, Caption FROM ZuRez_Menus WHERE Menu = 'Tab_MnuViewSaleDetails'", "TabOwn|Own"},
        {"UPDATE ZuRez_Menus SET Params = 'get (Customer_Name, City) @(DuplField = Customer_Name) by (Customer), ()' WHERE MenuItem = "
         "'MnuRepDuplicates'",
         "SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuRepDuplicates'",
         "get (Customer_Name, City) @(DuplField = Customer_Name) by (Customer), ()"},
        {"UPDATE ZuRez_Menus SET Caption = '&Records and more' WHERE MenuItem = 'CapOperations'",
         "SELECT Caption FROM ZuRez_Menus WHERE MenuItem = 'CapOperations'", "&Records and more"},
        {"UPDATE ZuRez_Menus SET Params = 'get (Sale Details (Sale_Date, Amount)) @(), (Sale=?)' WHERE MenuItem = 'MnuSaleExport'",
         "SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuSaleExport'", "get (Sale Details (Sale_Date, Amount)) @(), (Sale=?)"},
        {"UPDATE ZuRez_Menus SET Caption = 'New S&ale' WHERE MenuItem = 'MnuCustNewSale'",
         "SELECT Caption FROM ZuRez_Menus WHERE MenuItem IN ('MnuCustNewSale', 'MnuContNewSale') ORDER BY MenuItem", "&New Sale;New S&ale"},
        {"UPDATE ZuRez_Menus SET Caption = '&delete selected' WHERE MenuItem = 'MnuCustBulkDelete'",
         "SELECT Caption FROM ZuRez_Menus WHERE MenuItem = 'MnuCustBulkDelete'", "&delete selected"},
        {"UPDATE ZuRez_Menus SET Params = '(Customer=?(Mandatory Single)), (SDate=?(Single), Com_Type=\"Call\")' WHERE MenuItem = "
         "'MnuNewComm2'",
         "SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuNewComm2'", "(Customer=?(Mandatory Single)), (SDate=?(Single), Com_Type=\"Call\")"},
        {"UPDATE ZuRez_Menus SET Caption = 'Save the report' WHERE MenuItem = 'CusReport_Save'",
         "SELECT Caption FROM ZuRez_Menus WHERE MenuItem IN ('CusReport_Save', 'CusReport_Run') ORDER BY MenuItem",
         "Save and &Preview;Save the report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        QStringList statements = kOlderRows;
        statements << QString::fromUtf8(c.changed);
        const QString path = openCopy(QStringLiteral("changed.mdb"), statements, relative());
        ASSERT_TRUE(FrameworkState::instance().TheDatabase);
        session->CloseSession();
        QStringList read;
        for (const Row& r : fileRows(path, QString::fromUtf8(c.read)))
            read << r.join(QLatin1Char('|'));
        EXPECT_EQ(read.join(QLatin1Char(';')), QString::fromUtf8(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OlderMenus, ::testing::ValuesIn(shipped::kShippedFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// A file that cannot be written while it opens (another station holds its write lock) opens as it is,
// without a message; the next opening mends it. On the template only: the opening waits for the lock.
class OlderMenusLocked : public OlderMenus {};

TEST_P(OlderMenusLocked, ADatabaseThatCannotBeWrittenOpensUnchanged)
{
    QStringList statements = kOlderRows;
    statements.prepend(kNoHomeScreen);
    const QString path = copyOf(relative(), QStringLiteral("locked.mdb"), statements);
    const QList<Row> older = fileRows(path, kMendedRows);
    {
        auto station = dao::DBEngine::instance().OpenDatabase(path);
        station->BeginTrans();
        station->Execute(QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = ParamValue WHERE ParamName = 'CompanyName'"));
        host.messageBox->prompts.clear();
        session->OpenSession(path);
        EXPECT_TRUE(FrameworkState::instance().TheDatabase);
        EXPECT_EQ(host.messageBox->prompts, QStringList());
        EXPECT_EQ(heldCommand(QStringLiteral("MF")), QStringLiteral("NullOp"));
        session->CloseSession();
        station->Rollback();
        station->Close();
    }
    EXPECT_EQ(fileRows(path, kMendedRows), older);
    session->OpenSession(path);
    EXPECT_EQ(heldCommand(QStringLiteral("MF")), QStringLiteral("ShowSwitchboard3"));
    session->CloseSession();
}

INSTANTIATE_TEST_SUITE_P(Template, OlderMenusLocked, ::testing::Values(shipped::kShippedFiles[0]),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
