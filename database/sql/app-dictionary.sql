-- The data dictionary: fields, database objects, query rules and categories.

-- ---- Fields ---------------------------------------------------------------------------------------

-- Designed fields, with the flags the structure engine gives each designer type: text is an entity
-- (a dimension to group by) that takes free text and patterns; dates and small numbers are entities;
-- numbers are not; telephone numbers and web addresses become text of a subtype. Long text keeps its
-- type and is as wide as the dictionary allows (32767 characters, the most a workbook cell holds too):
-- a long text is read to its field's width, and the mail import stores whole message bodies there. A
-- field that several entities share gets one row (the first designer row wins).
INSERT OR IGNORE INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, Format, IsEntity, Visible, Selectable, InsCaption, FreeForm,
     WithLike, RangeAble)
SELECT f.Field,
       f.Field_Name,
       CASE WHEN f.Type IN (81, 82, 91) THEN 10 ELSE f.Type END,
       CASE WHEN f.Type = 12 THEN 32767 ELSE f.Width END,
       CASE f.Type WHEN 81 THEN 'FileRef' WHEN 82 THEN 'URL' WHEN 91 THEN 'Phone' END,
       f.Format,
       CASE WHEN f.Type IN (4, 6, 7, 12, 81, 82, 91) THEN 0 ELSE -1 END,
       f.Visible,
       CASE WHEN f.Type NOT IN (4, 6, 7, 12, 81, 82, 91) AND f.LovType IN (1, 2) THEN -1 ELSE 0 END,
       CASE WHEN f.Type IN (10, 81, 82, 91) THEN 0 ELSE -1 END,
       CASE WHEN f.Type IN (10, 12, 81, 82, 91) THEN -1 ELSE 0 END,
       CASE WHEN f.Type IN (10, 8, 3) THEN -1 ELSE 0 END,
       CASE WHEN f.Type IN (10, 12, 81, 82, 91) THEN 0 ELSE -1 END
FROM SetFields f
WHERE f.Field NOT IN (SELECT Entity FROM SetEntities)
ORDER BY f.rowid;

-- A sale's discount is a fraction shown as a percentage: typed text is read as a share of 1 ("10%" is
-- 0.1), and a value above 1 ("10", meant as ten per cent) is refused rather than taken as 1000 %.
UPDATE ZuRez_Fields SET subType = 'Fraction' WHERE Field = 'DiscLevel' AND subType IS NULL;

-- Entity keys. Links from other tables share these rows. Where the entity's table has a name column,
-- the key is coded: the name is shown for the number.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble,
     codeTable)
VALUES
    ('Customer', 'Customer', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'Customer'),
    ('Contact', 'Contact', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'Contact'),
    ('Communication', 'Communication', 4, 8, -1, -1, 0, -1, 0, 0, -1, NULL),
    ('Sale', 'Sale', 4, 8, -1, -1, 0, -1, 0, 0, -1, NULL),
    ('SaleItem', 'Sale Item', 4, 8, -1, -1, 0, -1, 0, 0, -1, NULL),
    ('Product', 'Product', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'Product'),
    ('Equipment', 'Equipment', 4, 8, -1, -1, -1, -1, 0, 0, -1, NULL),
    ('StockItem', 'Stock Item', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'StockItem'),
    ('Staff', 'Staff', 10, 20, -1, -1, -1, 0, -1, -1, 0, 'Staff'),
    ('TimeSlot', 'Time Slot', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'TimeSlot'),
    ('List', 'List', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'List'),
    ('Com_Plan', 'Communication Plan', 4, 8, -1, -1, -1, -1, 0, 0, -1, 'Com_Plan'),
    ('Com_Plan_Step', 'Plan Step', 4, 8, -1, -1, 0, -1, 0, 0, -1, NULL);

-- Columns every record editor stamps: who changed the row last, and when.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, IsEntity, Visible, InsCaption, FreeForm, WithLike, RangeAble)
VALUES
    ('User_Modified', 'Modified By', 10, 20, 'UserStamp', -1, -1, 0, -1, -1, 0),
    ('When_Modified', 'Modified', 25, 16, 'TimeStamp', -1, -1, -1, 0, 0, -1);

