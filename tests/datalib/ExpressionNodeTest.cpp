// The expression nodes: copies, structural comparison, collections, descriptions and the print modes.
#include "ExprFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Descriptions.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_ProgObject.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

namespace {
template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& e) { return std::dynamic_pointer_cast<T>(e); }
OP_VariablePtr var(const char* name) { return modOPLib::OP_FormVariable(name); }
QString caption(const OP_ExpressionPtr& e)
{
    OP_PrintModes::CaptionScope scope;
    return e->toString();
}
}  // namespace

TEST_F(ExprTest, ComparisonIsStructural)
{
    // The operator counts: Plus(a, b) differs from Multiply(a, b).
    EXPECT_FALSE(OP_Operation::create(OP_Plus, {var("a"), var("b")})->Equals(OP_Operation::create(OP_Multiply, {var("a"), var("b")})));
    EXPECT_FALSE(OP_Operation::create(OP_Plus, {var("a"), var("b")})->Equals(OP_Operation::create(OP_Plus, {var("b"), var("a")})));

    // Variables: by name without formulas, by formula with them.
    auto withFormula = var("Sales");
    withFormula->setExpr(parseAny("Price * Qty"));
    auto other = var("Revenue");
    other->setExpr(parseAny("Price * Qty"));
    EXPECT_FALSE(withFormula->Equals(var("Sales")));
    EXPECT_TRUE(withFormula->Equals(other));
    EXPECT_TRUE(var("sales")->Equals(var("SALES")));

    // Constants: blank against non-blank never; two blanks by value; texts without case.
    EXPECT_FALSE(OP_Constant::create(QString())->Equals(OP_Constant::create(rt::Variant::null())));
    EXPECT_TRUE(OP_Constant::create(QString())->Equals(OP_Constant::create(rt::Variant())));
    EXPECT_TRUE(OP_Constant::create("North")->Equals(OP_Constant::create("NORTH")));
    EXPECT_FALSE(OP_Constant::create(1.0)->Equals(OP_Constant::create(QString())));
    EXPECT_TRUE(modOPLib::OP_FormConstantBlank(nullptr)->Equals(modOPLib::OP_FormConstantBlank(field("Name"))));
    EXPECT_FALSE(modOPLib::OP_FormConstantBlank(nullptr)->Equals(modOPLib::OP_FormConstantNonBlank(nullptr)));

    // Parameters equal any parameter; program objects by their three texts.
    EXPECT_TRUE(OP_Parameter::create()->Equals(parseAny("?")));
    auto p1 = OP_ProgObject::create("frmA");
    auto p2 = OP_ProgObject::create("FRMA");
    EXPECT_TRUE(p1->Equals(p2));
    p2->setObjType("Form");
    EXPECT_FALSE(p1->Equals(p2));
    // A list only equals a list.
    EXPECT_FALSE(OP_List::create()->Equals(OP_Range::create(nullptr, nullptr)));
}

TEST_F(ExprTest, ReadingAClausePositionFillsIt)
{
    auto d = as<OP_Description>(parse("get (Sales) @(Year = 2004)"));
    auto before = d->Copy();
    EXPECT_TRUE(d->Equals(before));
    EXPECT_EQ(d->Sort()->Count(), 0);
    EXPECT_FALSE(d->Equals(before));

    // Writing Sort fills the empty break-by position first; the list adopts the collection.
    auto e = OP_Description::create(OP_List::create(), nullptr, nullptr, nullptr);
    auto sort = OP_Expressions::create();
    e->setSort(sort);
    EXPECT_TRUE(as<OP_List>(e->position(OP_Description::FixedPos)));
    EXPECT_TRUE(as<OP_List>(e->position(OP_Description::BreakByPos)));
    EXPECT_EQ(e->Sort(), sort);
    // Changes through a clause's collection change the description.
    d->Fixed()->AddFast(nullptr);
    EXPECT_EQ(d->Fixed()->Count(), 2);

    auto constraints = as<OP_Description>(parse("get (Sales) @(Year = 2004, Region = North) by (Region, Product)"))->Constraints();
    EXPECT_EQ(constraints->toString(), "Year, Region, Product");
}

