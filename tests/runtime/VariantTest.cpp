// Conversions, text forms, comparison and arithmetic of Variant, pinned in tables.
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include "runtime/Printers.h"
#include "runtime/ScopedLocale.h"
#include <gtest/gtest.h>
#include <functional>

using namespace rt;

namespace {

// Pins how Variant converts, prints, compares and calculates, with one table per topic and
// failures told apart by their error number. Small helpers build a date from its parts, turn a
// thrown error into its number and describe a value for failure messages. Text and date reading
// follow the current locale, so tests that need a particular one hold a ScopedLocale in an inner
// scope. The checks outside such a scope read 05/01/2020 as 5 January and so rely on a day-first
// locale being current.
Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return Variant(DateValue{DateSerial(y, m, d).serial + TimeSerial(h, n, s).serial});
}

// Returns 0 when f throws nothing, so a missing error shows up as a wrong number. Only
// RuntimeError is caught.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

std::string show(const Variant& v)
{
    // An array is shown by its type name alone, with no attempt to turn it into text.
    return (v.typeName() + u' ' + (v.isArray() ? QString() : v.toInvariantString())).toStdString();
}

}  // namespace

TEST(VariantTest, IntegerConversionsRoundHalfToEven)
{
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.5001 is no tie and
    // gives 3. Text, Currency and Date values follow the same rule, and True converts to -1.
    struct Case {
        Variant in;
        int expected;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
        {"2.5", 2}, {"  -7 ", -7}, {true, -1}, {false, 0}, {Variant(), 0}, {Variant::currency(2.5), 2},
        {Variant::currency(3.5), 4}, {Variant::date(1.5), 2}, {std::uint8_t(200), 200}, {"True", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.in));
        EXPECT_EQ(c.in.toInt(), c.expected);
        EXPECT_EQ(c.in.toLong(), c.expected);
    }
    // Rounding comes before the range check. The tie between -32768 and -32769 goes to the even
    // -32768, which still fits.
    EXPECT_EQ(Variant(-32768.5).toInt(), -32768);
    EXPECT_EQ(Variant(2147483646.5).toLong(), 2147483646);
}

TEST(VariantTest, ConversionErrors)
{
    const Variant array = Variant::array(0, {1, 2});
    // toInt keeps to the 16-bit range, so 40000 overflows although it is a valid Long, and 32767.5
    // overflows because it rounds to 32768. The Currency of 1e12 is valid in itself but too large
    // for a Long. Null, Nothing and an object without a default member each have an error of their
    // own, distinct from the type mismatch of an unreadable word.
    struct Case {
        const char* name;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"CInt 32767.5 rounds past the range", [] { Variant(32767.5).toInt(); }, errOverflow},
        {"CInt 40000", [] { Variant(40000).toInt(); }, errOverflow},
        {"CLng 2147483647.5", [] { Variant(2147483647.5).toLong(); }, errOverflow},
        {"CLng of a large Currency", [] { Variant::currency(1e12).toLong(); }, errOverflow},
        {"CSng 1e300", [] { Variant(1e300).toSingle(); }, errOverflow},
        {"CCur 1e16", [] { Variant(1e16).toCurrency(); }, errOverflow},
        {"CDate 1e10", [] { Variant(1e10).toDate(); }, errOverflow},
        {"CStr of a date past 9999", [] { Variant::date(1e10).toString(); }, errOverflow},
        {"CDbl of a word", [] { Variant("abc").toDouble(); }, errTypeMismatch},
        {"CLng of an array", [&] { array.toLong(); }, errTypeMismatch},
        {"CStr of an array", [&] { array.toString(); }, errTypeMismatch},
        {"CDate of a word", [] { Variant("hello").toDate(); }, errTypeMismatch},
        {"CBool of a word", [] { Variant("yes").toBool(); }, errTypeMismatch},
        {"object of a number", [] { Variant(5).toObject(); }, errTypeMismatch},
        {"CLng of an error value", [] { Variant::error(2042).toLong(); }, errTypeMismatch},
        {"CLng of Null", [] { Variant::null().toLong(); }, errInvalidUseOfNull},
        {"CDbl of Null", [] { Variant::null().toDouble(); }, errInvalidUseOfNull},
        {"CBool of Null", [] { Variant::null().toBool(); }, errInvalidUseOfNull},
        {"CLng of Nothing", [] { Variant::nothing().toLong(); }, errObjectNotSet},
        {"CLng of an object without a default member",
         [] { Variant(std::make_shared<Object>()).toLong(); }, errNoSuchMember},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.name;
}

