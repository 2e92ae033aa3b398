-- Menu rows. Menu names the place of a row: a menu of the main window ("Menu_Dynamic_Operations" fills
-- the item array cmd_Dynamic_Operations), the right-click menu of a list of an entity
-- ("Menu_Dynamic_List_" + entity; its first row also runs on a double click), the tabs of a details
-- window opened by a row ("Tab_" + that row's MenuItem), a department of the home screen
-- ("Menu_Switchboard", its buttons in "Menu_" + the department's MenuItem), rows run when a database
-- opens ("AutoExec"), or "Menu_None" for rows that are only run by name. Params hold the command's
-- parameters in the enquiry language: for the view commands an enquiry, then filter items that are
-- appended to it ("Customer=?" is filled from the selected row or asked for).

-- The standard menus of the main window.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('StdQuery', 'Menu_Query', 0, NULL, NULL, 'StdMenu', NULL),
    ('StdEdit', 'Menu_Edit', 0, NULL, NULL, 'StdMenu', NULL),
    ('StdWindow', 'Menu_Window', 0, NULL, NULL, 'StdMenu', NULL),
    ('StdHelp', 'Menu_Dynamic_Help', 0, NULL, NULL, 'StdMenu', NULL),
    ('StdInsTime', 'Menu_Edit', 10, NULL, 'Insert Current Date or Time', 'StdInsTime', NULL);

-- Records: lists of customers, contacts, communications and sales, and details by prompt. The details
-- of customers and contacts name no fields ("Details ()"): their windows show the entity's fields as
-- the data dictionary holds them, so that a field added by a change of the structure shows there too.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param2, HelpText) VALUES
    ('CapOperations', 'Menu_Dynamic_Operations', 0, NULL, 'Rec&ords', 'MenuCaption', NULL, NULL, NULL),
    ('MnuCustList', 'Menu_Dynamic_Operations', 10, 'Customers', '&Customers', 'cmdListEdit',
     'get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @(), ()',
     NULL, 'All customers'),
    ('MnuContList', 'Menu_Dynamic_Operations', 20, 'Contacts', 'C&ontacts', 'cmdListEdit',
     'get (Contact Details (Contact_Name, Customer, Position, Phone, Mphone, email)) @(), ()',
     NULL, 'All contact persons of the customers'),
    ('MnuCommList', 'Menu_Dynamic_Operations', 30, 'Communications', 'Co&mmunications', 'cmdListEdit',
     'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff)) @(), ()',
     NULL, 'Calls, letters, e-mails and to-do items'),
    ('MnuToDoList', 'Menu_Dynamic_Operations', 40, 'To Do', '&To Do', 'cmdListEdit',
     'get (Communication Details (Com_Date, Com_Time, Com_Type, Subject, Customer, Contact, Staff)) @(Com_Status="TO DO"), ()',
     NULL, 'Communications still to do'),
    ('MnuSaleList', 'Menu_Dynamic_Operations', 50, 'Sales', '&Sales', 'cmdListEdit',
     'get (Sale Details (Sale_Date, Customer, Sale_Status, Itm_Amount, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), ()',
     NULL, 'All sales and refunds'),
    ('MnuSaleItemList', 'Menu_Dynamic_Operations', 60, 'Sale Items', 'Sale &Items', 'cmdListEdit',
     'get (SaleItem Details (Sale, Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @(), ()',
     NULL, 'The lines of all sales'),
    ('MnuCustFind', 'Menu_Dynamic_Operations', 110, 'Customer', 'Customer &Details...', 'cmdDetailsEdit',
     'get (Customer Details ()) @(), (Customer=?)',
     'Customer', 'Details of one customer'),
    ('MnuSaleFind', 'Menu_Dynamic_Operations', 120, 'Sale', 'Sale D&etails...', 'cmdDetailsEdit',
     'get (Sale Details (Sale_Date, Sale_Time, Customer, Sale_Status, Itm_Amount, DiscLevel, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson, Staff)) @(), (Sale=?)',
     'Sale', 'Details of one sale');

-- Right-click menus of the lists; the first row of each is the double-click action.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuCustDetails', 'Menu_Dynamic_List_Customer', 10, 'Customer', 'Customer &Details', 'cmdDetailsEdit',
     'get (Customer Details ()) @(), (Customer=?)'),
    ('MnuCustContacts', 'Menu_Dynamic_List_Customer', 20, 'Contacts of the Customer', '&Contacts', 'cmdListEdit',
     'get (Contact Details (Contact_Name, Position, Phone, Mphone, email)) @(), (Customer=?)'),
    ('MnuCustComms', 'Menu_Dynamic_List_Customer', 30, 'Communications with the Customer', 'Co&mmunications', 'cmdListEdit',
     'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Contact, Staff)) @(), (Customer=?)'),
    ('MnuCustSales', 'Menu_Dynamic_List_Customer', 40, 'Sales to the Customer', '&Sales', 'cmdListEdit',
     'get (Sale Details (Sale_Date, Sale_Status, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), (Customer=?)'),

    ('MnuContDetails', 'Menu_Dynamic_List_Contact', 10, 'Contact', 'Contact &Details', 'cmdDetailsEdit',
     'get (Contact Details ()) @(), (Contact=?)'),
    ('MnuContComms', 'Menu_Dynamic_List_Contact', 20, 'Communications with the Contact', 'Co&mmunications', 'cmdListEdit',
     'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Staff)) @(), (Contact=?)'),

    ('MnuCommDetails', 'Menu_Dynamic_List_Communication', 10, 'Communication', 'Communication &Details', 'cmdDetailsEdit',
     'get (Communication Details (Customer, Contact, Com_Type, Com_Status, Com_Date, Com_Time, Subject, Com_Details, Staff, Salesperson, Recurrence)) @(), (Communication=?)'),

    ('MnuSaleDetails', 'Menu_Dynamic_List_Sale', 10, 'Sale', 'Sale &Details', 'cmdDetailsEdit',
     'get (Sale Details (Sale_Date, Sale_Time, Customer, Sale_Status, Itm_Amount, DiscLevel, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson, Staff)) @(), (Sale=?)'),
    ('MnuSaleItems', 'Menu_Dynamic_List_Sale', 20, 'Items of the Sale', '&Items', 'cmdListEdit',
     'get (SaleItem Details (Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @(), (Sale=?)'),

    ('MnuSaleItemDetails', 'Menu_Dynamic_List_SaleItem', 10, 'Sale Item', 'Item &Details', 'cmdDetailsEdit',
     'get (SaleItem Details (Sale, Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount, Amount)) @(), (SaleItem=?)');

