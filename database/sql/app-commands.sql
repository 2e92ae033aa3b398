-- Command definitions. A command with a CommandObject is run by that application object; the others are
-- the framework's own. Type_Param1, 2, ... name the parse rule of each parameter in turn.

-- The framework's view commands: an enquiry, then filter items appended to it.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2) VALUES
    ('cmdListView', 'List', NULL, 0, 'Description', 'FixedClause'),
    ('cmdListEdit', 'Editable list', NULL, 0, 'Description', 'FixedClause'),
    ('cmdDetailsEdit', 'Details', NULL, 0, 'Description', 'FixedClause'),
    ('cmdDetailsEdit1', 'Details without standard buttons', NULL, 0, 'Description', 'FixedClause'),
    ('cmdDetailsEdit2', 'Details', NULL, 0, 'Description', 'FixedClause'),
    ('cmdDetailsView2', 'Details, read only', NULL, 0, 'Description', 'FixedClause'),
    ('cmdGenEdit', 'Generated form', NULL, 0, 'Description', 'FixedClause'),
    ('cmdGenView', 'Generated form, read only', NULL, 0, 'Description', 'FixedClause'),
    ('cmdView', 'View', NULL, 0, 'Description', 'FixedClause'),
    ('cmdEdit', 'Edit', NULL, 0, 'Description', 'FixedClause'),
    ('cmdFormEdit', 'Form', NULL, 0, 'Form', 'FixedClause'),
    ('cmdFormView', 'Form, read only', NULL, 0, 'Form', 'FixedClause');

-- The framework's other commands that menu rows and application libraries use.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2, Type_Param3)
VALUES
    ('cmdGeneralView', 'View of an enquiry', NULL, 0, NULL, NULL, NULL),
    ('cmdGeneralEdit', 'Edit of an enquiry', NULL, 0, NULL, NULL, NULL),
    ('LoadQuery', 'Open an enquiry', NULL, 0, 'Description', NULL, NULL),
    ('cmdExec', 'Run a menu item', NULL, 0, NULL, NULL, NULL),
    ('ListOfValues', 'Value list of a filter row', NULL, 0, 'Variable', 'Description', NULL),
    ('ExecNoParam', 'Run a menu item without prompting', NULL, 0, NULL, NULL, NULL),
    ('ExecPromptParam', 'Run a menu item with prompting', NULL, 0, NULL, NULL, NULL),
    ('ExecModalParam', 'Run a menu item with a modal prompt', NULL, 0, NULL, NULL, NULL),
    ('cmdAlert', 'Message', NULL, 0, NULL, NULL, NULL),
    ('cmdKillJob', 'Remove or abort a job', NULL, 0, 'FixedClause', NULL, NULL),
    ('View_Jobs', 'Job list', NULL, 0, NULL, NULL, NULL),
    ('cmdRefreshEntity', 'Refresh windows of an entity', NULL, 0, NULL, NULL, NULL),
    ('cmdSetStandardFont', 'Standard font', NULL, 0, 'FixedClause', NULL, NULL),
    ('cmdSelectValues', 'Choose values', NULL, 0, 'text', 'text', 'ListOfExpr'),
    ('cmdNewQuery', 'New enquiry', NULL, 0, NULL, NULL, NULL),
    ('cmdEditQuery', 'Edit enquiry', NULL, 0, NULL, NULL, NULL),
    ('cmdLoad', 'Load enquiry', NULL, 0, NULL, NULL, NULL),
    ('cmdSaveQuery', 'Save enquiry', NULL, 0, NULL, NULL, NULL),
    ('cmdOpenDatabase', 'Open database', NULL, 0, NULL, NULL, NULL),
    ('cmdOpen2Database', 'Connect to database', NULL, 0, NULL, NULL, NULL),
    ('cmdCloseDatabase', 'Close database', NULL, 0, NULL, NULL, NULL),
    ('cmdReOpenDatabase', 'Re-open database', NULL, 0, NULL, NULL, NULL),
    ('cmdReconnect', 'Re-connect', NULL, 0, NULL, NULL, NULL),
    ('cmdRestart', 'Restart', NULL, 0, NULL, NULL, NULL),
    ('cmdEndSession', 'End session', NULL, 0, NULL, NULL, NULL),
    ('StdInsTime', 'Insert current date or time', NULL, 0, NULL, NULL, NULL),
    ('MenuCaption', 'Menu caption', NULL, 0, NULL, NULL, NULL),
    ('SetStandardEditor', 'Standard editor of a list', NULL, 0, 'text', 'text', NULL),
    ('SetCustomEditor', 'Own editor of a list', NULL, 0, 'text', NULL, NULL);

