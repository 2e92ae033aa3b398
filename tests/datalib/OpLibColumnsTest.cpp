// Variables, column names, captions, rewrites and arithmetic of the operation library.
#include "OpLibFixture.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_PrintModes.h"

using namespace modOPLib;

namespace {
// Collects the column names of the variables in a list. Items of other kinds are skipped without a
// trace, so the result can be shorter than the list and positions need not match.
QStringList dbNames(const OP_ExpressionsPtr& list)
{
    QStringList out;
    for (const auto& item : *list)
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
            out << v->DBName().toString();
    return out;
}
}  // namespace

TEST_F(OpLibTest, VariablesAreCollected)
{
    // The variable a occurs three times. With the third argument false each name is listed once,
    // which gives one entry. With true every occurrence is listed, which gives three.
    auto e = expr("a+a*a");
    auto copies = OP_Expressions::create();
    OP_GetListOfVariables(e, copies, false, false);
    EXPECT_EQ(text(copies), "a");
    auto refs = OP_Expressions::create();
    OP_GetListOfVariables(e, refs, true, false);
    EXPECT_EQ(refs->Count(), 3);
    // With true the list shares the objects in the expression, so changing a listed variable
    // changes the expression too.
    EXPECT_EQ(refs->item(1), e->Arguments()->item(1));  // the variables themselves

    // A formula variable without a column is walked into only when asked to.
    auto margin = OP_FormVariable("Margin");
    margin->setExpr(expr("Price-Amount"));
    auto list = OP_Expressions::create();
    list->AddFast(margin);
    auto plain = OP_Expressions::create();
    // The last argument decides about formulas. False stops at Margin itself, and true replaces it
    // by the Price and Amount of its formula.
    OP_GetListOfVariablesM(list, plain, true, false);
    EXPECT_EQ(text(plain), "Margin");
    auto expanded = OP_Expressions::create();
    OP_GetListOfVariablesM(list, expanded, true, true);
    EXPECT_EQ(text(expanded), "Price, Amount");
    // A column name makes the variable count as a stored value, so its formula is no longer walked
    // into even when asked.
    margin->setDBName("Margin");
    auto named = OP_Expressions::create();
    OP_GetListOfVariablesM(list, named, true, true);
    EXPECT_EQ(text(named), "Margin");

    // Details calls give their items only, the description all its clauses.
    auto details = OP_Expressions::create();
    OP_GetListOfVariables(desc("get (UserId Details (Name, Phone)) @(Year=1) by (Region)"), details, false, false);
    EXPECT_EQ(text(details), "UserId, Name, Phone, Year, Region");

    EXPECT_EQ(OP_GetVariable(margin), margin);
    // A sum of two variables is not one variable, so the result is null and not the first one
    // found.
    EXPECT_FALSE(OP_GetVariable(expr("a+b")));
    EXPECT_EQ(OP_FunctionName(expr("LastYear(Sales)")), "LastYear");
    EXPECT_EQ(OP_FunctionName(expr("a+b")), "");
    // A null expression has no function name and raises no error, so callers need no check of
    // their own.
    EXPECT_EQ(OP_FunctionName(nullptr), "");
}

