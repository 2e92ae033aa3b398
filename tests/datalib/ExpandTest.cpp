// Description expansion over the fixture dictionary: splitting an enquiry into simple parts, the
// output list and the variables to fetch, completion of the break-by list, and the errors.
#include "PlannerFixture.h"
#include "datalib/engine/QX_IFunction.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_List.h"

using namespace plannertest;

namespace {

// Prepares the dictionary and an empty resources collection before each test, after the base
// set-up. The helpers turn enquiry text into results as text, so expectations can be compared as
// strings.
class ExpandTest : public PlannerTest {
protected:
    void SetUp() override
    {
        PlannerTest::SetUp();
        loadWith();
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
    }
    // Adds a dictionary field whose formula is read from text.
    static void formulaField(const char* name, const QString& formula)
    {
        auto f = QX_Field::create();
        f->setName(QString::fromLatin1(name));
        f->setCaption(f->Name());
        f->setDataType(7);
        f->setVisible(true);
        // The field joins the dictionary before its formula is read. The dictionary keeps the same
        // object, so the formula set afterwards is seen by later expansions.
        QX_LibGlobals::QX_Fields()->Add(f, f->Name());
        f->setFormula(modOPLib::OP_ReadExpression(formula));
    }
    struct Expansion {
        QStringList output;
        QString expanded;
        QStringList breakBy;
    };
    static Expansion expand(const QString& text)
    {
        // All three are filled by reference. An error leaves this helper as an exception, which
        // tests that wrap the call in failure rely on.
        OP_ExpressionsPtr output, breakBy;
        OP_DescriptionPtr expanded;
        modExpand::KGUI_ExpandDesc(enquiry(text), output, breakBy, expanded);
        return {names(output), expanded->toString(), names(breakBy)};
    }
    static QStringList parts(const QString& text)
    {
        QStringList out;
        // Held in a named pointer, because a temporary one dereferenced in the loop header could
        // be released before the loop body runs.
        const OP_DescriptionsPtr split = modExpand::ExpandDesc(enquiry(text));
        for (const OP_DescriptionPtr& d : *split)
            out << d->toString();
        return out;
    }
};

}  // namespace

TEST_F(ExpandTest, TheFunctionListHoldsTheFunctionsInTheirOrder)
{
    const rt::CollectionPtr list = QX_LibGlobals::OP_FunctionList();
    QStringList keys;
    for (int i = 1; i <= list->Count(); ++i) {
        keys << list->KeyAt(i);
        const rt::Variant entry = list->Item(i);
        // An entry that holds no object, or one of another type, leaves f null and so fails for
        // every key but "Form".
        auto f = entry.isObject() ? std::dynamic_pointer_cast<QX_IFunction>(entry.toObject()) : nullptr;
        if (list->KeyAt(i) == QLatin1String("Form"))
            EXPECT_TRUE(entry.isNothing());
        else
            EXPECT_TRUE(f && f->Name() == list->KeyAt(i)) << list->KeyAt(i);
    }
    EXPECT_EQ(keys, QStringList({"Aggr", "LastYear", "@", "share", "share100", "shareOf", "SUM", "LFields", "Hist", "Form"}));
    EXPECT_TRUE(list->Exists("sum"));
}