-- Commands of the contacts application's command object.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2, Type_Param3)
VALUES
    ('AlterDatabase', 'Change the database structure', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('cmdFind', 'Find', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('NewSale', 'New sale', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('NewComm', 'New communication', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('NewCommA', 'New communication with values', 'Clientbook.clsOperations', 0, 'FixedClause', 'FixedClause', NULL),
    ('NewComm2', 'New communication for a record', 'Clientbook.clsOperations', 0, 'FixedClause', 'FixedClause', NULL),
    ('NewContact', 'New contact', 'Clientbook.clsOperations', 0, 'FixedClause', 'FixedClause', NULL),
    ('ExportSales', 'Export sales', 'Clientbook.clsOperations', 0, 'FixedClause', 'OutFile', NULL),
    ('ExportData', 'Export data', 'Clientbook.clsOperations', 0, 'Description', 'FixedClause', NULL),
    ('LoadComms', 'Load communications from the spreadsheet', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('LoadCustomers', 'Load customers from the spreadsheet', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('LoadSales', 'Load sales from the spreadsheet', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('Backupdb', 'Back up the database', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('BulkUpdate', 'Update many records', 'Clientbook.clsOperations', 0, 'text', 'FixedClause', 'FixedClause'),
    ('BulkDelete', 'Delete many records', 'Clientbook.clsOperations', 0, 'text', 'FixedClause', NULL),
    ('Dial', 'Dial', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('SelectAndClose', 'Select and close', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('ShowQuickSearch', 'Quick search bar', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('CommDetails', 'Communication details', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('ShowDuplicates', 'Duplicate records', 'Clientbook.clsOperations', 0, 'Description', 'FixedClause', NULL),
    ('ShowDuplicatesParam', 'Duplicate records with a prompt', 'Clientbook.clsOperations', 0, 'Description', NULL, NULL),
    ('SetupDuplicatesParam', 'Duplicate-matching fields', 'Clientbook.clsOperations', 0, 'text', 'text', NULL),
    ('SetupDuplicatesEntry', 'Store duplicate-matching fields', 'Clientbook.clsOperations', 0, 'text', 'FixedClause', NULL),
    ('EnableSecurity', 'Password protection', 'Clientbook.clsOperations', 0, 'text', NULL, NULL),
    ('MergeContacts', 'Merge records', 'Clientbook.clsOperations', 0, 'text', 'FixedClause', NULL),
    ('ShowSwitchboard', 'Home screen', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('ShowSwitchboard2', 'Sub-menu window', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('ShowSwitchboard3', 'Sub-menu window, closed after a choice', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('InsertField', 'Insert field definition', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('RemoveField', 'Remove field definitions', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('LaunchCatalog', 'Product catalogue', 'Clientbook.clsOperations', 0, 'FixedClause', 'FixedClause', NULL),
    ('ItemToSale', 'Products to sale items', 'Clientbook.clsOperations', 0, 'FixedClause', 'FixedClause', NULL),
    ('SetTaxRate', 'Tax rate', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('OpenDemo', 'Open the demonstration database', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('DeleteModule', 'Remove an add-on module', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('ListAddOns', 'Add-on modules', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('cmdStatsView', 'Statistics view', 'Clientbook.clsOperations', 0, 'Description', 'FixedClause', NULL),
    ('NullOp', 'Nothing', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('CreateDB', 'New database', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('GotoPage', 'Web page', 'Clientbook.clsOperations', 0, 'text', NULL, NULL),
    ('LoadFromNorvane', 'Load from another database', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('SaveIntoNorvane', 'Backup or replica', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('EditUser', 'User details', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('UpdateUser', 'Update user filter', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('EnterPassword', 'Set password', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL),
    ('AttachToDB', 'Open another database file', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('ShowAbout', 'About', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('HelpContext', 'Help topic', 'Clientbook.clsOperations', 0, 'text', NULL, NULL);

-- Commands of the mail-merge library's command object: the mailing (an enquiry of the recipients, a
-- filter on them, the mailing's settings) and the set-up of templates and labels.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2, Type_Param3)
VALUES
    ('MailMerge', 'Mailing', 'CBkMailMerge.MailMerge', 0, 'Description', 'FixedClause', 'FixedClause'),
    ('SetupMailMerge', 'Mail merge template', 'CBkMailMerge.MailMerge', 0, 'Description', NULL, NULL),
    ('SetupMailMerge2', 'Mail merge template with values', 'CBkMailMerge.MailMerge', 0, 'Description', 'FixedClause', NULL),
    ('SetupMailingLabels', 'Mailing labels', 'CBkMailMerge.MailMerge', 0, 'Description', NULL, NULL);

-- Imports through field maps: the set-ups from delimited text files, a workbook and a contacts folder
-- of the mail store (each remembers its source and opens the mapping screen), and the load of the
-- remembered source through the map.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2) VALUES
    ('FieldMapFromText', 'Field map from text files', 'Clientbook.ImpExp', 0, 'InFiles', 'FixedClause'),
    ('FieldMapFromExcel', 'Field map from a workbook', 'Clientbook.ImpExp', 0, 'FixedClause', NULL),
    ('FieldMapOutlContact', 'Field map from a contacts folder', 'Clientbook.ImpExp', 0, 'FixedClause', NULL),
    ('LoadFromLastSource', 'Load data through the field map', 'Clientbook.ImpExp', 0, NULL, NULL);
-- Contact lists and communication plans, user reports: the selection of contacts (or report rows) and
-- the lists or the plan; the enquiry being edited for saving and preview.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1, Type_Param2, Type_Param3)
VALUES
    ('ListAdd', 'Add to lists', 'Clientbook.Lists', 0, 'FixedClause', 'FixedClause', NULL),
    ('ListRemove', 'Remove from lists', 'Clientbook.Lists', 0, 'FixedClause', 'FixedClause', NULL),
    ('LinkToPlan', 'Apply a communication plan', 'Clientbook.Lists', 0, 'FixedClause', 'FixedClause', NULL),
    ('ReportEdit', 'Edit a report', 'Clientbook.clsReports', 0, 'FixedClause', NULL, NULL),
    ('ReportPreview', 'Save and preview a report', 'Clientbook.clsReports', 0, 'Description', NULL, NULL),
    ('ReportUpdate', 'Save a report', 'Clientbook.clsReports', 0, 'Description', NULL, NULL),
    ('ReportAdd', 'New report', 'Clientbook.clsOperations', 0, NULL, NULL, NULL),
    ('Edit_Query_Special', 'Enquiry editor on an enquiry', NULL, 0, 'Description', NULL, NULL),
    ('ReportDelete', 'Remove reports', 'Clientbook.clsOperations', 0, 'FixedClause', NULL, NULL);

-- The mail store's commands: new customers from contact items and from enquiry e-mails of the folders
-- the fixed clause names, and communications of the messages received from and sent to customers.
INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote, Type_Param1) VALUES
    ('GetNewCustomers', 'New customers from contacts folders', 'Clientbook.IntOutlook', 0, 'FixedClause'),
    ('GetNewEmailCustomers', 'New customers from enquiry e-mails', 'Clientbook.IntOutlook', 0, 'FixedClause'),
    ('GetNewMessages', 'Communications from the mail store', 'Clientbook.IntOutlook', 0, NULL);
