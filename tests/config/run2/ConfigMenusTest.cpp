// Maintenance menus and the view review, pass by pass on small designer databases.
#include "ConfigSmallDesigner.h"

namespace configtest {
namespace {

// Tests two passes that work on system tables: one keeps the maintenance entries in ZuRez_Menus in
// line with the run's two field sets, the other refreshes the field lists of views. The menu tests
// start from makeMenus, fill the sets of a ConfigureRun and call the pass; menuRows then shows the
// entries and parentMenu the place of their parent, MF. The parent is hidden under Menu_None until
// an entry stands under it.
class ConfigMenusTest : public ConfigSmallDesignerTest {
protected:
    void makeMenus(const QStringList& statements = {})
    {
        QStringList all = {QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Salutation', 'Salutation'), ('Grade', 'Grade')"),
                           QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command) VALUES ('MF', 'Menu_None', 70, 'NullOp')")};
        make(all + statements);
    }
    // Stores the name as value and as key, so the set can be searched by name.
    static void add(const rt::CollectionPtr& set, const QString& name) { set->Add(rt::Variant(name), name); }
    // Leaves out MF, which makeMenus always inserts, so an empty string means that there is no
    // entry at all.
    QString menuRows()
    {
        return rows(QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup FROM ZuRez_Menus WHERE MenuItem <> 'MF'"));
    }
    QString parentMenu() { return rows(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")); }
};

TEST_F(ConfigMenusTest, AFieldWithATableOfValuesGetsItsEntryOnceAndKeepsItsFirstCaption)
{
    makeMenus();
    ConfigureRun run;
    add(run.tableListSet, QStringLiteral("Salutation"));
    MaintenanceMenuPass::Run(run);
    const QString made = menuRows();
    // A field gets two rows: the visible entry under Menu_MF, its captions made from Field_Name,
    // and a sub-entry that ties the standard editor to the table Q_ListOf_Salutation. Columns
    // without a value read NULL.
    EXPECT_EQ(made, QStringLiteral("Maint_Salutation|Menu_MF|100|Maintain Salutation|Maintain Salutation|cmdListEdit|"
                                   "get (Salutation Details(Salutation)) @(), ()|10;"
                                   "Sub1_Maint_Salutation|Sub_Maint_Salutation|NULL|NULL|NULL|SetStandardEditor|Q_ListOf_Salutation, Salutation|1"));
    EXPECT_EQ(parentMenu(), QStringLiteral("Menu_Setup"));

    // A second run, with the caption changed meanwhile, adds and changes nothing.
    db->Execute(QStringLiteral("UPDATE ZuRez_Fields SET Field_Name='Form of Address' WHERE Field='Salutation'"));
    MaintenanceMenuPass::Run(run);
    // Existing rows are not brought up to date, so "Maintain Salutation" stays although Field_Name
    // now says otherwise.
    EXPECT_EQ(menuRows(), made);
    // Over both runs the editor step is logged once but the Creating Menu_MF line twice, although
    // the rows did not change.
    EXPECT_EQ(logLinesStarting(QStringLiteral("Maintenance menu for Salutation")),
              (QStringList{QStringLiteral("Maintenance menu for Salutation: Creating Menu_MF"),
                           QStringLiteral("Maintenance menu for Salutation: Setting standard editor"),
                           QStringLiteral("Maintenance menu for Salutation: Creating Menu_MF")}));
}

TEST_F(ConfigMenusTest, AFieldInBothSetsGetsNoEntryAndLosesItsRows)
{
    // Maint_Other stands under Menu_Setup and has no sub-entry, so removal must go by the item's
    // name and not by its menu.
    makeMenus({QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Command) VALUES ('Maint_Grade', 'Menu_MF', 'cmdListEdit'), "
                              "('Sub1_Maint_Grade', 'Sub_Maint_Grade', 'SetStandardEditor'), ('Maint_Other', 'Menu_Setup', 'cmdListEdit')")});
    ConfigureRun run;
    add(run.tableListSet, QStringLiteral("Grade"));
    add(run.menuRemovalSet, QStringLiteral("Grade"));
    // A column that left the designer is in the set without a key, under any name its table gave it.
    run.menuRemovalSet->Add(rt::Variant(QStringLiteral("Other")));
    // The apostrophe has to be doubled when the name goes into a statement, or the pass would stop
    // with a syntax error.
    run.menuRemovalSet->Add(rt::Variant(QStringLiteral("it's")));
    MaintenanceMenuPass::Run(run);
    // Grade is in both sets, and removal wins: its old rows are gone and no new ones were made.
    EXPECT_EQ(menuRows(), QString());
    EXPECT_EQ(parentMenu(), QStringLiteral("Menu_None"));
}

TEST_F(ConfigMenusTest, TheParentEntryFollowsTheEntriesUnderIt)
{
    struct Case {
        const char* name;
        QStringList statements;
        const char* parent;
    };
    const Case cases[] = {
        {"no entry", {}, "Menu_None"},
        {"one entry", {QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('Maint_X', 'Menu_MF')")}, "Menu_Setup"},
        {"two entries", {QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu) VALUES ('Maint_X', 'Menu_MF'), ('Maint_Y', 'Menu_MF')")}, "Menu_Setup"},
    };
    for (const Case& c : cases) {
        // Every case starts once from each position, so the result depends on the entries alone
        // and not on where MF stood before.
        for (const char* before : {"Menu_None", "Menu_Setup"}) {
            makeMenus(c.statements);
            db->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Menu='%1' WHERE MenuItem='MF'").arg(QLatin1String(before)));
            MaintenanceMenuPass::PlaceParent();
            EXPECT_EQ(parentMenu(), QLatin1String(c.parent)) << c.name << " from " << before;
        }
    }
}

TEST_F(ConfigMenusTest, AFieldWithoutCaptionStopsThePass)
{
    // Field_Name is left NULL, and the captions cannot be built from it.
    makeMenus({QStringLiteral("INSERT INTO ZuRez_Fields (Field) VALUES ('Bare')")});
    ConfigureRun run;
    add(run.tableListSet, QStringLiteral("Bare"));
    EXPECT_EQ(schematest::errorNumberOf([&] { MaintenanceMenuPass::Run(run); }), rt::errTypeMismatch);
    // The error comes before anything is written, so no half-made entry remains.
    EXPECT_EQ(menuRows(), QString());
}

TEST_F(ConfigMenusTest, TheReviewListsTheViewsDictionaryFieldsAndReportsABrokenViewAndGoesOn)
{
    // Only Y is both a column of V_Good and a dictionary field: X is missing from the dictionary
    // and Z from the view, so the list becomes "Y". V_Bad Name is registered but never created as
    // a query.
    make({QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Y', 'Y'), ('Z', 'Z')"),
          QStringLiteral("CREATE TABLE T (X TEXT(10), Y TEXT(10), Z TEXT(10))"), QStringLiteral("CREATE TABLE Gone (X TEXT(10))"),
          QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('V_Broken', 'View', 'kept'), "
                         "('V_Good', 'View', 'old'), ('T', 'Table', 'X, Y, Z'), ('V_Bad Name', 'View', 'as it was')")});
    db->CreateQueryDef(QStringLiteral("V_Good"), QStringLiteral("SELECT X, Y FROM T"));
    db->CreateQueryDef(QStringLiteral("V_Broken"), QStringLiteral("SELECT X FROM Gone"));
    // Dropped only after V_Broken was saved, which leaves a stored query that names a missing
    // table.
    db->Execute(QStringLiteral("DROP TABLE Gone"));
    ConfigureRun run;
    ViewReviewPass::Run(run);
    // A view that cannot be opened keeps its old FieldsList, and T is untouched because its class
    // is Table.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, FieldsList FROM ZuRez_DBObjects")),
              QStringLiteral("T|X, Y, Z;V_Bad Name|as it was;V_Broken|kept;V_Good|Y"));
    const QStringList texts = errors();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts.at(0).startsWith(QLatin1String("Error in view V_Broken: \r\n"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(0).contains(QLatin1String("Gone"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(1).startsWith(QLatin1String("Error in view V_Bad Name: \r\n"))) << texts.at(1).toStdString();
    // Each failure clears the status line; the review still reports the views after it.
    QStringList expectedStatus = {QStringLiteral("Reviewing database View V_Broken"), QString(), QStringLiteral("Reviewing database View V_Good"),
                                  QStringLiteral("Reviewing database View V_Bad Name"), QString()};
    EXPECT_EQ(app->statuses, expectedStatus);
}

}  // namespace
}  // namespace configtest
