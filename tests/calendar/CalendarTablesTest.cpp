// The calendar tables: the months and days computed for a year, and CheckYear over copies of the
// new-database template (years, months and days from 2015 to 2030) with the clock set.
#include "contacts/ContactsFixture.h"

#include "contacts/app/modCalendar.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/FakeHostServices.h"

using Clientbook::modCalendar;

namespace {

TEST(CalendarRowsTest, MonthsCarryTheirNameFirstAndLastDay)
{
    const QVector<std::pair<int, QString>> names{{1, "January"}, {2, "February"}, {12, "December"}, {13, "Bad"}};
    struct Case {
        int year;
        int monYear;
        const char* name;
        QDate first;
        QDate last;
    };
    const Case cases[] = {
        {2032, 2, "February '32", QDate(2032, 2, 1), QDate(2032, 2, 29)},  // leap year
        {2031, 2, "February '31", QDate(2031, 2, 1), QDate(2031, 2, 28)},
        {2100, 2, "February '00", QDate(2100, 2, 1), QDate(2100, 2, 28)},  // not a leap year
        {2009, 12, "December '09", QDate(2009, 12, 1), QDate(2009, 12, 31)},
        {2031, 1, "January '31", QDate(2031, 1, 1), QDate(2031, 1, 31)},
    };
    for (const Case& c : cases) {
        const auto rows = modCalendar::MonthsOf(c.year, names);
        ASSERT_EQ(rows.size(), 3) << "a month number outside 1 to 12 has no row";
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.monYear == c.monYear; });
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(it->month, c.year * 100 + c.monYear);
        EXPECT_EQ(it->year, c.year);
        EXPECT_EQ(it->name, QString::fromUtf8(c.name));
        EXPECT_EQ(it->first, c.first);
        EXPECT_EQ(it->last, c.last) << c.name;
    }
}

TEST(CalendarRowsTest, DaysCountFromSundayAndKnowTheirSunday)
{
    struct Case {
        QDate day;
        int dayNumber;
        QDate week;
    };
    const Case cases[] = {
        {QDate(2033, 1, 1), 7, QDate(2032, 12, 26)},  // a year starting on a Saturday
        {QDate(2034, 1, 1), 1, QDate(2034, 1, 1)},    // a Sunday is its own week
        {QDate(2032, 2, 29), 1, QDate(2032, 2, 29)},
        {QDate(2032, 3, 1), 2, QDate(2032, 2, 29)},   // the week crosses the month
    };
    for (const Case& c : cases) {
        const modCalendar::DayRow d = modCalendar::DayOf(c.day);
        EXPECT_EQ(d.dayNumber, c.dayNumber) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(d.week, c.week) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(d.month, c.day.year() * 100 + c.day.month());
    }
}

// A year's days are the 366 from its 1 January: a leap year ends on 31 December, any other year on
// 1 January of the next year, which keeps its own month.
TEST(CalendarRowsTest, AYearsDaysAreThe366From1January)
{
    struct Case {
        int year;
        QDate last;
    };
    const Case cases[] = {
        {2032, QDate(2032, 12, 31)},
        {2033, QDate(2034, 1, 1)},
        {2100, QDate(2101, 1, 1)},  // divisible by 100: no leap year
        {2000, QDate(2000, 12, 31)},
    };
    for (const Case& c : cases) {
        const QVector<modCalendar::DayRow> days = modCalendar::DaysOf(c.year);
        ASSERT_EQ(days.size(), 366) << c.year;
        EXPECT_EQ(days.first().day, QDate(c.year, 1, 1)) << c.year;
        EXPECT_EQ(days.last().day, c.last) << c.year;
        EXPECT_EQ(days.last().month, c.last.year() * 100 + c.last.month()) << c.year;
        for (int i = 1; i < days.size(); ++i)
            ASSERT_EQ(days[i - 1].day.addDays(1), days[i].day) << c.year << " day " << i;
    }
}

class CalendarTablesTest : public ContactsFixture {
protected:
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    static long count(const QString& sql) { return scalar(sql).toLong(); }
    static QString text(const QString& sql) { return scalar(sql).toString(); }
    static QDate day(const QString& sql)
    {
        int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
        rt::DateParts(scalar(sql).toDate(), y, m, d, hh, mm, ss);
        return QDate(y, m, d);
    }
    QStringList years(const QString& sql) const
    {
        QStringList out;
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext())
            out << r->value(0).toString();
        return out;
    }
    // Opens a copy changed by the statements with the clock in the given year, then checks the calendar.
    void checkIn(int year, const QStringList& statements)
    {
        openCopy(QStringLiteral("calendar.mdb"), statements);
        ASSERT_TRUE(exec(QStringLiteral("NullOp")));
        host.clock->current = rt::DateSerial(year, 6, 15);
        host.messageBox->prompts.clear();
        modCalendar::CheckYear();
    }
};

TEST_F(CalendarTablesTest, ReachingNextDecemberChangesNothing)
{
    checkIn(2029, {});
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(count("SELECT MAX(Year) FROM Month"), 2030);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Year WHERE Year > 2030"), 0);
}