-- Counts of each main entity (answered as COUNT(*) by the entity's rule).
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, AggrMethod, IsEntity, Visible, InsCaption, RangeAble)
VALUES
    ('Num_Customer', 'Number of Customers', 4, 8, 'SUM', 0, -1, -1, -1),
    ('Num_Contact', 'Number of Contacts', 4, 8, 'SUM', 0, -1, -1, -1),
    ('Num_Communication', 'Number of Communications', 4, 8, 'SUM', 0, -1, -1, -1),
    ('Num_Sale', 'Number of Sales', 4, 8, 'SUM', 0, -1, -1, -1),
    ('Num_SaleItem', 'Number of Sale Items', 4, 8, 'SUM', 0, -1, -1, -1);

-- Figures computed from others for the pivot reports: the average sale, the total over the number of
-- sales, shown in the money format of the total. It names no aggregate method, so its totals are
-- computed from its operands' totals; it has no totals by the sale date.
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, Format, IsEntity, Visible, InsCaption, RangeAble, formula,
                          NoTTLBy)
VALUES ('Avg_Sale', 'Average Sale', 7, 12, '#,##0.00', 0, -1, -1, -1, 'Ttl_Amount/Num_Sale', '(Sale_Date)');

-- Pseudo-fields the application's query rules answer: the fields duplicates are looked for by, a
-- number in any phone column, all records with and without related rows, the has-flags of the
-- customers (has related rows / has none), the first communication date and the lead times of sales.
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike,
                          RangeAble)
