/*
 * Turns numbers and dates into text and back by the separators, orders and patterns held in a
 * Locale, and keeps the one current Locale of the process. Numbers are brought to a plain form
 * with a point before the standard conversion reads them, and formatting goes the other way by
 * swapping in the locale's decimal separator. Date text is split into tokens, the time is taken
 * out first, and what remains is read as a date; the result is a serial, whole days from 30
 * December 1899 plus the time as a fraction of a day. Date output walks a pattern letter by
 * letter. Parsing gives no value for text it can't read in full, and a date without a year takes
 * it from the HostServices clock.
 */
#include "platform/runtime/Locale.h"

#include "platform/runtime/HostServices.h"
#include <QDate>
#include <QVector>
#include <charconv>
#include <cmath>

namespace rt {

namespace {

// The locale is created on the first call. Assignments go into this same object, so a reference
// got from current() earlier stays valid and shows the new settings.
Locale& storage()
{
    static Locale locale = Locale::englishUK();
    return locale;
}

// Lower case, because monthFromName lowers the word before comparing. The position gives the month
// number, less one.
const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};
// The spelling used for output. formatPattern takes names from here whatever the locale, so dates
// in the German patterns also carry English month and day names.
const char* const kMonthTitles[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
// Monday comes first to agree with QDate::dayOfWeek(), which counts 1 for Monday to 7 for Sunday;
// formatPattern indexes kDayTitles, in the same order, by that number less one.
const char* const kDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
const char* const kDayTitles[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// 1..12 for an English month name or its abbreviation ("Jan", "Sept"), 0 otherwise.
int monthFromName(const QString& word)
{
    const QString w = word.toLower();
    // Three letters are the least that tell the months apart: "ma" would fit March and May, "ju"
    // June and July.
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QString full = QLatin1String(kMonths[i]);
        if (full.startsWith(w))
            return i + 1;
    }
    return 0;
}

// parseDate accepts a weekday name and then ignores it; the name is not compared with the day the
// date falls on.
bool isWeekdayName(const QString& word)
{
    const QString w = word.toLower();
    if (w.size() < 3)
        return false;
    for (auto d : kDays)
        if (QLatin1String(d).startsWith(w))
            return true;
    return false;
}

// The month must be 1 to 12: an invalid QDate has 0 days. parseDate tests the month first in the
// same condition.
int daysInMonth(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

// The number of digits typed decides, not the value alone: "29" gives 2029 and "30" gives 1930,
// while "0029" stays 29, which the range check in parseDate then refuses.
int expandYear(int value, int digits)
{
    if (digits <= 2)
        return value < 30 ? 2000 + value : 1900 + value;
    return value;
}

// A piece of date text. Num and Word hold a whole run of digits or letters, Sep holds one of / - .
// and the comma, and a run of blanks becomes one Space.
struct Token {
    enum Kind { Num, Word, Sep, Colon, Space } kind;
    QString text;
};

// Splits the text from left to right. A character of no known kind makes the whole text
// unreadable; out then holds the tokens found before it, so callers must test the result first.
bool tokenize(const QString& s, QVector<Token>& out)
{
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        int j = i;
        // Only ASCII digits count, so digits of other scripts end in the refusing branch below.
        auto isDigit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
        if (isDigit(c)) {
            while (j < n && isDigit(s[j]))
                ++j;
            out.push_back({Token::Num, s.mid(i, j - i)});
        } else if (c.isLetter()) {
            while (j < n && s[j].isLetter())
                ++j;
            out.push_back({Token::Word, s.mid(i, j - i)});
        } else if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            out.push_back({Token::Space, QStringLiteral(" ")});
        } else if (c == u':') {
            ++j;
            out.push_back({Token::Colon, QStringLiteral(":")});
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u',') {
            ++j;
            out.push_back({Token::Sep, QString(c)});
        } else {
            return false;
        }
        i = j;
    }
    return true;
}

// Appends a non-negative number with at least `width` digits.
void appendPadded(QString& out, int value, int width)
{
    // Digits are collected lowest first and written out backwards; 12 places hold any int. Value 7
    // with width 2 gives "07", while 1899 with width 2 is written in full, since the width only
    // adds zeros.
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 12);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

QString pad(int value, int width)
{
    QString s;
    appendPadded(s, value, width);
    return s;
}

}  // namespace

const Locale& Locale::current()
{
    return storage();
}

void Locale::setCurrent(const Locale& locale)
{
    storage() = locale;
}