TEST_F(ExprTest, CollectionsKeepKeysWithoutCase)
{
    auto list = OP_Expressions::create();
    list->Add(var("a"), "K");
    list->Add(var("b"), "k");  // ignored: the key is taken
    list->Add(nullptr);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->Contains("K"));
    EXPECT_FALSE(list->Contains(2));
    EXPECT_FALSE(list->item("missing"));
    list->Replace(5, var("c"));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(print(list->item(3)), "c");
    list->Replace(1, var("d"));
    EXPECT_EQ(print(list->item(1)), "d");
    EXPECT_FALSE(list->Contains("K"));  // the new member has no key
    list->Remove("missing");
    list->Remove(9);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->toString(), "d, [ERROR], c");

    auto twice = OP_Expressions::create();
    twice->AddFast(var("Region"));
    twice->AddFast(var("Region"));
    auto copy = twice->Copy();
    EXPECT_EQ(copy->KeyAt(1), "Region");
    EXPECT_EQ(copy->KeyAt(2), "");
    EXPECT_NE(copy->item(1), twice->item(1));

    // Append by reference; keyed by text drops repeats.
    auto more = OP_Expressions::create();
    more->Append(twice, true).Append(nullptr, true);
    EXPECT_EQ(more->Count(), 1);
    EXPECT_EQ(more->item(1), twice->item(1));
    // A variable renamed after it was compared is keyed under its new name.
    auto renamed = as<OP_Variable>(twice->item(2));
    EXPECT_TRUE(copy->ContainsKey("REGION"));
    renamed->setName(QString::fromUtf8("Größe"));
    auto again = twice->Copy();
    EXPECT_EQ(again->KeyAt(2), QString::fromUtf8("Größe"));
    EXPECT_TRUE(again->ContainsKey(QString::fromUtf8("GRÖßE")));
    EXPECT_EQ(as<OP_Variable>(again->item(2))->foldedName(), QString::fromUtf8("größe"));

    auto descs = OP_Descriptions::create();
    auto d = OP_Description::create(OP_List::create(), nullptr, nullptr, nullptr);
    descs->Add(d, "one");
    descs->Add(d, "ONE");
    EXPECT_EQ(descs->Count(), 1);
    EXPECT_FALSE(descs->item("two"));
    EXPECT_TRUE(failure([&] { descs->Remove("two"); }));
}

TEST_F(ExprTest, CopiesAreDeepExceptWhereShared)
{
    auto d = as<OP_Description>(parse("get (Sales, Sales) @(Amount = ?(Mandatory)) by (Region)"));
    auto copy = as<OP_Description>(d->Copy());
    EXPECT_TRUE(copy->Equals(d));
    EXPECT_NE(copy->Data()->item(1), d->Data()->item(1));
    // A list copy keys a variable by its text the first time only.
    EXPECT_EQ(copy->Data()->KeyAt(1), "Sales");
    EXPECT_EQ(copy->Data()->KeyAt(2), "");
    // A parameter's copy shares its properties.
    auto param = as<OP_Parameter>(as<OP_Operation>(d->Fixed()->item(1))->Arguments()->item(2));
    auto paramCopy = as<OP_Parameter>(as<OP_Operation>(copy->Fixed()->item(1))->Arguments()->item(2));
    EXPECT_EQ(param->Properties(), paramCopy->Properties());
    // A variable's copy shares its field and takes the field's totalling method as its own.
    auto v = OP_Variable::create("Sales");
    v->setField(field("Sales"));
    auto vc = as<OP_Variable>(v->Copy());
    EXPECT_EQ(vc->Field(), v->Field());
    field("Sales")->setAggrMethod("AVG");
    EXPECT_EQ(vc->AggrMethod(), "SUM");
    // A file list is copied.
    auto files = OP_Expressions::create();
    files->Add(modOPLib::OP_FormConstant("a.txt", 10), "a.txt");
    auto spec = OP_FileSpec::create();
    spec->Initialise(files);
    EXPECT_NE(spec->Arguments(), files);
    EXPECT_TRUE(spec->Copy()->Equals(spec));
}

TEST_F(ExprTest, CaptionModePrintsCaptions)
{
    field("Region")->setCaption("Sales region");
    field("Region")->setInsCaption(true);
    field("Year")->setCaption("Year of sale");
    auto d = parse("get (Sales, Region) @(Region = North, Year = 2004)");
    EXPECT_EQ(caption(d), "Sales, Sales region - Sales region: \"North\", 2004");
    EXPECT_EQ(caption(parse("get (Sales)")), "Sales");
    auto v = var("Region");
    v->setCaption("My caption");
    EXPECT_EQ(caption(v), "My caption");
    auto noField = OP_Variable::create("Loose");
    EXPECT_EQ(caption(noField), "Loose");
    // A hidden field's filter item prints a single blank; a parameter in the fixed clause cannot be
    // printed as a caption.
    field("Year")->setVisible(false);
    EXPECT_EQ(caption(parse("Year = 2004", &OP_Parse::FixedItem)), " ");
    EXPECT_TRUE(failure([&] { caption(parse("get (Sales) @(?)")); }));
    // The caption renderer of the host writes constants of visible fields.
    struct Renderer : OP_IToString {
        QString toString(const OP_ExpressionPtr& ex) override
        {
            return "<" + as<OP_Constant>(ex)->Value().toString() + ">";
        }
    };
    QX_LibGlobals::setQX_GetCaptionObj(std::make_shared<Renderer>());
    EXPECT_EQ(caption(parse("Region = North", &OP_Parse::FixedItem)), "Sales region=<North>");
    QX_LibGlobals::setQX_GetCaptionObj(nullptr);
    // Parameters print as a bare "?".
    EXPECT_EQ(caption(parse("Amount = ?(Mandatory)", &OP_Parse::FixedItem)), "?");
}

