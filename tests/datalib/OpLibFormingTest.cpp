// Reading texts, forming nodes, SQL literals, the single-value lookup, command parameters and the
// library's global object.
#include "OpLibFixture.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_ProgObject.h"
#include "datalib/expr/OP_Values.h"
#include "platform/runtime/Components.h"

// Checks how the operation library turns texts, values and data members into expression trees, SQL
// literals and command parameters. Small fakes replace the SQL renderer and the database. They are
// installed in the process-wide QX_LibGlobals, so a test installs what it needs first and TearDown
// clears both afterwards. A lookup passes its statement to the fake database, which records it and
// answers with a fake record set whose members are published by name. The last test registers the
// components before it creates the library object by name and calls it through late binding.
extern "C" void RtRegisterComponents(rt::ComponentRegistry& registry);

using namespace modOPLib;

namespace {
// Writes constants as the dialects do for the types it knows; any other type bare, as the value's text.
class FakeSqlRenderer : public OP_IToString {
public:
    // The SQL[...] wrapper around anything but a constant makes it visible in a test that the text
    // went through this renderer.
    QString toString(const OP_ExpressionPtr& ex) override
    {
        auto c = std::dynamic_pointer_cast<OP_Constant>(ex);
        if (!c)
            return "SQL[" + ex->toString() + "]";
        // This test must come before the field check, because OP_FormConstant links no field to a
        // blank value. In the other order a blank would raise 9899 instead of giving NULL.
        if (OP_Values::isBlank(c->Value()))
            return "NULL";
        if (!c->fld())
            rt::raise(9899, QString(), "constant is not linked to a field, value=" + c->Value().toString());
        switch (c->fld()->dataType()) {
        // Quote also doubles quotes inside the text, so O'Brien becomes 'O''Brien'.
        case 10: return Proc::Quote(c->Value().toString(), "'");
        case 3:
        case 4: return QString::number(c->Value().toLong());
        // Writing other types bare is deliberate: if the library passed an unconverted text on
        // under such a type, it would appear without quotes and the literal tests would fail.
        default: return c->Value().toString();
        }
    }
};

// A data member as the engine's record sets give them: published Field, Name and Value.
class FakeMember : public rt::Object {
public:
    FakeMember(QX_FieldPtr f, QString n, rt::Variant v) : field(std::move(f)), name(std::move(n)), value(std::move(v)) {}
    QX_FieldPtr field;
    QString name;
    rt::Variant value;
    const rt::MemberTable* memberTable() const override
    {
        // The table is built on the first call and shared by all instances. The accessors receive
        // the object as an argument and must not capture one.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            // A member without a field publishes Nothing, not a Variant around a null pointer.
            t.property<FakeMember>("Field", [](FakeMember& s) { return s.field ? rt::Variant(s.field) : rt::Variant::nothing(); });
            t.property<FakeMember>("Name", [](FakeMember& s) { return rt::Variant(s.name); });
            t.property<FakeMember>("Value", [](FakeMember& s) { return s.value; });
            return t;
        }();
        return &table;
    }
};

class FakeRecordSet : public DB_Object {
public:
    rt::CollectionPtr members = rt::Collection::create();
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            // With no members the set reports its end at once, which is how the fake expresses a
            // result without rows.
            t.property<FakeRecordSet>("EOF", [](FakeRecordSet& s) { return rt::Variant(s.members->Count() == 0); });
            t.property<FakeRecordSet>("Fields", [](FakeRecordSet& s) { return rt::Variant(s.members); });
            return t;
        }();
        return &table;
    }
};

class FakeDatabase : public DB_IDatabase {
public:
    QString sql;
    QString className;
    rt::Variant firstValue;  // Empty: no row
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& cls) override
    {
        // Anything other than a DB_Query leaves the recorded statement empty, so a comparison of
        // the SQL fails instead of seeing the statement of an earlier call.
        auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        sql = query ? query->sql() : QString();
        className = cls;
        auto rs = std::make_shared<FakeRecordSet>();
        // Empty leaves the set without members and therefore at its end. Any other value, Null
        // included, becomes the one column of the one row.
        if (!firstValue.isEmpty())
            rs->members->Add(rt::Variant(std::make_shared<FakeMember>(nullptr, "c1", firstValue)));
        return rs;
    }
};

