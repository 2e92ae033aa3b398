/*
 * Gives SQLite the scalar functions, operators and aggregates of the old engine, with its rules
 * for Null, conversion, rounding and errors. A scalar call reads its sqlite3_value arguments
 * through toNumber, toSerial, toText or toInt, works on doubles, 64-bit integers or QStrings, then
 * sets a result or an error on the context. Dates pass between calls as canonical text, written by
 * resultSerial and recognised by canonicalSerial, so + or Int can tell a date from a number;
 * inside a call they are serials, days with the time as the fraction. Aggregates keep their state
 * in memory SQLite holds per group.
 */
#include "platform/dao/JetFunctions.h"

#include "platform/dao/JetDate.h"
#include "platform/dao/JetFormat.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"

#include <QVector>
#include <sqlite3.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace dao {

namespace {

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// ---- Errors, with the old engine's texts -------------------------------------------------------------

void errMismatch(sqlite3_context* c)
{
    // The error helpers set the context's result and return nothing, so a void function can write
    // "return errMismatch(c);" and leave at once. The -1 lets SQLite measure the text up to its
    // terminator.
    sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
}
void errNull(sqlite3_context* c)
{
    sqlite3_result_error(c, "Invalid use of Null", -1);
}
void errOverflow(sqlite3_context* c)
{
    sqlite3_result_error(c, "Overflow", -1);
}
void errCall(sqlite3_context* c)
{
    sqlite3_result_error(c, "Invalid procedure call or argument", -1);
}
void errDivision(sqlite3_context* c)
{
    sqlite3_result_error(c, "Division by zero", -1);
}

// ---- Reading values ---------------------------------------------------------------------------------

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Reads the value as text without any number formatting. The text must be fetched before its size:
// sqlite3_value_text16 may convert the value to UTF-16, and the byte count belongs to that
// converted form. A Null gives an empty string.
QString rawText(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return QString::fromUtf16(static_cast<const char16_t*>(p), bytes / 2);
}

// A stored date is recognised by its canonical form alone.
std::optional<double> canonicalSerial(sqlite3_value* v)
{
    // The storage type and the length of 19 bytes are tested first, so numbers and texts of
    // another length never reach the parser. A text of any other length is not a stored date, even
    // if CDate could read it.
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 19)
        return std::nullopt;
    const auto* t = sqlite3_value_text(v);
    // The bytes are widened one by one into a stack buffer, which spares a QString for each value
    // examined.
    char16_t buf[19];
    for (int i = 0; i < 19; ++i)
        buf[i] = char16_t(t[i]);
    if (auto p = JetDate::fromCanonical(QStringView(buf, 19)))
        return JetDate::toSerial(*p);
    return std::nullopt;
}

// A number written in a text: the invariant form, else the locale's separators.
std::optional<double> numberFromText(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    if (auto n = rt::Locale::current().parseNumber(t))
        return *n;
    return std::nullopt;
}

// A converted number. toNumber fills d in each successful case; i holds a value only when isInt is
// true. Integers beyond 2^53 are exact in i but may be rounded in d, so code that must keep them
// exact tests isInt first.
struct Num {
    double d = 0;
    long long i = 0;
    bool isInt = false;
};

