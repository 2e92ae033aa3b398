// The enquiry editor's field lists on the demonstration database: real dictionary, real rules.
#include "datalib/engine/QX_Related.h"
#include "enquiry/EnquiryFixture.h"
#include "framework/core/SessionHooks.h"
#include "framework/enquiry/KGUI_QryLists.h"
#include "datalib/expr/OP_Variable.h"

namespace {

using namespace enquirytest;

class QryListsTest : public EnquiryTest {
protected:
    void SetUp() override
    {
        EnquiryTest::SetUp();
        if (HasFatalFailure())
            return;
        lists = std::dynamic_pointer_cast<KGUI_QryLists>(KGUI_IQryLists::Current());
        ASSERT_TRUE(lists) << "registration installs the field lists";
        savedVersion = FrameworkState::instance().QXVersion;
    }
    void TearDown() override
    {
        FrameworkState::instance().QXVersion = savedVersion;
        if (savedAggr.first)
            savedAggr.first->setAggrMethod(savedAggr.second);
        EnquiryTest::TearDown();
    }
    static OP_DescriptionPtr empty() { return OP_Description::create(); }

    // The visible entity fields of the enquirable list, in its order.
    static QStringList visibleEntities()
    {
        QStringList out;
        for (const QX_FieldPtr& f : *KGUI_Interface::instance().EnquirableFields())
            if (f->Visible() && f->IsEntity())
                out << f->Name();
        return out;
    }

