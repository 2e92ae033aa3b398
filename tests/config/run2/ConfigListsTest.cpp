// Categories, field lists, parameter lists and template expansion, pass by pass on small designer
// databases.
#include "ConfigSmallDesigner.h"

namespace configtest {
namespace {

using ConfigListsTest = ConfigSmallDesignerTest;

// Builds the insert for one designer field, with the field's name as its caption too. The
// two-string arg call fills %1 and both %2; the chained calls then each take the lowest marker
// left, so they must stay in the order type, seq, lov, filter. Region of Contact with 10, 20, 1,
// -1 ends in 'Region', 'Region', 10, 20, 1, -1. It names IncInFilter, so it works only on files
// made with that column.
QString designerRow(const char* entity, const char* field, int type, int seq, int lov, int filter)
{
    return QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType, IncInFilter) VALUES ('%1', '%2', '%2', %3, %4, %5, %6)")
        .arg(QLatin1String(entity), QLatin1String(field))
        .arg(type)
        .arg(seq)
        .arg(lov)
        .arg(filter);
}

// EntityFieldsList computes the text and WriteFieldsLists stores it, so each case checks both
// against the same string. Columns unknown to the designer come first, last column foremost, and
// designed fields follow by Seq_No.
TEST_F(ConfigListsTest, FieldListsPutTheTablesOtherColumnsFirstInReverseOrder)
{
    struct Case {
        const char* name;
        const char* columns;
        QStringList designer;
        const char* list;
    };
    // In the first case E_Id and then When_Modified are each put in front of the text so far,
    // giving "When_Modified, E_Id, ", and A (10) and B (20) follow although B was inserted first.
    // With no designed field, the separator after the last column stays, hence "Q, P, ".
    const Case cases[] = {
        {"designed fields after the others", "E_Id INTEGER, When_Modified DATETIME, A TEXT(10), B TEXT(10)",
         {designerRow("E", "B", 10, 20, 0, 0), designerRow("E", "A", 10, 10, 0, 0)}, "When_Modified, E_Id, A, B"},
        {"only undesigned columns", "P TEXT(10), Q TEXT(10)", {}, "Q, P, "},
        {"only designed columns", "A TEXT(10)", {designerRow("E", "A", 10, 10, 0, 0)}, "A"},
        // A designer field the table lacks still stands in the list.
        {"a designed field without column", "A TEXT(10)", {designerRow("E", "A", 10, 10, 0, 0), designerRow("E", "Z", 10, 20, 0, 0)}, "A, Z"},
    };
    for (const Case& c : cases) {
        // The stored list starts as 'old', so a pass that wrote nothing would be noticed.
        QStringList statements = {QStringLiteral("CREATE TABLE E (") + QLatin1String(c.columns) + QStringLiteral(")"),
                                  QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('E')"),
                                  QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('E', 'Table', 'old')")};
        statements += c.designer;
        make(statements);
        EXPECT_EQ(CategoriesPass::EntityFieldsList(QStringLiteral("E")), QLatin1String(c.list)) << c.name;
        CategoriesPass::WriteFieldsLists();
        EXPECT_EQ(rows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='E'")), QLatin1String(c.list)) << c.name;
    }
}

// Contact fields enter the parameter lists through a list mode other than 0, or through type 8
// (date) or 1 (yes/no). Size, of type 4 and without a list, enters none. Filters go by IncInFilter
// alone, which is why Notes is a filter but no parameter.
TEST_F(ConfigListsTest, TheMainEntitysListsTakeFieldsWithAListADateOrAYesNoType)
{
    make({designerRow("Contact", "Contact_Name", 10, 10, 1, 0), designerRow("Contact", "Region", 10, 20, 1, -1),
          designerRow("Contact", "Notes", 10, 30, 0, -1), designerRow("Contact", "Met", 8, 40, 0, 0), designerRow("Contact", "Active", 1, 50, 0, 0),
          designerRow("Contact", "Size", 4, 60, 0, 0), designerRow("Customer", "City", 10, 5, 1, -1),
          designerRow("Customer", "Country", 10, 70, 0, 0), designerRow("Contact", "Other", 10, 80, 3, 0),
          QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Customer')"), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')")});
    ConfigureRun run;
    CategoriesPass::BuildLists(run);
    // Contact_Name asks for a value but never for a single one; a list mode of 3 counts too.
    EXPECT_EQ(run.FieldsWithList_Single, QStringLiteral("Region=?(SN), Met=?(SN), Active=?(SN), Other=?(SN)"));
    EXPECT_EQ(run.FieldsWithList_Parm, QStringLiteral("Contact_Name=?, Region=?, Met=?, Active=?, Other=?"));
    EXPECT_EQ(run.Filters, QStringLiteral("Region=?, Notes=?"));
    // Geographic fields of every entity, by Seq_No across entities.
    EXPECT_EQ(run.GeoList, QStringLiteral("City, Region, Country"));
    ASSERT_TRUE(run.hasIncInFilter);
    // The size is asserted first because the checks below index the vector. Entities stand in the
    // order they were inserted into SetEntities.
    ASSERT_EQ(run.entityLists.size(), 2u);
    EXPECT_EQ(run.entityLists[0].entity, QStringLiteral("Customer"));
    EXPECT_EQ(run.entityLists[0].filters, QStringLiteral("City=?"));
    // An entity's geographic list holds its own fields only: Region, which the common list puts
    // between City and Country, is Contact's and is left out.
    EXPECT_EQ(run.entityLists[0].geoList, QStringLiteral("City, Country"));
    EXPECT_EQ(run.entityLists[1].filters, QStringLiteral("Region=?, Notes=?"));
    EXPECT_EQ(run.entityLists[1].geoList, QStringLiteral("Region"));
    // The brackets at the end take FieldsWithList_Single as it stands, so BuildLists has to run
    // first.
    EXPECT_EQ(CategoriesPass::UpdateClientsParams(run),
              QStringLiteral("Contact, ( ?(Contact)), (Region=?(SN), Met=?(SN), Active=?(SN), Other=?(SN))"));
}

TEST_F(ConfigListsTest, WithoutQualifyingContactFieldsTheClientsMenuEndsWithEmptyBrackets)
{
    // Notes is plain text without a list mode, so no field qualifies. The menu row starts with
    // 'old' to show that it is rewritten.
    make({designerRow("Contact", "Notes", 10, 10, 0, 0), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')"),
          QStringLiteral("CREATE TABLE Contact (Contact INTEGER, Notes TEXT(10))"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Params) VALUES ('MnuUpdateClients', 'Menu_None', 'old')")});
    ConfigureRun run;
    CategoriesPass::Run(run);
    EXPECT_EQ(run.FieldsWithList_Single, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem='MnuUpdateClients'")), QStringLiteral("Contact, ( ?(Contact)), ()"));
}

// Run builds the lists and then expands Params_Template into Params and Descript_Template into
// Descript. A row with a template loses whatever was typed into the target column; a row whose
// template is NULL is left alone.
TEST_F(ConfigListsTest, TemplatesOfBothTablesAreRegeneratedAndHandEditsOfTemplatedRowsReplaced)
{
    make({designerRow("Contact", "Region", 10, 10, 1, -1), designerRow("Customer", "City", 10, 20, 1, -1),
          QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')"), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Customer')"),
          QStringLiteral("CREATE TABLE Contact (Contact INTEGER, Region TEXT(10))"), QStringLiteral("CREATE TABLE Customer (Customer INTEGER, City TEXT(10))"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Params, Params_Template) VALUES "
                         "('M1', 'edited by hand', 'get (Contact Details (Contact_Name, [FieldsWithList_Parm])) @(), ([Filters])'), "
                         "('M2', 'kept', NULL), "
                         "('M3', 'x', 'get (Customer) @(), ([Filters_Customer], [GeoList_Customer], [GeoList])')"),
          QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Descript, Descript_Template) VALUES "
                         "('R1', 'edited', 'get (Contact) @([FieldsWithList_Single])'), ('R2', 'kept', NULL)")});
    ConfigureRun run;
    CategoriesPass::Run(run);
    // In M3 the three placeholders become City=?, then City, then the common list "Region, City"
    // (Seq_No 10 and 20), which gives (City=?, City, Region, City).
    EXPECT_EQ(inOrder(QStringLiteral("SELECT MenuItem, Params FROM ZuRez_Menus ORDER BY MenuItem")),
              QStringLiteral("M1|get (Contact Details (Contact_Name, Region=?)) @(), (Region=?);M2|kept;"
                             "M3|get (Customer) @(), (City=?, City, Region, City)"));
    EXPECT_EQ(inOrder(QStringLiteral("SELECT QueryRule, Descript FROM ZuRez_QueryRules ORDER BY QueryRule")),
              QStringLiteral("R1|get (Contact) @(Region=?(SN));R2|kept"));
    // The templates stay as they were.
    EXPECT_EQ(rows(QStringLiteral("SELECT Params_Template FROM ZuRez_Menus WHERE MenuItem='M1'")),
              QStringLiteral("get (Contact Details (Contact_Name, [FieldsWithList_Parm])) @(), ([Filters])"));
}

// A known list that is blank disappears together with one neighbouring comma, so that no empty
// parameter is left. A placeholder that names no list stays in the text unchanged.
TEST_F(ConfigListsTest, PlaceholdersOfBlankOrMissingLists)
{
    struct Case {
        const char* name;
        bool withIncInFilter;
        const char* templateText;
        const char* expanded;
    };
    // The comma before the placeholder goes if there is one: "(Contact_Name=?, [Filters])" becomes
    // "(Contact_Name=?)". Otherwise the one after it goes and its space stays, hence "x (
    // Region)". In the last case [geolist] is Region and the blank [FILTERS] takes the comma
    // before it.
    const Case cases[] = {
        // Without IncInFilter the filter list is blank; the entities' placeholders have no list at all.
        {"no IncInFilter: [Filters] goes with its comma", false, "get (Contact) @(), (Contact_Name=?, [Filters])", "get (Contact) @(), (Contact_Name=?)"},
        {"no IncInFilter: entity placeholders stay", false, "x ([Filters_Contact], [GeoList_Contact])", "x ([Filters_Contact], [GeoList_Contact])"},
        {"a blank entity list goes with the comma after it", true, "x ([Filters_Contact], Region)", "x ( Region)"},
        {"an unknown entity's placeholder stays", true, "x ([Filters_Nobody])", "x ([Filters_Nobody])"},
        {"placeholders in other letter case", true, "x ([geolist], [FILTERS])", "x (Region)"},
    };
    for (const Case& c : cases) {
        // This insert is written out because designerRow names IncInFilter, which half of the
        // cases lack. Where the column exists it stays NULL, so Contact's filter list is blank
        // there too.
        make({QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType) VALUES ('Contact', 'Region', 'Region', 10, 10, 0)"),
              QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')")},
             QStringLiteral("ACCESS"), c.withIncInFilter);
        ConfigureRun run;
        CategoriesPass::BuildLists(run);
        EXPECT_EQ(CategoriesPass::ExpandTemplate(run, QLatin1String(c.templateText)), QLatin1String(c.expanded)) << c.name;
    }
}

TEST_F(ConfigListsTest, EveryEntityHasItsListsBeyondAHundred)
{
    QStringList statements;
    // One arg call replaces every %1 in the text, so entity 101 gets field F101 with Seq_No 101.
    for (int i = 1; i <= 101; ++i)
        statements << QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('E%1')").arg(i)
                   << QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType, IncInFilter) "
                                     "VALUES ('E%1', 'F%1', 'F', 10, %1, 0, -1)")
                          .arg(i);
    make(statements);
    ConfigureRun run;
    CategoriesPass::BuildLists(run);
    ASSERT_EQ(run.entityLists.size(), 101u);
    // The last entity's placeholder is checked, and its name begins like those of E1 and E10, so a
    // match on part of a name would give the wrong list.
    EXPECT_EQ(CategoriesPass::ExpandTemplate(run, QStringLiteral("get (E101) @(), ([Filters_E101])")), QStringLiteral("get (E101) @(), (F101=?)"));
}

// One call of ExpandTemplates changes its table completely or not at all, and it passes the error
// on to its caller.
TEST_F(ConfigListsTest, AFailingTemplateRowLeavesEveryRowOfItsTableAsItWas)
{
    // The second row's expansion breaks a rule of its table.
    make({QStringLiteral("CREATE TABLE Checked (MenuItem TEXT(64), Params LONGTEXT, Params_Template LONGTEXT, CHECK (Params <> 'y City'))"),
          QStringLiteral("INSERT INTO Checked (MenuItem, Params, Params_Template) VALUES ('A1', 'a', 'x [GeoList]'), ('A2', 'b', 'y [GeoList]')"),
          QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Descript, Descript_Template) VALUES ('R1', 'r', 'z [GeoList]')"),
          designerRow("Customer", "City", 10, 10, 0, 0)});
    // City is the only designer field, so [GeoList] is City: A1 would become "x City", which the
    // table allows, and A2 "y City", which its CHECK refuses. No SetEntities row is needed for the
    // common list.
    ConfigureRun run;
    CategoriesPass::BuildLists(run);
    EXPECT_NE(schematest::errorNumberOf([&] {
                  CategoriesPass::ExpandTemplates(run, QStringLiteral("Checked"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
              }),
              0);
    // A1 still holds 'a' although its own expansion was valid, so the change is undone for the
    // whole table.
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Params FROM Checked")), QStringLiteral("A1|a;A2|b"));
    // The other table is regenerated on its own.
    CategoriesPass::ExpandTemplates(run, QStringLiteral("ZuRez_QueryRules"), QStringLiteral("Descript_Template"), QStringLiteral("Descript"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Descript FROM ZuRez_QueryRules")), QStringLiteral("z City"));
}

// The missing column must be noticed before any expansion is tried; an error from the call would
// fail the test.
TEST_F(ConfigListsTest, ATableWithoutTemplateColumnIsSkipped)
{
    make({QStringLiteral("CREATE TABLE Plain (MenuItem TEXT(64), Params LONGTEXT)"), QStringLiteral("INSERT INTO Plain VALUES ('M', 'p')")});
    ConfigureRun run;
    CategoriesPass::ExpandTemplates(run, QStringLiteral("Plain"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Params FROM Plain")), QStringLiteral("M|p"));
}

TEST_F(ConfigListsTest, CategoriesOfNewNamesAreAddedAndThoseOfVanishedFieldsDropped)
{
    // Each source of names is covered: Sale is an entity, When_Modified a system field, and
    // Num_Sale and Numb dictionary fields that match the number pattern. Gone is in none of them.
    make({QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Sale')"), designerRow("Sale", "Amount", 7, 10, 0, 0),
          QStringLiteral("INSERT INTO SysFields (Field) VALUES ('When_Modified')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('Num_Sale'), ('Amount'), ('Numb'), ('Price')"),
          QStringLiteral("INSERT INTO ZuRez_Categories (Category, Field) VALUES ('Enquirable', 'Gone'), ('Reports', 'Amount'), ('Enquirable', 'Price')")});
    CategoriesPass::WriteCategories();
    // A row is added only for a name without any category row; Numb matches Num followed by anything.
    EXPECT_EQ(rows(QStringLiteral("SELECT Category, Field FROM ZuRez_Categories")),
              QStringLiteral("Enquirable|Num_Sale;Enquirable|Numb;Enquirable|Price;Enquirable|Sale;Enquirable|When_Modified;Reports|Amount"));
}

TEST_F(ConfigListsTest, TheNumberFieldsPatternIsWrittenInTheDialect)
{
    // "*" matches anything only on database files; the servers' LIKE takes "%".
    const std::pair<const char*, const char*> cases[] = {{"ACCESS", "LIKE 'Num*'"}, {"SQLSRV", "LIKE 'Num%'"}, {"ORACLE", "LIKE 'Num%'"}};
    for (const auto& [kind, pattern] : cases) {
        // The tables are empty, so the test is about the statement's text, not about rows. The
        // kind decides the wildcard.
        make({}, QLatin1String(kind));
        CategoriesPass::WriteCategories();
        // Reading the last statement relies on WriteCategories adding the number fields as its
        // final step.
        EXPECT_EQ(service->statements.last(), QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM "
                                                             "ZuRez_Fields WHERE Field ") +
                                                  QLatin1String(pattern) + QStringLiteral("\r\n AND Field NOT IN (SELECT Field FROM ZuRez_Categories)"))
            << kind;
    }
}

}  // namespace
}  // namespace configtest