// A number as the old engine converts one: numbers as they are, numeric texts, stored dates as their
// serial. False for other texts and binary values.
bool toNumber(sqlite3_value* v, Num& n)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n.i = sqlite3_value_int64(v);
        n.d = double(n.i);
        n.isInt = true;
        return true;
    case SQLITE_FLOAT:
        n.d = sqlite3_value_double(v);
        n.isInt = false;
        return true;
    case SQLITE_TEXT: {
        // The stored date is tried before the plain number, so a date takes part in arithmetic as
        // its serial. Numbers read from text are marked as not integer, even "5", so results built
        // on them are doubles.
        if (auto s = canonicalSerial(v)) {
            n.d = *s;
            n.isInt = false;
            return true;
        }
        if (auto d = numberFromText(rawText(v))) {
            n.d = *d;
            n.isInt = false;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Only a day-month-year locale reads ambiguous dates day first; every other order is treated as
// month first.
JetDate::Order localeOrder()
{
    return rt::Locale::current().dateOrder == rt::Locale::DateOrder::DMY ? JetDate::Order::DayFirst
                                                                         : JetDate::Order::MonthFirst;
}

// A date as a serial: numbers are serials, texts are read as CDate reads them.
bool toSerial(sqlite3_value* v, double& serial)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        serial = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        // Canonical text is decoded directly, so a stored date never depends on the locale. Only
        // other texts go through JetDate::parse with the locale's day and month order.
        if (auto s = canonicalSerial(v)) {
            serial = *s;
            return true;
        }
        if (auto p = JetDate::parse(rawText(v), localeOrder())) {
            serial = JetDate::toSerial(*p);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// A value as text, as CStr writes it.
QString toText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return JetFormat::generalNumber(sqlite3_value_double(v));
    case SQLITE_NULL: return QString();
    default: return rawText(v);
    }
}

// Reads a count or a position, rounding halves to even: 2.5 gives 2 and 3.5 gives 4. Returns false
// and leaves out untouched when the value is not a number, which optionalInt relies on to keep its
// fallback.
bool toInt(sqlite3_value* v, long long& out)
{
    Num n;
    if (!toNumber(v, n))
        return false;
    if (n.isInt) {
        out = n.i;
        return true;
    }
    // Beyond any count a function takes: kept large, for the caller's range check to refuse.
    const double r = std::nearbyint(n.d);
    // Converting a double outside the range of long long is undefined, so the value is clamped
    // first. NaN goes to the negative end, where checks for a negative count refuse it.
    out = r > 4.0e18 ? 4000000000000000000LL : r < -4.0e18 || std::isnan(r) ? -4000000000000000000LL : (long long)r;
    return true;
}

// Symmetric range check, made before values are narrowed to int or multiplied, so neither step can
// overflow.
bool within(long long v, long long limit)
{
    return v >= -limit && v <= limit;
}

// ---- Writing results --------------------------------------------------------------------------------

void resultText(sqlite3_context* c, const QString& s)
{
    // QString counts UTF-16 units of two bytes and SQLite wants bytes. SQLITE_TRANSIENT makes
    // SQLite take its own copy, since the string is usually a temporary that dies on return.
    sqlite3_result_text16(c, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// Writes a date result as canonical text, the form the other functions recognise as a date. Years
// outside 100 to 9999 set the invalid call error instead. The returned bool tells whether a date
// was written; callers with nothing left to do discard it.
bool resultSerial(sqlite3_context* c, double serial)
{
    const JetDate::Parts p = JetDate::fromSerial(serial);
    if (p.year < 100 || p.year > 9999) {
        errCall(c);
        return false;
    }
    resultText(c, JetDate::toCanonical(p));
    return true;
}

// Whole numbers stay integers; others are doubles.
void resultNumber(sqlite3_context* c, double d)
{
    // Below 9.0e15, which is under 2^53, each whole double is exact and converts to an integer
    // without loss. Infinity equals its own trunc but fails the size test, so it stays a double.
    if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(c, (long long)d);
    else
        sqlite3_result_double(c, d);
}

// Rounds half to even, the rounding of CLng, CInt and Round.
double bankers(double d)
{
    // nearbyint follows the current floating point rounding mode, which is to nearest, ties to
    // even, unless the program changes it. So 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(d);
}

// ---- Date arithmetic on whole seconds -----------------------------------------------------------------

// Seconds since 1899-12-30 00:00 on a straight line (a serial's negative-day convention undone).
long long lineSeconds(double serial)
{
    // In a negative serial the fraction still counts forward from midnight: -1.25 is 06:00 on
    // 1899-12-29. Adding seconds to such a serial directly would move the time backwards. Here it
    // becomes -1 * 86400 + 21600 = -64800, where later is always larger.
    const JetDate::Parts p = JetDate::fromSerial(serial);
    return JetDate::dayNumber(p.year, p.month, p.day) * 86400LL + p.hour * 3600 + p.minute * 60 + p.second;
}

// The inverse of lineSeconds: splits a count of seconds into a calendar date and a time of day.
JetDate::Parts partsFromLine(long long secs)
{
    long long days = secs / 86400;
    long long rest = secs % 86400;
    // C++ division truncates toward zero, so before the epoch the remainder is negative. Borrowing
    // one day brings it into 0 to 86399: -64800 splits into day 0 and -64800, then becomes day -1
    // and 21600, which is 06:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    JetDate::Parts p;
    JetDate::civilFromDayNumber(days, p.year, p.month, p.day);
    p.hour = int(rest / 3600);
    p.minute = int(rest / 60 % 60);
    p.second = int(rest % 60);
    return p;
}

// Division rounded down rather than toward zero. floorDiv(-1, 3600) is -1 where plain division
// gives 0; without this the hours just before and just after the epoch would share the number 0,
// and DateDiff would miss the boundary between them.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The units of DateAdd, DateDiff and DatePart. None marks an unknown code, which these functions
// refuse before their switch.
enum class Interval { None, Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Translates an interval code, ignoring case and surrounding spaces. "m" is the month, so minutes
// are "n"; "y" is the day of the year, while the year itself is "yyyy". A Null code reads as empty
// text and so becomes None.
Interval intervalOf(sqlite3_value* v)
{
    const QString s = rawText(v).trimmed().toLower();
    if (s == u"yyyy") return Interval::Year;
    if (s == u"q") return Interval::Quarter;
    if (s == u"m") return Interval::Month;
    if (s == u"y") return Interval::DayOfYear;
    if (s == u"d") return Interval::Day;
    if (s == u"w") return Interval::Weekday;
    if (s == u"ww") return Interval::Week;
    if (s == u"h") return Interval::Hour;
    if (s == u"n") return Interval::Minute;
    if (s == u"s") return Interval::Second;
    return Interval::None;
}

// Reads an optional trailing argument. Leaving it out, passing Null or passing something that is
// not a number all give the fallback, without an error.
int optionalInt(int argc, sqlite3_value** argv, int index, int fallback)
{
    if (index >= argc || isNull(argv[index]))
        return fallback;
    long long v = fallback;
    toInt(argv[index], v);
    return int(v);
}

// ---- Functions --------------------------------------------------------------------------------------

bool truth(sqlite3_value* v, bool& out)
{
    // Null counts as false here, so IIf takes its third argument for a Null condition. CBool, CLng
    // and CInt refuse Null before they call this.
    if (isNull(v)) {
        out = false;
        return true;
    }
    Num n;
    // Numbers come first, so the text "0" is false and "2" is true. Only texts that do not read as
    // numbers are compared with the words True and False; anything else makes the caller report a
    // mismatch.
    if (!toNumber(v, n)) {
        const QString t = rawText(v).trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
        return false;
    }
    out = n.d != 0;
    return true;
}

void fnIIf(sqlite3_context* c, int, sqlite3_value** a)
{
    bool t = false;
    if (!truth(a[0], t))
        return errMismatch(c);
    // SQLite has evaluated both branches before this call, so an error in the branch that is not
    // chosen still fails the statement.
    sqlite3_result_value(c, t ? a[1] : a[2]);
}

void fnIsNull(sqlite3_context* c, int, sqlite3_value** a)
{
    sqlite3_result_int(c, isNull(a[0]) ? -1 : 0);
}

void fnNz(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // With a single argument the replacement for Null is an empty text, not 0. SQLITE_STATIC is
    // enough because the literal lives as long as the program.
    if (!isNull(a[0]))
        sqlite3_result_value(c, a[0]);
    else if (argc > 1)
        sqlite3_result_value(c, a[1]);
    else
        sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}

// Shared by CLng and CInt, which differ only in the range lo to hi. Rounding comes before the
// range check, so for CInt 32767.4 passes as 32767 while 32767.5 rounds to 32768 and overflows.
void convertInteger(sqlite3_context* c, sqlite3_value* v, long long lo, long long hi)
{
    if (isNull(v))
        return errNull(c);
    Num n;
    // A text that is not a number may still be "True" or "False", which convert to -1 and 0.
    if (!toNumber(v, n)) {
        bool b = false;
        if (!truth(v, b))
            return errMismatch(c);
        return sqlite3_result_int(c, b ? -1 : 0);
    }
    const double r = n.isInt ? double(n.i) : bankers(n.d);
    // Written as a negated "inside the range" so that NaN, for which every comparison is false,
    // also ends in the overflow error and never reaches the integer conversion.
    if (!(r >= double(lo) && r <= double(hi)))
        return errOverflow(c);
    sqlite3_result_int64(c, n.isInt ? n.i : (long long)r);
}

void fnCLng(sqlite3_context* c, int, sqlite3_value** a)
{
    convertInteger(c, a[0], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

void fnCInt(sqlite3_context* c, int, sqlite3_value** a)
{
    convertInteger(c, a[0], std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
}

void fnCDbl(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    sqlite3_result_double(c, n.d);
}

void fnCSng(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    // The trip through float drops the digits that single precision cannot hold; the result is
    // still stored as a double. 0.1 comes back as about 0.100000001490116.
    sqlite3_result_double(c, double(float(n.d)));
}

void fnCCur(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    // Keeps four decimals, rounding halves to even: 0.03125 becomes 312.5, then 312, then 0.0312.
    sqlite3_result_double(c, bankers(n.d * 10000.0) / 10000.0);
}

void fnCBool(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    bool b = false;
    if (!truth(a[0], b))
        return errMismatch(c);
    sqlite3_result_int(c, b ? -1 : 0);
}

void fnCStr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    // A stored date is text already, so it comes back in its canonical form and not in the
    // locale's date format.
    resultText(c, toText(a[0]));
}

void fnCDate(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    double s = 0;
    if (!toSerial(a[0], s))
        return errMismatch(c);
    resultSerial(c, s);
}

void fnDateValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    double s = 0;
    if (!toSerial(a[0], s))
        return errMismatch(c);
    // trunc and not floor, because the whole part of a negative serial names the day itself: -1.25
    // lies on day -1, and floor would give day -2.
    resultSerial(c, std::trunc(s));
}

void fnTimeValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    double s = 0;
    if (!toSerial(a[0], s))
        return errMismatch(c);
    // The fraction is the time of day for negative serials too, once its sign is dropped: -1.25
    // gives 0.25, which is 06:00 on day 0.
    resultSerial(c, std::fabs(s - std::trunc(s)));
}

// Int and Fix: a stored date keeps being a date (Int(Now()) is today at midnight).
void wholePart(sqlite3_context* c, sqlite3_value* v, bool floor)
{
    if (isNull(v))
        return sqlite3_result_null(c);
    // This test must come before toNumber, which would turn the date into a bare serial and lose
    // its type. Both Int and Fix use trunc here, since rounding a negative serial down would name
    // the day before.
    if (auto s = canonicalSerial(v))
        return void(resultSerial(c, std::trunc(*s)));
    Num n;
    if (!toNumber(v, n))
        return errMismatch(c);
    if (n.isInt)
        return sqlite3_result_int64(c, n.i);
    // Int and Fix differ only below zero: for -2.5 Int gives -3 and Fix gives -2.
    sqlite3_result_double(c, floor ? std::floor(n.d) : std::trunc(n.d));
}

void fnInt(sqlite3_context* c, int, sqlite3_value** a)
{
    wholePart(c, a[0], true);
}

void fnFix(sqlite3_context* c, int, sqlite3_value** a)
{
    wholePart(c, a[0], false);
}

void fnRound(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    long long places = 0;
    // A missing or Null number of places means 0.
    if (argc > 1 && !isNull(a[1]) && !toInt(a[1], places))
        return errMismatch(c);
    // 10^22 is the largest power of ten a double holds exactly, so the scale used below is exact
    // for each accepted number of places.
    if (places < 0 || places > 22)
        return errCall(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    if (n.isInt)
        return sqlite3_result_int64(c, n.i);
    const double scale = std::pow(10.0, double(places));
    // Round(0.125, 2) scales to 12.5, rounds to the even 12 and gives 0.12. For a huge value the
    // product can become infinite; such a number has no decimals to round and is returned as it
    // was.
    const double r = bankers(n.d * scale) / scale;
    sqlite3_result_double(c, std::isfinite(r) ? r : n.d);
}

void fnAbs(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    // The smallest 64-bit integer has no positive counterpart, and negating it would overflow. It
    // falls through and is returned as a double.
    if (n.isInt && n.i != std::numeric_limits<long long>::min())
        return sqlite3_result_int64(c, n.i < 0 ? -n.i : n.i);
    sqlite3_result_double(c, std::fabs(n.d));
}

void fnSgn(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    sqlite3_result_int(c, n.d > 0 ? 1 : n.d < 0 ? -1 : 0);
}

void fnVal(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return errNull(c);
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_double(c, sqlite3_value_double(a[0]));
    sqlite3_result_double(c, rt::Val(rawText(a[0])));
}

// ---- Dates ---------------------------------------------------------------------------------------------

// Reads the date argument: Null gives a Null result, anything unreadable a mismatch.
bool dateArg(sqlite3_context* c, sqlite3_value* v, double& serial)
{
    // Sets the context's result itself in both failing cases, so on false the caller must return
    // without setting another. Null is not an error here, unlike in CDate or DateValue.
    if (isNull(v)) {
        sqlite3_result_null(c);
        return false;
    }
    if (!toSerial(v, serial)) {
        errMismatch(c);
        return false;
    }
    return true;
}

// One template serves Year, Month, Day, Hour, Minute and Second. The pointer to member is a
// template argument, so each instance is a plain function that fits the Fn type and needs no user
// data from SQLite.
template <int JetDate::Parts::*Member>
void fnPart(sqlite3_context* c, int, sqlite3_value** a)
{
    double s = 0;
    if (!dateArg(c, a[0], s))
        return;
    sqlite3_result_int(c, JetDate::fromSerial(s).*Member);
}

void fnWeekday(sqlite3_context* c, int argc, sqlite3_value** a)
{
    double s = 0;
    if (!dateArg(c, a[0], s))
        return;
    const JetDate::Parts p = JetDate::fromSerial(s);
    sqlite3_result_int(c, JetDate::weekday(JetDate::dayNumber(p.year, p.month, p.day), optionalInt(argc, a, 1, 1)));
}

void fnNow(sqlite3_context* c, int, sqlite3_value**)
{
    // Goes out as canonical text like any other date, so Now() + 1 is recognised as date
    // arithmetic by fnAdd.
    resultSerial(c, rt::Now().serial);
}

void fnDate(sqlite3_context* c, int, sqlite3_value**)
{
    resultSerial(c, std::trunc(rt::Now().serial));
}

void fnTime(sqlite3_context* c, int, sqlite3_value**)
{
    const double s = rt::Now().serial;
    resultSerial(c, std::fabs(s - std::trunc(s)));
}

void fnDateSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    long long y = 0, m = 0, d = 0;
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2]))
        return errNull(c);
    if (!toInt(a[0], y) || !toInt(a[1], m) || !toInt(a[2], d))
        return errMismatch(c);
    // Years 0 to 99 are short forms and expanded to full years first. Negative years are not, and
    // they end in resultSerial's year check.
    if (y >= 0 && y < 100)
        y = JetDate::expandYear(int(y));
    // The limits are much wider than a calendar's months and days, so values such as month 13 go
    // on to dayNumber. They only keep the conversions to int in range, and they also refuse the
    // clamped values of toInt.
    if (!within(y, 100000) || !within(m, 1200000) || !within(d, 36500000))
        return errCall(c);
    resultSerial(c, double(JetDate::dayNumber(int(y), int(m), int(d))));
}

void fnTimeSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    long long h = 0, n = 0, s = 0;
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2]))
        return errNull(c);
    if (!toInt(a[0], h) || !toInt(a[1], n) || !toInt(a[2], s))
        return errMismatch(c);
    if (!within(h, 10000000) || !within(n, 10000000) || !within(s, 1000000000))
        return errCall(c);
    // The parts are added up as seconds and may carry or be negative. TimeSerial(0, 90, 0) is 5400
    // seconds, 01:30; TimeSerial(0, -30, 0) is -1800, which partsFromLine turns into 23:30 on
    // 1899-12-29.
    const JetDate::Parts p = partsFromLine(h * 3600 + n * 60 + s);
    resultSerial(c, JetDate::toSerial(p));
}

void fnDateAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    const Interval iv = intervalOf(a[0]);
    if (iv == Interval::None)
        return errCall(c);
    // A Null count is an error while a Null date, read below by dateArg, gives a Null result. An
    // unknown interval is reported before either is looked at.
    if (isNull(a[1]))
        return errNull(c);
    Num n;
    if (!toNumber(a[1], n))
        return errMismatch(c);
    const double count = n.isInt ? double(n.i) : bankers(n.d);
    // Refuses NaN as well as counts that are too large. Within 4.0e9 even the largest product,
    // weeks in seconds, is about 2.4e15 and fits a 64-bit integer.
    if (!(std::fabs(count) <= 4.0e9))
        return errCall(c);
    const long long k = (long long)count;
    double s = 0;
    if (!dateArg(c, a[2], s))
        return;
    const JetDate::Parts p = JetDate::fromSerial(s);
    long long line = lineSeconds(s);
    switch (iv) {
    // Months, quarters and years have no fixed length, so they are added to the calendar parts.
    // The other units are a fixed number of seconds and move along the straight line.
    case Interval::Year: return void(resultSerial(c, JetDate::toSerial(JetDate::addMonths(p, k * 12))));
    case Interval::Quarter: return void(resultSerial(c, JetDate::toSerial(JetDate::addMonths(p, k * 3))));
    case Interval::Month: return void(resultSerial(c, JetDate::toSerial(JetDate::addMonths(p, k))));
    case Interval::DayOfYear:
    case Interval::Day:
    // "y", "d" and "w" all add single days; only "ww" adds weeks.
    case Interval::Weekday: line += k * 86400; break;
    case Interval::Week: line += k * 7 * 86400; break;
    case Interval::Hour: line += k * 3600; break;
    case Interval::Minute: line += k * 60; break;
    case Interval::Second: line += k; break;
    case Interval::None: break;
    }
    resultSerial(c, JetDate::toSerial(partsFromLine(line)));
}

