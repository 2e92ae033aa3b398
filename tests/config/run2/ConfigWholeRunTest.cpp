// Whole configuration runs on copies of the demonstration database: the shipped database is what a run
// makes of its designer, a second run changes nothing, and a field given a table of values gets its
// maintenance entry, recorded under the engine's module.
#include "../ConfigFixture.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/engine/DB_Objects.h"
#include "platform/runtime/Components.h"
#include <dlfcn.h>

namespace configtest {
namespace {

// The system tables a run writes, every column, in a fixed order.
const char* const kSystemTables[] = {"ZuRez_Fields",     "ZuRez_DBObjects", "ZuRez_DBObjects_Fields", "ZuRez_QueryRules",
                                     "ZuRez_Categories", "ZuRez_Commands",  "ZuRez_Menus",            "ZuRez_Modules_Objects"};

class ConfigWholeRunTest : public ConfigTest {
protected:
    // Every row of every system table the run writes, one text per table, rows sorted.
    QStringList systemTables()
    {
        QStringList out;
        for (const char* table : kSystemTables)
            out << QLatin1String(table) + QStringLiteral(":\n") +
                       rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table)).replace(QLatin1Char(';'), QLatin1Char('\n'));
        return out;
    }
    // The lines only one of the two texts has, marked "+" (after) and "-" (before).
    static QString differences(const QStringList& after, const QStringList& before)
    {
        QStringList out;
        for (int t = 0; t < after.size(); ++t) {
            const QStringList a = after.at(t).split(QLatin1Char('\n'));
            const QStringList b = before.at(t).split(QLatin1Char('\n'));
            for (const QString& line : a)
                if (!b.contains(line))
                    out << QStringLiteral("+ ") + a.first() + QLatin1Char(' ') + line;
            for (const QString& line : b)
                if (!a.contains(line))
                    out << QStringLiteral("- ") + b.first() + QLatin1Char(' ') + line;
        }
        return out.join(QLatin1Char('\n'));
    }
    // The run as the contacts library starts it: on the engine made by identifier, by name; its errors.
    QStringList configureByName()
    {
        // The engine's library registers its class, as the shell has it do at start.
        void* handle = dlopen("libSchemasmith.so", RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        if (!handle)
            return {QStringLiteral("no engine library")};
        using Entry = void (*)(rt::ComponentRegistry&);
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "RtRegisterComponents")))
            entry(rt::ComponentRegistry::instance());
        dlclose(handle);
        auto engine = rt::CreateObject(QStringLiteral("Schemasmith.Interface"));
        rt::CallByName(engine, QStringLiteral("Schemasmith"), rt::CallType::Method, {});
        const rt::Variant found = rt::CallByName(engine, QStringLiteral("GetErrors"), rt::CallType::Method, {});
        QStringList texts;
        if (auto collection = std::dynamic_pointer_cast<rt::Collection>(found.toObject()))
            for (const rt::Variant& v : *collection)
                texts << v.toString();
        return texts;
    }
    // A later session over the same back end, as re-opening the database gives.
    void reopenSession()
    {
        reopen();  // the session is made from the back end as it is now
        openSession();
        configService = std::make_shared<ConfigDatabaseService>(db, backPath);
        service = configService;
        QX_LibGlobals::setDB_Database(configService);
        auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadDBobjects(objects);
    }
};

TEST_F(ConfigWholeRunTest, TheShippedDemonstrationIsWhatARunMakesOfItsDesigner)
{
    openDemo();
    const QStringList shipped = systemTables();
    for (const QString& table : shipped)
        ASSERT_FALSE(table.contains(QLatin1String("\nerror"))) << table.toStdString();
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(differences(systemTables(), shipped), QString());
    EXPECT_EQ(ignoredFailures(), QStringList());
}

TEST_F(ConfigWholeRunTest, ASecondRunChangesNothingAndAltersNoTable)
{
    openDemo();
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    const QStringList first = systemTables();
    reopenSession();
    QFile(logPath()).resize(0);
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(differences(systemTables(), first), QString());
    EXPECT_EQ(logLinesStarting(QStringLiteral("BEGINNING ALTERING")), QStringList());
    EXPECT_EQ(configService->conversions, QStringList());
}

