// The old engine's functions on SQLite: each expression is written as the old SQL writes it and
// checked against the old engine's answer.
#include "JetTestDb.h"

#include "platform/dao/JetDate.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"

#include <memory>

namespace {

// One entry becomes one query and one comparison. An expression may hold several comma-separated
// calls, so that a single row answers them all.
struct Case {
    const char* expression;
    // The whole row as one text: columns joined by '|', a null written as NULL, a raised error as
    // 'error: ' and its message. An error takes the place of the entire answer, so a failing call
    // needs an entry of its own.
    const char* value;
};

class JetFunctionsTest : public ::testing::Test {
protected:
    // The expected texts depend on both settings made here: day-before-month dates, the pound sign
    // and the decimal point come from the UK locale, and Now(), Date() and Time() from a clock
    // that stands still at 14:07:09 on 5 March 2024, a Tuesday.
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        auto clock = std::make_shared<rt::FakeClock>();
        clock->current = rt::DateValue{dao::JetDate::toSerial({2024, 3, 5, 14, 7, 9})};
        rt::HostServices::setClock(clock);
    }
    // Clock and locale are shared by the whole program, and FormatFollowsTheLocale ends with the
    // US locale set. Without this step, later tests would run with whatever the last one left.
    void TearDown() override
    {
        rt::HostServices::resetToDefaults();
        rt::Locale::setCurrent(rt::Locale::englishUK());
    }
    // Uses EXPECT_EQ, so one wrong answer does not hide the rest of the table; the expression is
    // printed to tell which entry failed. Both texts are read as UTF-8 because some hold
    // characters such as £ and Ä.
    void check(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(db.value(QString::fromUtf8(c.expression)), QString::fromUtf8(c.value)) << c.expression;
    }
    // Built before SetUp runs, so the functions have to look up the locale and the clock when they
    // are called, not when the database is opened.
    JetTestDb db;
};

// Halves round to the even neighbour: CLng(2.5) is 2 but CLng(3.5) is 4, and Round(0.125, 2) is
// 0.12 but Round(0.375, 2) is 0.38. The range check follows the rounding, so CInt(32767.4) fits.
// True is -1, Int goes down (-2.5 to -3) and Fix goes towards zero (-2).
TEST_F(JetFunctionsTest, Conversions)
{
    check({
        {"CLng(2.5), CLng(3.5), CLng(-2.5), CLng('12'), CLng(True)", "2|4|-2|12|-1"},
        {"CInt(32767.4), CInt(-32768)", "32767|-32768"},
        {"CDbl('1.5'), CDbl(2), CSng(0.1) > 0.1", "1.5|2|-1"},
        {"CStr(1.5), CStr(0.1 + 0.2), CStr(1E+20), CStr(12)", "1.5|0.3|1E+20|12"},
        {"CDate('2024/3/5'), CDate('5/3/2024'), CDate('5 March 2024 14:07')",
         "2024-03-05 00:00:00|2024-03-05 00:00:00|2024-03-05 14:07:00"},
        {"CDate(45356.5)", "2024-03-05 12:00:00"},
        {"Int(-2.5), Fix(-2.5), Int(7), Int(#2024/3/5 10:00#)", "-3|-2|7|2024-03-05 00:00:00"},
        {"Round(2.5), Round(3.5), Round(-2.5), Round(0.125, 2), Round(0.375, 2), Round(7)", "2|4|-2|0.12|0.38|7"},
        {"CBool(5), CBool(0), CCur(1.23456)", "-1|0|1.2346"},
        {"Val('  12 34abc'), Val('1e3'), Val('abc'), Val('-1.5')", "1234|1000|0|-1.5"},
        {"Abs(-3), Abs('-2.5'), Sgn(-3), Sgn(0), Sgn(2.5)", "3|2.5|-1|0|1"},
        {"IsNull(Null), IsNull(0), IIf(1 > 2, 'a', 'b'), Nz(Null, 5)", "-1|0|b|5"},
    });
    // Values that have no conversion raise the old engine's errors.
    check({
        {"CInt(40000)", "error: Overflow"},
        {"CLng(Null)", "error: Invalid use of Null"},
        {"CLng('abc')", "error: Data type mismatch in criteria expression."},
        {"CDate('not a date')", "error: Data type mismatch in criteria expression."},
        {"Round(1.5, -1)", "error: Invalid procedure call or argument"},
    });
}

