// The enquiry language read and printed back: the examples and edge cases of the language, its
// syntax errors, and the rules called by name.
#include "ExprFixture.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_ProgObject.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Components.h"

// Enquiry texts go through the parser and come back as expression trees, which the tests compare
// by printed text, by node class and argument positions, or by the error raised. Most tests go
// through the fixture's helpers or the modOPLib readers; others drive an OP_Parse object directly.
// In that second way the text is set first with Initialise, and then the rules are called in the
// order in which their parts stand in the text, since each successful rule moves the position on.
// The dictionary is shared state: names are resolved against its fields, so the same text can be
// accepted or refused depending on what it holds.
extern "C" void RtRegisterComponents(rt::ComponentRegistry& registry);

namespace {
// Gives null when the node is of another class, so asserting the result also checks which class
// the parser built.
template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& e) { return std::dynamic_pointer_cast<T>(e); }
}  // namespace

// The printed text is a normal form and not a copy of the input: spacing, keyword spelling, quotes
// and redundant brackets may change. A change to the printer or to the grammar shows up here
// first, so each pair pins the two together.
TEST_F(ExprTest, TextsParseAndPrintBackAsTheLanguageSays)
{
    // A comparison is kept as an equality with a range, which is why "Amount >= 100" prints as
    // "Amount=>=100": the first "=" is the operator and ">=100" is the range. In a condition "5 -
    // 10" is likewise a range and not a subtraction. Brackets are printed where dropping them
    // would change the tree, so "a-(b-c)" keeps them and "(North)" loses them.
    struct Case { const char* text; const char* printed; } cases[] = {
        {"get (UserId Details (UserFilter)) @()", "get (UserId Details (UserFilter)) @()"},
        {"get (Sales) @()", "get (Sales) @()"},
        {"get (Sales)", "(Sales)"},
        {"get Sales @(Year = 2004)", "Sales @(Year=2004)"},
        {"get (Sales, Count) @(Year = 2004) by (Region)", "get (Sales, Count) @(Year=2004) by (Region)"},
        {"a - b - c", "a-b-c"},
        {"-a - b", "-a-b"},
        {"a / b * c", "a/b*c"},
        {"(a + b) * c", "(a+b)*c"},
        {"a - (b - c)", "a-(b-c)"},
        {"a / (b + c)", "a/(b+c)"},
        {"-a", "-a"},
        {"+a * 2", "a*2"},
        {"*a - b * c", "a-b*c"},
        {"get (Sales) @(Amount >= 100)", "get (Sales) @(Amount=>=100)"},
        {"get (Sales) @(Amount = 100+)", "get (Sales) @(Amount=>=100)"},
        {"get (Sales) @(Amount <= 5)", "get (Sales) @(Amount=<=5)"},
        {"get (Sales) @(Amount = 5 - 10)", "get (Sales) @(Amount=5-10)"},
        {"get (Sales) @(Region = (North))", "get (Sales) @(Region=\"North\")"},
        {"get (Sales) @(Region = (North, South))", "get (Sales) @(Region=(\"North\", \"South\"))"},
        {"get (Sales) @(Region = ())", "get (Sales) @(Region=())"},
        {"get (Sales) @Region = North", "get (Sales) @(Region=\"North\")"},
        {"get (Sales) by (Region, Region)", "get (Sales) by (Region)"},
        {"get (Sales) by Region", "get (Sales) by (Region)"},
        {"get (Sales) @(Amount = ?(Mandatory Single Default=5))",
         "get (Sales) @(Amount=?(Mandatory Single Default=\"5\"))"},
        {"get (Sales) @(Amount = ?(MN SN Range Hidden Reference=p1))",
         "get (Sales) @(Amount=?(Mandatory Single Range Hidden Reference=\"p1\"))"},
        {"get (Sales) @(Customer = ?, ?(Customer))", "get (Sales) @(Customer=?, ?(Customer))"},
        {"get (Name) Sort by Name ASC, Date DESC", "get (Name) Sort by (Name ASC, Date DESC)"},
        {"get (Name) Sort (Name ASC, Date DESC)", "get (Name) Sort by (Name ASC, Date DESC)"},
        {"get (Name) @(Region = \"Say \"\"hi\"\"\")", "get (Name) @(Region=\"Say \"\"hi\"\"\")"},
        {"get (Name) @(Name = Blanket, Town = blank, Phone = NONBLANK)",
         "get (Name) @(Name=\"Blanket\", Town=Blank, Phone=Nonblank)"},
        {"get (Name) @(Flag = yes)", "get (Name) @(Flag=Yes)"},
        {"get (Sales, get (Count) @(Year=2004)) by (Region)", "get (Sales, get (Count) @(Year=2004)) by (Region)"},
        // function calls
        {"aggr Sales By Region", "Aggr Sales by (Region)"},
        {"sum Sales by Region", "sum Sales by (Region)"},
        {"Share Sales by (Region, Product)", "Share Sales by (Region, Product)"},
        {"Customer Details", "Customer Details ()"},
        {"Customer Details (Name, Phone)", "Customer Details (Name, Phone)"},
        {"LastYear(Sales)", "LastYear(Sales)"},
        {"lastyear (Sales, Count)", "lastyear(Sales, Count)"},
        {"LastYear(-Sales)", "LastYear(-Sales)"},
        {"f", "f()"},
        {"Form(\"frmDetails2\", Customer)", "Form(\"frmDetails2\", Customer)"},
        {"Form(frmDetails2)", "Form(\"frmDetails2\")"},
        {"Sales @(Year=2004)", "Sales @(Year=2004)"},
        {"get (Sales @(Year=2004), Count)", "(Sales @(Year=2004), Count)"},
        {"f(((a + b) * c))", "f(((a+b)*c))"},
        {"f(((a + b) * c, a))", "f(((a+b)*c, a))"},
        {"get Aggr Sales by Region @(Year=2004)", "Aggr Sales by (Region) @(Year=2004)"},
        {"a * (-b)", "a*(-b)"},
        {"a + (b + c)", "a+(b+c)"},
    };
    for (const auto& c : cases) {
        // Names the text in a failure message; without it a failing row of the table could not be
        // told from the others.
        SCOPED_TRACE(c.text);
        auto node = parseAny(QString::fromUtf8(c.text));
        // A null node ends the whole test here, before it is printed, so the rows after a failing
        // one are not tried.
        ASSERT_TRUE(node);
        EXPECT_EQ(print(node), QString::fromUtf8(c.printed));
    }
}

