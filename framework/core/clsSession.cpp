/*
 * Opens and closes the program's database session, whose state lives in the FrameworkState
 * singleton and the data engine's globals rather than in clsSession itself. Opening closes the
 * current session, connects, publishes the database class to the engine, loads the dictionary,
 * checks the user and then runs hooks and AutoExec commands; later steps read what earlier ones
 * published, so their order matters. A failing step ends the opening, is reported or is ignored,
 * depending on how it is wrapped. Closing unloads the windows, then the database, then the
 * engine's globals, and loadUser calls it to undo an opening whose login failed.
 */
#include "framework/core/clsSession.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_SessionEvents.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IMainWindow.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/KGUI_ISessionDialogs.h"
#include "framework/core/SessionHooks.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/db/DB_DataSources.h"
#include "framework/db/clsDatabase.h"
#include "framework/db/modDBParameters.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QFileInfo>
#include <QPointer>

namespace {

const QString kModule = QStringLiteral("modCommands");

bool blank(const QString& text) { return Proc::IsBlank(rt::Variant(text)); }

// The whole text counts, but not its case: "YES" matches "Yes", while "Yes" with a trailing blank
// does not.
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

void processEvents() { rt::HostServices::eventPump().processEvents(); }

void status(const QString& text, bool canCancel = false)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// A step whose failure is reported to the user, after which the opening goes on.
void reporting(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        // This runs inside the handler, so the step's exception is still the current one while
        // ReportError works.
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportError();
    }
}

// ---- The session's calls into the data engine, one narrow function each ------------------------------

// The database class becomes the engine's database service, SQL renderer, open database and kind.
void installInEngine(const std::shared_ptr<clsDatabase>& db)
{
    // Needs a database that is already open, since its handle and type are read here once. The
    // engine then holds the class in two roles, and clearEngine must empty these globals again
    // when the session ends.
    QX_LibGlobals::setDB_Database(db);
    QX_LibGlobals::setQX_GetSQLObj(db);
    QX_LibGlobals::setQX_DB(db->QX_DB());
    QX_LibGlobals::setDB_DatabaseType(db->DatabaseType);
}

// Loads the data dictionary (with the command definitions and the query rules) from the open database.
// The dependencies of an unchanged dictionary come from the user's cache folder.
void loadDictionary()
{
    QX_DependsCache::setFolder(QX_DependsCache::standardFolder());
    QX_Lib::QX_Initialise(QX_LibGlobals::QX_DB(), QStringLiteral("ZuRez_"));
}

// Checks the user against the database and publishes "userId" and "userFilter"; raises on a refusal.
void loadUserInEngine(const QString& userId, const QString& password)
{
    QX_Lib::QX_LoadUser(userId, password);
}

// Users added to the users' list before it wrote their filter have none: they are given the filter of
// a user without restriction before anyone logs in.
void mendUserFiltersInEngine()
{
    QX_Lib::QX_MendUserFilters(QX_LibGlobals::QX_DB());
}

