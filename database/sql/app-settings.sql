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

-- Calendar slots of a working day.
INSERT INTO TimeSlot (TimeSlot, TimeSlot_Name, TimeSlot_Start, TimeSlot_End) VALUES
    (1, 'Morning', '1899-12-30 08:00:00', '1899-12-30 12:00:00'),
    (2, 'Afternoon', '1899-12-30 12:00:00', '1899-12-30 17:00:00'),
    (3, 'Evening', '1899-12-30 17:00:00', '1899-12-30 20:00:00');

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
