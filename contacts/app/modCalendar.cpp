/*
 * Extends the Year, Month and SDate tables to cover next year, inserting missing rows and leaving
 * existing ones alone. MonthsOf, DayOf and DaysOf compute rows without touching the database;
 * calendarWriteYear reads the keys already stored for a year and inserts the difference. CheckYear
 * drives both: it finds the last year in Month, loads the month names once, then gives each
 * further year its own transaction. Within a year the Year row goes in first, then the months,
 * then the days.
 */
#include "contacts/app/modCalendar.h"

#include "common/Proc.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace Clientbook {

namespace {

// The date as the runtime's date value (days since 1899-12-30).
rt::Variant calendarDate(const QDate& d) { return rt::Variant(rt::DateSerial(d.year(), d.month(), d.day())); }

// The day of a stored date value, or an invalid date.
QDate calendarDayOf(const rt::Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return {};
    // The time of day is dropped, so a value stored as 3 May 14:30 still counts as 3 May.
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(v.toDate(), y, m, d, hh, mm, ss);
    return QDate(y, m, d);
}

void calendarStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(text, false); });
}

QVector<std::pair<int, QString>> calendarMonthNames(dao::Database& db)
{
    QVector<std::pair<int, QString>> names;
    const auto rs = db.OpenRecordset(QStringLiteral("SELECT MonYear, MonYear_Name FROM MonYear ORDER BY MonYear"),
                                     dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        names.append({int(rs->value(0).toLong()), RecordValues::text(rs->value(1))});
    return names;
}

// The values of the first column of a query with bound values.
QVector<rt::Variant> calendarColumn(dao::Database& db, const QString& sql, const dao::Params& params)
{
    QVector<rt::Variant> values;
    const auto rs = db.OpenRecordset(sql, params, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        values.append(rs->value(0));
    return values;
}

// Writes one year's rows that are not there yet.
void calendarWriteYear(dao::Database& db, int year, const QVector<std::pair<int, QString>>& names, bool withDays)
{
    const rt::Variant y(year);
    if (calendarColumn(db, QStringLiteral("SELECT Year FROM Year WHERE Year = ?"), {y}).isEmpty())
        db.Execute(QStringLiteral("INSERT INTO Year (Year) VALUES (?)"), {y});

    QSet<int> months;
    // Month keys are year * 100 + month, so for 2024 the range 202401 to 202412 holds exactly that
    // year's months.
    for (const rt::Variant& v : calendarColumn(db, QStringLiteral("SELECT Month FROM Month WHERE Month >= ? AND Month <= ?"),
                                               {rt::Variant(year * 100 + 1), rt::Variant(year * 100 + 12)}))
        months.insert(int(v.toLong()));
    for (const modCalendar::MonthRow& m : modCalendar::MonthsOf(year, names)) {
        if (months.contains(m.month))
            continue;
        db.Execute(QStringLiteral("INSERT INTO Month (Month, Year, MonYear, NumMonth, Month_Name, Month_Strt, Month_End) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {rt::Variant(m.month), rt::Variant(m.year), rt::Variant(m.monYear), rt::Variant(1), rt::Variant(m.name),
                    calendarDate(m.first), calendarDate(m.last)});
    }
    if (!withDays)
        return;

    const QVector<modCalendar::DayRow> toWrite = modCalendar::DaysOf(year);
    if (toWrite.isEmpty())
        return;
    QSet<qint64> days;
    // The upper bound is the day after the last one and is excluded, so a last day stored with a
    // time is still found. For 2023 the bound is 2 January 2024.
    for (const rt::Variant& v : calendarColumn(db, QStringLiteral("SELECT SDate FROM SDate WHERE SDate >= ? AND SDate < ?"),
                                               {calendarDate(toWrite.first().day), calendarDate(toWrite.last().day.addDays(1))}))
        if (const QDate d = calendarDayOf(v); d.isValid())
            days.insert(d.toJulianDay());
    for (const modCalendar::DayRow& d : toWrite) {
        if (days.contains(d.day.toJulianDay()))
            continue;
        db.Execute(QStringLiteral("INSERT INTO SDate (SDate, Month, DayNumber, Week) VALUES (?, ?, ?, ?)"),
                   {calendarDate(d.day), rt::Variant(d.month), rt::Variant(d.dayNumber), calendarDate(d.week)});
        // Pending events are handled about once per month of inserted days, so a long fill does
        // not block the window; their handlers run while the year's transaction is open.
        if (d.day.day() == 1)
            rt::HostServices::eventPump().processEvents();
    }
}

}  // namespace

QVector<modCalendar::MonthRow> modCalendar::MonthsOf(int year, const QVector<std::pair<int, QString>>& monthNames)
{
    QVector<MonthRow> rows;
    // Two digits with a leading zero: 2005 gives 05. Adding 100 before the second remainder keeps
    // a negative year from producing a minus sign.
    const QString yy = QStringLiteral("%1").arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
    for (const auto& [monYear, name] : monthNames) {
        if (monYear < 1 || monYear > 12)
            continue;
        MonthRow r;
        r.month = year * 100 + monYear;
        r.year = year;
        r.monYear = monYear;
        r.name = name + QStringLiteral(" '") + yy;
        r.first = QDate(year, monYear, 1);
        // Going through the next month needs no table of month lengths: 1 February 2024 becomes 1
        // March, then 29 February.
        r.last = r.first.addMonths(1).addDays(-1);
        rows.append(r);
    }
    return rows;
}

modCalendar::DayRow modCalendar::DayOf(const QDate& day)
{
    DayRow r;
    r.day = day;
    r.month = day.year() * 100 + day.month();
    // QDate counts Monday 1 to Sunday 7.
    r.dayNumber = day.dayOfWeek() % 7 + 1;
    // Wednesday 15 May 2024 is day 3 for QDate, so dayNumber is 4 and three days back is Sunday 12
    // May; a Sunday gets 1 and is its own week.
    r.week = day.addDays(-(r.dayNumber - 1));
    return r;
}

QVector<modCalendar::DayRow> modCalendar::DaysOf(int year)
{
    QVector<DayRow> rows;
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return rows;
    rows.reserve(366);
    for (int offset = 0; offset <= 365; ++offset)
        rows.append(DayOf(first.addDays(offset)));
    return rows;
}

void modCalendar::CheckYear()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return;
    int y = 0, mo = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(rt::HostServices::clock().now(), y, mo, d, hh, mm, ss);
    const int current = y;

    int last = current - 1;  // an empty Month starts at the current year
    try {
        const rt::Variant found = QX_Lib::QXLookup(QStringLiteral("MAX(Year)"), QStringLiteral("Month"), QString());
        if (!found.isNull() && !found.isEmpty())
            last = int(found.toLong());
    } catch (const rt::RuntimeError& e) {
        Proc::WriteLog(QStringLiteral("CheckYear: the calendar's last year cannot be read: ") + e.description());
        return;
    }
    // With 2024 current, a last year of 2025 ends here, while an empty Month (last = 2023) gets
    // 2024 and 2025.
    if (last >= current + 1)
        return;

    QVector<std::pair<int, QString>> names;
    // If the names cannot be read, the list stays empty and MonthsOf gives no rows. The year then
    // stays absent from Month, so MAX(Year) does not count it and a later call can try again.
    rt::tryRun([&] { names = calendarMonthNames(*db); });
    const bool withDays = RecordValues::dbObject(QStringLiteral("SDate")) != nullptr;
    bool added = false;
    for (int year = last + 1; year <= current + 1; ++year) {
        calendarStatus(QStringLiteral("Populating calendar for year ") + QString::number(year));
        try {
            // BeginTrans stands outside the inner block, so a failed start is not followed by a
            // rollback. The inner handler undoes the year and rethrows; the outer one logs a
            // runtime error and lets the loop go on.
            db->BeginTrans();
            try {
                calendarWriteYear(*db, year, names, withDays);
                db->CommitTrans();
            } catch (...) {
                rt::tryRun([&] { db->Rollback(); });
                throw;
            }
            added = true;
        } catch (const rt::RuntimeError& e) {
            Proc::WriteLog(QStringLiteral("CheckYear: year ") + QString::number(year) + QStringLiteral(" not added: ") +
                           e.description());
        }
    }
    calendarStatus(QString());
    // The greeting names the current year, not the one added: a run in 2025 that adds 2026 still
    // welcomes 2025.
    if (added)
        rt::tryRun([&] { modGlobals::ShowMessage(QStringLiteral("Welcome to year %s1!"), rt::vbOKOnly, {rt::Variant(current)}); });
}

}  // namespace Clientbook
