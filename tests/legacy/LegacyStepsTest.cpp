// The steps of the older configuration path after its pass over the entities, one by one on small
// designer databases: categories, field lists, the main entity's lists, templates, the duplicates
// query, maintenance menus, the place of "MF" and the review of the views.
#include "../config/run2/ConfigSmallDesigner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/QueryDef.h"
#include "schema/LegacyMenusPass.h"
#include "schema/LegacyRun.h"
#include "schema/LegacyTemplatesPass.h"

namespace legacytest {
namespace {

// Builds the INSERT for one designer row. The field name is written twice, so Field and its
// caption Field_Name are the same text. The names go in unescaped and must not contain an
// apostrophe. The statement names IncInFilter, so it fits just a designer table made with that
// column; the "no filter column" case below writes its own INSERT for that reason.
QString legacyDesigner(const char* entity, const char* field, int type, int seq, int lov, int filter)
{
    // The two-text arg() fills %1 and %2 in one pass, and each later arg() takes the lowest number
    // left, so the order of the calls decides the column. legacyDesigner("Contact", "Region", 10,
    // 20, 1, -1) ends in VALUES ('Contact', 'Region', 'Region', 10, 20, 1, -1).
    return QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType, IncInFilter) VALUES ('%1', '%2', '%2', %3, %4, %5, %6)")
        .arg(QLatin1String(entity), QLatin1String(field))
        .arg(type)
        .arg(seq)
        .arg(lov)
        .arg(filter);
}

// Calls single steps of the run directly on a small designer database, so a test has to prepare by
// hand what earlier steps would have left: the name sets, the built lists or the data engine's
// objects.
class LegacyStepsTest : public configtest::ConfigSmallDesignerTest {
protected:
    // A run on the engine's database, as on a server (the run's database is the session's).
    LegacyRun legacyRun()
    {
        // The run takes db as it is at the moment of the call, so make() has to come first, and a
        // test that makes several databases needs a new run for each.
        LegacyRun run;
        run.targetDatabase = db;
        return run;
    }
    // The data engine's object of the designer table with the given columns.
    static void designerObject(const QStringList& columns)
    {
        // The engine's whole collection is replaced, so after this call it knows SetFields and no
        // other object. The columns given here may differ from those of the real table, which the
        // duplicates test uses.
        auto objects = DB_Objects::create();
        auto table = DB_Table::create();
        table->setName(QStringLiteral("SetFields"));
        for (const QString& c : columns)
            table->Fields()->Add(OP_Variable::create(c), c);
        objects->Add(table, QStringLiteral("SetFields"));
        QX_LibGlobals::setDB_Objects(objects);
    }
};

// Gone is named by neither the designer, the entities, the system fields nor ZuRez_Fields, and
// loses its row. Contact qualifies as an entity and Region as a designed field, although neither
// has a ZuRez_Fields row.
TEST_F(LegacyStepsTest, CategoriesGetNoSecondRowsAndLoseFieldsThatLeftTheDictionary)
{
    make({QStringLiteral("INSERT INTO SysFields (Field) VALUES ('User_Modified')"), legacyDesigner("Contact", "City", 10, 10, 0, 0),
          legacyDesigner("Contact", "Region", 10, 20, 0, 0), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('City')"), QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('Num_Contact')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('User_Modified')"),
          // Already enquirable, or of another category: kept as they are; Gone left the dictionary.
          QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) VALUES ('City', 'Enquirable')"),
          QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) VALUES ('Num_Contact', 'Totals')"),
          QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) VALUES ('Gone', 'Enquirable')")});
    LegacyRun run = legacyRun();
    LegacyTemplatesPass::WriteCategories(run);
    // Three rows go in: City and Num_Contact stay, Gone is deleted, and Contact, Region and
    // User_Modified are added, which makes five. Num_Contact keeps Totals and gets no Enquirable
    // row beside it.
    EXPECT_EQ(rows(QStringLiteral("SELECT Field, Category FROM ZuRez_Categories")),
              QStringLiteral("City|Enquirable;Contact|Enquirable;Num_Contact|Totals;Region|Enquirable;User_Modified|Enquirable"));
    // A second time changes nothing.
    LegacyTemplatesPass::WriteCategories(run);
    // The count would rise above 5 if the second call added a row for a field that already has a
    // category.
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ZuRez_Categories")), QStringLiteral("5"));
}

