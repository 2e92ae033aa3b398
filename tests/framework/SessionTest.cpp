// The database session, headless, on a copy of the shipped demonstration database: connecting, the
// dictionary with its command definitions and query rules, the login with and without
// "SecureDatabase", the session parameters, the AutoExec rows run through the command road, and a
// close that leaves nothing behind.
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Expressions.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/RoadFakes.h"
#include "framework/core/Commands.h"
#include "framework/core/KGUI_ISessionDialogs.h"
#include "framework/core/SessionHooks.h"
#include "framework/core/clsSession.h"
#include "framework/db/clsDatabase.h"
#include "framework/db/modDBParameters.h"
#include <QCoreApplication>
#include <QQueue>
#include <optional>

using dbtest::raisedBy;

namespace {

// The query-rule class the test database names in its rules table.
class SessionTestRule : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return name; }
    void setName(const QString& v) override { name = v; }
    // Turns down whatever query it is asked about: no rewritten description, QX_CANNOT_DO and the
    // highest cost. The rule can therefore be loaded from the rules table without affecting a
    // result, and TranslateQuery has nothing to translate and returns null.
    void AssessQuery(const OP_DescriptionPtr&, OP_DescriptionPtr& descOut, std::int32_t& quality, std::int32_t& cost) override
    {
        descOut = nullptr;
        quality = QX_CANNOT_DO;
        cost = QX_COST_MAX;
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return nullptr; }
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    QString className() const override { return QStringLiteral("SessionTestRule"); }
    QString name;
};

// The menu rows as the menus publish them: a record set read by member name.
class MenuRows : public rt::Object {
public:
    explicit MenuRows(QVector<rt::CollectionPtr> rows) : rows(std::move(rows)) {}
    QVector<rt::CollectionPtr> rows;
    int position = 0;  // 0-based; rows.size() is the end
    QString className() const override { return QStringLiteral("QX_RSEdit"); }
    // The table is built on the first call and then shared by all MenuRows objects, so its entries
    // capture nothing and work on the instance passed in as r.
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            using R = MenuRows;
            t.method<R>("MoveFirst", [](R& r, rt::Args&) {
                r.position = 0;
                return rt::Variant();
            });
            t.method<R>("MoveNext", [](R& r, rt::Args&) {
                // Stops at rows.size(). With two rows the position runs 0, 1, 2 and then stays at
                // 2, where EOF is true; an empty set is at EOF from the start.
                r.position = std::min<int>(r.position + 1, r.rows.size());
                return rt::Variant();
            });
            t.property<R>("EOF", [](R& r) { return rt::Variant(r.position >= r.rows.size()); });
            // Callers count from 1 while position counts from 0: position 0 reads as 1, and
            // writing 3 stores 2.
            t.property<R>("AbsolutePosition", [](R& r) { return rt::Variant(r.position + 1); },
                          [](R& r, const rt::Variant& v) { r.position = int(v.toLong()) - 1; });
            // QVector::value gives a null pointer for a position outside the rows, so reading
            // Fields at EOF yields a null object instead of an out-of-range access.
            t.property<R>("Fields", [](R& r) { return rt::Variant(rt::ObjectPtr(r.rows.value(r.position))); });
            return t;
        }();
        return &table;
    }
};

// Menus reduced to the record set they publish. Both methods write to the journal, which lets a
// test check their order against the AutoExec command, and both set the global "MenuRecordSet":
// one clears it, the other fills it from the menu table.
class SessionMenus : public KGUI_IMenus {
public:
    void ResetMenus() override
    {
        note("ResetMenus");
        QX_LibGlobals2::QX_SetGlobal("MenuRecordSet", nullptr);
    }
    void LoadMenuRecordSet() override
    {
        note("LoadMenuRecordSet");
        // Goes through the installed session, so the fixture must have installed one and its
        // database must already be open when the menus are loaded.
        const auto rows = KGUI_ISession::Current()->SelectRows("SELECT * FROM ZuRez_Menus ORDER BY Menu, Seq_No");
        QX_LibGlobals2::QX_SetGlobal("MenuRecordSet", std::make_shared<MenuRows>(rows));
    }
};

