-- The demonstration database: a fictional trading company, its staff, its product range and its
-- contact lists. Customers, contacts, communications and sales are generated (generator/DemoData).

UPDATE ZuRez_Parameters SET ParamValue = 'Larkspur & Finch Trading (demonstration)'
WHERE ParamName = 'CompanyName';
UPDATE ZuRez_Parameters SET ParamValue = 'Clientbook Demonstration' WHERE ParamName = 'DBName';
-- The home screen's first-time welcome is for new databases, not for the demonstration.
INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('UsedDB', 'Yes');
UPDATE ZuRez_Menus SET Title = 'Larkspur & Finch Trading' WHERE MenuItem = 'Customers';
-- The To Do list shows a footnote: rows of "Sub_" and a menu row run against the window it opens.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('ToDoFootNote', 'Sub_MnuToDoList', 10, NULL, NULL, 'FootNote',
     'Communications with the status TO DO. Double-click a row to open it; set its status when it is done.');

INSERT INTO Staff (Staff, Staff_Name) VALUES
    ('ADAQ', 'Ada Quillfeather'),
    ('BRAMO', 'Bram Oakhollow'),
    ('CORAW', 'Cora Wintergreen'),
    ('DORP', 'Dorian Pellhaven'),
    ('ESMEF', 'Esme Farrowdale'),
    ('FELIXB', 'Felix Brightwater'),
    ('GRETAH', 'Greta Hollowmere'),
    ('HUGOT', 'Hugo Thistlecombe');

INSERT INTO Product (Product, Product_Name, Prod_Group, Price1, Taxable) VALUES
    (1, 'Copperleaf Garden Trowel', 'Garden Tools', 12.50, -1),
    (2, 'Copperleaf Pruning Shears', 'Garden Tools', 24.90, -1),
    (3, 'Brackenfold Leaf Rake', 'Garden Tools', 18.75, -1),
    (4, 'Brackenfold Wheelbarrow', 'Garden Tools', 129.00, -1),
    (5, 'Mossway Watering Can 10 l', 'Garden Tools', 21.40, -1),
    (6, 'Mossway Hose Reel', 'Garden Tools', 54.00, -1),
    (7, 'Thornbury Seed Collection', 'Garden Supplies', 9.95, 0),
    (8, 'Thornbury Compost 40 l', 'Garden Supplies', 7.80, 0),
    (9, 'Thornbury Bulb Selection', 'Garden Supplies', 14.25, 0),
    (10, 'Larkspur Enamel Kettle', 'Kitchenware', 38.00, -1),
    (11, 'Larkspur Cast Iron Pan', 'Kitchenware', 64.50, -1),
    (12, 'Larkspur Stoneware Bowl Set', 'Kitchenware', 42.00, -1),
    (13, 'Finchley Oak Chopping Board', 'Kitchenware', 27.80, -1),
    (14, 'Finchley Knife Block', 'Kitchenware', 89.00, -1),
    (15, 'Finchley Linen Tea Towels', 'Kitchenware', 11.60, -1),
    (16, 'Quillmark Notebook A5', 'Stationery', 6.20, -1),
    (17, 'Quillmark Fountain Pen', 'Stationery', 45.00, -1),
    (18, 'Quillmark Ink Bottle', 'Stationery', 8.40, -1),
    (19, 'Quillmark Desk Organiser', 'Stationery', 33.30, -1),
    (20, 'Quillmark Letter Paper Box', 'Stationery', 15.90, -1),
    (21, 'Glimmerwick Table Lamp', 'Lighting', 79.00, -1),
    (22, 'Glimmerwick Floor Lamp', 'Lighting', 149.00, -1),
    (23, 'Glimmerwick Lantern', 'Lighting', 36.50, -1),
    (24, 'Glimmerwick Candle Set', 'Lighting', 19.90, -1),
    (25, 'Harrowgate Bench', 'Outdoor Furniture', 219.00, -1),
    (26, 'Harrowgate Folding Chair', 'Outdoor Furniture', 58.00, -1),
    (27, 'Harrowgate Patio Table', 'Outdoor Furniture', 289.00, -1),
    (28, 'Harrowgate Parasol', 'Outdoor Furniture', 97.50, -1),
    (29, 'Harrowgate Cushion Set', 'Outdoor Furniture', 44.00, -1),
    (30, 'Service Visit', 'Services', 65.00, -1),
    (31, 'Annual Service Plan', 'Services', 180.00, -1),
    (32, 'Delivery and Assembly', 'Services', 35.00, -1);

-- Customers on price levels 2 and 3 pay five and ten per cent less.
UPDATE Product SET Price2 = round(Price1 * 0.95, 2), Price3 = round(Price1 * 0.90, 2);

INSERT INTO List (List, List_Name) VALUES
    (1, 'Seasonal greetings'),
    (2, 'Newsletter'),
    (3, 'Trade fair invitations');

-- A prompted report: the customers of one city (mandatory, with a value list of the cities and a
-- footnote on its tab), of one salesperson at most, in a country given by default; a question first.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param2, Confirmation, HelpText) VALUES
    ('MnuRepCustOfCity', 'Menu_Dynamic_Reports', 110, 'Customers of a City', 'Customers &of a City...', 'cmdListView',
     'get (Customer Details (Customer_Name, Company, City, Country, Phone, Salesperson)) @(), (City=?(Mandatory), Salesperson=?(Single), Country=?(Default="Westmarch"))',
     'Customers', '"List the customers of this city?"', 'The customers of one city');
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) VALUES
    ('CustOfCityNote', 'Sub_MnuRepCustOfCity_Param_2', 10, NULL, NULL, 'FootNote',
     'Choose one city; the salesperson may be left open.'),
    ('CustOfCityList', 'Sub_MnuRepCustOfCity_Param_2', 20, NULL, NULL, 'ListOfValues', 'City; get (City) @()');