// What the session put into the data engine, let go.
void clearEngine()
{
    const FrameworkState& fs = FrameworkState::instance();
    // Each global has its own step, so a failure in one still leaves the others cleared.
    rt::runIgnoringErrors({
        [] { QX_LibGlobals::setQX_QueryRules(nullptr); },
        [] { QX_LibGlobals::setQX_Rule(nullptr); },
        [] { QX_LibGlobals::setQX_GetSQLObj(nullptr); },
        [] { QX_LibGlobals::setDB_Database(nullptr); },
        [] { KGUI_Interface::instance().setEnquirableFields(nullptr); },
        [] { QX_LibGlobals::setQX_DB(nullptr); },
        [] { QX_LibGlobals::setDB_DatabaseType(QString()); },
        [] { FrameworkState::instance().MyFormList = rt::Collection::create(); },
        [] { QX_LibGlobals::setQX_Commands(rt::Collection::create()); },
        [] { QX_LibGlobals::setQX_CommandObjects(rt::Collection::create()); },
        [] { QX_LibGlobals::setQX_Fields(nullptr); },
        [] { QX_LibGlobals::setDB_Objects(nullptr); },
        [&] {
            // An application library's object installed in front of the framework's is replaced.
            if (fs.TheApplication) {
                // One object fills all three roles. Without a TheApplication the installed objects
                // stay in place.
                QX_LibGlobals::setQX_Application(fs.TheApplication);
                QX_LibGlobals::setQX_CommandHandler(fs.TheApplication);
                QX_LibGlobals::setQX_Convert(fs.TheApplication);
            }
        },
        [] { QX_LibGlobals::setQX_Children(nullptr); },
        [] { QX_LibGlobals::setQX_Parents(nullptr); },
        [] { QX_LibGlobals::setQX_Depends(nullptr); },
        [] { QX_LibGlobals::setQX_Entities(nullptr); },
        [] { QX_LibGlobals::setQX_Categories(nullptr); },
        // The logged-in user goes with the session: no filter of it reaches the next one.
        [] { QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), nullptr); },
        [&] {
            // "userId" goes back to the start-up login name. fs.UserName is left alone, so the
            // next opening begins with the user who logged in last.
            QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"),
                                         KGUI_Application::MakePair(QStringLiteral("userId"), fs.StartUpLoginName));
        },
    });
}

// ---- Steps ------------------------------------------------------------------------------------------

QString chooseDatabaseFile()
{
    const FrameworkState& fs = FrameworkState::instance();
    rt::FileDialogRequest request;
    request.title = QStringLiteral("Select the database file");
    request.filter = QStringLiteral("MS-Access Databases (*.mdb)|*.mdb");
    request.fileName = QStringLiteral("*.mdb");
    const auto current = fs.TheDatabase;
    // A connect string starting with ";DATABASE=" means a file database is open, and the dialog
    // starts in its folder: C:/Work/Orders.mdb gives C:/Work. In other cases it starts in the Data
    // folder beside the program's own folder.
    if (current && current->Connect_String.startsWith(QLatin1String(";DATABASE="), Qt::CaseInsensitive))
        request.initialDir =
            QFileInfo(current->OpenedDatabase() ? current->OpenedDatabase()->Name() : current->DatabaseName).path();
    else
        request.initialDir = fs.AppPath + QStringLiteral("/../Data");
    // An empty list means the user cancelled. OpenSession asks for the name before it closes
    // anything, so the raise leaves the current session open.
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty())
        rt::raise(rt::errDialogCancel, kModule + QStringLiteral("::OpenSession"), QStringLiteral("Cancel was selected."));
    return chosen.first();
}

// The enquirable fields of the interface object: the category "Enquirable" when there is one, else
// every visible field with attributes (only those marked enquirable once the first field with
// attributes carries the mark). Without categories the list is left as it is.
void settleEnquirableFields()
{
    const QX_RelatedPtr categories = QX_LibGlobals::QX_Categories();
    if (!categories)
        return;
    KGUI_Interface& gui = KGUI_Interface::instance();
    if (const QX_FieldsPtr enquirable = categories->item(QStringLiteral("Enquirable"))) {
        gui.setEnquirableFields(enquirable);
        return;
    }
    const QX_FieldsPtr list = QX_Fields::create();
    const QX_FieldsPtr all = QX_LibGlobals::QX_Fields();
    // Only the first field that has attributes decides the mode. If it lacks "Enquirable", every
    // visible field with attributes is listed, even when a later field carries a mark of 0; if it
    // has the entry, each field must carry a non-zero mark of its own.
    bool attributeMode = false;
    if (all)
        for (const QX_FieldPtr& field : *all)
            if (field && field->attributes()) {
                attributeMode = field->attributes()->Exists(QStringLiteral("Enquirable"));
                break;
            }
    if (all)
        for (const QX_FieldPtr& field : *all) {
            if (!field || !field->Visible() || !field->attributes())
                continue;
            if (attributeMode) {
                const rt::CollectionPtr& attributes = field->attributes();
                if (!attributes->Exists(QStringLiteral("Enquirable")))
                    continue;
                bool marked = false;
                // A mark of -1 or 1 lists the field; 0 or null leaves it out. A mark that cannot
                // be read as a number raises inside tryRun, so marked stays false and the field is
                // skipped.
                rt::tryRun([&] {
                    const rt::Variant mark = attributes->Item(rt::Variant(QStringLiteral("Enquirable")));
                    marked = !mark.isNull() && mark.toDouble() != 0;
                });
                if (!marked)
                    continue;
            }
            list->Add(field, field->Name());
        }
    gui.setEnquirableFields(list);
}

