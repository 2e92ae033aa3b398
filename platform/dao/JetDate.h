// Dates as the old engine counted them (serial days since 1899-12-30, the time as the fraction) and
// as database files store them: the canonical text 'YYYY-MM-DD HH:MM:SS'.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace dao {

class JetDate {
public:
    struct Parts {
        int year = 1899, month = 12, day = 30;
        int hour = 0, minute = 0, second = 0;
    };
    // How the parts of an all-numeric date are read when the year does not come first.
    enum class Order { MonthFirst, DayFirst };

    // Serial numbers. Before 1899-12-30 the whole days count down while the time still counts up
    // (-1.25 is 1899-12-29 06:00), as the old engine did.
    static double toSerial(const Parts& p);
    static Parts fromSerial(double serial);  // rounded to the second
    // Days of a civil date counted from 1899-12-30 (the day part of a serial). Months and days out of
    // range roll over as DateSerial does (month 13 is January of the next year, day 0 the last day
    // of the month before).
    static long long dayNumber(int year, int month, int day);
    static void civilFromDayNumber(long long days, int& year, int& month, int& day);
    static bool isValidDate(int year, int month, int day);
    static int daysInMonth(int year, int month);
    // The date months later (earlier when negative), as a calendar counts: a day the target month
    // lacks becomes its last day (31 January + 1 month is the end of February); the time is kept.
    static Parts addMonths(Parts p, long long months);
    // Two-digit years as the old engine read them: 0-29 are 2000-2029, 30-99 are 1930-1999.
    static int expandYear(int year);

    // The canonical stored form. A value with no date part (serial day 0) keeps 1899-12-30.
    static QString toCanonical(const Parts& p);
    static QString toCanonical(double serial) { return toCanonical(fromSerial(serial)); }
    // Reads the canonical form only (fixed positions, "YYYY-MM-DD HH:MM:SS"); fast.
    static std::optional<Parts> fromCanonical(QStringView text);
    // Reads a date, a time or both written as people write them: ISO (year first), numeric dates in
    // the given order (a day above 12 in the month's place swaps them), month names
    // ("01-Jan-1980", "Jan 1, 1980", "1 January 1980"), times "h:n[:s]" with an optional AM/PM.
    // A date without a year takes defaultYear, or the current year when that is 0. hasDate/hasTime
    // tell which parts were written.
    static std::optional<Parts> parse(QStringView text, Order order, int defaultYear = 0, bool* hasDate = nullptr,
                                      bool* hasTime = nullptr);

    // Weekday of a day number, 1 for the given first day of the week (1 = Sunday ... 7 = Saturday;
    // 0 takes Sunday).
    static int weekday(long long dayNumber, int firstDayOfWeek = 1);
    // Week of the year: firstWeekOfYear 1 (or 0) = the week of 1 January, 2 = the first week with at
    // least four days of the year, 3 = the first full week.
    static int weekOfYear(long long dayNumber, int firstDayOfWeek = 1, int firstWeekOfYear = 1);

    static QString monthName(int month, bool abbreviated);  // English, as the engine wrote them
    static QString dayName(int weekday, bool abbreviated);  // weekday 1 = Sunday
};

}  // namespace dao
