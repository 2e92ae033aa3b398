// The SQL renderer: golden texts of every kind of expression in the three dialects, the guards of
// arithmetic, the literals of every type, LIKE with the dialect's wildcard and escapes, and errors.
#include "framework/SqlFixture.h"

#include "datalib/expr/OP_Parameter.h"

namespace {

// Holds one expression and the exact SQL text expected of it in three dialects; the tests hand
// tables of these to expectGolden, which switches the dialect, renders and compares. Texts are
// compared character by character, so spaces and brackets count. Behaviour without a per-dialect
// text, such as errors, nesting and the lookup of dialects, is tested by direct calls on the
// fixture's renderer.
struct Golden {
    const char* what;
    // Called once per case, when expectGolden reaches it; the one tree it returns is then rendered
    // three times, so rendering must leave the tree unchanged.
    std::function<OP_ExpressionPtr()> make;
    QString access;
    // Left empty in VariablesConditionsAndSortItems to mean "same as access". The other tables are
    // compared as they stand, so there an empty text would be expected literally.
    QString sqlsrv;
    QString oracle;
};

class SqlRendererTest : public SqlFixture {
protected:
    // Passes the international flag to all three dialects and leaves the fixture on ORACLE
    // afterwards, so a test that goes on rendering must choose its dialect again. A mismatch does
    // not stop the loop, so one run reports every differing case.
    void expectGolden(const std::vector<Golden>& cases, bool international = false)
    {
        for (const Golden& g : cases) {
            // Built before the dialect is chosen: from the second case on, ORACLE is still set
            // from the case before. Building an expression must therefore not depend on the
            // dialect.
            const OP_ExpressionPtr ex = g.make();
            const std::pair<const char*, QString> dialects[] = {{"ACCESS", g.access}, {"SQLSRV", g.sqlsrv}, {"ORACLE", g.oracle}};
            for (const auto& [type, expected] : dialects) {
                useDialect(QString::fromLatin1(type), international);
                EXPECT_EQ(sqlOf(ex), expected) << g.what << " on " << type;
            }
        }
    }
};

// Conditions without a real comparison become constants that stay valid when nested: an empty list
// is 1=2 and selects nothing, a range open at both ends is 1=1 and selects everything. Lists of
// several terms and two-sided ranges bring their own brackets, while a plain and/or does not. True
// is tested as <>0 because its literal is -1 in ACCESS but 1 on the servers.
TEST_F(SqlRendererTest, VariablesConditionsAndSortItems)
{
    // Not const, because the server texts are filled in below before the table is used.
    std::vector<Golden> cases = {
        {"computed column", [] { return var("Margin", "Sales.Amount-Sales.Cost"); }, "(Sales.Amount-Sales.Cost)", "", ""},
        {"plain name", [] { return var("Town"); }, "Town", "", ""},
        {"formula variable", [] { auto v = var("Total"); v->setExpr(parse("a*b")); return v; }, "(a*b)", "", ""},
        {"list of two", [] { return parse("Town=(York, Leeds)"); }, "(Town='York' OR Town='Leeds')", "", ""},
        {"one value", [] { return parse("Town=York"); }, "Town='York'", "", ""},
        {"column of a query rule", [] { return op(OP_Equals, {var("Town", "C.Town"), cn("Town", "York")}); }, "C.Town='York'", "", ""},
        {"database name without formula",
         [] { return op(OP_Equals, {var("Town", QString(), "TownName"), cn("Town", "York")}); }, "TownName='York'", "", ""},
        {"empty list", [] { return item("Town", list({})); }, "1=2", "", ""},
        {"not equal", [] { return op(OP_NotEquals, {var("Town"), cn("Town", "York")}); }, " NOT (Town='York')", "", ""},
        {"join condition", [] { return op(OP_Equals, {var("x", "A.x"), var("x", "B.x")}); }, "A.x=B.x", "", ""},
        {"blank marker", [] { return item("Town", blankMarker("Town")); }, "Town IS NULL", "", ""},
        {"non-blank marker", [] { return item("Town", nonBlankMarker("Town")); }, "Town IS NOT NULL", "", ""},
        {"plain blank constant", [] { return item("Town", cn("Town", rt::Variant::null())); }, "Town IS NULL", "", ""},
        {"blank text constant", [] { return item("Town", cn("Town", "  ")); }, "Town IS NULL", "", ""},
        {"blank among values", [] { return item("Town", list({cn("Town", rt::Variant()), cn("Town", "York")})); },
         "(Town IS NULL OR Town='York')", "", ""},
        {"range", [] { return item("Amount", range("Amount", 10, 20)); }, "(Amount>=10 AND Amount<=20)", "", ""},
        {"range open above", [] { return item("Amount", range("Amount", 10, rt::Variant::null())); }, "Amount>=10", "", ""},
        {"range open below", [] { return item("Amount", range("Amount", rt::Variant(), 20)); }, "Amount<=20", "", ""},
        {"range open at both ends", [] { return item("Amount", range("Amount", rt::Variant(), QString())); }, "1=1", "", ""},
        {"open range among values", [] { return item("Amount", list({cn("Amount", 5), range("Amount", rt::Variant(), rt::Variant())})); },
         "(Amount=5 OR 1=1)", "", ""},
        {"not of an open range", [] { return op(OP_NotEquals, {var("Amount"), range("Amount", rt::Variant(), rt::Variant())}); },
         " NOT (1=1)", "", ""},
        {"list of values and ranges", [] { return item("Amount", list({cn("Amount", 1), range("Amount", 5, 9)})); },
         "(Amount=1 OR (Amount>=5 AND Amount<=9))", "", ""},
        {"other value", [] { return item("Amount", var("Qty", "S.Qty")); }, "Amount=S.Qty", "", ""},
        {"boolean false in a list", [] { return item("Flag", cn("Flag", false)); }, "Flag=0", "", ""},
        {"boolean true in a list", [] { return item("Flag", cn("Flag", true)); }, "Flag<>0", "", ""},
        {"sort item", [] { return op(OP_Function, {var("DESC"), var("Amount")}); }, "Amount DESC", "", ""},
        {"sort item as written", [] { return op(OP_Function, {var("asc"), var("Town", "C.Town")}); }, "C.Town asc", "", ""},
        {"two items", [] { return op(OP_And, {parse("Town=York"), parse("Amount>=10")}); }, "Town='York' and Amount>=10", "", ""},
        {"either item", [] { return op(OP_Or, {parse("Town=York"), parse("Town=Leeds")}); }, "Town='York' or Town='Leeds'", "", ""},
        {"parameter", [] { return OP_Parameter::create(); }, OP_Parameter::create()->toString(), "", ""},
    };
    // Conditions read the same in every dialect.
    for (Golden& g : cases)
        if (g.sqlsrv.isEmpty()) {
            // Both server texts are overwritten when sqlsrv is empty, so a case whose Oracle text
            // alone differs must spell out sqlsrv too, or its Oracle text is lost.
            g.sqlsrv = g.access;
            g.oracle = g.access;
        }
    expectGolden(cases);
}

// Terms of a sum or difference count as 0 when null, since one null would otherwise make the whole
// result null; factors and numerators get no such guard. A zero divisor becomes NULL, so the
// quotient is null instead of an error. The factor 1.0 forces a fractional division: 7/2 gives
// 3.5, not the 3 of whole-number division. It stands once, after the whole numerator, even with
// two divisors.
TEST_F(SqlRendererTest, ArithmeticWithDivisionAndNullGuards)
{
    // The guards nest. For a-(b+c) with a=10, b null and c=4, the inner sum is 0+4=4 and the
    // result 6. For a+b/c with a=5 and c=0, the quotient is NULL, its guard makes it 0 and the
    // result is 5. The ACCESS guard names its operand twice, so its text doubles with each level
    // of nesting.
    expectGolden({
        {"sum", [] { return parse("a+b"); }, "IIF(IsNull(a),0,a)+IIF(IsNull(b),0,b)", "COALESCE(a, 0)+COALESCE(b, 0)",
         "COALESCE(a, 0)+COALESCE(b, 0)"},
        {"difference", [] { return parse("a-b"); }, "IIF(IsNull(a),0,a)-IIF(IsNull(b),0,b)", "COALESCE(a, 0)-COALESCE(b, 0)",
         "COALESCE(a, 0)-COALESCE(b, 0)"},
        {"quotient", [] { return parse("a/b"); }, "(a*1.0)/IIF(b<>0,b, NULL)", "(a*1.0)/NULLIF(b, 0)", "(a*1.0)/NULLIF(b, 0)"},
        {"product then quotient", [] { return parse("a*b/c"); }, "(a*b*1.0)/IIF(c<>0,c, NULL)", "(a*b*1.0)/NULLIF(c, 0)",
         "(a*b*1.0)/NULLIF(c, 0)"},
        {"two divisors", [] { return parse("a/b/c"); }, "(a*1.0)/IIF(b<>0,b, NULL)/IIF(c<>0,c, NULL)",
         "(a*1.0)/NULLIF(b, 0)/NULLIF(c, 0)", "(a*1.0)/NULLIF(b, 0)/NULLIF(c, 0)"},
        {"divisor that is a product", [] { return parse("a/(b*c)"); }, "(a*1.0)/IIF((b*c)<>0,(b*c), NULL)",
         "(a*1.0)/NULLIF((b*c), 0)", "(a*1.0)/NULLIF((b*c), 0)"},
        {"product of a sum", [] { return parse("a*(b+c)"); }, "a*(IIF(IsNull(b),0,b)+IIF(IsNull(c),0,c))",
         "a*(COALESCE(b, 0)+COALESCE(c, 0))", "a*(COALESCE(b, 0)+COALESCE(c, 0))"},
        {"difference of a sum", [] { return parse("a-(b+c)"); },
         "IIF(IsNull(a),0,a)-IIF(IsNull((IIF(IsNull(b),0,b)+IIF(IsNull(c),0,c))),0,(IIF(IsNull(b),0,b)+IIF(IsNull(c),0,c)))",
         "COALESCE(a, 0)-COALESCE((COALESCE(b, 0)+COALESCE(c, 0)), 0)", "COALESCE(a, 0)-COALESCE((COALESCE(b, 0)+COALESCE(c, 0)), 0)"},
        {"sum of a quotient", [] { return parse("a+b/c"); }, "IIF(IsNull(a),0,a)+IIF(IsNull((b*1.0)/IIF(c<>0,c, NULL)),0,(b*1.0)/IIF(c<>0,c, NULL))",
         "COALESCE(a, 0)+COALESCE((b*1.0)/NULLIF(c, 0), 0)", "COALESCE(a, 0)+COALESCE((b*1.0)/NULLIF(c, 0), 0)"},
        // A leading negation keeps its sign, alone and in a sum.
        {"negation", [] { return parse("-a"); }, "-a", "-a", "-a"},
        {"negated first term", [] { return parse("-a+b"); }, "-IIF(IsNull(a),0,a)+IIF(IsNull(b),0,b)",
         "-COALESCE(a, 0)+COALESCE(b, 0)", "-COALESCE(a, 0)+COALESCE(b, 0)"},
        {"computed operand", [] { return op(OP_Multiply, {var("Margin", "S.Amount-S.Cost"), var("Qty", "S.Qty")}); },
         "(S.Amount-S.Cost)*S.Qty", "(S.Amount-S.Cost)*S.Qty", "(S.Amount-S.Cost)*S.Qty"},
    });
}

// The field decides the form, not the value: 2.5 is written 3 for Qty, and 12.5 is 12.50 for Cost
// but 1.25E+1 for Price. Likewise midnight is dropped for Sold but written out for Stamp. A pure
// time is a date on 30 December 1899, the zero day of such dates, and only SQLSRV writes that day.
TEST_F(SqlRendererTest, LiteralsOfEveryType)
{
    // Doubles keep the point even without decimals, as in 1.E+2 for 100. The single 0.1f must come
    // out as 1.E-1, without the stray digits its binary value would show at double precision. The
    // blank after the day in Oracle's date-only literal belongs to the expected text.
    expectGolden({
        {"blank before its type", [] { return OP_Constant::create(rt::Variant::null()); }, "NULL", "NULL", "NULL"},
        {"true", [] { return cn("Flag", true); }, "-1", "1", "1"},
        {"false", [] { return cn("Flag", false); }, "0", "0", "0"},
        {"long", [] { return cn("Amount", 42); }, "42", "42", "42"},
        {"whole number from a fraction", [] { return cn("Qty", 2.5); }, "3", "3", "3"},
        {"currency", [] { return cn("Cost", 12.5); }, "12.50", "12.50", "12.50"},
        {"currency keeps four decimals", [] { return cn("Cost", rt::Variant::currency(-12.3456)); }, "-12.3456", "-12.3456", "-12.3456"},
        {"double", [] { return cn("Price", 12.5); }, "1.25E+1", "1.25E+1", "1.25E+1"},
        {"double without decimals", [] { return cn("Price", 100.0); }, "1.E+2", "1.E+2", "1.E+2"},
        {"small double", [] { return cn("Price", -0.001); }, "-1.E-3", "-1.E-3", "-1.E-3"},
        {"single", [] { return cn("Ratio", 0.1f); }, "1.E-1", "1.E-1", "1.E-1"},
        {"date", [] { return cn("Sold", date(2024, 3, 5)); }, "#2024/3/5#", "'20240305'", "TO_DATE('2024/3/5 ','YYYY/MM/DD')"},
        {"date and time", [] { return cn("Sold", date(2024, 3, 5, 14, 7, 9)); }, "#2024/3/5 14:7:9#", "'2024-03-05T14:07:09'",
         "TO_DATE('2024/3/5 14:7:9','YYYY/MM/DD HH24:MI:SS')"},
        {"date keeps its seconds", [] { return cn("Sold", date(2024, 3, 5, 0, 0, 30)); }, "#2024/3/5 0:0:30#",
         "'2024-03-05T00:00:30'", "TO_DATE('2024/3/5 0:0:30','YYYY/MM/DD HH24:MI:SS')"},
        {"date and time type at midnight", [] { return cn("Stamp", date(2024, 3, 5)); }, "#2024/3/5 0:0:0#", "'2024-03-05T00:00:00'",
         "TO_DATE('2024/3/5 0:0:0','YYYY/MM/DD HH24:MI:SS')"},
        {"time", [] { return cn("Start", date(1899, 12, 30, 7, 4, 9)); }, "#7:4:9#", "'1899-12-30T07:04:09'", "'7:4:9'"},
        {"text", [] { return cn("Town", "O'Neil"); }, "'O''Neil'", "'O''Neil'", "'O''Neil'"},
        {"memo", [] { return cn("Notes", "it's"); }, "'it''s'", "'it''s'", "'it''s'"},
        {"number of another type", [] { return cn("Code", 7); }, "7", "7", "7"},
        // Whatever cannot be read as its type goes in quoted, never as SQL.
        {"text of another type", [] { return cn("Code", "1; DROP TABLE x"); }, "'1; DROP TABLE x'", "'1; DROP TABLE x'", "'1; DROP TABLE x'"},
        {"text as a number", [] { return cn("Amount", "1 OR 1=1"); }, "'1 OR 1=1'", "'1 OR 1=1'", "'1 OR 1=1'"},
        {"text as a date", [] { return cn("Sold", "x'y"); }, "'x''y'", "'x''y'", "'x''y'"},
    });
    // A table of its own, since the flag applies to a whole call. Only SQLSRV takes the N prefix;
    // without it the server would convert the text to its code page and could lose characters.
    expectGolden({{"national text", [] { return cn("Town", "O'Neil"); }, "'O''Neil'", "N'O''Neil'", "'O''Neil'"}},
                 /*international=*/true);
}

// German writes a decimal comma, which SQL would read as a separator between two values, so
// literals must keep the point whatever the current locale.
TEST_F(SqlRendererTest, NumbersIgnoreTheRegionalSeparator)
{
    rt::Locale::setCurrent(rt::Locale::german());
    EXPECT_EQ(sqlOf(cn("Cost", 12.5)), "12.50");
    EXPECT_EQ(sqlOf(cn("Price", 1234.5)), "1.2345E+3");
    // Reading does follow the locale: the comma in the text counts as the decimal separator, and
    // the number is then written with a point.
    EXPECT_EQ(renderer->literal(5, rt::Variant(QStringLiteral("12,5"))), "12.50");
}

// LIKE needs both a field that allows it and a star in the value: Name qualifies, Town does not
// and compares the star literally. The star becomes the dialect's wildcard, and other characters
// special to that dialect are escaped so that they match themselves.
TEST_F(SqlRendererTest, LikeUsesTheWildcardAndEscapesTheUsersCharacters)
{
    // The long case is the text 50%_a?b[c#d\* once C++ has read it. ACCESS brackets ? [ and #,
    // SQLSRV brackets % _ and [, and Oracle puts a backslash before % _ and the backslash itself.
    // The user's % must be escaped apart from the % that replaces the star, or it would turn into
    // a wildcard too. Oracle's ESCAPE clause appears only when something was escaped.
    expectGolden({
        {"pattern", [] { return item("Name", cn("Name", "Jo*")); }, "Name LIKE 'Jo*'", "Name LIKE 'Jo%'", "Name LIKE 'Jo%'"},
        {"no wildcard", [] { return item("Name", cn("Name", "Jo")); }, "Name='Jo'", "Name='Jo'", "Name='Jo'"},
        {"field without LIKE", [] { return item("Town", cn("Town", "Jo*")); }, "Town='Jo*'", "Town='Jo*'", "Town='Jo*'"},
        {"characters that match themselves", [] { return item("Name", cn("Name", "50%_a?b[c#d\\*")); },
         "Name LIKE '50%_a[?]b[[]c[#]d\\*'", "Name LIKE '50[%][_]a?b[[]c#d\\%'", "Name LIKE '50\\%\\_a?b[c#d\\\\%' ESCAPE '\\'"},
        {"quote in a pattern", [] { return item("Name", cn("Name", "O'N*")); }, "Name LIKE 'O''N*'", "Name LIKE 'O''N%'",
         "Name LIKE 'O''N%'"},
    });
    expectGolden({{"national pattern", [] { return item("Name", cn("Name", "Jo*")); }, "Name LIKE 'Jo*'", "Name LIKE N'Jo%'", "Name LIKE 'Jo%'"}},
                 true);
}

TEST_F(SqlRendererTest, OperatorWords)
{
    // The words carry their own spaces, because operands are joined to them directly. OP_NotEquals
    // has no word, as it is rendered as NOT around an equality, and an unknown code such as 99
    // gives an empty text instead of raising an error.
    const std::pair<int, const char*> words[] = {{OP_Or, " or "},  {OP_And, " and "},  {OP_Plus, "+"},         {OP_Minus, "-"},
                                                 {OP_Multiply, "*"}, {OP_Divide, "/"},  {OP_Function, " "},      {OP_Equals, "="},
                                                 {OP_GreaterEquals, ">="}, {OP_LessEquals, "<="}, {OP_NotEquals, ""}, {99, ""}};
    for (const auto& [code, text] : words)
        EXPECT_EQ(DB_SQLRenderer::strOperator(code), QString::fromLatin1(text)) << code;
    EXPECT_EQ(sqlOf(op(OP_GreaterEquals, {var("Amount"), cn("Amount", 3)})), "Amount>=3");
}

TEST_F(SqlRendererTest, Errors)
{
    // A constant takes its literal form from its field, so a non-null one without a field cannot
    // be written; the message names the value to help find it.
    const SqlRaised unlinked = raised([&] { sqlOf(OP_Constant::create(QStringLiteral("York"))); });
    EXPECT_EQ(unlinked.number, 9899);
    EXPECT_EQ(unlinked.description, "constant is not linked to a field, value=York");
    // Both constants are linked to a field here, yet an equality needs something other than a
    // constant on its left side.
    EXPECT_EQ(raised([&] { sqlOf(op(OP_Equals, {cn("Town", "York"), cn("Town", "York")})); }).number, rt::errTypeMismatch);
    // Kept last, because afterwards even a plain name cannot be rendered. Choosing the unknown
    // dialect does not raise by itself; the error comes with the rendering.
    useDialect(QStringLiteral("DB2"));
    EXPECT_EQ(raised([&] { sqlOf(var("Town")); }).number, 11200);
}

// A renderer hands nested nodes to whichever renderer is installed globally, not straight to
// itself, so one placed in front can watch or replace parts of an expression.
TEST_F(SqlRendererTest, NestedPartsGoThroughTheInstalledRenderer)
{
    // A renderer put in front sees the nested nodes.
    struct Front : OP_IToString {
        std::shared_ptr<DB_SQLRenderer> inner;
        QStringList seen;
        QString toString(const OP_ExpressionPtr& ex) override
        {
            // Noted before passing on, so outer nodes come before the nodes inside them; this is
            // the expression's own text, not its SQL.
            seen << ex->toString();
            return inner->toString(ex);
        }
    };
    auto front = std::make_shared<Front>();
    front->inner = renderer;
    // Without this the inner renderer would not pass nested nodes to front, and only the outermost
    // call would be seen.
    QX_LibGlobals::setQX_GetSQLObj(front);
    EXPECT_EQ(front->toString(parse("Town=(York, Leeds)")), "(Town='York' OR Town='Leeds')");
    // One for the direct call above and two for nested nodes that came back through the installed
    // renderer.
    EXPECT_EQ(front->seen.size(), 3);

    // A renderer of its own dialect, with none installed.
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
    // With nothing installed the renderer handles nested nodes itself in the dialect it was built
    // with, as the NULLIF shows.
    DB_SQLRenderer oracle(DB_Dialect::oracle());
    EXPECT_EQ(oracle.toString(parse("a/b")), "(a*1.0)/NULLIF(b, 0)");
}

TEST_F(SqlRendererTest, DialectsByNameWithoutCase)
{
    // Compares addresses: each dialect is one shared object, and find returns a pointer to it, or
    // null for an unknown name.
    EXPECT_EQ(DB_Dialect::find(QStringLiteral("sqlsrv")), &DB_Dialect::sqlServer());
    EXPECT_EQ(DB_Dialect::find(QStringLiteral("Oracle")), &DB_Dialect::oracle());
    EXPECT_EQ(DB_Dialect::find(QStringLiteral("access")), &DB_Dialect::access());
    EXPECT_EQ(DB_Dialect::find(QStringLiteral("JET")), nullptr);
    useDialect(QStringLiteral("access"));
    // The -1 proves that the lower-case name really chose ACCESS, since both servers write true as
    // 1.
    EXPECT_EQ(sqlOf(cn("Flag", true)), "-1");
}

}  // namespace
