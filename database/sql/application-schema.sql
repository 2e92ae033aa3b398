-- Schema of an application database: the system tables the engine and the framework read, the designer
-- tables, the business tables of the contacts application and the calendar tables.
--
-- Conventions of the database layer: declared types are the names it maps to field type codes
-- (BOOLEAN 1, SMALLINT 3, INTEGER 4, REAL 6, DOUBLE 7, DATETIME 8, TEXT(n) 10, BLOB 11, LONGTEXT 12,
-- TIME 22, TIMESTAMP 25); text compares without case; dates are ISO text 'YYYY-MM-DD HH:MM:SS' (a time
-- of day alone on 1899-12-30); Booleans are -1 and 0. Keys of the business tables are plain numbers
-- handed out through EntityMaxId; the job queue's key is numbered by the database.

PRAGMA foreign_keys = OFF;

-- ---- System tables --------------------------------------------------------------------------------

CREATE TABLE ZuRez_Parameters (
    ParamName TEXT(50) COLLATE NOCASE,
    ParamValue TEXT(255) COLLATE NOCASE
);
CREATE INDEX IX_ZuRez_Parameters_ParamName ON ZuRez_Parameters (ParamName);

CREATE TABLE ZuRez_Fields (
    Field TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Field_Name TEXT(100) COLLATE NOCASE,
    Type SMALLINT,
    Width SMALLINT,
    subType TEXT(20) COLLATE NOCASE,
    Format TEXT(50) COLLATE NOCASE,
    AggrMethod TEXT(20) COLLATE NOCASE,
    IsEntity BOOLEAN NOT NULL DEFAULT 0,
    IsCapital BOOLEAN NOT NULL DEFAULT 0,
    Visible BOOLEAN NOT NULL DEFAULT -1,
    Selectable BOOLEAN NOT NULL DEFAULT 0,
    InsCaption BOOLEAN NOT NULL DEFAULT 0,
    FreeForm BOOLEAN NOT NULL DEFAULT 0,
    WithLike BOOLEAN NOT NULL DEFAULT 0,
    RangeAble BOOLEAN NOT NULL DEFAULT -1,
    ShowNull BOOLEAN NOT NULL DEFAULT 0,
    codeTable TEXT(64) COLLATE NOCASE,
    formula LONGTEXT COLLATE NOCASE,
    NoTTLBy TEXT(255) COLLATE NOCASE,
    BreakBy TEXT(255) COLLATE NOCASE,
    TBDeleted SMALLINT NOT NULL DEFAULT 0
);

CREATE TABLE ZuRez_DBObjects (
    dbObject TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Class TEXT(10) COLLATE NOCASE,
    FieldsList LONGTEXT COLLATE NOCASE,
    Uids TEXT(255) COLLATE NOCASE,
    CopyOrder SMALLINT,
    TBDeleted SMALLINT NOT NULL DEFAULT 0,
    IsSystem SMALLINT NOT NULL DEFAULT 0
);

CREATE TABLE ZuRez_DBObjects_Fields (
    dbObject TEXT(64) NOT NULL COLLATE NOCASE,
    Field TEXT(64) NOT NULL COLLATE NOCASE,
    Seq_No INTEGER,
    TBDeleted SMALLINT NOT NULL DEFAULT 0,
    PRIMARY KEY (dbObject, Field)
);

CREATE TABLE ZuRez_QueryRules (
    QueryRule TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Class TEXT(64) COLLATE NOCASE,
    DBObject TEXT(64) COLLATE NOCASE,
    Entity TEXT(64) COLLATE NOCASE,
    Cost0 INTEGER,
    PCLink BOOLEAN NOT NULL DEFAULT 0,
    Descript LONGTEXT COLLATE NOCASE,
    Descript_Template LONGTEXT COLLATE NOCASE
);

