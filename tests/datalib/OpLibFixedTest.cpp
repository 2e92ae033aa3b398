// Fixed clauses, value sides and parameters of the operation library.
#include "OpLibFixture.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_PrintModes.h"

using namespace modOPLib;

// Checks what the operation library does with fixed clauses and the value sides inside them. Texts
// are read into trees through fixed, side and desc, handed to one library function, and the result
// is printed again or compared by pointer where sharing or copying matters. Merging clauses rests
// on overlapping value sides, and overlap and containment rest on the bound comparison and
// membership tests checked in between. The last tests fill parameters inside a description, first
// from given restrictions, then from another description, using the process-wide parent and child
// tables. Expected errors are caught with failure and compared by number.
TEST_F(OpLibTest, NormalisingMergesItemsOnOneVariable)
{
    // Merging intersects the values. For Year=1-10 and Year=5-20 the higher low end (5) and the
    // lower high end (10) remain, written as the list (5-10). Contradicting items such as Year=3
    // and Year=4 leave an empty list, so the item stays and admits nothing instead of vanishing,
    // which would lift the restriction.
    struct Case { const char* clause; const char* expected; } cases[] = {
        {"Year=1-10, Count=3, Year=5-20", "Count=3, Year=(5-10)"},  // the merged item moves to the end
        {"Year=3, Year=4", "Year=()"},
        // A range keeps every value of the other side that it holds.
        {"Year=(2, 5, 8), Year=1-10", "Year=(2, 5, 8)"},
        {"Year=1-10, Year=(2, 5, 12)", "Year=(2, 5)"},
        {"Year=1-10, Year=(3-4, 6-20)", "Year=(3-4, 6-10)"},
        {"Year=?, Year=5", "Year=5"},
        {"Year=5, Year=?", "Year=5"},
        {"?(Customer), Year=1", "Year=1"},  // an item that is no operation is dropped
        {"Name=abc, Name=ABC", "Name=(\"ABC\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(OP_NormaliseFixed(fixed(c.clause))), c.expected) << c.clause;

    // The input is not changed.
    auto clause = fixed("Year=1-10, Year=5-20");
    // The result is dropped on purpose, because the check below looks at the argument. Merging
    // inside the given list would make it print Year=(5-10).
    OP_NormaliseFixed(clause);
    EXPECT_EQ(text(clause), "Year=1-10, Year=5-20");

    auto bad = OP_Expressions::create();
    // This item is an operation on a variable but not an equality, so it cannot be merged as a
    // restriction. It raises an error, whereas the bare ?(Customer) above, being no operation, is
    // dropped silently.
    bad->AddFast(OP_Operation::create(OP_GreaterEquals, {OP_FormVariable("Year"), OP_FormConstant(1, 4)}));
    auto err = failure([&] { OP_NormaliseFixed(bad); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12223);
    EXPECT_EQ(err->description, "Internal Error (1) in OP_NormaliseFixed");
    EXPECT_EQ(text(OP_NormaliseFixed(nullptr)), "");
}

TEST_F(OpLibTest, NormalisingADescriptionDropsRepeatedBreakBy)
{
    auto d = desc("get (Name) @(Year=1-10, Year=5-20) by (Region)");
    // AddFast accepts the second spelling of Region, which gives the description two break-by
    // items. Normalising treats REGION and Region as one variable and keeps the first.
    d->BreakBy()->AddFast(OP_FormVariable("REGION"));
    auto n = NormaliseDescription(d);
    EXPECT_EQ(print(n), "get (Name) @(Year=(5-10)) by (Region)");
    // The given description still holds both items, so normalising worked on a copy here too.
    EXPECT_EQ(d->BreakBy()->Count(), 2);
}

TEST_F(OpLibTest, OverlapOfValueSides)
{
    // Two restricting sides give a list even for one value, hence (5) for 1-5 with 5-9. Ranges are
    // cut item by item: (1-3, 7-9) with 2-8 gives 2-3 and 7-8. Two half-open ranges can close each
    // other, as <=5 with >=3 gives 3-5. A value repeated on the first side stays repeated.
    struct Case { const char* a; const char* b; const char* expected; } cases[] = {
        {"1-5", "5-9", "(5)"},
        {">=3", ">=5", "(>=5)"},
        {"<=5", ">=3", "(3-5)"},
        {"<=10", "<=5", "(<=5)"},
        {"(2, 7)", "1-5", "(2)"},
        {"1-10", "(2, 5, 8)", "(2, 5, 8)"},
        {"(1-3, 7-9)", "(2-8)", "(2-3, 7-8)"},
        {"1-3", "5-9", "()"},
        {"(1, 2)", "(3, 4)", "()"},
        {"(5, 5)", "5", "(5, 5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print(OP_OverlapValues(side(c.a), side(c.b))), c.expected) << c.a << " with " << c.b;
    // Text matches without regard to case, and the spelling that survives here is that of the
    // first side.
    EXPECT_EQ(print(OP_OverlapValues(side("(ABC, x)", "Name"), side("abc", "Name"))), "(\"ABC\")");

    // A parameter on either side gives the other side itself.
    auto range = side("1-5");
    auto param = side("?");
    // Comparing the pointers shows that the range comes back as the same node, neither copied nor
    // wrapped in a list as the overlaps above are.
    EXPECT_EQ(OP_OverlapValues(param, range), range);
    EXPECT_EQ(OP_OverlapValues(range, param), range);

    // A range's intersection shares the bound constants.
    auto a = side("1-8");
    auto b = side("3-20");
    // The low end 3 comes from b and the high end 8 from a. Both are the original nodes, so
    // changing a constant in the result would change an operand too.
    auto r = OP_OverlapValues(a, b)->Arguments()->item(1);
    EXPECT_EQ(r->Arguments()->item(1), b->Arguments()->item(1));
    EXPECT_EQ(r->Arguments()->item(2), a->Arguments()->item(2));

    // A variable is not a value side, and the function raises an error for it instead of answering
    // with an empty overlap.
    auto err = failure([] { OP_OverlapValues(OP_FormVariable("Year"), OP_FormConstant(1, 4)); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12233);
    EXPECT_EQ(err->description, "OP_OverlapValues: Internal software error");
}

TEST_F(OpLibTest, RangeBoundsAndMembership)
{
    // Type -1 keeps the value as given and links no field, so Empty reaches the comparison as an
    // open end.
    auto bound = [](const rt::Variant& v) { return OP_FormConstant(v, -1); };
    // The flag tells which end an Empty bound stands for. As a low end it lies below 5 (-1), as a
    // high end above 5 (1), and two Empty bounds are equal. A number sorts before a text, as 7
    // before "a" shows.
    struct Bounds { rt::Variant x; rt::Variant y; bool isLow; int expected; } bounds[] = {
        {rt::Variant(), rt::Variant(), true, 0},  {rt::Variant(), 5, true, -1}, {rt::Variant(), 5, false, 1},
        {5, rt::Variant(), true, 1},              {5, rt::Variant(), false, -1}, {3, 5, true, -1},
        {5, 5, false, 0},                         {"b", "A", true, 1},           {7, "a", true, -1},
    };
    for (const auto& c : bounds)
        EXPECT_EQ(CompareRangeBounds(bound(c.x), bound(c.y), c.isLow), c.expected);

    // An open end is unbounded, also when both ends are open.
    struct In { rt::Variant value; rt::Variant low; rt::Variant high; bool expected; } in[] = {
        {150, 100, rt::Variant(), true}, {50, 100, rt::Variant(), false}, {5, rt::Variant(), 10, true},
        {11, rt::Variant(), 10, false},  {7, rt::Variant(), rt::Variant(), true},
        {1, 1, 3, true},                 {3, 1, 3, true},                 {4, 1, 3, false},
        {rt::Variant(), rt::Variant(), rt::Variant(), false},            {rt::Variant::null(), 1, 3, false},
        {"b", "A", "C", true},
    };
    // Empty and Null lie in no range, not even one open at both ends. The row with "b" between "A"
    // and "C" needs a comparison that ignores case, since by character code "b" comes after "C".
    for (const auto& c : in)
        EXPECT_EQ(IsConstantInRange(bound(c.value), OP_FormRange(c.low, c.high)), c.expected)
            << c.value.toString() << " in " << c.low.toString() << ".." << c.high.toString();
}

TEST_F(OpLibTest, ListOfValuesContains)
{
    // The first side must hold all that the second one admits. (1, 5-9) holds (1, 6, 7-8) because
    // 1 matches 1 and the rest lies in 5-9, but 4 has no home. An empty list is held trivially, a
    // parameter is not held because its values are still unknown, and 5 holds 5-5 since that range
    // is one value.
    struct Case { const char* a; const char* b; bool expected; } cases[] = {
        {"1-10", "(3, 4)", true},
        {"(3, 4)", "1-10", false},
        {"5", "5-5", true},
        {">=100", "150", true},  // open range ends are honoured
        {">=100", "50", false},
        {">=100", "200-300", true},
        {">=100", ">=150", true},
        {">=100", ">=50", false},
        {"1-10", ">=5", false},
        {"<=10", "<=5", true},
        {"(1, 5-9)", "(1, 6, 7-8)", true},
        {"(1, 5-9)", "(1, 4)", false},
        {"(1, 2)", "()", true},
        {"(1, 2)", "?", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OP_ListOfValuesContains(side(c.a), side(c.b)), c.expected) << c.a << " contains " << c.b;
    EXPECT_TRUE(OP_ListOfValuesContains(side("(York, Leeds)", "Town"), side("LEEDS", "Town")));
}

TEST_F(OpLibTest, ConstantInList)
{
    EXPECT_TRUE(OP_IsConstantInList(side("abc", "Name"), side("(ABC, x)", "Name")));
    EXPECT_FALSE(OP_IsConstantInList(side("y", "Name"), side("(ABC, x)", "Name")));
    // Items that are ranges count by their extent: 3 is found through 1-5, and 150 below through
    // the open range >=100. Mind the argument order, with the constant first and the list second,
    // the reverse of OP_ListOfValuesContains.
    EXPECT_TRUE(OP_IsConstantInList(side("3"), side("(1-5, 9)")));
    EXPECT_TRUE(OP_IsConstantInList(side("150"), side("(>=100, 9)")));
    EXPECT_FALSE(OP_IsConstantInList(side("7"), side("(1-5, 9)")));
    EXPECT_FALSE(OP_IsConstantInList(side("7"), side("7")));  // a constant has no items
}

TEST_F(OpLibTest, SoleValuesOfValueSides)
{
    // Null is the answer for a side that has no single value. Empty is a different answer, given
    // further down when there is no item or no value side at all.
    const rt::Variant null = rt::Variant::null();
    struct Case { const char* side; rt::Variant value; rt::Variant sole; bool isSole; } cases[] = {
        {"7", 7, 7, true},
        {"(1, 2)", null, null, false},
        {"1-5", null, null, false},
        {"?", null, null, false},
    };
    for (const auto& c : cases) {
        auto s = side(c.side);
        EXPECT_TRUE(same(OP_GetValue(s), c.value)) << c.side;
        EXPECT_TRUE(same(OP_GetSoleValue(s), c.sole)) << c.side;
        EXPECT_EQ(OP_IsSoleValue(s), c.isSole) << c.side;
    }
    // Markers: the blank marker is a sole value (its pair), the non-blank marker is not.
    auto blankMarker = OP_FormConstantBlank(field("Name"));
    auto nonBlank = OP_FormConstantNonBlank(field("Name"));
    // A marker holds an OP_Pair as its value, so the pair itself is what comes back, not a text or
    // Null.
    EXPECT_TRUE(OP_GetSoleValue(blankMarker).as<OP_Pair>());
    EXPECT_TRUE(OP_IsSoleValue(blankMarker));
    EXPECT_TRUE(OP_GetSoleValue(nonBlank).isNull());
    EXPECT_FALSE(OP_IsSoleValue(nonBlank));
    // OP_GetValue hands out the pair of either marker. OP_GetSoleValue gives Null for the
    // non-blank one, since many values satisfy it.
    EXPECT_TRUE(OP_GetValue(nonBlank).as<OP_Pair>());

    // A one-item list: its constant counts; any other item is a type error for OP_GetValue only.
    auto one = OP_Expressions::create();
    one->AddFast(OP_FormConstant(9, 4));
    EXPECT_TRUE(same(OP_GetValue(OP_FormList(one)), 9));
    EXPECT_TRUE(OP_IsSoleValue(OP_FormList(one)));
    auto ranged = OP_Expressions::create();
    ranged->AddFast(OP_FormRange(1, 2));
    auto err = failure([&] { OP_GetValue(OP_FormList(ranged)); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, rt::errTypeMismatch);
    EXPECT_TRUE(OP_GetSoleValue(OP_FormList(ranged)).isNull());

    // From a fixed item.
    EXPECT_TRUE(OP_GetSoleValueFromFixed(nullptr).isEmpty());
    // An equality with just a variable has no second argument to read, and is answered with Empty
    // like a null item.
    EXPECT_TRUE(OP_GetSoleValueFromFixed(OP_Operation::create(OP_Equals, {OP_FormVariable("Year")})).isEmpty());
    EXPECT_TRUE(same(OP_GetSoleValueFromFixed(fixed("Year=7")->item(1)), 7));
    EXPECT_TRUE(OP_GetSoleValueFromFixed(fixed("Year=(1, 2)")->item(1)).isNull());
    EXPECT_TRUE(OP_GetSoleValueFromFixed(fixed("Name=Nonblank")->item(1)).isNull());
}

TEST_F(OpLibTest, BlankAndNonBlankConstants)
{
    // The two questions are not opposites: 5 and a variable answer False to both, so a False from
    // one says nothing about the other. Spaces, Null and the text **blank** count as blank, just
    // as the marker does.
    struct Case { OP_ExpressionPtr cn; bool blank; bool nonBlank; } cases[] = {
        {OP_FormConstantBlank(nullptr), true, false},
        {OP_FormConstantNonBlank(nullptr), false, true},
        {OP_Constant::create(rt::Variant(OP_Pair::create("", "NONBLANK"))), false, true},
        {OP_FormConstant("  ", 10), true, false},
        {OP_FormConstant("**blank**", 10), true, false},
        {OP_FormConstant(rt::Variant::null(), 10), true, false},
        {OP_FormConstant(5, 4), false, false},
        {OP_FormVariable("Year"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OP_IsValueBlank(c.cn), c.blank) << print(c.cn);
        EXPECT_EQ(OP_IsValueNonBlank(c.cn), c.nonBlank) << print(c.cn);
    }
}

TEST_F(OpLibTest, ValuesFromAFixedClause)
{
    // The collection starts out null and is created by the call, which takes it by reference and
    // also returns the same object.
    rt::CollectionPtr values;
    auto result = OP_AddValuesFromFixed(values, fixed("Year=2020, Count=(1, 2), Name=Smith"));
    ASSERT_TRUE(values);
    EXPECT_EQ(result, values);
    EXPECT_EQ(values->Count(), 2);  // the list gives Null and is left out
    EXPECT_TRUE(same(values->Item("year"), 2020));
    EXPECT_EQ(values->Item("Name"), rt::Variant("Smith"));

    // The variable names serve as keys, and a name already present raises an error instead of
    // replacing 2020. Use a new collection when clauses may share a variable.
    auto dup = failure([&] { OP_AddValuesFromFixed(values, fixed("Year=2021")); });
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->number, rt::errDuplicateKey);

    auto notVar = OP_Expressions::create();
    notVar->AddFast(OP_Operation::create(OP_Equals, {OP_FormConstant(1, 4), OP_FormConstant(1, 4)}));
    rt::CollectionPtr other;
    auto err = failure([&] { OP_AddValuesFromFixed(other, notVar); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, rt::errTypeMismatch);
}

TEST_F(OpLibTest, FixedClauseValidity)
{
    // A null or empty clause restricts nothing and is valid, and so is an open parameter. Year=()
    // is not, since no value could meet it, and neither is a context parameter that has not been
    // replaced yet.
    struct Case { OP_ExpressionsPtr clause; bool valid; } cases[] = {
        {OP_Expressions::create(), true},
        {nullptr, true},
        {fixed("Year=1, Count=1-5, Name=(a, b), Town=?"), true},
        {fixed("Year=()"), false},
        {fixed("?(Customer)"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OP_IsFixedValid(c.clause), c.valid) << text(c.clause);
    auto oneArg = OP_Expressions::create();
    oneArg->AddFast(OP_Operation::create(OP_Equals, {OP_FormVariable("Year")}));
    EXPECT_FALSE(OP_IsFixedValid(oneArg));
    auto varSide = OP_Expressions::create();
    // Two arguments are not enough: the second must be a value side, and a variable is none.
    varSide->AddFast(OP_Operation::create(OP_Equals, {OP_FormVariable("Year"), OP_FormVariable("Count")}));
    EXPECT_FALSE(OP_IsFixedValid(varSide));
}

TEST_F(OpLibTest, ParametersAreFoundAndRemoved)
{
    EXPECT_FALSE(OP_HasParameter2(nullptr));
    EXPECT_FALSE(OP_HasParameter2(desc("get (Name) @(Year=5)")));
    // The parameter sits inside a list on the value side, so the search has to descend into the
    // items and not just look at the top node.
    EXPECT_TRUE(OP_HasParameter2(desc("get (Name) @(Year=(1, ?))")));
    EXPECT_TRUE(OP_HasParameter2(side("?")));

    auto d = desc("get (Name) @(Year=?, Count=3, Count=1-5) by (Region) Sort by (Name ASC)");
    // Removal drops Year=? and normalises as well: Count=3 and Count=1-5 are merged into (3).
    auto r = OP_RemoveParameters(d);
    EXPECT_EQ(print(r), "get (Name) @(Count=(3)) by (Region) Sort by (Name ASC)");
    EXPECT_NE(r->Data()->item(1), d->Data()->item(1));  // copies

    // The keys decide what is available, and their case does not matter. The stored values 1 and 2
    // play no part in the expected result.
    auto available = rt::Collection::create();
    available->Add(1, "year");
    available->Add(2, "Region");
    // Restrictions and break-by variables without a key are dropped, here Count and Product. The
    // data item Name stays although it has no key.
    auto a = OP_FormAvailable(desc("get (Name) @(Year=2020, Count=3) by (Region, Product)"), available);
    EXPECT_EQ(print(a), "get (Name) @(Year=2020) by (Region)");
    EXPECT_FALSE(OP_FormAvailable(desc("get (Name)"), nullptr));
    auto badBreakBy = desc("get (Name)");
    badBreakBy->BreakBy()->AddFast(OP_FormConstant(1, 4));
    EXPECT_EQ(failure([&] { OP_FormAvailable(badBreakBy, available); })->number, rt::errTypeMismatch);
}

TEST_F(OpLibTest, ParametersAreFilledFromTheContext)
{
    // The flags start as true so that the checks for false prove that the call writes them.
    bool inData = true, inFixed = true, inBreakBy = true;

    // From the given restrictions: the value side is shared, not copied.
    auto d = desc("get (Name) @(Year=?, Count=3)");
    auto given = fixed("Year=5");
    // False means that no parameter is left open. The description is filled in place, which is why
    // d itself is printed afterwards.
    EXPECT_FALSE(OP_HasParameters(d, nullptr, given, inData, inFixed, inBreakBy));
    EXPECT_FALSE(inData || inFixed || inBreakBy);
    EXPECT_EQ(print(d), "get (Name) @(Year=5, Count=3)");
    EXPECT_EQ(text(given), "Year=5");

    // No source: the parameter stays.
    d = desc("get (Name) @(Year=?)");
    EXPECT_TRUE(OP_HasParameters(d, nullptr, nullptr, inData, inFixed, inBreakBy));
    EXPECT_TRUE(inFixed);
    EXPECT_FALSE(inData || inBreakBy);
    EXPECT_EQ(print(d), "get (Name) @(Year=?)");

    // The given restrictions come before the other description's; a reference names another variable.
    d = desc("get (Name) @(Year=?, Count=?(Reference=Product))");
    // Year finds 2020 in the given restrictions, so the 1999 of the other description is not used.
    // Count looks up Product through its reference and takes 7, but keeps its own name.
    EXPECT_FALSE(OP_HasParameters(d, desc("get (Name) @(Year=1999, Product=7)"), fixed("Year=2020"), inData,
                                  inFixed, inBreakBy));
    EXPECT_EQ(print(d), "get (Name) @(Year=2020, Count=7)");
}

TEST_F(OpLibTest, AContextParameterTakesTheEntitysRestrictions)
{
    bool inData, inFixed, inBreakBy;
    // The entity itself is restricted in the context: that item is taken.
    auto d = desc("get (Name) @(Year=1, ?(Customer))");
    // The whole ?(Customer) item gives way to Customer=ACME. Town=York is not taken along, because
    // the direct restriction is enough.
    EXPECT_FALSE(OP_HasParameters(d, nullptr, fixed("Customer=ACME, Town=York"), inData, inFixed, inBreakBy));
    EXPECT_EQ(print(d), "get (Name) @(Year=1, Customer=\"ACME\")");

    // Otherwise restrictions on its parents and children are taken, unless a held item implies them.
    auto parents = QX_LibGlobals::QX_Parents();
    // These tables are global and have to be filled before the call. Town is entered as a parent
    // of Year as well as of Customer, which lets the held Year=1 stand in for it below.
    parents->AddNew("Customer")->Add(field("Region"), "Region");
    parents->AddNew("Customer")->Add(field("Town"), "Town");
    parents->AddNew("Year")->Add(field("Town"), "Town");
    QX_LibGlobals::QX_Children()->AddNew("Customer")->Add(field("Phone"), "Phone");
    d = desc("get (Name) @(Year=1, ?(Customer))");
    // Region comes in as a parent of Customer and Phone as its child, the latter from the other
    // description. Town is left out because Year=1 is held and Town is a parent of Year. Name is
    // neither parent nor child.
    EXPECT_FALSE(OP_HasParameters(d, desc("get (Name) @(Phone=123)"), fixed("Region=North, Town=York, Name=?"),
                                  inData, inFixed, inBreakBy));
    EXPECT_EQ(print(d), "get (Name) @(Year=1, Region=\"North\", Phone=\"123\")");

    // A parameter that stays open answers True.
    d = desc("get (Name) @(Count=?, ?(Customer))");
    // Region=North can replace ?(Customer), but nothing supplies Count, and one open parameter is
    // enough for True.
    EXPECT_TRUE(OP_HasParameters(d, nullptr, fixed("Region=North"), inData, inFixed, inBreakBy));
    EXPECT_TRUE(inFixed);
}