// Two different trees can print alike, so this test looks at the nodes themselves. Arguments and
// clause items are counted from 1.
TEST_F(ExprTest, TreesHaveTheShapesOfTheLanguage)
{
    // "get (Sales) @()" is a description with an empty fixed clause; without clauses the list alone.
    auto d = as<OP_Description>(parse("get (Sales) @()"));
    ASSERT_TRUE(d);
    // A clause written empty and a clause left out are different: "@()" gives a fixed clause with
    // no arguments, while the missing "by" leaves its position null. Code that reads a position
    // directly has to allow for both.
    EXPECT_EQ(d->position(OP_Description::FixedPos)->Arguments()->Count(), 0);
    EXPECT_FALSE(d->position(OP_Description::BreakByPos));
    EXPECT_TRUE(as<OP_List>(parse("get (Sales)")));

    // The enquiry form wins over the value-at call: the data is the variable Sales itself.
    auto single = as<OP_Description>(parse("get Sales @(Year = 2004)"));
    ASSERT_TRUE(single);
    // Data written without brackets stands in its position as the bare variable, with no list
    // around it.
    EXPECT_TRUE(as<OP_Variable>(single->position(OP_Description::DataPos)));
    EXPECT_EQ(print(single->position(OP_Description::FixedPos)), "(Year=2004)");

    // a - b - c: one Plus with a, Minus(b), Minus(c); a / b * c: Multiply(a, Divide(b), c).
    auto sum = as<OP_Operation>(parseAny("a - b - c"));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Operator(), OP_Plus);
    // A chain at one level is a single flat node, not nested pairs. The first operand stands plain
    // and each subtracted one is wrapped in its own Minus, so a-b-c has three arguments and not
    // two.
    ASSERT_EQ(sum->Arguments()->Count(), 3);
    EXPECT_EQ(as<OP_Operation>(sum->Arguments()->item(2))->Operator(), OP_Minus);
    auto product = as<OP_Operation>(parseAny("a / b * c"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->Operator(), OP_Multiply);
    EXPECT_EQ(as<OP_Operation>(product->Arguments()->item(2))->Operator(), OP_Divide);
    auto bracket = as<OP_Operation>(parseAny("(a + b) * c"));
    // Brackets leave no node of their own: the Plus is directly the first argument of the
    // Multiply, and the printer puts the brackets back when it writes "(a+b)*c".
    EXPECT_EQ(as<OP_Operation>(bracket->Arguments()->item(1))->Operator(), OP_Plus);

    // Every comparison is an equality with a range; 100+ is the same range as >= 100.
    auto ge = as<OP_Description>(parse("get (Sales) @(Amount >= 100)"));
    auto plus = as<OP_Description>(parse("get (Sales) @(Amount = 100+)"));
    auto item = as<OP_Operation>(ge->Fixed()->item(1));
    EXPECT_EQ(item->Operator(), OP_Equals);
    auto range = as<OP_Range>(item->Arguments()->item(2));
    ASSERT_TRUE(range);
    // The number is read as a double, so the expected value has to be 100.0 and not an integer.
    EXPECT_EQ(as<OP_Constant>(range->Low())->Value(), rt::Variant(100.0));
    // An open end is a constant with an empty value, not a null pointer, so High() can be used
    // without a null check but its value must be tested for empty.
    EXPECT_TRUE(as<OP_Constant>(range->High())->Value().isEmpty());
    // "100+" and ">= 100" must give equal trees, not merely equal text.
    EXPECT_TRUE(ge->Equals(plus));

    // A one-item list is the item; the break-by holds a repeated variable once.
    auto one = as<OP_Description>(parse("get (Sales) @(Region = (North))"));
    // The value of the equality is the constant itself. Code that handles conditions therefore
    // meets a list only when the brackets hold none or several values, as in "()" or "(1, 2)".
    EXPECT_TRUE(as<OP_Constant>(as<OP_Operation>(one->Fixed()->item(1))->Arguments()->item(2)));
    EXPECT_EQ(as<OP_Description>(parse("get (Sales) by (Region, Region)"))->BreakBy()->Count(), 1);

    // The parameter's attributes; its default is the printed text of the value.
    auto withParam = as<OP_Description>(parse("get (Sales) @(Amount = ?(Mandatory Single Default=5))"));
    auto param = as<OP_Parameter>(as<OP_Operation>(withParam->Fixed()->item(1))->Arguments()->item(2));
    ASSERT_TRUE(param);
    // A flag is stored under its own name with that name as its value, so its presence in the
    // collection is what sets it.
    EXPECT_EQ(param->Properties()->Item("Mandatory").toString(), "Mandatory");
    EXPECT_EQ(param->Properties()->Item("Single").toString(), "Single");
    // Unlike a flag, the default is a name and value pair. Its value is the text "5" and no longer
    // a number, which is why the parameter prints back as Default="5".
    auto def = param->Properties()->Item("Default").as<OP_Pair>();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->Value().toString(), "5");

    // Both sort forms give the same two items: Function(ASC variable, sort variable).
    auto s1 = as<OP_Description>(parse("get (Name) Sort by Name ASC, Date DESC"));
    auto s2 = as<OP_Description>(parse("get (Name) Sort by (Name ASC, Date DESC)"));
    EXPECT_TRUE(s1->Equals(s2));
    // The second sort item is "Date DESC". The direction is the function's name and also takes the
    // first argument, so the sorted variable has to be fetched from the second.
    auto sortItem = as<OP_Operation>(s1->Sort()->item(2));
    EXPECT_EQ(sortItem->FunctionName(), "DESC");
    EXPECT_EQ(print(sortItem->Arguments()->item(2)), "Date");
}