TEST_F(LegacyStepsTest, FieldListsPutUndesignedColumnsFirstInReverseTableOrder)
{
    // B is inserted before A but has the higher Seq_No, so the expected "A, B" can come from
    // Seq_No and not from the order of insertion. K and X have no designer row.
    make({QStringLiteral("CREATE TABLE E (K TEXT(10), A TEXT(10), X TEXT(10), B TEXT(10))"), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('E')"),
          QStringLiteral("CREATE TABLE F (P TEXT(10))"), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('F')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('E', 'Table', 'old')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('F', 'Table', 'old')"),
          legacyDesigner("E", "B", 10, 20, 0, 0), legacyDesigner("E", "A", 10, 10, 0, 0)});
    LegacyRun run = legacyRun();
    LegacyTemplatesPass::WriteFieldsLists(run);
    // A list without a designed field ends in ", ".
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, FieldsList FROM ZuRez_DBObjects")), QStringLiteral("E|X, K, A, B;F|P, "));
}

// Contact is the main entity although Customer's row comes first in SetEntities, so the lists of
// the run itself must not simply follow the first entity met.
TEST_F(LegacyStepsTest, TheMainEntitysListsAndTheClientsMenu)
{
    // The fields differ in one respect each: Contact_Name and Region have a list (LovType 1),
    // Region and Notes are marked for the filter (-1), Met is a date (type 8), Active a yes/no
    // field (type 1), Size a plain number (type 4) and Country a text with neither mark.
    QStringList statements = {legacyDesigner("Contact", "Contact_Name", 10, 10, 1, 0), legacyDesigner("Contact", "Region", 10, 20, 1, -1),
                              legacyDesigner("Contact", "Notes", 10, 30, 0, -1),       legacyDesigner("Contact", "Met", 8, 40, 0, 0),
                              legacyDesigner("Contact", "Active", 1, 50, 0, 0),        legacyDesigner("Contact", "Size", 4, 60, 0, 0),
                              legacyDesigner("Contact", "Country", 10, 70, 0, 0),      legacyDesigner("Customer", "City", 10, 5, 1, -1),
                              QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Customer')"),
                              QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')"),
                              QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Params) VALUES ('MnuUpdateClients', 'old')")};
    // More entities than the older engine could hold: every one gets its lists.
    for (int i = 1; i <= 101; ++i)
        statements << QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('E%1')").arg(i, 3, 10, QLatin1Char('0'));
    make(statements);
    LegacyRun run = legacyRun();
    LegacyTemplatesPass::BuildLists(run);
    // Met and Active come in by their type, without a list of values. Contact_Name has a list and
    // is still left out here, while the parameter list below does take it. Size and Notes are in
    // neither.
    EXPECT_EQ(run.FieldsWithList_Single, QStringLiteral("Region=?(SN), Met=?(SN), Active=?(SN)"));
    EXPECT_EQ(run.FieldsWithList_Parm, QStringLiteral("Contact_Name=?, Region=?, Met=?, Active=?"));
    // The filter list follows the IncInFilter mark alone: Notes is in it without having a list of
    // values, and Contact_Name is not in spite of having one.
    EXPECT_EQ(run.Filters, QStringLiteral("Region=?, Notes=?"));
    // The geographic list is the main entity's own: Customer's City is not in it.
    EXPECT_EQ(run.GeoList, QStringLiteral("Region, Country"));
    // 101 generated entities plus Customer and Contact give 103. The assertion ends the test on a
    // wrong size, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(run.entityLists.size(), 103u);
    EXPECT_EQ(run.entityLists.front().entity, QStringLiteral("Customer"));
    EXPECT_EQ(run.entityLists.front().filters, QStringLiteral("City=?"));
    EXPECT_EQ(run.entityLists.front().geoList, QStringLiteral("City"));
    // The lists keep the order in which the entities were inserted. The names are padded to three
    // digits, E001 to E101.
    EXPECT_EQ(run.entityLists.back().entity, QStringLiteral("E101"));

    // Needs the lists from BuildLists: the third part of Params is FieldsWithList_Single in
    // brackets. The row exists beforehand with Params 'old', and that text is replaced.
    LegacyTemplatesPass::WriteUpdateClientsMenu(run);
    EXPECT_EQ(rows(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem='MnuUpdateClients'")),
              QStringLiteral("Contact, ( ?(Contact)), (Region=?(SN), Met=?(SN), Active=?(SN))"));
}

// The same template is stored in a menu and in a query rule, so each case also shows that the
// expansion works alike for both pairs of columns.
TEST_F(LegacyStepsTest, TemplatesTakeTheirListsOrLoseThePlaceholderWithItsComma)
{
    struct Case {
        const char* name;
        bool incInFilter;
        QStringList designer;
        const char* templ;
        const char* expanded;
    };
    // In the first case Notes has no list and is no date, so the parameter list is blank and the
    // comma before the placeholder goes with it. In the second, D2 is inserted first but D1 has
    // the lower Seq_No and leads; the placeholder in small letters is found all the same.
    const Case cases[] = {
        {"blank parameter list before a bracket", true, {legacyDesigner("Contact", "Notes", 10, 10, 0, 0)},
         "get (Contact_Name, [FieldsWithList_Parm]) @()", "get (Contact_Name) @()"},
        {"dates in their order", true, {legacyDesigner("Contact", "D2", 8, 20, 0, 0), legacyDesigner("Contact", "D1", 8, 10, 0, 0)},
         "get (Contact_Name, [fieldswithlist_parm]) @()", "get (Contact_Name, D1=?, D2=?) @()"},
        {"per-entity lists", true, {legacyDesigner("Contact", "Region", 10, 10, 0, -1), legacyDesigner("Customer", "City", 10, 10, 0, -1)},
         "a ([Filters]), b ([Filters_Customer], [GeoList_Customer]), c ([GeoList])", "a (Region=?), b (City=?, City), c (Region)"},
        // Without IncInFilter the filter list is blank and the per-entity placeholders stay; a blank
        // placeholder between two items goes with the comma after it, leaving two blanks.
        {"no filter column", false,
         {QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType) VALUES ('Contact', 'Region', 'Region', 10, 10, 0)")},
         "x, [Filters], [Filters_Contact], [GeoList_Contact]",
         "x,  [Filters_Contact], [GeoList_Contact]"},
    };
    for (const Case& c : cases) {
        QStringList statements = c.designer;
        // M2 has Params but no Params_Template. It must come through unchanged, so the expansion
        // may not blank the text of rows without a template.
        statements << QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact')") << QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Customer')")
                   << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Params_Template) VALUES ('M1', '") + QLatin1String(c.templ) + QStringLiteral("')")
                   << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Params) VALUES ('M2', 'untouched')")
                   << QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Descript_Template) VALUES ('R1', '") + QLatin1String(c.templ) + QStringLiteral("')");
        // A new database for each case keeps the rows of the case before out of the comparison,
        // which reads the whole menu table. The last argument decides whether the designer table
        // has IncInFilter.
        make(statements, QStringLiteral("ACCESS"), c.incInFilter);
        LegacyRun run = legacyRun();
        // The lists have to be built before the templates are expanded, since the placeholders are
        // filled from what this call leaves in the run.
        LegacyTemplatesPass::BuildLists(run);
        LegacyTemplatesPass::ExpandTemplates(run, QStringLiteral("ZuRez_Menus"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
        LegacyTemplatesPass::ExpandTemplates(run, QStringLiteral("ZuRez_QueryRules"), QStringLiteral("Descript_Template"), QStringLiteral("Descript"));
        EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Params FROM ZuRez_Menus")), QStringLiteral("M1|") + QLatin1String(c.expanded) + QStringLiteral(";M2|untouched"))
            << c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT Descript FROM ZuRez_QueryRules")), QLatin1String(c.expanded)) << c.name;
    }
}