// Makes sure the engine knows a "LoadQuery" command with one parameter, "Description". It runs
// after the dictionary is loaded, and a command already present under that name is kept.
void defineLoadQuery()
{
    rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    if (!commands) {
        commands = rt::Collection::create();
        QX_LibGlobals::setQX_Commands(commands);
    }
    const auto definition = QX_Command::create();
    definition->Name = QStringLiteral("LoadQuery");
    definition->ParmTypes->Add(rt::Variant(QStringLiteral("Description")), QStringLiteral("Description"));
    if (!commands->Exists(definition->Name))
        commands->Add(rt::Variant(rt::ObjectPtr(definition)), definition->Name);
}

// A column of the current row of a record set read by member name: the data member's value.
rt::Variant columnValue(const rt::ObjectPtr& fields, const QString& column)
{
    const rt::Variant item = fields->item(rt::Variant(column));
    // Some record sets hand back the plain value, which needs no unwrapping; objects are tried
    // from the most specific kind to the default value.
    if (!item.isObject())
        return item;
    const rt::ObjectPtr member = item.toObject();
    // The engine's data member is read as it is; any other object through its "Value" member.
    if (const auto dataMember = std::dynamic_pointer_cast<QX_DataMember>(member))
        return dataMember->Value();
    if (rt::HasMember(member, QStringLiteral("Value")))
        return rt::CallByName(member, QStringLiteral("Value"), rt::CallType::Get);
    return member->defaultValue();
}

}  // namespace

// ---- Opening ---------------------------------------------------------------------------------------