-- Tabs of the details windows: related records of the record shown. Every row that opens the details
-- of an entity has the same tabs, whether a list, a find or a command (the details of a new sale,
-- "MnuViewSaleDetails") opens them.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params)
SELECT 'Tab' || m.MenuItem || '_' || t.item, 'Tab_' || m.MenuItem, t.seq, t.caption, t.caption, 'cmdListEdit', t.params
FROM (SELECT 'MnuCustDetails' AS MenuItem UNION ALL SELECT 'MnuCustFind') m,
     (SELECT 'Contacts' AS item, 10 AS seq, 'Contacts' AS caption,
             'get (Contact Details (Contact_Name, Position, Phone, Mphone, email)) @(Customer=?), ()' AS params
      UNION ALL
      SELECT 'Comms', 20, 'Communications',
             'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Contact, Staff)) @(Customer=?), ()'
      UNION ALL
      SELECT 'Sales', 30, 'Sales',
             'get (Sale Details (Sale_Date, Sale_Status, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(Customer=?), ()') t
UNION ALL
SELECT 'Tab' || m.MenuItem || '_Items', 'Tab_' || m.MenuItem, 10, 'Items', 'Items', 'cmdListEdit',
       'get (SaleItem Details (Product, Qty, Unit_Price, Taxable, Itm_Amount, Itm_Tax_Amount)) @(Sale=?), ()'
FROM (SELECT 'MnuSaleDetails' AS MenuItem UNION ALL SELECT 'MnuSaleFind' UNION ALL SELECT 'MnuViewSaleDetails') m
UNION ALL
SELECT 'TabMnuContDetails_Comms', 'Tab_MnuContDetails', 10, 'Communications', 'Communications', 'cmdListEdit',
       'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Staff)) @(Contact=?), ()';

-- Reports: totals and counts broken down by a field.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuRepSalesByCustomer', 'Menu_Dynamic_Reports', 10, 'Sales by Customer', 'Sales by &Customer', 'cmdListView',
     'get (Num_Sale, Amount, Tax_Amount, Ttl_Amount) @() by (Customer), ()'),
    ('MnuRepSalesBySalesperson', 'Menu_Dynamic_Reports', 20, 'Sales by Salesperson', 'Sales by &Salesperson', 'cmdListView',
     'get (Num_Sale, Ttl_Amount) @() by (Salesperson), ()'),
    ('MnuRepSalesByProduct', 'Menu_Dynamic_Reports', 30, 'Sales by Product', 'Sales by &Product', 'cmdListView',
     'get (Num_SaleItem, Qty, Itm_Amount) @() by (Product), ()'),
    ('MnuRepCommsByType', 'Menu_Dynamic_Reports', 40, 'Communications by Type', 'Communications by &Type', 'cmdListView',
     'get (Num_Communication) @() by (Com_Type, Com_Status), ()'),
    ('MnuRepCustByCity', 'Menu_Dynamic_Reports', 50, 'Customers by City', 'Customers by C&ity', 'cmdListView',
     'get (Num_Customer) @() by (City), ()');

-- Pivot reports (a view command without a window type opens a pivot window for a grouped enquiry): a
-- coded dimension and a date, with the average sale computed from its operands; the average has no
-- totals by the sale date.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuPivSalesByCustDate', 'Menu_Dynamic_Reports', 90, 'Sales by Customer and Date', 'Sales by C&ustomer and Date',
     'cmdView', 'get (Num_Sale, Ttl_Amount, Avg_Sale) @() by (Customer, Sale_Date), ()'),
    ('MnuPivAvgBySalesperson', 'Menu_Dynamic_Reports', 100, 'Average Sale by Salesperson and Date',
     'Average Sale by Salesperson and Dat&e', 'cmdView', 'get (Num_Sale, Avg_Sale) @() by (Salesperson, Sale_Date), ()');

-- Enquiries the application's rules answer: the duplicates list, a customer found by a phone number
-- asked for, customers without sales and sales by lead time.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuRepDuplicates', 'Menu_Dynamic_Reports', 60, 'Possible Duplicate Customers', 'Possible &Duplicates', 'cmdListView',
     'get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer) Sort by (Customer_Name ASC), ()'),
    ('MnuFindByPhone', 'Menu_Dynamic_Operations', 130, 'Customers by Phone', 'Find by &Phone...', 'cmdListView',
     'get (Customer_Name, City, Phone, Mphone) @() by (Customer), (Sys_Phone=?)'),
    ('MnuRepNoSales', 'Menu_Dynamic_Reports', 70, 'Customers without Sales', 'Customers &without Sales', 'cmdListView',
     'get (Customer) @(has_Num_Sale = 0), ()'),
    ('MnuRepLeadTime', 'Menu_Dynamic_Reports', 80, 'Sales by Lead Time', 'Sales by &Lead Time', 'cmdListView',
     'get (Num_Sale, Ttl_Amount) @() by (LeadTime_Months), ()');

-- Maintenance of the small tables.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuProducts', 'Menu_Dynamic_Maintenance', 10, 'Products', '&Products', 'cmdListEdit',
     'get (Product Details (Product_Name, Prod_Group, Price1, Price2, Price3, Taxable)) @(), ()'),
    ('MnuStaff', 'Menu_Dynamic_Maintenance', 20, 'Staff', '&Staff', 'cmdListEdit',
     'get (Staff Details (Staff_Name)) @(), ()'),
    ('MnuTimeSlots', 'Menu_Dynamic_Maintenance', 30, 'Time Slots', '&Time Slots', 'cmdListEdit',
     'get (TimeSlot Details (TimeSlot_Name, TimeSlot_Start, TimeSlot_End)) @(), ()'),
    ('MnuComPlans', 'Menu_Dynamic_Maintenance', 40, 'Communication Plans', '&Communication Plans', 'cmdListEdit',
     'get (Com_Plan Details (Com_Plan_Name)) @(), ()'),
    ('MnuLists', 'Menu_Dynamic_Maintenance', 50, 'Contact Lists', 'Contact &Lists', 'cmdListEdit',
     'get (List Details (List_Name)) @(), ()');

-- Tools and help.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuJobs', 'Menu_Dynamic_Tools', 10, 'Job List', '&Job List', 'View_Jobs', NULL),
    ('MnuHome', 'Menu_Dynamic_Tools', 20, 'Home', '&Home Screen', 'ShowSwitchboard', NULL),
    ('MnuBackup', 'Menu_Dynamic_Tools', 30, 'Backup', '&Back up Database', 'Backupdb', NULL),
    ('MnuAbout', 'Menu_Dynamic_Help', 10, 'About', '&About', 'ShowAbout', NULL);