// The login dialog: scripted answers (nothing = Cancel); records the name it was preset with.
class ScriptedDialogs : public KGUI_ISessionDialogs {
public:
    // Answers are used up in order, one for each Login call. An entry without a value means
    // Cancel, and so does an empty queue, so a test that scripts too few answers ends in a
    // cancelled login instead of being asked for ever.
    QQueue<std::optional<std::pair<QString, QString>>> logins;
    QStringList presets;
    QString source;
    QStringList offered;
    bool Login(QString& userName, QString& password) override
    {
        // Noted before the answer is applied, because userName is both input and output: it
        // arrives with the preset name and leaves with the typed one. On Cancel both arguments
        // stay as they came.
        presets << userName;
        const auto next = logins.isEmpty() ? std::nullopt : logins.dequeue();
        if (!next)
            return false;
        userName = next->first;
        password = next->second;
        return true;
    }
    // Keeps the names it was offered for the test to check and answers with the scripted source;
    // an empty source stands for Cancel.
    QString ChooseDataSource(const QStringList& names) override
    {
        offered = names;
        return source;
    }
};

// Reads a global that holds a name and value pair. The text "<missing>" tells a global that is
// absent, or is no pair, from a pair whose value is empty.
QString pairValue(const char* name)
{
    auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QLatin1String(name)));
    return pair ? pair->Value().toString() : QStringLiteral("<missing>");
}

// Gives each test its own altered copy of the demonstration database and a session that is
// installed but not yet open. A test first changes the file through change or secure, then opens
// the session itself. TearDown closes the session and puts back the process-wide state that the
// next test would otherwise inherit.
class SessionTest : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // SetUp runs for each test but the component registry lasts as long as the process, so the
        // class is registered only the first time.
        static bool registered = false;
        if (!registered) {
            registered = true;
            rt::ComponentRegistry::instance().registerClass("Orvo2.SessionTestRule",
                                                            [] { return rt::ObjectPtr(std::make_shared<SessionTestRule>()); });
        }
        const QString demo = QCoreApplication::applicationDirPath() + "/Database/VurAvazeDevu.mdb";
        ASSERT_TRUE(QFile::exists(demo)) << "build the target shipped_databases first";
        path = dir.filePath("demo.mdb");
        // QFile::copy does not overwrite, so dir must not hold a demo.mdb yet.
        ASSERT_TRUE(QFile::copy(demo, path));
        // The demo's own query-rule classes and database objects belong to other parts; the test
        // keeps its dictionary, commands, categories, menus and parameters.
        change({"UPDATE ZuRez_QueryRules SET Class = 'SessionTestRule'", "DELETE FROM ZuRez_DBObjects",
                "INSERT INTO ZuRez_DBObjects (dbObject, Class) VALUES ('ZuRez_Users', 'Table')",
                "INSERT INTO ZuRez_Users (UserId, Password, UserFilter) VALUES ('ann', 'Secret1', '()')"});

        FrameworkState& fs = FrameworkState::instance();
        // The tests count on this name: it is the first preset of the login dialog and the "for
        // joe" in the window caption, and it is back in "userId" after the close.
        fs.UserName = "joe";
        fs.StartUpLoginName = "joe";
        main = std::make_shared<FakeWindow>();
        KGUI_Interface::instance().setMainWindow(main);
        session = std::make_shared<clsSession>();
        // The session and the fakes it talks to are installed before a test calls OpenSession,
        // since opening already asks for the login, loads the menus and runs the AutoExec command.
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<SessionMenus>());
        KGUI_ICommandRunner::Install(std::make_shared<FakeRunner>());
        KGUI_ISessionDialogs::Install(dialogs);
        modDBParameters::ResetParameters();
        // Closing a session leaves an empty function list behind, so the list in place beforehand
        // is kept here for TearDown to put back.
        savedFunctions = QX_LibGlobals::OP_FunctionList();
    }
    void TearDown() override
    {
        // Also runs after tests that closed the session themselves or whose opening failed; the
        // clean-up below has to follow in those cases too.
        rt::tryRun([&] { session->CloseSession(); });
        KGUI_ISessionDialogs::Install(nullptr);
        // Must come after the close, which would otherwise empty the list again.
        QX_LibGlobals::setOP_FunctionList(savedFunctions);
        modDBParameters::ResetParameters();
        DatabaseFixture::TearDown();
    }
    // Runs the statements over a connection of its own and closes it again. The tests call this
    // only while the session is closed, so the next OpenSession reads the changed tables.
    void change(const QStringList& statements) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        for (const QString& sql : statements)
            db->Execute(sql);
        db->Close();
    }
    // Sets the parameter that decides whether opening asks for a login. The value is placed
    // between the quotes as it stands, so it must contain no single quote. UPDATE adds no row: the
    // copy must already have one for "SecureDatabase".
    void secure(const QString& value) const
    {
        change({"UPDATE ZuRez_Parameters SET ParamValue = '" + value + "' WHERE ParamName = 'SecureDatabase'"});
    }

    QString path;
    std::shared_ptr<FakeWindow> main;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    rt::CollectionPtr savedFunctions;
};

