// The enquiry functions: what each call expands into (output columns, variables to fetch and the
// formulas the function rules recognise, captions and formats) and the errors of malformed calls.
#include "PlannerFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_List.h"

using namespace plannertest;

namespace {

// The tests stop at the expansion: they compare the output columns with the variables and formulas
// meant for the function rules, mostly as printed text.
class FunctionsTest : public PlannerTest {
protected:
    void SetUp() override
    {
        PlannerTest::SetUp();
        loadWith();
        // Each test starts with a new resource collection, so nothing an earlier test stored there
        // carries over.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
    }
    struct Expansion {
        OP_ExpressionsPtr output;
        OP_DescriptionPtr expanded;
    };
    // Keeps two of the three results: output holds the columns shown, expanded the description
    // whose data the rules have to fetch. The separate break-by list is dropped, since the
    // break-down columns also lead the output.
    static Expansion expand(const OP_DescriptionPtr& d)
    {
        Expansion e;
        OP_ExpressionsPtr breakBy;
        modExpand::KGUI_ExpandDesc(d, e.output, breakBy, e.expanded);
        return e;
    }
    static Expansion expand(const QString& text) { return expand(enquiry(text)); }
    static OP_VariablePtr var(const OP_ExpressionPtr& e) { return std::dynamic_pointer_cast<OP_Variable>(e); }
    static QString formulaOf(const OP_ExpressionPtr& e)
    {
        auto v = var(e);
        return v && v->expr() ? v->expr()->toString() : QStringLiteral("<none>");
    }
    // The expanded data as "name: formula" texts.
    static QStringList fetched(const Expansion& e)
    {
        QStringList out;
        // Order and repeats are kept. Two variables may print the same name and differ only in
        // their formula, as the value and total of a share do.
        for (const OP_ExpressionPtr& item : *e.expanded->Data())
            out << OP_Expression::textOf(item) + QStringLiteral(": ") + formulaOf(item);
        return out;
    }
    static OP_ExpressionPtr v(const char* name) { return modOPLib::OP_FormVariable(QString::fromLatin1(name)); }
    // Builds a by-list by hand, so that it can hold members such as a constant, which the
    // malformed calls need.
    static OP_ExpressionPtr listOf(std::initializer_list<OP_ExpressionPtr> items)
    {
        auto l = OP_Expressions::create();
        for (const auto& i : items)
            l->AddFast(i);
        return OP_List::create(l);
    }
    // An enquiry whose only data item is the given call.
    static OP_DescriptionPtr calling(const OP_ExpressionPtr& call)
    {
        // Starts from a valid enquiry and swaps its one data item, counted from 1. A call built by
        // hand thus reaches the expansion without having been parsed, while the break-down by
        // Customer stays.
        auto d = enquiry(QStringLiteral("get (Amount) by (Customer)"));
        d->Data()->Replace(1, call);
        return d;
    }
};

}  // namespace

TEST_F(FunctionsTest, AggrTotalsWithoutTheListedEntities)
{
    // The break-down columns come first in the output, City and Customer, so the data column is
    // item 3.
    const Expansion e = expand(QStringLiteral("get (Aggr Amount by (Customer)) @(Customer = 5) by (City, Customer)"));
    EXPECT_EQ(names(e.output), QStringList({"City", "Customer", "Amount"}));
    // The variable keeps the plain name Amount; the whole call is in its formula, by which the
    // rule recognises it.
    EXPECT_EQ(fetched(e), QStringList({"Amount: Aggr Amount by (Customer)"}));
    EXPECT_EQ(var(e.output->item(3))->Caption(), "Aggr Amount by Customer");
}

TEST_F(FunctionsTest, ValueAtAndLastYearGiveTheirRulesAFormula)
{
    const Expansion at = expand(QStringLiteral("get (Amount @ (City = Leeds)) by (Customer)"));
    EXPECT_EQ(fetched(at), QStringList({"Amount: Amount @(City=\"LEEDS\")"}));
    EXPECT_EQ(var(at.output->item(2))->Caption(), "Amount @\"LEEDS\"");

    // One call with two arguments becomes two variables, each with a LastYear formula of its own.
    // After Customer they are output items 2 and 3.
    const Expansion ly = expand(QStringLiteral("get (LastYear(Amount, Tax_Amount)) by (Customer)"));
    EXPECT_EQ(fetched(ly), QStringList({"LastYear_Amount: LastYear(Amount)", "LastYear_Tax_Amount: LastYear(Tax_Amount)"}));
    EXPECT_EQ(var(ly.output->item(2))->Caption(), "LY Amount");
    EXPECT_EQ(var(ly.output->item(3))->Caption(), "LY Tax");
}