-- The home screen: departments and their buttons, which run the menu rows above by name. A row whose
-- command is "ShowDelimiter" is a section heading; a department's picture is a file of the program
-- folder.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Picture_FileName) VALUES
    ('Customers', 'Menu_Switchboard', 10, NULL, 'Customers', 'NullOp', NULL, 'Pictures/customers.png'),
    ('Sales', 'Menu_Switchboard', 20, 'Sales', 'Sales', 'NullOp', NULL, 'Pictures/sales.png'),
    ('Analysis', 'Menu_Switchboard', 30, 'Analysis', 'Analysis', 'NullOp', NULL, 'Pictures/analysis.png'),
    ('Setup', 'Menu_Switchboard', 40, 'Set-up', 'Set-up', 'NullOp', NULL, 'Pictures/setup.png');
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbCustHeading', 'Menu_Customers', 5, NULL, 'Lists', 'ShowDelimiter', NULL),
    ('SwbCustList', 'Menu_Customers', 10, 'Customers', 'List of customers', 'cmdExec', 'MnuCustList'),
    ('SwbContList', 'Menu_Customers', 20, 'Contacts', 'List of contacts', 'cmdExec', 'MnuContList'),
    ('SwbCommList', 'Menu_Customers', 30, 'Communications', 'Communications', 'cmdExec', 'MnuCommList'),
    ('SwbToDoList', 'Menu_Customers', 40, 'To Do', 'Things to do', 'cmdExec', 'MnuToDoList'),
    ('SwbFindHeading', 'Menu_Customers', 45, NULL, 'Find', 'ShowDelimiter', NULL),
    ('SwbQuickSearch', 'Menu_Customers', 50, 'Quick Search', 'Quick search bar', 'ShowQuickSearch', NULL),
    ('SwbFindByPhone', 'Menu_Customers', 60, 'Customers by Phone', 'Find a customer by phone', 'cmdExec', 'MnuFindByPhone'),
    ('SwbSaleList', 'Menu_Sales', 10, 'Sales', 'List of sales', 'cmdExec', 'MnuSaleList'),
    ('SwbSaleItemList', 'Menu_Sales', 20, 'Sale Items', 'Sale items', 'cmdExec', 'MnuSaleItemList'),
    ('SwbSalesByCustomer', 'Menu_Sales', 30, 'Sales by Customer', 'Sales by customer', 'cmdExec', 'MnuRepSalesByCustomer'),
    ('SwbSalesCatalogue', 'Menu_Sales', 35, NULL, 'Catalogue', 'ShowDelimiter', NULL),
    ('SwbProducts', 'Menu_Sales', 40, 'Products', 'Products', 'cmdExec', 'MnuProducts'),
    ('SwbTaxRate', 'Menu_Setup', 10, 'Tax Rate', 'Tax rate', 'SetTaxRate', NULL),
    ('MnuEnableSecurity', 'Menu_Setup', 20, 'Password Protection', 'Enable Password Protection', 'EnableSecurity', 'Y'),
    -- The users by name; what each may see is shown and changed by "What a user may see", in words.
    ('UserList', 'Menu_None', 30, 'Users', 'Users', 'cmdListEdit', 'get (UserId Details (UserFilter)) @(), ()'),
    ('EditUserDetails', 'Menu_None', 40, 'User Details', 'User details', 'UpdateUser', '(Salesperson=?)'),
    ('SwbSetupData', 'Menu_Setup', 45, NULL, 'Database', 'ShowDelimiter', NULL),
    ('MF', 'Menu_Setup', 40, 'Lists of Values', 'Lists of values', 'ShowSwitchboard3', NULL),
    ('SwbAddOns', 'Menu_Setup', 50, 'Add-on Modules', 'Add-on modules', 'ListAddOns', NULL),
    ('MnuDeleteModule', 'Sub_SwbAddOns', 10, 'Remove Add-on Module', '&Remove Module', 'DeleteModule', '(Module=?)'),
    ('SwbEnterPassword', 'Menu_Setup', 22, 'Set Password', 'Set a user''s password', 'EnterPassword', '()'),
    ('SwbEditUser', 'Menu_Setup', 24, 'User Filter', 'What a user may see', 'EditUser', '()'),
    ('SwbCreateDB', 'Menu_Setup', 46, 'New Database', 'New database', 'CreateDB', NULL),
    ('SwbAttachToDB', 'Menu_Setup', 47, 'Open Database', 'Open another database file', 'AttachToDB', NULL),
    ('SwbOpenDemo', 'Menu_Setup', 48, 'Demonstration Database', 'Demonstration database', 'OpenDemo', NULL),
    ('SwbBackup', 'Menu_Setup', 60, 'Backup', 'Back up the database', 'Backupdb', NULL),
    ('SwbStaff', 'Menu_Setup', 70, 'Staff', 'Staff', 'cmdExec', 'MnuStaff'),
    ('SwbTimeSlots', 'Menu_Setup', 80, 'Time Slots', 'Time slots', 'cmdExec', 'MnuTimeSlots'),
    ('SwbAnaTotals', 'Menu_Analysis', 5, NULL, 'Totals', 'ShowDelimiter', NULL),
    ('SwbRepBySalesperson', 'Menu_Analysis', 10, 'Sales by Salesperson', 'Sales by salesperson', 'cmdExec', 'MnuRepSalesBySalesperson'),
    ('SwbRepByProduct', 'Menu_Analysis', 20, 'Sales by Product', 'Sales by product', 'cmdExec', 'MnuRepSalesByProduct'),
    ('SwbRepCommsByType', 'Menu_Analysis', 30, 'Communications by Type', 'Communications by type', 'cmdExec', 'MnuRepCommsByType'),
    ('SwbRepCustByCity', 'Menu_Analysis', 40, 'Customers by City', 'Customers by city', 'cmdExec', 'MnuRepCustByCity'),
    ('SwbAnaMore', 'Menu_Analysis', 45, NULL, 'More', 'ShowDelimiter', NULL),
    ('SwbMoreReports', 'Menu_Analysis', 50, 'Further Reports', 'Further reports...', 'ShowSwitchboard3', NULL),
    ('SwbMoreDuplicates', 'Menu_SwbMoreReports', 10, 'Possible Duplicate Customers', 'Possible duplicate customers', 'cmdExec', 'MnuRepDuplicates'),
    ('SwbMoreNoSales', 'Menu_SwbMoreReports', 20, 'Customers without Sales', 'Customers without sales', 'cmdExec', 'MnuRepNoSales'),
    ('SwbMoreLeadTime', 'Menu_SwbMoreReports', 30, 'Sales by Lead Time', 'Sales by lead time', 'cmdExec', 'MnuRepLeadTime');

-- The contacts list the quick search bar opens with a filter on the beginning of its search field.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuEditContacts', 'Menu_None', 50, 'Customers Found', 'Customers found', 'cmdListEdit',
     'get (Customer Details (Customer_Name, CNFirstName, CNLastName, Company, City, Phone, email)) @(), ()');

-- Opening a database shows the home screen (and the quick search bar when the ini file says so).
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('AutoExecHome', 'AutoExec', 10, NULL, NULL, 'ShowSwitchboard', NULL);