// Checks the same global state twice: filled after OpenSession, and empty or back at its defaults
// after CloseSession. Something new that opening sets up belongs in both halves.
TEST_F(SessionTest, OpensTheDemoDatabaseAndClosesWithoutATrace)
{
    session->OpenSession(path);
    const FrameworkState& fs = FrameworkState::instance();
    EXPECT_EQ(host.messageBox->prompts, QStringList());  // nothing went wrong on the way

    // The database class, installed in the data engine.
    const auto database = fs.TheDatabase;
    ASSERT_TRUE(database);
    EXPECT_EQ(database->DatabaseType, "ACCESS");
    EXPECT_EQ(QX_LibGlobals::QX_DB(), database->QX_DB());
    EXPECT_EQ(QX_LibGlobals::DB_Database(), database);
    EXPECT_EQ(QX_LibGlobals::QX_GetSQLObj(), database);
    EXPECT_EQ(QX_LibGlobals::DB_DatabaseType(), "ACCESS");
    EXPECT_EQ(workFiles(), QStringList{"Temp001.tmp"});

    // The dictionary with its objects, categories, command definitions and rules.
    ASSERT_TRUE(QX_LibGlobals::QX_Fields());
    // A lower bound, so the test still holds when the demonstration dictionary gains fields.
    EXPECT_GT(QX_LibGlobals::QX_Fields()->Count(), 50);
    ASSERT_TRUE(QX_LibGlobals::DB_Objects());
    EXPECT_TRUE(QX_LibGlobals::DB_Objects()->item("ZuRez_Users"));
    ASSERT_TRUE(QX_LibGlobals::QX_Categories());
    // Compares pointers: the enquirable fields are the category's own collection, not a copy with
    // equal content.
    EXPECT_EQ(KGUI_Interface::instance().EnquirableFields(), QX_LibGlobals::QX_Categories()->item("Enquirable"));
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    ASSERT_TRUE(commands);
    ASSERT_TRUE(commands->Exists("LoadQuery"));
    const auto loadQuery = commands->Item(rt::Variant("LoadQuery")).as<QX_Command>();
    ASSERT_TRUE(loadQuery);
    EXPECT_EQ(loadQuery->ParmTypes->Count(), 1);
    // The collection counts from 1, so this is the first and only parameter type.
    EXPECT_EQ(loadQuery->ParmTypes->Item(rt::Variant(1)).toString(), "Description");
    ASSERT_TRUE(commands->Exists("EnableSecurity"));  // its command object is not among the test's classes
    // A command whose object cannot be created stays in the list but is disabled, which is why
    // Exists above still succeeds.
    EXPECT_FALSE(commands->Item(rt::Variant("EnableSecurity")).as<QX_Command>()->Enabled);
    ASSERT_TRUE(QX_LibGlobals::QX_QueryRules());
    EXPECT_TRUE(QX_LibGlobals::QX_Rule());

    // The session parameters.
    EXPECT_EQ(fs.QXVersion, 20108);
    EXPECT_FALSE(fs.LogEnquiriesOn);
    EXPECT_TRUE(logLines().contains("Enquiry logging is OFF"));
    EXPECT_EQ(pairValue("CompanyName"), "Larkspur & Finch Trading (demonstration)");
    EXPECT_EQ(fs.StdFontName, "Arial");
    EXPECT_EQ(fs.StdFontSize, 8);
    EXPECT_TRUE(Commands::create()->MyFormList()->Exists("frmDetails"));
    EXPECT_EQ(dialogs->presets, QStringList());  // "SecureDatabase" is "No": no login

    // The menus were built before the AutoExec row ran through the command road: the home screen's
    // command, which goes on to the contacts library.
    EXPECT_EQ(Journal(), QStringList({"ResetMenus", "LoadMenuRecordSet", "View_Command ShowSwitchboard "}));
    EXPECT_EQ(main->caption, "Tallybook - " + path + " for joe");
    EXPECT_TRUE(fs.DatabaseOpen);

    session->CloseSession();
    EXPECT_FALSE(fs.TheDatabase);
    // The work file is no longer held: it stays, marked, for the next opening to reuse.
    EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp001.tmp-kept"}));
    EXPECT_FALSE(QX_LibGlobals::QX_DB());
    EXPECT_FALSE(QX_LibGlobals::DB_Database());
    EXPECT_FALSE(QX_LibGlobals::QX_GetSQLObj());
    EXPECT_FALSE(QX_LibGlobals::QX_Fields());
    EXPECT_FALSE(QX_LibGlobals::DB_Objects());
    EXPECT_FALSE(QX_LibGlobals::QX_Categories());
    EXPECT_FALSE(QX_LibGlobals::QX_QueryRules());
    EXPECT_FALSE(QX_LibGlobals::QX_Rule());
    EXPECT_FALSE(KGUI_Interface::instance().EnquirableFields());
    // Unlike the fields and rules above, which become null, the commands, command objects and
    // function list remain as empty collections, so they can be counted without a null check.
    EXPECT_EQ(QX_LibGlobals::QX_Commands()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_CommandObjects()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::OP_FunctionList()->Count(), 0);
    EXPECT_EQ(Commands::create()->MyFormList()->Count(), 0);
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("MenuRecordSet"));
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("userFilter"));
    // The user outlives the database: "userFilter" is gone, but "userId" still names the user.
    EXPECT_EQ(pairValue("userId"), "joe");
    EXPECT_EQ(modDBParameters::GetParameter("QXVersion"), "");
    // Opening had set this to 8 from the database; the close returns it to the default.
    EXPECT_EQ(fs.StdFontSize, 9);
    EXPECT_EQ(fs.QXVersion, 0);
    EXPECT_EQ(main->caption, "Tallybook - no database open for joe");
    EXPECT_FALSE(fs.DatabaseOpen);
}