// Weeks start on Sunday unless a third argument says otherwise: Tuesday 5 March is day 3, or day 2
// when Monday (2) comes first. Parts out of range carry over: month 13 of 2024 is January 2025,
// day 0 of March is 29 February, and 25 hours is one day and one hour after the zero date
// 1899-12-30.
TEST_F(JetFunctionsTest, DateParts)
{
    check({
        {"Year(#2024/3/5#), Month(#2024/3/5#), Day(#2024/3/5#)", "2024|3|5"},
        {"Hour(#14:07:09#), Minute(#14:07:09#), Second(#14:07:09#)", "14|7|9"},
        {"Year('2023-12-31 14:07:09'), Year(Null)", "2023|NULL"},
        {"Weekday(#2024/3/5#), Weekday(#2024/3/5#, 2), Weekday(#2024/3/3#)", "3|2|1"},
        {"DatePart('q', #2024/8/1#), DatePart('y', #2024/3/1#), DatePart('w', #2024/3/5#)", "3|61|3"},
        {"DatePart('ww', #2024/1/1#), DatePart('ww', #2024/12/31#)", "1|53"},
        // Monday weeks: 1 January 2027 (a Friday) is in the last week of 2026 when week 1 needs four days.
        {"DatePart('ww', #2027/1/1#, 2, 2), DatePart('ww', #2027/1/1#, 2), DatePart('ww', #2027/1/4#, 2, 2)",
         "53|1|1"},
        {"DatePart('yyyy', #1999/1/1#), DatePart('h', #2024/1/1 13:00#)", "1999|13"},
        {"Now(), Date(), Time()", "2024-03-05 14:07:09|2024-03-05 00:00:00|1899-12-30 14:07:09"},
        {"DateSerial(2024, 13, 1), DateSerial(2024, 3, 0), DateSerial(24, 1, 1)",
         "2025-01-01 00:00:00|2024-02-29 00:00:00|2024-01-01 00:00:00"},
        {"TimeSerial(25, 0, 0), DateValue(#2024/3/5 10:00#), TimeValue(#2024/3/5 10:00#)",
         "1899-12-31 01:00:00|2024-03-05 00:00:00|1899-12-30 10:00:00"},
        {"Year('x')", "error: Data type mismatch in criteria expression."},
    });
}

// DateAdd keeps to the end of a shorter month (31 January plus a month is 29 February) and rounds
// a fractional count, 1.5 days to 2. DateDiff counts boundaries crossed, not time elapsed: 23:59
// to 00:01 is one day. The exception is 'w', which counts whole weeks: 1 to 14 March is 13 days,
// so 1, while 'ww' counts the week starts passed.
TEST_F(JetFunctionsTest, DateArithmetic)
{
    check({
        {"DateAdd('m', 1, #2024/1/31#), DateAdd('yyyy', 1, #2024/2/29#), DateAdd('q', -1, #2024/5/31#)",
         "2024-02-29 00:00:00|2025-02-28 00:00:00|2024-02-29 00:00:00"},
        {"DateAdd('d', -1, #2024/3/1#), DateAdd('ww', 1, #2024/12/30#), DateAdd('w', 2, #2024/3/5#)",
         "2024-02-29 00:00:00|2025-01-06 00:00:00|2024-03-07 00:00:00"},
        {"DateAdd('h', 25, #2024/3/5 23:00#), DateAdd('n', -1, #2024/3/5#), DateAdd('s', 30, #23:59:45#)",
         "2024-03-07 00:00:00|2024-03-04 23:59:00|1899-12-31 00:00:15"},
        {"DateAdd('d', 1.5, #2024/3/5#), DateAdd('d', 1, Null)", "2024-03-07 00:00:00|NULL"},
        {"DateDiff('d', #2024/1/1 23:59#, #2024/1/2 00:01#), DateDiff('d', #2024/3/5#, #2024/3/1#)", "1|-4"},
        {"DateDiff('m', #2024/1/31#, #2024/2/1#), DateDiff('yyyy', #2023/12/31#, #2024/1/1#)", "1|1"},
        {"DateDiff('q', #2024/3/31#, #2024/4/1#), DateDiff('y', #2024/1/1#, #2024/12/31#)", "1|365"},
        {"DateDiff('ww', #2024/3/2#, #2024/3/3#), DateDiff('w', #2024/3/1#, #2024/3/14#)", "1|1"},
        {"DateDiff('ww', #2024/3/3#, #2024/3/4#, 2)", "1"},
        {"DateDiff('h', #2024/3/5 10:59#, #2024/3/5 11:00#), DateDiff('n', #10:00:59#, #10:01:00#)", "1|1"},
        {"DateDiff('s', #2024/3/5#, #2024/3/4 23:59:59#)", "-1"},
        {"DateDiff('x', #2024/3/5#, #2024/3/5#)", "error: Invalid procedure call or argument"},
    });
}