-- To-do items are listed by their scheduled date, in that order (a recurring item's next occurrence
-- takes its place among them); the details of a communication show its recurrence and plan, a sale's
-- its equipment, next inspection and the goods' tax (the sale's tax follows it).
UPDATE ZuRez_Menus
SET Params = 'get (Communication Details (SDate, Com_Time, Com_Type, Subject, Customer, Contact, Staff, Recurrence)) @(Com_Status="TO DO") '
             || 'Sort by (SDate ASC, Com_Time ASC), ()'
WHERE MenuItem = 'MnuToDoList';
UPDATE ZuRez_Menus
SET Params = 'get (Communication Details (Customer, Contact, Com_Type, Com_Status, Com_Date, SDate, Com_Time, Subject, Com_Details, Staff, Salesperson, Recurrence, Com_Plan)) @(), (Communication=?)'
WHERE MenuItem = 'MnuCommDetails';
UPDATE ZuRez_Menus
SET Params = 'get (Sale Details (Sale_Date, Sale_Time, Customer, Sale_Status, Equipment, Equip_Name, Next_Inspection, Itm_Amount, Itm_Tax_Amount, DiscLevel, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson, Staff)) @(), (Sale=?)'
WHERE MenuItem IN ('MnuSaleFind', 'MnuSaleDetails');

-- Mailings to the customers and contacts of the lists: the type, the document and the subject are
-- asked for; "Auto" sends each recipient the way it prefers. The template set-ups list the same fields.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param3, HelpText) VALUES
    ('MnuMailCustomers', 'Menu_Dynamic_Tools1', 10, 'Mailing to Customers', '&Mailing to Customers...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Fax, email, Pref_Com_Type)) @(), (), (Com_Type=?, MsgDocument=?, Subject=?)',
     'Type, document and subject of the mailing', 'A letter, fax or e-mail to every customer'),
    ('MnuMailContacts', 'Menu_Dynamic_Tools1', 20, 'Mailing to Contacts', 'Mailing to &Contacts...', 'MailMerge',
     'get (Contact Details (Contact_Name, Customer, CNSalutation, CNFirstName, CNLastName, Position, email, Pref_Com_Type)) @(), (), (Com_Type=?, MsgDocument=?, Subject=?)',
     'Type, document and subject of the mailing', 'A letter or e-mail to every contact'),
    ('MnuMailTemplate', 'Menu_Dynamic_Tools1', 30, 'Mail Merge Template', 'Mail Merge &Template...', 'SetupMailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Fax, email)) @()',
     NULL, 'A letter template with the customers'' merge fields'),
    ('MnuMailLabels', 'Menu_Dynamic_Tools1', 40, 'Mailing Labels', 'Mailing &Labels...', 'SetupMailingLabels',
     'get (Customer Details (Customer_Name, Company, CAddress, City, Region, CPostCode, Country)) @()',
     NULL, 'Address labels of the customers');
-- A template named by the user set up again, without the save dialog.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param2, HelpText) VALUES
    ('MnuMailTemplateEdit', 'Menu_Dynamic_Tools1', 35, 'Edit Mail Merge Template', 'E&dit Mail Merge Template...', 'SetupMailMerge2',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Fax, email)) @(), (MsgDocument=?)',
     'Template document to set up', 'An existing letter template given the customers'' merge fields');
-- Printed mailings of one type: the document and the subject are asked for where the type needs them; the
-- sales letter lists each customer's sales in its table.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param3, HelpText) VALUES
    ('MnuMailPreview', 'Menu_Dynamic_Tools1', 50, 'Preview Letters', 'Pre&view Letters...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country)) @(), (), (Com_Type="Word Preview", MsgDocument=?, Subject=?)',
     'Document of the letters to preview', 'The customers'' letters on screen, nothing printed'),
    ('MnuMailLetters', 'Menu_Dynamic_Tools1', 60, 'Print Letters', '&Print Letters...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country)) @(), (), (Com_Type="Mail-Out", MsgDocument=?, Subject=?)',
     'Document and subject of the letters', 'A printed letter to every customer'),
    ('MnuMailEnvelopes', 'Menu_Dynamic_Tools1', 70, 'Print Envelopes', 'Print &Envelopes...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country)) @(), (), (Com_Type="Envelope", MsgDocument="$AppPath/Templates/Envelope.docx", Subject=?)',
     'Subject of the mailing', 'An envelope for every customer'),
    ('MnuMailPrintLabels', 'Menu_Dynamic_Tools1', 80, 'Print Labels', 'Print L&abels...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country)) @(), (), (Com_Type="Label", MsgDocument="$AppPath/Templates/Labels.docx", Subject=?)',
     'Subject of the mailing', 'Address labels of the customers, printed'),
    ('MnuMailSalesLetters', 'Menu_Dynamic_Tools1', 90, 'Print Sales Letters', 'Print &Sales Letters...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, get (Sale Details (Sale_Date, Sale_Status, Amount)) @(Customer=?))) @(), (), (Com_Type="Mail-Out", MsgDocument="$AppPath/Templates/SalesLetter.docx", Subject=?)',
     'Subject of the mailing', 'A letter to every customer listing its sales'),
    ('MnuMailHtmlEmail', 'Menu_Dynamic_Tools1', 100, 'HTML E-mail', 'HTML E-ma&il...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, email)) @(), (), (Com_Type="HTML Email", MsgDocument=?, Subject=?)',
     'Document and subject of the e-mails', 'An HTML e-mail to every customer with an address, the letter''s pictures inside'),
    ('MnuMailTextEmail', 'Menu_Dynamic_Tools1', 110, 'Plain-text E-mail', 'Plain-te&xt E-mail...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, email)) @(), (), (Com_Type="Plain-text Email", MsgDocument=?, Subject=?)',
     'Document and subject of the e-mails', 'A plain-text e-mail to every customer with an address'),
    ('MnuMailFax', 'Menu_Dynamic_Tools1', 120, 'Fax', '&Fax...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Fax)) @(), (), (Com_Type="Fax-out", MsgDocument=?, Subject=?)',
     'Document and subject of the faxes', 'A fax to every customer with a fax number');
-- The same mailing from the right-click menu of the customer list, to the customer of the row.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param3, HelpText) VALUES
    ('MnuCustMailing', 'Menu_Dynamic_List_Customer', 50, 'Mailing to the Customer', 'Mailin&g...', 'MailMerge',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Fax, email, Pref_Com_Type)) @(), (Customer=?), (Com_Type=?, MsgDocument=?, Subject=?)',
     'Type, document and subject of the mailing', 'A letter, fax or e-mail to this customer');
