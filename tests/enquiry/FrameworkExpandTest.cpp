// The framework's description expansion on the demonstration database's dictionary.
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "enquiry/EnquiryFixture.h"
#include "framework/enquiry/modExpand.h"

namespace {

using namespace enquirytest;
namespace fx = Orvo2::modExpand;

class FrameworkExpandTest : public EnquiryTest {};

struct SplitCase {
    const char* enquiry;
    int parts;
};

TEST_F(FrameworkExpandTest, SplitsWhereADataItemIsAWholeEnquiry)
{
    const SplitCase cases[] = {
        {"get (Amount, Qty) by Customer", 1},
        {"get (Amount, Customer Details (City))", 2},
        {"get (Customer Details (City), Amount)", 2},
        {"get (Amount, Customer Details (City), Qty)", 3},
        {"get Customer Details", 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.enquiry);
        EXPECT_EQ(fx::ExpandDesc(enquiry(c.enquiry))->Count(), c.parts);
    }
}

TEST_F(FrameworkExpandTest, RefusesAnEnquiryThatSplits)
{
    OP_ExpressionsPtr output, untouched;
    OP_DescriptionPtr expanded;
    const auto raised = dbtest::raisedBy(
        [&] { fx::KGUI_ExpandDesc(enquiry("get (Amount, Customer Details (City))"), output, untouched, expanded); });
    EXPECT_EQ(raised.number, 11510);
    EXPECT_EQ(raised.description, "Implementation restriction: OP_Description is too complex");
}

TEST_F(FrameworkExpandTest, DetailsSplitsOffWithItsEntityAsGrouping)
{
    const OP_DescriptionsPtr parts = fx::ExpandDesc(enquiry("get Customer Details (City, Phone) @(Region = \"East\") by Staff"));
    ASSERT_EQ(parts->Count(), 1);
    const OP_DescriptionPtr d = parts->item(1);
    EXPECT_EQ(names(d->Data()), (QStringList{"City", "Phone"}));
    EXPECT_EQ(names(d->BreakBy()), (QStringList{"Staff", "Customer"}));
    EXPECT_EQ(d->Fixed()->Count(), 1);

    // Only the entity: a description without data items.
    const OP_DescriptionsPtr bare = fx::ExpandDesc(enquiry("get Customer Details"));
    ASSERT_EQ(bare->Count(), 1);
    EXPECT_EQ(bare->item(1)->Data()->Count(), 0);
    EXPECT_EQ(names(bare->item(1)->BreakBy()), QStringList{"Customer"});
}

TEST_F(FrameworkExpandTest, OutputStartsWithTheGroupingThenTheItems)
{
    OP_ExpressionsPtr output, untouched = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    fx::KGUI_ExpandDesc(enquiry("get (Amount, Qty) by Customer"), output, untouched, expanded);
    EXPECT_EQ(names(output), (QStringList{"Customer", "Amount", "Qty"}));
    EXPECT_EQ(names(expanded->Data()), (QStringList{"Amount", "Qty"}));
    EXPECT_EQ(untouched->Count(), 0);
    for (const OP_ExpressionPtr& item : *expanded->Data())
        EXPECT_FALSE(std::dynamic_pointer_cast<OP_Variable>(item)->DBName().toString().isEmpty());
}

TEST_F(FrameworkExpandTest, AConstantIsOutputButNotData)
{
    OP_ExpressionsPtr output, untouched;
    OP_DescriptionPtr expanded;
    fx::KGUI_ExpandDesc(enquiry("get (Amount, 5)"), output, untouched, expanded);
    EXPECT_EQ(output->Count(), 2);
    EXPECT_EQ(names(expanded->Data()), QStringList{"Amount"});
}

TEST_F(FrameworkExpandTest, AFormulaFieldStaysOneItemCarryingItsFormula)
{
    setFormula("Ttl_Amount", "Amount + Tax_Amount");
    OP_ExpressionsPtr output, untouched;
    OP_DescriptionPtr expanded;
    fx::KGUI_ExpandDesc(enquiry("get Ttl_Amount"), output, untouched, expanded);
    ASSERT_EQ(output->Count(), 1);
    auto v = std::dynamic_pointer_cast<OP_Variable>(output->item(1));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Name(), "Ttl_Amount");
    ASSERT_TRUE(v->expr());
    EXPECT_EQ(names(expanded->Data()), (QStringList{"Amount", "Tax_Amount"}));
}

TEST_F(FrameworkExpandTest, AnUnknownFunctionIsRefused)
{
    auto desc = enquiry("get (Amount)");
    desc->setData(OP_Expressions::create());
    desc->Data()->AddFast(OP_Operation::create(OP_Function, {OP_Variable::create("NoSuchFunction"), OP_Variable::create("Amount")}));
    auto data = OP_Expressions::create();
    const auto raised = dbtest::raisedBy([&] { fx::Expand1(desc, data); });
    EXPECT_EQ(raised.number, 12888);
    EXPECT_EQ(raised.description, "Unknown function NoSuchFunction");
}

TEST_F(FrameworkExpandTest, DetailsEntity)
{
    const std::pair<const char*, const char*> cases[] = {
        {"get Customer Details (City)", "Customer"},
        {"get Sale details (Amount)", "Sale"},
        {"get (Customer Details (City), Amount)", ""},
        {"get Amount", ""},
    };
    for (const auto& [text, entity] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fx::GetDetailsEntity(enquiry(text)), QString(entity));
    }
    EXPECT_EQ(fx::GetDetailsEntity(nullptr), QString());
    EXPECT_EQ(fx::GetDetailsEntity(OP_Description::create()), QString());
}

}  // namespace