// The argument count takes in the function itself, so a call without arguments has a count of 1
// and the first real argument is item 2.
TEST_F(ExprTest, FunctionCallsHaveTheirArguments)
{
    auto aggr = as<OP_Operation>(parseAny("aggr Sales By Region"));
    ASSERT_TRUE(aggr);
    EXPECT_EQ(aggr->Operator(), OP_Function);
    // The aggregation keyword takes one fixed spelling whatever was typed, "aggr" becoming "Aggr",
    // whereas a function such as "sum" keeps the case it was written in.
    EXPECT_EQ(aggr->FunctionName(), "Aggr");
    // The three are the function, the data Sales and the break-down by Region.
    EXPECT_EQ(aggr->Arguments()->Count(), 3);
    EXPECT_EQ(as<OP_Operation>(parseAny("sum Sales by Region"))->FunctionName(), "sum");
    auto details = as<OP_Operation>(parseAny("Customer Details"));
    EXPECT_EQ(details->Arguments()->Count(), 2);
    auto form = as<OP_Operation>(parseAny("Form(frmDetails2)"));
    EXPECT_EQ(form->Arguments()->Count(), 2);
    // A form name written without quotes becomes a text constant, not a variable, so it need not
    // be in the dictionary and it prints back in quotes.
    EXPECT_EQ(as<OP_Constant>(form->Arguments()->item(2))->Value(), rt::Variant("frmDetails2"));
    auto at = as<OP_Operation>(parseAny("Sales @(Year=2004)"));
    // The value-at form is an ordinary function node whose name is "@". It arises here because the
    // text does not start with "get"; with "get" in front the same words make a description.
    EXPECT_EQ(at->FunctionName(), "@");
    // A function's name by itself is read as a call with nothing but the function in its
    // arguments, and prints as "f()".
    EXPECT_EQ(as<OP_Operation>(parseAny("f"))->Arguments()->Count(), 1);
}