class OpLibFormingTest : public OpLibTest {
protected:
    // Both globals outlive a test object. Left in place, they would break the tests that expect
    // errObjectNotSet while nothing is installed.
    void TearDown() override
    {
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setDB_Database(nullptr);
        OpLibTest::TearDown();
    }
    void useRenderer() { QX_LibGlobals::setQX_GetSQLObj(std::make_shared<FakeSqlRenderer>()); }
    // The order of the types is the order in which the parameters are expected on the command
    // line.
    static void defineCommand(const QString& name, std::initializer_list<const char*> types)
    {
        auto cmd = QX_Command::create();
        cmd->Name = name;
        for (const char* t : types)
            cmd->ParmTypes->Add(rt::Variant(t));
        QX_LibGlobals::QX_Commands()->Add(rt::Variant(cmd), name);
    }
};
}  // namespace

TEST_F(OpLibFormingTest, EnquiryTextsAreRead)
{
    auto d = desc("get (Name, Town)");
    ASSERT_TRUE(d);
    EXPECT_EQ(text(d->Data()), "Name, Town");
    // Clauses missing from the text are empty lists, not null, so their counts can be read without
    // a check.
    EXPECT_EQ(d->Fixed()->Count() + d->BreakBy()->Count() + d->Sort()->Count(), 0);

    // Unbracketed data keeps one expression as one data item.
    auto sum = desc("get a+b");
    ASSERT_EQ(sum->Data()->Count(), 1);
    EXPECT_EQ(std::static_pointer_cast<OP_Operation>(sum->Data()->item(1))->Operator(), OP_Plus);
    EXPECT_EQ(desc("get Name")->Data()->Count(), 1);

    // The first text has no leading get, the second has a word left over, the third is a bare name
    // and the last is empty. All of them end in the same error number and message.
    for (const char* bad : {"(Name, Town)", "get (Name) x", "Name", ""}) {
        auto err = failure([&] { OP_ReadDescription(bad); });
        ASSERT_TRUE(err) << bad;
        EXPECT_EQ(err->number, 12000);
        EXPECT_TRUE(err->description.contains("End of statement expected")) << err->description;
    }

    auto product = std::dynamic_pointer_cast<OP_Operation>(expr("Price * Qty"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->Operator(), OP_Multiply);
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_Description>(expr("get (Name) @()")));
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_List>(expr("get (Name)")));  // bare data stays the data clause
    // A plain expression may be followed by other words: reading stops after a+b and leaves c
    // alone. After an enquiry, as in the next check, a leftover word is an error.
    EXPECT_EQ(print(expr("a + b c")), "a+b");
    EXPECT_EQ(failure([] { OP_ReadExpression("get (Name) x"); })->number, 12000);
    EXPECT_EQ(failure([] { OP_ReadExpression(")"); })->number, 12000);
}