TEST_F(OpLibTest, ColumnNamesAreUniqueWithinAnExtraction)
{
    // The names already taken are remembered with the global resources. Clearing those starts a
    // new extraction, and without this line the results would depend on the tests run before.
    QX_LibGlobals::setQX_Resources(nullptr);
    auto d = desc("get (Name, Name, Region) by (Region) Sort by (Name DESC)");
    OP_AssignFieldNames(d);
    EXPECT_EQ(dbNames(d->BreakBy()), QStringList({"Region"}));
    // The second Name gets _1 because the first holds the plain name. Region stands in the
    // break-by list and in the data and keeps one name, because it is the same column.
    EXPECT_EQ(dbNames(d->Data()), QStringList({"Name", "Name_1", "Region"}));
    EXPECT_EQ(var(d->Data()->item(2))->ComputeExpr(), "Name_1");

    // Numbered names start at _1; names already taken in this extraction (any case) are skipped.
    auto numbered = desc("get (Name, Name)");
    // With true even the first use gets a number. Name_1 was given out above and the resources
    // were not cleared, so the count goes on with 2 and 3.
    OP_AssignFieldNames(numbered, true);
    EXPECT_EQ(dbNames(numbered->Data()), QStringList({"Name_2", "Name_3"}));

    QX_LibGlobals::setQX_Resources(nullptr);
    auto fresh = desc("get (Name, Name)");
    OP_AssignFieldNames(fresh, true);
    EXPECT_EQ(dbNames(fresh->Data()), QStringList({"Name_1", "Name_2"}));

    QX_LibGlobals::setQX_Resources(nullptr);
    auto given = desc("get (Town, Name) Sort by (Name ASC)");
    // A name set by hand is kept and counts as taken in any case, so NAME forces the real Name
    // column to Name_1.
    var(given->Data()->item(1))->setDBName("NAME");
    OP_AssignFieldNames(given);
    EXPECT_EQ(dbNames(given->Data()), QStringList({"NAME", "Name_1"}));
    // A sort item is an operation whose second argument is the variable. It has to carry the name
    // of the data column, or the sort would refer to a column that isn't there.
    EXPECT_EQ(var(given->Sort()->item(1)->Arguments()->item(2))->DBName(), rt::Variant("Name_1"));
    QX_LibGlobals::setQX_Resources(nullptr);
}

TEST_F(OpLibTest, CaptionsAndFullDetails)
{
    auto unknown = OP_Variable::create("Unlisted");
    EXPECT_EQ(OP_GetCaption(unknown), "Unlisted");
    auto captioned = OP_FormVariable("Sales");
    // The caption is changed after the variable was made and still shows, so it is read from the
    // field at the time of the call.
    field("Sales")->setCaption("Turnover");
    EXPECT_EQ(OP_GetCaption(captioned), "Turnover");

    // A blank first caption is followed without separator.
    auto list = OP_Expressions::create();
    field("Count")->setCaption("");
    list->AddFast(OP_FormVariable("Count"));
    list->AddFast(captioned);
    list->AddFast(unknown);
    // Count gives an empty caption at the front and no separator follows it, so the text begins
    // with Turnover and not with a comma.
    EXPECT_EQ(OP_GetCaptionM(list), "Turnover, Unlisted");

    // A printing error gives the empty text and leaves the modes off.
    EXPECT_EQ(OP_GetCaption(OP_Operation::create(OP_Equals, {unknown, OP_FormConstant(3, 4)})), "");
    // The mode is global. If it stayed on after the error, later printing would give captions
    // instead of names.
    EXPECT_FALSE(OP_PrintModes::captionMode());

    field("Name")->setAggrMethod("");
    auto v = OP_FormVariable("Name");
    v->setFormat(">");
    EXPECT_EQ(OP_GetFullDetails(v), "Name WITH (Format=\">\")");
    auto two = OP_Expressions::create();
    two->AddFast(v);
    two->AddFast(OP_Variable::create("Unlisted"));
    EXPECT_EQ(OP_GetFullDetailsM(two), "Name WITH (Format=\">\"), Unlisted");
    EXPECT_FALSE(OP_PrintModes::fullDetailsMode());
}