TEST_F(ExprTest, KeywordsAreWholeWords)
{
    // "GetCount" is a name, not "get" followed by "Count".
    OP_Parse p;
    p.Initialise("GetCount*2");
    OP_ExpressionPtr r;
    // A rule answers whether it matched and hands its node back through the reference. When it
    // does not match it must also leave the position where it was, here at 1, the first character,
    // so that another rule can be tried on the same text.
    EXPECT_FALSE(p.Description(r));
    EXPECT_EQ(p.pos(), 1);
    // "Blanket" is a text, not the blank marker; "Bystander" is not "By" followed by "stander".
    auto d = as<OP_Description>(parse("get (Name) @(Name = Blanket)"));
    auto value = as<OP_Constant>(as<OP_Operation>(d->Fixed()->item(1))->Arguments()->item(2));
    EXPECT_EQ(value->Value(), rt::Variant("Blanket"));
    // Since "Bystander" is not taken as a clause, the description ends after "(Sales)" and the
    // word is left over, which the reader refuses.
    auto err = failure([] { modOPLib::OP_ReadDescription("get (Sales) Bystander"); });
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->description.contains("End of statement expected")) << err->description;
    // "Aggregate" is not the aggregation form: it is read as a name, which the dictionary lacks.
    auto agg = failure([] { parseAny("Aggregate Sales by Region"); });
    ASSERT_TRUE(agg);
    EXPECT_EQ(agg->number, 13100);
    EXPECT_EQ(agg->description, "Field Aggregate is not in data dictionary");
}