void clsSession::OpenSession(const QString& databaseName)
{
    // The name may be a full connect string with a password, so it is masked before it reaches the
    // trace. The tracer must live until the method ends, because its destructor takes the entry
    // off the call stack.
    auto tracer = clsTracer::Enter(kModule, QStringLiteral("OpenSession"), dao::ConnectString::mask(databaseName));
    FrameworkState& fs = FrameworkState::instance();

    QString name = databaseName;
    if (blank(name)) {
        name = chooseDatabaseFile();
        status(QStringLiteral("Opening database ") + name);
    }

    // The old session is closed only once a name is settled, because chooseDatabaseFile looks at
    // the open database and may be cancelled. From here on a failure leaves the user without the
    // previous session.
    CloseSession();
    fs.QXVersion = 0;

    status(QStringLiteral("Opening database"));
    const auto database = clsDatabase::create();
    database->OpenDatabase(name);
    // Published only after OpenDatabase has succeeded. If connecting raises, TheDatabase stays
    // empty as CloseSession left it, and nothing is installed in the engine.
    fs.TheDatabase = database;
    installInEngine(database);

    SessionHooks::instance().CheckUpdates();

    reporting([] { loadDictionary(); });
    reporting([] { status(QStringLiteral("Checking database settings ...")); });
    // A missing, blank or unreadable version leaves QXVersion at the 0 set above.
    rt::tryRun([&] {
        const QString version = modDBParameters::GetParameter(QStringLiteral("QXVersion"));
        if (!blank(version))
            fs.QXVersion = rt::Variant(version).toLong();
    });
    reporting([] { SessionHooks::instance().ClearFieldListCache(); });
    reporting([] { settleEnquirableFields(); });
    // The engine gets the handle the database class holds now, after the update and dictionary
    // steps, because loadUser works through the engine's handle next.
    reporting([&] { QX_LibGlobals::setQX_DB(fs.TheDatabase ? fs.TheDatabase->QX_DB() : nullptr); });

    // Not wrapped in reporting: a refused or cancelled login must end the opening. It stands
    // before the menus and the AutoExec rows, so neither is reached without it.
    loadUser();

    reporting([] { SessionHooks::instance().BuildMenus(); });
    // The application libraries put their own objects in front again for this database.
    reporting([] { QX_SessionEvents::RaiseDatabaseOpened(); });
    reporting([] { Commands::create()->Form_Add(QStringLiteral("frmDetails")); });
    reporting([&] {
        fs.StdFontName = QStringLiteral("Arial");
        fs.StdFontSize = 8;
    });
    reporting([] { defineLoadQuery(); });
    reporting([&] {
        const QString logging = modDBParameters::GetParameter(QStringLiteral("LogEnquiries"));
        // Four spellings switch logging on, in either case: "yes" and "T" do, while "1" or a
        // missing parameter leaves it off.
        fs.LogEnquiriesOn = same(logging, "Yes") || same(logging, "Y") || same(logging, "True") || same(logging, "T");
        Proc::WriteLog(QStringLiteral("Enquiry logging is ") +
                       (fs.LogEnquiriesOn ? QStringLiteral("ON") : QStringLiteral("OFF")));
    });

    rt::runIgnoringErrors({
        [] { QX_Lib2::setTranslateLanguage(modDBParameters::GetParameter(QStringLiteral("Language"))); },
        [] {
            const QString company = modDBParameters::GetParameter(QStringLiteral("CompanyName"));
            QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CompanyName"),
                                         KGUI_Application::MakePair(QStringLiteral("CompanyName"), company));
        },
    });

    if (fs.TheDatabase) {
        rt::runIgnoringErrors({
            [] { SessionHooks::instance().GetFileRefArea(); },
            // The tables of the previous database go; each of this one's loads when first used, so
            // that the first window does not wait for tables it does not show.
            [] { SessionHooks::instance().ResetCodeTables(); },
        });
    }

    // Runs late because the commands may rely on the menus, parameters and code tables prepared
    // above.
    runAutoExecRows();

    rt::tryRun([] { status(QString()); });
    // This also sets fs.DatabaseOpen, which CloseSession had turned off through the same method,
    // so within this opening the flag turns true only at the end.
    SetMainCaption();
}

// Chooses the kind of login from the "SecureDatabase" parameter and returns normally only when the
// opening may go on. An error that leaves the inner part closes the session and is passed on to
// OpenSession's caller.
void clsSession::loadUser()
{
    FrameworkState& fs = FrameworkState::instance();
    // A session whose user was not checked is closed again: it must not stay open without its filter.
    try {
        mendUserFiltersInEngine();
        const QString secure = modDBParameters::GetParameter(QStringLiteral("SecureDatabase"));
        // Without the parameter the current user name is checked with an empty password and no
        // dialog appears. A refusal here is not retried: it goes straight to the outer handler.
        if (blank(secure)) {
            loadUserInEngine(fs.UserName, QString());
            return;
        }
        // With "No" the engine is not asked to load a user, and "userId" and "userFilter" stay as
        // they are. Values other than blank and "No" lead to the dialog.
        if (same(secure, "No"))
            return;
        const auto dialogs = KGUI_ISessionDialogs::Current();
        // Both texts are declared outside the loop, so after a refused attempt the dialog is
        // handed the last entries again.
        QString userName = fs.UserName;
        QString password;
        for (;;) {
            if (!dialogs->Login(userName, password))
                rt::raise(18500, kModule + QStringLiteral("::OpenSession"), QStringLiteral("Login cancelled"));
            processEvents();
            status(QStringLiteral("Loading user data"));
            try {
                loadUserInEngine(userName, password);
                // Stored only once the engine has accepted the user, so a mistyped name never
                // reaches the caption or the next opening.
                fs.UserName = userName;
                return;
            } catch (const rt::RuntimeError& e) {
                // A cancellation inside the engine ends the login. Other runtime errors, such as a
                // wrong password, are reported and the dialog comes back.
                if (e.number() == rt::errCancelled)
                    throw;
                if (const auto app = QX_LibGlobals::QX_Application())
                    app->ReportError();
            }
        }
    } catch (...) {
        // Errors of the clean-up are swallowed, so that the throw below passes on the original
        // login error.
        rt::tryRun([&] { CloseSession(); });
        throw;
    }
}

