// Nodes print into one growing text: every node appends exactly its own text to whatever the buffer
// already holds, in every print mode; the parser's tokens are views into the text it reads; whole
// numbers and numeric short dates are read and written directly, as the locale would.
#include "ExprFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Values.h"
#include <functional>

namespace {

class PrintIntoBufferTest : public ExprTest {
protected:
    // printTo after a prefix gives the prefix and toString's text, for the node and every node below.
    static void expectAppendsItsText(const OP_ExpressionPtr& node, const char* mode, const QString& source)
    {
        if (!node)
            return;
        // Stays empty when toString throws, which keeps the comparison of texts from running for a
        // node that has none.
        std::optional<QString> alone;
        try {
            alone = node->toString();
        } catch (const rt::RuntimeError&) {
            // Caption mode refuses items without a dictionary field; printTo must refuse them too.
            QString out = QStringLiteral("x");
            EXPECT_THROW(node->printTo(out), rt::RuntimeError) << mode << ": " << source.toStdString();
        }
        if (alone) {
            // The prefix ends in a comma and an open bracket, like a half-printed enquiry, so a
            // node that replaced or altered the text already there would be noticed.
            QString out = QStringLiteral("prefix, (");
            node->printTo(out);
            EXPECT_EQ(out, QStringLiteral("prefix, (") + *alone) << mode << " in " << source.toStdString();
        }
        // A node without arguments ends the descent. Checking every level, not just the root,
        // shows which kind of node goes wrong.
        if (auto args = node->Arguments())
            for (const auto& child : *args)
                expectAppendsItsText(child, mode, source);
    }
};

}  // namespace

TEST_F(PrintIntoBufferTest, EveryNodeAppendsItsOwnTextInEveryMode)
{
    const char* texts[] = {
        "get (Sales, Count, Sales - Count, Sales / Count, -Sales, /Count, a*b/c, a-(b-c), (a+b)*2) "
        "@(Year = 2004, Region = (North, South), Date = 01/01/2004 - 31/12/2004, Amount >= 100) by (Region, Product)",
        "get (Sales) @(Amount <= 5, Date >= 02/03/2004, Name = \"a\"\"b\", Stamp = 01/02/2004 10:30)",
        "get (Sales) @(Flag = Yes, Balance = 1,234.5, Score = 12%, Count = -7, Name = blank, Region = Nonblank)",
        "get (UserId Details (UserFilter)) @()",
        "get (Sales @(Region = North), Aggr Sales by Region, Sum Sales by (Region, Customer))",
        "get (f(((a+b)*c)), f(a, -b), LastYear(Sales)) Sort by (Sales DESC, Region ASC)",
        "get (Sales WITH (Caption=\"Takings\", Format=\"0.00\", DBName=abc, AggrMethod=Sum)) @(Year = ?)",
        "get Sales @(StartTime = 10:30, Clock12 = 11:00:05 AM)",
        "get (Sales) @(Customer = ?(Mandatory Default = \"x\"))",
    };
    for (const char* text : texts) {
        const QString source = QString::fromUtf8(text);
        auto tree = parseAny(source);
        ASSERT_TRUE(tree) << text;
        expectAppendsItsText(tree, "plain", source);
        {
            // The inner block ends the caption scope before full details begin, so the two modes
            // are not active together. The later scope lasts until the end of the loop pass.
            OP_PrintModes::CaptionScope caption;
            expectAppendsItsText(tree, "caption", source);
        }
        OP_PrintModes::FullDetailsScope full;
        expectAppendsItsText(tree, "full details", source);
    }
}

