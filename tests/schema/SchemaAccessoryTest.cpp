// Table accessories: the accessory of a unique key and its name, the comparison of an accessory with a
// key, and the DDL texts of each kind on Jet and SQL Server.
#include "SchemaFixture.h"

#include "datalib/engine/DB_Object.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "schema/modAlterDB3.h"

namespace schematest {
namespace {

// Follows a table's key through modAlterDB3 until it is a DDL statement: KeyAccessory turns a
// numbered key into an accessory with a name, AccessoryMatchesKey compares an accessory with a
// key, and AccessoryDDL writes the text. The helpers build keys, tables and accessories in memory,
// so most tests need no real table behind them. Each test first calls installFile or
// installServer, because the installed database decides the dialect and whether key names are
// looked up. Statements are compared as whole strings, so spaces and line breaks count.
OP_ExpressionsPtr schemaKey(const QStringList& columns)
{
    auto key = OP_Expressions::create();
    for (const QString& c : columns)
        key->Add(OP_Variable::create(c));
    return key;
}

// The order of the keys matters: KeyAccessory numbers them from 1, takes the first as the primary
// key and the later ones as unique keys.
DB_ObjectPtr schemaTable(const QString& name, const QVector<QStringList>& keys)
{
    auto dbo = DB_Object::create();
    dbo->setName(name);
    auto uids = rt::Collection::create();
    for (const QStringList& k : keys)
        uids->Add(rt::Variant(schemaKey(k)));
    dbo->setUids(uids);
    return dbo;
}

// Fills an accessory directly, without KeyAccessory, so a test can have kinds that do not come
// from a key and names that are blank or not valid. With no name given, AccessoryDDL supplies one.
DB_TableAccessoryPtr schemaAccessory(const QString& kind, const QString& table, const QStringList& columns,
                                     const QString& name = QString(), bool clustered = false)
{
    auto a = DB_TableAccessory::create();
    a->actype = kind;
    a->tblName = table;
    a->Name = name;
    a->isClustered = clustered;
    for (const QString& c : columns)
        a->Fields->Add(rt::Variant(c), c);
    return a;
}

// Keeps the order of the accessory's fields, so comparisons with the result check the order as
// well as the names.
QStringList schemaColumns(const DB_TableAccessory& a)
{
    QStringList out;
    for (const rt::Variant& v : *a.Fields)
        out << v.toString();
    return out;
}

TEST_F(SchemaTest, KeyAccessoriesOnJetAreNamedAfterTheTable)
{
    installFile(QStringLiteral("ACCESS"), {});
    // The second key names the e-mail column twice in different case. The repeat is dropped
    // without regard to case and the first spelling stays, leaving Email and Name.
    const auto customer = schemaTable(QStringLiteral("Customer"), {{QStringLiteral("CustId")},
                                                                   {QStringLiteral("Email"), QStringLiteral("Name"), QStringLiteral("email")},
                                                                   {QStringLiteral("Phone")}});
    const auto primary = modAlterDB3::KeyAccessory(*customer, 1);
    EXPECT_EQ(primary->Name, QStringLiteral("PK_Customer"));
    EXPECT_EQ(primary->actype, QStringLiteral("PRIMARY KEY"));
    EXPECT_EQ(primary->tblName, QStringLiteral("Customer"));
    EXPECT_FALSE(primary->isClustered);
    EXPECT_EQ(schemaColumns(*primary), QStringList{QStringLiteral("CustId")});
    const auto unique = modAlterDB3::KeyAccessory(*customer, 2);
    EXPECT_EQ(unique->actype, QStringLiteral("UNIQUE"));
    EXPECT_EQ(unique->Name, QStringLiteral("UID_Customer"));
    EXPECT_EQ(schemaColumns(*unique), (QStringList{QStringLiteral("Email"), QStringLiteral("Name")})) << "a column once";
    EXPECT_EQ(modAlterDB3::KeyAccessory(*customer, 3)->Name, QStringLiteral("UID_Customer")) << "the same name on Jet";
    EXPECT_TRUE(service->queries.isEmpty()) << "Jet names are not looked up";
}

TEST_F(SchemaTest, KeyAccessoriesOnTheServerTakeTheFirstFreeName)
{
    auto server = installServer();
    const auto customer = schemaTable(QStringLiteral("Customer"), {{QStringLiteral("CustId")}});
    EXPECT_EQ(modAlterDB3::KeyAccessory(*customer, 1)->Name, QStringLiteral("PK_Customer"));
    EXPECT_EQ(server->statements.last(), QStringLiteral("Select 1 from sysobjects where name='PK_Customer'"));

    // Entered in lower case on purpose: the name counts as taken whatever its case.
    server->sysobjects.insert(QStringLiteral("pk_customer"));
    EXPECT_EQ(modAlterDB3::KeyAccessory(*customer, 1)->Name, QStringLiteral("PK_Customer01"));
    server->sysobjects.insert(QStringLiteral("PK_Customer01"));
    server->sysobjects.insert(QStringLiteral("PK_Customer02"));
    // The plain name, 01 and 02 are taken by now, so the search goes on to 03.
    EXPECT_EQ(modAlterDB3::KeyAccessory(*customer, 1)->Name, QStringLiteral("PK_Customer03"));

    // Takes the rest of the two-digit suffixes, padded with a zero as the search writes them: 01,
    // 02 and so on to 99.
    for (int i = 1; i <= 99; ++i)
        server->sysobjects.insert(QStringLiteral("PK_Customer%1").arg(i, 2, 10, QLatin1Char('0')));
    // Emptied so that the count below covers a single call.
    server->statements.clear();
    EXPECT_EQ(errorNumberOf([&] { modAlterDB3::KeyAccessory(*customer, 1); }), 18906);
    // One look-up for the plain name and one for each suffix from 01 to 99 make 100; the search
    // then gives up with an error and does not try a third digit.
    EXPECT_EQ(server->statements.size(), 100);
    EXPECT_EQ(errorTextOf([&] { modAlterDB3::FreeObjectName(QStringLiteral("PK_Customer")); }),
              QStringLiteral("Cannot find suitable database name for suggested name PK_Customer - all names starting with it are taken"));
}

TEST_F(SchemaTest, AFreeNameIsLookedUpAsALiteral)
{
    auto server = installServer();
    server->sysobjects.insert(QStringLiteral("O'Brien"));
    EXPECT_EQ(modAlterDB3::FreeObjectName(QStringLiteral("O'Brien")), QStringLiteral("O'Brien01"));
    // The quote is doubled inside the SQL literal only; the name handed back above still has a
    // single one.
    EXPECT_EQ(server->statements.first(), QStringLiteral("Select 1 from sysobjects where name='O''Brien'"));
}

TEST_F(SchemaTest, OnADatabaseFileFreeNamesAreLookedUpAmongItsObjects)
{
    installFile(QStringLiteral("ACCESS"), {});
    // Gives the file an index to find, so that the checks cover a table's name and an index's
    // name. Both are taken and get 01, while a name that nothing uses comes back unchanged.
    db->Execute(QStringLiteral("CREATE INDEX IX_Params ON ZuRez_Parameters (ParamName)"));
    EXPECT_EQ(modAlterDB3::FreeObjectName(QStringLiteral("ZuRez_Parameters")), QStringLiteral("ZuRez_Parameters01"));
    EXPECT_EQ(modAlterDB3::FreeObjectName(QStringLiteral("IX_Params")), QStringLiteral("IX_Params01"));
    EXPECT_EQ(modAlterDB3::FreeObjectName(QStringLiteral("IX_Customer")), QStringLiteral("IX_Customer"));
}

TEST_F(SchemaTest, KeysWithNamesNoDialectCanQuoteAreRefused)
{
    installFile(QStringLiteral("ACCESS"), {});
    // A bad table name is refused and so is a bad column name. The second has a closing bracket,
    // which would end a bracketed name early and let the rest be read as SQL.
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::KeyAccessory(*schemaTable(QStringLiteral("Cust.omer"), {{QStringLiteral("Id")}}), 1); }),
              rt::errInvalidCall);
    EXPECT_EQ(errorNumberOf([] {
                  modAlterDB3::KeyAccessory(*schemaTable(QStringLiteral("Customer"), {{QStringLiteral("Id]; DROP TABLE x")}}), 1);
              }),
              rt::errInvalidCall);
}

