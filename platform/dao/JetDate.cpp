/*
 * Converts between calendar dates, serials (days since 1899-12-30 with the time of day as the
 * fraction), a fixed 19-character text and freely written dates, and does month, weekday and week
 * arithmetic. Serials and weeks rest on a day number, which dayNumber and civilFromDayNumber get
 * by shifting the civil-date helpers by kEpoch. For free text, parse tries the fixed form first,
 * then splits the text into tokens, takes out the time and reads what is left as a date.
 */
#include "platform/dao/JetDate.h"

#include <QDate>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace dao {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the end, so one formula gives the
    // days before each month. 1899-12-30 has era 4, yoe 299, doy 304 and doe 109511: 584388 +
    // 109511 - 719468 = -25569.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, long long& y, int& m, int& d)
{
    z += 719468;
    // Division truncates towards zero, so a negative z is first lowered by 146096 to land in the
    // era below.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Without these corrections the leap days gathered so far would push the last days of some
    // years into the next one.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// -25569, the day number of serial 0 counted from 1970-01-01.
const long long kEpoch = daysFromCivil(1899, 12, 30);

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// v must lie in 0 to 99; above that the first character would no longer be a digit.
void put2(QChar* p, int v)
{
    p[0] = QChar(u'0' + v / 10);
    p[1] = QChar(u'0' + v % 10);
}

struct DateToken {
    enum Kind { Num, Word, Colon, Sep } kind;
    long long value = 0;  // Num
    int digits = 0;       // Num
    QString word;         // Word, lower case
    explicit DateToken(Kind k) : kind(k) {}
};

// True when w (lower case) is the start of the English name, three letters or more.
bool namePrefix(const QString& w, const char* name)
{
    if (w.size() < 3 || w.size() > qsizetype(std::strlen(name)))
        return false;
    for (qsizetype i = 0; i < w.size(); ++i)
        if (w[i].unicode() != char16_t(name[i] | 0x20))
            return false;
    return true;
}

// Three letters already tell the months apart, as in jun and jul or mar and may, so the first
// match is the right one.
int monthFromWord(const QString& w)
{
    for (int i = 0; i < 12; ++i)
        if (namePrefix(w, kMonths[i]))
            return i + 1;
    return 0;
}

bool isDayWord(const QString& w)
{
    for (const char* d : kDays)
        if (namePrefix(w, d))
            return true;
    return false;
}

}  // namespace

// Month and day may lie outside their usual ranges and roll over: month 14 of 2024 is February
// 2025, month 0 is December of the year before, and day 0 is the last day of the month before.
long long JetDate::dayNumber(int year, int month, int day)
{
    long long y = year;
    long long m = month - 1;
    y += m >= 0 ? m / 12 : -((11 - m) / 12);
    m = ((m % 12) + 12) % 12;
    return daysFromCivil(y, int(m + 1), 1) + (day - 1) - kEpoch;
}

void JetDate::civilFromDayNumber(long long days, int& year, int& month, int& day)
{
    long long y = 0;
    civilFromDays(days + kEpoch, y, month, day);
    year = int(y);
}

bool JetDate::isValidDate(int year, int month, int day)
{
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

int JetDate::daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[(month - 1 + 12) % 12];
}

// Works on months counted from year 0 and shortens the day to the new month: 31 January 2024 plus
// 1 gives 24289, which is year 2024 with remainder 1, so 29 February. Outside the years 100 to
// 9999 the day stays as it was; isValidDate refuses such a date.
JetDate::Parts JetDate::addMonths(Parts p, long long months)
{
    const long long total = (long long)p.year * 12 + (p.month - 1) + months;
    const long long year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    p.year = int(year);
    p.month = int(total - year * 12) + 1;
    if (p.year >= 100 && p.year <= 9999)
        p.day = std::min(p.day, daysInMonth(p.year, p.month));
    return p;
}

int JetDate::expandYear(int year)
{
    if (year >= 0 && year < 30)
        return 2000 + year;
    if (year >= 30 && year < 100)
        return 1900 + year;
    return year;
}

// The size of the fraction is the time of day on both sides of day 0, so for negative days it is
// subtracted: 1899-12-29 06:00 is day -1 and 0.25, giving -1.25. Adding would give -0.75, which
// reads back as 18:00 on day 0.
double JetDate::toSerial(const Parts& p)
{
    const double days = double(dayNumber(p.year, p.month, p.day));
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    return days >= 0 ? days + time : days - time;
}