TEST_F(FunctionsTest, SharesAreFormulasOverTheValueAndItsTotal)
{
    // With two break-down columns the share is item 3. The total leaves Customer out, so each
    // figure is a customer's part of its city.
    const Expansion share = expand(QStringLiteral("get (share Amount by (Customer)) by (Customer, City)"));
    auto s = var(share.output->item(3));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Name(), "Share");
    EXPECT_EQ(s->Format(), "##0%");
    // A share is a ratio, so rows are averaged and not added up.
    EXPECT_EQ(s->AggrMethod(), "AVG");
    EXPECT_EQ(s->Caption(), "Share of Amount");
    // Both operands print as Amount, but they are different variables: the plain value, and the
    // total with the Aggr formula. The fetched list below tells them apart.
    EXPECT_EQ(formulaOf(s), "Amount/Amount");
    EXPECT_EQ(fetched(share), QStringList({"Amount: <none>", "Amount: Aggr Amount by (Customer)"}));

    // share100 takes no by-list. Its total leaves out every break-down column of the enquiry, here
    // Customer and City, so the shares relate to the overall amount.
    const Expansion all = expand(QStringLiteral("get (share100(Amount)) by (Customer, City)"));
    auto s100 = var(all.output->item(3));
    ASSERT_TRUE(s100 && s100->Field());
    // Here the caption sits on the variable's field, not on the variable as for share above, so
    // both places are checked.
    EXPECT_EQ(s100->Caption(), "");
    EXPECT_EQ(s100->Field()->Caption(), "Share of Amount");
    EXPECT_EQ(s100->Field()->width(), 5);
    EXPECT_EQ(s100->Field()->dataType(), 6);
    EXPECT_EQ(s100->AggrMethod(), "AVG");
    EXPECT_EQ(fetched(all), QStringList({"Amount: <none>", "Amount: Aggr Amount by (Customer, City)"}));

    // For shareOf the filtered value is the part and the plain Amount the whole, so the @ variable
    // is fetched first and the one without a formula second.
    const Expansion of = expand(QStringLiteral("get (shareOf(Amount @ (City = Leeds))) by (Customer)"));
    auto so = var(of.output->item(2));
    ASSERT_TRUE(so && so->Field());
    EXPECT_EQ(so->Name(), "ShareOf");
    EXPECT_EQ(so->Format(), "##0%");
    EXPECT_TRUE(so->Caption().startsWith("Share of Amount"));
    // City comes from the filter inside the @ expression; the enquiry itself breaks down by
    // Customer only.
    EXPECT_EQ(names(so->Field()->NoTTLBy()), QStringList({"City"}));
    EXPECT_EQ(fetched(of), QStringList({"Amount: Amount @(City=\"LEEDS\")", "Amount: <none>"}));
}

TEST_F(FunctionsTest, SumsShareOnePseudoField)
{
    // Counted after SetUp has loaded the dictionary, so the difference is what the expansion adds:
    // one field for two Sum columns.
    const int before = QX_LibGlobals::QX_Fields()->Count();
    const Expansion e = expand(QStringLiteral("get (Sum Amount by (Customer), Sum Tax_Amount by (Customer))"));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->Count(), before + 1);
    const QX_FieldPtr summ = QX_LibGlobals::QX_Fields()->item("SUMM");
    ASSERT_TRUE(summ);
    EXPECT_EQ(summ->AggrMethod(), "SUM");
    EXPECT_EQ(summ->Caption(), "Summ");
    // Both columns rest on the same SUMM field, so their database names must differ: the second
    // gets the suffix _1.
    QStringList dbNames;
    for (const OP_ExpressionPtr& item : *e.expanded->Data())
        dbNames << OP_Values::plainText(var(item)->DBName());
    EXPECT_EQ(dbNames, QStringList({"SUMM", "SUMM_1"}));
    auto first = var(e.output->item(1));
    EXPECT_EQ(first->Format(), "0.0");
    // The call lies two levels down: the output column's formula is itself a variable, and that
    // variable's formula is the Sum.
    EXPECT_EQ(formulaOf(var(first->expr())), "Sum Amount by (Customer)");
    // A second expansion finds SUMM in the dictionary and reuses it, so the count stays at one
    // more than before.
    expand(QStringLiteral("get (Sum Amount by (Customer))"));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->Count(), before + 1);
}

