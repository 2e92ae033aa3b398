// Cell texts into values: date serials of both date systems, date formats, error texts, ISO dates,
// escapes and cell references.
#include "platform/office/XlsxCellValue.h"
#include "runtime/Printers.h"
#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using office::XlsxCellValue;

namespace {

// Days since 30 December 1899, the day that date(0) stands for. 1 January 1900 gives 2, and 1
// March 1900 gives 61.
double dateSerial(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

struct SerialCase {
    double serial;
    // True when the workbook counts its days from 1 January 1904, which lies 1462 days after the
    // origin used by dateSerial.
    bool date1904;
    rt::Variant expected;
};

TEST(XlsxCellValue, SerialsOfBothDateSystems)
{
    // In the 1900 system, serials 1 to 59 are moved up by one day: 1 becomes 2 and 59 becomes 60.
    // Serial 60 also gives 60, and from 61 on both counts agree. In the 1904 system 1462 is added:
    // 43830 becomes 45292, 1 January 2024. Serials below 1 are times of day and stay as they are
    // in both.
    const SerialCase cases[] = {
        {0.5, false, rt::Variant::date(0.5)},                          // a time of day
        {0.0, false, rt::Variant::date(0.0)},
        {1, false, rt::Variant::date(dateSerial(1900, 1, 1))},         // serial 1 is 1900-01-01
        {59, false, rt::Variant::date(dateSerial(1900, 2, 28))},
        {59.75, false, rt::Variant::date(dateSerial(1900, 2, 28) + 0.75)},
        {60, false, rt::Variant::date(dateSerial(1900, 2, 28))},       // 29 February 1900 never was
        {61, false, rt::Variant::date(dateSerial(1900, 3, 1))},
        {45292.25, false, rt::Variant::date(dateSerial(2024, 1, 1) + 0.25)},
        {2958465, false, rt::Variant::date(dateSerial(9999, 12, 31))},
        {2958466, false, rt::Variant(2958466.0)},                      // past the last day: the number
        {-1, false, rt::Variant(-1.0)},
        {0.25, true, rt::Variant::date(0.25)},
        {0, true, rt::Variant::date(0.0)},
        {1, true, rt::Variant::date(dateSerial(1904, 1, 2))},
        {43830.5, true, rt::Variant::date(dateSerial(2024, 1, 1) + 0.5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellValue::fromSerial(c.serial, c.date1904), c.expected) << c.serial << (c.date1904 ? " (1904)" : "");
}

TEST(XlsxCellValue, DateFormats)
{
    // An empty code leaves the decision to the built-in id, and the ids 13, 23, 44 and 48 sit just
    // outside the date formats. With a code given, its letters decide once quoted, escaped,
    // bracketed, padding and fill characters are set aside.
    const struct {
        int id;
        const char* code;
        bool date;
    } cases[] = {
        {14, "", true},  {22, "", true},  {45, "", true},  {47, "", true},  {13, "", false}, {23, "", false},
        {44, "", false}, {48, "", false}, {0, "", false},  {2, "", false},
        {164, "yyyy-mm-dd", true},
        {164, "dd/mm/yyyy hh:mm", true},
        {164, "[h]:mm:ss", true},                 // elapsed hours: minutes and seconds outside the bracket
        {164, "[$-409]mmmm d, yyyy", true},
        {164, "[Red]0.00", false},
        {164, "0.00;[Red]-0.00", false},
        {164, "\"days: \"0", false},              // d inside quotes
        {164, "0\\d", false},                     // escaped d
        {164, "0_d", false},                      // padding of the width of d
        {164, "0*s", false},                      // fill character
        {164, "General", false},
        {164, "@", false},
        {164, "0.00E+00", false},
        {164, "#,##0 \"kg\"", false},
        {164, "h \"h\"", true},
        {14, "0.00", false},                      // a workbook's own code overrides the built-in format
    };
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellValue::isDateFormat(c.id, QString::fromUtf8(c.code)), c.date) << c.id << " " << c.code;
}

TEST(XlsxCellValue, ErrorTexts)
{
    // An error text that is not known, such as #WHAT?, gets 2015, the code of #VALUE!, so the cell
    // still reads as an error.
    const struct {
        const char* text;
        int code;
    } cases[] = {{"#NULL!", 2000}, {"#DIV/0!", 2007}, {"#VALUE!", 2015}, {"#REF!", 2023}, {"#NAME?", 2029},
                 {"#NUM!", 2036},  {"#N/A", 2042},    {"#SPILL!", 2045}, {"#CALC!", 2050}, {"#WHAT?", 2015}};
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellValue::errorCode(QString::fromUtf8(c.text)), c.code) << c.text;
}

TEST(XlsxCellValue, IsoDates)
{
    // The time becomes a fraction of the day: 06:00 is 0.25. A trailing Z is accepted and moves
    // nothing. Text that is no date, or a day that does not exist, gives a blank value and no
    // error.
    const struct {
        const char* text;
        rt::Variant expected;
    } cases[] = {
        {"2024-01-01", rt::Variant::date(dateSerial(2024, 1, 1))},
        {"2024-01-01T06:00:00", rt::Variant::date(dateSerial(2024, 1, 1) + 0.25)},
        {"2024-01-01T06:00:00Z", rt::Variant::date(dateSerial(2024, 1, 1) + 0.25)},
        {"2024-01-01T18:00:00.000", rt::Variant::date(dateSerial(2024, 1, 1) + 0.75)},
        {"12:00:00", rt::Variant::date(0.5)},
        {"2024-02-30", rt::Variant()},
        {"not a date", rt::Variant()},
        {"", rt::Variant()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellValue::fromIsoDate(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(XlsxCellValue, Escapes)
{
    // The text is gone through once, and what an escape produces is not looked at again: _x005F_
    // becomes an underscore, and the x0041_ after it stays as text. Hex digits count in either
    // case, and an incomplete or wrong escape is left as written.
    const struct {
        const char* text;
        const char16_t* expected;
    } cases[] = {
        {"a_x000D__x000A_b", u"a\r\nb"},
        {"_x005F_x0041_", u"_x0041_"},  // the escaped underscore keeps the rest as it is
        {"_x0041_", u"A"},
        {"_x00e9_t_x00E9_", u"\u00e9t\u00e9"},
        {"_x12G4_", u"_x12G4_"},
        {"_x004", u"_x004"},
        {"plain_text", u"plain_text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellValue::unescape(QString::fromUtf8(c.text)), QString::fromUtf16(c.expected)) << c.text;
}

TEST(XlsxCellValue, CellReferences)
{
    // Column and row are judged apart, with 0 for the part that is missing or out of range: XFE1
    // has no valid column but still row 1, while A1B has column 1 and no valid row. Dollar signs
    // and small letters are accepted.
    const struct {
        const char* ref;
        int column;
        int row;
    } cases[] = {{"A1", 1, 1},      {"Z9", 26, 9},        {"AA10", 27, 10}, {"XFD1048576", 16384, 1048576},
                 {"XFE1", 0, 1},    {"A1048577", 1, 0},   {"$B$2", 2, 2},   {"b3", 2, 3},
                 {"1", 0, 1},       {"A", 1, 0},          {"A1B", 1, 0},    {"", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(XlsxCellValue::columnOf(c.ref), c.column) << c.ref;
        EXPECT_EQ(XlsxCellValue::rowOf(c.ref), c.row) << c.ref;
    }
}

}  // namespace
