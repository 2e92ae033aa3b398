// The engine's small services: computing a formula over values, the where text of a fixed clause and
// the expansion of an enquiry without planning it.
#include "DictionaryFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/modOPLib.h"

using namespace dicttest;

namespace {

// Fixture without a database: the dictionary holds just the four fields registered here, so every
// name a test's formula uses must be one of A to D or be added by the test itself.
class QXLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale is set before anything parses or prints a formula, so the expected texts and
        // numbers do not depend on the machine's settings.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        modGlobals::InitGlobals();
        for (const char* name : {"A", "B", "C", "D"}) {
            auto f = QX_Field::create();
            f->setName(name);
            f->setDataType(7);
            QX_LibGlobals::QX_Fields()->Add(f, name);
        }
    }
    void TearDown() override
    {
        // The renderer and the dictionary are global state: without this reset a BracketRenderer
        // or an added field such as Net would reach the next test.
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        modGlobals::InitGlobals();
    }
    // A formula whose variables deliver their values under their own names.
    static OP_ExpressionPtr formula(const QString& text)
    {
        // The list filled below holds the variable nodes of this same tree, so naming them there
        // changes the formula returned. The casts are unchecked and rely on the list holding
        // nothing but variables.
        OP_ExpressionPtr f = modOPLib::OP_ReadExpression(text);
        auto vars = OP_Expressions::create();
        modOPLib::OP_GetListOfVariables(f, vars, true, false);
        for (const OP_ExpressionPtr& v : *vars)
            std::static_pointer_cast<OP_Variable>(v)->setDBName(std::static_pointer_cast<OP_Variable>(v)->Name());
        return f;
    }
};

class BracketRenderer : public OP_IToString {
public:
    // The brackets show where each item starts and ends, so a test can tell the rendered items
    // from the joining text.
    QString toString(const OP_ExpressionPtr& ex) override { return QLatin1Char('[') + ex->toString() + QLatin1Char(']'); }
};

}  // namespace

TEST_F(QXLibTest, ComputeFollowsTheEnginesRulesForNullAndZero)
{
    // Null counts as nothing in a sum or difference (Null + 5 gives 5, 10 - Null gives 10) unless
    // both sides are Null, but it makes a product Null. Dividing by zero or Null gives Empty, and
    // Empty carries on through a further "* 2".
    struct Case {
        const char* formula;
        rt::Variant a, b;
        rt::Variant expected;  // Empty and Null are compared by kind
    } cases[] = {
        {"A + B", rt::Variant::null(), 5, 5.0},
        {"A + B", rt::Variant::null(), rt::Variant::null(), rt::Variant::null()},
        {"A - B", 10, 4, 6.0},
        {"A - B", 10, rt::Variant::null(), 10.0},
        {"A * 2", 3, 0, 6.0},
        {"A * B", 3, rt::Variant::null(), rt::Variant::null()},
        {"A / B", 9, 3, 3.0},
        {"A / B", 9, 0, rt::Variant()},
        {"A / B", 9, rt::Variant::null(), rt::Variant()},
        {"A / B * 2", 9, 0, rt::Variant()},
        {"(A + B) * 2", 1, 2, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto values = rt::Collection::create();
        // The keys match the database names that formula() gives the variables; that is how each
        // one finds its value.
        values->Add(c.a, "A");
        values->Add(c.b, "B");
        const rt::Variant result = QX_Lib::QX_Compute(formula(c.formula), values);
        // The expected kind picks the check, so a result of 0 cannot pass for Null or Empty.
        if (c.expected.isNull())
            EXPECT_TRUE(result.isNull());
        else if (c.expected.isEmpty())
            EXPECT_TRUE(result.isEmpty());
        else
            EXPECT_DOUBLE_EQ(result.toDouble(), c.expected.toDouble());
    }
}

TEST_F(QXLibTest, ComputeGoesThroughFormulaFieldsAndRefusesOtherNodes)
{
    // A variable without database name is computed from its dictionary field's formula.
    auto net = QX_Field::create();
    net->setName("Net");
    net->setFormula(formula("A - B"));
    QX_LibGlobals::QX_Fields()->Add(net, "Net");
    auto values = rt::Collection::create();
    values->Add(rt::Variant(10), "A");
    values->Add(rt::Variant(3), "B");
    // Read without formula(), so Net keeps no database name and its own formula is used: (10 - 3)
    // * 2 = 14. Through formula() it would be sought in the collection, which has no Net.
    EXPECT_DOUBLE_EQ(QX_Lib::QX_Compute(modOPLib::OP_ReadExpression("Net * 2"), values).toDouble(), 14.0);

    // A value missing from the collection fails with the collection's error.
    EXPECT_EQ(failure([&] { QX_Lib::QX_Compute(formula("A + C"), values); })->number, rt::errInvalidCall);

    const OP_ExpressionPtr comparison =
        OP_Operation::create(OP_Equals, {OP_ExpressionPtr(OP_Variable::create("A")),
                                         OP_ExpressionPtr(modOPLib::OP_FormConstant(1, 4))});
    auto f = failure([&] { QX_Lib::QX_Compute(comparison, values); });
    // Stops the test here if nothing was raised, as the lines below dereference the failure.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 12343);
    EXPECT_EQ(f->source, "QX_Compute");
    EXPECT_EQ(f->description, "Error computing " + comparison->toString() + ": operation not supported");

    const OP_ExpressionPtr range = std::static_pointer_cast<OP_Expression>(modOPLib::OP_FormRange(1, 2));
    f = failure([&] { QX_Lib::QX_Compute(range, values); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 12343);
    EXPECT_EQ(f->description, "Error computing " + range->toString() + ": OP_Range not supported");
}

TEST_F(QXLibTest, WhereClauseJoinsTheRenderedItems)
{
    QX_LibGlobals::setQX_GetSQLObj(std::make_shared<BracketRenderer>());
    auto fixed = OP_Expressions::create();
    // With no items the text is empty, with no stray AND.
    EXPECT_EQ(QX_Lib::QX_GetWhereClause(fixed), "");
    fixed->Add(modOPLib::OP_ReadExpression("A + 1"));
    fixed->Add(modOPLib::OP_ReadExpression("B"));
    EXPECT_EQ(QX_Lib::QX_GetWhereClause(fixed), "[A+1] AND [B]");
    // Without a renderer there is no SQL.
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
    EXPECT_TRUE(failure([&] { QX_Lib::QX_GetWhereClause(fixed); }));
}

TEST_F(QXLibTest, ExpandDescGivesTheCallerANormalisedCopy)
{
    const OP_DescriptionPtr original =
        std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (A, B) by (C, D, C)"));
    ASSERT_TRUE(original);
    const QString before = original->toString();
    // Both pointers start on the same object; the call takes desc by reference and points it at
    // the copy, which the pointer comparison below detects.
    OP_DescriptionPtr desc = original;
    OP_DescriptionPtr out;
    auto fields = OP_Expressions::create();
    QX_Lib::QX_ExpandDesc(desc, fields, out);
    EXPECT_NE(desc, original);
    EXPECT_EQ(original->toString(), before);
    // The second C of "by (C, D, C)" is dropped, leaving C and D.
    EXPECT_EQ(desc->BreakBy()->Count(), 2);
    ASSERT_TRUE(out);
    QStringList columns;
    for (const OP_ExpressionPtr& e : *fields)
        columns << OP_Expression::textOf(e);
    // The break-by columns come first, then those of the get list.
    EXPECT_EQ(columns, QStringList({"C", "D", "A", "B"}));
}