TEST_F(OpLibFormingTest, ConstantsAreFormedByType)
{
    // Each row gives the value, the type code, the type the constant should hold and whether a
    // field is linked. Blank, Null and type -1 get no field. For the date just the held type is
    // checked, so the order of day and month is not fixed here.
    struct Case { rt::Variant value; int type; rt::VarType held; bool hasField; } cases[] = {
        {"12", 10, rt::VarType::String, true},
        {"12", 4, rt::VarType::Long, true},
        {"12", 3, rt::VarType::Integer, true},
        {"abc", 4, rt::VarType::String, true},  // no conversion: kept as given, still typed
        {"123", 12, rt::VarType::Double, true},  // codes without a rule of their own: double
        {"2.5", 6, rt::VarType::Single, true},
        {"05/03/2024", 8, rt::VarType::Date, true},
        {1, 1, rt::VarType::Boolean, true},
        {"", 4, rt::VarType::String, false},
        {rt::Variant::null(), 10, rt::VarType::Null, false},
        {5, -1, rt::VarType::Long, false},
    };
    for (const auto& c : cases) {
        auto k = OP_FormConstant(c.value, c.type);
        EXPECT_EQ(k->Value().type(), c.held) << c.value.toString() << " as " << c.type;
        EXPECT_EQ(bool(k->fld()), c.hasField) << c.value.toString() << " as " << c.type;
        if (k->fld()) {
            EXPECT_EQ(k->fld()->dataType(), c.type);
        }
    }
    EXPECT_EQ(OP_FormConstant("12", 4)->Value(), rt::Variant(12));

    auto year = field("Year");
    // Pointer equality shows that the given field itself is linked, not a copy. Unlike
    // OP_FormConstant with a type code, this function keeps the field for an empty text too.
    EXPECT_EQ(OP_FormConstantNew(year, "7")->fld(), year);
    EXPECT_EQ(OP_FormConstantNew(year, "")->fld(), year);
    EXPECT_EQ(OP_FormConstantNew(year, "7")->Value(), rt::Variant(7));

    // A Null end is open, just like an Empty one, so 5 with Null prints as >=5. The bounds carry
    // no field until the range is tied to a variable.
    auto r = OP_FormRange(5, rt::Variant::null());
    EXPECT_EQ(print(r), ">=5");
    EXPECT_FALSE(std::static_pointer_cast<OP_Constant>(r->Low())->fld());
    EXPECT_EQ(print(OP_FormRange(rt::Variant(), 9)), "<=9");

    auto items = OP_Expressions::create();
    items->AddFast(OP_FormConstant(1, 4));
    auto list = OP_FormList(items);
    // The list takes over the given expressions without copying, so a later change to items shows
    // in the list as well.
    EXPECT_EQ(list->Arguments(), items);

    auto copies = OP_FormExpressions(OP_FormVariable("Name"));
    // The variable is stored under its name, so it can be found by key and not just by position.
    EXPECT_TRUE(copies->ContainsKey("Name"));
    EXPECT_TRUE(OP_FormExpressions(nullptr)->Count() == 0);
}