TEST_F(SchemaTest, AccessoryMatchesKey)
{
    installFile(QStringLiteral("ACCESS"), {});
    const QStringList columns{QStringLiteral("Email"), QStringLiteral("Name")};
    struct Case {
        const char* kind;
        QStringList key;
        bool matches;
    };
    // An accessory matches when its kind enforces uniqueness and its columns are the key's, in any
    // order and any case. A key with one column fewer, one more or one different does not match. A
    // plain INDEX fails even with the right columns, since it does not make them unique.
    const Case cases[] = {
        {"UNIQUE INDEX", {QStringLiteral("Name"), QStringLiteral("Email")}, true},
        {"unique index", {QStringLiteral("NAME"), QStringLiteral("email")}, true},
        {"PRIMARY KEY", {QStringLiteral("Email"), QStringLiteral("Name")}, true},
        {"UNIQUE", {QStringLiteral("Email"), QStringLiteral("Name")}, true},
        {"UNIQUE INDEX", {QStringLiteral("Email")}, false},
        {"UNIQUE INDEX", {QStringLiteral("Email"), QStringLiteral("Name"), QStringLiteral("City")}, false},
        {"UNIQUE INDEX", {QStringLiteral("Email"), QStringLiteral("City")}, false},
        {"INDEX", {QStringLiteral("Email"), QStringLiteral("Name")}, false},
        {"DEFAULT", {QStringLiteral("Email"), QStringLiteral("Name")}, false},
        {"STATISTICS", {QStringLiteral("Email"), QStringLiteral("Name")}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modAlterDB3::AccessoryMatchesKey(*schemaAccessory(QLatin1String(c.kind), QStringLiteral("Customer"), columns),
                                                   schemaKey(c.key)),
                  c.matches)
            << c.kind << " " << c.key.join(QLatin1Char(',')).toStdString();
}

TEST_F(SchemaTest, AccessoryStatementsOnJet)
{
    installFile(QStringLiteral("ACCESS"), {});
    // The first key gives the primary constraint and the second a unique one over two columns,
    // listed in the key's order.
    const auto customer = schemaTable(QStringLiteral("Customer"), {{QStringLiteral("CustId")}, {QStringLiteral("Email"), QStringLiteral("Name")}});
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*modAlterDB3::KeyAccessory(*customer, 1)),
              QStringLiteral("ALTER TABLE Customer ADD Constraint PK_Customer PRIMARY KEY\r\n(CustId)"));
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*modAlterDB3::KeyAccessory(*customer, 2)),
              QStringLiteral("ALTER TABLE Customer ADD Constraint UID_Customer UNIQUE\r\n(Email, Name)"));
    // The two spaces after CREATE are part of the expected text: the place of the word UNIQUE
    // stays empty for a plain index.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("INDEX"), QStringLiteral("Customer"), {QStringLiteral("City")})),
              QStringLiteral("CREATE  INDEX IX_Customer ON Customer(City)"));
    // The accessory is marked as clustered, which the Jet text leaves out.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("UNIQUE INDEX"), QStringLiteral("Customer"),
                                                         {QStringLiteral("Email")}, QStringLiteral("UX_Mail"), true)),
              QStringLiteral("CREATE UNIQUE INDEX UX_Mail ON Customer(Email)")) << "no cluster text on Jet";
}