// The number tells the kind of failure: 12000 for text that breaks the syntax, 13100 for a name
// missing from the dictionary and 12334 for a field whose data type cannot be used in a condition.
// The same unknown name can give either of the first two: Bogus inside "?( )" gives 12000, in a
// sum 13100.
TEST_F(ExprTest, MalformedTextsRaiseTheLanguagesErrors)
{
    // Each message is only a part of the full description, because the full one also quotes the
    // text and what was left unread. Changing a wording in the parser means changing it here too.
    struct Case { const char* text; int number; const char* message; } cases[] = {
        {"get (Sales", 12000, "Syntax error in 'get (Sales' \r\n\")\" expected "},
        {"get (Sales) @(Amount = 10 - 5)", 12000, "Left boundary of a range must be less or equal upper boundary"},
        {"get (Sales) @(Amount > 100)", 12000, "Operation '>' is not supported - use '>=' instead"},
        {"get (Sales) @(Amount < 100)", 12000, "Operation '<' is not supported - use '<=' instead"},
        {"get (Sales) @(Amount = < 100)", 12000, "Operation '<' is not supported - use '<=' instead"},
        {"get (Sales) @(Amount ! 100)", 12000, "Comparison expected"},
        {"get (Sales) @(Amount = ?(Mandatory, Single))", 12000, "Invalid parameter attribute"},
        {"get (Sales) @(Amount = ?(Default=))", 12000, "Expected a constant, range or list for default value"},
        {"get (Sales) @(LastYear = 1)", 12000, "LastYear is not a known variable"},
        {"get (Sales) @(?(Sales))", 12000, "Sales is not an entity"},
        {"get (Sales) @(?(Bogus))", 12000, "Bogus is not a valid field name"},
        {"get (Sales) @(Amount = (1, 2)", 12000, "\")\" expected"},
        {"get (Sales) @(Amount <= blank)", 12000, "constant expected"},
        {"get (Sales) @(Amount = 1", 12000, "\")\" expected"},
        {"get (Sales) @(Amount = 1, )", 12000, "Variable expected"},
        {"get (Sales) by (Region, )", 12000, "Field name expected"},
        {"get (Name) Sort by Name", 12000, "expected ASC or DESC"},
        {"get (Name) Sort by (Name ASC", 12000, ") expected"},
        {"get (Sales + Bogus)", 13100, "Field Bogus is not in data dictionary"},
        {"LastYear()", 12000, "Syntax error in 'LastYear()' \r\n  before )"},
        {"f((a+b), c)", 12000, "expected \")\""},
        {"Aggr Sales", 12000, "Expected By clause"},
        {"Form frm", 12000, "expected parameters - form name and entity"},
        {"Form(frm, 5)", 12000, "expected entity name "},
        {"a -", 12000, "Operand expected after \"-\""},
        {"a / ", 12000, "Operand expected after \"/\""},
        // A sign of its own level after a sign is no operand: the text is refused, never read as another.
        {"a - * b", 12000, "Operand expected after \"-\""},
        {"a - / b", 12000, "Operand expected after \"-\""},
        {"a + * b", 12000, "Operand expected after \"+\""},
        {"a +", 12000, "Operand expected after \"+\""},
        {"a * ", 12000, "Operand expected after \"*\""},
        {"Name WITH Caption", 12000, "\"(\" expected"},
        {"Name WITH (Caption Smith)", 12000, "\"=\" expected"},
        {"Name WITH (Caption = Smith Format = x)", 12000, "\",\" expected"},
        {"get (Sales) @(Blob = 1)", 12334, "Unknown datatype 11 for variable Blob"},
        {"a + 5x", 12000, "Field Generic Number must contain number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto err = failure([&] { parseAny(QString::fromUtf8(c.text)); });
        // Ends the test if the text was accepted, because the error's number and description are
        // read next.
        ASSERT_TRUE(err);
        EXPECT_EQ(err->number, c.number);
        EXPECT_TRUE(err->description.contains(QString::fromUtf8(c.message))) << err->description;
    }
}

// Checks the whole wording, where the table of malformed texts looks only for fragments.
TEST_F(ExprTest, SyntaxErrorsNameTheRestOfTheTextOrTheField)
{
    auto err = failure([] { parseAny("get (Sales) @(Amount ! 100)"); });
    ASSERT_TRUE(err);
    // The message has three parts: the whole text, the reason, and after "before" the rest from
    // the point where reading stopped. Here Amount was already taken, so the rest starts at "!
    // 100)".
    EXPECT_EQ(err->description,
              "Syntax error in 'get (Sales) @(Amount ! 100)' \r\nComparison expected  before  ! 100)");
    OP_Parse p;
    // With a field name set, errors are worded for someone filling in that field: the name
    // replaces the quoted text and the unread rest. It is set before Initialise and still applies
    // afterwards, so starting a new text does not clear it.
    p.setErrField("Amount");
    p.Initialise("?(Bogus)");
    OP_ExpressionPtr r;
    auto fieldErr = failure([&] { p.ListOfValues(field("Amount"), r); });
    ASSERT_TRUE(fieldErr);
    EXPECT_EQ(fieldErr->description, "Error in field Amount: Invalid parameter attribute");
    // Calling the rule with 3 as its first argument is a mistake of the calling code and not of
    // the text, so it has its own number, 13000. Its message does not take the "Error in field"
    // form, although the field name is still set on this parser.
    auto internal = failure([&] { p.OP_Expression(3, r); });
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->number, 13000);
    EXPECT_EQ(internal->description, "Internal error");
}