VALUES
    ('DuplField', 'Duplicates by', 10, 64, -1, -1, 0, -1, -1, 0, 0),
    ('Sys_Phone', 'Any Phone', 10, 30, -1, -1, 0, 0, -1, -1, 0),
    ('ShowAll', 'Show All', 1, 4, -1, -1, 0, -1, 0, 0, 0),
    ('has_Num_Sale', 'Has Sales', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('has_Num_Communication', 'Has Communications', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('has_Num_Contact', 'Has Contacts', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('hasNOT_Num_Sale', 'Has No Sales', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('hasNOT_Num_Communication', 'Has No Communications', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('has_Com_Date', 'First Communication', 8, 10, -1, -1, 0, -1, 0, 0, -1),
    ('LeadTime_Days', 'Lead Time (Days)', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('LeadTime_Weeks', 'Lead Time (Weeks)', 4, 8, -1, -1, 0, -1, 0, 0, -1),
    ('LeadTime_Months', 'Lead Time (Months)', 4, 8, -1, -1, 0, -1, 0, 0, -1);

-- The fields duplicates are looked for by are fields of an entity: a code whose name is the field's
-- caption, chosen from the entity's designed fields.
CREATE VIEW Q_DuplField AS
SELECT Entity, Field AS DuplField, Field_Name AS DuplField_Name FROM SetFields WHERE Field_Name IS NOT NULL;
UPDATE ZuRez_Fields SET codeTable = 'Q_DuplField', Selectable = -1 WHERE Field = 'DuplField';
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike,
                          RangeAble)
VALUES ('DuplField_Name', 'Field', 10, 64, -1, -1, 0, 0, -1, -1, 0);

-- Fields of the system tables that enquiries reach: menu rows (row security of menus), the job
-- queue (the job list), users, add-on modules, the translation key and the tax-rate prompt.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, Format, IsEntity, Visible, Selectable, InsCaption, FreeForm,
     WithLike, RangeAble)
VALUES
    ('MenuItem', 'Menu Item', 10, 64, NULL, NULL, -1, -1, -1, 0, -1, -1, 0),
    ('Menu', 'Menu', 10, 64, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('Seq_No', 'Sequence', 4, 6, NULL, NULL, 0, -1, 0, -1, 0, 0, -1),
    ('Title', 'Title', 10, 255, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('Caption', 'Caption', 10, 255, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('Command', 'Command', 10, 255, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    -- A menu row's parameters are read up to this width: an enquiry that nests a list is longer than 255.
    ('Params', 'Parameters', 10, 2000, NULL, NULL, 0, -1, 0, 0, -1, 0, 0),
    ('IsUserReport', 'User Report', 3, 4, NULL, NULL, -1, -1, 0, -1, 0, -1, -1),
    ('FunctionGroup', 'Function Group', 4, 6, NULL, NULL, 0, -1, 0, -1, 0, 0, -1),
    ('Job', 'Job', 4, 8, 'Auto', NULL, -1, -1, 0, -1, 0, 0, -1),
    ('UserId', 'User', 10, 50, NULL, NULL, -1, -1, -1, 0, -1, -1, 0),
    ('JobStatus', 'Job Status', 10, 20, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('IsRemote', 'Remote', 3, 4, NULL, NULL, -1, -1, 0, -1, 0, -1, -1),
    ('Date_Submitted', 'Submitted', 8, 10, NULL, NULL, -1, -1, 0, -1, 0, -1, -1),
    ('Time_Submitted', 'Time Submitted', 22, 8, NULL, 'hh:nn:ss', -1, -1, 0, -1, 0, 0, -1),
    ('Date_Started', 'Started', 8, 10, NULL, NULL, -1, -1, 0, -1, 0, -1, -1),
    ('Time_Started', 'Time Started', 22, 8, NULL, 'hh:nn:ss', -1, -1, 0, -1, 0, 0, -1),
    ('Date_Finished', 'Finished', 8, 10, NULL, NULL, -1, -1, 0, -1, 0, -1, -1),
    ('Time_Finished', 'Time Finished', 22, 8, NULL, 'hh:nn:ss', -1, -1, 0, -1, 0, 0, -1),
    ('UserFilter', 'User Filter', 10, 255, NULL, NULL, 0, -1, 0, 0, -1, 0, 0),
    ('Password', 'Password', 10, 128, NULL, NULL, 0, 0, 0, 0, -1, 0, 0),
    ('Module', 'Module', 4, 6, NULL, NULL, -1, -1, 0, -1, 0, 0, -1),
    ('Module_Name', 'Module Name', 10, 100, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('IsInstalled', 'Installed', 1, 4, NULL, NULL, -1, -1, 0, -1, 0, 0, -1),
    ('IsReversible', 'Reversible', 1, 4, NULL, NULL, -1, -1, 0, -1, 0, 0, -1),
    ('IsApplication', 'Application', 1, 4, NULL, NULL, -1, -1, 0, -1, 0, 0, -1),
    ('Help_FileName', 'Help File', 10, 255, 'FileRef', NULL, 0, -1, 0, 0, -1, 0, 0),
    ('NativeLang', 'Text', 10, 255, NULL, NULL, -1, -1, 0, 0, -1, -1, 0),
    ('Tax_Rate', 'Tax Rate', 7, 8, 'Fraction', '0.0%', 0, -1, 0, -1, 0, 0, -1);

-- The separator of delimited text imports, coded by its table.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble,
     codeTable)
VALUES ('TxtDelimiter', 'Text Delimiter', 4, 8, -1, -1, -1, -1, 0, 0, 0, 'TxtDelimiter');

-- The settings a mailing gives every recipient: the document to merge (a file reference) and its
-- attachments (one file or a list), which the merge table carries as up to three columns. They are no
-- columns of a table.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble)
VALUES
    ('MsgDocument', 'Document', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0),
    ('Attachment', 'Attachments', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0),
    ('Attachment_c1', 'Attachment 1', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0),
    ('Attachment_c2', 'Attachment 2', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0),
    ('Attachment_c3', 'Attachment 3', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0);
-- The designer's rows as records of their own: a designed field (of the entity its enquiry fixes), an
-- import field map, and the kind of value list of a field, coded by its table.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble,
     codeTable)
VALUES
    ('Field', 'Field', 10, 64, -1, -1, 0, 0, -1, -1, 0, NULL),
    ('Map', 'Field Map', 10, 50, -1, -1, -1, 0, -1, -1, 0, NULL),
    ('LovType', 'Value List', 3, 4, -1, -1, -1, -1, 0, 0, 0, 'LovType');

-- ---- Database objects -----------------------------------------------------------------------------

-- Business tables: the field list is the table's columns in order, the one unique key its key column.
INSERT INTO ZuRez_DBObjects (dbObject, Class, Uids, CopyOrder, IsSystem)
SELECT Entity, 'Table', '(' || Entity || ') ',
       CASE Entity
           WHEN 'TimeSlot' THEN 5 WHEN 'Com_Plan' THEN 6 WHEN 'Com_Plan_Step' THEN 7 WHEN 'Staff' THEN 10
           WHEN 'Product' THEN 20 WHEN 'StockItem' THEN 25 WHEN 'Customer' THEN 30 WHEN 'Contact' THEN 40
           WHEN 'Equipment' THEN 50 WHEN 'Sale' THEN 60 WHEN 'SaleItem' THEN 70 WHEN 'Communication' THEN 80
           WHEN 'List' THEN 90
       END,
       0
FROM SetEntities;
INSERT INTO ZuRez_DBObjects (dbObject, Class, Uids, CopyOrder, IsSystem)
VALUES ('ListToContact', 'Table', '(List, Contact) ', 100, 0);

-- System, designer and calendar tables the engine and the application open as objects.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES
    ('ZuRez_Dummy', 'Table', NULL, NULL, 1),
    ('ZuRez_Menus', 'Table',
     'MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport, FunctionGroup', '(MenuItem) ', 1),
    ('ZuRez_JobQueue', 'Table',
     'Job, UserId, Command, Params, JobStatus, IsRemote, Date_Submitted, Time_Submitted, Date_Started, '
     || 'Time_Started, Date_Finished, Time_Finished', '(Job) ', 1),
    ('ZuRez_Modules', 'Table',
     'Module, Module_Name, IsInstalled, IsReversible, IsApplication, Help_FileName', '(Module) ', 1),
    ('ZuRez_Translations', 'Table', 'NativeLang, French, German, Spanish', '(NativeLang) ', 1),
    ('SetEntities', 'Table', NULL, '(Entity) ', 1),
    ('SetFields', 'Table', NULL, '(Entity, Field) ', 1),
    ('EntityMaxId', 'Table', NULL, '(Entity) ', 1),
    ('Year', 'Table', NULL, '(Year) ', 1),
    ('MonYear', 'Table', NULL, '(MonYear) ', 1),
    ('Month', 'Table', NULL, '(Month) ', 1),
    ('SDate', 'Table', NULL, '(SDate) ', 1);

-- The advisory edit locks: a system object of the application.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES
    ('ZuRez_RecordLocks', 'Table', NULL, '(Entity, RecKey) ', 1);
-- The code table of the import separators.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
VALUES ('TxtDelimiter', 'Table', NULL, '(TxtDelimiter) ', 1);
-- The import field maps and the code table of value-list kinds.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES
    ('SetMapping', 'Table', NULL, '(Map, Entity, Field) ', 1),
    ('LovType', 'Table', NULL, '(LovType) ', 1);

-- Field lists not given above are the physical columns, in table order.
UPDATE ZuRez_DBObjects
SET FieldsList = (SELECT group_concat(name, ', ') FROM pragma_table_info(ZuRez_DBObjects.dbObject))
WHERE FieldsList IS NULL AND dbObject <> 'ZuRez_Dummy';

-- The users, picked by name (the user table itself is an object only while password protection is on).
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES ('Q_Users', 'View', 'UserId', '(UserId) ', 1);
-- The user reports, picked by caption (the report commands find a report by its caption).
CREATE VIEW Q_UserReports AS SELECT DISTINCT Caption AS UserReport FROM ZuRez_Menus WHERE IsUserReport <> 0;
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
VALUES ('Q_UserReports', 'View', 'UserReport', '(UserReport) ', 1);
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike,
                          RangeAble)
VALUES ('UserReport', 'Report', 10, 255, -1, -1, -1, 0, -1, -1, 0);

-- Lists of the values in use, one view per designed field with LovType 1.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
SELECT DISTINCT 'Q_ListOf_' || Field, 'View', Field, '(' || Field || ')', 0
FROM SetFields
WHERE LovType = 1;

-- Tables of values, one per designed field with LovType 2, filled with the values in use when the
-- database is finished; registered as a configuration run registers them, with the field as their
-- unique key, which the schema implementation makes the primary key (and reverse engineering then
-- writes as it writes every table's keys).
CREATE TABLE Q_ListOf_CNSalutation (CNSalutation TEXT(20) NOT NULL COLLATE NOCASE PRIMARY KEY);
CREATE INDEX IX_Q_ListOf_CNSalutation_CNSalutation ON Q_ListOf_CNSalutation (CNSalutation);
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids)
SELECT DISTINCT 'Q_ListOf_' || Field, 'Table', Field, '(' || Field || ') '
FROM SetFields
WHERE LovType = 2;

-- Which fields each object holds, with their order: a business table's in the order of its field list
-- (the columns the designer does not describe first, the last column first, then the designed fields
-- by their numbers), another table's in table order.
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted)
SELECT o.dbObject, c.name,
       CASE
           WHEN o.dbObject IN (SELECT Entity FROM SetEntities) THEN
               COALESCE((SELECT f.Seq_No FROM SetFields f WHERE f.Entity = o.dbObject AND lower(f.Field) = lower(c.name)),
                        100 * (SELECT COUNT(*) FROM pragma_table_info(o.dbObject) d
                               WHERE d.cid >= c.cid
                                 AND lower(d.name) NOT IN (SELECT lower(g.Field) FROM SetFields g WHERE g.Entity = o.dbObject)))
           ELSE (c.cid + 1) * 100
       END,
       0
FROM ZuRez_DBObjects o, pragma_table_info(o.dbObject) c
WHERE o.Class = 'Table' AND o.dbObject NOT LIKE 'ZuRez!_%' ESCAPE '!';
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted)
SELECT dbObject, FieldsList, 100, 0 FROM ZuRez_DBObjects WHERE Class = 'View';
UPDATE ZuRez_DBObjects
SET FieldsList = (SELECT group_concat(Field, ', ')
                  FROM (SELECT m.Field FROM ZuRez_DBObjects_Fields m
                        WHERE m.dbObject = ZuRez_DBObjects.dbObject ORDER BY m.Seq_No))
WHERE dbObject IN (SELECT Entity FROM SetEntities);

-- ---- Query rules ----------------------------------------------------------------------------------

-- Every business table answers enquiries on its own entity (its count variable Num_ included).
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
SELECT Entity, 'QX_QR_Table2', Entity, Entity, NULL, 0, NULL FROM SetEntities;
-- An equipment's customer is the owner of the equipment: a sale or a sale item reaches its customer by
-- the sale's own key, never through the equipment it names (most sales name none). The equipment table
-- is small, so that by its width alone it would be the cheapest way to a customer: it is made dearer than
-- the tables of sales and customers.
UPDATE ZuRez_QueryRules SET Cost0 = 1000 WHERE QueryRule = 'Equipment';

-- Menu rows (row security of menus), the job queue and the add-on modules.
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) VALUES
    ('ZuRez_Menus', 'QX_QR_Table2', 'ZuRez_Menus', 'MenuItem', NULL, 0, NULL),
    ('ZuRez_JobQueue', 'QX_QR_Table2', 'ZuRez_JobQueue', 'Job', NULL, 0, NULL),
    ('ZuRez_Modules', 'QX_QR_Table2', 'ZuRez_Modules', 'Module', NULL, 0, NULL);

-- The import separators.
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
VALUES ('TxtDelimiter', 'QX_QR_Table2', 'TxtDelimiter', 'TxtDelimiter', NULL, 0, NULL);

-- Designed fields, field maps and the kinds of value list.
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) VALUES
    ('SetFields', 'QX_QR_Table2', 'SetFields', 'Field', NULL, 0, NULL),
    ('SetMapping', 'QX_QR_Table2', 'SetMapping', 'Map', NULL, 0, NULL),
    ('LovType', 'QX_QR_Table2', 'LovType', 'LovType', NULL, 0, NULL);

-- The value lists, views and tables.
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
SELECT dbObject, 'QX_QR_Table2', dbObject, FieldsList, NULL, 0, NULL
FROM ZuRez_DBObjects WHERE Class = 'View' OR (Class = 'Table' AND dbObject LIKE 'Q!_ListOf!_%' ESCAPE '!');

-- The fields duplicates are looked for by, of each entity (registered after the one-field views).
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
VALUES ('Q_DuplField', 'View', 'Entity, DuplField, DuplField_Name', '(Entity, DuplField) ', 1);
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted)
VALUES ('Q_DuplField', 'Entity', 100, 0), ('Q_DuplField', 'DuplField', 200, 0), ('Q_DuplField', 'DuplField_Name', 300, 0);
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
VALUES ('Q_DuplField', 'QX_QR_Table2', 'Q_DuplField', 'DuplField', NULL, 0, NULL);

-- The application's own rules, classes of the contacts library: records sharing field values, records
-- found by any phone column, customers by has-flags and the values behind a flag, sales by lead time
-- (dearer than the sale table, so that it answers only enquiries on lead times), and the month-free and
-- table rules that other rules reach by name.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES
    ('Q_SaleLeadTime', 'View',
     'Sale, Customer, Sale_Date, Sale_Status, Amount, Tax_Amount, Ttl_Amount, Salesperson, has_Com_Date', '(Sale) ', 0);
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted)
SELECT 'Q_SaleLeadTime', c.name, (c.cid + 1) * 100, 0 FROM pragma_table_info('Q_SaleLeadTime') c;
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) VALUES
    ('Duplicates', 'Clientbook.QX_QR_Duplicates', NULL, NULL, NULL, 0, NULL),
    ('PhoneCustomer', 'Clientbook.QX_QR_ByPhone', NULL, 'Customer', NULL, 0, NULL),
    ('PhoneContact', 'Clientbook.QX_QR_ByPhone', NULL, 'Contact', NULL, 0, NULL),
    ('HasCustomer', 'Clientbook.QX_QR_hasIt', NULL, 'Customer', NULL, 0,
     'Has(Num_Sale, Num_Communication, Num_Contact), HasNot(Num_Sale, Num_Communication)'),
    ('ListOfHas', 'Clientbook.QX_QR_ListOfHas', NULL, NULL, NULL, 0, NULL),
    ('SaleLeadTime', 'Clientbook.QX_QR_ByLeadTime', 'Q_SaleLeadTime', 'Sale', 1000, 0, NULL),
    ('NoMonth', 'Clientbook.QX_QR_NoMonth', NULL, NULL, NULL, 0, NULL),
    ('GenTable', 'Clientbook.QX_QR_GenTable', NULL, NULL, NULL, 0, NULL),
    ('FieldMap', 'Clientbook.QX_QR_FieldMap', 'SetMapping', 'Field', NULL, 0, NULL);