// The query pairs two rows of Contact that agree in the marked fields and differ in their key. Two
// contacts with the same Contact_Name and Region but keys 1 and 2 each appear, once as T1 against
// the other as T2.
TEST_F(LegacyStepsTest, TheDuplicatesQueryJoinsOnTheFieldsMarkedForTheKey)
{
    struct Case {
        const char* name;
        QStringList marked;
        bool designerKnowsTheColumn;
        const char* sql;
    };
    // In the first case the join names Contact_Name before Region although Region's row is
    // inserted first: Seq_No 10 comes before 20.
    const Case cases[] = {
        {"two fields", {QStringLiteral("Contact_Name"), QStringLiteral("Region")}, true,
         "SELECT T1.* FROM Contact AS T1 INNER JOIN Contact AS T2 ON \r\n(T1.Contact_Name=T2.Contact_Name) AND(T1.Region=T2.Region)\r\n"
         "WHERE T1.Contact<>T2.Contact "},
        // No field marked: equal and unequal keys at once, so no rows.
        {"no field", {}, true, "SELECT T1.* FROM Contact AS T1 INNER JOIN Contact AS T2 ON \r\nT1.Contact = T2.Contact\r\nWHERE T1.Contact<>T2.Contact "},
        // A designer the data engine knows without the column: the stored query stays as it was.
        {"no column", {QStringLiteral("Region")}, false, "SELECT * FROM Contact"},
    };
    for (const Case& c : cases) {
        // The column is added before the designer rows are written, and the last UPDATE sets it to
        // 0 because those INSERTs do not name it and would leave it Null. The marks of the case
        // are then set to -1 on top.
        QStringList statements = {QStringLiteral("CREATE TABLE Contact (Contact INTEGER, Contact_Name TEXT(50), Region TEXT(50))"),
                                  QStringLiteral("ALTER TABLE SetFields ADD COLUMN IncInUid SMALLINT"),
                                  legacyDesigner("Contact", "Region", 10, 20, 0, 0), legacyDesigner("Contact", "Contact_Name", 10, 10, 0, 0),
                                  legacyDesigner("Contact", "Notes", 10, 30, 0, 0), QStringLiteral("UPDATE SetFields SET IncInUid=0")};
        for (const QString& f : c.marked)
            statements << QStringLiteral("UPDATE SetFields SET IncInUid=-1 WHERE Field='") + f + QLatin1Char('\'');
        make(statements);
        // The query has to exist before the pass runs, and its simple text is what the last case
        // expects to find again.
        db->CreateQueryDef(QStringLiteral("Q_Contact_Dupl"), QStringLiteral("SELECT * FROM Contact"));
        // The table itself has IncInUid in each case, and in the last one Region is even marked;
        // what differs is the column list in the engine's object. The small letters of "incinuid"
        // show that the name is matched without regard to case.
        designerObject(c.designerKnowsTheColumn ? QStringList{QStringLiteral("Entity"), QStringLiteral("Field"), QStringLiteral("incinuid")}
                                                : QStringList{QStringLiteral("Entity"), QStringLiteral("Field")});
        LegacyRun run = legacyRun();
        LegacyTemplatesPass::WriteDuplicatesQuery(run);
        // Reads the stored queries again, so that the comparison does not rest on a collection
        // filled before the pass.
        db->QueryDefs()->Refresh();
        EXPECT_EQ(db->QueryDefs()->Item(QStringLiteral("Q_Contact_Dupl"))->SQL(), QLatin1String(c.sql)) << c.name;
        // The stored query runs.
        EXPECT_NO_THROW(db->OpenRecordset(QStringLiteral("SELECT * FROM Q_Contact_Dupl"), dao::dbOpenSnapshot)) << c.name;
    }
}