// Sections run positive;negative;zero;null. The letters mm mean minutes after an hour and the
// month elsewhere. Halves round away from zero here, unlike in Round: 1234.5 as '#,##0' gives
// 1,235. Text that is no number passes through a number format unchanged.
TEST_F(JetFunctionsTest, Format)
{
    check({
        {"Format(#2024/3/5#, 'yyyy'), Format(#2024/3/5#, 'mm'), Format(#2024/3/5#, 'dd')", "2024|03|05"},
        {"Format(#2024/3/5#, 'yyyy-mm-dd'), Format(#2024/3/5#, 'Short Date'), Format(#2024/3/5#, 'd/m/yy')",
         "2024-03-05|05/03/2024|5/3/24"},
        {"Format(#2024/3/5 14:07:09#, 'hh:nn:ss'), Format(#14:07:09#, 'h:mm AM/PM'), Format(#14:07:09#, 'hh:mm')",
         "14:07:09|2:07 PM|14:07"},
        {"Format('2024-03-05 00:00:00', 'dd mmm yyyy'), Format(#2024/3/5#, 'dddd d mmmm'), Format(#2024/3/5#)",
         "05 Mar 2024|Tuesday 5 March|05/03/2024"},
        {"Format(#2024/3/5 14:07:09#), Format(#2024/3/5#, 'Long Date'), Format(#2024/3/5#, 'Medium Date')",
         "05/03/2024 14:07:09|05 March 2024|05-Mar-24"},
        {"Format(#2024/8/5#, '\"Q\"q yyyy'), Format(#2024/3/5#, 'ww'), Format(#2024/3/5#, 'y')", "Q3 2024|10|65"},
        {"Format(1234.5, '0.00'), Format(1234.5, '#,##0'), Format(1234567.891, '#,##0.00')",
         "1234.50|1,235|1,234,567.89"},
        {"Format(0.256, '0%'), Format(5, '00'), Format(0.5, '#.##'), Format(1, '0.##')", "26%|05|.5|1."},
        {"Format(-5, '0;(0)'), Format(-5, '0.0'), Format(0, '0;-0;\"zero\"'), Format(Null, '0;-0;0;\"none\"')",
         "(5)|-5.0|zero|none"},
        {"Format(123456789, '000-00-0000'), Format(1234.5, '0.00E+00'), Format(0.00012, '0.0E-0')",
         "123-45-6789|1.23E+03|1.2E-4"},
        {"Format(1234.5), Format(3, 'Yes/No'), Format(0, 'True/False'), Format('abc', '>')", "1234.5|Yes|False|ABC"},
        {"Format(1234.5, 'Standard'), Format(0.5, 'Percent'), Format(2, 'Fixed'), Format(1234.5, 'Currency')",
         "1,234.50|50.00%|2.00|£1,234.50"},
        {"Format(Null, 'yyyy'), Format('abc', '0.00'), Format('12.5', '0.00')", "NULL|abc|12.50"},
    });
}

TEST_F(JetFunctionsTest, FormatFollowsTheLocale)
{
    rt::Locale::setCurrent(rt::Locale::german());
    check({
        {"Format(1234.5, '#,##0.00'), CStr(1.5)", "1.234,50|1,5"},
    });
    // The same text order means another day elsewhere: '3/5/2024' is 5 March here, while the UK
    // locale reads '5/3/2024' as that date.
    rt::Locale::setCurrent(rt::Locale::englishUS());
    check({
        {"Format(#2024/3/5#, 'Short Date'), CDate('3/5/2024')", "3/5/2024|2024-03-05 00:00:00"},
    });
}

// InStr ignores case unless its fourth argument is 0: 'C' is found in 'abcABC' at 3, or at 6 with
// the 0. The '|' appended after the trims makes trailing spaces visible, and stands beside the
// column separator in the answer.
TEST_F(JetFunctionsTest, Texts)
{
    check({
        {"Left('abc', 2), Right('abc', 2), Mid('abcdef', 2, 3), Mid('abcdef', 3), Mid('abc', 5)", "ab|bc|bcd|cdef|"},
        {"Left(Null, 2), Len('abc'), Len(Null), Len(12.5), Len('')", "NULL|3|NULL|4|0"},
        {"InStr('abcABC', 'C'), InStr(4, 'abcABC', 'c'), InStr(1, 'abcABC', 'C', 0), InStr('abc', '')", "3|6|6|1"},
        {"InStr('abc', 'z'), InStr(Null, 'a'), InStr(9, 'abc', 'a')", "0|NULL|0"},
        {"UCase('abcä'), LCase('ABC'), Trim('  a b  ') & '|', LTrim('  a ') & '|', RTrim('  a ') & '|'",
         "ABCÄ|abc|a b||a ||  a|"},
        {"Space(3) & '|'", "   |"},
        {"Left('abc', -1)", "error: Invalid procedure call or argument"},
        {"Mid('abc', 0)", "error: Invalid procedure call or argument"},
    });
}