-- ---- Categories -----------------------------------------------------------------------------------

-- Every designed field, every entity and the system columns can be enquired on (the counts below).
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field)
SELECT 'Enquirable', Field FROM SysFields;
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field)
SELECT 'Enquirable', Field FROM SetFields WHERE Field IN (SELECT Field FROM ZuRez_Fields) ORDER BY rowid;
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field)
SELECT 'Enquirable', Entity FROM SetEntities;
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field)
SELECT 'Enquirable', Field FROM ZuRez_Fields WHERE Field LIKE 'Num!_%' ESCAPE '!';
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field) VALUES ('Enquirable', 'Avg_Sale');

-- Every column that a database object's field list names must be a dictionary field: the columns of
-- the system, designer and calendar tables not described above get a plain row, typed from the column.
-- Its caption is the column's name in words; a column named after a field of the dictionary and a
-- suffix (the name or the code beside a coded field) begins with that field's caption.
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm,
                          WithLike, RangeAble)
SELECT p.name,
       COALESCE((SELECT z.Field_Name || ' ' || replace(substr(p.name, length(z.Field) + 2), '_', ' ')
                 FROM ZuRez_Fields z
                 WHERE lower(substr(p.name, 1, length(z.Field) + 1)) = lower(z.Field) || '_'
                   AND length(p.name) > length(z.Field) + 1
                 ORDER BY length(z.Field) DESC
                 LIMIT 1),
                replace(p.name, '_', ' ')),
       CASE
           WHEN upper(p.type) LIKE 'TEXT(%' THEN 10
           WHEN upper(p.type) = 'LONGTEXT' THEN 12
           WHEN upper(p.type) = 'BOOLEAN' THEN 1
           WHEN upper(p.type) = 'SMALLINT' THEN 3
           WHEN upper(p.type) = 'CURRENCY' THEN 5
           WHEN upper(p.type) IN ('REAL', 'SINGLE') THEN 6
           WHEN upper(p.type) IN ('DOUBLE', 'FLOAT') THEN 7
           WHEN upper(p.type) = 'DATETIME' THEN 8
           WHEN upper(p.type) = 'TIME' THEN 22
           WHEN upper(p.type) = 'TIMESTAMP' THEN 25
           ELSE 4
       END,
       CASE
           WHEN upper(p.type) LIKE 'TEXT(%' THEN CAST(substr(p.type, 6, length(p.type) - 6) AS INTEGER)
           WHEN upper(p.type) = 'LONGTEXT' THEN 32767
           ELSE 8
       END,
       0, -1, 0, -1, 0, 0, 0