// Scripts two rounds. The dialog opens with "joe" and gets "Ann" with a wrong password, which
// brings the message; it then opens with "Ann" and gets "ann" with the right one, which ends the
// loop.
TEST_F(SessionTest, TheLoginDialogComesBackUntilTheUserIsAccepted)
{
    secure("Yes");
    dialogs->logins.enqueue(std::pair<QString, QString>{"Ann", "wrong"});
    dialogs->logins.enqueue(std::pair<QString, QString>{"ann", "Secret1"});
    session->OpenSession(path);

    EXPECT_EQ(dialogs->presets, QStringList({"joe", "Ann"}));  // the typed name is shown again
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Incorrect password"});
    const FrameworkState& fs = FrameworkState::instance();
    EXPECT_EQ(fs.UserName, "ann");
    EXPECT_EQ(pairValue("userId"), "ann");
    const auto filter = std::dynamic_pointer_cast<OP_Expressions>(QX_LibGlobals2::QX_GetGlobal("userFilter"));
    ASSERT_TRUE(filter);
    // The user's row holds the filter "()", which is read as a list without items. The global
    // therefore exists but restricts nothing.
    EXPECT_EQ(filter->Count(), 0);
    EXPECT_EQ(main->caption, "Tallybook - " + path + " for ann");
    // The clear-text password of the older row was replaced by its hash at the first login.
    const QStringList stored = dbtest::column(fs.TheDatabase->QX_DB(), "SELECT Password FROM ZuRez_Users WHERE UserId = 'ann'");
    // Stops the test here if the row is missing, because first() below may not be called on an
    // empty list.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().startsWith("$")) << stored.first().toStdString();
    EXPECT_FALSE(logText().contains("Secret1"));
}

// Both cases use the same session object and database file, so the second also shows that a failed
// opening leaves the session fit to be opened again.
TEST_F(SessionTest, ARefusedOrCancelledLoginClosesTheSession)
{
    struct Case {
        QString secureDatabase;
        std::optional<std::pair<QString, QString>> login;
        int error;
    };
    const Case cases[] = {
        {"Yes", std::nullopt, 18500},  // Cancel
        {"", std::nullopt, 15442},     // the login name, unknown to the users table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secureDatabase.toStdString());
        secure(c.secureDatabase);
        // Drops parameter values held from before the change, so that the opening sees the setting
        // just written.
        modDBParameters::ResetParameters();
        dialogs->logins.clear();
        dialogs->logins.enqueue(c.login);
        const auto raised = raisedBy([&] { session->OpenSession(path); });
        EXPECT_EQ(raised.number, c.error);
        if (c.error == 18500) {
            EXPECT_EQ(raised.description, "Login cancelled");
        }
        EXPECT_FALSE(FrameworkState::instance().TheDatabase);
        EXPECT_FALSE(QX_LibGlobals::QX_DB());
        EXPECT_FALSE(QX_LibGlobals::QX_Fields());
        EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("userFilter"));
        // The same two names are expected after both cases: the second opening reuses the kept
        // work file of the first instead of adding another.
        EXPECT_EQ(workFiles(), QStringList({"Temp001.tmp", "Temp001.tmp-kept"}));
        // The login comes before the menus, so a refused user never gets as far as loading them.
        EXPECT_FALSE(Journal().contains("LoadMenuRecordSet"));
    }
}