void fnDateDiff(sqlite3_context* c, int argc, sqlite3_value** a)
{
    const Interval iv = intervalOf(a[0]);
    if (iv == Interval::None)
        return errCall(c);
    double s1 = 0, s2 = 0;
    if (!dateArg(c, a[1], s1) || !dateArg(c, a[2], s2))
        return;
    const int fdow = optionalInt(argc, a, 3, 1);
    const JetDate::Parts p1 = JetDate::fromSerial(s1), p2 = JetDate::fromSerial(s2);
    const long long d1 = JetDate::dayNumber(p1.year, p1.month, p1.day);
    const long long d2 = JetDate::dayNumber(p2.year, p2.month, p2.day);
    const long long l1 = lineSeconds(s1), l2 = lineSeconds(s2);
    long long r = 0;
    switch (iv) {
    // Years, quarters and months count the boundaries crossed, not elapsed time. From 31 December
    // 2023 to 1 January 2024 the quarter numbers are 2023 * 4 + 3 = 8095 and 2024 * 4 + 0 = 8096,
    // so the result is 1, as it is for years and months.
    case Interval::Year: r = p2.year - p1.year; break;
    case Interval::Quarter: r = (p2.year * 4LL + (p2.month - 1) / 3) - (p1.year * 4LL + (p1.month - 1) / 3); break;
    case Interval::Month: r = (p2.year * 12LL + p2.month) - (p1.year * 12LL + p1.month); break;
    case Interval::DayOfYear:
    case Interval::Day: r = d2 - d1; break;
    // "w" counts whole periods of seven days between the two dates, so six days give 0 whatever
    // weekdays they fall on.
    case Interval::Weekday: r = (d2 - d1) / 7; break;
    case Interval::Week: {
        // Both dates are moved back to the start of their week, so the difference is a multiple of
        // 7. With d1 on the last day of a week and d2 the day after, d1 moves back 6 days and d2
        // none: 7 / 7 = 1, where "w" gives 0.
        const long long w1 = d1 - (JetDate::weekday(d1, fdow) - 1);
        const long long w2 = d2 - (JetDate::weekday(d2, fdow) - 1);
        r = (w2 - w1) / 7;
        break;
    }
    // Counts full hours passed on the clock: 10:59 to 11:01 is 1. Rounding down keeps this right
    // for dates before the epoch, whose seconds are negative.
    case Interval::Hour: r = floorDiv(l2, 3600) - floorDiv(l1, 3600); break;
    case Interval::Minute: r = floorDiv(l2, 60) - floorDiv(l1, 60); break;
    case Interval::Second: r = l2 - l1; break;
    case Interval::None: break;
    }
    sqlite3_result_int64(c, r);
}

void fnDatePart(sqlite3_context* c, int argc, sqlite3_value** a)
{
    const Interval iv = intervalOf(a[0]);
    if (iv == Interval::None)
        return errCall(c);
    double s = 0;
    if (!dateArg(c, a[1], s))
        return;
    const int fdow = optionalInt(argc, a, 2, 1);
    const int fwoy = optionalInt(argc, a, 3, 1);
    const JetDate::Parts p = JetDate::fromSerial(s);
    const long long day = JetDate::dayNumber(p.year, p.month, p.day);
    long long r = 0;
    switch (iv) {
    case Interval::Year: r = p.year; break;
    case Interval::Quarter: r = (p.month - 1) / 3 + 1; break;
    case Interval::Month: r = p.month; break;
    // Counted from 1: for 1 February the difference to 1 January is 31, so the result is 32.
    case Interval::DayOfYear: r = day - JetDate::dayNumber(p.year, 1, 1) + 1; break;
    case Interval::Day: r = p.day; break;
    case Interval::Weekday: r = JetDate::weekday(day, fdow); break;
    case Interval::Week: r = JetDate::weekOfYear(day, fdow, fwoy); break;
    case Interval::Hour: r = p.hour; break;
    case Interval::Minute: r = p.minute; break;
    case Interval::Second: r = p.second; break;
    case Interval::None: break;
    }
    sqlite3_result_int64(c, r);
}