-- The type of a mailing is chosen among the types the mailing sends, and "Auto".
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MailCustomersTypes', 'Sub_MnuMailCustomers_Param_3', 10, NULL, NULL, 'ListOfValues', 'Com_Type; get (Pref_Com_Type) @()'),
    ('MailContactsTypes', 'Sub_MnuMailContacts_Param_3', 10, NULL, NULL, 'ListOfValues', 'Com_Type; get (Pref_Com_Type) @()'),
    ('CustMailingTypes', 'Sub_MnuCustMailing_Param_3', 10, NULL, NULL, 'ListOfValues', 'Com_Type; get (Pref_Com_Type) @()');
-- The home screen's department of mailings.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Picture_FileName) VALUES
    ('Mailings', 'Menu_Switchboard', 25, 'Mailings', 'Mailings', 'NullOp', NULL, 'Pictures/mailings.png');
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbMailCustomers', 'Menu_Mailings', 10, 'Mailing to Customers', 'Mailing to customers', 'cmdExec', 'MnuMailCustomers'),
    ('SwbMailContacts', 'Menu_Mailings', 20, 'Mailing to Contacts', 'Mailing to contacts', 'cmdExec', 'MnuMailContacts'),
    ('SwbMailTemplate', 'Menu_Mailings', 30, 'Mail Merge Template', 'Mail merge template', 'cmdExec', 'MnuMailTemplate'),
    ('SwbMailTemplateEdit', 'Menu_Mailings', 35, 'Edit Mail Merge Template', 'Edit mail merge template', 'cmdExec', 'MnuMailTemplateEdit'),
    ('SwbMailLabels', 'Menu_Mailings', 40, 'Mailing Labels', 'Mailing labels', 'cmdExec', 'MnuMailLabels'),
    ('SwbMailPreview', 'Menu_Mailings', 50, 'Preview Letters', 'Preview letters', 'cmdExec', 'MnuMailPreview'),
    ('SwbMailLetters', 'Menu_Mailings', 60, 'Print Letters', 'Print letters', 'cmdExec', 'MnuMailLetters'),
    ('SwbMailEnvelopes', 'Menu_Mailings', 70, 'Print Envelopes', 'Print envelopes', 'cmdExec', 'MnuMailEnvelopes'),
    ('SwbMailPrintLabels', 'Menu_Mailings', 80, 'Print Labels', 'Print labels', 'cmdExec', 'MnuMailPrintLabels'),
    ('SwbMailSalesLetters', 'Menu_Mailings', 90, 'Print Sales Letters', 'Print sales letters', 'cmdExec', 'MnuMailSalesLetters'),
    ('SwbMailHtmlEmail', 'Menu_Mailings', 100, 'HTML E-mail', 'HTML e-mail', 'cmdExec', 'MnuMailHtmlEmail'),
    ('SwbMailTextEmail', 'Menu_Mailings', 110, 'Plain-text E-mail', 'Plain-text e-mail', 'cmdExec', 'MnuMailTextEmail'),
    ('SwbMailFax', 'Menu_Mailings', 120, 'Fax', 'Fax', 'cmdExec', 'MnuMailFax');
-- Rows that commands run by name with the new record's key: the details of a new sale, of a
-- communication (a to-do item, another item, or either), of a new contact, and the customer prompt of
-- a communication to be linked.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuViewSaleDetails', 'Menu_None', 110, 'Sale', 'Sale Details', 'cmdDetailsEdit',
     'get (Sale Details (Sale_Date, Sale_Time, Customer, Sale_Status, Equipment, Equip_Name, Next_Inspection, Itm_Amount, Itm_Tax_Amount, DiscLevel, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson, Staff)) @(), (Sale=?)'),
    ('MnuViewCommDetails', 'Menu_None', 120, 'Communication', 'Communication Details', 'cmdDetailsEdit',
     'get (Communication Details (Customer, Contact, Com_Type, Com_Status, Com_Date, SDate, Com_Time, Subject, Com_Details, Staff, Salesperson, Recurrence, Com_Plan)) @(), (Communication=?)'),
    ('MnuReminderDetails', 'Menu_None', 130, 'To Do', 'To-do Details', 'cmdDetailsEdit',
     'get (Communication Details (Customer, Contact, Com_Type, Com_Status, SDate, Com_Time, Subject, Com_Details, Staff, Salesperson, Recurrence)) @(), (Communication=?)'),
    ('MnuGenCommDetails', 'Menu_None', 140, 'Communication', 'Communication Details', 'cmdDetailsEdit',
     'get (Communication Details (Customer, Contact, Com_Type, Com_Status, Com_Date, Com_Time, Subject, Com_Details, Staff, Com_Plan)) @(), (Communication=?)'),
    ('MnuSelectContact', 'Menu_None', 160, 'Link to a Customer', 'New communication of a customer', 'NewComm',
     '(Customer=?)');

-- New records from the selected customer or contact.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuCustNewSale', 'Menu_Dynamic_List_Customer', 110, 'New Sale', '&New Sale', 'NewSale', '(Customer=?)'),
    ('MnuCustNewComm', 'Menu_Dynamic_List_Customer', 120, 'New Communication', 'New Comm&unication', 'NewComm',
     '(Customer=?)'),
    ('MnuCustNewToDo', 'Menu_Dynamic_List_Customer', 130, 'New To-do', 'New &To-do', 'NewCommA',
     '(Customer=?), (Com_Type="Call", Com_Status="TO DO")'),
    ('MnuCustNewContact', 'Menu_Dynamic_List_Customer', 140, 'New Contact', 'Ne&w Contact', 'NewContact',
     '(Customer=?), ()'),
    ('MnuContNewSale', 'Menu_Dynamic_List_Contact', 110, 'New Sale', '&New Sale', 'NewSale', '(Customer=?)'),
    ('MnuContNewComm', 'Menu_Dynamic_List_Contact', 120, 'New Communication', 'New Comm&unication', 'NewComm',
     '(Customer=?, Contact=?)'),
    ('MnuContNewToDo', 'Menu_Dynamic_List_Contact', 130, 'New To-do', 'New &To-do', 'NewCommA',
     '(Customer=?, Contact=?), (Com_Type="Call", Com_Status="TO DO")'),
    ('MnuContNewContact', 'Menu_Dynamic_List_Contact', 140, 'New Contact', 'Ne&w Contact', 'NewContact',
     '(Customer=?), ()');

-- Set-up: the designed fields of an entity in their order, and the import field maps.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbFields', 'Menu_Setup', 70, 'Fields', 'Fields', 'cmdListEdit',
     'get (Field Details (Field_Name, Type, Width, Format, Visible, IncInFilter, hasList, LovType, DefValue, Seq_No)) @() Sort By (Seq_No ASC), (Entity=?)'),
    ('SwbFieldMaps', 'Menu_Setup', 80, 'Field Maps', 'Field maps', 'cmdListEdit',
     'get (Field Details (Map, Entity, Field_Name, ExtField, DefValue)) @(), (Map=?)');