// Walks the record set stored in the global "MenuRecordSet" and executes the command of each row
// whose "Menu" column is "AutoExec". A failing row or command is skipped silently and the walk
// continues; without a record set nothing happens.
void clsSession::runAutoExecRows()
{
    const rt::ObjectPtr rows = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet"));
    if (!rows)
        return;
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    // The engine's record set is walked through its own interface; any other object by name.
    const auto typed = std::dynamic_pointer_cast<QX_IRecordset>(rows);
    auto get = [&](const char* member) { return rt::CallByName(rows, QLatin1String(member), rt::CallType::Get); };
    auto call = [&](const char* member) { rt::CallByName(rows, QLatin1String(member)); };
    if (!rt::tryRun([&] { typed ? typed->MoveFirst() : call("MoveFirst"); }))
        return;
    for (;;) {
        // Starts as true, so that a record set whose end test fails stops the loop instead of
        // running it for ever.
        bool atEnd = true;
        rt::tryRun([&] { atEnd = typed ? typed->Eof() : get("EOF").toBool(); });
        if (atEnd)
            break;
        rt::tryRun([&] {
            const rt::ObjectPtr fields = typed ? rt::ObjectPtr(typed->Fields()) : get("Fields").toObject();
            if (!fields || !same(columnValue(fields, QStringLiteral("Menu")).toString(), "AutoExec") || !handler)
                return;
            const QString command = columnValue(fields, QStringLiteral("Command")).toString();
            const QString params = columnValue(fields, QStringLiteral("params")).toString();
            // The command may move the cursor of this same record set. If the row at position 4
            // runs a command that leaves the cursor at 9, setting it back to 4 makes MoveNext
            // continue with 5. The inner tryRun lets the position be restored even when the
            // command fails.
            const rt::Variant position = typed ? rt::Variant(std::int32_t(typed->AbsolutePosition())) : get("AbsolutePosition");
            rt::tryRun([&] { handler->Execute(command, params); });
            if (typed)
                typed->setAbsolutePosition(position.toLong());
            else
                rt::CallByName(rows, QStringLiteral("AbsolutePosition"), rt::CallType::Let, {position});
        });
        if (!rt::tryRun([&] { typed ? typed->MoveNext() : call("MoveNext"); }))
            break;
    }
}

// ---- Closing ---------------------------------------------------------------------------------------