void fnFormat(sqlite3_context* c, int argc, sqlite3_value** a)
{
    const QString fmt = argc > 1 && !isNull(a[1]) ? rawText(a[1]) : QString();
    const int fdow = optionalInt(argc, a, 2, 1);
    const int fwoy = optionalInt(argc, a, 3, 1);
    sqlite3_value* v = a[0];
    if (isNull(v)) {
        // Null is handled before any type test: it gives text only when the format has a section
        // for it.
        if (auto s = JetFormat::nullSection(fmt))
            return resultText(c, *s);
        return sqlite3_result_null(c);
    }
    const bool dateFormat = JetFormat::isDateFormat(fmt);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT) {
        // A stored date comes before the text formats. With a number format its serial is
        // formatted, just as if the number had been passed.
        if (auto s = canonicalSerial(v))
            return resultText(c, fmt.isEmpty() || dateFormat ? JetFormat::formatDate(*s, fmt, fdow, fwoy)
                                                             : JetFormat::formatNumber(*s, fmt));
        const QString text = rawText(v);
        // From here each step is a fallback for the one before: a text format, no format, a date
        // format, then a number format. A text that cannot be read as the format needs is returned
        // unchanged, not refused.
        if (auto t = JetFormat::formatText(text, fmt); t && !fmt.isEmpty())
            return resultText(c, *t);
        if (fmt.isEmpty())
            return resultText(c, text);
        if (dateFormat) {
            double s = 0;
            if (toSerial(v, s))
                return resultText(c, JetFormat::formatDate(s, fmt, fdow, fwoy));
            return resultText(c, text);
        }
        if (auto d = numberFromText(text))
            return resultText(c, JetFormat::formatNumber(*d, fmt));
        return resultText(c, text);
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        // Written straight from the 64-bit integer, since the double d would lose digits beyond
        // 2^53.
        if (type == SQLITE_INTEGER && fmt.isEmpty())
            return resultText(c, QString::number(sqlite3_value_int64(v)));
        return resultText(c, dateFormat ? JetFormat::formatDate(d, fmt, fdow, fwoy) : JetFormat::formatNumber(d, fmt));
    }
    resultText(c, rawText(v));
}

// ---- Texts ---------------------------------------------------------------------------------------------

bool lengthArg(sqlite3_context* c, sqlite3_value* v, long long& n)
{
    // Reads a length or position for the text functions. Like dateArg it sets the error itself, so
    // the caller only returns. Zero is allowed; functions that count positions from 1 check that
    // themselves.
    if (isNull(v)) {
        errNull(c);
        return false;
    }
    if (!toInt(v, n)) {
        errMismatch(c);
        return false;
    }
    if (n < 0) {
        errCall(c);
        return false;
    }
    return true;
}

void fnLeft(sqlite3_context* c, int, sqlite3_value** a)
{
    long long n = 0;
    if (!lengthArg(c, a[1], n))
        return;
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    // The length is checked before the text, so a bad length is an error even for a Null text.
    // Capping it at 2^30 keeps the conversion to qsizetype in range where that type has 32 bits; a
    // length beyond the text gives the whole text.
    resultText(c, toText(a[0]).left(qsizetype(std::min<long long>(n, 1LL << 30))));
}

void fnRight(sqlite3_context* c, int, sqlite3_value** a)
{
    long long n = 0;
    if (!lengthArg(c, a[1], n))
        return;
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    resultText(c, toText(a[0]).right(qsizetype(std::min<long long>(n, 1LL << 30))));
}

void fnMid(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // A len of -1 means "to the end". It can only come from a missing or Null third argument,
    // because lengthArg refuses negative lengths.
    long long start = 0, len = -1;
    if (!lengthArg(c, a[1], start))
        return;
    if (start < 1)
        return errCall(c);
    if (argc > 2 && !isNull(a[2]) && !lengthArg(c, a[2], len))
        return;
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    const QString s = toText(a[0]);
    if (start > s.size())
        return resultText(c, QString());
    // SQL positions start at 1 and QString's at 0: Mid("abcde", 2, 3) takes three characters from
    // index 1, "bcd".
    resultText(c, s.mid(qsizetype(start - 1), len < 0 ? -1 : qsizetype(std::min<long long>(len, 1LL << 30))));
}

void fnLen(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    sqlite3_result_int64(c, toText(a[0]).size());
}

void fnInStr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // The start position is the first argument, not the last, so with three or four arguments the
    // texts move one place along and i points at the first of them.
    long long start = 1;
    int i = 0;
    if (argc >= 3) {
        if (!lengthArg(c, a[0], start))
            return;
        if (start < 1)
            return errCall(c);
        i = 1;
    }
    // The comparison ignores case unless the fourth argument is 0.
    const bool binary = argc == 4 && optionalInt(argc, a, 3, 1) == 0;
    if (isNull(a[i]) || isNull(a[i + 1]))
        return sqlite3_result_null(c);
    const QString s = toText(a[i]);
    const QString find = toText(a[i + 1]);
    // This test comes before the one for an empty search text, so searching an empty text gives 0
    // even for "". Otherwise an empty search text is found at the start position.
    if (start > s.size())
        return sqlite3_result_int(c, 0);
    if (find.isEmpty())
        return sqlite3_result_int64(c, start);
    // The position found counts from the beginning of the text, not from start: InStr(3, "abcb",
    // "b") searches from index 2, finds index 3 and returns 4.
    const qsizetype at = s.indexOf(find, qsizetype(start - 1), binary ? Qt::CaseSensitive : Qt::CaseInsensitive);
    sqlite3_result_int64(c, at < 0 ? 0 : at + 1);
}

void fnUCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    resultText(c, toText(a[0]).toUpper());
}

void fnLCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    resultText(c, toText(a[0]).toLower());
}

void trimSpaces(sqlite3_context* c, sqlite3_value* v, bool left, bool right)
{
    if (isNull(v))
        return sqlite3_result_null(c);
    const QString s = toText(v);
    qsizetype b = 0, e = s.size();
    // Only the ordinary space is removed; tabs, line breaks and non-breaking spaces stay. The
    // tests of b against e stop both loops on a text of nothing but spaces, which gives "".
    while (left && b < e && s[b] == u' ')
        ++b;
    while (right && e > b && s[e - 1] == u' ')
        --e;
    resultText(c, s.mid(b, e - b));
}