-- The lists of values kept as tables (LovType 2): one maintenance entry each under "MF", which edits the
-- table in a list window, with the row that gives that window its standard editor. A configuration run
-- writes them this way, and moves "MF" to "Menu_None" while it has no entries. "MF" opens its entries
-- in the home screen's sub-menu window.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup)
SELECT 'Maint_' || f.Field, 'Menu_MF', 100, 'Maintain ' || d.Field_Name, 'Maintain ' || d.Field_Name, 'cmdListEdit',
       'get (' || f.Field || ' Details(' || f.Field || ')) @(), ()', 10
FROM (SELECT DISTINCT Field FROM SetFields WHERE LovType = 2) f JOIN ZuRez_Fields d ON d.Field = f.Field;
INSERT INTO ZuRez_Menus (MenuItem, Menu, Command, Params, FunctionGroup)
SELECT DISTINCT 'Sub1_Maint_' || Field, 'Sub_Maint_' || Field, 'SetStandardEditor', 'Q_ListOf_' || Field || ', ' || Field, 1
FROM SetFields WHERE LovType = 2;
UPDATE ZuRez_Menus SET Menu = 'Menu_None'
WHERE MenuItem = 'MF' AND NOT EXISTS (SELECT 1 FROM ZuRez_Menus WHERE Menu = 'Menu_MF');
-- Generated detail windows, from the customer list's right-click menu: a customer in a common area with
-- tab pages (contacts as a list, sales as a pivot table by product and salesperson) and a split page
-- below (communications). The pages come from the rows "Tab_" and "Split_" + the opening row's MenuItem,
-- the buttons of each page's bar from the rows "Menu_" + the MenuItem of the page's row (the common
-- area's: of the opening row).
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, HelpText) VALUES
    ('MnuCustGen', 'Menu_Dynamic_List_Customer', 45, 'Customer', 'Customer &Overview', 'cmdGenEdit',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Phone, Mphone, Fax, email, CRDate, Salesperson, PriceLevel, Notes)) @(), (Customer=?)',
     'A customer with contacts, sales and communications'),
    ('MnuCustGenView', 'Menu_Dynamic_List_Customer', 60, 'Customer', 'Customer O&verview, Read Only', 'cmdGenView',
     'get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @(), (Customer=?)',
     'A customer with contacts, sales and communications, not to be changed');

INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params)
SELECT 'Tab' || m.MenuItem || '_' || t.item, t.menu || m.MenuItem, t.seq, t.caption, t.caption, t.command, t.params
FROM (SELECT 'MnuCustGen' AS MenuItem UNION ALL SELECT 'MnuCustGenView') m,
     (SELECT 'Contacts' AS item, 'Tab_' AS menu, 10 AS seq, 'Contacts' AS caption, 'cmdListEdit' AS command,
             'get (Contact Details (Contact_Name, Position, Phone, Mphone, email)) @(Customer=?), ()' AS params
      UNION ALL
      SELECT 'Sales', 'Tab_', 20, 'Sales by Product and Salesperson', 'cmdView',
             'get (Qty, Itm_Amount) @(Customer=?) by (Product, Salesperson), ()'
      UNION ALL
      SELECT 'Comms', 'Split_', 30, 'Communications', 'cmdListEdit',
             'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Contact, Staff)) @(Customer=?), ()') t;

-- The buttons of the generated windows' bars.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, HelpText) VALUES
    ('GenCustSales', 'Menu_MnuCustGen', 10, 'Sales to the Customer', 'Sales', 'cmdListView',
     'get (Sale Details (Sale_Date, Sale_Status, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), (Customer=?)',
     'The sales to the customer as a list'),
    ('GenCustViewSales', 'Menu_MnuCustGenView', 10, 'Sales to the Customer', 'Sales', 'cmdListView',
     'get (Sale Details (Sale_Date, Sale_Status, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), (Customer=?)',
     'The sales to the customer as a list'),
    ('GenCustContactComms', 'Menu_TabMnuCustGen_Contacts', 10, 'Communications with the Contact', 'Communications',
     'cmdListView', 'get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Staff)) @(), (Contact=?)',
     'Communications with the chosen contact'),
    ('GenCustCommsToDo', 'Menu_TabMnuCustGen_Comms', 10, 'Communications To Do', 'To Do', 'cmdListView',
     'get (Communication Details (Com_Date, Com_Time, Com_Type, Subject, Contact, Staff)) @(Com_Status="TO DO"), (Customer=?)',
     'The communications with the customer still to do');
-- Duplicates: choosing the fields that match duplicate customers, the list of customers that share
-- their values (its "Merge" button merges the highlighted ones), bulk changes from the customer list,
-- and new or removed field definitions on the field list of the set-up department (a new field goes
-- after the highlighted one, which its prompt says; the user names it when it is inserted).
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbSetupDupl', 'Menu_Setup', 90, 'Duplicate-matching Fields', 'Fields that match duplicates', 'SetupDuplicatesParam',
     'Customer, MnuSetupDuplFields'),
    ('MnuSetupDuplFields', 'Menu_None', 170, 'Duplicate-matching Fields', 'Fields that match duplicates', 'SetupDuplicatesEntry',
     'Customer, (DuplField=?)'),
    ('SwbListDupl', 'Menu_Setup', 95, 'Possible Duplicate Customers', 'List of duplicates', 'ShowDuplicatesParam',
     'get (Customer) @()'),
    ('MnuListDuplContacts', 'Menu_None', 180, 'Possible Duplicate Customers', 'Possible duplicate customers', 'ShowDuplicates',
     'get (Customer Details (Customer_Name, City, CPostCode, Phone)) @() by (Customer), (DuplField=?)'),
    ('MnuListDuplMerge', 'Menu_MnuListDuplContacts', 10, 'Merge', 'Merge', 'MergeContacts', 'Customer, (Customer=?)'),
    ('MnuSetupDuplFieldsList', 'Sub_MnuSetupDuplFields_Param_2', 10, NULL, NULL, 'ListOfValues',
     'DuplField; get (DuplField) @(Entity="Customer")'),
    ('MnuListDuplContactsList', 'Sub_MnuListDuplContacts_Param_2', 10, NULL, NULL, 'ListOfValues',
     'DuplField; get (DuplField) @(Entity="Customer")'),
    ('MnuCustBulkUpdate', 'Menu_Dynamic_List_Customer', 150, 'Update Many Customers', 'U&pdate Selected...', 'BulkUpdate',
     'Customer, (Customer=?), (Salesperson=?)'),
    ('MnuCustBulkDelete', 'Menu_Dynamic_List_Customer', 160, 'Delete Many Customers', 'Delete Se&lected', 'BulkDelete',
     'Customer, (Customer=?)'),
    ('SwbFieldInsert', 'Menu_SwbFields', 10, 'Insert Field', 'Insert', 'InsertField',
     '(Entity=?, Field WITH (Caption="Insert after field")=?)'),
    ('SwbFieldRemove', 'Menu_SwbFields', 20, 'Remove Fields', 'Remove', 'RemoveField', '(Entity=?, Field=?)');