TEST_F(ExpandTest, OutputColumnsAndTheVariablesToFetch)
{
    // The output has one column for each break-by variable and then the data items, repeats
    // included, while the expanded enquiry names each variable to fetch once. So City asked twice
    // gives two columns but one fetch, and Amount * 2 fetches only Amount, as the constant needs
    // no data. Customer, an entity, is dropped from the output when it repeats the first break-by
    // variable but stays in the fetch; Phone is shown twice.
    struct Case {
        const char* enquiry;
        const char* output;    // output columns joined by "; "
        const char* expanded;  // the simple enquiry to plan
    } cases[] = {
        // Break-by first; a variable asked twice is fetched once.
        {"get (Customer_Name, City, City) by (Customer)", "Customer; Customer_Name; City; City",
         "get (Customer_Name, City) by (Customer)"},
        {"get (Amount + Tax_Amount)", "Amount+Tax_Amount", "get (Amount, Tax_Amount) @()"},
        // A formula field is fetched through its formula's variables.
        {"get (Net_Amount) by (Customer)", "Customer; Net_Amount", "get (Amount, Tax_Amount) by (Customer)"},
        {"get (Amount * 2)", "Amount*2", "get (Amount) @()"},
        // An entity that is the first break-by variable and a data item shows once.
        {"get (Customer_Name, Customer) by (Customer)", "Customer; Customer_Name", "get (Customer_Name, Customer) by (Customer)"},
        {"get (Customer, Customer_Name) by (Customer)", "Customer; Customer_Name", "get (Customer, Customer_Name) by (Customer)"},
        {"get (Phone) by (Phone)", "Phone; Phone", "get (Phone) by (Phone)"},
        // A nested enquiry: its break-by and its data columns, fetched as one item.
        {"get (get (Amount) by (Sale_Date), City) by (Customer)", "Customer; Sale_Date; Amount; City",
         "get (get (Amount) by (Sale_Date), City) by (Customer)"},
    };
    for (const Case& c : cases) {
        const Expansion e = expand(QString::fromLatin1(c.enquiry));
        EXPECT_EQ(e.output.join(QStringLiteral("; ")), c.output) << c.enquiry;
        EXPECT_EQ(e.expanded, c.expanded) << c.enquiry;
    }
}

TEST_F(ExpandTest, OutputItemsShareTheFetchedVariablesAndCarryColumnNames)
{
    // A list among the data items is expanded item by item.
    auto withList = enquiry(QStringLiteral("get (Amount, Tax_Amount, Amount)"));
    auto items = OP_Expressions::create();
    items->AddFast(withList->Data()->item(1));
    items->AddFast(withList->Data()->item(2));
    withList->Data()->Remove(1);
    // The three items are Amount, Tax_Amount, Amount. Removing the first leaves two, and the list
    // of the original first two then replaces Tax_Amount at position 1. The enquiry now reads
    // (Amount, Tax_Amount), Amount, which must expand to the same three columns.
    withList->Data()->Replace(1, OP_List::create(items));
    auto listFetched = OP_Expressions::create();
    EXPECT_EQ(names(modExpand::Expand1(withList, listFetched)), QStringList({"Amount", "Tax_Amount", "Amount"}));
    EXPECT_EQ(names(listFetched), QStringList({"Amount", "Tax_Amount"}));

    auto d = enquiry(QStringLiteral("get (Amount + Tax_Amount, Amount)"));
    auto fetched = OP_Expressions::create();
    const OP_ExpressionsPtr out = modExpand::Expand1(d, fetched);
    ASSERT_EQ(out->Count(), 2);
    ASSERT_EQ(fetched->Count(), 2);
    // These are pointer comparisons: the arguments of the sum and the plain item must be the very
    // variables in the fetched list, not equal copies. Both uses of Amount therefore lead to one
    // object.
    const OP_ExpressionsPtr sumArgs = out->item(1)->Arguments();
    EXPECT_EQ(sumArgs->item(1), fetched->item(1));
    EXPECT_EQ(out->item(2), fetched->item(1));

    OP_ExpressionsPtr output, breakBy;
    OP_DescriptionPtr expanded;
    modExpand::KGUI_ExpandDesc(enquiry(QStringLiteral("get (Net_Amount, Amount) by (Customer)")), output, breakBy, expanded);
    // Position 1 is the break-by column Customer. Net_Amount stays a variable in the output and
    // carries its expanded formula in expr(), though only the formula's variables are fetched.
    auto net = std::dynamic_pointer_cast<OP_Variable>(output->item(2));
    ASSERT_TRUE(net && net->expr());
    EXPECT_EQ(net->expr()->toString(), "Amount-Tax_Amount");
    QStringList dbNames;
    // The cast is unchecked; it holds because this expansion leaves only plain variables as data
    // items.
    for (const OP_ExpressionPtr& e : *expanded->Data())
        dbNames << OP_Values::plainText(std::static_pointer_cast<OP_Variable>(e)->DBName());
    EXPECT_EQ(dbNames, QStringList({"Amount", "Tax_Amount"}));
    EXPECT_EQ(names(breakBy), QStringList({"Customer"}));
}

