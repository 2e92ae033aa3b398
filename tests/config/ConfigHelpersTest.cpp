// The configurator helpers: template expansion, list modes, name collections and the record of module
// objects, on a small database file.
#include "ConfigFixture.h"

namespace configtest {
namespace {

// Most tests here work on a small database file made by installFile, not on the demonstration copy
// that openDemo gives. They set up tables through the session's db, call modConfigure directly,
// then read the tables or the log back.
class ConfigHelpersTest : public ConfigTest {
protected:
    // A database file with the five system tables the object names come from and the module record.
    void installSystemTables()
    {
        // The tables start empty, so a test's own inserts are all the names there are. The key of
        // the module record is the pair, so one name may stand under several modules but only once
        // under each.
        installFile(QStringLiteral("ACCESS"), {});
        for (const char* sql : {"CREATE TABLE ZuRez_Fields (Field TEXT(64))", "CREATE TABLE ZuRez_DBObjects (DBObject TEXT(64))",
                                "CREATE TABLE ZuRez_QueryRules (QueryRule TEXT(64))", "CREATE TABLE ZuRez_Commands (Command TEXT(64))",
                                "CREATE TABLE ZuRez_Menus (MenuItem TEXT(64))",
                                "CREATE TABLE ZuRez_Modules_Objects (Module INTEGER, Object TEXT(64), PRIMARY KEY (Module, Object))"})
            db->Execute(QString::fromLatin1(sql));
    }
    // The text has columns split by "|" and rows by ";", so "0|Fresh;3|Gone" is two rows.
    QString moduleObjects() { return DaoRows(db, QStringLiteral("SELECT Module, Object FROM ZuRez_Modules_Objects")); }
    static rt::CollectionPtr names(const QStringList& texts)
    {
        // Each text is also its own key. namesOf relies on that to give the text back without the
        // "=" it puts before unkeyed items.
        auto c = rt::Collection::create();
        for (const QString& t : texts)
            c->Add(rt::Variant(t), t);
        return c;
    }
};

// The cases fix these rules: the placeholder is matched without regard to case, every occurrence
// is filled, and a null list counts as an empty one. With an empty list "Customer, City, %Filters"
// also loses the comma and blank before the placeholder, while a list with text leaves the commas
// alone.
TEST_F(ConfigHelpersTest, ExpandTemplateListRemovesThePlaceholderWithOneCommaWhenTheListIsBlank)
{
    struct Case {
        const char* templateText;
        rt::Variant list;
        const char* expected;
    };
    const Case cases[] = {
        {"Customer, City, %Filters", rt::Variant(QString()), "Customer, City"},
        {"%Filters,Customer, City", rt::Variant(QString()), "Customer, City"},
        // The placeholder with its following comma goes first: the comma before it stays, then two blanks.
        {"Customer, %Filters, City", rt::Variant(QString()), "Customer,  City"},
        {"Customer, %FILTERS", rt::Variant::null(), "Customer"},
        {"%filters", rt::Variant(QStringLiteral("   ")), "   "},
        {"Customer, %Filters, City", rt::Variant(QStringLiteral("Region=?, Country=?")), "Customer, Region=?, Country=?, City"},
        {"get (%filters) @(%Filters)", rt::Variant(QStringLiteral("City=?")), "get (City=?) @(City=?)"},
        {"no placeholder", rt::Variant(QStringLiteral("x")), "no placeholder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modConfigure::ExpandTemplateList(QString::fromLatin1(c.templateText), QStringLiteral("%Filters"), c.list),
                  QString::fromLatin1(c.expected))
            << c.templateText;
}

// The LovType column decides whenever the recordset has it, even when it is NULL: hasList -1 with
// LovType NULL gives 0, not 1. Without that column a true hasList gives mode 1, and false, NULL or
// no column at all gives 0.
TEST_F(ConfigHelpersTest, ListOfValuesModeReadsLovTypeOverHasList)
{
    installFile(QStringLiteral("ACCESS"), {});
    struct Case {
        const char* columns;
        const char* values;
        int expected;
    };
    const Case cases[] = {
        {"hasList BOOLEAN, LovType SMALLINT", "-1, 2", 2},
        {"Other TEXT(5)", "'x'", 0},
        {"hasList BOOLEAN", "-1", 1},
        {"hasList BOOLEAN", "0", 0},
        {"hasList BOOLEAN", "NULL", 0},
        {"hasList BOOLEAN, LovType SMALLINT", "-1, NULL", 0},
        {"LovType SMALLINT", "3", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases differ in their columns, so each gets a table of its own, Designer1 onwards.
        const QString table = QStringLiteral("Designer%1").arg(++n);
        db->Execute(QStringLiteral("CREATE TABLE %1 (Field TEXT(64), %2)").arg(table, QLatin1String(c.columns)));
        // The values follow the column order after Field: the first case inserts 'F', -1, 2, so
        // hasList is -1 and LovType is 2.
        db->Execute(QStringLiteral("INSERT INTO %1 VALUES ('F', %2)").arg(table, QLatin1String(c.values)));
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table, dao::dbOpenSnapshot);
        EXPECT_EQ(modConfigure::ListOfValuesMode(*rs), c.expected) << c.columns << " = " << c.values;
        rs->Close();
    }
}

// The result is the first collection without the names of the second, in the first one's order:
// Zeta stays ahead of Alpha, so nothing is sorted.
TEST_F(ConfigHelpersTest, NamesNotInComparesWithoutCaseAndKeepsTheOrder)
{
    EXPECT_EQ(namesOf(modConfigure::NamesNotIn(names({QStringLiteral("Abc")}), names({QStringLiteral("ABC")}))), QStringList());
    EXPECT_EQ(namesOf(modConfigure::NamesNotIn(names({QStringLiteral("Zeta"), QStringLiteral("abc"), QStringLiteral("Alpha")}),
                                               names({QStringLiteral("ABC")}))),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    EXPECT_EQ(modConfigure::GeoFieldList()->Count(), 8);
    EXPECT_EQ(namesOf(modConfigure::GeoFieldList()).join(QLatin1Char(',')),
              QStringLiteral("City,Locality,Region,State,Country,Area,CPostCode,ZipCode"));
}

// The NULL field gives no name, and CITY from the menus is dropped because City was already read
// from the fields, so the first spelling stays.
TEST_F(ConfigHelpersTest, SystemObjectNamesHoldEachNameOnceInTableOrder)
{
    installSystemTables();
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields VALUES ('City')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields VALUES (NULL)"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Menus VALUES ('CITY')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Commands VALUES ('cmdListEdit')"));
    EXPECT_EQ(namesOf(modConfigure::SystemObjectNames()), (QStringList{QStringLiteral("City"), QStringLiteral("cmdListEdit")}));
    // The order of these queries decides the order of the names: cmdListEdit comes from the
    // commands, which are read before the menus although its row was inserted last.
    EXPECT_EQ(service->queries, (QStringList{QStringLiteral("SELECT Field FROM ZuRez_Fields"), QStringLiteral("SELECT DBObject FROM ZuRez_DBObjects"),
                                             QStringLiteral("SELECT QueryRule FROM ZuRez_QueryRules"),
                                             QStringLiteral("SELECT Command FROM ZuRez_Commands"), QStringLiteral("SELECT MenuItem FROM ZuRez_Menus")}));
}

TEST_F(ConfigHelpersTest, ModuleObjectsRecordWhatAppearedAndVanished)
{
    installSystemTables();
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields VALUES ('Shared')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Menus VALUES ('Shared')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields VALUES ('Gone')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects VALUES (0, 'Shared')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects VALUES (0, 'Gone')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects VALUES (3, 'Gone')"));
    // Take this before the changes below, since UpdateModuleObjects reads the names after the run
    // itself and compares them with these.
    const auto before = modConfigure::SystemObjectNames();

    // Shared leaves one of its two tables only; Gone leaves altogether; Fresh appears.
    db->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem='Shared'"));
    db->Execute(QStringLiteral("DELETE FROM ZuRez_Fields WHERE Field='Gone'"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_QueryRules VALUES ('Fresh')"));
    modConfigure::UpdateModuleObjects(before, 0);
    // Gone loses its row for module 0, the one passed in, and keeps the one for module 3. Shared
    // stays because the fields still hold it.
    EXPECT_EQ(moduleObjects(), QStringLiteral("0|Fresh;0|Shared;3|Gone"));
    EXPECT_EQ(ignoredFailures(), QStringList());
}

// If a failed read counted as an empty set of names, Kept would seem to have vanished and its row
// would be deleted. The failure is logged once and the record stays as it was.
TEST_F(ConfigHelpersTest, WithoutTheNamesAfterTheRunNoModuleObjectIsRemoved)
{
    installSystemTables();
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields VALUES ('Kept')"));
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects VALUES (0, 'Kept')"));
    const auto before = modConfigure::SystemObjectNames();
    // Dropped only after the first names are taken, so that just the second reading fails.
    db->Execute(QStringLiteral("DROP TABLE ZuRez_Commands"));
    modConfigure::UpdateModuleObjects(before, 0);
    EXPECT_EQ(moduleObjects(), QStringLiteral("0|Kept"));
    ASSERT_EQ(ignoredFailures().size(), 1);
    EXPECT_TRUE(ignoredFailures().at(0).contains(QLatin1String("reading the system objects after the run")));
}

TEST_F(ConfigHelpersTest, ModuleObjectStatementsRunPerNameAndFailuresAreLogged)
{
    installFile(QStringLiteral("ACCESS"), {});  // no ZuRez_Modules_Objects: every statement fails
    // Empty collections run no statement, so nothing is logged even though the table is missing.
    modConfigure::AddModuleObjects(rt::Collection::create(), 0);
    modConfigure::RemoveModuleObjects(rt::Collection::create(), 0);
    EXPECT_EQ(ignoredFailures(), QStringList());
    modConfigure::AddModuleObjects(names({QStringLiteral("A"), QStringLiteral("B")}), 0);
    modConfigure::RemoveModuleObjects(names({QStringLiteral("C")}), 0);
    // Two additions and one removal make three failures: the one for A does not keep B from being
    // tried, and none reaches the caller.
    EXPECT_EQ(ignoredFailures().size(), 3);
}

// The result runs from "pwd=", in either case, to the end of the command string with ";" put
// before it, so blanks and later parts such as Uid=x are kept as written. Without that part it is
// empty, not a lone ";".
TEST_F(ConfigHelpersTest, BackEndConnectTakesThePasswordPartOfTheCommandString)
{
    const QPair<const char*, const char*> cases[] = {
        {"Clientbook Clientbook Path=/opt/cb PWD=s3cret", ";PWD=s3cret"},
        {"Clientbook Clientbook pwd=a b;Uid=x", ";pwd=a b;Uid=x"},
        {"Clientbook Clientbook StdFile", ""},
        {"", ""},
    };
    for (const auto& [command, connect] : cases)
        EXPECT_EQ(modConfigure::BackEndConnect(QString::fromLatin1(command)), QString::fromLatin1(connect)) << command;
}

}  // namespace
}  // namespace configtest