TEST_F(OpLibTest, DescriptionsAreRewritten)
{
    // Nested descriptions give their own items.
    auto nested = desc("get (Name, get (Sales, Amount) by (Region), Town)");
    // Only the data items of the inner description are lifted out, in its place. Its break-by
    // Region is not among them.
    EXPECT_EQ(text(OP_GetFieldsList(nested)), "Name, Sales, Amount, Town");

    // Grid columns: break-by first, a data variable repeating one is not repeated.
    EXPECT_EQ(print(OP_GridDesc(desc("get (Name, Region, Sales) @(Year=1) by (Region, Year)"))),
              "get (Region, Year, Name, Sales) @(Year=1) by (Region, Year)");

    // The item that has the details moves to the end of the break-by list, and its details take
    // its place in the data.
    EXPECT_EQ(print(OP_ExpandDetails(desc("get (UserId Details (Name, Phone)) @(Year=1) by (Region)"))),
              "get (Name, Phone) @(Year=1) by (Region, UserId)");
    auto plain = desc("get (Name, Phone)");
    // Without details the same object comes back and not a copy, so changing the result would
    // change the input.
    EXPECT_EQ(OP_ExpandDetails(plain), plain);

    auto all = OP_Expressions::create();
    for (const char* n : {"a", "b", "c", "Name"})
        all->AddFast(OP_FormVariable(n));
    // Positions count from 1 and include both ends. An end past the list is cut back, so 3 to
    // 32000 of four items gives the third and fourth.
    EXPECT_EQ(text(OP_SubList(all, 3, 32000)), "c, Name");
    // A start of 0 works like 1. A start past the end, as below, gives an empty list and no error.
    EXPECT_EQ(text(OP_SubList(all, 0, 2)), "a, b");
    EXPECT_EQ(text(OP_SubList(all, 5, 9)), "");
    EXPECT_EQ(OP_SubList(all, 2, 2)->KeyAt(1), "");
}

TEST_F(OpLibTest, FormulaItemsAreExpanded)
{
    // The first data item a nested description: its clauses join the outer ones.
    auto d = desc("get (get (Sales) @(Year=2020) by (Region), Amount) @(Count=1) by (Product)");
    // The inner data replaces the outer list, so Amount is dropped. In both clauses the outer
    // entries come first and the inner ones follow.
    EXPECT_EQ(print(OP_ExpandDesc2(d)), "get (Sales) @(Count=1, Year=2020) by (Product, Region)");

    // Value-at formulas with the same fixed items are answered together.
    auto at = [&](const char* name, const char* formula) {
        auto v = OP_FormVariable(name);
        v->setExpr(expr(formula));
        return v;
    };
    auto data = OP_Expressions::create();
    data->AddFast(at("S1", "Sales @(Region=North)"));
    data->AddFast(at("S2", "Amount @(Region=North)"));
    data->AddFast(at("S3", "Sales @(Region=South)"));
    data->AddFast(at("S4", "Sales+Amount"));
    auto withAt = OP_FormDescription(data, fixed("Year=2020, Region=North"), nullptr, nullptr);
    auto positions = rt::Collection::create();
    auto r = OP_ExpandDesc2(withAt, positions);
    // S1 leads with Region=North and S2 shares it, so the two are answered together. S3 asks for
    // South and S4 has no fixed items, so both are left out. Region appears once although the
    // description and the formulas both fix it.
    EXPECT_EQ(print(r), "get (S1, S2) @(Year=2020, Region=(\"North\"))");
    EXPECT_FALSE(var(r->Data()->item(1))->expr());
    EXPECT_TRUE(var(withAt->Data()->item(1))->expr());  // the input keeps its formula
    ASSERT_EQ(positions->Count(), 2);
    // The positions tell the caller which of the original data items this result answers, here the
    // first and the second.
    EXPECT_EQ(positions->Item(2), rt::Variant(2));

    // Another formula leaves a copy unchanged; without formula items the description itself.
    auto sum = OP_FormDescription(OP_FormExpressions(at("S4", "Sales+Amount")), nullptr, nullptr, nullptr);
    auto same = OP_ExpandDesc2(sum);
    EXPECT_NE(same, sum);
    EXPECT_EQ(print(same), print(sum));
    auto mixed = desc("get (Name, Town)");
    mixed->Data()->AddFast(at("S4", "Sales+Amount"));
    // When the formula item is not the first, it is left out and the ordinary items stay. The
    // result also gets an empty fixed list, which prints as @().
    EXPECT_EQ(print(OP_ExpandDesc2(mixed)), "get (Name, Town) @()");
    auto noFormula = desc("get (Name, Town)");
    EXPECT_EQ(OP_ExpandDesc2(noFormula), noFormula);

    // The first data item is read without asking whether there is one, so a description without
    // data ends in a subscript error.
    EXPECT_EQ(failure([] { OP_ExpandDesc2(OP_FormDescription(nullptr, nullptr, nullptr, nullptr)); })->number,
              rt::errSubscript);
    auto badLater = OP_Expressions::create();
    badLater->AddFast(at("S1", "Sales @(Region=North)"));
    // The leading item is valid, so the error shows that the later items are examined too and must
    // be variables.
    badLater->AddFast(expr("a+b"));
    EXPECT_EQ(failure([&] { OP_ExpandDesc2(OP_FormDescription(badLater, nullptr, nullptr, nullptr)); })->number,
              rt::errTypeMismatch);
}

