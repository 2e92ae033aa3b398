// The refresh an entity's change asks of an enquiry, over the fixture dictionary, and "cmdRefreshEntity"
// reaching every open window and sub-list that shows the entity.
#include "RefreshFakes.h"
#include "datalib/PlannerFixture.h"
#include "framework/core/TraceStack.h"
#include "framework/core/modRefreshData.h"

using namespace refreshtest;

namespace {

class RefreshEntityTest : public plannertest::PlannerTest {
protected:
    void SetUp() override
    {
        PlannerTest::SetUp();
        if (HasFatalFailure())
            return;
        loadWith();
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        TraceStack::instance().reset();
        // A customer belongs to a city; its name and phone depend on it; staff have sales of their own.
        relate(QX_LibGlobals::QX_Parents(), "Customer", {"City"});
        relate(QX_LibGlobals::QX_Depends(), "Customer", {"Customer_Name", "Phone", "City"});
        for (const char* name : {"Customer_Name", "Phone", "City"})
            relate(QX_LibGlobals::QX_Depends(), name, {"Customer"});
        for (const char* name : {"Com_Date", "Com_Details"})
            relate(QX_LibGlobals::QX_Depends(), name, {"Communication"});
        relate(QX_LibGlobals::QX_Children(), "Staff", {"Sale"});
        relate(QX_LibGlobals::QX_Children(), "Com_Type", {});
        windows = std::make_shared<FakeWindows>();
        queue = modRefreshData::create(windows);
    }
    void TearDown() override
    {
        TraceStack::instance().reset();
        PlannerTest::TearDown();
    }
    static void relate(const QX_RelatedPtr& related, const char* name, std::initializer_list<const char*> fields)
    {
        related->Remove(rt::Variant(QString::fromLatin1(name)));
        const QX_FieldsPtr set = related->AddNew(QString::fromLatin1(name));
        for (const char* f : fields)
            set->Add(field(f), QString::fromLatin1(f));
    }
    static QString command(const QString& text, const QString& entity = QStringLiteral("Customer"))
    {
        return modRefreshData::GetRefreshCommand(text.isEmpty() ? OP_Description::create() : enquiry(text), entity);
    }
    std::shared_ptr<FakeSubView> subView(const QString& text)
    {
        auto sub = FakeSubView::create();
        sub->desc = enquiry(text);
        return sub;
    }
    QStringList requests() const
    {
        QStringList out;
        for (const QString& r : queue->Requests())
            out << r.section(QLatin1Char('\t'), 1);
        return out;
    }