FROM ZuRez_DBObjects o, pragma_table_info(o.dbObject) p
WHERE o.dbObject <> 'ZuRez_Dummy'
  AND lower(p.name) NOT IN (SELECT lower(Field) FROM ZuRez_Fields)
GROUP BY lower(p.name);

-- Every dictionary field whose name begins with Num (the counts, and the calendar's month number).
INSERT OR IGNORE INTO ZuRez_Categories (Category, Field)
SELECT 'Enquirable', Field FROM ZuRez_Fields WHERE Field LIKE 'Num%';

-- The view of sales' price levels answers the price level of a sale's customer.
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
VALUES ('Q_SalePriceLevel', 'View', 'Sale, PriceLevel', '(Sale)', 0);
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted)
VALUES ('Q_SalePriceLevel', 'Sale', 100, 0), ('Q_SalePriceLevel', 'PriceLevel', 200, 0);
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
VALUES ('Q_SalePriceLevel', 'QX_QR_Table2', 'Q_SalePriceLevel', 'Sale', NULL, 0, NULL);

-- Imports through field maps: the heading of a source column (ExtField) is chosen from the headings of
-- the source last set up. The rule ExtFieldList answers enquiries on ExtField from a one-column
-- placeholder until a set-up points it at the table of the current headings.
CREATE VIEW ExtFieldList AS SELECT ExtField FROM SetMapping WHERE 1=2;
INSERT OR IGNORE INTO ZuRez_Fields (Field, Field_Name, Type, Width) VALUES ('ExtField', 'External Field', 10, 100);
UPDATE ZuRez_Fields
SET Field_Name = 'External Field', Type = 10, Width = 100, IsEntity = -1, Visible = -1, Selectable = -1, InsCaption = 0,
    FreeForm = -1, WithLike = -1, RangeAble = 0