void fnTrim(sqlite3_context* c, int, sqlite3_value** a)
{
    trimSpaces(c, a[0], true, true);
}
void fnLTrim(sqlite3_context* c, int, sqlite3_value** a)
{
    trimSpaces(c, a[0], true, false);
}
void fnRTrim(sqlite3_context* c, int, sqlite3_value** a)
{
    trimSpaces(c, a[0], false, true);
}

void fnSpace(sqlite3_context* c, int, sqlite3_value** a)
{
    long long n = 0;
    if (!lengthArg(c, a[0], n))
        return;
    // Refuses more than 16,777,216 characters before anything is allocated.
    if (n > 1 << 24)
        return errCall(c);
    resultText(c, QString(qsizetype(n), u' '));
}

// ---- Operators the rewriter hands over ---------------------------------------------------------------

// &: Null counts as "", the result is Null only when every operand is.
void fnConcat(sqlite3_context* c, int argc, sqlite3_value** a)
{
    QString s;
    // Tells "all operands Null" from "all operands empty": both leave s empty, but only the first
    // gives Null.
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (isNull(a[i]))
            continue;
        any = true;
        s += toText(a[i]);
    }
    if (!any)
        return sqlite3_result_null(c);
    resultText(c, s);
}

// Operand of + or -: a number, a date (a stored date text), or some other text.
struct Operand {
    // kind tells which member holds the value: num for Number, serial for Date. For Text neither
    // is filled until the caller runs textNumber, which fills num and leaves kind as Text.
    enum Kind { Number, Date, Text } kind = Number;
    Num num;
    double serial = 0;
};

bool operand(sqlite3_value* v, Operand& o)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        o.kind = Operand::Number;
        return toNumber(v, o.num);
    case SQLITE_TEXT:
        if (auto s = canonicalSerial(v)) {
            o.kind = Operand::Date;
            o.serial = *s;
        } else {
            o.kind = Operand::Text;
        }
        return true;
    default:
        return false;
    }
}

void addNumbers(sqlite3_context* c, const Num& x, const Num& y, bool add)
{
    // Two integers stay an integer as long as the exact result fits in 64 bits. On overflow the
    // calculation is repeated in doubles, giving an approximate value and no error.
    if (x.isInt && y.isInt) {
        long long r = 0;
        if (!(add ? __builtin_add_overflow(x.i, y.i, &r) : __builtin_sub_overflow(x.i, y.i, &r)))
            return sqlite3_result_int64(c, r);
    }
    sqlite3_result_double(c, add ? x.d + y.d : x.d - y.d);
}

// A text operand taken as a number; false when it does not read as one.
bool textNumber(sqlite3_value* v, Num& n)
{
    if (auto d = numberFromText(rawText(v))) {
        n.d = *d;
        n.isInt = false;
        return true;
    }
    return false;
}

// +: numbers add, texts join, a date plus a number of days is a date.
void fnAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    Operand x, y;
    if (!operand(a[0], x) || !operand(a[1], y))
        return errMismatch(c);
    // Two texts join even when both look like numbers: "1" + "2" is "12". This must come before
    // the conversions below, which would add them. One text beside a number is converted: "5" + 1
    // is 6.
    if (x.kind == Operand::Text && y.kind == Operand::Text)
        return resultText(c, rawText(a[0]) + rawText(a[1]));
    if (x.kind == Operand::Text && !textNumber(a[0], x.num))
        return errMismatch(c);
    if (y.kind == Operand::Text && !textNumber(a[1], y.num))
        return errMismatch(c);
    // One date is enough to make the result a date; the other operand counts as days, with its
    // fraction as time of day.
    if (x.kind == Operand::Date || y.kind == Operand::Date) {
        const double sx = x.kind == Operand::Date ? x.serial : x.num.d;
        const double sy = y.kind == Operand::Date ? y.serial : y.num.d;
        return void(resultSerial(c, sx + sy));
    }
    addNumbers(c, x.num, y.num, true);
}

// -: a date less a date is a number of days; a date less a number is a date.
void fnSub(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    Operand x, y;
    if (!operand(a[0], x) || !operand(a[1], y))
        return errMismatch(c);
    // Unlike +, subtraction has no meaning for two texts, so each text operand must read as a
    // number.
    if (x.kind == Operand::Text && !textNumber(a[0], x.num))
        return errMismatch(c);
    if (y.kind == Operand::Text && !textNumber(a[1], y.num))
        return errMismatch(c);
    // The order of these cases matters: date less date is tested first and gives days, date less
    // number stays a date, and number less date is a plain number.
    if (x.kind == Operand::Date && y.kind == Operand::Date)
        return resultNumber(c, x.serial - y.serial);
    if (x.kind == Operand::Date)
        return void(resultSerial(c, x.serial - y.num.d));
    if (y.kind == Operand::Date)
        return resultNumber(c, x.num.d - y.serial);
    addNumbers(c, x.num, y.num, false);
}

// Mod and \ round both operands to whole numbers (half to even) first.
bool wholeOperands(sqlite3_context* c, sqlite3_value** a, long long& x, long long& y)
{
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return false;
    }
    Num nx, ny;
    if (!toNumber(a[0], nx) || !toNumber(a[1], ny)) {
        errMismatch(c);
        return false;
    }
    const double dx = nx.isInt ? double(nx.i) : bankers(nx.d);
    const double dy = ny.isInt ? double(ny.i) : bankers(ny.d);
    // 9.2e18 lies just below 2^63, so each double that passes converts to long long without
    // overflow. The negated comparison refuses NaN too.
    if (!(std::fabs(dx) <= 9.2e18) || !(std::fabs(dy) <= 9.2e18)) {
        errOverflow(c);
        return false;
    }
    x = nx.isInt ? nx.i : (long long)dx;
    y = ny.isInt ? ny.i : (long long)dy;
    // Tested after rounding, so a divisor of 0.5 becomes 0 and is reported as a division by zero.
    if (y == 0) {
        errDivision(c);
        return false;
    }
    return true;
}

void fnMod(sqlite3_context* c, int, sqlite3_value** a)
{
    long long x = 0, y = 0;
    if (!wholeOperands(c, a, x, y))
        return;
    // The remainder takes the sign of the left operand: -7 Mod 3 is -1. Since both sides are
    // rounded first, 5.5 Mod 4 is 6 Mod 4 = 2.
    sqlite3_result_int64(c, y == -1 ? 0 : x % y);
}