Locale Locale::englishUK()
{
    return Locale();
}

Locale Locale::englishUS()
{
    // Starts from the default Locale, which englishUK() returns, so a field not set here keeps its
    // value from there. The AP in the time patterns also makes formatPattern count h in twelve
    // hours.
    Locale l;
    l.dateOrder = DateOrder::MDY;
    l.shortDatePattern = QStringLiteral("M/d/yyyy");
    l.longDatePattern = QStringLiteral("dddd, MMMM d, yyyy");
    l.timePattern = QStringLiteral("h:mm:ss AP");
    l.shortTimePattern = QStringLiteral("h:mm AP");
    l.currencySymbol = QStringLiteral("$");
    return l;
}

Locale Locale::german()
{
    Locale l;
    l.decimalSeparator = u',';
    l.thousandsSeparator = u'.';
    l.dateSeparator = u'.';
    l.dateOrder = DateOrder::DMY;
    l.shortDatePattern = QStringLiteral("dd.MM.yyyy");
    l.longDatePattern = QStringLiteral("dddd, d. MMMM yyyy");
    l.timePattern = QStringLiteral("HH:mm:ss");
    l.shortTimePattern = QStringLiteral("HH:mm");
    l.currencySymbol = QStringLiteral("€");
    return l;
}

// ---- Numbers ---------------------------------------------------------------------------------------