TEST_F(FunctionsTest, LFieldsAndHist)
{
    // One call stands for a whole list of columns: the entity itself and then its fields, as seen
    // in the expanded data.
    const Expansion fields = expand(QStringLiteral("get (LFields(Customer))"));
    EXPECT_EQ(names(fields.expanded->Data()), QStringList({"Customer", "Customer_Name", "City", "Phone", "CRDate",
                                                           "Salesperson", "PriceLevel"}));

    // The first two arguments, entity and measure, stay in the Hist formula. Further ones such as
    // City become plain variables, fetched ahead of Hist.
    const Expansion hist = expand(QStringLiteral("get (Hist(Customer, Amount, City)) by (Salesperson)"));
    EXPECT_EQ(fetched(hist), QStringList({"City: <none>", "Hist: Hist(Customer, Amount)"}));
    // The class the rule delivers is listed as a column of its own, after the enquiry's break-down.
    EXPECT_EQ(names(hist.output), QStringList({"Salesperson", "Customer_class", "City", "Hist"}));
    // Salesperson is item 1, so the class column is item 2.
    auto cls = var(hist.output->item(2));
    ASSERT_TRUE(cls);
    EXPECT_EQ(OP_Values::plainText(cls->DBName()), "Customer_class");
    EXPECT_EQ(cls->Caption(), "Customer Class");
}

TEST_F(FunctionsTest, MalformedCallsRaiseTheirErrors)
{
    // A row without a description is checked by the error's source instead. The calls are built
    // along with the table, outside failure(), so those written as enquiry text must parse without
    // an error.
    struct Case {
        const char* what;
        OP_ExpressionPtr call;
        int number;
        const char* description;
    } cases[] = {
        {"Aggr without a by-list", modExpand::FunctionItem("Aggr", {v("Amount")}), 17767, "Function Aggr must have 2 arguments"},
        {"Aggr by a variable", modExpand::FunctionItem("Aggr", {v("Amount"), v("Customer")}), 17768,
         "Argument 2 of function Aggr must be a list of variables"},
        {"Aggr by a constant", modExpand::FunctionItem("Aggr", {v("Amount"), listOf({OP_Constant::create(1)})}), 17771,
         "Argument 2 of function Aggr must contain valid variables"},
        {"Aggr by an unknown name", modExpand::FunctionItem("Aggr", {v("Amount"), listOf({OP_Variable::create("Nowhere")})}),
         17769, "Argument 2 of function Aggr must contain valid variables"},
        {"Aggr by a field that is no entity", enquiry("get (Aggr Amount by (Qty))")->Data()->item(1), 17770,
         "Argument 2 of function Aggr must contain entities only"},
        {"@ without a filter", modExpand::FunctionItem("@", {v("Amount")}), 13201, nullptr},
        {"shareOf without @", enquiry("get (shareOf(Amount))")->Data()->item(1), 17500,
         "An @-expression expected within a call to ShareOf"},
        {"shareOf of two", modExpand::FunctionItem("shareOf", {v("Amount"), v("Qty")}), 17500,
         "Function ShareOf expects exactly 1 parameter"},
        {"LFields of no object", modExpand::FunctionItem("LFields", {OP_Variable::create("Nowhere")}), 19888,
         "Database object Nowhere does not exist"},
        {"Hist of one", modExpand::FunctionItem("Hist", {v("Customer")}), 17901, "Hist function must have at least 2 arguments"},
        {"Hist of a constant", modExpand::FunctionItem("Hist", {OP_Constant::create(2), v("Amount")}), 17901,
         "Argument 2 of Hist function must an entity name"},
        {"Hist of a field that is no entity", enquiry("get (Hist(Amount, Qty))")->Data()->item(1), 17902,
         "Argument 2 of Hist function must an entity name"},
    };
    for (const Case& c : cases) {
        // The call is put into its enquiry and expanded inside the lambda, so an error from either
        // step is caught.
        auto err = failure([&] { expand(calling(c.call)); });
        // ASSERT ends the test at the first call that raises nothing, because the lines below
        // dereference err.
        ASSERT_TRUE(err) << c.what;
        // Number and description are both needed: 17769 and 17771 have the same text, while 17500
        // and 17901 each stand for two different texts.
        EXPECT_EQ(err->number, c.number) << c.what;
        if (c.description)
            EXPECT_EQ(err->description, c.description) << c.what;
        else
            EXPECT_EQ(err->source, "@-Function") << c.what;
    }
}