TEST_F(ConfigWholeRunTest, AFieldGivenATableOfValuesGetsItsMaintenanceEntryRecordedUnderTheEnginesModule)
{
    const QString entry = QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup FROM ZuRez_Menus "
                                         "WHERE MenuItem IN ('Maint_Company', 'Sub1_Maint_Company')");
    const QString recorded = QStringLiteral("SELECT Module, Object FROM ZuRez_Modules_Objects WHERE Module = 0");
    openDemo({QStringLiteral("UPDATE SetFields SET LovType=2 WHERE Field='Company'")});
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(rows(entry), QStringLiteral("Maint_Company|Menu_MF|100|Maintain Company|Maintain Company|cmdListEdit|"
                                          "get (Company Details(Company)) @(), ()|10;"
                                          "Sub1_Maint_Company|Sub_Maint_Company|NULL|NULL|NULL|SetStandardEditor|Q_ListOf_Company, Company|1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")), QStringLiteral("Menu_Setup"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Company FROM Q_ListOf_Company")),
              rows(QStringLiteral("SELECT DISTINCT Company FROM Customer WHERE Company IS NOT NULL")));
    // What the run made is the engine's module's; the shipped objects stay the application's.
    EXPECT_EQ(rows(recorded), QStringLiteral("0|Maint_Company;0|Q_ListOf_Company;0|Sub1_Maint_Company"));

    // A second run with the caption changed writes nothing new.
    closeBack();
    reopen()->Execute(QStringLiteral("UPDATE SetFields SET Field_Name='Firm' WHERE Field='Company'"));
    reopenSession();
    const QStringList before = systemTables();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(rows(entry).section(QLatin1Char(';'), 0, 0),
              QStringLiteral("Maint_Company|Menu_MF|100|Maintain Company|Maintain Company|cmdListEdit|get (Company Details(Company)) @(), ()|10"));
    EXPECT_EQ(differences(systemTables(), before), QStringLiteral("+ ZuRez_Fields: ") +
                                                       rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field='Company'")) +
                                                       QStringLiteral("\n- ZuRez_Fields: ") +
                                                       QString(rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field='Company'"))).replace(QStringLiteral("|Firm|"), QStringLiteral("|Company|")));

    // Without its list the field loses its entry and the records of what the run had made go.
    closeBack();
    reopen()->Execute(QStringLiteral("UPDATE SetFields SET LovType=0 WHERE Field='Company'"));
    reopenSession();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(rows(entry), QString());
    EXPECT_EQ(rows(recorded), QString());
    EXPECT_FALSE(fileHasTable(QStringLiteral("Q_ListOf_Company")));
    // The shipped salutation keeps the parent entry under the set-up menu.
    EXPECT_EQ(rows(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")), QStringLiteral("Menu_Setup"));
}

TEST_F(ConfigWholeRunTest, WithoutTablesOfValuesTheParentEntryIsHidden)
{
    openDemo({QStringLiteral("UPDATE SetFields SET LovType=0 WHERE Field='CNSalutation'")});
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem FROM ZuRez_Menus WHERE Menu='Menu_MF' OR MenuItem LIKE '*Maint_CNSalutation'")), QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")), QStringLiteral("Menu_None"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Module, Object FROM ZuRez_Modules_Objects WHERE Object LIKE '*Maint_CNSalutation'")),
              QStringLiteral("1|Maint_CNSalutation;1|Sub1_Maint_CNSalutation"))
        << "the engine removes only what is recorded under its own module";
}

TEST_F(ConfigWholeRunTest, ABrokenViewIsReportedToTheCallerAndTheReviewGoesOn)
{
    // A registered view whose table is gone, listed before the shipped views.
    openDemo({QStringLiteral("CREATE TABLE Scratch (Id INTEGER, Gone TEXT(10))"),
              QStringLiteral("CREATE VIEW A_Broken AS SELECT Id, Gone FROM Scratch"),
              QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) VALUES ('A_Broken', 'View', 'Customer', NULL, 1)"),
              QStringLiteral("UPDATE ZuRez_DBObjects SET FieldsList='Sale' WHERE dbObject='Q_SalePriceLevel'")});
    closeBack();
    // The table goes once the session is open.
    reopen()->Execute(QStringLiteral("DROP TABLE Scratch"));
    closeBack();
    const QStringList texts = configureByName();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts.at(0).startsWith(QLatin1String("Error in view A_Broken: \r\n"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(0).contains(QLatin1String("Scratch"))) << texts.at(0).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='A_Broken'")), QStringLiteral("Customer"));
    EXPECT_EQ(rows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='Q_SalePriceLevel'")), QStringLiteral("Sale, PriceLevel"));
    EXPECT_TRUE(app->statuses.contains(QStringLiteral("Reviewing database View Q_SalePriceLevel")));
}

TEST_F(ConfigWholeRunTest, ATemplateTableOfTheBackEndIsRegeneratedWhollyOrNotAtAll)
{
    // A linked table of the session whose second row's expansion breaks a rule of the table.
    openDemo({QStringLiteral("CREATE TABLE Checked (MenuItem TEXT(64), Params LONGTEXT, Params_Template LONGTEXT, CHECK (Params <> 'y Contact'))"),
              QStringLiteral("INSERT INTO Checked (MenuItem, Params, Params_Template) VALUES ('A1', 'a', 'x [Filters_Contact]'), "
                             "('A2', 'b', 'y [Filters_Contact]')")});
    ConfigureRun run;
    run.entityLists.push_back({QStringLiteral("Contact"), QStringLiteral("Contact"), QString()});
    EXPECT_NE(schematest::errorNumberOf([&] {
                  CategoriesPass::ExpandTemplates(run, QStringLiteral("Checked"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
              }),
              0);
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Params FROM Checked")), QStringLiteral("A1|a;A2|b"));
    run.entityLists.front().filters = QStringLiteral("Customer=?");
    CategoriesPass::ExpandTemplates(run, QStringLiteral("Checked"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Params FROM Checked")), QStringLiteral("A1|x Customer=?;A2|y Customer=?"));
}

// The data engine's rules as the framework makes them when the database opens: the generic table rule.
class ConfigRuleApplication : public schematest::SchemaApplication {
public:
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr&) override
    {
        return className.compare(QLatin1String("QX_QR_Table2"), Qt::CaseInsensitive) == 0 ? rt::ObjectPtr(QX_QR_Table2::create()) : nullptr;
    }
};

TEST_F(ConfigWholeRunTest, TheNewMaintenanceEntrysEnquiryIsAnsweredByTheTableOfValues)
{
    openDemo({QStringLiteral("UPDATE SetFields SET LovType=2 WHERE Field='Company'")});
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    const QString params = rows(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem='Maint_Company'"));
    ASSERT_TRUE(params.endsWith(QLatin1String(" @(), ()"))) << params.toStdString();

    // The database opened again: the dictionary loaded from the tables the run wrote (the application's
    // own rules, classes of the contacts library, left out).
    closeBack();
    reopen()->Execute(QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE Class <> 'QX_QR_Table2'"));
    reopenSession();
    auto rulesApp = std::make_shared<ConfigRuleApplication>();
    QX_LibGlobals::setQX_Application(rulesApp);
    modGlobals::InitGlobals();
    auto resetEngine = qScopeGuard([] {
        modGlobals::InitGlobals();
        QX_LibGlobals::setQX_Rule(nullptr);
        QX_LibGlobals::setQX_Resources(nullptr);
    });
    QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
    QX_LibGlobals::setQX_Rule(QX_LibGlobals::QX_QueryRules());

    // The entry's enquiry (its filter items follow it) is planned on the list table's own rule.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(params.chopped(4)));
    ASSERT_TRUE(desc);
    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(desc, OP_Expressions::create(), expanded);
    ASSERT_TRUE(expanded);
    OP_Lib::OP_AssignFieldNames(expanded);
    const DB_ObjectPtr planned = QX_LibGlobals::QX_Rule()->TranslateQuery(expanded);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->Name(), QStringLiteral("Q_ListOf_Company")) << planned->className().toStdString();
}

TEST_F(ConfigWholeRunTest, DesignerFieldsOfAnyScriptAndWithABlankAreCreatedConfiguredAndReadBack)
{
    // "Straße" lists the values in use (a view and an index), "Mit Leer" keeps a table of values (a
    // table and a maintenance entry) and is a filter of the templates.
    const QString edgeName = QStringLiteral("Edge") + QString(59, QLatin1Char('x')) + QStringLiteral("e\u0301");
    openDemo({QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, LovType, IncInFilter) VALUES "
                             "('Customer', 'Straße', 'Straße', 10, 60, 200, 1, 0), ('Customer', 'Mit Leer', 'Mit Leer', 10, 30, 210, 2, -1), "
                             // Names whose letters carry combining marks: a Devanagari vowel sign, a Thai
                             // vowel and tone mark, and an accent written apart from its letter.
                             "('Customer', 'नाम', 'नाम', 10, 20, 220, 0, 0), ('Customer', 'ชื่อ', 'ชื่อ', 10, 20, 230, 0, 0), "
                             "('Customer', 'Cafe\u0301', 'Cafe\u0301', 10, 20, 240, 0, 0), "
                             // 64 letters, the last written apart from its accent: 65 characters as it is
                             // spelt, more than a name holds, so it is applied composed.
                             "('Customer', '") + edgeName + QStringLiteral("', 'Edge', 10, 20, 250, 0, 0)")});
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(ignoredFailures(), QStringList());
    const QString edgeComposed = edgeName.normalized(QString::NormalizationForm_C);
    EXPECT_TRUE(columnsOf(QStringLiteral("Customer")).contains(edgeComposed + QStringLiteral(" 10 20 0"))) << columnsOf(QStringLiteral("Customer")).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ZuRez_Fields WHERE Field='") + edgeComposed + QStringLiteral("'")), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Field FROM SetFields WHERE Field_Name='Edge'")), edgeComposed);

    EXPECT_TRUE(columnsOf(QStringLiteral("Customer")).contains(QStringLiteral("Straße 10 60 0, Mit Leer 10 30 0, नाम 10 20 0, ชื่อ 10 20 0, Cafe\u0301 10 20 0")))
        << columnsOf(QStringLiteral("Customer")).toStdString();
    EXPECT_TRUE(indexesOf(QStringLiteral("Customer")).contains(QStringLiteral("IX_Customer_Straße")))
        << indexesOf(QStringLiteral("Customer")).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT Field, Field_Name, Type, Width, IsEntity FROM ZuRez_Fields WHERE Field IN ('Straße', 'Mit Leer') ORDER BY Field")),
              QStringLiteral("Mit Leer|Mit Leer|10|30|True;Straße|Straße|10|60|True"));
    // The enquiry language reads the names back from the field list and the templates as one token each.
    const QString fieldsList = rows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='Customer'"));
    EXPECT_TRUE(fieldsList.contains(QStringLiteral(", Straße, \"Mit Leer\", "))) << fieldsList.toStdString();
    EXPECT_TRUE(fileViews().contains(QStringLiteral("Q_ListOf_Straße")));
    EXPECT_TRUE(fileHasTable(QStringLiteral("Q_ListOf_Mit Leer")));
    EXPECT_EQ(rows(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'Maint_Mit Leer'")),
              QStringLiteral("get (\"Mit Leer\" Details(\"Mit Leer\")) @(), ()"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'Sub1_Maint_Mit Leer'")),
              QStringLiteral("\"Q_ListOf_Mit Leer\", \"Mit Leer\""));

    // Values written into the new columns come back through the session's dictionary and objects.
    closeBack();
    reopen()->Execute(QStringLiteral("UPDATE Customer SET [Straße] = 'Hauptstraße 5', [Mit Leer] = 'mit Raum', [नाम] = 'राम', [ชื่อ] = 'สมชาย', "
                                     "[Cafe\u0301] = 'noir' WHERE Customer = 1"));
    reopenSession();
    const DB_ObjectPtr customer = QX_LibGlobals::DB_Objects()->item(QStringLiteral("Customer"));
    ASSERT_TRUE(customer);
    QStringList columns;
    for (const QString& name : {QStringLiteral("Straße"), QStringLiteral("Mit Leer"), QStringLiteral("नाम"), QStringLiteral("ชื่อ"),
                                QStringLiteral("Cafe\u0301")}) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(customer->Fields()->item(name));
        ASSERT_TRUE(var) << name.toStdString();
        columns << var->ComputeExpr();
    }
    EXPECT_EQ(columns, (QStringList{QStringLiteral("Customer.[Straße]"), QStringLiteral("Customer.[Mit Leer]"), QStringLiteral("Customer.[नाम]"),
                                    QStringLiteral("Customer.[ชื่อ]"), QStringLiteral("Customer.[Cafe\u0301]")}));
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Customer WHERE Customer = 1")),
              QStringLiteral("Hauptstraße 5|mit Raum|राम|สมชาย|noir"));
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
        QStringLiteral("get (Customer Details (Customer_Name, Straße, \"Mit Leer\", नाम, ชื่อ, Cafe\u0301)) @(Customer=1)")));
    // The parser finds both names in the dictionary (a name it does not know raises 13100).
    EXPECT_TRUE(desc);
}

}  // namespace
}  // namespace configtest
