// Reading dates through the locale service, whatever the machine's own settings.
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/Locale.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>

using namespace rt;

// Runs a table of date texts through three locales and compares each result in its invariant form,
// then writes one known date back out through patterns and short forms. The fake host's clock is
// set before the first parse, because texts that leave out the year take it from there. Every row
// goes through the same parse call, so accepted and rejected texts differ only in what the table
// expects.
TEST(LocaleTest, ParseDate)
{
    FakeHost host;
    // The whole part of a serial is the day and the fraction is the time, so adding 0.5 puts the
    // clock at noon.
    host.clock->current = DateValue{DateSerial(2024, 6, 15).serial + 0.5};  // years left out are 2024
    const Locale uk = Locale::englishUK(), us = Locale::englishUS(), de = Locale::german();
    // The locale is a reference, so uk, us and de must outlive the table. The rows ending in 29
    // and 30 pin where two-digit years change century: 29 becomes 2029 and 30 becomes 1930. A text
    // with a month and a year but no day gives the first of that month.
    struct Case {
        const Locale& locale;
        const char* text;
        const char* expected;  // invariant form; "" = not a date
    } cases[] = {
        {uk, "5/1/2020", "2020-01-05"},
        {uk, "05-01-2020", "2020-01-05"},
        {uk, "5.1.2020", "2020-01-05"},
        {uk, "5/1/20", "2020-01-05"},
        {uk, "5/1/29", "2029-01-05"},
        {uk, "5/1/30", "1930-01-05"},
        {uk, "5/1/99", "1999-01-05"},
        {uk, "5/1", "2024-01-05"},
        {uk, "1/2020", "2020-01-01"},
        {uk, "13/12/2020", "2020-12-13"},
        {uk, "12/13/2020", "2020-12-13"},  // no 13th month: read the other way round, as CDate did
        {uk, "2020-01-05", "2020-01-05"},
        {uk, "2020/1/5", "2020-01-05"},
        {uk, "2020-01-05 13:30", "2020-01-05 13:30:00"},
        {uk, "2020-01-05 13:30:15", "2020-01-05 13:30:15"},
        {uk, "2020-01-05T13:30:15", "2020-01-05 13:30:15"},
        {uk, "2020-01-05 13:30:15.250", "2020-01-05 13:30:15"},
        {uk, "5 January 2020", "2020-01-05"},
        {uk, "5 jan 20", "2020-01-05"},
        {uk, "Jan 5, 2020", "2020-01-05"},
        {uk, "5-Sep-2020", "2020-09-05"},
        {uk, "Sunday, 5 January 2020", "2020-01-05"},
        {uk, "January 2020", "2020-01-01"},
        {uk, "5 March", "2024-03-05"},
        {uk, "13:30", "13:30:00"},
        {uk, "1:30:15 PM", "13:30:15"},
        {uk, "12:00 AM", "00:00:00"},
        {uk, "12:15 pm", "12:15:00"},
        {uk, "3 PM", "15:00:00"},
        {uk, "5/1/2020 1:30 PM", "2020-01-05 13:30:00"},
        {uk, "  5/1/2020  ", "2020-01-05"},
        {us, "1/5/2020", "2020-01-05"},
        {us, "1/5/2020 1:30:15 PM", "2020-01-05 13:30:15"},
        {us, "31/12/2020", "2020-12-31"},
        {de, "05.01.2020 13:30", "2020-01-05 13:30:00"},
        {de, "5.1.", "2024-01-05"},
        {uk, "", ""},
        {uk, "abc", ""},
        {uk, "2020", ""},
        {uk, "12", ""},
        {uk, "31/02/2020", ""},
        {uk, "13/13/2020", ""},
        {uk, "5/1/2020/3", ""},
        {uk, "25:00", ""},
        {uk, "12:60", ""},
        {uk, "4294967296:00", ""},
        {uk, "13:00 PM", ""},
        {uk, "5/1/99999", ""},
        {uk, "5/1/2020 x", ""},
        {uk, "January", ""},
        {uk, "1 Foo 2020", ""},
        {uk, "-5/1/2020", ""},
        {uk, "5/1/2020 12:30:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = c.locale.parseDate(c.text);
        // A failed parse is turned into an empty text, the table's mark for "not a date", so one
        // comparison serves both kinds of row.
        EXPECT_EQ(d ? Locale::formatInvariantDate(*d) : QString(), c.expected);
    }
    // A time on a day before 1899-12-30 counts forward from that day's start.
    EXPECT_EQ(uk.parseDate("1899-12-29 06:00")->serial, -1.25);
}

TEST(LocaleTest, FormatPattern)
{
    const DateValue d{DateSerial(2020, 1, 5).serial + TimeSerial(9, 5, 7).serial};
    const Locale uk = Locale::englishUK();
    // The length of a run of letters picks the form: d is the day number, ddd the short weekday
    // name and dddd the full one.
    EXPECT_EQ(uk.formatPattern(d, "dddd d MMMM yyyy, ddd MMM yy"), "Sunday 5 January 2020, Sun Jan 20");
    // The single quotes make "at" literal text instead of pattern letters.
    EXPECT_EQ(uk.formatPattern(d, "h:mm ap 'at' HH"), "9:05 am at 09");
    // The sample time is 09:05:07, and the short form drops the seconds.
    EXPECT_EQ(uk.formatShortTime(d), "09:05");
    EXPECT_EQ(Locale::englishUS().formatShortDate(d), "1/5/2020");
}