TEST_F(JetFunctionsTest, Aggregates)
{
    // Group 1 has four values and a null, which the statistics leave out: mean 10, squared
    // deviations 0.25 + 100 + 56.25 + 9 = 165.5. Var divides by 3 (55.166667), VarP by 4 (41.375).
    // Group 2 has a single value, so the sample forms are null and the population forms 0.
    db.native("CREATE TABLE t (g INTEGER, v REAL, s TEXT);"
              "INSERT INTO t VALUES (1, 10.5, 'a'), (1, 20, NULL), (1, NULL, 'c'), (1, 2.5, 'd'), (1, 7, 'e'),"
              " (2, 4, 'x');"
              "CREATE INDEX tg ON t (g);");  // groups read in row order, as First and Last expect
    EXPECT_EQ(db.query("SELECT g, First(s), Last(s), Round(StDev(v), 6), Round(Var(v), 6), Round(StDevP(v), 6),"
                       " VarP(v) FROM t GROUP BY g ORDER BY g"),
              "1|a|e|7.427427|55.166667|6.43234|41.375;2|x|x|NULL|NULL|0|0");
    // Without GROUP BY, a query that matches no row still returns one, so the aggregates must
    // answer null with no input at all.
    EXPECT_EQ(db.query("SELECT First(s), Last(v), StDev(v) FROM t WHERE g = 3"), "NULL|NULL|NULL");
    EXPECT_EQ(db.query("SELECT First(v) FROM t WHERE g = 1 AND v IS NULL"), "NULL");
}

TEST(JetDateTest, SerialsAndCanonicalText)
{
    using dao::JetDate;
    EXPECT_EQ(JetDate::toSerial({1899, 12, 30, 0, 0, 0}), 0.0);
    EXPECT_EQ(JetDate::toSerial({2024, 3, 5, 12, 0, 0}), 45356.5);
    // The fraction counts away from zero: -1 for the day, then 0.25 for 06:00. Serials before the
    // zero date therefore do not sort by time within a day.
    EXPECT_EQ(JetDate::toSerial({1899, 12, 29, 6, 0, 0}), -1.25);  // days down, time up
    EXPECT_EQ(JetDate::toCanonical(-1.25), "1899-12-29 06:00:00");
    // Less than a millisecond short of midnight, so rounding has to carry into the date as well.
    EXPECT_EQ(JetDate::toCanonical(45356.99999999), "2024-03-06 00:00:00");  // rounded to the second
    EXPECT_EQ(JetDate::toCanonical({100, 1, 1, 0, 0, 0}), "0100-01-01 00:00:00");
    // Well formed, but February 2024 has 29 days; the next text is refused for lacking its time.
    EXPECT_FALSE(JetDate::fromCanonical(u"2024-02-30 00:00:00"));
    EXPECT_FALSE(JetDate::fromCanonical(u"2024-03-05"));
    // Months outside 1 to 12 carry into the year both ways: 14 is February of the next year, 0 is
    // December of the year before, and -12 the December before that.
    EXPECT_EQ(JetDate::dayNumber(2024, 14, 1), JetDate::dayNumber(2025, 2, 1));
    EXPECT_EQ(JetDate::dayNumber(2024, 0, 1), JetDate::dayNumber(2023, 12, 1));
    EXPECT_EQ(JetDate::dayNumber(2024, -12, 1), JetDate::dayNumber(2022, 12, 1));
    // Parsing does not carry as DateSerial and TimeSerial do: month 13 and hour 25 are refused, as
    // is PM after a 24-hour time.
    for (const char* bad : {"", "12", "2024/13/45", "25:00", "1:2:3:4", "Smarch 3 2024", "2024/3/5 13:00 PM"})
        EXPECT_FALSE(JetDate::parse(QString::fromUtf8(bad), JetDate::Order::MonthFirst, 2024)) << bad;
}

}  // namespace