// Both 0.25 and -0.25 read as 06:00 on day 0. The range test is written as a negation so that NaN
// is caught too; it ends at the lower bound.
JetDate::Parts JetDate::fromSerial(double serial)
{
    // Far beyond the years 100 to 9999 the parts only need to be out of range, which callers refuse.
    if (!(serial > -1.0e7 && serial < 1.0e7))
        serial = serial > 0 ? 1.0e7 : -1.0e7;
    long long days = (long long)std::trunc(serial);
    long long secs = std::llround(std::fabs(serial - double(days)) * 86400.0);
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which must become day 2 at
    // 00:00:00, not hour 24.
    if (secs >= 86400) {
        secs -= 86400;
        ++days;
    }
    Parts p;
    civilFromDayNumber(days, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    return p;
}

// Fixed width and leading zeros make these texts sort in time order. The string starts
// uninitialised, so all 19 places must be written here. The year is clamped to what two put2 calls
// can hold; the other parts must already be in range.
QString JetDate::toCanonical(const Parts& p)
{
    QString s(19, Qt::Uninitialized);
    QChar* c = s.data();
    const int y = p.year < 0 ? 0 : p.year > 9999 ? 9999 : p.year;
    put2(c, y / 100);
    put2(c + 2, y % 100);
    c[4] = u'-';
    put2(c + 5, p.month);
    c[7] = u'-';
    put2(c + 8, p.day);
    c[10] = u' ';
    put2(c + 11, p.hour);
    c[13] = u':';
    put2(c + 14, p.minute);
    c[16] = u':';
    put2(c + 17, p.second);
    return s;
}

std::optional<JetDate::Parts> JetDate::fromCanonical(QStringView t)
{
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return std::nullopt;
    auto num = [&](int pos, int len, int& out) {
        int v = 0;
        for (int i = pos; i < pos + len; ++i) {
            const char16_t ch = t[i].unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            v = v * 10 + (ch - u'0');
        }
        out = v;
        return true;
    };
    Parts p;
    if (!num(0, 4, p.year) || !num(5, 2, p.month) || !num(8, 2, p.day) || !num(11, 2, p.hour) ||
        !num(14, 2, p.minute) || !num(17, 2, p.second))
        return std::nullopt;
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month) || p.hour > 23 ||
        p.minute > 59 || p.second > 59)
        return std::nullopt;
    return p;
}