TEST_F(SessionTest, EnquirableFieldsWithoutTheirCategory)
{
    // Without the category every visible field is enquirable.
    change({"DELETE FROM ZuRez_Categories WHERE Category = 'Enquirable'"});
    session->OpenSession(path);
    QX_FieldsPtr enquirable = KGUI_Interface::instance().EnquirableFields();
    ASSERT_TRUE(enquirable);
    int visible = 0;
    // Counts the visible fields from the open dictionary, so no fixed number has to follow the
    // demonstration data. This must happen before CloseSession, which drops the dictionary.
    for (const QX_FieldPtr& field : *QX_LibGlobals::QX_Fields())
        visible += field->Visible() ? 1 : 0;
    EXPECT_EQ(enquirable->Count(), visible);
    session->CloseSession();

    // Once the fields carry the mark, only the marked visible ones.
    change({"ALTER TABLE ZuRez_Fields ADD COLUMN Enquirable SMALLINT", "UPDATE ZuRez_Fields SET Enquirable = 0",
            "UPDATE ZuRez_Fields SET Enquirable = 1 WHERE Field IN ('Company', 'City')"});
    session->OpenSession(path);
    enquirable = KGUI_Interface::instance().EnquirableFields();
    ASSERT_TRUE(enquirable);
    // The UPDATE names Company first, yet City leads here: the order is the collection's own, not
    // that of the statement.
    EXPECT_EQ(enquirable->toString(), "City, Company");
}

TEST_F(SessionTest, CaptionShowsTheDatabaseWithoutSecrets)
{
    // A DSN or DATABASE part is preferred; without one, the text before the first semicolon is
    // shown, so "ODBC;DRIVER={SQL};..." gives "ODBC" and a file name with a semicolon is cut
    // there. A user id inside the chosen part is cut off, which leaves the trailing space of
    // "DSN=Sales ", and a password that is itself the first part is masked.
    const std::pair<const char*, const char*> cases[] = {
        {"ODBC;DSN=Sales;UID=joe", "DSN=Sales"},
        {"/data/Clients;1.mdb", "/data/Clients"},
        {"/data/clients.mdb", "/data/clients.mdb"},
        {"ODBC;DRIVER=x;DATABASE=/srv/a.db;PWD=Zq7", "DATABASE=/srv/a.db"},
        {"ODBC;DSN=Sales uid=joe", "DSN=Sales "},
        {"ODBC;DRIVER={SQL};PWD=Zq7", "ODBC"},
        {"PWD=Zq7", "PWD=***"},
    };
    for (const auto& [name, part] : cases)
        EXPECT_EQ(clsSession::CaptionPart(QLatin1String(name)), QLatin1String(part)) << name;
}

TEST_F(SessionTest, ODBCDataSourcesAreOfferedInPlaceOfTheDriversDialog)
{
    // Without the driver there are no data sources to offer, so the test is skipped instead of
    // failing.
    if (!dbtest::OdbcDriver::available())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    dbtest::OdbcDriver::setDataSources({{"Sales Ledger", dir.filePath("sales.db")}, {"Stock", dir.filePath("stock.db")}});
    dialogs->source = "Sales Ledger";
    EXPECT_EQ(session->PromptODBCConnect(), "ODBC;DSN=Sales Ledger");
    EXPECT_TRUE(dialogs->offered.contains("Stock"));
    // The dialog now answers with an empty name, which PromptODBCConnect must report as a
    // cancelled connection instead of returning a connect string without a source.
    dialogs->source.clear();
    const auto raised = raisedBy([&] { session->PromptODBCConnect(); });
    EXPECT_EQ(raised.number, rt::errCancelled);
    EXPECT_EQ(raised.description, "Connection cancelled");
}

}  // namespace
