// The rows of the shipped databases as the program reads them, on both files the application scripts
// make: with the data engine and the contacts library registered, the dictionary loads and creates every
// rule class; every menu row names a defined (or special) command whose parameters parse against the
// shipped dictionary; every view row's enquiry gets a plan whose statement runs; every "cmdExec" row
// names a row; the rows the library runs by name exist; every department has buttons and a picture; the
// contacts library's command table is whole. Each check lists its problems as "<row>: <problem>", and
// a table of planted faults shows that each check finds what it is for.
#include "shipped/ShippedFixture.h"

#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/RuntimeError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

using shipped::kNull;
using shipped::Row;

// Commands a menu row may name without a command definition: the standard menus, the date-and-time
// item, the renamed top menu and the home screen's section headings.
const QStringList kSpecialCommands{QStringLiteral("StdMenu"), QStringLiteral("StdInsTime"),
                                   QStringLiteral("MenuCaption"), QStringLiteral("ShowDelimiter")};

// The rows the contacts library runs by name.
const QStringList kLibraryRows{QStringLiteral("MnuViewSaleDetails"), QStringLiteral("MnuViewCommDetails"),
                               QStringLiteral("MnuReminderDetails"), QStringLiteral("MnuGenCommDetails"),
                               QStringLiteral("MnuEditContacts"),    QStringLiteral("MnuContDetails"),
                               QStringLiteral("MnuSelectContact"),
                               QStringLiteral("MnuListDuplContacts"), QStringLiteral("MnuEnableSecurity"),
                               QStringLiteral("UserList"),           QStringLiteral("MnuEnterPassword"),
                               QStringLiteral("MnuEditUser")};

// The command table of the contacts library's command object, in its order (the developer's load
// test is left out: it writes ten thousand contacts), then the two report members that menu rows reach
// by name.
const QStringList kOperations{
    "AlterDatabase", "cmdFind",       "NewSale",          "NewComm",        "NewCommA",           "NewComm2",
    "NewContact",    "ExportSales",   "ExportData",       "LoadComms",      "LoadCustomers",      "LoadSales",
    "Backupdb",      "BulkUpdate",    "BulkDelete",       "Dial",           "SelectAndClose",     "ShowQuickSearch",
    "CommDetails",   "ShowDuplicates", "ShowDuplicatesParam", "SetupDuplicatesParam", "SetupDuplicatesEntry",
    "EnableSecurity", "MergeContacts", "ShowSwitchboard", "ShowSwitchboard2", "ShowSwitchboard3", "InsertField",
    "RemoveField",   "LaunchCatalog", "ItemToSale",       "SetTaxRate",     "OpenDemo",           "DeleteModule",
    "ListAddOns",    "cmdStatsView",  "NullOp",           "CreateDB",       "GotoPage",           "LoadFromNorvane",
    "SaveIntoNorvane", "EditUser",    "UpdateUser",       "EnterPassword",  "AttachToDB",         "ShowAbout",
    "HelpContext",   "ReportAdd",     "ReportDelete"};

// View rows whose plan needs an object the shipped file does not register: the users' table is an object
// only while password protection is on.
const QStringList kPlannedOnlyWhenProtected{QStringLiteral("UserList")};

QString errorText(const std::exception& e)
{
    if (const auto* rte = dynamic_cast<const rt::RuntimeError*>(&e))
        return QString::number(rte->number()) + QLatin1Char(' ') + rte->description();
    return QString::fromUtf8(e.what());
}

class ShippedValidation : public shipped::ShippedFixture, public ::testing::WithParamInterface<shipped::ShippedFile> {
protected:
    void TearDown() override
    {
        kept.reset();
        ShippedFixture::TearDown();
    }

    QString copy(const QStringList& statements = {})
    {
        return copyOf(QLatin1String(GetParam().relative), QStringLiteral("shipped.mdb"), statements);
    }
    // The copy opened by the session as the program opens it, up to its first menu row.
    void open(const QString& path)
    {
        host.messageBox->prompts.clear();
        opensOnHomeScreen = false;
        {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            db->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Command = 'NullOp', Params = NULL WHERE Menu = 'AutoExec'"));
            db->Close();
        }
        session->OpenSession(path);
    }
    static bool opened() { return FrameworkState::instance().TheDatabase != nullptr; }

    // ---- Checks on the file ----------------------------------------------------------------------