TEST_F(CalendarTablesTest, TwoYearsBehindAddsThreeYearsInOrder)
{
    checkIn(2032, {});
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_EQ(host.messageBox->prompts.first(), QStringLiteral("Welcome to year 2032!"));
    // Year has no integer key: its row order is the order of insertion.
    EXPECT_EQ(years("SELECT Year FROM Year WHERE Year > 2030 ORDER BY rowid"), (QStringList{"2031", "2032", "2033"}));
    for (int y : {2031, 2032, 2033}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Month WHERE Year = %1").arg(y)), 12) << y;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SDate WHERE Month >= %1 AND Month <= %2").arg(y * 100 + 1).arg(y * 100 + 12)),
                  QDate::isLeapYear(y) ? 366 : 365)
            << y;
    }
    // February of a leap year, and the names and bounds of a month.
    EXPECT_EQ(day("SELECT Month_End FROM Month WHERE Month = 203202"), QDate(2032, 2, 29));
    EXPECT_EQ(day("SELECT Month_Strt FROM Month WHERE Month = 203202"), QDate(2032, 2, 1));
    EXPECT_EQ(text("SELECT Month_Name FROM Month WHERE Month = 203112"), QStringLiteral("December '31"));
    EXPECT_EQ(count("SELECT NumMonth FROM Month WHERE Month = 203303"), 1);
    // 2033 starts on a Saturday: its week began on 26 December 2032.
    EXPECT_EQ(count("SELECT DayNumber FROM SDate WHERE SDate = #2033-01-01#"), 7);
    EXPECT_EQ(day("SELECT Week FROM SDate WHERE SDate = #2033-01-01#"), QDate(2032, 12, 26));
    EXPECT_EQ(count("SELECT Month FROM SDate WHERE SDate = #2033-01-01#"), 203301);
    // The same rows as the shipped scripts give for the years they hold.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SDate WHERE DayNumber = 1 AND Week <> SDate"), 0);
}

TEST_F(CalendarTablesTest, WithoutTheDayObjectYearsAndMonthsAreWrittenButNoDays)
{
    checkIn(2031, {QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'SDate'")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Year WHERE Year IN (2031, 2032)"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Month WHERE Year IN (2031, 2032)"), 24);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SDate WHERE SDate >= #2031-01-01#"), 0);
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Welcome to year 2031!"});
}

TEST_F(CalendarTablesTest, AnEmptyMonthTableStartsAtTheCurrentYear)
{
    checkIn(2032, {QStringLiteral("DELETE FROM Month")});
    EXPECT_EQ(years("SELECT DISTINCT Year FROM Month ORDER BY Year"), (QStringList{"2032", "2033"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Year WHERE Year = 2031"), 0);
}

TEST_F(CalendarTablesTest, RowsAlreadyThereAreSkipped)
{
    // Year 2030 and its days are there, its months are not: the months are added, nothing doubled.
    checkIn(2030, {QStringLiteral("DELETE FROM Month WHERE Year = 2030")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Month WHERE Year = 2030"), 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Year WHERE Year = 2030"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SDate WHERE SDate >= #2030-01-01# AND SDate < #2031-01-01#"), 365);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Month WHERE Year = 2031"), 12);
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Welcome to year 2030!"});
}

// Each year writes the 366 days from its 1 January; a day the year before already wrote (its 1 January
// after a year that is not a leap year) is skipped, so no day has two rows.
struct CalendarYears {
    int from;  // the calendar's rows end with the year before
    int now;
    QDate last;
    long days;
};

class CalendarYearsTest : public CalendarTablesTest, public ::testing::WithParamInterface<CalendarYears> {};

TEST_P(CalendarYearsTest, EachYearWritesThe366DaysFromItsFirstOfJanuaryOnce)
{
    const CalendarYears& c = GetParam();
    const auto literal = [](const QDate& d) { return d.toString(QStringLiteral("#yyyy-MM-dd#")); };
    const QString from = literal(QDate(c.from, 1, 1));
    checkIn(c.now, {QStringLiteral("DELETE FROM SDate WHERE SDate >= ") + from, QStringLiteral("DELETE FROM Month WHERE Year >= %1").arg(c.from),
                    QStringLiteral("DELETE FROM Year WHERE Year >= %1").arg(c.from)});
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(Year) FROM Month")), c.now + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SDate WHERE SDate >= ") + from), c.days);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT SDate FROM SDate WHERE SDate >= ") + from + QStringLiteral(")")),
              c.days)
        << "no day twice";
    EXPECT_EQ(day(QStringLiteral("SELECT MIN(SDate) FROM SDate WHERE SDate >= ") + from), QDate(c.from, 1, 1));
    EXPECT_EQ(day(QStringLiteral("SELECT MAX(SDate) FROM SDate")), c.last);
    // As many rows as days from the first to the last: every day in between, once.
    EXPECT_EQ(c.days, QDate(c.from, 1, 1).daysTo(c.last) + 1);
    // The 1 January after the last year belongs to its own month.
    EXPECT_EQ(count(QStringLiteral("SELECT Month FROM SDate WHERE SDate = ") + literal(c.last)), c.last.year() * 100 + 1);
}

INSTANTIATE_TEST_SUITE_P(Years, CalendarYearsTest,
                         ::testing::Values(
                             // 2029 alone (not a leap year): 1 January 2029 to 1 January 2030.
                             CalendarYears{2029, 2028, QDate(2030, 1, 1), 366},
                             // 2028 is a leap year: 1 January to 31 December 2028; 2029 then writes its
                             // 366 days as well.
                             CalendarYears{2028, 2028, QDate(2030, 1, 1), 366 + 366},
                             // Three years: 2029 writes 366 days, 2030 and 2031 find their 1 January
                             // there and write 365 each.
                             CalendarYears{2029, 2030, QDate(2032, 1, 1), 366 + 365 + 365}));

TEST_F(CalendarTablesTest, TheHomeScreenCommandChecksTheCalendar)
{
    openCopy(QStringLiteral("calendar.mdb"));
    host.clock->current = rt::DateSerial(2031, 1, 2);
    ASSERT_TRUE(exec(QStringLiteral("ShowSwitchboard")));
    EXPECT_EQ(count("SELECT MAX(Year) FROM Month"), 2032);
}

}  // namespace
