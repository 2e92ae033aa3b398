-- Calendar tables: the twelve months of a year, and years, months and days from 2015 to 2030. The
-- application adds later years itself when the home screen opens.

INSERT INTO MonYear (MonYear, MonYear_Name) VALUES
    (1, 'January'), (2, 'February'), (3, 'March'), (4, 'April'), (5, 'May'), (6, 'June'), (7, 'July'),
    (8, 'August'), (9, 'September'), (10, 'October'), (11, 'November'), (12, 'December');

WITH RECURSIVE y(Year) AS (SELECT 2015 UNION ALL SELECT Year + 1 FROM y WHERE Year < 2030)
INSERT INTO Year (Year) SELECT Year FROM y;

-- Month = Year * 100 + month; its name is the month's name and the year's last two digits.
INSERT INTO Month (Month, Year, MonYear, NumMonth, Month_Name, Month_Strt, Month_End)
SELECT y.Year * 100 + m.MonYear, y.Year, m.MonYear, 1,
       m.MonYear_Name || ' ''' || substr(printf('%04d', y.Year), 3, 2),
       printf('%04d-%02d-01 00:00:00', y.Year, m.MonYear),
       date(printf('%04d-%02d-01', y.Year, m.MonYear), '+1 month', '-1 day') || ' 00:00:00'
FROM Year y, MonYear m
ORDER BY 1;

-- One row per day: its month, its weekday (Sunday 1 to Saturday 7) and the Sunday its week starts on.
WITH RECURSIVE d(day) AS (
    SELECT date('2015-01-01')
    UNION ALL
    SELECT date(day, '+1 day') FROM d WHERE day < '2030-12-31'
)
INSERT INTO SDate (SDate, Month, DayNumber, Week)
SELECT day || ' 00:00:00',
       CAST(strftime('%Y', day) AS INTEGER) * 100 + CAST(strftime('%m', day) AS INTEGER),
       CAST(strftime('%w', day) AS INTEGER) + 1,
       date(day, '-' || strftime('%w', day) || ' days') || ' 00:00:00'
FROM d;