    // Every rule's class is created as a query rule, by name through the application object as the
    // dictionary load creates it.
    QStringList ruleClassProblems(const QString& path) const
    {
        QStringList problems;
        for (const Row& r : fileRows(path, QStringLiteral("SELECT QueryRule, Class FROM ZuRez_QueryRules ORDER BY QueryRule"))) {
            QString problem;
            try {
                const auto creator = QX_LibGlobals::QX_Application() ? QX_LibGlobals::QX_Application()
                                                                     : std::static_pointer_cast<QX_IApplication>(app);
                const rt::ObjectPtr made = creator->CreateObject(r[1], nullptr);
                if (!made)
                    throw rt::RuntimeError(429, QString(), QStringLiteral("nothing created"));
                if (!std::dynamic_pointer_cast<QX_IQueryRule>(made))
                    problem = QStringLiteral("class %1 is no query rule").arg(r[1]);
            } catch (const std::exception& e) {
                problem = QStringLiteral("class %1 cannot be created (%2)").arg(r[1], errorText(e));
            }
            if (!problem.isEmpty())
                problems << QStringLiteral("rule %1: %2").arg(r[0], problem);
        }
        return problems;
    }

    // Every menu row's command is defined or special; a "FootNote" row only sets a window's footnote.
    static QStringList commandProblems(const QString& path)
    {
        QStringList problems;
        const QList<Row> rows = fileRows(
            path, QStringLiteral("SELECT m.MenuItem, m.Menu, m.Command, c.Command FROM ZuRez_Menus m "
                                 "LEFT JOIN ZuRez_Commands c ON c.Command = m.Command ORDER BY m.MenuItem"));
        for (const Row& r : rows) {
            const bool footNote = r[1].startsWith(QLatin1String("Sub_")) && r[2] == QLatin1String("FootNote");
            if (r[3] == kNull && !footNote && !kSpecialCommands.contains(r[2]))
                problems << QStringLiteral("menu row %1: command %2 is not defined").arg(r[0], r[2]);
        }
        return problems;
    }

    // Every "cmdExec" row names an existing row, and the filter items after the name read as a fixed
    // clause; every row the library runs by name exists.
    static QStringList namedRowProblems(const QString& path)
    {
        QStringList problems;
        QSet<QString> items;
        for (const Row& r : fileRows(path, QStringLiteral("SELECT MenuItem FROM ZuRez_Menus")))
            items.insert(r[0].toLower());
        for (const Row& r : fileRows(path, QStringLiteral("SELECT MenuItem, Params FROM ZuRez_Menus WHERE Command = 'cmdExec' "
                                                          "ORDER BY MenuItem"))) {
            const QString params = r[1] == kNull ? QString() : r[1];
            const int comma = params.indexOf(QLatin1Char(','));
            const QString name = (comma < 0 ? params : params.left(comma)).trimmed();
            if (!items.contains(name.toLower()))
                problems << QStringLiteral("menu row %1: runs %2, which is no menu row").arg(r[0], name.isEmpty() ? "nothing" : name);
            if (comma >= 0) {
                QString filter = params.mid(comma + 1).trimmed();
                if (filter.startsWith(QLatin1Char('(')) && filter.endsWith(QLatin1Char(')')))
                    filter = filter.mid(1, filter.size() - 2);
                try {
                    OP_Lib::OP_ReadDescription(QStringLiteral("get (MenuItem) @(") + filter + QStringLiteral(")"));
                } catch (const std::exception& e) {
                    problems << QStringLiteral("menu row %1: filter items %2 do not parse (%3)").arg(r[0], filter, errorText(e));
                }
            }
        }
        for (const QString& name : kLibraryRows)
            if (!items.contains(name.toLower()))
                problems << QStringLiteral("menu row %1: the library runs it, but it is missing").arg(name);
        return problems;
    }