-- Tab-delimited exports: "Export" on the right-click menus of the main lists writes the enquiry the
-- list holds, with the columns the user gave it (an enquiry without data stands for it), for the
-- selected rows; the customers' menu also exports their sales. The set-up department's data
-- exchange section exports whole lists and the sales of chosen customers.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuCustExport', 'Menu_Dynamic_List_Customer', 150, 'Export', '&Export...', 'ExportData',
     'get () @(), (Customer=?)'),
    ('MnuCustExportSales', 'Menu_Dynamic_List_Customer', 160, 'Export Sales', 'Export sales of the selected customers', 'ExportSales',
     '(Customer=?)'),
    ('MnuContExport', 'Menu_Dynamic_List_Contact', 150, 'Export', '&Export...', 'ExportData',
     'get () @(), (Contact=?)'),
    ('MnuCommExport', 'Menu_Dynamic_List_Communication', 150, 'Export', '&Export...', 'ExportData',
     'get () @(), (Communication=?)'),
    ('MnuSaleExport', 'Menu_Dynamic_List_Sale', 150, 'Export', '&Export...', 'ExportData',
     'get () @(), (Sale=?)'),
    ('SwbExchangeHeading', 'Menu_Setup', 85, NULL, 'Data exchange', 'ShowDelimiter', NULL),
    ('SwbExportCustomers', 'Menu_Setup', 90, 'Export', 'Export customers', 'ExportData',
     'get (Customer Details (Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region, CPostCode, Country, Phone, Mphone, Fax, email, Salesperson)) @(), ()'),
    ('SwbExportSales', 'Menu_Setup', 95, 'Export Sales', 'Export sales of the selected customers', 'ExportSales',
     '(Customer=?)');

-- What the right-click rows of the customer list ask for beyond the selected customers: the captions
-- of their tabs in the parameter window.
UPDATE ZuRez_Menus SET Desc_Param3 = 'New values' WHERE MenuItem = 'MnuCustBulkUpdate';
UPDATE ZuRez_Menus SET Desc_Param2 = 'File to export to' WHERE MenuItem IN ('MnuCustExportSales', 'SwbExportSales');

-- The Set-up department in sections: the everyday settings, security and the database files on the
-- department itself; the field definitions, duplicates and exports in its sub-menu, so that every
-- button keeps its height on a small screen.
UPDATE ZuRez_Menus SET Seq_No = 30 WHERE MenuItem = 'SwbStaff';
UPDATE ZuRez_Menus SET Seq_No = 35 WHERE MenuItem = 'SwbTimeSlots';
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbSetupMoreHeading', 'Menu_Setup', 65, NULL, 'More', 'ShowDelimiter', NULL),
    ('SwbSetupMore', 'Menu_Setup', 70, 'Fields and Data Exchange', 'Fields, duplicates and exports...', 'ShowSwitchboard3', NULL);
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 10 WHERE MenuItem = 'SwbFields';
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 20 WHERE MenuItem = 'SwbFieldMaps';
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 30 WHERE MenuItem = 'SwbSetupDupl';
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 40 WHERE MenuItem = 'SwbListDupl';
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 50 WHERE MenuItem = 'SwbExportCustomers';
UPDATE ZuRez_Menus SET Menu = 'Menu_SwbSetupMore', Seq_No = 60 WHERE MenuItem = 'SwbExportSales';
DELETE FROM ZuRez_Menus WHERE MenuItem = 'SwbExchangeHeading';
-- The database's structure, copies and loads in the Set-up department's sub-menu: the designed fields
-- applied to the database after the field definitions, a full backup or a replica to take elsewhere,
-- and the load of another database of the system (such as an edited replica) after the exports.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbAlterDatabase', 'Menu_SwbSetupMore', 25, 'Change the Database Structure', 'Apply the field definitions to the database',
     'AlterDatabase', NULL),
    ('SwbSaveIntoNorvane', 'Menu_SwbSetupMore', 70, 'Backup or Replica', 'Backup or replica', 'SaveIntoNorvane', NULL),
    ('SwbLoadFromNorvane', 'Menu_SwbSetupMore', 80, 'Load from Another Database', 'Load from another database',
     'LoadFromNorvane', NULL);

-- The calendar of a day's communications (the window class frmCalendar) in the Customers department;
-- dialling the customer's phone number by modem from the customer and contact lists and from the
-- buttons of the customer and contact windows.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, HelpText) VALUES
    ('SwbCalendar', 'Menu_Customers', 35, 'Calendar', 'Calendar of the day', 'cmdFormView', 'frmCalendar, ()',
     'The communications of a day by time slot'),
    ('MnuCustDial', 'Menu_Dynamic_List_Customer', 70, 'Dial', 'D&ial', 'Dial', '(Customer=?)',
     'Dials the customer''s phone number by modem'),
    ('MnuContDial', 'Menu_Dynamic_List_Contact', 30, 'Dial', 'D&ial', 'Dial', '(Customer=?)',
     'Dials the phone number of the contact''s customer by modem'),
    ('DetCustDial', 'Menu_MnuCustDetails', 10, 'Dial', 'Dial', 'Dial', '(Customer=?)',
     'Dials the customer''s phone number by modem'),
    ('DetContDial', 'Menu_MnuContDetails', 10, 'Dial', 'Dial', 'Dial', '(Customer=?)',
     'Dials the phone number of the contact''s customer by modem');

-- "Set a user's password" asks which user (a picker of the users), then for the password; "What a user
-- may see" asks which user, then for the filter. A database without users says so instead of asking.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param1) VALUES
    ('MnuEnterPassword', 'Menu_None', 175, 'Set Password', 'Set a user''s password', 'EnterPassword',
     '(UserId=?(Mandatory Single))', 'User'),
    ('MnuEditUser', 'Menu_None', 176, 'User Filter', 'What a user may see', 'EditUser',
     '(UserId=?(Mandatory Single))', 'User');

-- The calendar's button "New Communication or Event" asks for the customer and the day (the calendar's
-- day filled in, and the time slot of the row chosen beside the customer), writes the communication in
-- that slot and opens its details.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param1, Desc_Param2, HelpText) VALUES
    ('MnuNewComm2', 'Menu_None', 170, 'New Communication or Event', 'New communication or event', 'NewCommA',
     '(Customer=?(Mandatory Single), TimeSlot=?(Single)), (SDate=?(Single))', 'Customer', 'Day', 'A communication of the day shown, for a customer chosen');

