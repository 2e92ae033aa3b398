// The library globals, the named-object registry, the dictionary classes and message formatting.
#include "ExprFixture.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/runtime/Components.h"

extern "C" void RtRegisterComponents(rt::ComponentRegistry& registry);

namespace {
// An application whose object factory makes the data library's classes by class name.
class FactoryApplication : public QX_IApplication {
public:
    int created = 0;
    void ReportError() override {}
    void ReportStatus(const QString&, bool) override {}
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr&) override
    {
        // Classes are registered under a library prefix: "OP_Expressions" is looked up as
        // "Zant_Lib.OP_Expressions".
        const QString id = "Zant_Lib." + className;
        // Null is the answer for an unknown class; the count stays as it was, and QX_GetGlobal
        // turns the null into error 9767.
        if (!rt::ComponentRegistry::instance().isRegistered(id))
            return nullptr;
        ++created;
        return rt::CreateObject(id);
    }
};

rt::CollectionPtr row(std::initializer_list<std::pair<const char*, rt::Variant>> columns)
{
    auto c = rt::Collection::create();
    for (const auto& [name, value] : columns)
        c->Add(value, name);
    return c;
}

// Builds a dictionary row for QX_Field::Initialise. Columns without a value are present as null,
// which differs from absent: a null width loads, a missing one fails. BreakBy and NoTTLBy are left
// out, so tests add them where needed.
rt::CollectionPtr fieldRow(const char* name, int type)
{
    return row({{"Field", name}, {"Field_Name", rt::Variant::null()}, {"DataType", type}, {"IsEntity", false},
                {"Visible", true}, {"WithLike", false}, {"FreeForm", false}, {"Selectable", true},
                {"InsCaption", false}, {"ShowNull", false}, {"width", rt::Variant::null()},
                {"codeTable", rt::Variant::null()}, {"Format", rt::Variant::null()}, {"formula", rt::Variant::null()}});
}
}  // namespace

TEST_F(ExprTest, NamedGlobalsAreFoundWithoutCase)
{
    auto a = OP_Pair::create("a", 1);
    auto b = OP_Pair::create("b", 2);
    QX_LibGlobals2::QX_SetGlobal("X", a);
    // The key differs from the one above only in case, so b replaces a instead of becoming a
    // second entry.
    QX_LibGlobals2::QX_SetGlobal("x", b);
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("X"), b);
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("NotStoredAnywhere"));
    // A class name of blanks counts as no class: the result is null and no error is raised.
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("NotStoredAnywhere", "  "));

    // Must come before the lookup by class name, because the factory refuses classes that are not
    // registered.
    RtRegisterComponents(rt::ComponentRegistry::instance());
    auto app = std::make_shared<FactoryApplication>();
    QX_LibGlobals::setQX_Application(app);
    auto g = QX_LibGlobals2::QX_GetGlobal("G_created", "OP_Expressions");
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_Expressions>(g));
    // The first call stored the new object under its name, so this one returns the same pointer
    // and the count stays at 1.
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("G_created", "OP_Expressions"), g);
    EXPECT_EQ(app->created, 1);
    auto err = failure([] { QX_LibGlobals2::QX_GetGlobal("G_bad", "NoSuchClass"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 9767);
    EXPECT_EQ(err->description, "Cannot create global object G_bad of class NoSuchClass");
    // The application is library-wide state, so it is detached to keep later lookups away from
    // this factory.
    QX_LibGlobals::setQX_Application(nullptr);

    // Resetting the globals keeps the registry and leaves the function list with "Form" last.
    QX_LibGlobals2::QX_InitGlobals();
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("x"), b);
    auto functions = QX_LibGlobals::OP_FunctionList();
    ASSERT_TRUE(functions);
    EXPECT_EQ(functions->KeyAt(functions->Count()), "Form");
    EXPECT_TRUE(functions->Item(functions->Count()).isNothing());
    EXPECT_EQ(QX_LibGlobals::QX_Commands()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_CommandObjects()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->Count(), 0);
    EXPECT_EQ(modGlobals::QXVersion(), 0);
}