    // Every department has buttons, no caption rows and a picture in the program folder.
    static QStringList departmentProblems(const QString& path)
    {
        QStringList problems;
        const QList<Row> departments = fileRows(
            path, QStringLiteral("SELECT MenuItem, Picture_FileName FROM ZuRez_Menus WHERE Menu = 'Menu_Switchboard' ORDER BY Seq_No"));
        if (departments.isEmpty())
            problems << QStringLiteral("Menu_Switchboard: no departments");
        for (const Row& d : departments) {
            const QString menu = QStringLiteral("Menu_") + d[0];
            const long buttons = fileScalar(path, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = '%1' AND "
                                                                 "Command IS NOT NULL AND Command <> 'ShowDelimiter'")
                                                      .arg(menu))
                                     .toLong();
            if (buttons == 0)
                problems << QStringLiteral("department %1: no buttons in %2").arg(d[0], menu);
            const long captions = fileScalar(path, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = '%1' AND "
                                                                  "Command IN ('MenuCaption', 'Menu_Caption')")
                                                       .arg(menu))
                                      .toLong();
            if (captions > 0)
                problems << QStringLiteral("department %1: caption rows in %2").arg(d[0], menu);
            if (d[1] == kNull || d[1].trimmed().isEmpty())
                problems << QStringLiteral("department %1: no picture").arg(d[0]);
            else if (!QFile::exists(shipped(d[1])))
                problems << QStringLiteral("department %1: picture %2 is not in the program folder").arg(d[0], d[1]);
        }
        return problems;
    }

    // Every row that opens the details window of an entity shows the tabs of that entity's details: the
    // tabs of the row its list opens on a double click (the first row of "Menu_Dynamic_List_" and the
    // entity). A tab is its caption, command and parameters, in the order of the tabs.
    static QStringList detailsTabProblems(const QString& path)
    {
        auto tabsOf = [&](const QString& item) {
            QStringList tabs;
            for (const Row& t : fileRows(path, QStringLiteral("SELECT Caption, Command, Params FROM ZuRez_Menus WHERE Menu = 'Tab_%1' "
                                                              "ORDER BY Seq_No, MenuItem")
                                                   .arg(item)))
                tabs << t.join(QLatin1Char('|'));
            return tabs;
        };
        static const QRegularExpression entityOf(QStringLiteral("^\\s*get\\s*\\(\\s*(\\w+)\\s+Details\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        QStringList problems;
        for (const Row& r : fileRows(path, QStringLiteral("SELECT MenuItem, Params FROM ZuRez_Menus WHERE Command IN ('cmdDetailsEdit', "
                                                          "'cmdDetailsEdit2', 'cmdDetailsView2') ORDER BY MenuItem"))) {
            const QRegularExpressionMatch m = entityOf.match(r[1]);
            if (!m.hasMatch()) {
                problems << QStringLiteral("menu row %1: no entity's details in %2").arg(r[0], r[1]);
                continue;
            }
            const QString entity = m.captured(1);
            const QList<Row> listed = fileRows(path, QStringLiteral("SELECT MenuItem FROM ZuRez_Menus WHERE Menu = 'Menu_Dynamic_List_%1' "
                                                                   "ORDER BY Seq_No, MenuItem")
                                                         .arg(entity));
            if (listed.isEmpty()) {
                problems << QStringLiteral("menu row %1: the list of %2 opens no details").arg(r[0], entity);
                continue;
            }
            const QString reference = listed.first()[0];
            const QStringList want = tabsOf(reference), have = tabsOf(r[0]);
            if (have != want)
                problems << QStringLiteral("menu row %1: tabs [%2], those of the %3 details (%4) are [%5]")
                                .arg(r[0], have.join(QStringLiteral("; ")), entity, reference, want.join(QStringLiteral("; ")));
        }
        return problems;
    }

    // ---- Checks on the open database --------------------------------------------------------------

    // Every menu row's parameters parse by the parse rules of its command; a view row's enquiry, its
    // parameters removed, is planned into a statement that runs.
    QStringList parameterProblems()
    {
        QStringList problems;
        const QList<Row> rows = openRows(
            QStringLiteral("SELECT m.MenuItem, m.Command, m.Params, c.Type_Param1, c.CommandObject FROM ZuRez_Menus m "
                           "INNER JOIN ZuRez_Commands c ON c.Command = m.Command ORDER BY m.MenuItem"));
        for (const Row& r : rows) {
            if (r[2] == kNull || r[2].trimmed().isEmpty())
                continue;
            OP_ExpressionsPtr params;
            try {
                params = OP_Lib::OP_GetParameters(r[1], r[2]);
            } catch (const std::exception& e) {
                problems << QStringLiteral("menu row %1: parameters of %2 do not parse (%3): %4").arg(r[0], r[1], errorText(e), r[2]);
                continue;
            }
            const bool view = r[3] == QLatin1String("Description") && r[4] == kNull;
            if (!view || kPlannedOnlyWhenProtected.contains(r[0]))
                continue;
            const auto desc = params && params->Count() >= 1 ? std::dynamic_pointer_cast<OP_Description>(params->item(1)) : nullptr;
            if (!desc) {
                problems << QStringLiteral("menu row %1: no enquiry in %2").arg(r[0], r[2]);
                continue;
            }
            const QString planned = planProblem(desc);
            if (!planned.isEmpty())
                problems << QStringLiteral("menu row %1: %2").arg(r[0], planned);
        }
        return problems;
    }
    // Empty when the enquiry without its parameters is planned into a statement that runs.
    QString planProblem(const OP_DescriptionPtr& desc)
    {
        try {
            const OP_DescriptionPtr bare = OP_Lib::OP_RemoveParameters(desc);
            auto fields = OP_Expressions::create();
            kept.reset();
            QX_Lib::QX_ExtractData(bare, QStringLiteral("DB_Query"), fields, kept, false);
            const auto query = std::dynamic_pointer_cast<DB_Query>(kept);
            if (!query || query->sql().isEmpty())
                return QStringLiteral("no statement for %1").arg(bare->toString());
            const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(query->sql(), dao::dbOpenSnapshot);
            rs->Close();
        } catch (const std::exception& e) {
            return QStringLiteral("no usable plan (%1) for %2").arg(errorText(e), desc->toString());
        }
        return QString();
    }

    DB_ObjectPtr kept;  // the last plan's query with the temporary objects it reads
};

TEST_P(ShippedValidation, TheDictionaryLoadsAndCreatesEveryRuleClass)
{
    const QString path = copy();
    EXPECT_EQ(ruleClassProblems(path), QStringList());
    open(path);
    EXPECT_TRUE(opened());
    EXPECT_EQ(host.messageBox->prompts, QStringList());
}

TEST_P(ShippedValidation, MenuRowsRunDefinedCommandsWithParametersThatParse)
{
    const QString path = copy();
    EXPECT_EQ(commandProblems(path), QStringList());
    open(path);
    ASSERT_TRUE(opened());
    EXPECT_EQ(parameterProblems(), QStringList());
}

TEST_P(ShippedValidation, RowsRunByNameExistAndDepartmentsHaveButtonsAndPictures)
{
    const QString path = copy();
    EXPECT_EQ(namedRowProblems(path), QStringList());
    EXPECT_EQ(departmentProblems(path), QStringList());
}

// Every row that opens a details window (the lists' double clicks, the finds, and the rows the library
// runs by name for a new sale or communication) shows the tabs of its entity's details; the entities'
// details have the tabs of their related records.
TEST_P(ShippedValidation, EveryDetailsRowHasTheTabsOfItsEntitysDetails)
{
    const QString path = copy();
    EXPECT_EQ(detailsTabProblems(path), QStringList());
    struct Case {
        const char* row;
        const char* tabs;  // the captions, in order
    };
    const Case cases[] = {{"MnuCustDetails", "Contacts|Communications|Sales"},
                          {"MnuCustFind", "Contacts|Communications|Sales"},
                          {"MnuContDetails", "Communications"},
                          {"MnuSaleDetails", "Items"},
                          {"MnuSaleFind", "Items"},
                          {"MnuViewSaleDetails", "Items"},
                          {"MnuCommDetails", ""},
                          {"MnuViewCommDetails", ""},
                          {"MnuReminderDetails", ""},
                          {"MnuGenCommDetails", ""},
                          {"MnuSaleItemDetails", ""}};
    for (const Case& c : cases) {
        QStringList captions;
        for (const Row& t : fileRows(path, QStringLiteral("SELECT Caption FROM ZuRez_Menus WHERE Menu = 'Tab_%1' ORDER BY Seq_No, MenuItem")
                                               .arg(QLatin1String(c.row))))
            captions << t[0];
        EXPECT_EQ(captions.join(QLatin1Char('|')), QLatin1String(c.tabs)) << c.row;
    }
}

TEST_P(ShippedValidation, TheContactsCommandTableIsWhole)
{
    const QString path = copy();
    QStringList shippedOps;
    for (const Row& r : fileRows(path, QStringLiteral("SELECT Command FROM ZuRez_Commands WHERE CommandObject = "
                                                      "'Clientbook.clsOperations' ORDER BY rowid")))
        shippedOps << r[0];
    EXPECT_EQ(shippedOps, kOperations);
    EXPECT_EQ(fileScalar(path, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Commands WHERE Command = 'Test22'")), "0");
}

// Every caption of the dictionary reads as words: none holds the internal name of another field (a
// name that does not read as a word: "TxtDelimiter", "LovType"), as a caption made from a column's
// name once did ("TxtDelimiter Name" beside the field captioned "Text Delimiter").
TEST_P(ShippedValidation, CaptionsHoldNoInternalNamesOfFields)
{
    const QString path = copy();
    const QList<Row> fields = fileRows(path, QStringLiteral("SELECT Field, Field_Name FROM ZuRez_Fields ORDER BY Field"));
    static const QRegularExpression notAWord(QStringLiteral("[a-z][A-Z]|[_0-9]"));
    QSet<QString> internal;
    for (const Row& f : fields)
        if (f[1] != kNull && f[1].compare(f[0], Qt::CaseInsensitive) != 0 && notAWord.match(f[0]).hasMatch())
            internal.insert(f[0]);
    QStringList problems;
    for (const Row& f : fields)
        for (const QString& word : QString(f[1]).split(QLatin1Char(' ')))
            if (internal.contains(word))
                problems << QStringLiteral("field %1: its caption \"%2\" holds the name %3").arg(f[0], f[1], word);
    EXPECT_EQ(problems, QStringList());
}

// Every help topic the program can ask for has its page in the program folder: the HelpId of each menu
// row, and the topic of each window (F1); every command button of the home screen has a help topic, so
// that its help button shows (the user reports' sub-menu holds the users' own rows, which have none).
TEST_P(ShippedValidation, EveryHelpTopicHasAShippedPage)
{
    const QString path = copy();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help/Clientbook/");
    QStringList problems;
    for (const Row& r : fileRows(path, QStringLiteral("SELECT MenuItem, HelpId FROM ZuRez_Menus WHERE HelpId IS NOT NULL")))
        if (!QFileInfo::exists(folder + r[1] + QStringLiteral(".html")))
            problems << r[0] + QStringLiteral(": no page ") + r[1] + QStringLiteral(".html");
    for (const Row& r : fileRows(path, QStringLiteral("SELECT b.MenuItem FROM ZuRez_Menus b WHERE b.HelpId IS NULL AND b.Command IS NOT NULL "
                                                      "AND b.Command <> 'ShowDelimiter' AND b.Menu <> 'Menu_Dynamic_Database' AND (b.Menu IN (SELECT 'Menu_' || MenuItem FROM "
                                                      "ZuRez_Menus WHERE Menu = 'Menu_Switchboard') OR b.Menu IN (SELECT 'Menu_' || "
                                                      "MenuItem FROM ZuRez_Menus WHERE Command IN ('ShowSwitchboard2', 'ShowSwitchboard3')))")))
        problems << r[0] + QStringLiteral(": a home screen button without HelpId");
    for (int topic : {KGUI_HelpContext::HomeScreen, KGUI_HelpContext::ListWindow, KGUI_HelpContext::DetailsWindow,
                      KGUI_HelpContext::EnquiryEditor, KGUI_HelpContext::ParameterWindow, KGUI_HelpContext::PivotWindow,
                      KGUI_HelpContext::JobList, KGUI_HelpContext::PrintPreview, 7, 17})
        if (!QFileInfo::exists(folder + QString::number(topic) + QStringLiteral(".html")))
            problems << QStringLiteral("window topic ") + QString::number(topic) + QStringLiteral(": no page");
    EXPECT_EQ(problems, QStringList());
}

// Every shipped row of the dictionary, the commands and the menus (pseudo-fields, rule rows and code
// tables included) is a system row of module 1, which the structure engine keeps.
TEST_P(ShippedValidation, EveryShippedRowBelongsToTheApplicationModule)
{
    const QString path = copy();
    const std::pair<const char*, const char*> tables[] = {{"ZuRez_Fields", "Field"},         {"ZuRez_DBObjects", "dbObject"},
                                                          {"ZuRez_QueryRules", "QueryRule"}, {"ZuRez_Commands", "Command"},
                                                          {"ZuRez_Menus", "MenuItem"}};
    QStringList unregistered;
    for (const auto& [table, key] : tables)
        for (const Row& r : fileRows(path, QStringLiteral("SELECT %2 FROM %1 WHERE %2 NOT IN (SELECT Object FROM ZuRez_Modules_Objects "
                                                          "WHERE Module = 1) ORDER BY %2")
                                               .arg(QLatin1String(table), QLatin1String(key))))
            unregistered << QStringLiteral("%1 %2: not registered under module 1").arg(QLatin1String(table), r[0]);
    EXPECT_EQ(unregistered, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedValidation, ::testing::ValuesIn(shipped::kShippedFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// Each check finds the fault it is for, naming the row and the problem, when one is planted in a copy of
// the template.
class ShippedFaults : public ShippedValidation {};

TEST_P(ShippedFaults, EachCheckNamesThePlantedRowAndItsProblem)
{
    struct Case {
        const char* statement;
        const char* problem;  // the start of the one problem the checks report
    };
    const Case cases[] = {
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command) VALUES ('MnuPlanted', 'Menu_None', 1, 'NoSuchCommand')",
         "menu row MnuPlanted: command NoSuchCommand is not defined"},
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES ('MnuPlanted', 'Menu_None', 1, 'cmdExec', 'MnuGone')",
         "menu row MnuPlanted: runs MnuGone, which is no menu row"},
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES ('MnuPlanted', 'Menu_None', 1, 'cmdExec', "
         "'MnuCustList, (Customer=)')",
         "menu row MnuPlanted: filter items Customer= do not parse"},
        {"DELETE FROM ZuRez_Menus WHERE MenuItem = 'MnuReminderDetails'",
         "menu row MnuReminderDetails: the library runs it, but it is missing"},
        {"UPDATE ZuRez_Menus SET Picture_FileName = 'Pictures/none.png' WHERE MenuItem = 'Sales'",
         "department Sales: picture Pictures/none.png is not in the program folder"},
        {"DELETE FROM ZuRez_Menus WHERE Menu = 'Menu_Sales' AND Command <> 'ShowDelimiter'",
         "department Sales: no buttons in Menu_Sales"},
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command) VALUES ('SalesCaption', 'Menu_Sales', 1, 'MenuCaption')",
         "department Sales: caption rows in Menu_Sales"},
        {"INSERT INTO ZuRez_QueryRules (QueryRule, Class, PCLink) VALUES ('Planted', 'Clientbook.QX_QR_NoSuchRule', 0)",
         "rule Planted: class Clientbook.QX_QR_NoSuchRule cannot be created"},
        {"DELETE FROM ZuRez_Menus WHERE Menu = 'Tab_MnuViewSaleDetails'",
         "menu row MnuViewSaleDetails: tabs [], those of the Sale details (MnuSaleDetails) are [Items|cmdListEdit|"},
        {"INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command, Params) VALUES ('TabPlanted', 'Tab_MnuCustFind', 5, "
         "'Planted', 'cmdListEdit', 'get (Sale) @(Customer=?), ()')",
         "menu row MnuCustFind: tabs [Planted|cmdListEdit|"},
    };
    for (const Case& c : cases) {
        const QString path = copy({QString::fromUtf8(c.statement)});
        QStringList problems = ruleClassProblems(path) + commandProblems(path) + namedRowProblems(path) + departmentProblems(path) +
                               detailsTabProblems(path);
        ASSERT_EQ(problems.size(), 1) << c.statement << "\n" << problems.join('\n').toStdString();
        EXPECT_TRUE(problems[0].startsWith(QString::fromUtf8(c.problem))) << problems[0].toStdString();
    }
}

// A rule row whose class cannot be created fails the whole dictionary load: the failure is reported, and
// with no rules loaded not even the menus can be read, so the database cannot be worked with.
TEST_P(ShippedFaults, ARuleClassTheRegistryCannotCreateFailsTheDictionaryLoad)
{
    open(copy({QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, PCLink) VALUES ('Planted', 'Clientbook.QX_QR_NoSuchRule', 0)")}));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QLatin1String("(10201) Cannot create object of class Clientbook.QX_QR_NoSuchRule"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QLatin1String("(15205) Cannot report get (MenuItem) @()"))) << logged.toStdString();
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("The data asked for cannot be reported")))
        << host.messageBox->prompts.join('\n').toStdString();
}

// Parameters that do not parse and an enquiry the rules cannot answer are named with their row.
TEST_P(ShippedFaults, ParametersAndPlansNameTheirRow)
{
    struct Case {
        const char* params;
        const char* problem;
    };
    const Case cases[] = {
        {"get (NoSuchField) @(), ()", "menu row MnuPlanted: parameters of cmdListView do not parse"},
        {"get (Customer_Name @(), ()", "menu row MnuPlanted: parameters of cmdListView do not parse"},
        {"get (Customer_Name, Product_Name, MenuItem) @(), ()", "menu row MnuPlanted: no usable plan"},
    };
    const QString path = copy();
    open(path);
    ASSERT_TRUE(opened());
    ASSERT_EQ(parameterProblems(), QStringList());
    for (const Case& c : cases) {
        run(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem = 'MnuPlanted'"));
        run(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Params) VALUES ('MnuPlanted', 'Menu_None', 1, "
                           "'cmdListView', '%1')")
                .arg(QString::fromUtf8(c.params)));
        const QStringList problems = parameterProblems();
        ASSERT_EQ(problems.size(), 1) << c.params << "\n" << problems.join('\n').toStdString();
        EXPECT_TRUE(problems[0].startsWith(QString::fromUtf8(c.problem))) << problems[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Template, ShippedFaults, ::testing::Values(shipped::kShippedFiles[0]),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// The demonstration database holds at least one row of every kind its windows and rules show.
class ShippedDemoRows : public shipped::ShippedFixture {};

TEST_F(ShippedDemoRows, ThereIsARowOfEveryKindTheWindowsAndRulesShow)
{
    struct Case {
        const char* kind;
        const char* count;  // a statement counting such rows
    };
    const Case cases[] = {
        {"recurring to-do", "SELECT COUNT(*) FROM Communication WHERE Com_Status = 'TO DO' AND Recurrence > 0"},
        {"reminder", "SELECT COUNT(*) FROM Communication WHERE Com_Type = 'REMINDER'"},
        {"plan item", "SELECT COUNT(*) FROM Communication WHERE Com_Plan IS NOT NULL"},
        {"equipment with its next inspection", "SELECT COUNT(*) FROM Equipment WHERE Next_Inspection IS NOT NULL"},
        {"sale of equipment", "SELECT COUNT(*) FROM Sale WHERE Equipment IS NOT NULL AND Next_Inspection IS NOT NULL"},
        {"customer on price level 2", "SELECT COUNT(*) FROM Customer WHERE PriceLevel = 2"},
        {"customer on price level 3", "SELECT COUNT(*) FROM Customer WHERE PriceLevel = 3"},
        {"product with prices 2 and 3", "SELECT COUNT(*) FROM Product WHERE Price2 > 0 AND Price3 > 0"},
        {"planted duplicate", "SELECT COUNT(*) FROM Customer a WHERE EXISTS (SELECT 1 FROM Customer b WHERE "
                              "b.Customer_Name = a.Customer_Name AND b.Customer <> a.Customer)"},
        {"postcode shared within a city", "SELECT COUNT(*) FROM Customer a WHERE EXISTS (SELECT 1 FROM Customer b WHERE "
                                          "b.CPostCode = a.CPostCode AND b.City = a.City AND b.Customer <> a.Customer)"},
        {"mobile number", "SELECT COUNT(*) FROM Customer WHERE Mphone IS NOT NULL"},
        {"fax number", "SELECT COUNT(*) FROM Customer WHERE Fax IS NOT NULL"},
        {"user report", "SELECT COUNT(*) FROM ZuRez_Menus WHERE IsUserReport = 1"},
        {"welcome already shown", "SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName = 'UsedDB' AND ParamValue = 'Yes'"},
    };
    const QString path = copyOf(QStringLiteral("Database/VurAvazeDevu.mdb"), QStringLiteral("demo.mdb"));
    for (const Case& c : cases)
        EXPECT_GT(fileScalar(path, QString::fromUtf8(c.count)).toLong(), 0) << c.kind;
    // The template has none of the demonstration's own rows.
    const QString blank = copyOf(QStringLiteral("Clientbook.dbtmpl"), QStringLiteral("template.mdb"));
    for (const char* sql : {"SELECT COUNT(*) FROM ZuRez_Menus WHERE IsUserReport = 1",
                            "SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName = 'UsedDB'"})
        EXPECT_EQ(fileScalar(blank, QString::fromUtf8(sql)), "0") << sql;
}

}  // namespace
