-- The designed data model: one SetEntities row per business table (named like its key column) and one
-- SetFields row per designed column. The data dictionary (app-dictionary.sql) is derived from these rows
-- the way the structure engine derives it, so the two always agree.
--
-- Type codes of the designer: 1 yes/no, 3 small whole number, 4 whole number, 7 number with fractions,
-- 8 date, 10 text, 12 long text, 22 time of day, 82 web address, 91 telephone number.
-- LovType: 0 no value list, 1 a list of the values in use (a Q_ListOf_ view), 2 a table of values of its own
-- (a Q_ListOf_ table) kept through a maintenance entry of the set-up menu.
-- A field named like an entity is a link to that entity.

INSERT INTO SetEntities (Entity) VALUES
    ('Customer'), ('Contact'), ('Communication'), ('Sale'), ('SaleItem'), ('Product'), ('Equipment'),
    ('StockItem'), ('Staff'), ('TimeSlot'), ('List'), ('Com_Plan'), ('Com_Plan_Step');

-- Columns every table may carry that the designer does not describe.
INSERT INTO SysFields (Field) VALUES ('User_Modified'), ('When_Modified');

INSERT INTO SetFields
    (Entity, Field, Field_Name, Type, Width, Seq_No, Format, Visible, IncInFilter, hasList, LovType, DefValue,
     IsMandatory, IncInUID)