void fnIntDiv(sqlite3_context* c, int, sqlite3_value** a)
{
    long long x = 0, y = 0;
    if (!wholeOperands(c, a, x, y))
        return;
    if (y == -1 && x == std::numeric_limits<long long>::min())
        return errOverflow(c);
    sqlite3_result_int64(c, x / y);
}

void fnPow(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    Num x, y;
    if (!toNumber(a[0], x) || !toNumber(a[1], y))
        return errMismatch(c);
    const double r = std::pow(x.d, y.d);
    // pow gives NaN for a negative base with a fractional exponent, reported as an invalid call.
    // An infinite result, from a value too large or from zero raised to a negative power, is
    // reported as an overflow.
    if (std::isnan(r))
        return errCall(c);
    if (std::isinf(r))
        return errOverflow(c);
    sqlite3_result_double(c, r);
}

// ---- Like ---------------------------------------------------------------------------------------------

struct LikeElem {
    // One element of a compiled Like pattern. ch is used by Char alone and holds the case-folded
    // character; ranges and negate belong to Set.
    enum Type { Star, Any, Digit, Char, Set } type;
    QChar ch;
    QVector<QPair<QChar, QChar>> ranges;
    bool negate = false;
};

bool compileLike(const QString& p, QVector<LikeElem>& out)
{
    for (int i = 0; i < p.size(); ++i) {
        const QChar ch = p[i];
        if (ch == u'*') {
            // A run of stars matches the same texts as one star, so only the first is kept.
            if (out.isEmpty() || out.back().type != LikeElem::Star)
                out.push_back({LikeElem::Star, {}, {}});
        } else if (ch == u'?') {
            out.push_back({LikeElem::Any, {}, {}});
        } else if (ch == u'#') {
            out.push_back({LikeElem::Digit, {}, {}});
        } else if (ch == u'[') {
            // The set ends at the first "]" after the bracket. An unclosed "[" makes the whole
            // pattern invalid. Within a set *, ? and # are ordinary characters, so "[*]" matches a
            // star.
            const int close = int(p.indexOf(u']', i + 1));
            if (close < 0)
                return false;
            LikeElem e{LikeElem::Set, {}, {}};
            int j = i + 1;
            // "!" negates only when something follows it before the bracket, so "[!]" matches an
            // exclamation mark itself.
            if (j < close && p[j] == u'!' && close > j + 1) {
                e.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
                // A dash makes a range only with a character on both sides: "[a-c]" is one range,
                // while in "[a-]" both characters stand for themselves. A single character is
                // stored as a range from itself to itself.
                if (j + 2 < close && p[j + 1] == u'-') {
                    e.ranges.push_back({p[j], p[j + 2]});
                    j += 2;
                } else {
                    e.ranges.push_back({p[j], p[j]});
                }
            }
            out.push_back(e);
            i = close;
        } else {
            out.push_back({LikeElem::Char, ch.toCaseFolded(), {}});
        }
    }
    return true;
}

bool inRange(QChar c, QChar lo, QChar hi)
{
    // Compares UTF-16 code values, not the locale's sort order.
    return c >= lo && c <= hi;
}

bool matchOne(const LikeElem& e, QChar c)
{
    switch (e.type) {
    case LikeElem::Any: return true;
    // isDigit accepts the decimal digits of any script, not just 0 to 9.
    case LikeElem::Digit: return c.isDigit();
    case LikeElem::Char: return c.toCaseFolded() == e.ch;
    case LikeElem::Set: {
        bool hit = false;
        // Ignores case by trying the character as it is, in lower case and in upper case. Negation
        // is applied once after the loop, so "[!a]" refuses "A" as well.
        for (const auto& r : e.ranges)
            if (inRange(c, r.first, r.second) || inRange(c.toLower(), r.first, r.second) ||
                inRange(c.toUpper(), r.first, r.second)) {
                hit = true;
                break;
            }
        return hit != e.negate;
    }
    // likeMatch handles stars before it calls this function; a star stands for a run and not for
    // one character.
    case LikeElem::Star: return false;
    }
    return false;
}

bool likeMatch(const QString& s, const QVector<LikeElem>& p)
{
    // Matches without recursion. starP is the last star met, or -1, and starS the text position up
    // to which that star has taken characters. On a mismatch the star takes one more and matching
    // resumes behind it. For "aab" and "*ab" the second "a" fails against "b", so the star takes
    // the first "a" and "ab" then matches. Going back to the last star is enough, because an
    // earlier one could not reach anything more.
    int si = 0, pi = 0, starP = -1, starS = 0;
    const int n = int(s.size()), m = int(p.size());
    while (si < n) {
        if (pi < m && p[pi].type == LikeElem::Star) {
            starP = pi++;
            starS = si;
        } else if (pi < m && matchOne(p[pi], s[si])) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over match nothing, while any other remaining element means
    // no match.
    while (pi < m && p[pi].type == LikeElem::Star)
        ++pi;
    return pi == m;
}

void fnLike(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    QVector<LikeElem> pattern;
    if (!compileLike(toText(a[1]), pattern))
        return sqlite3_result_error(c, "Invalid pattern string.", -1);
    sqlite3_result_int(c, likeMatch(toText(a[0]), pattern) ? -1 : 0);
}

// ---- Aggregates -----------------------------------------------------------------------------------------

struct PickState {
    // State of First and Last. SQLite hands it over zeroed, so value starts as null and seen as
    // false. The value is a duplicate owned by this state until pickFinal frees it.
    sqlite3_value* value;
    bool seen;
};

void firstStep(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(c, sizeof(PickState)));
    // The first row decides even when its value is Null, since seen is set whatever the value is.
    // A null state means SQLite ran out of memory.
    if (!st || st->seen)
        return;
    // The argument is valid only during this call, so keeping it needs a duplicate.
    st->value = sqlite3_value_dup(a[0]);
    st->seen = true;
}

void lastStep(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(c, sizeof(PickState)));
    if (!st)
        return;
    // Frees the previous row's copy before taking the new one, so at most one is held. On the
    // first row the pointer is null, which sqlite3_value_free accepts.
    sqlite3_value_free(st->value);
    st->value = sqlite3_value_dup(a[0]);
    st->seen = true;
}

