-- Rows the contacts library reads or runs by name, completing what the other application scripts ship:
-- the standard font's pseudo-fields, the communication prompt of a new communication, the home screen's
-- departments (Filing and Data Exchange) and further Analysis rows. Every row here is a system row: the
-- module registration of app-finish.sql gives it to module 1, so that the structure engine keeps it.

-- The standard font's name, size and character set: filter items of the command that sets the font.
-- No table holds them.
INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm,
                          WithLike, RangeAble)
VALUES
    ('StdFontName', 'Standard Font', 10, 64, -1, -1, 0, 0, -1, 0, 0),
    ('StdFontSize', 'Standard Font Size', 3, 4, -1, -1, 0, -1, 0, 0, 0),
    ('StdCharSet', 'Character Set', 3, 4, -1, -1, 0, -1, 0, 0, 0);

-- A new communication asked to be linked: the prompt asks for the customer (one must be given), and the
-- communication is made for the one chosen and opened.
UPDATE ZuRez_Menus SET Command = 'NewComm2', Params = '(Customer=?(Mandatory Single)), ()' WHERE MenuItem = 'MnuSelectContact';

-- The home screen's departments: the lists of records are the Filing department; the Data Exchange
-- department exports lists and sales, loads records from the spreadsheet and exchanges data with other
-- database files.
UPDATE ZuRez_Menus SET Caption = 'Filing' WHERE MenuItem = 'Customers' AND Menu = 'Menu_Switchboard';
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Picture_FileName) VALUES
    ('DataExchange', 'Menu_Switchboard', 35, 'Data Exchange', 'Data Exchange', 'NullOp', NULL,
     'Pictures/dataexchange.png');
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbDxExportHeading', 'Menu_DataExchange', 10, NULL, 'Export', 'ShowDelimiter', NULL),
    ('SwbDxExportCustomers', 'Menu_DataExchange', 20, 'Export', 'Export customers', 'cmdExec', 'SwbExportCustomers'),
    ('SwbDxExportSales', 'Menu_DataExchange', 30, 'Export Sales', 'Export sales of chosen customers', 'cmdExec',
     'SwbExportSales'),
    ('SwbDxLoadHeading', 'Menu_DataExchange', 40, NULL, 'Load from the spreadsheet', 'ShowDelimiter', NULL),
    ('SwbDxLoadCustomers', 'Menu_DataExchange', 50, 'Load Customers', 'Load customers', 'LoadCustomers', NULL),
    ('SwbDxLoadComms', 'Menu_DataExchange', 60, 'Load Communications', 'Load communications', 'LoadComms', NULL),
    ('SwbDxLoadSales', 'Menu_DataExchange', 70, 'Load Sales', 'Load sales', 'LoadSales', NULL),
    ('SwbDxDatabasesHeading', 'Menu_DataExchange', 80, NULL, 'Other database files', 'ShowDelimiter', NULL),
    ('SwbDxLoadFromDb', 'Menu_DataExchange', 90, 'Load from Another Database', 'Load from another database',
     'LoadFromNorvane', NULL),
    ('SwbDxSaveIntoDb', 'Menu_DataExchange', 100, 'Backup or Replica', 'Backup or replica', 'SaveIntoNorvane', NULL);

-- Analysis: finding a customer by any of its phone numbers beside the other rule-answered reports.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbMoreFindByPhone', 'Menu_SwbMoreReports', 40, 'Customers by Phone', 'Find a customer by phone', 'cmdExec',
     'MnuFindByPhone');

-- The sales exports ask for the file as their command's second parameter: without it the command's
-- parameters do not read.
UPDATE ZuRez_Menus SET Params = '(Customer=?), ?("Text")'
WHERE MenuItem IN ('MnuCustExportSales', 'SwbExportSales');

-- The Data Exchange department keeps its exports, workbook loads and other database files; the imports
-- through a field map and the mail store sit in its sub-menu, so that every button keeps its own line.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbDxMoreHeading', 'Menu_DataExchange', 105, NULL, 'Imports', 'ShowDelimiter', NULL),
    ('SwbDxMore', 'Menu_DataExchange', 110, 'Imports and Mail Store', 'Imports through a field map, the mail store...',
     'ShowSwitchboard3', NULL);
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbDxMore'
WHERE Menu = 'Menu_DataExchange' AND MenuItem IN ('SwbDxMapHeading', 'SwbMapFromText', 'SwbMapFromExcel', 'SwbMapFromContacts',
    'SwbLoadFromLastSource', 'SwbDxMailHeading', 'SwbDxMailContacts', 'SwbDxMailEnquiries', 'SwbDxMailMessages');

-- Help topics (pages help/Clientbook/<HelpId>.html of the program folder): every command button of the
-- home screen has a help button that opens the page of its department, or of the window it opens.
UPDATE ZuRez_Menus SET HelpId = CASE Menu
        WHEN 'Menu_Customers' THEN 2 WHEN 'Menu_Sales' THEN 3 WHEN 'Menu_Mailings' THEN 4
        WHEN 'Menu_Analysis' THEN 5 WHEN 'Menu_SwbMoreReports' THEN 5 WHEN 'Menu_DataExchange' THEN 6
        WHEN 'Menu_SwbDxMore' THEN 15 ELSE 8 END
WHERE Menu IN ('Menu_Customers', 'Menu_Sales', 'Menu_Mailings', 'Menu_Analysis', 'Menu_SwbMoreReports', 'Menu_DataExchange',
               'Menu_SwbDxMore', 'Menu_Setup', 'Menu_SwbSetupMore', 'Menu_MF')
  AND Command IS NOT NULL AND Command <> 'ShowDelimiter';
UPDATE ZuRez_Menus SET HelpId = 10
WHERE MenuItem IN ('SwbCustList', 'SwbContList', 'SwbCommList', 'SwbToDoList', 'SwbSaleList', 'SwbSaleItemList', 'SwbProducts');
UPDATE ZuRez_Menus SET HelpId = 17 WHERE MenuItem = 'SwbCalendar';
UPDATE ZuRez_Menus SET HelpId = 16 WHERE MenuItem IN ('SwbMailHtmlEmail', 'SwbMailTextEmail', 'SwbMailFax');
UPDATE ZuRez_Menus SET HelpId = 7 WHERE MenuItem = 'SwbCreateDB';