// The two flags are written on success alone, so they mean nothing after nullopt. A date or a time
// may stand without the other, and the flags tell which was found.
std::optional<JetDate::Parts> JetDate::parse(QStringView text, Order order, int defaultYear, bool* hasDateOut,
                                             bool* hasTimeOut)
{
    if (auto p = fromCanonical(text)) {
        if (hasDateOut)
            *hasDateOut = true;
        if (hasTimeOut)
            *hasTimeOut = true;
        return p;
    }
    // Split into numbers, words and separators.
    QVector<DateToken> toks;
    for (int i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit()) {
            DateToken t(DateToken::Num);
            // Nine digits keep the value within an int for the casts further down; a tenth refuses
            // the whole text.
            while (i < text.size() && text[i].isDigit() && t.digits < 9) {
                t.value = t.value * 10 + text[i].digitValue();
                ++t.digits;
                ++i;
            }
            if (i < text.size() && text[i].isDigit())
                return std::nullopt;
            toks.push_back(t);
        } else if (c.isLetter()) {
            DateToken t(DateToken::Word);
            while (i < text.size() && text[i].isLetter())
                t.word += text[i++].toLower();
            if (t.word == u"t")
                t.kind = DateToken::Sep;  // ISO "2024-03-05T14:07:09"
            toks.push_back(t);
        } else if (c == u':') {
            toks.push_back(DateToken(DateToken::Colon));
            ++i;
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u',') {
            toks.push_back(DateToken(DateToken::Sep));
            ++i;
        } else {
            return std::nullopt;
        }
    }

    Parts p;
    bool hasTime = false;
    QVector<DateToken> dateToks;
    for (int i = 0; i < toks.size(); ++i) {
        const DateToken& t = toks[i];
        // A colon or an am/pm word after a number opens the time, wherever it stands: "3pm 5
        // March" and "5 March 3pm" read alike.
        const bool startsTime =
            !hasTime && t.kind == DateToken::Num &&
            ((i + 1 < toks.size() && toks[i + 1].kind == DateToken::Colon) ||
             (i + 1 < toks.size() && toks[i + 1].kind == DateToken::Word &&
              (toks[i + 1].word == u"am" || toks[i + 1].word == u"pm" || toks[i + 1].word == u"a" ||
               toks[i + 1].word == u"p")));
        if (!startsTime) {
            if (t.kind == DateToken::Num || t.kind == DateToken::Word)
                dateToks.push_back(t);
            continue;
        }
        hasTime = true;
        int h = int(t.value), n = 0, s = 0;
        int j = i + 1;
        if (j + 1 < toks.size() && toks[j].kind == DateToken::Colon && toks[j + 1].kind == DateToken::Num) {
            n = int(toks[j + 1].value);
            j += 2;
            if (j + 1 < toks.size() && toks[j].kind == DateToken::Colon && toks[j + 1].kind == DateToken::Num) {
                s = int(toks[j + 1].value);
                j += 2;
                // Fractions of a second are dropped.
                if (j + 1 < toks.size() && toks[j].kind == DateToken::Sep && toks[j + 1].kind == DateToken::Num)
                    j += 2;
            }
        } else if (j < toks.size() && toks[j].kind == DateToken::Colon) {
            return std::nullopt;
        }
        if (j < toks.size() && toks[j].kind == DateToken::Word) {
            const QString& w = toks[j].word;
            const bool pm = w == u"pm" || w == u"p";
            const bool am = w == u"am" || w == u"a";
            if (pm || am) {
                if (h < 1 || h > 12)
                    return std::nullopt;
                // h % 12 turns 12 into 0 first, so 12 am is 0, 12 pm is 12 and 3 pm is 15.
                h = pm ? (h % 12) + 12 : h % 12;
                ++j;
            }
        }
        if (h > 23 || n > 59 || s > 59)
            return std::nullopt;
        p.hour = h;
        p.minute = n;
        p.second = s;
        // The loop's ++i then goes on with the first token after the time.
        i = j - 1;
    }

    // The date part: numbers and at most one month name, in the order written.
    QVector<const DateToken*> nums;
    int monthWord = 0;
    for (const DateToken& t : dateToks) {
        if (t.kind == DateToken::Num) {
            // The pointers lead into dateToks, which must not change from here on.
            nums.push_back(&t);
        } else {
            const int m = monthFromWord(t.word);
            // A second month name refuses the text; a weekday name is skipped without being
            // compared with the date.
            if (m && !monthWord) {
                monthWord = m;
            } else if (!isDayWord(t.word)) {
                return std::nullopt;
            }
        }
    }
    bool hasDate = false;
    // Unless the caller gave a year, the current one completes a day and month written without it,
    // such as "5 March" or "5/3".
    if (defaultYear == 0)
        defaultYear = (monthWord ? nums.size() == 1 : nums.size() == 2) ? QDate::currentDate().year() : 1899;
    auto yearOf = [](const DateToken* t) { return t->digits <= 2 ? expandYear(int(t->value)) : int(t->value); };
    // No day is above 31, so a two-digit 45 counts as a year, and yearOf makes it 1945.
    auto looksYear = [](const DateToken* t) { return t->digits >= 3 || t->value > 31; };
    if (monthWord) {
        hasDate = true;
        p.month = monthWord;
        if (nums.size() == 2) {
            const DateToken* a = nums[0];
            const DateToken* b = nums[1];
            if (looksYear(a) && !looksYear(b)) {
                p.year = yearOf(a);
                p.day = int(b->value);
            } else {
                // The first number is the day unless it alone looks like a year: "5 March 24" is 5
                // March 2024.
                p.day = int(a->value);
                p.year = yearOf(b);
            }
        } else if (nums.size() == 1) {
            if (looksYear(nums[0])) {
                p.year = yearOf(nums[0]);
                p.day = 1;
            } else {
                p.day = int(nums[0]->value);
                p.year = defaultYear;
            }
        } else {
            return std::nullopt;
        }
    } else if (nums.size() == 3) {
        hasDate = true;
        // A leading year means year, month, day, whatever order the caller asked for.
        if (looksYear(nums[0])) {
            p.year = yearOf(nums[0]);
            p.month = int(nums[1]->value);
            p.day = int(nums[2]->value);
        } else {
            int a = int(nums[0]->value), b = int(nums[1]->value);
            int m = order == Order::MonthFirst ? a : b;
            int d = order == Order::MonthFirst ? b : a;
            // The order gives way when it yields an impossible month: 3/25/2024 read day first has
            // month 25 and day 3, so the two change places.
            if (m > 12 && d <= 12)
                std::swap(m, d);
            p.month = m;
            p.day = d;
            p.year = yearOf(nums[2]);
        }
    } else if (nums.size() == 2) {
        hasDate = true;
        // With a year beside it, the other number is the month and the day becomes 1: 2024/3 and
        // 3/2024 are both 1 March 2024.
        if (looksYear(nums[0])) {
            p.year = yearOf(nums[0]);
            p.month = int(nums[1]->value);
            p.day = 1;
        } else if (looksYear(nums[1])) {
            p.month = int(nums[0]->value);
            p.year = yearOf(nums[1]);
            p.day = 1;
        } else {
            int a = int(nums[0]->value), b = int(nums[1]->value);
            int m = order == Order::MonthFirst ? a : b;
            int d = order == Order::MonthFirst ? b : a;
            if (m > 12 && d <= 12)
                std::swap(m, d);
            p.month = m;
            p.day = d;
            p.year = defaultYear;
        }
    } else if (!nums.isEmpty()) {
        // One number that belongs to no time, or more than three, makes no date.
        return std::nullopt;
    }
    if (!hasDate && !hasTime)
        return std::nullopt;
    if (hasDate && !isValidDate(p.year, p.month, p.day))
        return std::nullopt;
    if (hasDateOut)
        *hasDateOut = hasDate;
    if (hasTimeOut)
        *hasTimeOut = hasTime;
    return p;
}