VALUES
    ('Customer', 'Customer_Name', 'Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, -1),
    ('Customer', 'CNSalutation', 'Salutation', 10, 20, 20, NULL, -1, 0, 0, 2, NULL, 0, 0),
    ('Customer', 'CNFirstName', 'First Name', 10, 50, 30, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'CNLastName', 'Last Name', 10, 50, 40, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'Company', 'Company', 10, 100, 50, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'CAddress', 'Address', 10, 150, 60, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'City', 'City', 10, 50, 70, NULL, -1, -1, 0, 1, NULL, 0, 0),
    ('Customer', 'Region', 'Region', 10, 50, 80, NULL, -1, -1, 0, 1, NULL, 0, 0),
    ('Customer', 'CPostCode', 'Postcode', 10, 12, 90, NULL, -1, 0, 0, 0, NULL, 0, -1),
    ('Customer', 'Country', 'Country', 10, 50, 100, NULL, -1, -1, 0, 1, NULL, 0, 0),
    ('Customer', 'Phone', 'Phone', 91, 30, 110, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'Mphone', 'Mobile', 91, 30, 120, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'BPhone', 'Business Phone 2', 91, 30, 123, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'HPhone', 'Home Phone', 91, 30, 126, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'Fax', 'Fax', 91, 30, 130, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'email', 'E-mail', 10, 100, 140, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'email1', 'E-mail 2', 10, 100, 142, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'email2', 'E-mail 3', 10, 100, 144, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'email3', 'E-mail 4', 10, 100, 146, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'CRDate', 'Created', 8, 10, 150, NULL, -1, -1, 0, 0, NULL, -1, 0),
    ('Customer', 'Salesperson', 'Salesperson', 10, 20, 160, NULL, -1, -1, 0, 0, NULL, 0, 0),
    ('Customer', 'CreatedBy', 'Created By', 10, 20, 170, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'PriceLevel', 'Price Level', 3, 6, 180, NULL, -1, 0, 0, 0, '1', 0, 0),
    ('Customer', 'Notes', 'Notes', 12, 200, 190, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Customer', 'Pref_Com_Type', 'Preferred Communication', 10, 30, 200, NULL, -1, -1, 0, 1, NULL, 0, 0),

    ('Contact', 'Contact_Name', 'Contact Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, -1),
    ('Contact', 'Customer', 'Customer', 4, 8, 20, NULL, -1, -1, 0, 0, NULL, 0, -1),
    ('Contact', 'CNSalutation', 'Salutation', 10, 20, 30, NULL, -1, 0, 0, 2, NULL, 0, 0),
    ('Contact', 'CNFirstName', 'First Name', 10, 50, 40, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'CNLastName', 'Last Name', 10, 50, 50, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'Position', 'Position', 10, 50, 60, NULL, -1, -1, 0, 1, NULL, 0, 0),
    ('Contact', 'Phone', 'Phone', 91, 30, 70, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'Mphone', 'Mobile', 91, 30, 80, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'email', 'E-mail', 10, 100, 90, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'CRDate', 'Created', 8, 10, 100, NULL, -1, 0, 0, 0, NULL, -1, 0),
    ('Contact', 'CreatedBy', 'Created By', 10, 20, 110, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Contact', 'Pref_Com_Type', 'Preferred Communication', 10, 30, 120, NULL, -1, -1, 0, 1, NULL, 0, 0),

    ('Communication', 'Customer', 'Customer', 4, 8, 10, NULL, -1, -1, 0, 0, NULL, 0, 0),
    ('Communication', 'Contact', 'Contact', 4, 8, 20, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_Type', 'Type', 10, 30, 30, NULL, -1, -1, 0, 1, NULL, -1, 0),
    ('Communication', 'Com_Status', 'Status', 10, 10, 40, NULL, -1, -1, 0, 1, 'TO DO', 0, 0),
    ('Communication', 'Com_Plan', 'Plan', 4, 8, 50, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_Date', 'Date', 8, 10, 60, NULL, -1, -1, 0, 0, NULL, 0, 0),
    ('Communication', 'SDate', 'Calendar Day', 8, 10, 70, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_Time', 'Time', 22, 8, 80, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_Start', 'Start', 22, 8, 90, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_End', 'End', 22, 8, 100, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'TimeSlot', 'Time Slot', 4, 8, 110, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Recurrence', 'Recurrence', 3, 6, 120, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Subject', 'Subject', 10, 150, 130, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Com_Details', 'Details', 12, 200, 140, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'Staff', 'Staff', 10, 20, 150, NULL, -1, -1, 0, 0, NULL, 0, 0),
    ('Communication', 'Salesperson', 'Salesperson', 10, 20, 160, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'CreatedBy', 'Created By', 10, 20, 170, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Communication', 'WithAttachment', 'Attachment', 1, 4, 180, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('Sale', 'Sale_Date', 'Sale Date', 8, 10, 10, NULL, -1, -1, 0, 0, NULL, -1, 0),
    ('Sale', 'Sale_Time', 'Sale Time', 22, 8, 20, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Sale_Status', 'Sale Status', 10, 10, 30, NULL, -1, -1, 0, 1, 'Sale', 0, 0),
    ('Sale', 'Customer', 'Customer', 4, 8, 40, NULL, -1, -1, 0, 0, NULL, -1, 0),
    ('Sale', 'Equipment', 'Equipment', 4, 8, 50, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Equip_Name', 'Equipment Name', 10, 100, 60, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Next_Inspection', 'Next Inspection', 8, 10, 70, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Itm_Amount', 'Goods', 7, 12, 80, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Itm_Tax_Amount', 'Goods Tax', 7, 12, 90, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'DiscLevel', 'Discount', 7, 6, 100, '0%', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Disc_Amount', 'Discount Amount', 7, 12, 110, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Amount', 'Amount', 7, 12, 120, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'TaxSubject', 'Taxed', 3, 4, 130, NULL, -1, 0, 0, 0, '1', 0, 0),
    ('Sale', 'Tax_Amount', 'Tax', 7, 12, 140, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Ttl_Amount', 'Total', 7, 12, 150, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Sale', 'Salesperson', 'Salesperson', 10, 20, 160, NULL, -1, -1, 0, 0, NULL, 0, 0),
    ('Sale', 'Staff', 'Staff', 10, 20, 170, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('SaleItem', 'Sale', 'Sale', 4, 8, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),
    ('SaleItem', 'Product', 'Product', 4, 8, 20, NULL, -1, -1, 0, 0, NULL, -1, 0),
    ('SaleItem', 'Qty', 'Quantity', 7, 8, 30, '#,##0.##', -1, 0, 0, 0, '1', 0, 0),
    ('SaleItem', 'Unit_Price', 'Unit Price', 7, 12, 40, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('SaleItem', 'Itm_Amount', 'Goods', 7, 12, 50, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('SaleItem', 'Taxable', 'Taxable', 1, 4, 60, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('SaleItem', 'Itm_Tax_Amount', 'Goods Tax', 7, 12, 70, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('SaleItem', 'Amount', 'Amount', 7, 12, 80, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('SaleItem', 'StockItem', 'Stock Item', 4, 8, 90, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('Product', 'Product_Name', 'Product Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, -1),
    ('Product', 'Prod_Group', 'Product Group', 10, 50, 20, NULL, -1, -1, 0, 1, NULL, 0, 0),
    ('Product', 'Price1', 'Price 1', 7, 12, 30, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Product', 'Price2', 'Price 2', 7, 12, 32, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Product', 'Price3', 'Price 3', 7, 12, 34, '#,##0.00', -1, 0, 0, 0, NULL, 0, 0),
    ('Product', 'Taxable', 'Taxable', 1, 4, 40, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('Equipment', 'Equip_Name', 'Equipment Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),
    ('Equipment', 'Customer', 'Customer', 4, 8, 20, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('Equipment', 'Next_Inspection', 'Next Inspection', 8, 10, 30, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('StockItem', 'StockItem_Name', 'Stock Item Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('StockItem', 'Product', 'Product', 4, 8, 20, NULL, -1, 0, 0, 0, NULL, 0, 0),

    ('Staff', 'Staff_Name', 'Staff Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),

    ('TimeSlot', 'TimeSlot_Name', 'Time Slot Name', 10, 50, 10, NULL, -1, 0, 0, 0, NULL, 0, 0),
    ('TimeSlot', 'TimeSlot_Start', 'Slot Start', 22, 8, 20, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),
    ('TimeSlot', 'TimeSlot_End', 'Slot End', 22, 8, 30, 'hh:nn', -1, 0, 0, 0, NULL, 0, 0),

    ('List', 'List_Name', 'List Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),

    ('Com_Plan', 'Com_Plan_Name', 'Plan Name', 10, 100, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),

    ('Com_Plan_Step', 'Com_Plan', 'Plan', 4, 8, 10, NULL, -1, 0, 0, 0, NULL, -1, 0),
    ('Com_Plan_Step', 'DaysOffSet', 'Days Offset', 3, 6, 20, NULL, -1, 0, 0, 0, '0', 0, 0),
    ('Com_Plan_Step', 'Com_Type', 'Type', 10, 30, 30, NULL, -1, 0, 0, 1, NULL, 0, 0),
    ('Com_Plan_Step', 'Subject', 'Subject', 10, 150, 40, NULL, -1, 0, 0, 0, NULL, 0, 0);

-- The numbers above give the designer's order. Each becomes 100 times the field's place in its entity's
-- field list, in which the columns the designer does not describe (key and stamps) come first, the last
-- column first: the numbers that reverse engineering gives the columns are then the designer's, and a
-- configuration run keeps the shipped field lists and membership rows as they are.
CREATE TEMP TABLE DesignerPlace AS
SELECT f.rowid AS rid,
       100 * ((SELECT COUNT(*) FROM pragma_table_info(f.Entity) c
               WHERE lower(c.name) NOT IN (SELECT lower(g.Field) FROM SetFields g WHERE g.Entity = f.Entity))
              + (SELECT COUNT(*) FROM SetFields g
                 WHERE g.Entity = f.Entity AND (g.Seq_No < f.Seq_No OR (g.Seq_No = f.Seq_No AND g.rowid <= f.rowid)))) AS place
FROM SetFields f;
UPDATE SetFields SET Seq_No = (SELECT place FROM DesignerPlace WHERE rid = SetFields.rowid);
DROP TABLE DesignerPlace;

-- A field map for loading customers from a spreadsheet whose headings are the plain captions.
INSERT INTO SetMapping (Map, Entity, Field, ExtField, DefValue) VALUES
    ('Customers', 'Customer', 'Customer_Name', 'Name', NULL),
    ('Customers', 'Customer', 'Company', 'Company', NULL),
    ('Customers', 'Customer', 'CAddress', 'Address', NULL),
    ('Customers', 'Customer', 'City', 'City', NULL),
    ('Customers', 'Customer', 'CPostCode', 'Postcode', NULL),
    ('Customers', 'Customer', 'Phone', 'Phone', NULL),
    ('Customers', 'Customer', 'email', 'E-mail', NULL);

-- The labels under which an enquiry e-mail carries its answers ("Label: answer").
INSERT INTO SetMapping (Map, Entity, Field, ExtField, DefValue) VALUES
    ('email', 'Customer', 'email', 'Email', NULL),
    ('email', 'Customer', 'CNFirstName', 'First name', NULL),
    ('email', 'Customer', 'CNLastName', 'Last name', NULL),
    ('email', 'Customer', 'Company', 'Company', NULL),
    ('email', 'Customer', 'Phone', 'Phone', NULL),
    ('email', 'Customer', 'City', 'City', NULL),
    ('email', 'Customer', 'Notes', 'Comments', NULL);