TEST_F(ExpandTest, EnquiriesSplitWhereADataItemIsAWholeEnquiry)
{
    formulaField("CustomerSales", QStringLiteral("get (Amount) @(Customer = 1) by (Sale_Date)"));
    // The plain item forms one part and the formula that is itself an enquiry forms another. That
    // second part inherits from the outer enquiry: the outer filter City comes before its own
    // Customer = 1, and the outer break-by Customer before its own Sale_Date.
    EXPECT_EQ(parts(QStringLiteral("get (Customer_Name, CustomerSales) @(City = Leeds) by (Customer)")),
              QStringList({"get (Customer_Name) @(City=\"LEEDS\") by (Customer)",
                           "get (Amount) @(City=\"LEEDS\", Customer=1) by (Customer, Sale_Date)"}));
    EXPECT_EQ(parts(QStringLiteral("get (CustomerSales) @(City = Leeds) by (Customer)")),
              QStringList({"get (Amount) @(City=\"LEEDS\", Customer=1) by (Customer, Sale_Date)"}));
    // The detail list becomes an enquiry of its own, with Customer put ahead of the listed items
    // and used as the break-by.
    EXPECT_EQ(parts(QStringLiteral("get (Customer Details (Customer_Name, City))")),
              QStringList({"get (Customer, Customer_Name, City) @() by (Customer)"}));
    // A detail list keeps the sort the enquiry asks for.
    EXPECT_EQ(parts(QStringLiteral("get (Customer Details (Customer_Name, City)) @() Sort by (City ASC)")),
              QStringList({"get (Customer, Customer_Name, City) @() by (Customer) Sort by (City ASC)"}));
    EXPECT_EQ(parts(QStringLiteral("get (Customer_Name, Customer Details (Phone))")).size(), 2);

    // KGUI_ExpandDesc returns a single simple enquiry, so one that splits into two parts is
    // refused. CustomerSales alone makes one part and passes below.
    auto err = failure([&] { expand(QStringLiteral("get (Customer_Name, CustomerSales) by (Customer)")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 11510);
    EXPECT_EQ(err->source, "KGUI_ExpandDesc");
    EXPECT_EQ(err->description, "Implementation restriction: OP_Description is too complex");
    EXPECT_EQ(expand(QStringLiteral("get (CustomerSales)")).output, QStringList({"Sale_Date", "Amount"}));
}

TEST_F(ExpandTest, TheBreakByListIsCompletedForDefaultBreakDownsAndFormulas)
{
    // Missing break-downs go after those already asked for: Amount by Sale_Date gains Customer at
    // the end. A filter on a single date makes Sale_Date unnecessary, but a range from 1/3 to 9/3
    // still covers several values, so it is added. Tax_Amount brings no break-downs of its own; in
    // the sum they come from Amount.
    struct Case {
        const char* enquiry;
        const char* completed;
    } cases[] = {
        // Amount lists Customer and Sale_Date as its default break-downs.
        {"get (Amount)", "get (Amount) @() by (Customer, Sale_Date)"},
        {"get (Amount) by (Sale_Date)", "get (Amount) by (Sale_Date, Customer)"},
        // A break-down the filter holds to one value is not needed.
        {"get (Amount) @(Sale_Date = 1/3/2024)", "get (Amount) @(Sale_Date=01/03/2024) by (Customer)"},
        {"get (Amount) @(Sale_Date = 1/3/2024 - 9/3/2024)",
         "get (Amount) @(Sale_Date=01/03/2024-09/03/2024) by (Customer, Sale_Date)"},
        // A formula item needs what its variables need.
        {"get (Amount + Tax_Amount)", "get (Amount+Tax_Amount) @() by (Customer, Sale_Date)"},
        {"get (Customer_Name, Tax_Amount)", "get (Customer_Name, Tax_Amount) @()"},
    };
    for (const Case& c : cases) {
        auto d = enquiry(QString::fromLatin1(c.enquiry));
        // The list is completed in place, so each case parses its own enquiry.
        modExpand::CompleteBreakBy(d);
        EXPECT_EQ(d->toString(), c.completed) << c.enquiry;
    }
}

TEST_F(ExpandTest, ExpansionRefusesWhatItCannotExpand)
{
    // Loop first gets a harmless formula, so that the name is in the dictionary when the formula
    // that refers to it is read.
    formulaField("Loop", QStringLiteral("Amount"));
    QX_LibGlobals::QX_Fields()->item("Loop")->setFormula(modOPLib::OP_ReadExpression(QStringLiteral("Loop + Amount")));

    // The enquiry is read in a valid form and its data items are changed afterwards, so the error
    // has to come from the expansion and not from reading the text.
    auto unknownCall = enquiry(QStringLiteral("get (Amount)"));
    unknownCall->Data()->Replace(1, modExpand::FunctionItem(QStringLiteral("NoSuch"), {OP_Variable::create("Amount")}));
    auto outsider = enquiry(QStringLiteral("get (Amount)"));
    outsider->Data()->Replace(1, OP_Variable::create(QStringLiteral("Nowhere")));
    auto empty = enquiry(QStringLiteral("get (Amount)"));
    empty->Data()->Remove(1);

    struct Case {
        const char* what;
        OP_DescriptionPtr desc;
        int number;
        const char* description;
    } cases[] = {
        {"unregistered function", unknownCall, 12888, "Unknown function NoSuch"},
        {"variable outside the dictionary", outsider, rt::errObjectNotSet, "Field Nowhere is not in data dictionary"},
        {"form call as data", enquiry(QStringLiteral("get (Form(frmDetails2, Customer))")), rt::errObjectNotSet,
         "Function Form cannot be used as a data item"},
        {"no data items", empty, rt::errSubscript, "The enquiry has no data items"},
        {"formula that refers to itself", enquiry(QStringLiteral("get (Loop)")), 28, "Out of stack space"},
    };
    for (const Case& c : cases) {
        auto err = failure([&] {
            // Fresh results for each case, so nothing carries over from the one before.
            OP_ExpressionsPtr output, breakBy;
            OP_DescriptionPtr expanded;
            modExpand::KGUI_ExpandDesc(c.desc, output, breakBy, expanded);
        });
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ(err->number, c.number) << c.what;
        EXPECT_EQ(err->description, c.description) << c.what;
    }
    // The formula refers to its own field: the reference is cut so that both can be released.
    QX_LibGlobals::QX_Fields()->item("Loop")->setFormula(nullptr);

    // Function names are matched without regard to case: "Sum" is the registered "SUM".
    EXPECT_EQ(expand(QStringLiteral("get (Sum Amount by (Customer))")).output, QStringList({"SUMM"}));
}

TEST_F(ExpandTest, TheEnginesExpandServiceNormalisesCompletesAndExpands)
{
    OP_DescriptionPtr desc = enquiry(QStringLiteral("get (Amount, Customer_Name) by (City)"));
    // Keeps the caller's enquiry alive. The service takes desc by reference and points it at a
    // new, completed object, and the original must keep its text.
    const OP_DescriptionPtr original = desc;
    // The caller supplies this list for the service to fill, while out starts as null and is set
    // by the call.
    auto fields = OP_Expressions::create();
    OP_DescriptionPtr out;
    QX_Lib::QX_ExpandDesc(desc, fields, out);
    EXPECT_NE(desc, original);
    EXPECT_EQ(original->toString(), "get (Amount, Customer_Name) by (City)");
    // City was asked for and stays first; Customer and Sale_Date are the default break-downs of
    // Amount.
    EXPECT_EQ(desc->toString(), "get (Amount, Customer_Name) @() by (City, Customer, Sale_Date)");
    // The columns follow the completed break-by list and then the data items, so the break-downs
    // that were added show up as columns too.
    EXPECT_EQ(names(fields), QStringList({"City", "Customer", "Sale_Date", "Amount", "Customer_Name"}));
    EXPECT_EQ(out->toString(), "get (Amount, Customer_Name) @() by (City, Customer, Sale_Date)");
}
