// Literals read for the field's data type under the locale service: numbers, dates and their short
// forms, times of day, yes/no, markers and references to named globals.
#include "ExprFixture.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Values.h"
#include <QDate>

namespace {
// Reads literals through the parser's Constant method and compares the typed value, or the error
// number and message, with what the field's data type and the current locale call for. Expected
// dates are built as day counts from 30 December 1899, with the time of day as a fraction of a day
// added on. The fixture sets the clock to a fixed moment, because short date forms are completed
// from today's date. Each read starts the parser on a new text, while the locale is shared state
// that some tests change midway; the steps after such a change depend on it.
double serial(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }
// The division is by a floating-point number, so the fraction is kept: 14:15 is 51300 seconds, or
// 0.59375 of a day.
double time(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 86400.0; }

// Offers two ways in: read() gives the raw expression, or null, and suits errors and special
// results; value() insists on a constant and unwraps it.
class TypedConstantTest : public ExprTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the clock is set after it, so the fixed time is the one
        // that holds during the test.
        ExprTest::SetUp();
        // Wednesday 15 May 2024, 10:00.
        host.clock->current = rt::DateValue{serial(2024, 5, 15) + time(10, 0)};
    }
    // Reads one constant for the named field; the position after it is kept for checks.
    OP_ExpressionPtr read(const char* fieldName, const QString& text)
    {
        parser.Initialise(text);
        OP_ExpressionPtr result;
        // False means that no constant starts here, which is returned as null. A constant that
        // starts but is malformed raises an error instead, and tests catch that with failure().
        if (!parser.Constant(field(fieldName), result))
            return nullptr;
        return result;
    }
    rt::Variant value(const char* fieldName, const QString& text)
    {
        // A parameter or a null fails this cast, so value() reports it as a test failure and goes
        // on with an empty variant.
        auto c = std::dynamic_pointer_cast<OP_Constant>(read(fieldName, text));
        EXPECT_TRUE(c) << text;
        if (c) {
            // The constant must refer to the very field it was read for, since that field decided
            // how the text was understood.
            EXPECT_EQ(c->fld(), field(fieldName));
        }
        return c ? c->Value() : rt::Variant();
    }
    // A member and not a local, so that a test can ask for pos() after the read.
    OP_Parse parser;
};
}  // namespace

