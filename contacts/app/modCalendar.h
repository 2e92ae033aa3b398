// The calendar tables that enquiries by month, week and day join to: one row per year (Year), per month
// (Month) and per day (SDate). CheckYear makes them reach to the end of next year whenever the home
// screen is shown. The rows are computed here and written with bound values, one transaction per year,
// so that the same rows come out on every kind of database.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace Clientbook {

class modCalendar {
public:
    // One row of Month: Month = year * 100 + month, the name "<month name> 'yy", the first and last day.
    struct MonthRow {
        int month = 0;
        int year = 0;
        int monYear = 0;
        QString name;
        QDate first;
        QDate last;
    };
    // One row of SDate: the day, year * 100 + month, the weekday with Sunday 1 to Saturday 7, and the
    // Sunday on or before the day.
    struct DayRow {
        QDate day;
        int month = 0;
        int dayNumber = 0;
        QDate week;
    };

    // The months of the year for the names of MonYear (month number -> name); a month without a name
    // has no row.
    static QVector<MonthRow> MonthsOf(int year, const QVector<std::pair<int, QString>>& monthNames);
    static DayRow DayOf(const QDate& day);
    // The 366 days from 1 January of the year: to 31 December in a leap year, to 1 January of the next
    // year otherwise (which the next year then finds already written).
    static QVector<DayRow> DaysOf(int year);

    // Adds the years after the largest Year of Month up to next year, with their months and, when the
    // data engine has the object "SDate", their days; rows already there are skipped. An empty Month
    // starts at the current year. Each year is one transaction: a year that fails is rolled back (and
    // logged) and the next one is tried. When a year was added, "Welcome to year <current year>!".
    // Errors are not raised.
    static void CheckYear();
};

}  // namespace Clientbook