QString Locale::formatInvariantNumber(double value)
{
    // Catches negative zero as well, which would otherwise come out as "-0".
    if (value == 0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[400];
    const double a = std::fabs(value);
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // Sizes from 0.00001 up to just below 1E+15 are written out in full; 1e15 becomes "1E+15" and
    // 0.000001 becomes "1E-06".
    if (a >= 1e-5 && a < 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    s.replace(u'e', u'E');
    return s;
}

std::optional<double> Locale::parseInvariantNumber(const QString& text)
{
    QByteArray s = text.trimmed().toLatin1();
    // from_chars takes no leading plus sign.
    if (s.startsWith('+'))
        s.remove(0, 1);
    if (s.isEmpty())
        return std::nullopt;
    // Keeps out words such as "inf" and "nan", which from_chars would accept. Characters outside
    // Latin-1 have become question marks by now and are refused too.
    for (char c : s)
        if (!(c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+' || (c >= '0' && c <= '9')))
            return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.constData(), s.constData() + s.size(), v);
    // The number must use up the text: "1.5.2" stops at the second point and gives no value, as
    // does one too large for a double.
    if (r.ec != std::errc() || r.ptr != s.constData() + s.size())
        return std::nullopt;
    return v;
}

std::optional<double> Locale::parseNumber(const QString& text) const
{
    QString s = text.trimmed();
    bool negative = false;
    // Takes off one currency symbol, at the start or else at the end. It runs before and after the
    // sign is read, so that with "$" both "$-5" and "-$5" give -5.
    auto stripCurrency = [&] {
        if (!currencySymbol.isEmpty()) {
            if (s.startsWith(currencySymbol))
                s = s.mid(currencySymbol.size()).trimmed();
            else if (s.endsWith(currencySymbol))
                s = s.left(s.size() - currencySymbol.size()).trimmed();
        }
    };
    stripCurrency();
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s = s.mid(1).trimmed();
        stripCurrency();
    }
    if (s.isEmpty())
        return std::nullopt;

    // &H and &O literals: up to 4 digits read as a 16-bit, up to 8 as a 32-bit value.
    if (s.size() > 2 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        const bool hex = s[1].toUpper() == u'H';
        bool ok = false;
        const QString digits = s.mid(2);
        const qulonglong raw = digits.toULongLong(&ok, hex ? 16 : 8);
        if (!ok)
            return std::nullopt;
        double v;
        // The value is reinterpreted as signed: &HFFFF gives -1, but &H0FFFF has five digits and
        // gives 65535. Octal goes by value instead of length, so &O177777 gives -1 with or without
        // leading zeros. &HFFFFFFFF gives -1 as a 32-bit value.
        if (raw <= 0xFFFF && (hex ? digits.size() <= 4 : raw <= 0177777))
            v = double(std::int16_t(std::uint16_t(raw)));
        else if (raw <= 0xFFFFFFFFull)
            v = double(std::int32_t(std::uint32_t(raw)));
        else
            return std::nullopt;
        return negative ? -v : v;
    }

    // Normalise to the invariant form: grouping only in the integer part and in groups of three.
    QByteArray norm;
    if (negative)
        norm += '-';
    int i = 0;
    const int n = int(s.size());
    // sinceGroup counts the digits after the latest thousands separator; -1 means none has been
    // seen.
    int intDigits = 0, fracDigits = 0, sinceGroup = -1;
    for (; i < n && (s[i].isDigit() || s[i] == thousandsSeparator); ++i) {
        // If both separators are the same character, it is read as the decimal one.
        if (s[i] == thousandsSeparator && s[i] != decimalSeparator) {
            // With a comma for grouping, "1,234,567" passes, while ",123" and "12,34,567" are
            // refused. The first group may have any length.
            if (intDigits == 0 || (sinceGroup >= 0 && sinceGroup != 3))
                return std::nullopt;
            sinceGroup = 0;
            continue;
        }
        if (s[i] == decimalSeparator)
            break;
        norm += char(s[i].unicode());
        ++intDigits;
        if (sinceGroup >= 0)
            ++sinceGroup;
    }
    // The last group has no separator after it, so it is checked here: "1,23" is refused.
    if (sinceGroup >= 0 && sinceGroup != 3)
        return std::nullopt;
    if (i < n && s[i] == decimalSeparator) {
        norm += '.';
        for (++i; i < n && s[i].isDigit(); ++i) {
            norm += char(s[i].unicode());
            ++fracDigits;
        }
    }
    // Digits on one side of the decimal separator are enough, as in ".5" or "5."; a lone separator
    // is no number.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    // D is an exponent mark like E: "1D3" gives 1000. At least one digit must follow.
    if (i < n && (s[i].toUpper() == u'E' || s[i].toUpper() == u'D')) {
        norm += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            norm += char(s[i++].unicode());
        int expDigits = 0;
        for (; i < n && s[i].isDigit(); ++i, ++expDigits)
            norm += char(s[i].unicode());
        if (expDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as a unit after the number, makes the whole text unreadable.
    if (i != n)
        return std::nullopt;
    double v = 0;
    auto r = std::from_chars(norm.constData(), norm.constData() + norm.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (r.ec != std::errc() || r.ptr != norm.constData() + norm.size())
        return std::nullopt;
    return v;
}

QString Locale::formatNumber(double value) const
{
    // Adds no thousands separators. The mantissa of the exponent form gets the locale's separator
    // too, as in "1,5E+20".
    QString s = formatInvariantNumber(value);
    if (decimalSeparator != u'.')
        s.replace(u'.', decimalSeparator);
    return s;
}

// ---- Dates -----------------------------------------------------------------------------------------

std::optional<DateValue> Locale::parseDate(const QString& text) const
{
    // With day-month order, "3/4/2024 2:30 PM" goes like this: the tokens of "2:30 PM" are marked
    // used and give 14:30, the numbers 3, 4 and 2024 remain and give 3 April 2024, and the serial
    // is 45385 plus 52200/86400.
    QVector<Token> toks;
    if (!tokenize(text.trimmed(), toks) || toks.isEmpty())
        return std::nullopt;
    const int n = int(toks.size());
    std::vector<bool> used(size_t(n), false);

    // The English AM and PM are accepted beside the locale's own designators. pm is set only when
    // the word matches.
    auto isDesignator = [&](const QString& w, bool& pm) {
        if (w.compare(amDesignator, Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0) {
            pm = false;
            return true;
        }
        if (w.compare(pmDesignator, Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) {
            pm = true;
            return true;
        }
        return false;
    };

    // ISO "yyyy-MM-ddTHH:mm": the lone "T" between the date and the time is a blank.
    for (int i = 1; i + 1 < n; ++i)
        if (toks[i].kind == Token::Word && toks[i].text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 &&
            toks[i - 1].kind == Token::Num && toks[i + 1].kind == Token::Num)
            toks[i].kind = Token::Space;

    // The time: h:nn[:ss[.fff]] [AM|PM], or h AM|PM.
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    int colon = -1;
    // The first colon anchors the time: the number before it is the hour, the one after it the
    // minute. A later colon that isn't part of this time is refused in the date loop.
    for (int i = 0; i < n; ++i)
        if (toks[i].kind == Token::Colon) {
            colon = i;
            break;
        }
    int timeEnd = -1;  // index after the time tokens
    int timeStart = -1;
    if (colon >= 0) {
        if (colon == 0 || toks[colon - 1].kind != Token::Num || colon + 1 >= n || toks[colon + 1].kind != Token::Num)
            return std::nullopt;
        if (toks[colon - 1].text.size() > 2 || toks[colon + 1].text.size() > 2 ||
            (colon + 3 < n && toks[colon + 2].kind == Token::Colon && toks[colon + 3].text.size() > 2))
            return std::nullopt;
        timeStart = colon - 1;
        hour = toks[colon - 1].text.toInt();
        minute = toks[colon + 1].text.toInt();
        int j = colon + 2;
        if (j + 1 < n && toks[j].kind == Token::Colon && toks[j + 1].kind == Token::Num) {
            second = toks[j + 1].text.toInt();
            j += 2;
            // The fraction's tokens must fall inside the time, or the date loop would take its
            // digits for a day, month or year.
            if (j + 1 < n && toks[j].kind == Token::Sep && toks[j].text == QLatin1String(".") &&
                toks[j + 1].kind == Token::Num)
                j += 2;  // fractions of a second are dropped
        }
        timeEnd = j;
        hasTime = true;
    } else {
        // Without a colon, a designator marks the time, and the hour must stand right before it,
        // with or without a blank: "3 PM" or "3PM".
        for (int i = 0; i < n; ++i) {
            bool pm = false;
            if (toks[i].kind == Token::Word && isDesignator(toks[i].text, pm)) {
                int h = i - 1;
                if (h >= 0 && toks[h].kind == Token::Space)
                    --h;
                if (h < 0 || toks[h].kind != Token::Num || toks[h].text.size() > 2)
                    return std::nullopt;
                timeStart = h;
                hour = toks[h].text.toInt();
                // Stops before the designator on purpose, so that the block below reads it just as
                // it does after a time with a colon.
                timeEnd = h + 1;
                hasTime = true;
                break;
            }
        }
    }
    if (hasTime) {
        // The blank belongs to the time only if a designator follows. In "14:30 3/4/2024" timeEnd
        // stays before the blank, which then parts time from date.
        int j = timeEnd;
        if (j < n && toks[j].kind == Token::Space)
            ++j;
        bool pm = false;
        if (j < n && toks[j].kind == Token::Word && isDesignator(toks[j].text, pm)) {
            if (hour > 12)
                return std::nullopt;
            // 12 AM becomes 0 and 12 PM stays 12; 3 PM becomes 15.
            if (pm && hour < 12)
                hour += 12;
            else if (!pm && hour == 12)
                hour = 0;
            timeEnd = j + 1;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        for (int i = timeStart; i < timeEnd; ++i)
            used[size_t(i)] = true;
        // The time is set apart from the date by a blank (or stands alone).
        if (timeStart > 0 && toks[timeStart - 1].kind != Token::Space)
            return std::nullopt;
        if (timeEnd < n && toks[timeEnd].kind != Token::Space)
            return std::nullopt;
    }

    // The date: numbers and month names with separators between them.
    struct Num {
        int value;
        // The length as typed, which tells a year such as "2024" from a day or month and decides
        // in expandYear.
        int digits;
    };
    QVector<Num> nums;
    int month = 0;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        if (used[size_t(i)])
            continue;
        const Token& t = toks[i];
        switch (t.kind) {
        case Token::Num:
            // Longer runs are refused, so "20240403" is not read as a date, and toInt can't
            // overflow.
            if (t.text.size() > 4)
                return std::nullopt;
            nums.push_back({t.text.toInt(), int(t.text.size())});
            break;
        case Token::Word:
            if (int m = monthFromName(t.text)) {
                if (month)
                    return std::nullopt;
                month = m;
                // The -1 is filtered out again before the day and year are picked.
                nums.push_back({-1, 0});  // marks the month's place
            } else if (!isWeekdayName(t.text)) {
                return std::nullopt;
            }
            break;
        case Token::Sep:
            // Separators are not compared with the locale's dateSeparator, so "3-4/2024" is
            // accepted. Only a comma may come before the first number or name.
            if (first && t.text != QLatin1String(","))
                return std::nullopt;
            break;
        case Token::Colon:
            return std::nullopt;
        case Token::Space:
            break;
        }
        if (t.kind != Token::Space)
            first = false;
    }

    int year = 0, day = 0;
    bool hasDate = false;
    if (month) {
        QVector<Num> rest;
        for (const Num& x : nums)
            if (x.value >= 0)
                rest.push_back(x);
        if (rest.size() == 1) {
            // "3 April" is a day, and year -1 asks for the current year further down; "April 2024"
            // is the first of that month.
            if (rest[0].digits <= 2 && rest[0].value <= 31) {
                day = rest[0].value;
                year = -1;
            } else {
                year = rest[0].value;
                day = 1;
            }
        } else if (rest.size() == 2) {
            // A first number that can't be a day is the year, as in "2024 April 3"; otherwise the
            // day comes first, as in "3 April 24" or "April 3, 2024".
            if (rest[0].digits >= 3 || rest[0].value > 31) {
                year = expandYear(rest[0].value, rest[0].digits);
                day = rest[1].value;
            } else {
                day = rest[0].value;
                year = expandYear(rest[1].value, rest[1].digits);
            }
        } else {
            return std::nullopt;
        }
        hasDate = true;
    } else if (nums.size() == 3) {
        const Num a = nums[0], b = nums[1], c = nums[2];
        DateOrder order = dateOrder;
        // A first number that can't be a day or month overrides the locale, so "2024-04-03" means
        // the same everywhere. In a year-first locale, "4/3/2024" is read as month, day, year.
        if (a.digits >= 3 || a.value > 31)
            order = DateOrder::YMD;
        else if (order == DateOrder::YMD && c.digits >= 3)
            order = DateOrder::MDY;
        if (order == DateOrder::YMD) {
            year = expandYear(a.value, a.digits);
            month = b.value;
            day = c.value;
        } else {
            year = expandYear(c.value, c.digits);
            month = order == DateOrder::DMY ? b.value : a.value;
            day = order == DateOrder::DMY ? a.value : b.value;
        }
        hasDate = true;
    } else if (nums.size() == 2) {
        const Num a = nums[0], b = nums[1];
        // A number too long or too large for a day is the year, and the day becomes 1: "2024/4"
        // and "4/2024" both give 1 April 2024. Otherwise the year is the current one, and "3/4" is
        // 3 April in day-month order and 4 March in the other orders.
        if (a.digits >= 3 || a.value > 31) {
            year = expandYear(a.value, a.digits);
            month = b.value;
            day = 1;
        } else if (b.digits >= 3 || b.value > 31) {
            year = expandYear(b.value, b.digits);
            month = a.value;
            day = 1;
        } else {
            year = -1;
            month = dateOrder == DateOrder::DMY ? b.value : a.value;
            day = dateOrder == DateOrder::DMY ? a.value : b.value;
        }
        hasDate = true;
    } else if (!nums.isEmpty()) {
        // One number alone, or more than three, is no date.
        return std::nullopt;
    }
    // Text with only a weekday name or a comma gets this far and has no value.
    if (!hasDate && !hasTime)
        return std::nullopt;

    // Stays 0 for a time alone, so "6:00" gives 0.25.
    double serial = 0;
    if (hasDate) {
        // A day-month pair that cannot be one is read the other way round, as CDate did.
        if (month > 12 && day >= 1 && day <= 12)
            std::swap(month, day);
        // The year comes from the installed clock, so a scripted one fixes the result; whether "29
        // February" is valid depends on that year.
        if (year == -1) {
            int y, m, d, h, mi, s;
            DateParts(HostServices::clock().now(), y, m, d, h, mi, s);
            year = y;
        }
        // Runs after the swap and the filling in of the year, so it judges the final values. With
        // day-month order, "4/13/2024" arrives here as 13 April.
        if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
            return std::nullopt;
        // Day 0 is 30 December 1899, so 1 January 1900 is 2 and earlier dates are negative.
        serial = double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    }
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // The fraction is the time of day for negative serials too, so it must move away from zero:
    // 6:00 on 29 December 1899 is -1.25, not -0.75.
    serial = serial < 0 ? serial - time : serial + time;
    return DateValue{serial};
}

QString Locale::formatPattern(DateValue value, const QString& pattern) const
{
    int y, mo, d, h, mi, s;
    DateParts(value, y, mo, d, h, mi, s);
    // Looked up before the walk, because h usually stands before the designator: "h:mm AP" must
    // already write 2 for 14:05. H keeps to 24 hours regardless.
    const bool twelveHour = pattern.contains(QLatin1String("AP"), Qt::CaseInsensitive) ||
                            pattern.contains(u'A') || pattern.contains(u'a');
    QString out;
    out.reserve(pattern.size() + 8);
    const int n = int(pattern.size());
    for (int i = 0; i < n;) {
        const QChar c = pattern[i];
        int run = 1;
        while (i + run < n && pattern[i + run] == c)
            ++run;
        // Quoted text is copied without its quotes and its letters are not read as fields. A
        // missing closing quote takes the rest of the pattern.
        if (c == u'\'') {
            int j = i + 1;
            while (j < n && pattern[j] != u'\'')
                out += pattern[j++];
            i = j + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'd':
            if (run >= 4)
                out += QLatin1String(kDayTitles[QDate(y, mo, d).dayOfWeek() - 1]);
            else if (run == 3)
                out += QLatin1String(kDayTitles[QDate(y, mo, d).dayOfWeek() - 1]).left(3);
            else
                appendPadded(out, d, run);
            break;
        case 'M':
            if (run >= 4)
                out += QLatin1String(kMonthTitles[mo - 1]);
            else if (run == 3)
                out += QLatin1String(kMonthTitles[mo - 1]).left(3);
            else
                appendPadded(out, mo, run);
            break;
        case 'y':
            // Fewer than four letters give the last two digits: 2024 becomes "24".
            appendPadded(out, run >= 4 ? y : y % 100, run >= 4 ? 4 : 2);
            break;
        case 'h':
            if (twelveHour) {
                // Midnight and noon both show as 12, and 13 shows as 1.
                const int h12 = h % 12 == 0 ? 12 : h % 12;
                appendPadded(out, h12, qMin(run, 2));
            } else {
                appendPadded(out, h, qMin(run, 2));
            }
            break;
        case 'H':
            appendPadded(out, h, qMin(run, 2));
            break;
        // Case matters: m is the minute, M the month.
        case 'm':
            appendPadded(out, mi, qMin(run, 2));
            break;
        case 's':
            appendPadded(out, s, qMin(run, 2));
            break;
        case 'A':
        case 'a': {
            // "AP"/"ap" (or a lone A/a) is the designator.
            int len = 1;
            if (i + 1 < n && pattern[i + 1].toUpper() == u'P')
                len = 2;
            // Chosen by the 24-hour value. A small a lowers the designator; a capital A leaves it
            // as the locale has it.
            QString des = h < 12 ? amDesignator : pmDesignator;
            out += c == u'a' ? des.toLower() : des;
            // Moves on by its own length, as the run counted above covers only the A and not the
            // P.
            i += len;
            continue;
        }
        default:
            // Points, commas, blanks and slashes are copied as they stand in the pattern;
            // dateSeparator plays no part in the output.
            out += QString(run, c);
            break;
        }
        i += run;
    }
    return out;
}

QString Locale::formatShortDate(DateValue value) const
{
    // Truncation goes towards zero, which also drops the time of a negative serial: -1.25 becomes
    // -1, the same day.
    return formatPattern(DateValue{std::trunc(value.serial)}, shortDatePattern);
}

QString Locale::formatShortTime(DateValue value) const
{
    return formatPattern(value, shortTimePattern);
}

QString Locale::formatLongTime(DateValue value) const
{
    return formatPattern(value, timePattern);
}

QString Locale::formatDate(DateValue value) const
{
    int y, mo, d, h, mi, s;
    DateParts(value, y, mo, d, h, mi, s);
    // Day zero stands for "no date", so 0.25 prints as a time alone. Serial 0 prints as midnight,
    // while midnight on another day prints as the date alone.
    const bool dayZero = y == 1899 && mo == 12 && d == 30;
    const bool hasTime = h || mi || s;
    if (dayZero)
        return formatLongTime(value);
    if (!hasTime)
        return formatPattern(value, shortDatePattern);
    return formatPattern(value, shortDatePattern) + u' ' + formatLongTime(value);
}

QString Locale::formatInvariantDate(DateValue value)
{
    // Takes nothing from the current locale: 45385.25 gives "2024-04-03 06:00:00". The year is
    // padded to four digits, which makes parseDate read it year first under any locale.
    int y, mo, d, h, mi, s;
    DateParts(value, y, mo, d, h, mi, s);
    const QString time = pad(h, 2) + u':' + pad(mi, 2) + u':' + pad(s, 2);
    if (y == 1899 && mo == 12 && d == 30)
        return time;
    const QString date = pad(y, 4) + u'-' + pad(mo, 2) + u'-' + pad(d, 2);
    if (!(h || mi || s))
        return date;
    return date + u' ' + time;
}

}  // namespace rt