// The two readers differ in what they accept: OP_ReadDescription insists on an enquiry that uses
// up the text, while OP_ReadExpression takes either an enquiry or a plain expression.
TEST_F(ExprTest, ReadingDescriptionsAndExpressions)
{
    auto d = as<OP_Description>(modOPLib::OP_ReadDescription("get (Name, Town)"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Data()->Count(), 2);
    // With this reader even an enquiry without clauses is a description, and it prints with an
    // empty "@()". The fixture's parse gives only the list for such a text.
    EXPECT_EQ(d->Fixed()->Count(), 0);
    EXPECT_EQ(print(d), "get (Name, Town) @()");
    // The first text fails because it lacks "get", the second because "x" is left over; both are
    // reported as text where the end was expected.
    for (const char* bad : {"(Name, Town)", "get (Name) x"}) {
        auto err = failure([&] { modOPLib::OP_ReadDescription(bad); });
        ASSERT_TRUE(err) << bad;
        EXPECT_TRUE(err->description.contains("End of statement expected")) << bad;
    }
    EXPECT_EQ(as<OP_Operation>(modOPLib::OP_ReadExpression("Price * Qty"))->Operator(), OP_Multiply);
    // Text after a complete expression is ignored here: "c" is dropped without an error. After a
    // complete enquiry the same reader does refuse it, as the "x" further down shows.
    EXPECT_EQ(print(modOPLib::OP_ReadExpression("a + b c")), "a+b");
    EXPECT_TRUE(as<OP_Description>(modOPLib::OP_ReadExpression("get (Sales) @()")));
    EXPECT_TRUE(failure([] { modOPLib::OP_ReadExpression("get (Sales) @() x"); }));
}

TEST_F(ExprTest, VariablesCarryAttributesAndPrintThemInFullDetail)
{
    // An attribute name the parser does not know, here Ignored, raises no error and does not
    // appear in the full print.
    auto v = as<OP_Variable>(parseAny(
        "Sales WITH (Expr=\"Price * Qty\", Format=\"#,##0.00\", Caption=\"Net sales\", DBName=S1, "
        "ComputeExpr=\"[P]*[Q]\", AggrMethod=AVG, Field=Amount, Ignored=x)"));
    ASSERT_TRUE(v);
    // The Expr attribute arrives as quoted text but is kept as a parsed tree, so it prints in the
    // normal form without spaces.
    EXPECT_EQ(print(v->expr()), "Price*Qty");
    EXPECT_EQ(v->Format(), "#,##0.00");
    EXPECT_EQ(v->Caption(), "Net sales");
    EXPECT_EQ(v->DBName().toString(), "S1");
    EXPECT_EQ(v->ComputeExpr(), "[P]*[Q]");
    EXPECT_EQ(v->AggrMethod(), "AVG");
    // Field= sets which dictionary field the variable refers to, apart from the variable's own
    // name: this one is still called Sales but uses the field Amount.
    EXPECT_EQ(v->Field()->Name(), "Amount");
    EXPECT_EQ(print(v), "Sales");

    QString full;
    {
        // Full detail is a printing mode that lasts as long as this object, so the block limits it
        // to the one print call.
        OP_PrintModes::FullDetailsScope scope;
        full = print(v);
    }
    // The attributes come out in a fixed order, not the order typed: Field was written after
    // AggrMethod and is printed before Caption. The variables inside Expr print their attributes
    // too, which shows that the mode reaches nested expressions.
    EXPECT_EQ(full, "Sales WITH (Expr=\"Price WITH (AggrMethod=SUM)*Qty WITH (AggrMethod=NONE)\", Format=\"#,##0.00\", Field=Amount, Caption=\"Net sales\", "
                    "ComputeExpr=\"[P]*[Q]\", DBName=S1, AggrMethod=AVG)");
    // The full text has to be readable again without loss. Caption and field are compared
    // separately, so the check does not depend on whether Equals looks at them.
    auto back = as<OP_Variable>(parseAny(full));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Equals(v));
    EXPECT_EQ(back->Caption(), v->Caption());
    EXPECT_EQ(back->Field(), v->Field());
    // A name outside the dictionary is refused unless it is a registered function, ASC or DESC.
    for (const char* ok : {"LastYear", "asc", "DESC"}) {
        OP_Parse p;
        p.Initialise(ok);
        OP_ExpressionPtr r;
        EXPECT_TRUE(p.Variable(r)) << ok;
    }
    OP_Parse p;
    p.Initialise("2004");
    OP_ExpressionPtr r;
    // A number is not a name: the rule declines without raising an error and without moving the
    // position.
    EXPECT_FALSE(p.Variable(r));
    EXPECT_EQ(p.pos(), 1);
}