-- Imports through field maps in the data exchange section: a set-up from a text file, a workbook or a
-- contacts folder of the mail store, then the load; the mapping screen lists the fields of the map that
-- the set-up names (those of its entities, mapped or not), their source headings (ExtField) chosen from
-- the headings just read. The text set-up lists delimited text files (exports among them); their values
-- may be quoted in double quotes (the text qualifier the set-up offers, which the user may clear).
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuDisplayFieldMap', 'Menu_None', 210, 'Field Map', 'Field map of the import', 'cmdListEdit',
     'get (Field Details (Map, Entity, Field_Name, ExtField, DefValue)) @(), (Map=?)'),
    ('SwbDxMapHeading', 'Menu_DataExchange', 110, NULL, 'Import through a field map', 'ShowDelimiter', NULL),
    ('SwbMapFromText', 'Menu_DataExchange', 120, 'Import Text File', 'Set up an import from a delimited text file',
     'FieldMapFromText', '?("Delimited text files", "%AppPath%", "*.csv;*.txt;*.tab"), (Map=?, TxtDelimiter=?, TxtQualifier="""", firstRowHeadings=True)'),
    ('SwbMapFromExcel', 'Menu_DataExchange', 130, 'Import Workbook', 'Set up an import from a workbook',
     'FieldMapFromExcel', '(Map=?, firstRowHeadings=True)'),
    ('SwbMapFromContacts', 'Menu_DataExchange', 140, 'Import Contacts', 'Set up an import from a contacts folder of the mail store',
     'FieldMapOutlContact', '(Map=?, OutlookFolder=?)'),
    ('SwbLoadFromLastSource', 'Menu_DataExchange', 150, 'Load Data', 'Load the data of the last import set-up through its field map',
     'LoadFromLastSource', NULL);
-- The tabs of the text set-up's parameter window.
UPDATE ZuRez_Menus SET Desc_Param1 = 'Text files', Desc_Param2 = 'Options' WHERE MenuItem = 'SwbMapFromText';

-- Contact lists and plans from the customer list: the highlighted customers, then the lists or the
-- plan asked for (a plan dates its steps from today).
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('MnuCustListAdd', 'Menu_Dynamic_List_Customer', 170, 'Add to Lists', '&Add to lists...', 'ListAdd', '(Customer=?), (List=?)'),
    ('MnuCustListRemove', 'Menu_Dynamic_List_Customer', 180, 'Remove from Lists', '&Remove from lists...', 'ListRemove',
     '(Customer=?), (List=?)'),
    ('MnuCustLinkToPlan', 'Menu_Dynamic_List_Customer', 190, 'Apply Plan', 'Appl&y communication plan...', 'LinkToPlan',
     '(Customer=?), (Com_Plan=?, AnchorDateField="[Today]")'),
-- User reports: the reports themselves (the sub-menu of the menu new reports join, Menu_Dynamic_Database,
-- named by the row's MenuItem), a new one, the editing and removal of one, their names, menus and
-- commands through the menu-item editor, and the three rows that edit any report (its title and enquiry
-- put in by the edit; the editor's buttons save it or save and preview it).
    ('SwbAnaReports', 'Menu_Analysis', 60, NULL, 'My reports', 'ShowDelimiter', NULL),
    ('Dynamic_Database', 'Menu_Analysis', 65, 'My Reports', 'Run a report...', 'ShowSwitchboard3', NULL),
    ('SwbReportAdd', 'Menu_Analysis', 70, 'New Report', 'New report...', 'ReportAdd', NULL),
    ('SwbReportEdit', 'Menu_Analysis', 80, 'Edit Report', 'Edit a report', 'ReportEdit', '(MenuItem=?)'),
    ('SwbReportDelete', 'Menu_Analysis', 90, 'Remove Report', 'Remove a report', 'ReportDelete', '(MenuItem=?)'),
-- The report to edit or remove is chosen from the user reports by caption (the commands find a
-- report by its caption).
    ('SwbReportEditList', 'Sub_SwbReportEdit_Param_1', 10, NULL, NULL, 'ListOfValues',
     'MenuItem; get (UserReport) @()'),
    ('SwbReportDeleteList', 'Sub_SwbReportDelete_Param_1', 10, NULL, NULL, 'ListOfValues',
     'MenuItem; get (UserReport) @()'),
    ('SwbReportRows', 'Menu_Analysis', 95, 'My Reports in the Menus', 'Rename or move a report', 'cmdListEdit',
     'get (MenuItem Details (Caption, Menu, Seq_No, Command)) @(IsUserReport=1), ()'),
    ('CusReport_Edit_Query', 'Menu_None', 10, 'Report', 'Edit report', 'Edit_Query_Special', 'get (Customer Details) @()'),
    ('CusReport_Save', 'Menu_CusReport_Edit_Query', 10, 'Report', 'Sa&ve Report', 'ReportUpdate', 'get (Customer Details) @()'),
    ('CusReport_Run', 'Menu_CusReport_Edit_Query', 20, 'Report', 'Save and &Preview', 'ReportPreview', 'get (Customer Details) @()'),
-- The product catalogue of a sale: chosen products become items of the sale (the sale taken from the
-- catalogue's filter, the products from its selection, so nothing is asked).
    ('ShowCatalog', 'Menu_None', 60, 'Product Catalogue', 'Product catalogue', 'cmdListView',
     'get (Product Details (Product_Name, Prod_Group, Price1, Taxable)) @(), ()'),
    ('CatItemToSale', 'Menu_ShowCatalog', 10, 'Add to Sale', '&Add to sale', 'ItemToSale', '(?(Sale)), (?(Product))'),
    ('MnuSaleCatalog', 'Menu_Dynamic_List_Sale', 160, 'Product Catalogue', 'Add products from the &catalogue', 'LaunchCatalog',
     '(Sale=?), ()');
UPDATE ZuRez_Menus SET Desc_Param2 = 'Lists' WHERE MenuItem IN ('MnuCustListAdd', 'MnuCustListRemove');
UPDATE ZuRez_Menus SET Desc_Param2 = 'Plan' WHERE MenuItem = 'MnuCustLinkToPlan';
-- The mail store in the data exchange section: new customers from a contacts folder or from enquiry
-- e-mails (the folder, and the recipient the enquiries were sent to), and communications of messages.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('SwbDxMailHeading', 'Menu_DataExchange', 160, NULL, 'Mail store', 'ShowDelimiter', NULL),
    ('SwbDxMailContacts', 'Menu_DataExchange', 170, 'New Customers from Contacts', 'New customers from a contacts folder of the mail store',
     'GetNewCustomers', '(OutlookFolder=?)'),
    ('SwbDxMailEnquiries', 'Menu_DataExchange', 180, 'New Customers from Enquiries', 'New customers from enquiry e-mails of the mail store',
     'GetNewEmailCustomers', '(OutlookFolder=?, EnquiryRecipient=?)'),
    ('SwbDxMailMessages', 'Menu_DataExchange', 190, 'Messages', 'Communications from the messages of the mail store',
     'GetNewMessages', NULL);