void pickFinal(sqlite3_context* c)
{
    // A size of 0 asks for existing state without creating any, so a group without rows yields
    // null here and a Null result.
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(c, 0));
    if (!st || !st->seen)
        return sqlite3_result_null(c);
    // The result is copied by SQLite, so the duplicate can be freed right after; this order must
    // not be swapped.
    sqlite3_result_value(c, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

// Welford's running mean and sum of squared deviations; Null rows are left out.
struct SpreadState {
    long long n;
    double mean;
    double m2;
};

void spreadStep(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return;
    auto* st = static_cast<SpreadState*>(sqlite3_aggregate_context(c, sizeof(SpreadState)));
    if (!st)
        return;
    Num n;
    if (!toNumber(a[0], n))
        return errMismatch(c);
    // For the values 2 and 4 the mean goes from 2 to 3; the second step has delta 2 and adds 2 *
    // (4 - 3), so m2 is 2. The last factor must use the mean already updated, while delta uses the
    // old one.
    ++st->n;
    const double delta = n.d - st->mean;
    st->mean += delta / double(st->n);
    st->m2 += delta * (n.d - st->mean);
}

// Finishes the four spread aggregates from the same running state: Population divides by n instead
// of n - 1, and Root takes the square root. With m2 = 2 and n = 2, Var is 2 and VarP is 1.
template <bool Population, bool Root>
void spreadFinal(sqlite3_context* c)
{
    auto* st = static_cast<SpreadState*>(sqlite3_aggregate_context(c, 0));
    // A sample needs two values, since n - 1 would be 0 for one; a population needs one. With
    // fewer the result is Null.
    const long long need = Population ? 1 : 2;
    if (!st || st->n < need)
        return sqlite3_result_null(c);
    const double var = st->m2 / double(Population ? st->n : st->n - 1);
    sqlite3_result_double(c, Root ? std::sqrt(var) : var);
}

// One row of the registration table; args is the exact argument count, or -1 for any number.
struct Scalar {
    const char* name;
    int args;
    Fn fn;
    bool pure;  // same result for the same arguments (the clock functions are not)
};

// A function with optional arguments has one row per accepted count, and SQLite refuses the other
// counts before the call. The functions index their arguments relying on this, so a new row must
// not allow fewer than its function reads unconditionally.
const Scalar kScalars[] = {
    {"IIf", 3, fnIIf, true},
    {"IsNull", 1, fnIsNull, true},
    {"Nz", 1, fnNz, true},
    {"Nz", 2, fnNz, true},
    {"CLng", 1, fnCLng, true},
    {"CInt", 1, fnCInt, true},
    {"CDbl", 1, fnCDbl, true},
    {"CSng", 1, fnCSng, true},
    {"CCur", 1, fnCCur, true},
    {"CBool", 1, fnCBool, true},
    {"CStr", 1, fnCStr, true},
    {"CDate", 1, fnCDate, true},
    {"CVDate", 1, fnCDate, true},
    {"DateValue", 1, fnDateValue, true},
    {"TimeValue", 1, fnTimeValue, true},
    {"Int", 1, fnInt, true},
    {"Fix", 1, fnFix, true},
    {"Round", 1, fnRound, true},
    {"Round", 2, fnRound, true},
    {"Abs", 1, fnAbs, true},
    {"Sgn", 1, fnSgn, true},
    {"Val", 1, fnVal, true},
    {"Year", 1, fnPart<&JetDate::Parts::year>, true},
    {"Month", 1, fnPart<&JetDate::Parts::month>, true},
    {"Day", 1, fnPart<&JetDate::Parts::day>, true},
    {"Hour", 1, fnPart<&JetDate::Parts::hour>, true},
    {"Minute", 1, fnPart<&JetDate::Parts::minute>, true},
    {"Second", 1, fnPart<&JetDate::Parts::second>, true},
    {"Weekday", 1, fnWeekday, true},
    {"Weekday", 2, fnWeekday, true},
    {"Now", 0, fnNow, false},
    {"Date", 0, fnDate, false},
    {"Time", 0, fnTime, false},
    {"DateSerial", 3, fnDateSerial, true},
    {"TimeSerial", 3, fnTimeSerial, true},
    {"DateAdd", 3, fnDateAdd, true},
    {"DateDiff", 3, fnDateDiff, true},
    {"DateDiff", 4, fnDateDiff, true},
    {"DateDiff", 5, fnDateDiff, true},
    {"DatePart", 2, fnDatePart, true},
    {"DatePart", 3, fnDatePart, true},
    {"DatePart", 4, fnDatePart, true},
    {"Format", 1, fnFormat, true},
    {"Format", 2, fnFormat, true},
    {"Format", 3, fnFormat, true},
    {"Format", 4, fnFormat, true},
    {"Left", 2, fnLeft, true},
    {"Right", 2, fnRight, true},
    {"Mid", 2, fnMid, true},
    {"Mid", 3, fnMid, true},
    {"Len", 1, fnLen, true},
    {"InStr", 2, fnInStr, true},
    {"InStr", 3, fnInStr, true},
    {"InStr", 4, fnInStr, true},
    {"UCase", 1, fnUCase, true},
    {"LCase", 1, fnLCase, true},
    {"Trim", 1, fnTrim, true},
    {"LTrim", 1, fnLTrim, true},
    {"RTrim", 1, fnRTrim, true},
    {"Space", 1, fnSpace, true},
    {"JetConcat", -1, fnConcat, true},
    {"JetAdd", 2, fnAdd, true},
    {"JetSub", 2, fnSub, true},
    {"JetMod", 2, fnMod, true},
    {"JetIntDiv", 2, fnIntDiv, true},
    {"JetPow", 2, fnPow, true},
    {"JetLike", 2, fnLike, true},
};

}  // namespace

void JetFunctions::registerAll(sqlite3* db)
{
    // SQLite compares function names without case, so a row such as Abs or Round replaces the
    // built-in function with the same argument count on this connection. The deterministic flag
    // lets SQLite evaluate a call with constant arguments once; Now, Date and Time go without it.
    for (const Scalar& f : kScalars)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.pure ? SQLITE_DETERMINISTIC : 0), nullptr,
                                   f.fn, nullptr, nullptr, nullptr);
    // Aggregates pass a step and a final function instead of a scalar one. First and Last differ
    // only in the step and share pickFinal.
    sqlite3_create_function_v2(db, "First", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, pickFinal, nullptr);
    sqlite3_create_function_v2(db, "Last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, pickFinal, nullptr);
    sqlite3_create_function_v2(db, "StDev", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<false, true>,
                               nullptr);
    sqlite3_create_function_v2(db, "StDevP", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<true, true>,
                               nullptr);
    sqlite3_create_function_v2(db, "Var", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<false, false>,
                               nullptr);
    sqlite3_create_function_v2(db, "VarP", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<true, false>,
                               nullptr);
}

}  // namespace dao