TEST_F(SchemaTest, AccessoryStatementsOnTheServer)
{
    installServer();
    const auto customer = schemaTable(QStringLiteral("Customer"), {{QStringLiteral("CustId")}});
    // KeyAccessory leaves the key unclustered, and the server's text says so explicitly. The space
    // before the line break belongs to the expected string.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*modAlterDB3::KeyAccessory(*customer, 1)),
              QStringLiteral("ALTER TABLE Customer ADD Constraint PK_Customer PRIMARY KEY NONCLUSTERED \r\n(CustId)"));
    // Built by hand because this case needs the clustered flag set.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("PRIMARY KEY"), QStringLiteral("Customer"),
                                                         {QStringLiteral("CustId")}, QStringLiteral("PK_Customer"), true)),
              QStringLiteral("ALTER TABLE Customer ADD Constraint PK_Customer PRIMARY KEY CLUSTERED \r\n(CustId)"));
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("UNIQUE INDEX"), QStringLiteral("Customer"),
                                                         {QStringLiteral("Email")}, QStringLiteral("UID_Customer"), true)),
              QStringLiteral("CREATE UNIQUE CLUSTERED  INDEX UID_Customer ON Customer(Email)"));
    // Neither a name nor the clustered flag is given, so the text carries the default IX_ name and
    // the word NONCLUSTERED.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("INDEX"), QStringLiteral("Customer"),
                                                         {QStringLiteral("City"), QStringLiteral("Zip")})),
              QStringLiteral("CREATE  NONCLUSTERED  INDEX IX_Customer ON Customer(City, Zip)"));
}