// Covers a field with no entries yet (Grade), one with an entry made by hand (Kind), one to be
// removed (Old) and one that stands in both sets (Both).
TEST_F(LegacyStepsTest, MaintenanceMenusAreCreatedOnceDeletedAndTheirParentPlaced)
{
    make({QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Grade', 'Grade of customer')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Kind', 'Kind')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Both', 'Both')"),
          // An entry made by hand for Kind stays as it is.
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title) VALUES ('Maint_Kind', 'Menu_MF', 5, 'Kinds by hand')"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('Maint_Old', 'Menu_MF')"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('Sub1_Maint_Old', 'Sub_Maint_Old')"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('Maint_Both', 'Menu_MF')"),
          QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('MF', 'Menu_None')")});
    LegacyRun run = legacyRun();
    // The sets are keyed by field name, and the same text is given as value and key. In a whole
    // run they are filled while the fields are written; here they are filled by hand.
    for (const char* f : {"Grade", "Kind", "Both"})
        run.tableListSet->Add(rt::Variant(QString::fromLatin1(f)), QString::fromLatin1(f));
    for (const char* f : {"Old", "Both"})
        run.menuRemovalSet->Add(rt::Variant(QString::fromLatin1(f)), QString::fromLatin1(f));
    LegacyMenusPass::Run(run);
    LegacyMenusPass::Run(run);  // a second time adds nothing and raises nothing
    // Both ends without any entry, so removal wins over creation. Kind keeps its own title and
    // Seq_No 5 but still gets the sub-entry it lacked. Grade's title uses the caption, "Maintain
    // Grade of customer", while its command parameters use the field name. MF moves from Menu_None
    // to Menu_Setup because Menu_MF has entries.
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup FROM ZuRez_Menus")),
              QStringLiteral("MF|Menu_Setup|NULL|NULL|NULL|NULL|NULL|NULL;"
                             "Maint_Grade|Menu_MF|100|Maintain Grade of customer|Maintain Grade of customer|cmdListEdit|get (Grade Details(Grade)) @(), ()|10;"
                             "Maint_Kind|Menu_MF|5|Kinds by hand|NULL|NULL|NULL|NULL;"
                             "Sub1_Maint_Grade|Sub_Maint_Grade|NULL|NULL|NULL|SetStandardEditor|Q_ListOf_Grade, Grade|1;"
                             "Sub1_Maint_Kind|Sub_Maint_Kind|NULL|NULL|NULL|SetStandardEditor|Q_ListOf_Kind, Kind|1"));

    // Without entries under Menu_MF the parent moves to Menu_None.
    db->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE Menu='Menu_MF'"));
    // Calls the placing step alone, since a whole Run would create the entries of the table list
    // again. The sub-entries of Grade and Kind are still there but stand under other menus, so
    // they do not keep MF in Menu_Setup.
    LegacyMenusPass::PlaceParent(run);
    EXPECT_EQ(rows(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")), QStringLiteral("Menu_None"));
}

// The INSERT leaves Field_Name Null, and the entry's title is made from it. The error must come
// before anything is written, hence the count of 0 afterwards.
TEST_F(LegacyStepsTest, AFieldWithoutCaptionCannotGetItsEntry)
{
    make({QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('Bare')")});
    LegacyRun run = legacyRun();
    EXPECT_EQ(schematest::errorNumberOf([&] { LegacyMenusPass::AddEntry(run, QStringLiteral("Bare")); }), rt::errInvalidUseOfNull);
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ZuRez_Menus")), QStringLiteral("0"));
}

// V2 is registered but no such view is created, so opening it fails, and it stands between two
// good views to show that the loop continues.
TEST_F(LegacyStepsTest, TheViewReviewReportsAFailingViewAndGoesOn)
{
    make({QStringLiteral("CREATE TABLE T (A TEXT(10), B TEXT(10), C TEXT(10))"), QStringLiteral("CREATE VIEW V1 AS SELECT A, C FROM T"),
          QStringLiteral("CREATE VIEW V3 AS SELECT B FROM T"), QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('A')"),
          QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('B')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('V1', 'View', 'AutoDetect')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('V2', 'View', 'AutoDetect')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('V3', 'View', 'AutoDetect')"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('T', 'Table', 'A, B, C')")});
    LegacyRun run = legacyRun();
    LegacyMenusPass::ReviewViews(run);
    // V1 shows A and C, but C has no ZuRez_Fields row and is dropped from its list. T is
    // registered as a table and keeps its list, C included. V2 keeps AutoDetect because its review
    // failed.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, FieldsList FROM ZuRez_DBObjects")), QStringLiteral("T|A, B, C;V1|A;V2|AutoDetect;V3|B"));
    ASSERT_EQ(errors().size(), 1);
    // Just the start of the message is compared, as the rest is the database layer's own text.
    EXPECT_TRUE(errors().front().startsWith(QStringLiteral("Error in view V2: \r\n"))) << errors().front().toStdString();
    // The last status names V3, so the review reached the view after the failing one.
    EXPECT_EQ(app->statuses.last(), QStringLiteral("Reviewing database View V3"));
}

// The three views exist and can be read, so the stop request is the one thing that can keep a list
// from being written.
TEST_F(LegacyStepsTest, AStopRequestWhileMovingOnSkipsTheRowReached)
{
    make({QStringLiteral("CREATE TABLE T (A TEXT(10))"), QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('A')")});
    for (const char* v : {"V1", "V2", "V3"}) {
        db->Execute(QStringLiteral("CREATE VIEW ") + QLatin1String(v) + QStringLiteral(" AS SELECT A FROM T"));
        db->Execute(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('") + QLatin1String(v) +
                    QStringLiteral("', 'View', 'AutoDetect')"));
    }
    // The check after moving to the second row fails once.
    struct OnceApplication : schematest::SchemaApplication {
        void CheckEvents() override
        {
            // Raises on the first check alone; later ones pass, so V3 is reviewed normally. A
            // condition that stayed true would fail the move to V3 as well.
            if (++eventChecks == 1)
                rt::raise(rt::errCancelled, QStringLiteral("CheckEvents"), QStringLiteral("Processing terminated at your request"));
        }
    };
    auto once = std::make_shared<OnceApplication>();
    // Has to be in place before the review starts, because the review asks the application set
    // here whether to stop.
    QX_LibGlobals::setQX_Application(once);
    LegacyRun run = legacyRun();
    LegacyMenusPass::ReviewViews(run);
    // Puts the fixture's application back, so that the checks below and the clean-up do not run
    // with the one that raises.
    QX_LibGlobals::setQX_Application(app);
    // V1 was finished before the first check. The error struck when V2 had become the current row,
    // so V2 is the name reported and the row left at AutoDetect.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, FieldsList FROM ZuRez_DBObjects")), QStringLiteral("V1|A;V2|AutoDetect;V3|A"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Error in view V2: \r\nProcessing terminated at your request")});
}

}  // namespace
}  // namespace legacytest