WHERE Field = 'ExtField';
-- The default a designed field or a field map gives (a column of both designer tables).
UPDATE ZuRez_Fields SET Field_Name = 'Default Value' WHERE Field = 'DefValue';
-- The options the set-ups take besides the map and the separator: whether the first row holds the
-- headings, the text qualifier, the workbook and the contacts folder. They are no columns of a table.
INSERT OR IGNORE INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble)
VALUES
    ('firstRowHeadings', 'First Row Holds Headings', 1, 4, NULL, 0, -1, 0, -1, 0, 0, 0),
    ('TxtQualifier', 'Text Qualifier', 10, 1, NULL, 0, -1, 0, -1, -1, 0, 0),
    ('Workbook', 'Workbook', 10, 255, 'FileRef', 0, -1, 0, 0, -1, 0, 0),
    ('OutlookFolder', 'Contacts Folder', 10, 100, NULL, 0, -1, 0, 0, -1, 0, 0);
-- The option of the enquiry e-mails' command: the recipients an enquiry must have been sent to.
INSERT OR IGNORE INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble)
VALUES ('EnquiryRecipient', 'Enquiry Recipient', 10, 100, NULL, 0, -1, 0, 0, -1, 0, 0);
INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem)
VALUES ('ExtFieldList', 'View', 'ExtField', '(ExtField) ', 1);
INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES ('ExtFieldList', 'ExtField', 100, 0);
INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript)
VALUES ('ExtFieldList', 'QX_QR_Table2', 'ExtFieldList', 'ExtField', NULL, 0, NULL);
-- The date a communication plan counts its steps from: "[Today]" or the name of a date field of the
-- main entity, given as a filter item with the plan.
INSERT INTO ZuRez_Fields
    (Field, Field_Name, Type, Width, subType, Format, IsEntity, Visible, Selectable, InsCaption, FreeForm,
     WithLike, RangeAble)
VALUES ('AnchorDateField', 'Plan Anchor Date', 10, 64, NULL, NULL, 0, 0, -1, 0, -1, 0, 0);