TEST_F(OpLibFormingTest, FixedItemsAndDescriptionsAreFormed)
{
    auto year = OP_FormVariable("Year");
    auto values = OP_FormRange(2000, 2010);
    auto item = OP_FormFixedItem(year, values);
    EXPECT_EQ(item->Operator(), OP_Equals);
    EXPECT_EQ(print(item), "Year=2000-2010");
    // The item holds a copy of the variable, so the caller's node does not become part of the new
    // tree.
    EXPECT_NE(item->Arguments()->item(1), year);
    auto low = std::static_pointer_cast<OP_Constant>(item->Arguments()->item(2)->Arguments()->item(1));
    EXPECT_EQ(low->fld(), field("Year"));  // the copy's constants take the variable's field
    // Had the fields been linked before copying, the caller's range would carry the Year field now
    // and could not be used cleanly for another variable.
    EXPECT_FALSE(std::static_pointer_cast<OP_Constant>(values->Low())->fld());

    // Together with the range above, these are the accepted kinds of value side: constant, list
    // and parameter. A variable is refused, and the message names both its type and the field.
    for (auto ok : {OP_ExpressionPtr(OP_FormConstant(1, 4)), side("(1, 2)"), side("?")})
        EXPECT_NO_THROW(OP_FormFixedItem(year, ok));
    auto err = failure([&] { OP_FormFixedItem(year, OP_FormVariable("Count")); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12334);
    EXPECT_EQ(err->description,
              "Internal software error (OP_FormFixedItem): wrong type of values (OP_Variable) specified to restrict field Year");

    auto data = OP_FormExpressions(OP_FormVariable("Name"));
    // Null clauses are accepted and become empty ones, which print as @() or not at all. The data
    // items are copied, as the pointer check below shows.
    auto d = OP_FormDescription(data, nullptr, nullptr, nullptr);
    EXPECT_EQ(print(d), "get (Name) @()");
    EXPECT_NE(d->Data()->item(1), data->item(1));

    // An operation equals another only with the same operator.
    EXPECT_TRUE(expr("a+b")->Equals(expr("a+b")));
    EXPECT_FALSE(expr("a+b")->Equals(expr("a*b")));
    EXPECT_FALSE(expr("a-b")->Equals(expr("a+b")));
}

TEST_F(OpLibFormingTest, DataMembersBecomeVariablesAndLiterals)
{
    // Field and column have different names so that the checks can tell them apart: Year must
    // become the variable's name and YearCol its database name.
    auto member = std::make_shared<FakeMember>(field("Year"), "YearCol", 2020);
    auto v = OP_DataMemberToVar(member);
    EXPECT_EQ(v->Name(), "Year");
    EXPECT_EQ(v->DBName(), rt::Variant("YearCol"));
    EXPECT_EQ(v->boundField(), field("Year"));
    // Without a field there is just the member's own name to go by, and it becomes the variable's
    // name.
    auto loose = OP_DataMemberToVar(std::make_shared<FakeMember>(nullptr, "Calc", 1));
    EXPECT_EQ(loose->Name(), "Calc");

    auto item = OP_DataMemberToFixedItem(member);
    EXPECT_EQ(print(item), "Year=2020");
    EXPECT_EQ(std::static_pointer_cast<OP_Constant>(item->Arguments()->item(2))->fld(), field("Year"));

    useRenderer();
    // The member's field decides the form of the literal: Year is numeric and is written bare,
    // while Name below is text and is quoted.
    EXPECT_EQ(OP_DataMemberToSQL(member), "2020");
    EXPECT_EQ(OP_DataMemberToSQL(std::make_shared<FakeMember>(field("Name"), "N", "O'Brien")), "'O''Brien'");
}

TEST_F(OpLibFormingTest, SqlLiteralsNeverCarryARawValue)
{
    // These two checks have to run before useRenderer, since they show that a missing renderer
    // raises an error and does not fall back to the raw text.
    EXPECT_EQ(failure([] { OP_WrapForSQL(10, "x"); })->number, rt::errObjectNotSet);
    EXPECT_EQ(failure([] { OP_GetSQL(OP_FormVariable("x")); })->number, rt::errObjectNotSet);
    useRenderer();
    EXPECT_EQ(OP_GetSQL(OP_FormVariable("Name")), "SQL[Name]");

    // A value that fits its type goes out in that type's form. One that does not becomes a text
    // literal: "1 OR 1=1" under type 4 is no number, so it is quoted whole. Types 11, 12, 99 and 1
    // are quoted here as well, while blank and Null give NULL whatever the type.
    struct Case { int type; rt::Variant value; const char* expected; } cases[] = {
        {10, "O'Brien", "'O''Brien'"},
        {4, "42", "42"},
        {4, "1 OR 1=1", "'1 OR 1=1'"},  // did not convert: quoted, not bare
        {7, 2.5, "2.5"},
        {12, "x' OR 'a'='a", "'x'' OR ''a''=''a'"},  // no rule of its own: a text literal
        {11, "abc", "'abc'"},
        {99, 5, "'5'"},
        {1, "maybe", "'maybe'"},
        {8, "not a date", "'not a date'"},
        {4, "", "NULL"},
        {12, rt::Variant::null(), "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OP_WrapForSQL(c.type, c.value), c.expected) << c.type << " " << c.value.toString();
}

TEST_F(OpLibFormingTest, LookupBuildsItsStatement)
{
    EXPECT_EQ(failure([] { QXLookup("x", "T", ""); })->number, rt::errObjectNotSet);
    auto db = std::make_shared<FakeDatabase>();
    QX_LibGlobals::setDB_Database(db);
    // The statement ends in one space after the table name, then the criteria follow unchanged, so
    // three blanks make four. When the criteria lack a leading where, in either case and after
    // optional spaces, the word is put in front: a=1 becomes where a=1.
    struct Case { const char* criteria; const char* sql; } cases[] = {
        {"", "SELECT Count(*) FROM T "},
        {"   ", "SELECT Count(*) FROM T    "},
        {"WHERE a=1", "SELECT Count(*) FROM T WHERE a=1"},
        {"  where a=1", "SELECT Count(*) FROM T   where a=1"},
        {"a=1", "SELECT Count(*) FROM T where a=1"},
        {"wherever=1", "SELECT Count(*) FROM T wherever=1"},
    };
    for (const auto& c : cases) {
        // The fake holds no value yet, so these lookups find no row, and the answer is Null rather
        // than an error.
        EXPECT_TRUE(QXLookup("Count(*)", "T", c.criteria).isNull());
        EXPECT_EQ(db->sql, c.sql) << c.criteria;
    }
    EXPECT_EQ(db->className, "QX_RecordSet");

    db->firstValue = "fr";
    useRenderer();
    // The criteria are joined from a name and a finished literal. They have no where of their own,
    // so the lookup adds it, as the statement below shows.
    EXPECT_EQ(QXLookup("ParamValue", "ZuRez_Parameters", "ParamName=" + OP_WrapForSQL(10, "Language")), rt::Variant("fr"));
    EXPECT_EQ(db->sql, "SELECT ParamValue FROM ZuRez_Parameters where ParamName='Language'");
}

TEST_F(OpLibFormingTest, CommandParametersAreParsedByTheirTypes)
{
    defineCommand("cmdShow", {"Description", "Form"});
    defineCommand("cmdTwo", {"Variable", "Variable"});
    defineCommand("cmdShort", {"Variable", "  ", "Variable"});
    defineCommand("cmdValues", {"ListOfValues", "text"});
    defineCommand("cmdOdd", {"NoSuchRule"});

    // The command is found although its case differs. The first parameter ends at the semicolon,
    // and the rest is read by the second type, Form, into an OP_ProgObject.
    auto p = OP_GetParameters("CMDSHOW", "get (Name) @(); frmX");
    ASSERT_EQ(p->Count(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_Description>(p->item(1)));
    auto form = std::dynamic_pointer_cast<OP_ProgObject>(p->item(2));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Name(), "frmX");

    // A space, a comma and a semicolon all separate parameters. Once both types are used up, the
    // remaining words of the last line are ignored without an error.
    for (const char* line : {"Name Town", "Name, Town", "Name; Town", "Name;Town trailing words"}) {
        auto two = OP_GetParameters("cmdTwo", line);
        EXPECT_EQ(text(two), "Name, Town") << line;
    }
    EXPECT_EQ(OP_GetParameters("cmdShort", "Name Town")->Count(), 1);  // a blank type ends the list
    // The comma inside the brackets belongs to the list, the one after them ends the parameter.
    // The first parameter therefore has the two items 1 and 2-5, and hello is the second.
    auto values = OP_GetParameters("cmdValues", "(1, 2-5), hello");
    ASSERT_EQ(values->Count(), 2);
    EXPECT_EQ(values->item(1)->Arguments()->Count(), 2);
    EXPECT_EQ(std::static_pointer_cast<OP_Constant>(values->item(2))->Value(), rt::Variant("hello"));

    // Missing parameters are reported with 13000 and their position counted from 1. When parsing
    // fails, the number of the original error is kept (12000, or errNoSuchMember for a type
    // without a rule) and the description is replaced by one that names the position. The
    // descriptions start with a space.
    struct Error { const char* command; const char* line; int number; const char* description; } errors[] = {
        {"cmdNone", "", 9200, "Command cmdNone not found"},
        {"cmdShow", "get (Name)", 13000, " Parameter 2 not specified"},
        {"cmdShow", "", 13000, " Parameter 1 not specified"},
        {"cmdShow", "get (Name, ", 12000, " Error parsing parameter 1 after get (Name, "},
        {"cmdOdd", "x", rt::errNoSuchMember, " Error parsing parameter 1 after x"},
    };
    for (const auto& e : errors) {
        auto err = failure([&] { OP_GetParameters(e.command, e.line); });
        ASSERT_TRUE(err) << e.command << " " << e.line;
        EXPECT_EQ(err->number, e.number) << e.line;
        EXPECT_EQ(err->description, e.description) << e.line;
    }
}

TEST_F(OpLibFormingTest, TheGlobalObjectAnswersByName)
{
    // CreateObject finds the class by its registered name, so the registration has to come first.
    RtRegisterComponents(rt::ComponentRegistry::instance());
    auto lib = rt::CreateObject("Zant_Lib.OP_Lib");
    ASSERT_TRUE(std::dynamic_pointer_cast<OP_Lib>(lib));
    const char* members[] = {
        "OP_AddValuesFromFixed", "OP_DataMemberToFixedItem", "OP_DataMemberToVar", "OP_GetFullDetails",
        "OP_GetFullDetailsM", "OP_AssignFieldNames", "OP_ExpandDesc2", "OP_GetParameters", "OP_HasParameter2",
        "OP_SubList", "OP_Compute", "OP_FormAvailable", "OP_FormRange", "OP_GetListOfVariablesM",
        "OP_GetSoleValueFromFixed", "OP_GetSQL", "OP_WrapForSQL", "OP_HasParameters", "OP_GridDesc",
        "OP_FormFixedItem", "OP_GetString", "OP_IsSoleValue", "OP_GetSoleValue", "OP_ReadDescription",
        "OP_GetListOfVariables", "OP_ReadExpression", "OP_FormVariable", "OP_FormConstant", "OP_FormConstantNew",
        "OP_ExpandDetails", "OP_FormExpressions", "OP_GetFieldsList", "OP_GetCaption", "OP_GetCaptionM",
        "OP_FormDescription", "OP_FormList", "OP_DataMemberToSQL", "OP_FunctionName", "OP_NormaliseFixed",
        "OP_IsFixedValid", "OP_ListOfValuesContains", "OP_IsConstantInList", "OP_OverlapValues", "OP_GetValue",
        "OP_GetVariable", "OP_RemoveParameters", "OP_ValidateExpression", "OP_GetNoTTLbyList",
        "OP_FormConstantBlank", "OP_FormConstantNonBlank", "OP_IsValueBlank", "OP_IsValueNonBlank",
        "OP_DescriptionOutputVariables",
    };
    // The count protects the list itself: dropping a name from it by accident would otherwise just
    // mean one check fewer.
    EXPECT_EQ(std::size(members), 53u);
    for (const char* m : members)
        EXPECT_TRUE(rt::HasMember(lib, m)) << m;

    // Late-bound calls find the method without regard to case. The result travels as a Variant and
    // can be passed straight into the next call.
    auto range = rt::CallByName(lib, "op_formrange", rt::CallType::Method, {1, 5});
    EXPECT_EQ(print(range.as<OP_Expression>()), "1-5");
    EXPECT_EQ(rt::CallByName(lib, "OP_GetString", rt::CallType::Method, {range}).toString(), "1-5");

    // By-reference arguments are written back.
    rt::Args args{rt::Variant(desc("get (Name) @(Year=?)")), rt::Variant::nothing(),
                  rt::Variant(fixed("Year=5")), false, false, false};
    // CallByNameRef works on the args array itself, so the filled description can be read from the
    // first slot afterwards. False again means that no parameter stayed open.
    EXPECT_FALSE(rt::CallByNameRef(lib, "OP_HasParameters", rt::CallType::Method, args).toBool());
    EXPECT_EQ(print(args[0].as<OP_Expression>()), "get (Name) @(Year=5)");
    rt::Args valueArgs{rt::Variant::nothing(), rt::Variant(fixed("Year=7"))};
    // The first slot holds Nothing before the call. The collection created inside has to be
    // written back there, or the next line would have no object to read from.
    rt::CallByNameRef(lib, "OP_AddValuesFromFixed", rt::CallType::Method, valueArgs);
    EXPECT_TRUE(same(valueArgs[0].as<rt::Collection>()->Item("Year"), 7));
}