TEST_F(TypedConstantTest, NumbersFollowTheLocale)
{
    EXPECT_EQ(value("Amount", "1,234"), rt::Variant(1234.0));
    // Two digits after the comma make no thousands group, so the number ends at "1".
    EXPECT_EQ(value("Amount", "1,23"), rt::Variant(1.0));
    // Positions count from 1, so 2 is the place of the comma.
    EXPECT_EQ(parser.pos(), 2);  // ",23" is left unread
    EXPECT_EQ(value("Amount", "-1,500.25"), rt::Variant(-1500.25));
    // The percent sign divides by a hundred: 15% is kept as 0.15.
    EXPECT_EQ(value("Amount", "15%"), rt::Variant(0.15));
    EXPECT_EQ(value("Count", "12"), rt::Variant(12.0));  // whole-number fields hold doubles too
    EXPECT_EQ(value("Balance", "12.50"), rt::Variant(12.5));  // currency takes numbers
    // Letters right after the digits are an error, unlike the ",23" above, which is just left for
    // the next step of the parser.
    auto err = failure([&] { read("Amount", "12abc"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12000);
    EXPECT_EQ(err->description, "Field Amount must contain number");

    rt::Locale::setCurrent(rt::Locale::german());
    parser.Initialise("");  // takes the decimal separator afresh
    EXPECT_EQ(value("Amount", "12,5"), rt::Variant(12.5));
    // Comma and point have changed roles: the point groups the thousands and the comma starts the
    // decimals.
    EXPECT_EQ(value("Amount", "1.500,25"), rt::Variant(1500.25));
}

TEST_F(TypedConstantTest, DatesAndTheirShortForms)
{
    // Missing parts come from the clock, 15 May 2024: "0512" is 5 December of that year and "05"
    // the fifth of that month. "now30" goes back 30 days to 15 April. The week runs from Sunday
    // the 12th to Saturday the 18th. "Now" gives the day alone, without the clock's 10:00.
    struct Case { const char* text; double expected; } cases[] = {
        {"0512", serial(2024, 12, 5)},
        {"051204", serial(2004, 12, 5)},
        {"05122004", serial(2004, 12, 5)},
        {"05", serial(2024, 5, 5)},
        {"31-12-2004", serial(2004, 12, 31)},
        {"31/12/04", serial(2004, 12, 31)},
        {"2004-12-31", serial(2004, 12, 31)},
        {"\"31/12/2004\"", serial(2004, 12, 31)},
        {"Now", serial(2024, 5, 15)},
        {"now30", serial(2024, 4, 15)},
        {"B_O_M", serial(2024, 5, 1)},
        {"B_O_Y", serial(2024, 1, 1)},
        {"B_O_W", serial(2024, 5, 12)},
        {"E_O_W", serial(2024, 5, 18)},
        {"12/03/2004 10:30", serial(2004, 3, 12) + time(10, 30)},
        {"12/03/2004 2:15:30 PM", serial(2004, 3, 12) + time(14, 15, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value("Date", c.text), rt::Variant::date(c.expected));
    }
    // The locale's order decides which pair is the day.
    rt::Locale::setCurrent(rt::Locale::englishUS());
    // The same four digits as in the first case above: with the month first they are 12 May, not 5
    // December.
    EXPECT_EQ(value("Date", "0512"), rt::Variant::date(serial(2024, 5, 12)));
    // 31 cannot be a month, and the reader does not swap the pairs to make it fit. The format
    // named in the message follows the locale too.
    auto us = failure([&] { read("Date", "31/12/2004"); });
    ASSERT_TRUE(us);
    EXPECT_EQ(us->description, "Please specify Date as date in format mm/dd/yy or mmddyy or mmdd");
    rt::Locale::setCurrent(rt::Locale::englishUK());
    auto uk = failure([&] { read("Date", "32/13/2004"); });
    ASSERT_TRUE(uk);
    EXPECT_EQ(uk->number, 12000);
    EXPECT_EQ(uk->description, "Please specify Date as date in format dd/mm/yy or ddmmyy or ddmm");
}

TEST_F(TypedConstantTest, DateTimesKeepTheirTimeAndRefuseNonsense)
{
    EXPECT_EQ(value("Stamp", "12/03/2004 10:30:15"), rt::Variant::date(serial(2004, 3, 12) + time(10, 30, 15)));
    EXPECT_EQ(value("Stamp", "12/03/2004"), rt::Variant::date(serial(2004, 3, 12)));
    // The message tells which half was wrong: the first two fail on the date, the last two on the
    // time. 31 February is refused and not carried over into March.
    struct Case { const char* text; const char* message; } bad[] = {
        {"soon", "Please specify Stamp as date in format dd/mm/yy or ddmmyy or ddmm"},
        {"31/02/2004", "Please specify Stamp as date in format dd/mm/yy or ddmmyy or ddmm"},
        {"12/03/2004 25:00", "Please specify Stamp as time in format hh:nn:ss or hh:nn"},
        {"12/03/2004 10:61", "Please specify Stamp as time in format hh:nn:ss or hh:nn"},
    };
    for (const auto& c : bad) {
        auto err = failure([&] { read("Stamp", c.text); });
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->number, 12000);
        EXPECT_EQ(err->description, c.message);
    }
}

TEST_F(TypedConstantTest, TimesOfDay)
{
    // A time of day has no day part, so the expected value is the bare fraction.
    EXPECT_EQ(value("StartTime", "10:30"), rt::Variant::date(time(10, 30)));
    EXPECT_EQ(value("StartTime", "10:30:15"), rt::Variant::date(time(10, 30, 15)));
    EXPECT_EQ(value("StartTime", "2:15 PM"), rt::Variant::date(time(14, 15)));
    // Twelve is the special hour: 12:15 PM stays 12:15, while 12:30 AM becomes 0:30.
    EXPECT_EQ(value("StartTime", "12:15 PM"), rt::Variant::date(time(12, 15)));
    EXPECT_EQ(value("StartTime", "12:30 AM"), rt::Variant::date(time(0, 30)));
    EXPECT_EQ(value("Clock12", "11:59"), rt::Variant::date(time(11, 59)));
    // A field's hour scale is an upper limit that is itself excluded: Clock12 takes 11:59 but not
    // 12:00, and Shift refuses even 01:00. The number and the message vary separately: 10:75 and
    // 10:30:60 share a text but raise 12003 and 12004.
    struct Case { const char* field; const char* text; int number; const char* message; } bad[] = {
        {"StartTime", "13:00 PM", 12004, "Please specify time in 12-hour scale"},
        {"StartTime", "13:00 AM", 12004, "Please specify time in 12-hour scale"},
        {"StartTime", "24:00", 12005, "Please specify time in 24-hour scale"},
        {"StartTime", "10:75", 12003, "Please specify time in format hh:nn or hh:nn:ss"},
        {"StartTime", "10:ab", 12003, "Please specify time in format hh:nn or hh:nn:ss"},
        {"StartTime", "10:30:60", 12004, "Please specify time in format hh:nn or hh:nn:ss"},
        {"Clock12", "12:00", 12005, "Please specify time in 12-hour scale"},
        {"Shift", "01:00", 12005, "Please specify time in 0-hour scale"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        auto err = failure([&] { read(c.field, c.text); });
        ASSERT_TRUE(err);
        EXPECT_EQ(err->number, c.number);
        EXPECT_EQ(err->description, c.message);
    }
    // Without ":" and minutes there is no time here.
    EXPECT_FALSE(read("StartTime", "10"));
    EXPECT_FALSE(read("StartTime", "ab:10"));
}

TEST_F(TypedConstantTest, YesNoTextsAndUnknownTypes)
{
    // Letter case does not matter, and both 1 and -1 stand for yes.
    for (const char* yes : {"Y", "yes", "1", "-1", "T", "true"})
        EXPECT_EQ(value("Flag", yes), rt::Variant(true)) << yes;
    for (const char* no : {"N", "no", "0", "F", "False"})
        EXPECT_EQ(value("Flag", no), rt::Variant(false)) << no;
    // Numbers other than those listed are refused, not taken as yes.
    auto err = failure([&] { read("Flag", "2"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->description, "Error in field Flag: Boolean expected");

    // The field decides on letter case: Surname turns the text into capitals, Notes keeps it as
    // typed.
    EXPECT_EQ(value("Surname", "smith"), rt::Variant("SMITH"));
    EXPECT_EQ(value("Notes", "memo"), rt::Variant("memo"));
    // The dot does not end the token, so the whole text is one constant.
    EXPECT_EQ(value("Name", "Customer.Name"), rt::Variant("Customer.Name"));
    auto unknown = failure([&] { read("Blob", "x"); });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->number, 12334);
    EXPECT_EQ(unknown->description, "Unknown datatype 11 for variable Blob");
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_Parameter>(read("Amount", "?")));
    // A closing bracket cannot start a constant; the result is null and no error, so the caller
    // can go on with the bracket.
    EXPECT_FALSE(read("Amount", ")"));
}

TEST_F(TypedConstantTest, MarkersInAnyField)
{
    // The markers must be recognised before the field's type is considered: in Amount the word
    // would otherwise be refused as not a number.
    for (const char* f : {"Amount", "Date", "Name", "Flag"}) {
        auto blank = std::dynamic_pointer_cast<OP_Constant>(read(f, "blank"));
        auto nonblank = std::dynamic_pointer_cast<OP_Constant>(read(f, "NONBLANK"));
        ASSERT_TRUE(blank && nonblank) << f;
        // The value is a pair object and not the text "blank", which is how a marker differs from
        // an ordinary text in a field such as Name.
        EXPECT_TRUE(blank->Value().as<OP_Pair>());
        EXPECT_TRUE(OP_Values::isBlank(blank->Value()));
        EXPECT_EQ(nonblank->Value().as<OP_Pair>()->Value(), rt::Variant("Nonblank"));
        EXPECT_EQ(blank->toString(), "Blank");
        EXPECT_EQ(nonblank->toString(), "Nonblank");
    }
}

TEST_F(TypedConstantTest, GlobalReferencesReadOnlyValuesMeantForEnquiries)
{
    auto screen = OP_Pair::create("MainScreen", "main");
    QX_LibGlobals2::QX_SetGlobal("MainScreen", screen);
    QX_LibGlobals2::QX_SetGlobal("CommandString", OP_Pair::create("CommandString", "/u admin /p secret"));
    QX_LibGlobals2::QX_SetGlobal("password", OP_Pair::create("password", "secret"));
    QX_LibGlobals2::QX_SetGlobal("DBPassword", OP_Pair::create("DBPassword", "secret"));
    // A global that is set but holds null must count as not defined.
    QX_LibGlobals2::QX_SetGlobal("Empty", nullptr);

    auto c = std::dynamic_pointer_cast<OP_Constant>(read("Name", "%%MainScreen%%"));
    ASSERT_TRUE(c);
    // The constant holds the global object itself, not a copy or its text.
    EXPECT_EQ(c->Value().toObject(), screen);
    // Written back as the reference, so the text can be read again to the same global.
    EXPECT_EQ(c->toString(), "%%MainScreen%%");
    // The first three are set but may not be read by an enquiry, "Empty" holds null, and "Missing"
    // was never set; all five give the same error, so the message does not tell these cases apart.
    for (const char* name : {"CommandString", "password", "DBPassword", "Empty", "Missing"}) {
        auto err = failure([&] { read("Name", QStringLiteral("%%") + name + "%%"); });
        ASSERT_TRUE(err) << name;
        EXPECT_EQ(err->number, 12008);
        EXPECT_EQ(err->description, QStringLiteral("Variable ") + name + " not defined in the program");
    }
    // Without the closing marks the text is read as a plain token.
    EXPECT_EQ(value("Name", "%%abc"), rt::Variant("%%abc"));
}