TEST_F(PrintIntoBufferTest, RangesOpenAtEitherEndPrintTheirSignBeforeTheBound)
{
    // `2001 +` is a range without an upper end and prints as >=2001. The constraint's own equals
    // sign comes first, hence Year=>=2001.
    auto tree = parse(QStringLiteral("get (Sales) @(Amount >= 100, Count <= 5, Year = 2001 + )"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(print(tree), QStringLiteral("get (Sales) @(Amount=>=100, Count=<=5, Year=>=2001)"));
}

TEST_F(PrintIntoBufferTest, QuotedTokensKeepTheirTextWhileLaterTokensAreRead)
{
    OP_Parse p;
    p.Initialise(QStringLiteral("\"a\"\"b\" \"c\"\"\"\"d\" plain \"open"));
    // Both views are taken before either is compared. Doubled quotes must be reduced to single
    // ones, so the first text cannot be a plain slice of the input, and it must survive the
    // reading of the second.
    QStringView first, second;
    ASSERT_TRUE(p.NextStrView(first));
    ASSERT_TRUE(p.NextStrView(second));
    QString third, fourth;
    ASSERT_TRUE(p.NextStrItem(third));
    ASSERT_TRUE(p.NextStrItem(fourth));
    EXPECT_EQ(first.toString(), QStringLiteral("a\"b"));
    EXPECT_EQ(second.toString(), QStringLiteral("c\"\"d"));
    EXPECT_EQ(third, QStringLiteral("plain"));
    EXPECT_EQ(fourth, QStringLiteral("open"));  // an unterminated string runs to the end

    // The same rule through the whole parser: x""y is held with one quote and doubled again when
    // printed.
    auto tree = parse(QStringLiteral("get (Name) @(Name = (\"x\"\"y\", \"z\"))"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(print(tree), QStringLiteral("get (Name) @(Name=(\"x\"\"y\", \"z\"))"));
}

TEST_F(PrintIntoBufferTest, PlainDigitsReadAsTheLocaleReadsThem)
{
    // Leading zeros, lengths on both sides of fifteen digits and a number too large for 64 bits
    // are included, since a direct reading of digits could part from the locale's there.
    for (const char* digits : {"0", "7", "007", "2004", "999999999999999", "1234567890123456", "98765432109876543210"}) {
        const QString text = QString::fromLatin1(digits);
        OP_Parse p;
        p.Initialise(text);
        OP_ExpressionPtr c;
        ASSERT_TRUE(p.Constant(field("Sales"), c)) << digits;
        const auto expected = rt::Locale::current().parseNumber(text);
        ASSERT_TRUE(expected) << digits;
        EXPECT_EQ(std::static_pointer_cast<OP_Constant>(c)->Value(), rt::Variant(*expected)) << digits;
    }
}

TEST_F(PrintIntoBufferTest, ValuesAppendAsTheirPlainText)
{
    // Whole numbers come in several types, with negative zero, values next to 1e15 and one beyond
    // 64 bits. Fractions, currency, text, dates, empty and null cover the values that are not
    // plain whole numbers.
    const rt::Variant values[] = {
        rt::Variant(int(2004)), rt::Variant(std::int16_t(-12)), rt::Variant(std::uint8_t(200)), rt::Variant(100.0),
        rt::Variant(-0.0), rt::Variant(-42.0), rt::Variant(999999999999999.0), rt::Variant(1e15), rt::Variant(1e20),
        rt::Variant(2.5), rt::Variant(0.1), rt::Variant(1.0f), rt::Variant(2.25f), rt::Variant::currency(12.5),
        rt::Variant(QStringLiteral("text")), rt::Variant(true), rt::Variant::date(38000), rt::Variant(),
        rt::Variant::null(),
    };
    // The two locales write the decimal sign differently, so a fraction written without regard to
    // the locale would fail in one of them.
    for (const auto& locale : {rt::Locale::englishUK(), rt::Locale::german()}) {
        rt::Locale::setCurrent(locale);
        for (const auto& v : values) {
            QString out = QStringLiteral("=");
            OP_Values::appendPlainText(v, out);
            EXPECT_EQ(out, QLatin1Char('=') + OP_Values::plainText(v)) << v.typeName().toStdString();
        }
    }
}

TEST_F(PrintIntoBufferTest, ShortDatesFollowTheLocalesPattern)
{
    // The first six patterns are purely numeric. The last four hold month or day names, quoted
    // text or a time, and must come out just as the locale formats them.
    const char* patterns[] = {"dd/MM/yyyy", "d/M/yy", "MM/dd/yyyy", "yyyy-MM-dd", "dd.MM.yyyy", "y/M/d",
                              "d MMM yyyy", "dddd d MMMM yyyy", "'Day' dd/MM/yyyy", "dd/MM/yyyy hh:mm"};
    const double serials[] = {2, 38000, 38352, 45000, 73050, -700};
    for (const char* pattern : patterns) {
        rt::Locale locale = rt::Locale::englishUK();
        // Only the pattern of a local copy is changed. It must then be made current, because
        // appendShortDate is given no locale, while the expected text is asked of the copy itself.
        locale.shortDatePattern = QString::fromLatin1(pattern);
        rt::Locale::setCurrent(locale);
        for (double serial : serials) {
            QString out = QStringLiteral("@");
            OP_Values::appendShortDate(rt::DateValue{serial}, out);
            EXPECT_EQ(out, QLatin1Char('@') + locale.formatShortDate(rt::DateValue{serial}))
                << pattern << " " << serial;
        }
    }
}