CREATE TABLE ZuRez_Categories (
    Category TEXT(50) NOT NULL COLLATE NOCASE,
    Field TEXT(64) NOT NULL COLLATE NOCASE,
    PRIMARY KEY (Category, Field)
);

CREATE TABLE ZuRez_Commands (
    Command TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Command_Desc TEXT(255) COLLATE NOCASE,
    CommandObject TEXT(100) COLLATE NOCASE,
    IsRemote BOOLEAN NOT NULL DEFAULT 0,
    Type_Param1 TEXT(30) COLLATE NOCASE,
    Type_Param2 TEXT(30) COLLATE NOCASE,
    Type_Param3 TEXT(30) COLLATE NOCASE,
    Type_Param4 TEXT(30) COLLATE NOCASE,
    Type_Param5 TEXT(30) COLLATE NOCASE
);

CREATE TABLE ZuRez_Menus (
    MenuItem TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Menu TEXT(64) COLLATE NOCASE,
    Seq_No INTEGER,
    Title TEXT(255) COLLATE NOCASE,
    Caption TEXT(255) COLLATE NOCASE,
    Command TEXT(64) COLLATE NOCASE,
    Params LONGTEXT COLLATE NOCASE,
    Params_Template LONGTEXT COLLATE NOCASE,
    FunctionGroup INTEGER,
    IsUserReport SMALLINT NOT NULL DEFAULT 0,
    KGStyle TEXT(50) COLLATE NOCASE,
    IsLogged BOOLEAN NOT NULL DEFAULT 0,
    Confirmation TEXT(255) COLLATE NOCASE,
    Desc_Param1 TEXT(100) COLLATE NOCASE,
    Desc_Param2 TEXT(100) COLLATE NOCASE,
    Desc_Param3 TEXT(100) COLLATE NOCASE,
    Desc_Param4 TEXT(100) COLLATE NOCASE,
    Desc_Param5 TEXT(100) COLLATE NOCASE,
    RunCaption TEXT(50) COLLATE NOCASE,
    HelpText TEXT(255) COLLATE NOCASE,
    HelpId INTEGER,
    Picture_FileName TEXT(255) COLLATE NOCASE,
    frmType TEXT(50) COLLATE NOCASE,
    ReadOnly BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX IX_ZuRez_Menus_Menu ON ZuRez_Menus (Menu, Seq_No);

CREATE TABLE ZuRez_Users (
    UserId TEXT(50) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Password TEXT(128) COLLATE NOCASE,
    UserFilter LONGTEXT COLLATE NOCASE
);
-- The users by name, whether or not password protection is on: the list that pickers of a user offer.
CREATE VIEW Q_Users AS SELECT UserId FROM ZuRez_Users;

CREATE TABLE ZuRez_Translations (
    NativeLang TEXT(255) NOT NULL COLLATE NOCASE PRIMARY KEY,
    French TEXT(255) COLLATE NOCASE,
    German TEXT(255) COLLATE NOCASE,
    Spanish TEXT(255) COLLATE NOCASE
);

CREATE TABLE ZuRez_JobQueue (
    Job INTEGER PRIMARY KEY AUTOINCREMENT,
    UserId TEXT(50) COLLATE NOCASE,
    Command TEXT(255) COLLATE NOCASE,
    Params LONGTEXT COLLATE NOCASE,
    JobStatus TEXT(20) COLLATE NOCASE,
    IsRemote SMALLINT NOT NULL DEFAULT 0,
    Date_Submitted DATETIME,
    Time_Submitted TIME,
    Date_Started DATETIME,
    Time_Started TIME,
    Date_Finished DATETIME,
    Time_Finished TIME
);

CREATE TABLE ZuRez_Messages (
    Job INTEGER,
    Command TEXT(255) COLLATE NOCASE,
    Parameters LONGTEXT COLLATE NOCASE
);
CREATE INDEX IX_ZuRez_Messages_Job ON ZuRez_Messages (Job);

CREATE TABLE ZuRez_ProgramFiles (
    fileName TEXT(255) NOT NULL COLLATE NOCASE PRIMARY KEY,
    FileBody BLOB,
    FileDate DATETIME,
    LastUpdated DATETIME
);

CREATE TABLE ZuRez_Modules (
    Module INTEGER PRIMARY KEY,
    Module_Name TEXT(100) COLLATE NOCASE,
    IsInstalled BOOLEAN NOT NULL DEFAULT 0,
    IsReversible BOOLEAN NOT NULL DEFAULT 0,
    IsApplication BOOLEAN NOT NULL DEFAULT 0,
    Help_FileName TEXT(255) COLLATE NOCASE
);

CREATE TABLE ZuRez_Modules_Objects (
    Module INTEGER NOT NULL,
    Object TEXT(64) NOT NULL COLLATE NOCASE,
    PRIMARY KEY (Module, Object)
);

-- One row, for statements that select only constants.
CREATE TABLE ZuRez_Dummy (
    Dummy INTEGER
);

-- Advisory edit locks of business rows (the parameter UseLocking): one row per record being edited,
-- written and removed in short transactions; a row past its expiry belongs to a program that ended
-- without removing it and may be taken over.
CREATE TABLE ZuRez_RecordLocks (
    Entity TEXT(64) NOT NULL COLLATE NOCASE,
    RecKey TEXT(64) NOT NULL COLLATE NOCASE,
    UserId TEXT(50) COLLATE NOCASE,
    Station TEXT(255) COLLATE NOCASE,
    Expires DATETIME,
    PRIMARY KEY (Entity, RecKey)
);

-- ---- Designer tables ------------------------------------------------------------------------------

CREATE TABLE SetEntities (
    Entity TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY
);

CREATE TABLE SetFields (
    Entity TEXT(64) NOT NULL COLLATE NOCASE,
    Field TEXT(64) NOT NULL COLLATE NOCASE,
    Field_Name TEXT(100) COLLATE NOCASE,
    Type SMALLINT,
    Width SMALLINT,
    Seq_No INTEGER,
    Format TEXT(50) COLLATE NOCASE,
    Visible BOOLEAN NOT NULL DEFAULT -1,
    IncInFilter BOOLEAN NOT NULL DEFAULT 0,
    hasList BOOLEAN NOT NULL DEFAULT 0,
    LovType SMALLINT NOT NULL DEFAULT 0,
    DefValue TEXT(100) COLLATE NOCASE,
    IsMandatory BOOLEAN NOT NULL DEFAULT 0,
    IncInUID BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY (Entity, Field)
);

CREATE TABLE SysFields (
    Field TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY
);

CREATE TABLE SetMapping (
    Map TEXT(50) NOT NULL COLLATE NOCASE,
    Entity TEXT(64) NOT NULL COLLATE NOCASE,
    Field TEXT(64) NOT NULL COLLATE NOCASE,
    ExtField TEXT(100) COLLATE NOCASE,
    DefValue TEXT(100) COLLATE NOCASE,
    PRIMARY KEY (Map, Entity, Field)
);

CREATE TABLE EntityMaxId (
    Entity TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY,
    MaxId INTEGER
);

-- ---- Business tables ------------------------------------------------------------------------------

CREATE TABLE Customer (
    Customer INTEGER PRIMARY KEY,
    Customer_Name TEXT(100) COLLATE NOCASE,
    CNSalutation TEXT(20) COLLATE NOCASE,
    CNFirstName TEXT(50) COLLATE NOCASE,
    CNLastName TEXT(50) COLLATE NOCASE,
    Company TEXT(100) COLLATE NOCASE,
    CAddress TEXT(150) COLLATE NOCASE,
    City TEXT(50) COLLATE NOCASE,
    Region TEXT(50) COLLATE NOCASE,
    CPostCode TEXT(12) COLLATE NOCASE,
    Country TEXT(50) COLLATE NOCASE,
    Phone TEXT(30) COLLATE NOCASE,
    Mphone TEXT(30) COLLATE NOCASE,
    BPhone TEXT(30) COLLATE NOCASE,
    HPhone TEXT(30) COLLATE NOCASE,
    Fax TEXT(30) COLLATE NOCASE,
    email TEXT(100) COLLATE NOCASE,
    email1 TEXT(100) COLLATE NOCASE,
    email2 TEXT(100) COLLATE NOCASE,
    email3 TEXT(100) COLLATE NOCASE,
    CRDate DATETIME,
    Salesperson TEXT(20) COLLATE NOCASE,
    CreatedBy TEXT(20) COLLATE NOCASE,
    PriceLevel SMALLINT,
    Notes LONGTEXT COLLATE NOCASE,
    Pref_Com_Type TEXT(30) COLLATE NOCASE,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);
CREATE INDEX IX_Customer_Customer_Name ON Customer (Customer_Name);
CREATE INDEX IX_Customer_City ON Customer (City);
-- The identifying fields (IncInUID) are looked up for every row a load checks against stored records.
CREATE INDEX IX_Customer_CPostCode ON Customer (CPostCode);
-- A message or contact card finds its customer by an address held in any of the e-mail columns.
CREATE INDEX IX_Customer_email ON Customer (email);
CREATE INDEX IX_Customer_email1 ON Customer (email1);
CREATE INDEX IX_Customer_email2 ON Customer (email2);
CREATE INDEX IX_Customer_email3 ON Customer (email3);

CREATE TABLE Contact (
    Contact INTEGER PRIMARY KEY,
    Contact_Name TEXT(100) COLLATE NOCASE,
    Customer INTEGER,
    CNSalutation TEXT(20) COLLATE NOCASE,
    CNFirstName TEXT(50) COLLATE NOCASE,
    CNLastName TEXT(50) COLLATE NOCASE,
    Position TEXT(50) COLLATE NOCASE,
    Phone TEXT(30) COLLATE NOCASE,
    Mphone TEXT(30) COLLATE NOCASE,
    email TEXT(100) COLLATE NOCASE,
    CRDate DATETIME,
    CreatedBy TEXT(20) COLLATE NOCASE,
    Pref_Com_Type TEXT(30) COLLATE NOCASE,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);
CREATE INDEX IX_Contact_Customer ON Contact (Customer);
-- A load finds a contact by its identifying fields, its name and its customer.
CREATE INDEX IX_Contact_Contact_Name_Customer ON Contact (Contact_Name, Customer);

CREATE TABLE Communication (
    Communication INTEGER PRIMARY KEY,
    Customer INTEGER,
    Contact INTEGER,
    Com_Type TEXT(30) COLLATE NOCASE,
    Com_Status TEXT(10) COLLATE NOCASE,
    Com_Plan INTEGER,
    Com_Date DATETIME,
    SDate DATETIME,
    Com_Time TIME,
    Com_Start TIME,
    Com_End TIME,
    TimeSlot INTEGER,
    Recurrence SMALLINT,
    Subject TEXT(150) COLLATE NOCASE,
    Com_Details LONGTEXT COLLATE NOCASE,
    Staff TEXT(20) COLLATE NOCASE,
    Salesperson TEXT(20) COLLATE NOCASE,
    CreatedBy TEXT(20) COLLATE NOCASE,
    WithAttachment BOOLEAN NOT NULL DEFAULT 0,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);
CREATE INDEX IX_Communication_Customer ON Communication (Customer, Com_Date);
CREATE INDEX IX_Communication_Contact ON Communication (Contact);
CREATE INDEX IX_Communication_SDate ON Communication (SDate);

CREATE TABLE Sale (
    Sale INTEGER PRIMARY KEY,
    Sale_Date DATETIME,
    Sale_Time TIME,
    Sale_Status TEXT(10) COLLATE NOCASE,
    Customer INTEGER,
    Equipment INTEGER,
    Equip_Name TEXT(100) COLLATE NOCASE,
    Next_Inspection DATETIME,
    Itm_Amount DOUBLE,
    Itm_Tax_Amount DOUBLE,
    DiscLevel DOUBLE,
    Disc_Amount DOUBLE,
    Amount DOUBLE,
    TaxSubject SMALLINT,
    Tax_Amount DOUBLE,
    Ttl_Amount DOUBLE,
    Salesperson TEXT(20) COLLATE NOCASE,
    Staff TEXT(20) COLLATE NOCASE,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);
CREATE INDEX IX_Sale_Customer ON Sale (Customer);
CREATE INDEX IX_Sale_Sale_Date ON Sale (Sale_Date);

CREATE TABLE SaleItem (
    SaleItem INTEGER PRIMARY KEY,
    Sale INTEGER,
    Product INTEGER,
    Qty DOUBLE,
    Unit_Price DOUBLE,
    Itm_Amount DOUBLE,
    Taxable BOOLEAN NOT NULL DEFAULT -1,
    Itm_Tax_Amount DOUBLE,
    Amount DOUBLE,
    StockItem INTEGER,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);
CREATE INDEX IX_SaleItem_Sale ON SaleItem (Sale);

CREATE TABLE Product (
    Product INTEGER PRIMARY KEY,
    Product_Name TEXT(100) COLLATE NOCASE,
    Prod_Group TEXT(50) COLLATE NOCASE,
    Price1 DOUBLE,
    Price2 DOUBLE,
    Price3 DOUBLE,
    Taxable BOOLEAN NOT NULL DEFAULT -1,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);

CREATE TABLE Equipment (
    Equipment INTEGER PRIMARY KEY,
    Equip_Name TEXT(100) COLLATE NOCASE,
    Customer INTEGER,
    Next_Inspection DATETIME,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP
);

CREATE TABLE StockItem (
    StockItem INTEGER PRIMARY KEY,
    StockItem_Name TEXT(100) COLLATE NOCASE,
    Product INTEGER
);

CREATE TABLE Staff (
    Staff TEXT(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
    Staff_Name TEXT(100) COLLATE NOCASE
);

CREATE TABLE TimeSlot (
    TimeSlot INTEGER PRIMARY KEY,
    TimeSlot_Name TEXT(50) COLLATE NOCASE,
    TimeSlot_Start TIME,
    TimeSlot_End TIME
);

CREATE TABLE List (
    List INTEGER PRIMARY KEY,
    List_Name TEXT(100) COLLATE NOCASE
);

CREATE TABLE ListToContact (
    List INTEGER NOT NULL,
    Contact INTEGER NOT NULL,
    User_Modified TEXT(20) COLLATE NOCASE,
    When_Modified TIMESTAMP,
    PRIMARY KEY (List, Contact)
);

CREATE TABLE Com_Plan (
    Com_Plan INTEGER PRIMARY KEY,
    Com_Plan_Name TEXT(100) COLLATE NOCASE
);

CREATE TABLE Com_Plan_Step (
    Com_Plan_Step INTEGER PRIMARY KEY,
    Com_Plan INTEGER,
    DaysOffSet SMALLINT,
    Com_Type TEXT(30) COLLATE NOCASE,
    Subject TEXT(150) COLLATE NOCASE
);

-- ---- Calendar tables ------------------------------------------------------------------------------

CREATE TABLE Year (
    Year SMALLINT PRIMARY KEY
);

CREATE TABLE MonYear (
    MonYear SMALLINT PRIMARY KEY,
    MonYear_Name TEXT(20) COLLATE NOCASE
);

CREATE TABLE Month (
    Month INTEGER PRIMARY KEY,
    Year SMALLINT,
    MonYear SMALLINT,
    NumMonth SMALLINT,
    Month_Name TEXT(20) COLLATE NOCASE,
    Month_Strt DATETIME,
    Month_End DATETIME
);

CREATE TABLE SDate (
    SDate DATETIME NOT NULL PRIMARY KEY,
    Month INTEGER,
    DayNumber SMALLINT,
    Week DATETIME
);

-- ---- Code tables of the imports -------------------------------------------------------------------

-- Separators of delimited text files: the character's code, or the separator itself as the name when
-- the code is empty.
CREATE TABLE TxtDelimiter (
    TxtDelimiter INTEGER PRIMARY KEY,
    TxtDelimiter_Code SMALLINT,
    TxtDelimiter_Name TEXT(50) COLLATE NOCASE
);

-- ---- Code table of the designer -------------------------------------------------------------------

-- Kinds of value list a designed field may have (SetFields.LovType).
CREATE TABLE LovType (
    LovType SMALLINT PRIMARY KEY,
    LovType_Name TEXT(50) COLLATE NOCASE
);

-- ---- Lists of values in use (one view per field with a value list) --------------------------------

CREATE VIEW Q_ListOf_City AS
    SELECT DISTINCT City FROM Customer WHERE City IS NOT NULL ORDER BY City;
CREATE VIEW Q_ListOf_Region AS
    SELECT DISTINCT Region FROM Customer WHERE Region IS NOT NULL ORDER BY Region;
CREATE VIEW Q_ListOf_Country AS
    SELECT DISTINCT Country FROM Customer WHERE Country IS NOT NULL ORDER BY Country;
CREATE VIEW Q_ListOf_Position AS
    SELECT DISTINCT Position FROM Contact WHERE Position IS NOT NULL ORDER BY Position;
-- The preferred way to reach a customer or contact: the types a mailing sends, and "Auto".
CREATE VIEW Q_ListOf_Pref_Com_Type AS
    SELECT 'Auto' AS Pref_Com_Type UNION SELECT 'Envelope' UNION SELECT 'Label' UNION SELECT 'Mail-Out'
    UNION SELECT 'Word Preview' UNION SELECT 'Fax-out' UNION SELECT 'Plain-text Email' UNION SELECT 'HTML Email';
-- The types in use, and those a mailing records for each letter, fax or e-mail it sends, before the
-- first mailing has recorded any.
CREATE VIEW Q_ListOf_Com_Type AS
    SELECT Com_Type FROM Communication WHERE Com_Type IS NOT NULL
    UNION SELECT Pref_Com_Type FROM Q_ListOf_Pref_Com_Type WHERE Pref_Com_Type NOT IN ('Auto', 'Word Preview')
    ORDER BY 1;
CREATE VIEW Q_ListOf_Com_Status AS
    SELECT DISTINCT Com_Status FROM Communication WHERE Com_Status IS NOT NULL ORDER BY Com_Status;
CREATE VIEW Q_ListOf_Sale_Status AS
    SELECT DISTINCT Sale_Status FROM Sale WHERE Sale_Status IS NOT NULL ORDER BY Sale_Status;
CREATE VIEW Q_ListOf_Prod_Group AS
    SELECT DISTINCT Prod_Group FROM Product WHERE Prod_Group IS NOT NULL ORDER BY Prod_Group;

-- A sale's customer's price level, by sale: the sale item editor prices a product by it.
CREATE VIEW Q_SalePriceLevel AS
SELECT Sale.Sale AS Sale, Customer.PriceLevel AS PriceLevel
FROM Sale INNER JOIN Customer ON Sale.Customer = Customer.Customer;

-- Each sale with the date of its customer's first communication: the lead-time rule measures from it.
CREATE VIEW Q_SaleLeadTime AS
SELECT s.Sale, s.Customer, s.Sale_Date, s.Sale_Status, s.Amount, s.Tax_Amount, s.Ttl_Amount, s.Salesperson,
       (SELECT MIN(c.Com_Date) FROM Communication c WHERE c.Customer = s.Customer) AS has_Com_Date
FROM Sale s;
