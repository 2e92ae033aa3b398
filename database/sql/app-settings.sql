-- Settings and reference rows every application database starts with.

-- Parameters: the dictionary's version (menus filtered through the engine, duplicate checks on), the
-- database's structure version and product, no login (SecureDatabase "No"), no translation (Language
-- blank), auto-completion after three typed characters, absolute file references, one station, the tax
-- rate as a fraction.
INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES
    ('QXVersion', '20108'),
    ('DBVersion', '208'),
    ('DBName', 'Clientbook'),
    ('Template', 'Clientbook'),
    ('CompanyName', ''),
    ('SecureDatabase', 'No'),
    ('Language', ''),
    ('LogEnquiries', 'No'),
    ('InternationalSupport', 'No'),
    ('CharSet', '0'),
    ('AutoComplete', '3'),
    ('FileRefArea', 'ABSPATH'),
    ('InFilesArea', ''),
    ('StationCount', '1'),
    ('UseLocking', 'No'),
    ('IsReplica', 'No'),
    ('Tax_Rate', '0.100');

-- The application itself is module 1; its system rows are registered under it (app-finish.sql).
INSERT INTO ZuRez_Modules (Module, Module_Name, IsInstalled, IsReversible, IsApplication, Help_FileName)
VALUES (1, 'Clientbook', -1, 0, -1, NULL);

INSERT INTO ZuRez_Dummy (Dummy) VALUES (1);

-- Calendar slots: the 48 half hours of a day, slot n starting (n - 1) * 30 minutes after midnight
-- (17 is 08:00, 40 is 19:30).
WITH RECURSIVE slot(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM slot WHERE n < 48)
INSERT INTO TimeSlot (TimeSlot, TimeSlot_Name, TimeSlot_Start, TimeSlot_End)
SELECT n, printf('%02d:%02d', (n - 1) / 2, ((n - 1) % 2) * 30),
       '1899-12-30 ' || printf('%02d:%02d:00', (n - 1) / 2, ((n - 1) % 2) * 30),
       CASE WHEN n = 48 THEN '1899-12-30 23:59:59' ELSE '1899-12-30 ' || printf('%02d:%02d:00', n / 2, (n % 2) * 30) END
FROM slot;

-- A plan of follow-ups that a new customer may be put on.
INSERT INTO Com_Plan (Com_Plan, Com_Plan_Name) VALUES (1, 'New customer follow-up');
INSERT INTO Com_Plan_Step (Com_Plan_Step, Com_Plan, DaysOffSet, Com_Type, Subject) VALUES
    (1, 1, 0, 'Letter', 'Welcome letter'),
    (2, 1, 7, 'Call', 'First follow-up call'),
    (3, 1, 30, 'Call', 'Satisfaction call'),
    (4, 1, 90, 'REMINDER', 'Offer a service review');

-- Separators a delimited text import may name.
INSERT INTO TxtDelimiter (TxtDelimiter, TxtDelimiter_Code, TxtDelimiter_Name) VALUES
    (1, 9, 'Tab'),
    (2, 44, 'Comma'),
    (3, 59, 'Semicolon'),
    (4, 124, 'Vertical bar');

-- Kinds of value list of a designed field; 3 is the system's own and is not offered to users.
INSERT INTO LovType (LovType, LovType_Name) VALUES
    (0, 'No list'),
    (1, 'Values in use'),
    (2, 'Values typed in'),
    (3, 'System list'),
    (4, 'Values of a code table');