void clsSession::CloseSession()
{
    // The order below is fixed by who uses what: windows show data, so they go before the job list
    // and the database, and the engine's globals are emptied once the database is closed. It may
    // be called with no session open, as OpenSession does at start-up.
    FrameworkState& fs = FrameworkState::instance();
    KGUI_Interface& gui = KGUI_Interface::instance();
    rt::tryRun([] { status(QString(), false); });

    // An upper limit, so that a window refusing to close cannot hold the loop for ever. With 4
    // listed windows and 2 child forms there are at most 9 rounds; the loop leaves earlier when no
    // candidate is found.
    int rounds = 3;
    rt::tryRun([&] { rounds += gui.OpenWindows()->Count(); });
    // Windows of the application libraries are not in the open-window list; each has its round too.
    rt::tryRun([&] {
        if (const auto extras = std::dynamic_pointer_cast<KGUI_IMainWindow>(gui.MainWindow()))
            rounds += int(extras->ChildForms().size());
    });
    // Each window is unloaded once (known by its toolkit object: a window may be given a new handle each
    // time it is asked for); no window may outlive the database it shows.
    QList<QPointer<QObject>> unloaded;
    // A QPointer turns null when its object is destroyed, so a new window at the same address is
    // not mistaken for an old one. A window without a toolkit object never counts as unloaded.
    auto wasUnloaded = [&](const KGUI_WindowPtr& window) { return window && window->qObject() && unloaded.contains(window->qObject()); };
    for (int i = 0; i < rounds; ++i) {
        KGUI_WindowPtr child;
        rt::tryRun([&] {
            const KGUI_WindowPtr main = gui.MainWindow();
            child = main ? main->ActiveForm() : nullptr;
            if (wasUnloaded(child))
                child = nullptr;
            // With no active child left (the others minimised, or the focus in a dialog) the others go
            // all the same.
            if (const auto extras = std::dynamic_pointer_cast<KGUI_IMainWindow>(main); !child && extras)
                for (const KGUI_WindowPtr& form : extras->ChildForms())
                    if (!child && !wasUnloaded(form))
                        child = form;
        });
        if (!child)
            break;
        // Noted before the unload, while the toolkit object surely exists. A window that stays
        // open after its turn is then passed over in favour of the next one.
        unloaded << child->qObject();
        rt::runIgnoringErrors({
            [&] { Proc::WriteLog(QStringLiteral("Unloading ") + child->Name()); },
            [] { processEvents(); },
            [&] { child->Unload(); },
            [] { processEvents(); },
        });
    }
    rt::tryRun([&] {
        // The list leaves the shared state before it is unloaded, so code running during Unload no
        // longer finds it there.
        if (const auto jobs = std::move(fs.JobList)) {
            fs.JobList.reset();
            jobs->Unload();
        }
    });

    // The database goes first, so that nothing it holds outlives the session.
    rt::tryRun([&] {
        // TheDatabase is emptied even when Close fails, because the pointer is taken out first.
        // The local copy keeps the object alive for the call.
        const auto database = std::move(fs.TheDatabase);
        fs.TheDatabase.reset();
        if (database)
            database->Close();
    });
    clearEngine();

    // The caption step relies on TheDatabase being empty by now: it writes the "no database open"
    // text and turns DatabaseOpen off.
    rt::runIgnoringErrors({
        [&] { SetMainCaption(); },
        [] {
            if (const auto menus = KGUI_IMenus::Current())
                menus->ResetMenus();
        },
        [] { modDBParameters::ResetParameters(); },
        [] { QX_LibGlobals::setOP_FunctionList(rt::Collection::create()); },
        [&] {
            fs.StdFontName = QStringLiteral("Arial");
            fs.StdFontSize = 9;
        },
        [&] {
            fs.QXVersion = 0;
            fs.LogEnquiriesOn = false;
        },
    });
}

// ---- Caption, chooser and database services --------------------------------------------------------