TEST(VariantTest, OtherConversions)
{
    EXPECT_EQ(Variant(true).toDouble(), -1.0);
    EXPECT_EQ(Variant("False").toDouble(), 0.0);
    EXPECT_TRUE(Variant("true").toBool());
    // Text is read as a number here, so "0" is False, whereas a word such as "yes" is a type
    // mismatch.
    EXPECT_FALSE(Variant("0").toBool());
    // The value is not rounded first; 0.1 would otherwise become 0 and so False.
    EXPECT_TRUE(Variant(0.1).toBool());
    EXPECT_EQ(Variant("1,234.5").toDouble(), 1234.5);
    // Currency is held in ten-thousandths: 1.23456 is 12345.6 of them, which rounds to 12346.
    EXPECT_EQ(Variant(1.23456).toCurrency().scaled, 12346);
    EXPECT_EQ(Variant("-0.00005").toCurrency().scaled, 0);     // half to even at the fourth place
    EXPECT_EQ(Variant("05/01/2020").toDate(), date(2020, 1, 5).toDate());
    EXPECT_EQ(Variant(true).toDate().serial, -1.0);
    // Each character becomes two bytes, low byte first. The length is passed because the expected
    // bytes contain zeros.
    EXPECT_EQ(Variant("ab").toByteArray(), QByteArray("a\0b\0", 4));
    EXPECT_EQ(Variant(QByteArray("a\0b\0", 4)).toString(), "ab");
}