    std::shared_ptr<FakeWindows> windows;
    std::shared_ptr<modRefreshData> queue;
};

TEST_F(RefreshEntityTest, TheRefreshCommandFollowsWhatTheEnquiryShowsOfTheEntity)
{
    struct Case {
        const char* enquiry;
        const char* entity;
        QString expected;
    };
    const QVector<Case> cases = {
        // A details window on a record of the entity reloads.
        {"get (Customer Details (Customer_Name, City)) @(Customer=2)", "Customer", "cmdRequery"},
        {"get (Customer Details (Customer_Name))", "CUSTOMER", "cmdRequery"},
        // Rows filtered or grouped by the entity reload.
        {"get (Contact_Name, Customer_Name) @(Customer = 1)", "Customer", "cmdRequery"},
        {"get (Contact_Name) by (Customer)", "Customer", "cmdRequery"},
        // Fields that depend on the entity are re-read; its parents are not.
        {"get (Com_Date, Customer_Name, Phone, City) @(Com_Type = Call)", "Customer", "cmdRefresh\tCustomer_Name, Phone"},
        {"get (Customer_Name, Com_Date)", "Customer", "cmdRefresh\tCustomer_Name"},
        // Nothing shown of the entity, rows restricted by another entity with records of its own, an
        // entity unknown to the dictionary's relations, an empty enquiry.
        {"get (Com_Date, Com_Details)", "Customer", ""},
        {"get (Sale_Date, Customer_Name) @(Staff = 3)", "Customer", ""},
        {"get (Customer_Name)", "Product", ""},
        {"", "Customer", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command(QString::fromLatin1(c.enquiry), QString::fromLatin1(c.entity)), c.expected) << c.enquiry;
}

TEST_F(RefreshEntityTest, RefreshEntityReachesEveryOpenWindowAndSubListThatShowsTheEntity)
{
    // A customer's details window: it reloads whole, its sub-lists with it.
    auto details = std::make_shared<FakeWindow>(QStringLiteral("obj_1"));
    auto detailsView = subView(QStringLiteral("get (Customer Details (Customer_Name, City)) @(Customer=2)"));
    auto contacts1 = subView(QStringLiteral("get (Contact_Name) @(Customer = 2)"));
    detailsView->ctlObjects = objectsByName({{QStringLiteral("gridContacts"), contacts1}});
    details->controls = QStringList{"gridContacts"};
    details->members.insert(QStringLiteral("ctlObject"), rt::Variant(rt::ObjectPtr(detailsView)));

    // The details window that saved the customer: it skips its own reload, its sub-lists do not.
    auto saver = std::make_shared<FakeWindow>(QStringLiteral("obj_2"));
    auto saverView = subView(QStringLiteral("get (Customer Details (Customer_Name, City)) @(Customer=1)"));
    saverView->noRequery = true;
    auto contacts = subView(QStringLiteral("get (Contact_Name, Customer_Name) @(Customer = 1)"));
    auto coms = subView(QStringLiteral("get (Com_Date, Customer_Name, Phone, City) @(Com_Type = Call)"));
    auto busy = subView(QStringLiteral("get (Contact_Name) @(Customer = 1)"));
    busy->noRequery = true;
    auto notes = subView(QStringLiteral("get (Com_Date, Com_Details)"));
    saverView->ctlObjects = objectsByName({{QStringLiteral("gridContacts"), contacts},
                                           {QStringLiteral("gridComs"), coms},
                                           {QStringLiteral("gridBusy"), busy},
                                           {QStringLiteral("gridNotes"), notes}});
    saver->controls = QStringList{"txtName", "gridContacts", "gridComs", "gridBusy", "gridNotes"};
    saver->members.insert(QStringLiteral("ctlObject"), rt::Variant(rt::ObjectPtr(saverView)));

    // A list of communications showing customer fields, hidden for now; a list of sales by staff.
    auto comList = std::make_shared<FakeResultsWindow>(QStringLiteral("obj_3"));
    comList->desc = enquiry(QStringLiteral("get (Com_Date, Customer_Name)"));
    comList->visible = false;
    auto sales = std::make_shared<FakeResultsWindow>(QStringLiteral("obj_4"));
    sales->desc = enquiry(QStringLiteral("get (Sale_Date, Customer_Name) @(Staff = 3)"));
    windows->open = {details, saver, comList, sales};

    queue->RefreshEntity(QStringLiteral("Customer"));
    EXPECT_EQ(requests(), QStringList({"\tcmdRequery", "gridContacts\tcmdRequery",
                                       "gridComs\tcmdRefresh\tCustomer_Name, Phone", "\tcmdRefresh\tCustomer_Name"}));

    queue->ProcessRequests();
    EXPECT_EQ(detailsView->ran, QStringList({"cmdRequery|"}));
    EXPECT_TRUE(saverView->ran.isEmpty());
    EXPECT_EQ(contacts->ran, QStringList({"cmdRequery|"}));
    EXPECT_EQ(coms->ran, QStringList({"cmdRefresh|Customer_Name, Phone"}));
    EXPECT_TRUE(comList->ran.isEmpty());  // waits until it is shown
    EXPECT_TRUE(sales->ran.isEmpty());
    EXPECT_EQ(requests(), QStringList({"\tcmdRefresh\tCustomer_Name"}));
    comList->visible = true;
    queue->ProcessRequests();
    EXPECT_EQ(comList->ran, QStringList({"cmdRefresh|Customer_Name"}));
}

}  // namespace
