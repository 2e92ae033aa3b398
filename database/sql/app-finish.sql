-- Rows that depend on everything above: the highest key handed out per entity, and the system rows
-- registered as the application module's own.

-- Demonstration rows for the duplicate check and the address completion; a database without
-- customers (the new-database template) gets none. Three customers of one city share a postcode, so
-- that typing it fills the city and region of a new customer; customer 12 has a planted duplicate (its
-- name in capitals at the same postcode) and customer 40 a near-duplicate (the same name elsewhere),
-- both entered as private customers so that firm names stay unique; the first contact of customer 5
-- is entered twice.
UPDATE Customer
SET City = (SELECT City FROM Customer WHERE Customer = 3),
    Region = (SELECT Region FROM Customer WHERE Customer = 3),
    Country = (SELECT Country FROM Customer WHERE Customer = 3),
    CPostCode = 'LF2 7QJ'
WHERE Customer IN (3, 17, 29);
INSERT INTO Customer (Customer, Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region,
                      CPostCode, Country, Phone, email, CRDate, Salesperson, CreatedBy, PriceLevel, User_Modified,
                      When_Modified, Pref_Com_Type)
SELECT (SELECT MAX(Customer) FROM Customer) + 1, UPPER(Customer_Name), CNSalutation, CNFirstName, CNLastName, NULL,
       CAddress, City, Region, CPostCode, Country, '01632 960999', email, CRDate, Salesperson, CreatedBy, PriceLevel,
       User_Modified, When_Modified, Pref_Com_Type
FROM Customer WHERE Customer = 12;
INSERT INTO Customer (Customer, Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, CAddress, City, Region,
                      CPostCode, Country, Phone, email, CRDate, Salesperson, CreatedBy, PriceLevel, User_Modified,
                      When_Modified, Pref_Com_Type)
SELECT (SELECT MAX(Customer) FROM Customer) + 1, Customer_Name, CNSalutation, CNFirstName, CNLastName, NULL,
       '2 Mill Lane', City, Region, 'LF9 1ZZ', Country, Phone, email, CRDate, Salesperson, CreatedBy, PriceLevel,
       User_Modified, When_Modified, Pref_Com_Type
FROM Customer WHERE Customer = 40;
INSERT INTO Contact (Contact, Contact_Name, Customer, CNSalutation, CNFirstName, CNLastName, Position, Phone, email,
                     CRDate, CreatedBy, User_Modified, When_Modified, Pref_Com_Type)
SELECT (SELECT MAX(Contact) FROM Contact) + 1, Contact_Name, Customer, CNSalutation, CNFirstName, CNLastName, Position,
       Phone, email, CRDate, CreatedBy, User_Modified, When_Modified, Pref_Com_Type
FROM Contact WHERE Contact = (SELECT MIN(Contact) FROM Contact WHERE Customer = 5);

-- The tables of values start with the values in use.
INSERT INTO Q_ListOf_CNSalutation (CNSalutation)
SELECT DISTINCT CNSalutation FROM Customer WHERE CNSalutation IS NOT NULL ORDER BY CNSalutation;

INSERT INTO EntityMaxId (Entity, MaxId)
          SELECT 'Customer', COALESCE(MAX(Customer), 0) FROM Customer
UNION ALL SELECT 'Contact', COALESCE(MAX(Contact), 0) FROM Contact
UNION ALL SELECT 'Communication', COALESCE(MAX(Communication), 0) FROM Communication
UNION ALL SELECT 'Sale', COALESCE(MAX(Sale), 0) FROM Sale
UNION ALL SELECT 'SaleItem', COALESCE(MAX(SaleItem), 0) FROM SaleItem
UNION ALL SELECT 'Product', COALESCE(MAX(Product), 0) FROM Product
UNION ALL SELECT 'Equipment', COALESCE(MAX(Equipment), 0) FROM Equipment
UNION ALL SELECT 'StockItem', COALESCE(MAX(StockItem), 0) FROM StockItem
UNION ALL SELECT 'TimeSlot', COALESCE(MAX(TimeSlot), 0) FROM TimeSlot
UNION ALL SELECT 'List', COALESCE(MAX(List), 0) FROM List
UNION ALL SELECT 'Com_Plan', COALESCE(MAX(Com_Plan), 0) FROM Com_Plan
UNION ALL SELECT 'Com_Plan_Step', COALESCE(MAX(Com_Plan_Step), 0) FROM Com_Plan_Step;

-- The tables the program keeps for itself are system objects, whichever script listed them: no
-- structure run marks, drops or re-reads them.
UPDATE ZuRez_DBObjects SET IsSystem = 1
WHERE (dbObject LIKE 'ZuRez!_%' ESCAPE '!'
       OR dbObject IN ('SetEntities', 'SetFields', 'SetMapping', 'SysFields', 'EntityMaxId',
                       'Year', 'MonYear', 'Month', 'SDate'))
  AND IsSystem = 0;

INSERT OR IGNORE INTO ZuRez_Modules_Objects (Module, Object)
          SELECT 1, Field FROM ZuRez_Fields
UNION ALL SELECT 1, dbObject FROM ZuRez_DBObjects
UNION ALL SELECT 1, QueryRule FROM ZuRez_QueryRules
UNION ALL SELECT 1, Command FROM ZuRez_Commands
UNION ALL SELECT 1, MenuItem FROM ZuRez_Menus;

ANALYZE;