int JetDate::weekday(long long dayNumber, int firstDayOfWeek)
{
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7)
        firstDayOfWeek = 1;
    // Day 0 (1899-12-30) was a Saturday, weekday 7 when weeks start on Sunday.
    const int sundayBased = int(((dayNumber % 7 + 7) % 7 + 6) % 7) + 1;
    // Saturday is 7 counted from Sunday; with weeks starting on Monday (2) it becomes (7 - 2 + 7)
    // % 7 + 1 = 6.
    return (sundayBased - firstDayOfWeek + 7) % 7 + 1;
}

// A day before its year's first week is counted in the year before. For 1 January 2023 with Monday
// weeks and firstWeekOfYear 2, week 1 starts on 2 January, so the count runs from 3 January 2022:
// the week of 26 December starts 357 days later, giving week 52.
int JetDate::weekOfYear(long long day, int firstDayOfWeek, int firstWeekOfYear)
{
    int y = 0, m = 0, d = 0;
    civilFromDayNumber(day, y, m, d);
    auto firstWeekStart = [&](int year) {
        const long long jan1 = dayNumber(year, 1, 1);
        const long long start = jan1 - (weekday(jan1, firstDayOfWeek) - 1);
        // The days from 1 January on in the week that holds it. Value 2 asks for at least four of
        // them, 3 for a full week, and other values take that week as it is.
        const long long daysInYear = 7 - (jan1 - start);
        if (firstWeekOfYear == 2)
            return daysInYear >= 4 ? start : start + 7;
        if (firstWeekOfYear == 3)
            return jan1 == start ? start : start + 7;
        return start;
    };
    long long w1 = firstWeekStart(y);
    if (day < w1)
        w1 = firstWeekStart(y - 1);
    const long long weekStart = day - (weekday(day, firstDayOfWeek) - 1);
    return int((weekStart - w1) / 7) + 1;
}

// The index wraps round, so month 0 gives December and 13 gives January.
QString JetDate::monthName(int month, bool abbreviated)
{
    const QString name = QString::fromLatin1(kMonths[(month - 1 + 12) % 12]);
    return abbreviated ? name.left(3) : name;
}

// Takes 1 as Sunday; a number that weekday counted from another first day must be shifted back
// before it comes here.
QString JetDate::dayName(int weekday, bool abbreviated)
{
    const QString name = QString::fromLatin1(kDays[(weekday - 1 + 7) % 7]);
    return abbreviated ? name.left(3) : name;
}

}  // namespace dao