TEST_F(OpLibTest, ComputingFormulas)
{
    // Price is 0, Amount blank, Qty Null, Count has no value.
    auto values = rt::Collection::create();
    values->Add(5, "a");
    // Stored under a capital B and asked for as b in the formulas, so values are found in any
    // case.
    values->Add(2, "B");
    values->Add(0, "Price");
    values->Add("", "Amount");
    values->Add(rt::Variant::null(), "Qty");
    values->Add(8, "c");
    // Multiplication comes first, so a+b*c is 5 + 2*8 = 21. A divisor that is 0 or blank gives
    // null, and the null carries through the rest of the formula instead of counting as 0.
    struct Case { const char* formula; rt::Variant expected; } cases[] = {
        {"a-b", 3},
        {"a*b", 10},
        {"c/b", 4},
        {"a+b*c", 21},
        {"-a", -5},
        {"a/Price", rt::Variant::null()},  // no silent 0 for a division by zero
        {"a/Amount", rt::Variant::null()},
        {"a/Price+c", rt::Variant::null()},
    };
    for (const auto& c : cases) {
        const rt::Variant r = OP_Compute(expr(c.formula), values);
        if (c.expected.isNull())
            EXPECT_TRUE(r.isNull()) << c.formula;
        else
            EXPECT_DOUBLE_EQ(r.toDouble(), c.expected.toDouble()) << c.formula;
    }
    // A Qty that is present but null is refused just like a Count that is missing. Constants and
    // functions can't be computed at all, and the message names the part that failed.
    struct Error { const char* formula; int number; const char* description; } errors[] = {
        {"2*a", 12343, "Error computing 2: OP_Constant not supported"},
        {"a*Count", 10201, "Value for variable Count not specified"},
        {"a+Qty", 10201, "Value for variable Qty not specified"},
        {"LastYear(a)", 12343, "Error computing LastYear(a): operation not supported"},
    };
    for (const auto& e : errors) {
        auto err = failure([&] { OP_Compute(expr(e.formula), values); });
        ASSERT_TRUE(err) << e.formula;
        EXPECT_EQ(err->number, e.number) << e.formula;
        EXPECT_EQ(err->description, e.description);
    }
    // Passing no collection gives the error of a missing value and does not fail on the null.
    EXPECT_EQ(failure([&] { OP_Compute(expr("a"), nullptr); })->number, 10201);
}

TEST_F(OpLibTest, ExpressionsAreValidated)
{
    auto e = expr("Price*Qty");
    OP_ValidateExpression(e);
    EXPECT_EQ(var(e->Arguments()->item(1))->boundField(), field("Price"));
    auto err = failure([] {
        // Built by hand from plain variables, so that the unknown name reaches the validation
        // itself.
        OP_ValidateExpression(OP_Operation::create(OP_Multiply, {OP_Variable::create("Price"), OP_Variable::create("Foo")}));
    });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 13333);
    EXPECT_EQ(err->description, "Error in OP_Expression Price*Foo: field Foo unknown");
}