    std::shared_ptr<KGUI_QryLists> lists;
    long savedVersion = 0;
    std::pair<QX_FieldPtr, QString> savedAggr;
};

TEST_F(QryListsTest, TheDemonstrationDatabaseUsesTheNewerBuilders)
{
    EXPECT_GT(FrameworkState::instance().QXVersion, 20105);
}

TEST_F(QryListsTest, AnEmptyEnquiryOffersTheVisibleEntities)
{
    const QStringList entities = visibleEntities();
    ASSERT_FALSE(entities.isEmpty());
    EXPECT_EQ(names(lists->FilterFieldList(empty())), entities);
    EXPECT_EQ(names(lists->BreakByFieldList(empty())), entities);
}

TEST_F(QryListsTest, UpToVersion20105FilterAndGroupingAreTheOlderList)
{
    setFormula("Ttl_Amount", "Amount + Tax_Amount");
    FrameworkState::instance().QXVersion = 20105;
    const QStringList filter = names(lists->FilterFieldList(empty()));
    EXPECT_EQ(filter, names(lists->BreakByFieldList(empty())));
    // Every field without a formula.
    EXPECT_FALSE(filter.contains("Ttl_Amount"));
    EXPECT_TRUE(filter.contains("Amount"));
    const QX_FieldsPtr enquirable = KGUI_Interface::instance().EnquirableFields();
    int withoutFormula = 0;
    for (int i = 1; i <= enquirable->Count(); ++i)
        withoutFormula += enquirable->item(i)->formula() ? 0 : 1;
    EXPECT_EQ(filter.size(), withoutFormula);

    const QStringList withData = names(lists->FilterFieldList(enquiry("get Amount")));
    EXPECT_EQ(withData, names(lists->BreakByFieldList(enquiry("get Amount"))));
    EXPECT_TRUE(withData.contains("Customer"));
}

TEST_F(QryListsTest, TheOlderListRefusesASplitEnquiry)
{
    FrameworkState::instance().QXVersion = 20105;
    const auto raised = dbtest::raisedBy([&] { lists->FilterFieldList(enquiry("get (Amount, Customer Details (City))")); });
    EXPECT_EQ(raised.number, 11510);
    EXPECT_FALSE(QX_LibGlobals::QX_Resources());
}

TEST_F(QryListsTest, ADataItemIsAssessedOncePerVariant)
{
    CountingRule& planner = countPlanner();
    const QStringList grouping = names(lists->BreakByFieldList(enquiry("get Amount")));
    EXPECT_TRUE(grouping.contains("Customer"));
    EXPECT_FALSE(grouping.contains("Amount"));
    const int first = planner.calls;
    EXPECT_GT(first, 0);
    EXPECT_EQ(lists->CacheCount(), 1);

    EXPECT_EQ(names(lists->BreakByFieldList(enquiry("get Amount @(Region = \"East\")"))), grouping);
    EXPECT_EQ(planner.calls, first) << "the second call reads the cache";

    // The filter variant is cached apart.
    lists->FilterFieldList(enquiry("get Amount"));
    EXPECT_GT(planner.calls, first);
    EXPECT_EQ(lists->CacheCount(), 2);
}

TEST_F(QryListsTest, AnUnanswerableItemAddsNothingAndIsNotCached)
{
    CountingRule& planner = countPlanner();
    // No rule reads the command table's columns; a name outside the dictionary fails in the expansion.
    const auto unknown = [] {
        auto desc = enquiry("get Amount");
        auto data = OP_Expressions::create();
        data->AddFast(OP_Variable::create("NoSuchField"));
        desc->setData(data);
        return desc;
    };
    for (const OP_DescriptionPtr& desc : {enquiry("get Desc_Param1"), unknown()}) {
        SCOPED_TRACE(desc->toString().toStdString());
        const int before = planner.calls;
        EXPECT_EQ(lists->BreakByFieldList(desc)->Count(), 0);
        EXPECT_EQ(lists->CacheCount(), 0);
        const int once = planner.calls - before;
        lists->BreakByFieldList(desc);
        EXPECT_EQ(planner.calls - before, 2 * once) << "assessed again";
    }
    // The other items of the enquiry still count.
    const QStringList mixed = names(lists->BreakByFieldList(enquiry("get (Desc_Param1, Amount)")));
    EXPECT_TRUE(mixed.contains("Customer"));
    EXPECT_EQ(lists->CacheCount(), 1);
}

TEST_F(QryListsTest, OpeningADatabaseOrReloadingTheFieldsEmptiesTheCache)
{
    lists->BreakByFieldList(enquiry("get Amount"));
    EXPECT_EQ(lists->CacheCount(), 1);
    session->CloseSession();
    session->OpenSession(path);
    EXPECT_EQ(lists->CacheCount(), 0);

    lists->BreakByFieldList(enquiry("get Amount"));
    EXPECT_EQ(lists->CacheCount(), 1);
    SessionHooks::instance().ClearFieldListCache();
    EXPECT_EQ(lists->CacheCount(), 0);
}

TEST_F(QryListsTest, DataFieldsLeaveOutEntitiesAndUntotalledFields)
{
    const QStringList before = names(lists->DataFieldList(enquiry("get Amount")));
    EXPECT_TRUE(before.contains("Qty"));
    EXPECT_FALSE(before.contains("Customer"));

    const QX_FieldPtr qty = field("Qty");
    savedAggr = {qty, qty->AggrMethod()};
    qty->setAggrMethod("NONE");
    const QStringList after = names(lists->DataFieldList(enquiry("get Amount")));
    EXPECT_FALSE(after.contains("Qty"));
    EXPECT_EQ(after.size(), before.size() - 1);
}

TEST_F(QryListsTest, DataFieldsDependOnTheConstraints)
{
    const QStringList byCustomer = names(lists->DataFieldList(enquiry("get Amount by Customer")));
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    ASSERT_TRUE(depends);
    ASSERT_FALSE(byCustomer.isEmpty());
    for (const QString& name : byCustomer) {
        const QX_FieldsPtr entry = depends->item(name);
        EXPECT_TRUE(entry && entry->item("Customer")) << name.toStdString();
    }
}

TEST_F(QryListsTest, DetailsOffersFieldsOfItsEntityOnly)
{
    const QStringList offered = names(lists->DataFieldList(enquiry("get Customer Details (City)")));
    EXPECT_TRUE(offered.contains("Customer_Name"));
    EXPECT_TRUE(offered.contains("Phone"));
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    for (const QString& name : offered) {
        const QX_FieldsPtr entry = depends->item(name);
        EXPECT_TRUE(entry && entry->item("Customer")) << name.toStdString();
    }
    // A field of another entity the planner cannot group by the customer.
    EXPECT_FALSE(offered.contains("Com_Details"));
}

}  // namespace