TEST_F(SchemaTest, BlankNamesGetTheKindsDefaultNameWrittenBack)
{
    installFile(QStringLiteral("ACCESS"), {});
    struct Case {
        const char* kind;
        const char* name;
    };
    // The default is a prefix for the kind followed by the table; for DEFAULT the column is added,
    // so Sale and Qty give DF_SaleQty. The empty entry for STATISTICS tells the loop that the name
    // must stay as it was.
    const Case cases[] = {{"INDEX", "IX_Sale"},        {"PRIMARY KEY", "PK_Sale"}, {"UNIQUE", "UID_Sale"},
                          {"UNIQUE INDEX", "UID_Sale"}, {"DEFAULT", "DF_SaleQty"}, {"STATISTICS", ""}};
    for (const Case& c : cases) {
        // Two spaces count as blank. The accessory is kept in a variable because AccessoryDDL
        // writes the chosen name back into it, and that is checked next.
        auto a = schemaAccessory(QLatin1String(c.kind), QStringLiteral("Sale"), {QStringLiteral("Qty")}, QStringLiteral("  "));
        const QString ddl = modAlterDB3::AccessoryDDL(*a);
        if (*c.name)
            EXPECT_EQ(a->Name, QLatin1String(c.name)) << c.kind;
        else
            EXPECT_EQ(a->Name, QStringLiteral("  ")) << c.kind;
        // No statement is written for these two kinds, although DEFAULT does get its name.
        const bool none = QLatin1String(c.kind) == QLatin1String("DEFAULT") || QLatin1String(c.kind) == QLatin1String("STATISTICS");
        EXPECT_EQ(ddl.isEmpty(), none) << c.kind;
    }
}

TEST_F(SchemaTest, AccessoryStatementsCheckAndQuoteNames)
{
    installFile(QStringLiteral("ACCESS"), {});
    // Date is a reserved word, so it is put in brackets; the table's ordinary name is left bare.
    EXPECT_EQ(modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("INDEX"), QStringLiteral("Sale"), {QStringLiteral("Date")})),
              QStringLiteral("CREATE  INDEX IX_Sale ON Sale([Date])"));
    EXPECT_EQ(errorNumberOf([] {
                  modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("INDEX"), QStringLiteral("Sale"),
                                                             {QStringLiteral("Qty) ; DROP TABLE Sale --")}));
              }),
              rt::errInvalidCall);
    // The accessory's own name goes into the statement too, so it is checked like the columns: a
    // semicolon in it is refused.
    EXPECT_EQ(errorNumberOf([] {
                  modAlterDB3::AccessoryDDL(*schemaAccessory(QStringLiteral("UNIQUE"), QStringLiteral("Sale"), {QStringLiteral("Qty")},
                                                             QStringLiteral("UID;Sale")));
              }),
              rt::errInvalidCall);
}

}  // namespace
}  // namespace schematest