TEST(VariantTest, KindsAndNames)
{
    // The C++ type of the value decides the kind: a 16-bit integer is an Integer and a plain int
    // is a Long. Nothing has the kind Object but a type name of its own.
    struct Case {
        Variant v;
        VarType type;
        const char* name;
    } cases[] = {
        {Variant(), VarType::Empty, "Empty"},       {Variant::null(), VarType::Null, "Null"},
        {std::int16_t(1), VarType::Integer, "Integer"}, {1, VarType::Long, "Long"},
        {1.0f, VarType::Single, "Single"},          {1.0, VarType::Double, "Double"},
        {Variant::currency(1), VarType::Currency, "Currency"}, {Variant::date(1), VarType::Date, "Date"},
        {"x", VarType::String, "String"},           {Variant::nothing(), VarType::Object, "Nothing"},
        {Variant::error(5), VarType::Error, "Error"}, {true, VarType::Boolean, "Boolean"},
        {std::uint8_t(1), VarType::Byte, "Byte"},   {Variant::array(0, {}), VarType::Array, "Variant()"},
        {QByteArray("x"), VarType::ByteArray, "Byte()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.name;
        EXPECT_EQ(TypeName(c.v), c.name);
    }
}

TEST(VariantTest, TextForms)
{
    // The locale form shortens 0.1 + 0.2 to 0.3, while the invariant form keeps the digits that
    // tell the two apart. A date at midnight prints no time, and a time on day 0 prints no date.
    // For -1.25 the day is -1, which is 29 December 1899, and the quarter counts forward to 06:00.
    struct Case {
        Variant v;
        const char* uk;         // CStr under English (UK)
        const char* us;         // CStr under English (US)
        const char* german;     // CStr under German
        const char* invariant;  // toInvariantString, the same under every locale
    } cases[] = {
        {Variant(), "", "", "", ""},
        {Variant::null(), "", "", "", ""},
        {true, "True", "True", "True", "True"},
        {false, "False", "False", "False", "False"},
        {1.5, "1.5", "1.5", "1,5", "1.5"},
        {-3, "-3", "-3", "-3", "-3"},
        {1234567.0, "1234567", "1234567", "1234567", "1234567"},
        {0.1 + 0.2, "0.3", "0.3", "0,3", "0.30000000000000004"},
        {0.1f, "0.1", "0.1", "0,1", "0.1"},
        {1e20, "1E+20", "1E+20", "1E+20", "1E+20"},
        {-2.5e-7, "-2.5E-07", "-2.5E-07", "-2,5E-07", "-2.5E-07"},
        {-0.0, "0", "0", "0", "0"},
        {Variant::currency(12.3456), "12.3456", "12.3456", "12,3456", "12.3456"},
        {date(2020, 1, 5), "05/01/2020", "1/5/2020", "05.01.2020", "2020-01-05"},
        {date(2020, 1, 5, 13, 30, 15), "05/01/2020 13:30:15", "1/5/2020 1:30:15 PM", "05.01.2020 13:30:15",
         "2020-01-05 13:30:15"},
        {Variant::date(0.5), "12:00:00", "12:00:00 PM", "12:00:00", "12:00:00"},
        {Variant::date(0), "00:00:00", "12:00:00 AM", "00:00:00", "00:00:00"},
        {Variant::date(-1.25), "29/12/1899 06:00:00", "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00",
         "1899-12-29 06:00:00"},
        {"Text", "Text", "Text", "Text", "Text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invariant);
        {
            // The object is not used by name, but its lifetime matters: its destructor restores
            // the previous locale at the end of the block, before the next one is set.
            ScopedLocale l(Locale::englishUK());
            EXPECT_EQ(c.v.toString(), c.uk);
            EXPECT_EQ(c.v.toInvariantString(), c.invariant);
        }
        {
            ScopedLocale l(Locale::englishUS());
            EXPECT_EQ(c.v.toString(), c.us);
        }
        {
            ScopedLocale l(Locale::german());
            EXPECT_EQ(c.v.toString(), c.german);
            EXPECT_EQ(c.v.toInvariantString(), c.invariant);
        }
    }
}

TEST(VariantTest, Comparison)
{
    // The expected result when either side is Null: no order at all, not even between Null and
    // Null.
    const std::optional<int> none;
    // Numbers compare by value across kinds, so True equals -1 and a date equals its serial. Text
    // ignores case and ranks above numbers and dates, which is why 5 is below "1".
    struct Case {
        Variant a, b;
        std::optional<int> expected;
    } cases[] = {
        {1, 2, -1},
        {2, 2.0, 0},
        {std::int16_t(3), Variant::currency(3), 0},
        {Variant::currency(1.5), Variant::currency(1.25), 1},
        {true, -1, 0},
        {false, 0.0, 0},
        {Variant::date(1), 1, 0},
        {date(2020, 1, 5), date(2020, 1, 4, 23, 59, 59), 1},
        {"abc", "ABC", 0},
        {"a", "B", -1},
        {"b", "A", 1},
        {5, "1", -1},          // a number is below any text
        {"1", 5, 1},
        {true, "True", -1},
        {date(2020, 1, 1), "a", -1},
        {Variant(), 0, 0},     // Empty is 0 against a number
        {Variant(), -1, 1},
        {Variant(), "", 0},    // and "" against a text
        {Variant(), "a", -1},
        {Variant(), Variant(), 0},
        {Variant::null(), Variant::null(), none},
        {Variant::null(), 1, none},
        {"", Variant::null(), none},
        {Variant(), Variant::null(), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
        EXPECT_EQ(compareValues(c.a, c.b), c.expected);
        // An empty optional is not equal to 0, so rows with Null expect valuesEqual to be false.
        EXPECT_EQ(valuesEqual(c.a, c.b), c.expected == 0);
        if (c.expected) {
            // Swapping the operands must flip the sign, which tests every ordered row in both
            // directions.
            EXPECT_EQ(compareValues(c.b, c.a), -*c.expected);
        }
    }
    EXPECT_EQ(errorOf([] { compareValues(Variant::array(0, {}), 1); }), errTypeMismatch);
}

TEST(VariantTest, Arithmetic)
{
    using Fn = Variant (*)(const Variant&, const Variant&);
    const Variant null = Variant::null();
    // Null wins over the other checks, so Null / 0 is Null and not a division error. Two texts
    // joined by + are concatenated, but a text with a number is added: "1" + "2" is "12", 1 + "2"
    // is 3. With &, a single Null counts as empty text, and only two of them give Null.
    struct Case {
        const char* name;
        Fn op;
        Variant a, b;
        // Written in the C++ type of the expected kind. A result too large for its kind moves up:
        // 32767 + 1 as Integers is the Long 32768, and 2147483647 + 1 is a Double. Bytes going
        // below zero, as in 1 - 2, give an Integer.
        Variant expected;
        int error = 0;
    } cases[] = {
        {"Null + 1", add, null, 1, null},
        {"1 - Null", subtract, 1, null, null},
        {"Null * 2", multiply, null, 2, null},
        {"Null / 0", divide, null, 0, null},
        {"Null \\ 1", intDivide, null, 1, null},
        {"5 Mod Null", modulo, 5, null, null},
        {"\"a\" + Null", add, "a", null, null},
        {"\"a\" + \"b\"", add, "a", "b", "ab"},
        {"\"1\" + \"2\" concatenates", add, "1", "2", "12"},
        {"1 + \"2\" adds", add, 1, "2", 3.0},
        {"\"2.5\" * 2", multiply, "2.5", 2, 5.0},
        {"\"abc\" + 1", add, "abc", 1, {}, errTypeMismatch},
        {"\"a\" + Empty", add, "a", Variant(), "a"},
        {"Empty + Empty", add, Variant(), Variant(), std::int16_t(0)},
        {"Integer overflow widens to Long", add, std::int16_t(32767), std::int16_t(1), 32768},
        {"Long overflow widens to Double", add, 2147483647, 1, 2147483648.0},
        {"Byte - Byte below 0", subtract, std::uint8_t(1), std::uint8_t(2), std::int16_t(-1)},
        {"True + True", add, true, true, std::int16_t(-2)},
        {"1.5 + 1", add, 1.5, 1, 2.5},
        {"Single + Integer", add, 1.5f, std::int16_t(1), 2.5f},
        {"Currency + Currency", add, Variant::currency(1.5), Variant::currency(2.25), Variant::currency(3.75)},
        {"Currency * Long", multiply, Variant::currency(1.5), 2, Variant::currency(3)},
        {"Date + 1", add, Variant::date(10.5), 1, Variant::date(11.5)},
        {"Date - 1", subtract, Variant::date(10.5), 1, Variant::date(9.5)},
        {"Date - Date", subtract, Variant::date(10.5), Variant::date(3), 7.5},
        {"7 / 2", divide, 7, 2, 3.5},
        {"1 / 0", divide, 1, 0, {}, errDivisionByZero},
        {"0 / Empty", divide, 0, Variant(), {}, errDivisionByZero},
        {"7 \\ 2", intDivide, 7, 2, 3},
        {"-7 \\ 2 truncates", intDivide, -7, 2, -3},
        {"7.5 \\ 2 rounds the operand first", intDivide, 7.5, 2, 4},
        {"Integer \\ Integer", intDivide, std::int16_t(9), std::int16_t(2), std::int16_t(4)},
        {"1 \\ 0", intDivide, 1, 0, {}, errDivisionByZero},
        {"-7 Mod 3", modulo, -7, 3, -1},
        {"5.5 Mod 2", modulo, 5.5, 2, 0},
        {"\"7\" Mod 4", modulo, "7", 4, 3},
        {"1 Mod 0", modulo, 1, 0, {}, errDivisionByZero},
        {"1e300 * 1e300", multiply, 1e300, 1e300, {}, errOverflow},
        {"Null & \"a\"", concat, null, "a", "a"},
        {"Null & Null", concat, null, null, null},
        {"Empty & Empty", concat, Variant(), Variant(), ""},
        {"1.5 & True", concat, 1.5, true, "1.5True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            EXPECT_EQ(errorOf([&] { c.op(c.a, c.b); }), c.error);
            // The plain call below would throw again and end the whole test, so error rows stop
            // here.
            continue;
        }
        const Variant r = c.op(c.a, c.b);
        // The message shows the type names too, because a Long 3 and a Double 3 have the same
        // digits.
        EXPECT_EQ(r, c.expected) << show(r) << " expected " << show(c.expected);
    }
}

TEST(VariantTest, Negation)
{
    // True is -1, so its negation is 1. The Integer -32768 has no positive partner in 16 bits and
    // becomes the Long 32768. Text is read as a number first and gives a Double.
    struct Case {
        Variant in, expected;
    } cases[] = {
        {Variant::null(), Variant::null()},   {Variant(), std::int16_t(0)},
        {true, std::int16_t(1)},              {std::int16_t(-32768), 32768},
        {2.5, -2.5},                          {"3", -3.0},
        {Variant::currency(1.5), Variant::currency(-1.5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(negate(c.in), c.expected) << show(c.in);
}

TEST(VariantTest, NumericAndDateTests)
{
    // Group separators must stand before three digits: "1,234.5" is accepted and "1,23" is not. In
    // German the point is the separator, so "12.5" is refused for the same reason. Four hex digits
    // are read as a signed 16-bit value, which makes &HFFFF -1.
    struct Case {
        const char* text;
        // Held by value, so each row can be filled straight from a factory call.
        Locale locale;
        std::optional<double> number;  // as IsNumeric and CDbl read it
    } cases[] = {
        {"12.5", Locale::englishUK(), 12.5},
        {"  7 ", Locale::englishUK(), 7},
        {"-1,234.5", Locale::englishUK(), -1234.5},
        {"1e3", Locale::englishUK(), 1000},
        {"£5", Locale::englishUK(), 5},
        {"&H10", Locale::englishUK(), 16},
        {"&HFFFF", Locale::englishUK(), -1},
        {".5", Locale::englishUK(), 0.5},
        {"1,23", Locale::englishUK(), std::nullopt},
        {"abc", Locale::englishUK(), std::nullopt},
        {"", Locale::englishUK(), std::nullopt},
        {"1.2.3", Locale::englishUK(), std::nullopt},
        {"5e", Locale::englishUK(), std::nullopt},
        {"12,5", Locale::german(), 12.5},
        {"1.234,5", Locale::german(), 1234.5},
        {"12.5", Locale::german(), std::nullopt},
        {"05.01.2020", Locale::german(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedLocale l(c.locale);
        EXPECT_EQ(IsNumeric(Variant(c.text)), c.number.has_value());
        // Rows without a number stop at IsNumeric, since converting such a text would throw.
        if (c.number) {
            EXPECT_EQ(Variant(c.text).toDouble(), *c.number);
        }
    }
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_TRUE(IsNumeric(true));
    EXPECT_FALSE(IsNumeric(Variant::null()));
    // A date is not numeric here even though it converts to a number without error.
    EXPECT_FALSE(IsNumeric(Variant::date(1)));

    EXPECT_TRUE(IsDate(Variant::date(1)));
    EXPECT_TRUE(IsDate("31/12/2020"));
    // Neither 31 nor 13 can be a month, so reading the text the other way round does not help.
    EXPECT_FALSE(IsDate("31/13/2020"));
    EXPECT_FALSE(IsDate(1));
    EXPECT_FALSE(IsDate(Variant::null()));
    {
        ScopedLocale l(Locale::englishUS());
        // The same text is 1 May under the US order; once the block ends, the check below reads it
        // as 5 January again.
        EXPECT_EQ(CDate("05/01/2020"), date(2020, 5, 1));
    }
    EXPECT_EQ(CDate("05/01/2020"), date(2020, 1, 5));
}

TEST(VariantTest, DateHelpers)
{
    // Months and days outside their range carry over into the neighbouring year or month. Month 0
    // is December of the year before, and month 25 of 2020 is January 2022. Day 0 is the last day
    // of the previous month, so 2020, 3, 0 gives 29 February. Two-digit years split between 29
    // (2029) and 30 (1930).
    struct Case {
        int y, m, d;
        const char* expected;
    } cases[] = {
        {2020, 1, 5, "2020-01-05"},  {2020, 13, 1, "2021-01-01"}, {2020, 0, 1, "2019-12-01"},
        {2020, -1, 1, "2019-11-01"}, {2020, 25, 1, "2022-01-01"}, {2020, 3, 0, "2020-02-29"},
        {2020, 1, 32, "2020-02-01"}, {2020, 1, -1, "2019-12-30"}, {20, 1, 1, "2020-01-01"},
        {29, 1, 1, "2029-01-01"},    {30, 1, 1, "1930-01-01"},    {99, 12, 31, "1999-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Variant(DateSerial(c.y, c.m, c.d)).toInvariantString(), c.expected) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(DateSerial(1899, 12, 30).serial, 0.0);
    // Years stop at 9999, and going past that is an invalid call here, not an overflow.
    EXPECT_EQ(errorOf([] { DateSerial(10000, 1, 1); }), errInvalidCall);

    EXPECT_EQ(Variant(TimeSerial(13, 30, 15)).toInvariantString(), "13:30:15");
    // 25 hours are one day and one hour. Day 1 is 31 December 1899, so the date appears in the
    // text.
    EXPECT_EQ(Variant(TimeSerial(25, 0, 0)).toInvariantString(), "1899-12-31 01:00:00");
    EXPECT_EQ(Variant(TimeSerial(0, 90, 0)).toInvariantString(), "01:30:00");

    int y, mo, d, h, mi, s;
    DateParts(DateValue{-1.25}, y, mo, d, h, mi, s);   // before day 0 the fraction still counts forward
    EXPECT_EQ(QString("%1-%2-%3 %4:%5:%6").arg(y).arg(mo).arg(d).arg(h).arg(mi).arg(s), "1899-12-29 6:0:0");
    // The time is less than a tenth of a millisecond short of midnight. Rounding the seconds has
    // to carry into the day, from 5 to 6 January, instead of giving an hour of 24.
    DateParts(DateValue{43835.999999999}, y, mo, d, h, mi, s);  // rounds to the next midnight
    EXPECT_EQ(QString("%1-%2-%3 %4:%5:%6").arg(y).arg(mo).arg(d).arg(h).arg(mi).arg(s), "2020-1-6 0:0:0");
}

TEST(VariantTest, ValNzAndArrays)
{
    // Val reads as far as the text makes a number and raises no error for the rest. Blanks between
    // digits are skipped, so "1 2 3" is 123, and a comma ends the number, so "1,5" is 1. An
    // exponent without digits is dropped: "12e" gives 12, although IsNumeric refuses "5e".
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"  12.5abc", 12.5}, {"1 2 3", 123}, {"-3.5e2x", -350}, {"abc", 0}, {"", 0},
        {".5", 0.5},         {"1,5", 1},     {"&H10", 16},      {"&O17", 15}, {"12e", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(c.text), c.expected) << c.text;
    {
        ScopedLocale l(Locale::german());
        EXPECT_EQ(Val("2.5"), 2.5);  // Val always reads "." as the decimal point
    }

    EXPECT_EQ(Nz(Variant::null()), Variant(""));
    EXPECT_EQ(Nz(Variant::null(), 0), Variant(0));
    EXPECT_EQ(Nz(5, 0), Variant(5));
    // Only Null is replaced; Empty comes back unchanged even though a replacement is given.
    EXPECT_EQ(Nz(Variant(), 0), Variant());

    // The first argument is the lower bound, so the three items have the indexes 1 to 3. The items
    // list itself still counts from 0, which makes items[0] the element at index 1.
    Variant a = Variant::array(1, {10, 20, 30});
    Variant b = a;
    b.arrayRef().items[0] = 99;  // arrays are values: b's write does not reach a
    EXPECT_EQ(a.toArray().items[0], Variant(10));
    EXPECT_EQ(b.toArray().items[0], Variant(99));
    EXPECT_EQ(LBound(a), 1);
    EXPECT_EQ(UBound(a), 3);
    // An empty array ends one below its lower bound, so a loop from LBound to UBound runs no
    // times.
    EXPECT_EQ(UBound(Variant::array(0, {})), -1);
    // Byte arrays start at 0, so three bytes end at index 2.
    EXPECT_EQ(UBound(QByteArray("abc")), 2);
    EXPECT_EQ(errorOf([] { UBound(5); }), errTypeMismatch);
}