TEST_F(ExprTest, FieldsLoadFromTheirRows)
{
    auto f = QX_Field::create();
    auto r = fieldRow("Opened", 8);
    // Loading takes two calls on the same row. The first already needs plain columns such as
    // width; the second reports errors in the BreakBy and NoTTLBy lists, as the failing rows below
    // show.
    f->Initialise(r, 1);
    f->Initialise(r, 2);
    EXPECT_EQ(f->Name(), "Opened");
    EXPECT_EQ(f->Caption(), "");
    // The row's width is null, so a default applies, here 4 for data type 8.
    EXPECT_EQ(f->width(), 4);
    EXPECT_TRUE(f->RangeAble());
    EXPECT_EQ(f->AggrMethod(), "NONE");
    EXPECT_EQ(f->attributes()->Item("DataType").toLong(), 8);

    auto text = QX_Field::create();
    text->Initialise(fieldRow("Town2", 10), 1);
    EXPECT_FALSE(text->RangeAble());

    auto money = QX_Field::create();
    auto m = fieldRow("Total", 7);
    m->Add(rt::Variant("Region"), "BreakBy");
    m->Add(rt::Variant("(Year)"), "NoTTLBy");
    money->Initialise(m, 1);
    money->Initialise(m, 2);
    EXPECT_EQ(money->AggrMethod(), "SUM");
    EXPECT_EQ(money->BreakBy()->toString(), "Region");
    // The BreakBy fields follow the field's own NoTTLBy list: "(Year)" and "Region" give "Year,
    // Region". A bare name and a bracketed list are both accepted.
    EXPECT_EQ(money->NoTTLBy()->toString(), "Year, Region");

    auto computed = QX_Field::create();
    auto c = fieldRow("Margin", 7);
    c->Remove("formula");
    c->Add(rt::Variant("Price - Amount"), "formula");
    c->Add(rt::Variant("(Region, Product)"), "BreakBy");
    computed->Initialise(c, 1);
    computed->Initialise(c, 2);
    // A field with a formula gets no aggregation method; the same data type without one gave "SUM"
    // above.
    EXPECT_EQ(computed->AggrMethod(), "");
    EXPECT_EQ(print(computed->formula()), "Price-Amount");
    EXPECT_EQ(computed->BreakBy()->Count(), 2);
    EXPECT_EQ(computed->NoTTLBy()->toString(), "Region, Product");

    auto bad = fieldRow("Broken", 7);
    bad->Add(rt::Variant("(Region"), "NoTTLBy");
    auto broken = QX_Field::create();
    // The unclosed bracket passes the first call; only the second one fails on it.
    broken->Initialise(bad, 1);
    auto err = failure([&] { broken->Initialise(bad, 2); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 9889);
    EXPECT_EQ(err->description, "Invalid NoTTLBy for field Broken");
    auto trailing = fieldRow("Trailing", 7);
    trailing->Add(rt::Variant("Region x"), "BreakBy");
    auto field = QX_Field::create();
    field->Initialise(trailing, 1);
    auto err2 = failure([&] { field->Initialise(trailing, 2); });
    ASSERT_TRUE(err2);
    EXPECT_EQ(err2->number, 9890);
    EXPECT_EQ(err2->description, "Invalid BreakBy for field Trailing end of text not found where expected");
    // A missing required column fails the load.
    auto missing = fieldRow("NoWidth", 7);
    missing->Remove("width");
    EXPECT_TRUE(failure([&] { QX_Field::create()->Initialise(missing, 1); }));
}

TEST_F(ExprTest, FieldCollections)
{
    auto fields = QX_Fields::create();
    auto a = fields->Add(makeField("A", 7), "A");
    fields->Add(makeField("B", 7), "a");  // duplicate key: the first is kept
    fields->Add(makeField("C", 7), "C");
    EXPECT_EQ(fields->Count(), 2);
    EXPECT_EQ(fields->item("a"), a);
    EXPECT_FALSE(fields->item(7));
    auto d = makeField("D", 7);
    // D takes the place of C, and its Field_Id becomes the position it was put at.
    fields->Replace(2, d);
    EXPECT_EQ(fields->toString(), "A, D");
    EXPECT_EQ(d->Field_Id(), 2);
    auto e = makeField("E", 7);
    fields->Replace(1, e);
    EXPECT_EQ(fields->toString(), "E, D");
    EXPECT_EQ(e->Field_Id(), 1);
    fields->Remove("missing");
    EXPECT_EQ(fields->Count(), 2);

    // Appended by name: a field kept under another key goes in under its name; names outside ASCII
    // fold as text does; a set appended to itself stays as it was.
    auto source = QX_Fields::create();
    source->Add(makeField(QString::fromUtf8("Größe"), 10), QString::fromUtf8("Größe"));
    source->Add(makeField("Amount", 7), "Other");
    source->Add(makeField("Region", 10), "Region");
    auto target = QX_Fields::create();
    target->Add(makeField("REGION", 10), "REGION");
    // Region is skipped because REGION already has that name without case. Größe and Amount are
    // added in source order, Amount under its name and not under "Other", which makes three
    // fields.
    target->Append(source, true);
    EXPECT_EQ(target->toString(), QString::fromUtf8("REGION, Größe, Amount"));
    EXPECT_TRUE(target->item(QString::fromUtf8("GRÖßE")));
    EXPECT_TRUE(target->item("amount"));
    EXPECT_FALSE(target->item("Other"));
    target->Append(target, true);
    EXPECT_EQ(target->Count(), 3);

    auto related = QX_Related::create();
    auto set = related->AddNew("Region");
    EXPECT_EQ(related->AddNew("REGION"), set);
    EXPECT_EQ(related->Count(), 1);
    EXPECT_FALSE(related->item("Other"));
}

TEST_F(ExprTest, MessagesAreFormatted)
{
    // Markers count from 1 and may be skipped or repeated, with either case of the letter.
    // Inserted text is not scanned again, so an argument "%s2" stays as it is. Null inserts
    // nothing, and a marker beyond the arguments is left in place. The digits are read as a whole
    // number: "%s10" is the tenth argument, not the first followed by "0".
    struct Case { const char* format; rt::Args args; const char* expected; } cases[] = {
        {"Copied %s1 of %s2", {"50%", "a.txt"}, "Copied 50% of a.txt"},
        {"%s2 %s3", {"x", "b", "c"}, "b c"},
        {"Syntax error in '%s1' ", {"a"}, "Syntax error in 'a' "},
        {"%s1 %s2", {"%s2", "x"}, "%s2 x"},
        {"%S1 and %s1%s1", {"y"}, "y and yy"},
        {"%s1 %s3", {rt::Variant::null()}, " %s3"},
        {"%s10 %s1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QX_Lib2::FormatString(c.format, c.args), QString::fromUtf8(c.expected)) << c.format;
    // A single array argument is spread out: its elements become the numbered arguments, so index
    // 0 fills %s1.
    EXPECT_EQ(QX_Lib2::FormatString("%s1-%s2", {rt::Variant::array(0, {"p", "q"})}), "p-q");
    QX_Lib2::setTranslateLanguage("French");
    EXPECT_EQ(QX_Lib2::TranslateString("Save"), "Save");
    // The language is shared by the whole library, so it is cleared before the test ends.
    QX_Lib2::setTranslateLanguage(QString());
}