TEST_F(OpLibTest, OutputColumnsOfADescription)
{
    QX_LibGlobals::setQX_Resources(nullptr);
    auto d = desc("get (Region, Name, Name, a+b) by (Region)");
    auto inner = OP_Expressions::create();
    inner->AddFast(OP_FormVariable("Town"));
    inner->AddFast(OP_FormVariable("Phone"));
    d->Data()->AddFast(OP_FormList(inner));
    OP_AssignFieldNames(d);
    // Name is listed twice because the assignment gave the two the column names Name and Name_1.
    // The inner list is spread out into its members.
    EXPECT_EQ(text(OP_DescriptionOutputVariables(d)), "Region, Name, Name, a+b, Town, Phone");
    // A second variable with the same column name is dropped.
    var(d->Data()->item(3))->setDBName("Name");
    EXPECT_EQ(text(OP_DescriptionOutputVariables(d)), "Region, Name, a+b, Town, Phone");
    // A nested description gives its own columns; a formula variable of a break-by name stays.
    auto nested = desc("get (get (Sales) by (Year), Name) by (Region)");
    auto formula = OP_FormVariable("Region");
    formula->setExpr(expr("a+b"));
    nested->Data()->AddFast(formula);
    // The inner description gives its break-by Year before its Sales. The last Region has a
    // formula, so it is not taken for a repeat of the break-by Region.
    EXPECT_EQ(text(OP_DescriptionOutputVariables(nested)), "Region, Year, Sales, Name, Region");
    QX_LibGlobals::setQX_Resources(nullptr);
}

TEST_F(OpLibTest, BreakByWithoutTotals)
{
    // A stand-in expansion: the data items are the output, the break-by list given by the test.
    OP_ExpressionsPtr expansionBreakBy = OP_Expressions::create();
    // The expansion is replaced for the whole library. The lambda holds expansionBreakBy by
    // reference, so entries added to that list later in the test count in the calls that follow.
    setExpandDesc([&](const OP_DescriptionPtr& d, OP_ExpressionsPtr& out, OP_ExpressionsPtr& by, OP_DescriptionPtr& ex) {
        out = d->Data()->Copy();
        by = expansionBreakBy;
        ex = d;
    });
    // The field gets a list of its own with only Year in it. It is cut down to the break-bys in
    // use, so breaking by Region alone gives an empty result.
    field("Sales")->setNoTTLBy(OP_Expressions::create());
    field("Sales")->NoTTLBy()->AddFast(OP_FormVariable("Year"));
    struct Case { const char* desc; const char* expected; } cases[] = {
        {"get (Name) by (Region)", "Region"},          // a column without totals: every break-by
        {"get (Sales) by (Region, Year)", "Year"},     // the field's own list
        {"get (Sales) by (Region)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(OP_GetNoTTLbyList(desc(c.desc))), c.expected) << c.desc;
    auto unlisted = desc("get (Name) by (Region)");
    unlisted->Data()->Replace(1, OP_Variable::create("Unlisted"));  // no field: never counts
    EXPECT_EQ(text(OP_GetNoTTLbyList(unlisted)), "");
    // Name is now a break-by of the expansion as well as a data item, and so no longer counts as a
    // column without totals. The list that held Region above becomes empty.
    expansionBreakBy->AddFast(OP_FormVariable("Name"));
    EXPECT_EQ(text(OP_GetNoTTLbyList(desc("get (Name) by (Region)"))), "");

    OP_ExpressionsPtr output;
    OP_DescriptionPtr expanded;
    auto d = desc("get (Name, Sales)");
    ExpandDescOutput(d, output, expanded);
    EXPECT_EQ(text(output), "Name, Sales");
    EXPECT_EQ(expanded, d);
    setExpandDesc(modExpand::KGUI_ExpandDesc);  // the engine's own expansion again
}