QString clsSession::CaptionPart(const QString& databaseName)
{
    QString part = databaseName;
    // "ODBC;DSN=Sales;UID=ann" is first cut to "DSN=Sales;UID=ann" and then, at the semicolon, to
    // "DSN=Sales". ";DATABASE=C:/Work/Orders.mdb" loses only its leading semicolon. A text with
    // neither key, such as a plain file path, is kept from its start.
    qsizetype at = part.indexOf(QLatin1String("DATABASE="), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = part.indexOf(QLatin1String("DSN="), 0, Qt::CaseInsensitive);
    if (at >= 0)
        part = part.mid(at);
    const qsizetype semicolon = part.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        part = part.left(semicolon);
    // Matters for text without semicolons: "DSN=Sales UID=ann" would otherwise show the user's
    // login name.
    const qsizetype uid = part.indexOf(QLatin1String("uid"), 0, Qt::CaseInsensitive);
    if (uid >= 0)
        part = part.left(uid);
    return dao::ConnectString::mask(part);
}

// Keeps fs.DatabaseOpen in step with TheDatabase, even when there is no main window to caption.
// Call it after either the database or the user name has changed.
void clsSession::SetMainCaption()
{
    FrameworkState& fs = FrameworkState::instance();
    QString caption;
    if (fs.TheDatabase) {
        caption = fs.AppTitle + QStringLiteral(" - ") + CaptionPart(fs.TheDatabase->DatabaseName) +
                  QStringLiteral(" for ") + fs.UserName;
        fs.DatabaseOpen = true;
    } else {
        caption = fs.AppTitle + QStringLiteral(" - no database open for ") + fs.UserName;
        fs.DatabaseOpen = false;
    }
    if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
        main->setCaption(caption);
}

// Returns the connect text for the chosen source, not its bare name. An empty choice counts as
// cancelling.
QString clsSession::PromptODBCConnect()
{
    QStringList names;
    for (const DB_DataSources::Source& source : DB_DataSources::List())
        names << source.name;
    const QString chosen = KGUI_ISessionDialogs::Current()->ChooseDataSource(names);
    if (chosen.isEmpty())
        rt::raise(rt::errCancelled, kModule + QStringLiteral("::PromptODBCConnect"), QStringLiteral("Connection cancelled"));
    return DB_DataSources::ConnectText(chosen);
}

// Empty when no session is open; unlike ReconnectDatabase and SelectRows it does not raise.
QString clsSession::DatabaseName()
{
    const auto database = FrameworkState::instance().TheDatabase;
    return database ? database->DatabaseName : QString();
}

// Reopens the connection only: dictionary, user, menus and windows stay as they are. The engine
// has its own reference to the open database, so it must be given the handle held after reopening.
void clsSession::ReconnectDatabase()
{
    const auto database = FrameworkState::instance().TheDatabase;
    if (!database)
        rt::raise(18100, kModule + QStringLiteral("::ReconnectDatabase"), QStringLiteral("No database open"));
    database->OpenDatabase(database->DatabaseName);
    QX_LibGlobals::setQX_DB(database->QX_DB());
}

rt::Variant clsSession::GetParameter(const QString& name)
{
    return rt::Variant(modDBParameters::GetParameter(name));
}

void clsSession::BuildFieldsList(const QString&)
{
    rt::raise(rt::errNoSuchMember, QStringLiteral("clsDatabase::BuildFieldsList"));
}

void clsSession::BuildFieldsLists()
{
    rt::raise(rt::errNoSuchMember, QStringLiteral("clsDatabase::BuildFieldsLists1"));
}

// Reads the whole result into memory, one collection per row keyed by column name, so the rows
// stay usable after the record set is closed. A query without rows gives an empty vector.
QVector<rt::CollectionPtr> clsSession::SelectRows(const QString& sql)
{
    const auto database = FrameworkState::instance().TheDatabase;
    const auto work = database ? database->QX_DB() : nullptr;
    // Covers both a missing session and a database class that has no open database.
    if (!work)
        rt::raise(18100, QStringLiteral("clsDatabase::SelectRecords"), QStringLiteral("No database open"));
    QVector<rt::CollectionPtr> rows;
    const auto rs = work->OpenRecordset(sql, dao::dbOpenSnapshot);
    const int columns = rs->Fields()->Count();
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << rs->Fields(i)->Name();
    for (; !rs->Eof(); rs->MoveNext()) {
        auto row = rt::Collection::create();
        // Keys must be unique within a row. When two columns share a name the first one wins:
        // columns ID, Name, ID give a row of two entries.
        for (int i = 0; i < columns; ++i)
            if (!row->Exists(names[i]))
                row->Add(rs->value(i), names[i]);
        rows.push_back(row);
    }
    rs->Close();
    return rows;
}