TEST_F(ExprTest, CommandParameterRules)
{
    OP_Parse p;
    // One text holds a part for each rule called below, in the same order. A rule that takes too
    // much or too little makes the next one fail, so the calls cannot be reordered without
    // changing the text.
    p.Initialise("(\"a.txt\", b; \"a.txt\") ?(txt \"/tmp/x\" \"*.txt\" Pick) frmMain ? hello");
    OP_ExpressionPtr files, param, form, formParam, text;
    ASSERT_TRUE(p.InFiles(files));
    auto spec = as<OP_FileSpec>(files);
    ASSERT_TRUE(spec);
    // Three names are written but "a.txt" is kept once. A comma and a semicolon both separate
    // names, and the unquoted b is printed in quotes.
    EXPECT_EQ(spec->Arguments()->Count(), 2);
    EXPECT_EQ(print(spec), "(\"a.txt\", \"b\")");
    ASSERT_TRUE(p.OutFile(param));
    auto fp = as<OP_Parameter>(param);
    ASSERT_TRUE(fp);
    EXPECT_EQ(fp->Properties()->Item("Directory").toString(), "/tmp/x");
    EXPECT_EQ(fp->Properties()->Item("Caption").toString(), "Pick");
    ASSERT_TRUE(p.Form(form));
    EXPECT_EQ(as<OP_ProgObject>(form)->Name(), "frmMain");
    // The same rule gives a program object for a name and a parameter for "?", so a caller has to
    // check which of the two it received.
    ASSERT_TRUE(p.Form(formParam));
    EXPECT_TRUE(as<OP_Parameter>(formParam));
    ASSERT_TRUE(p.text(text));
    EXPECT_EQ(as<OP_Constant>(text)->Value(), rt::Variant("hello"));
    EXPECT_TRUE(p.NextItem(QString()));

    // The older function form.
    OP_Parse q;
    // The parser is used again for several texts: Initialise replaces the text and starts again at
    // position 1.
    q.Initialise("Aggr Sales by Region");
    OP_ExpressionPtr fn;
    ASSERT_TRUE(q.IsFunction(fn));
    EXPECT_EQ(print(fn), "Aggr Sales by (Region)");
    q.Initialise("Sales (Year = 2004)");
    ASSERT_TRUE(q.IsFunction(fn));
    // The older form without "@" gives a node that prints in the newer form, so a text that is
    // read and written back changes its spelling.
    EXPECT_EQ(print(fn), "Sales @(Year=2004)");
    q.Initialise("5");
    EXPECT_FALSE(q.IsFunction(fn));
    EXPECT_EQ(q.pos(), 1);
}