// A filter item's caption names each operator once, spaced where it stands for a range's open end;
// the host's caption renderer writes the values (a coded field's names).
TEST_F(ExprTest, FilterCaptionsNameTheOperatorOnce)
{
    field("Region")->setCaption("Sales region");
    field("Region")->setInsCaption(true);
    struct Renderer : OP_IToString {
        QString toString(const OP_ExpressionPtr& ex) override { return "<" + as<OP_Constant>(ex)->Value().toString() + ">"; }
    };
    QX_LibGlobals::setQX_GetCaptionObj(std::make_shared<Renderer>());
    const struct {
        const char* filter;
        const char* caption;
    } cases[] = {
        {"Region = North", "Sales region=<North>"},
        {"Region <= North", "Sales region <= <North>"},
        {"Region >= North", "Sales region >= <North>"},
        {"Region = North+", "Sales region >= <North>"},
        {"Region = East - West", "Sales region=<East> - <West>"},
        // Without the field's caption in texts the value stands alone, its operator still once.
        {"Year <= 2004", "<= <2004>"},
        {"Year >= 2004", ">= <2004>"},
        {"Year = 2001 - 2004", "<2001> - <2004>"},
        {"Year = 2004", "<2004>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(caption(parse(c.filter, &OP_Parse::FixedItem)), c.caption) << c.filter;
    QX_LibGlobals::setQX_GetCaptionObj(nullptr);
    // The parse form keeps the equals sign before the range: it is read back.
    EXPECT_EQ(print(parse("Region <= North", &OP_Parse::FixedItem)), "Region=<=\"North\"");
}

TEST_F(ExprTest, ConstantsPrintByTheirFieldsType)
{
    auto c = [&](const rt::Variant& v, const char* f) { return print(OP_Constant::create(v, f ? field(f) : nullptr)); };
    EXPECT_EQ(c(rt::Variant::date(38058), "Date"), "12/03/2004");
    EXPECT_EQ(c(rt::Variant::date(38058.4375), "Date"), "12/03/2004 10:30:00");
    EXPECT_EQ(c(rt::Variant::date(38058.4375), "Stamp"), "12/03/2004 10:30:00");
    EXPECT_EQ(c(rt::Variant::date(0.4375), "StartTime"), "10:30:00");
    EXPECT_EQ(c(1e20, "Amount"), "100000000000000000000");
    EXPECT_EQ(c(1.5e-7, "Amount"), "0.00000015");
    EXPECT_EQ(c(-0.25, nullptr), "-0.25");
    EXPECT_EQ(c(true, "Flag"), "Yes");
    EXPECT_EQ(c("a \"b\"", "Name"), "\"a \"\"b\"\"\"");
    EXPECT_EQ(c(rt::Variant::null(), "Name"), "Blank");
    EXPECT_EQ(c(QString("   "), "Name"), "Blank");
    EXPECT_EQ(print(OP_Range::create(OP_Constant::create(), OP_Constant::create())), "<=");
    rt::Locale::setCurrent(rt::Locale::german());
    EXPECT_EQ(c(12.125, "Amount"), "12,1250");  // not a thousands group when read back
    EXPECT_EQ(c(12.5, "Amount"), "12,5");
}

TEST_F(ExprTest, PrintingKeepsSignsAndBrackets)
{
    auto minus = [](OP_ExpressionPtr e) { return OP_Operation::create(OP_Minus, {e}); };
    auto a = var("a"), b = var("b"), c = var("c");
    EXPECT_EQ(print(OP_Operation::create(OP_Plus, {a, minus(b)})), "a-b");
    EXPECT_EQ(print(OP_Operation::create(OP_Multiply, {a, OP_Operation::create(OP_Divide, {OP_Operation::create(OP_Plus, {b, c})})})),
              "a/(b+c)");
    EXPECT_EQ(print(OP_Operation::create(OP_Plus, {a, minus(OP_Operation::create(OP_Plus, {b, minus(c)}))})), "a-(b-c)");
    EXPECT_EQ(print(minus(a)), "-a");
    EXPECT_EQ(print(OP_Operation::create(OP_Plus, {a, nullptr})), "a+[ERROR]");
    EXPECT_EQ(print(OP_Operation::create(OP_Equals, {a, OP_Constant::create(5.0)})), "a=5");
}