TEST_F(ExprTest, EveryRuleIsCallableByName)
{
    // The class has to be in the registry before it can be created by name.
    RtRegisterComponents(rt::ComponentRegistry::instance());
    rt::ObjectPtr parser = rt::CreateObject("Zant_Lib.OP_Parse");
    ASSERT_TRUE(parser);
    rt::CallByName(parser, "Initialise", rt::CallType::Method, {QString("get (Name); Form(frmX) (Sales) Region = 5")});
    // The by-name call puts the rule's result back into this slot, so the arguments must be a
    // variable that outlives the call.
    rt::Args args{rt::Variant()};
    // The name is given in lower case on purpose: members are found whatever the case of their
    // letters.
    EXPECT_TRUE(rt::CallByNameRef(parser, "description", rt::CallType::Method, args).toBool());
    EXPECT_EQ(print(args[0].as<::OP_Expression>()), "(Name)");
    EXPECT_TRUE(rt::CallByName(parser, "NextItem", rt::CallType::Method, {QString(";")}).toBool());
    rt::Args formArgs{rt::Variant()};
    EXPECT_TRUE(rt::CallByNameRef(parser, "Expression", rt::CallType::Method, formArgs).toBool());
    EXPECT_EQ(print(formArgs[0].as<::OP_Expression>()), "Form(\"frmX\")");
    rt::Args data{rt::Variant()};
    EXPECT_TRUE(rt::CallByNameRef(parser, "DataClause", rt::CallType::Method, data).toBool());
    rt::Args var{rt::Variant()};
    EXPECT_TRUE(rt::CallByNameRef(parser, "Variable", rt::CallType::Method, var).toBool());
    EXPECT_TRUE(rt::CallByName(parser, "NextItem", rt::CallType::Method, {QString("=")}).toBool());
    // This rule takes the field first and the result second, so the node comes back in slot 1.
    // Region makes 5 a text, hence the quotes in the print.
    rt::Args values{rt::Variant(field("Region")), rt::Variant()};
    EXPECT_TRUE(rt::CallByNameRef(parser, "ListOfValues", rt::CallType::Method, values).toBool());
    EXPECT_EQ(print(values[1].as<::OP_Expression>()), "\"5\"");
    // The text has 41 characters, so 42 is one past the end: the calls together have used up all
    // of it.
    EXPECT_EQ(rt::CallByName(parser, "pos", rt::CallType::Get).toLong(), 42);

    for (const char* rule : {"IsFunction", "OutFile", "SortClause", "OP_Expression", "ListOfExpr", "ListOfDescExpr",
                             "Description", "BreakByClause", "FixedItem", "Initialise", "ListOfValues", "Range",
                             "Constant", "DataClause", "Expression", "FixedClause", "InFiles", "NextItem",
                             "NextStrItem", "text", "Form", "Variable", "ReportSyntaxError", "expr", "pos",
                             "ErrField"})
        EXPECT_TRUE(rt::HasMember(parser, rule)) << rule;
    // An error raised inside a call by name has to reach the caller with its own number.
    auto err = failure([&] { rt::CallByName(parser, "ReportSyntaxError", rt::CallType::Method, {QString("x")}); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12000);
}

TEST_F(ExprTest, NestingIsBounded)
{
    // The brackets are properly paired, so only their depth can be the reason for the refusal. A
    // limit turns such a text into an ordinary syntax error where unlimited recursion could
    // exhaust the stack.
    QString deep = QString(5000, '(') + "a" + QString(5000, ')');
    auto err = failure([&] { parseAny(deep); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12000);
    EXPECT_TRUE(err->description.contains("Expression nested too deeply"));
    // Twenty levels must still be accepted; they print as "a" because a bracket around a single
    // item is just the item.
    QString fine = QString(20, '(') + "a" + QString(20, ')');
    EXPECT_EQ(print(parseAny(fine)), "a");
}

// A field name written composed or decomposed is one name, as the field editors keep it: an enquiry
// naming a field in the other spelling finds it in its data, its condition and its sort, and the
// variable takes the dictionary's spelling, the one the database knows the column by. A name of
// other characters is still no field.
TEST_F(ExprTest, ANameInTheOtherSpellingOfItsCharactersFindsItsField)
{
    auto fields = QX_LibGlobals::QX_Fields();
    // The two fields are stored in opposite spellings, "é" as one character and "ñ" as a letter
    // followed by a combining mark, so the lookup is tried in both directions and not only towards
    // one preferred form.
    fields->Add(makeField(QStringLiteral("Caf\u00E9"), 10), QStringLiteral("Caf\u00E9"));       // stored composed
    fields->Add(makeField(QStringLiteral("Nin\u0303o"), 10), QStringLiteral("Nin\u0303o"));     // stored decomposed
    const struct {
        QString text;
        QString printed;
        QString field;
    } cases[] = {
        {QStringLiteral("get (Cafe\u0301) @(Cafe\u0301 = x) Sort by Cafe\u0301 DESC"),
         QStringLiteral("get (Caf\u00E9) @(Caf\u00E9=\"x\") Sort by (Caf\u00E9 DESC)"), QStringLiteral("Caf\u00E9")},
        {QStringLiteral("get (Caf\u00E9) @(Caf\u00E9 = x) Sort by Caf\u00E9 DESC"),
         QStringLiteral("get (Caf\u00E9) @(Caf\u00E9=\"x\") Sort by (Caf\u00E9 DESC)"), QStringLiteral("Caf\u00E9")},
        {QStringLiteral("get (Ni\u00F1o) @(Ni\u00F1o = x) Sort by Ni\u00F1o ASC"),
         QStringLiteral("get (Nin\u0303o) @(Nin\u0303o=\"x\") Sort by (Nin\u0303o ASC)"), QStringLiteral("Nin\u0303o")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto desc = as<OP_Description>(parse(c.text));
        ASSERT_TRUE(desc);
        EXPECT_EQ(print(desc), c.printed);
        // Fetched by the stored spelling, so that the comparison below is with the dictionary's
        // own field and not just with a field of a similar name.
        const QX_FieldPtr expected = fields->item(c.field);
        const auto data = as<OP_Variable>(desc->Data()->item(1));
        const auto condition = as<OP_Variable>(as<OP_Operation>(desc->Fixed()->item(1))->Arguments()->item(1));
        // The sorted variable is the second argument because the first holds the direction; in the
        // condition the variable is the first argument and its value the second.
        const auto sort = as<OP_Variable>(as<OP_Operation>(desc->Sort()->item(1))->Arguments()->item(2));
        for (const auto& v : {data, condition, sort}) {
            ASSERT_TRUE(v);
            EXPECT_EQ(v->Field(), expected);
            EXPECT_EQ(v->Name(), c.field);
        }
    }
    // "Cafe" is also how the decomposed spelling begins, before its combining accent. It must not
    // match: only spellings of the same characters are one name, and accents are not ignored.
    const auto refused = failure([] { parse(QStringLiteral("get (Name) @(Cafe = x)")); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, 13100);
    EXPECT_EQ(refused->description, "Field Cafe is not in data dictionary");
}
