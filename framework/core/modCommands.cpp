/*
 * Starts the framework, carries out its named commands and does its idle work, with FrameworkState
 * as the shared memory between the three. Main reads the command string and starts the service
 * timer; StartUp then opens the profile and the first database. Xref_Command looks a command up in
 * a table and passes unknown names to the command runner. Commands that change or end the session
 * are only noted in DelayedCommand, and OnIdle runs them once no traced procedure is active. The
 * idle steps are kept apart by rt::tryRun, so one that fails does not stop those after it.
 */
#include "framework/core/modCommands.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/CommandString.h"
#include "framework/core/DatabaseLayer.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/core/KGUI_IEnquiryFiles.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IMainWindow.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "framework/core/KGUI_IPrint.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/KGUI_ISession.h"
#include "framework/core/SessionHooks.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include "framework/core/KGUI_ITipsWindow.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/OpLibBridge.h"
#include "platform/dao/ConnectString.h"
#include "platform/runtime/Product.h"
#include "platform/runtime/ProgramStarter.h"
#include "platform/runtime/PromptScope.h"
#include "framework/views/KGUI_EditQueryModal.h"
#include "framework/core/TraceStack.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/core/frmService.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <exception>

namespace modCommands {

namespace {

void processEvents()
{
    rt::HostServices::eventPump().processEvents();
}

bool isYes(const QString& value)
{
    return value.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

// The address of LibraryFolder, a function compiled into this library, identifies the file it was
// loaded from. It must stay a function of this library, or the name and folder worked out below
// would be those of another file.
QString libraryFile() { return rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&LibraryFolder)); }

void installNewApplication()
{
    auto app = clsApplication::create();
    FrameworkState::instance().TheApplication = app;
    clsApplication::Install(app);
}

// Call this only from inside a catch block: it throws the current exception again to find its
// type, and a bare throw with no exception in flight ends the program. An exception other than
// rt::RuntimeError gives 0, which matches none of the numbers tested here.
int currentErrorNumber()
{
    try {
        throw;
    } catch (const rt::RuntimeError& e) {
        return e.number();
    } catch (...) {
        return 0;
    }
}

}  // namespace

// Strips the "lib" prefix and everything from the first dot on: "libOrvo2.so.1" becomes
// "Orvo2.so.1", whose first dot is at index 5, and so "Orvo2". When nothing is left, the fixed
// name is returned, so the result is not empty.
QString LibraryName()
{
    QString name = QFileInfo(libraryFile()).fileName();
    if (name.startsWith(QLatin1String("lib")))
        name = name.mid(3);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    return name.isEmpty() ? QStringLiteral("Orvo2") : name;
}

QString LibraryFolder()
{
    QString folder = QFileInfo(libraryFile()).path();
    // The size test keeps the root folder "/" whole. Callers append "/" and a file name to the
    // folder, so it must not end in a slash elsewhere.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void EnsureMain()
{
    FrameworkState& fs = FrameworkState::instance();
    if (fs.MainRan)
        return;
    // Set before Main is called, so that a call to EnsureMain from within Main returns at once. It
    // also stays set when Main raises, and a later EnsureMain does not try again.
    fs.MainRan = true;
    Main();
}

// The application object is installed first, because the later steps may need one to report to.
// The command string comes from the process's command line or, when that is blank, from the
// published CommandString global. With neither, Main returns early: the application object exists,
// but no title, path or service has been set.
void Main()
{
    FrameworkState& fs = FrameworkState::instance();
    fs.MainRan = true;
    installNewApplication();
    // No prompt of the program (message, input box, file or print dialog) waits behind the wait window.
    rt::PromptScope::Set(&KGUI_Dialogs::PutWaitWindowAside);

    QString text = fs.ProcessCommandLine;
    if (Proc::IsBlank(rt::Variant(text))) {
        const rt::ObjectPtr published = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("CommandString"));
        if (!published)
            return;
        text = published->defaultValue().toString();
    }
    KGUI_Interface& gui = KGUI_Interface::instance();
    if (auto main = std::dynamic_pointer_cast<KGUI_Window>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MainScreen"))))
        gui.setMainWindow(main);
    gui.Screen();

    CommandString parsed;
    // The library's own folder is the default, set before the command string is read; apply
    // replaces it only when the string names a path.
    fs.AppPath = LibraryFolder();
    // Copies the parsed values into the shared state. It is called on both outcomes of the reading
    // below, so it must cope with a half-filled CommandString: path, password and user are taken
    // only when present, and otherwise the values already in the state are kept.
    auto apply = [&] {
        fs.AppTitle = parsed.Title;
        rt::Product::setTitle(parsed.Title);
        fs.AppName = parsed.AppName;
        if (parsed.Path)
            fs.AppPath = *parsed.Path;
        if (parsed.Pwd)
            fs.CmdPwd = *parsed.Pwd;
        if (parsed.Uid)
            fs.CmdUid = *parsed.Uid;
        Proc::setApplicationName(fs.AppName);
        Proc::setProgramFolder(fs.AppPath);
        // The three database items are only ever made visible here, when the command string asks
        // for them; without StdFile their visibility is left as it was.
        if (parsed.StdFile)
            if (auto main = gui.MainWindow())
                for (const char* item : {"cmdOpen2Database", "cmdOpenDatabase", "cmdCloseDatabase"})
                    main->setItemVisible(QLatin1String(item), true);
        // The command string stays published for a restart, without the password.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                     KGUI_Application::MakePair(QStringLiteral("CommandString"),
                                                                CommandString::WithoutPassword(text)));
    };
    // A faulty command string still applies the parts read before the fault, so that the title and
    // paths are set by the time the error is reported. The error then goes on to the caller, and
    // the service below is not started.
    try {
        parsed.Read(text);
    } catch (...) {
        apply();
        throw;
    }
    apply();

    // Last of all, because the timer's ticks run OnIdle, which uses the state filled in above.
    fs.Service = std::make_shared<frmService>();
    fs.Service->Load();
}

// Reads the trace filter from the LOGOBJECTS setting, a comma-separated list of classes, each
// optionally followed by its procedures in brackets. For example "clsA, clsB(Load, Save)" gives
// the three names "clsA", "clsB::Load" and "clsB::Save". A syntax error raises 13001 for the list
// itself and 13002 for a list of procedures.
void LoadLogObjects()
{
    TraceStack& ts = TraceStack::instance();
    QStringList names;
    // The filter keeps what was read before a syntax error.
    struct Publish {
        TraceStack& ts;
        QStringList& names;
        // The destructor runs at the normal end and also while a raise unwinds the function. The
        // list is declared before this object and so is still alive at that point; swapping the
        // two declarations would leave a dangling reference.
        ~Publish() { ts.setFilter(names); }
    } publish{ts, names};

    const QString source = QStringLiteral("modCommands::LoadLogObjects");
    const QString incorrect = QStringLiteral("Parameter LogObjects in the .INI file specified incorrectly");
    const QString text = Proc::ReadIni(QStringLiteral("LOGOBJECTS"));
    int pos = 1;
    QString className, procedure;
    for (;;) {
        if (Proc::GetToken(text, pos, className)) {
            if (Proc::MatchWord(text, pos, QStringLiteral("("))) {
                for (;;) {
                    // Tested before a name is read, so an empty pair of brackets is accepted.
                    // "clsA()" then adds nothing to the filter, not even the bare class name, and
                    // "clsA(Load,)" adds only "clsA::Load".
                    if (Proc::MatchWord(text, pos, QStringLiteral(")")))
                        break;
                    if (!Proc::GetToken(text, pos, procedure))
                        rt::raise(13002, source, incorrect + QStringLiteral(": invalid function list for ") + className);
                    names << className + QStringLiteral("::") + procedure;
                    if (Proc::MatchWord(text, pos, QStringLiteral(")")))
                        break;
                    if (!Proc::MatchWord(text, pos, QStringLiteral(",")))
                        rt::raise(13002, source, incorrect + QStringLiteral(": invalid function list for ") + className);
                }
            } else {
                names << className;
            }
        }
        // The loop's only normal way out. It is tested whether or not a name was read, so a blank
        // setting ends here with an empty filter, and only something other than a comma after an
        // entry is an error.
        if (Proc::MatchWord(text, pos, QString()))
            break;
        if (!Proc::MatchWord(text, pos, QStringLiteral(",")))
            rt::raise(13001, source, incorrect);
    }
}

// Starts a second copy of the program with the published command string as one single argument.
// The password is taken out of that text and handed over in the new process's environment instead.
// This function does not end the running program; a caller that wants that closes the session and
// unloads the main window itself, as RunDelayedCommand does.
void Restart()
{
    const FrameworkState& fs = FrameworkState::instance();
    QString text;
    if (const rt::ObjectPtr published = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("CommandString")))
        text = published->defaultValue().toString();
    text = CommandString::WithoutPassword(text);
    QHash<QString, QString> environment;
    if (!fs.CmdPwd.isEmpty())
        environment.insert(QStringLiteral("ORVO_CMDPWD"), fs.CmdPwd);
    QStringList arguments;
    if (!text.trimmed().isEmpty())
        arguments << text;
    ProgramStarter::Current().Start(fs.AppPath + QStringLiteral("/Orvo"), arguments, environment);
}

// A database file named in the user's data folder that is not there yet is the user's own copy of the
// program folder's file at the same place (the demonstration database, the empty profile), made once:
// the build makes the program folder's files again, while the copies the program opens keep what the
// user typed and saved. A copy that cannot be made raises 75 naming the data folder and the cause;
// nothing half made is left to open.
static void makeOwnCopy(const QString& database)
{
    // Text with a semicolon is a connect string, not a file. The slash added to the data folder
    // keeps out a sibling such as "/home/u/data2/x.mdb" when the folder is "/home/u/data". A blank
    // name fails the same test, so callers need not check for one first.
    const QString data = Proc::UserDataFolder();
    if (data.isEmpty() || database.contains(QLatin1Char(';')) || !database.startsWith(data + QLatin1Char('/')) ||
        QFileInfo::exists(database))
        return;
    // Keeps the part after the data folder, with its leading slash. With the data folder
    // "/home/u/data" (12 characters) and the program folder "/opt/orvo", "/home/u/data/Demo.mdb"
    // gives "/Demo.mdb" and so "/opt/orvo/Demo.mdb".
    const QString shipped = FrameworkState::instance().AppPath + database.mid(data.size());
    // With no file to copy from, the function returns without an error; for the start database,
    // openStartDatabase then reports the missing file.
    if (!QFileInfo::exists(shipped))
        return;
    QString why;
    if (!Proc::MakeOwnCopy(shipped, database, &why)) {
        Proc::WriteLog(QStringLiteral("Could not make the own copy ") + database + QStringLiteral(": ") + why);
        rt::raise(75, QStringLiteral("modCommands::StartUp"),
                  QStringLiteral("Could not make your own copy of ") + shipped + QStringLiteral(" in your data folder ") +
                      data + QStringLiteral(": ") + why);
    }
    Proc::WriteLog(QStringLiteral("Made the own copy ") + database + QStringLiteral(" of ") + shipped);
}

// Opens the database the settings name for the start. A file that is not there (moved, removed) or
// that cannot be opened is told naming the setting and the settings file that holds it, so that the
// user knows what to put right.
static void openStartDatabase(KGUI_ISession& session, const QString& database)
{
    const QString source = QStringLiteral("modCommands::StartUp");
    const QString named = QStringLiteral("DATABASE in ") + QDir::toNativeSeparators(Proc::IniFileHolding(QStringLiteral("DATABASE")));
    const QString shown = QDir::toNativeSeparators(database);
    // An ODBC text names a server and has no file to look for, so only file databases are checked
    // for existence before the session tries them.
    const bool server = dao::ConnectString::isOdbcText(database);
    if (!server && !QFileInfo(database).isFile())
        rt::raise(13212, source,
                  QStringLiteral("Could not open database: ") + shown + QStringLiteral("\r\n") +
                      QStringLiteral("The file is not there (moved or removed). %1 names it: name its new place there, or remove the line.")
                          .arg(named));
    try {
        session.OpenSession(database);
    } catch (const rt::RuntimeError& e) {
        // Only 13212, the number also raised above for a missing file, gets the name of the
        // setting added. Other errors pass unchanged, which matters for 18300: StartUp recognises
        // it by its number and restarts the program.
        if (e.number() != 13212)
            throw;
        rt::raise(e.number(), e.source(), e.description() + QStringLiteral("\r\n") + named + QStringLiteral(" names it."));
    }
}

// Returns True only when the whole sequence ran. Errors inside the try blocks are reported to the
// user and give False, while those of LoadLogObjects and OpenProfile, which stand outside them, go
// to the caller. It can run more than once, because "StartUp" is also a command, so it replaces
// the application object and closes an open session before it builds anything new.
bool StartUp()
{
    FrameworkState& fs = FrameworkState::instance();
    KGUI_Interface& gui = KGUI_Interface::instance();
    auto application = [] { return QX_LibGlobals::QX_Application(); };

    processEvents();
    const rt::DateValue now = rt::Now();
    const rt::Locale& locale = rt::Locale::current();
    Proc::WriteLog(QStringLiteral("Starting ") + fs.AppTitle + QStringLiteral(" on ") + locale.formatShortDate(now) +
                   QStringLiteral(" at ") + locale.formatShortTime(now));
    LoadLogObjects();
    installNewApplication();
    // Must follow the installation of the new application object, since the menu handlers are
    // given that object and would otherwise be tied to the one just replaced.
    KGUI_Application::SetMenuHandlers(gui.MainWindow(), fs.TheApplication);

    QString profile = Proc::ReadIni(QStringLiteral("PROFILEDB"));
    if (Proc::IsBlank(rt::Variant(profile)))
        profile = fs.AppPath + QStringLiteral("/Profile.mdb");
    // The user's copy has to be in place before OpenProfile looks for it. If it cannot be made
    // there is no profile to go on with, so the start ends here.
    try {
        makeOwnCopy(profile);
    } catch (...) {
        if (auto app = application())
            app->ReportError();
        return false;
    }
    fs.ProfileDb = DatabaseLayer::Current().OpenProfile(profile);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), fs.ProfileDb);
    QX_Lib2::setTranslateAutoAdd(isYes(Proc::ReadIni(QStringLiteral("TranslateAutoAdd"))));
    fs.LogTraceOn = isYes(Proc::ReadIni(QStringLiteral("LogTrace")));

    bool result = false;
    try {
        if (const auto session = KGUI_ISession::Current())
            session->CloseSession();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CompanyName"), OP_Pair::create());
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppTitle"),
                                     KGUI_Application::MakePair(QStringLiteral("AppTitle"), fs.AppTitle));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppName"),
                                     KGUI_Application::MakePair(QStringLiteral("AppName"), fs.AppName));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppPath"),
                                     KGUI_Application::MakePair(QStringLiteral("AppPath"), fs.AppPath));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("LastFixed"), OP_Expressions::create());
        // A failure to work out the print borders is ignored, so that it does not stop the program
        // from starting.
        rt::tryRun([] {
            if (auto print = KGUI_IPrint::Current())
                print->UpdatePrintBorders();
        });

        processEvents();
        fs.UserName = Proc::GetLoginName();
        fs.StartUpLoginName = fs.UserName;
        KGUI_View::SetMainCaption();
        const KGUI_WindowPtr main = gui.MainWindow();
        if (main)
            main->Show();

        // The parameter window must load without a session: load it once and let it go again.
        auto params = std::dynamic_pointer_cast<KGUI_Window>(
            fs.TheApplication->CreateObject(QStringLiteral("frmSpecifyParams"), nullptr));
        processEvents();
        if (params)
            params->Unload();

        auto userId = OP_Pair::create();
        userId->setValue(fs.StartUpLoginName);
        // Published before the database is opened further down, so the user's identity is already
        // in the globals while the session opens.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), userId);
        auto password = OP_Pair::create();
        password->setValue(QString());
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("password"), password);

        if (const auto menus = KGUI_IMenus::Current())
            menus->ResetMenus();
        const QString database = Proc::ReadIni(QStringLiteral("DATABASE"));
        makeOwnCopy(database);
        if (!Proc::IsBlank(rt::Variant(database)))
            if (const auto session = KGUI_ISession::Current())
                openStartDatabase(*session, database);
        if (auto app = application())
            app->ReportStatus(QString(), false);
        KGUI_View::UpdateStandardMenus();
        if (main)
            main->SetFocus();
        result = true;
    } catch (...) {
        // Error 18300 asks for a restart instead of a report. The message, the restart and the
        // event round each have their own tryRun, so that a message that fails to show does not
        // keep the new program from starting. The result stays False on this path too.
        if (currentErrorNumber() == 18300) {
            rt::tryRun([] { KGUI_Application::ShowMessage(QStringLiteral("The program will now re-start.")); });
            rt::tryRun([] { Restart(); });
            rt::tryRun([] { processEvents(); });
        } else if (auto app = application()) {
            app->ReportError();
        }
    }
    // Reached after success and after failure alike, so a status text left by an interrupted step
    // does not stay on show.
    rt::tryRun([&] {
        if (auto app = application())
            app->ReportStatus(QString(), false);
    });
    return result;
}

// ---- Command road ----------------------------------------------------------------------------------

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString onOff(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

void reportStatus(const QString& text, bool canCancel = false)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// Null when there is no main window, and also when the main window does not offer this interface.
// Callers test for null and then do nothing.
std::shared_ptr<KGUI_IMainWindow> mainWindowExtras()
{
    return std::dynamic_pointer_cast<KGUI_IMainWindow>(KGUI_Interface::instance().MainWindow());
}

// Compares the exact type name, upper and lower case included, with the two parameter windows.
// Both CloseParamScreen and the arranging in OnIdle depend on it, so a new kind of parameter
// window has to be added here. A null form gives False.
bool isParameterWindow(const KGUI_WindowPtr& form)
{
    if (!form)
        return false;
    const QString type = form->TypeName();
    return type == KGUI_IEditQuery::typeName() || type == KGUI_ISpecifyParams::typeName();
}

// The database class of the open session; 18100 without one.
std::shared_ptr<KGUI_ISession> sessionDatabase(const QString& procedure)
{
    const auto session = KGUI_ISession::Current();
    if (!session)
        rt::raise(18100, QStringLiteral("modCommands::") + procedure, QStringLiteral("No database open"));
    return session;
}

// A parameter's value as text: a constant's value, otherwise the expression's text.
QString parameterText(const OP_ExpressionsPtr& params, int index)
{
    // Positions count from 1. One beyond the end gives empty text, so a command may leave out its
    // trailing parameters.
    if (!params || index > params->Count())
        return QString();
    const OP_ExpressionPtr ex = params->item(index);
    if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(ex))
        return constant->Value().toString();
    return OP_Expression::textOf(ex);
}

// A parameter read as an enquiry; an enquiry written as its data alone gets empty clauses.
OP_DescriptionPtr parameterDescription(const OP_ExpressionsPtr& params, int index)
{
    if (!params || index > params->Count() || !params->item(index))
        return nullptr;
    const OP_ExpressionPtr ex = params->item(index);
    if (auto desc = std::dynamic_pointer_cast<OP_Description>(ex))
        return desc;
    // A list contributes its members as the data, and a single expression becomes a list of one. A
    // missing or null parameter has already returned null above.
    const OP_ExpressionsPtr data = std::dynamic_pointer_cast<OP_List>(ex) ? ex->Arguments() : modOPLib::OP_FormExpressions(ex);
    return modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr);
}

// Null, Empty and values that do not convert all give 0: the error of a failed conversion is
// swallowed and n keeps its starting value.
int wholeNumber(const rt::Variant& v)
{
    int n = 0;
    rt::tryRun([&] {
        if (!v.isNull() && !v.isEmpty())
            n = v.toLong();
    });
    return n;
}

// There is room for one waiting command only: a second one stored before the idle routine runs
// replaces the first together with its parameter.
void storeDelayedCommand(const QString& command, const QString& param)
{
    FrameworkState& fs = FrameworkState::instance();
    fs.DelayedCommand = command;
    fs.DelayedParam = param;
}

// The settings are looked up by name in the arguments of the first parameter. Name and size are
// overwritten each time, becoming empty and 0 when they are not given, whereas a character set
// that comes back Empty leaves the earlier one in place.
void setStandardFont(const QString& command, const QString& param)
{
    FrameworkState& fs = FrameworkState::instance();
    const OP_ExpressionsPtr params = OpLibBridge::GetParameters(command, param);
    const OP_ExpressionPtr clause = params->Count() >= 1 ? params->item(1) : nullptr;
    const OP_ExpressionsPtr fixed = clause ? clause->Arguments() : nullptr;
    const rt::Variant name = OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("StdFontName"));
    fs.StdFontName = name.isNull() ? QString() : name.toString();
    fs.StdFontSize = wholeNumber(OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("StdFontSize")));
    const rt::Variant charSet = OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("StdCharSet"));
    if (!charSet.isEmpty())
        fs.StdCharSet = wholeNumber(charSet);
    // A character set of 0 counts as not chosen and is taken from the open session's CharSet
    // parameter. With no session, or when the lookup fails, it stays 0.
    if (fs.StdCharSet == 0)
        rt::tryRun([&] {
            if (const auto session = KGUI_ISession::Current())
                fs.StdCharSet = wholeNumber(session->GetParameter(QStringLiteral("CharSet")));
        });
}

// The outcome is handed over in the SelectedValues global. An object is published as it is and a
// plain value is wrapped in a constant. When nothing was chosen, or no prompting service exists,
// null is published, so that an earlier selection is not mistaken for the new one.
void selectValues(const QString& command, const QString& param)
{
    const OP_ExpressionsPtr params = OpLibBridge::GetParameters(command, param);
    rt::Variant values;
    if (const auto prompting = KGUI_IParamPrompting::Current())
        prompting->SelectValues(parameterText(params, 1), params->Count() >= 3 ? params->item(3) : nullptr, values,
                                parameterText(params, 2));
    rt::ObjectPtr selected;
    if (values.isObject())
        selected = values.toObject();
    else if (!values.isEmpty())
        selected = OP_Constant::create(values);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("SelectedValues"), selected);
}

void compileOneTable()
{
    QString table;
    const bool answered = rt::HostServices::inputBox().ask(QStringLiteral("Enter table/view name"),
                                                           FrameworkState::instance().AppTitle, QString(), table);
    // Cancelling or leaving the name blank ends the command before a session is asked for, so
    // neither raises 18100.
    if (!answered || Proc::IsBlank(rt::Variant(table)))
        return;
    sessionDatabase(QStringLiteral("Xref_Command"))->BuildFieldsList(table);
    KGUI_Application::ShowMessage(QStringLiteral("Done!"));
}

void compileAllTables()
{
    reportStatus(QStringLiteral("Reviewing fields list"), true);
    sessionDatabase(QStringLiteral("Xref_Command"))->BuildFieldsLists();
    reportStatus(QString());
    KGUI_Application::ShowMessage(QStringLiteral("Fields list refreshed"));
}

void viewJobs()
{
    FrameworkState& fs = FrameworkState::instance();
    // The old window is taken out of the shared state before it is unloaded, so code that runs
    // during the unloading does not find a window that is on its way out. An error while unloading
    // it does not prevent the new one.
    if (auto old = std::move(fs.JobList)) {
        fs.JobList.reset();
        rt::tryRun([&] { old->Unload(); });
    }
    const auto app = QX_LibGlobals::QX_Application();
    auto jobs = std::dynamic_pointer_cast<KGUI_IJobList>(app ? app->CreateObject(KGUI_IJobList::typeName(), nullptr) : nullptr);
    if (!jobs)
        return;
    // Kept in the shared state because the window is modeless: it outlives this function, and the
    // next View_Jobs needs it to close it.
    fs.JobList = jobs;
    jobs->ShowModeless(KGUI_Interface::instance().MainWindow());
    jobs->Init();
    reportStatus(QString());
    if (jobs->WindowState() == KGUI_IJobList::vbMinimized)
        jobs->setWindowState(KGUI_IJobList::vbNormal);
    jobs->SetFocus();
}

void checkItems(std::initializer_list<std::pair<const char*, bool>> items)
{
    if (const auto main = mainWindowExtras())
        for (const auto& [name, checked] : items)
            main->setItemChecked(QLatin1String(name), checked);
}

// Arranging by hand switches automatic arranging off. OnIdle arranges only while ArrangeMode is
// not 0, so the user's choice is not undone at the next tick.
void arrangeNow(int arrangement)
{
    FrameworkState::instance().ArrangeMode = 0;
    if (const auto main = mainWindowExtras())
        main->Arrange(arrangement);
}

void arrangeAutomatically(int mode)
{
    FrameworkState::instance().ArrangeMode = mode;
    KGUI_View::ArrangeWindows();
}

// Without an enquiry road the step is skipped silently; the commands that use it return the same
// result either way.
void withEnquiryRoad(const std::function<void(KGUI_IEnquiryRoad&)>& step)
{
    if (const auto road = KGUI_IEnquiryRoad::Current())
        step(*road);
}

using Action = std::function<bool(const QString& command, const QString& param)>;

// The table, keyed by lower-case command name.
const QHash<QString, Action>& commandTable()
{
    // Built once, at the first command, and shared from then on. Names are stored in lower case,
    // which is why Xref_Command lowers the name before looking it up, and aliases share one
    // action. The Boolean of an action becomes the result of Xref_Command.
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> t;
        auto add = [&t](std::initializer_list<const char*> names, const Action& action) {
            for (const char* name : names)
                t.insert(QString::fromLatin1(name).toLower(), action);
        };
        auto fs = [] () -> FrameworkState& { return FrameworkState::instance(); };
        // Looks the runner up again at each command instead of keeping a reference, because the
        // table lives for the rest of the program.
        auto runner = [] () -> KGUI_ICommandRunner& { return KGUI_ICommandRunner::Current(); };

        // These commands close or replace the session, or end the program, so they must not run
        // inside the procedure that issued them. They are only noted here; Xref_Command itself
        // holds a tracer, and OnIdle waits until the trace depth is back at 0. A name added here
        // also needs its branch in RunDelayedCommand.
        add({"cmdReOpenDatabase", "cmdCloseDatabase", "cmdEndSession", "cmdOpen2Database", "cmdOpenDatabase",
             "cmdRestart", "cmdReconnect"},
            [](const QString& c, const QString& p) {
                storeDelayedCommand(c, p);
                return true;
            });
        add({"cmdCloseParmScreen", "cmdCloseParamScreen"}, [](const QString&, const QString&) {
            CloseParamScreen();
            return true;
        });
        add({"cmdNewQuery"}, [](const QString&, const QString&) {
            withEnquiryRoad([](KGUI_IEnquiryRoad& road) { road.EditQuery(nullptr, QString(), false); });
            return true;
        });
        add({"Edit_Query_Special"}, [fs](const QString&, const QString& p) {
            const auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(p));
            withEnquiryRoad([&](KGUI_IEnquiryRoad& road) { road.EditQuery(desc, fs().CurrentTitle, true); });
            return false;
        });
        add({"cmdSelectValues"}, [](const QString& c, const QString& p) {
            selectValues(c, p);
            return true;
        });
        add({"cmdEditQuery"}, [](const QString&, const QString&) {
            // With no current enquiry the editor receives null, the same as from cmdNewQuery.
            const OP_DescriptionPtr current = KGUI_Interface::instance().CurrentDesc();
            withEnquiryRoad([&](KGUI_IEnquiryRoad& road) { road.EditQuery(current, QString(), false); });
            return true;
        });
        // The enquiry editor on the given enquiry, waiting for the user: True when he saved it, the
        // text left in the editor's named global.
        add({"cmdEditQueryModal"}, [](const QString&, const QString& p) { return KGUI_EditQueryModal::Execute(p); });
        add({"cmdAlert"}, [](const QString&, const QString& p) {
            KGUI_Application::ShowMessage(p);
            return true;
        });
        add({"cmdLoad", "Menu_Load"}, [](const QString&, const QString& p) {
            if (const auto files = KGUI_IEnquiryFiles::Current())
                files->SelectAndLoadQuery2(p);
            return true;
        });
        add({"cmdSaveQuery"}, [](const QString&, const QString&) {
            if (const OP_DescriptionPtr current = KGUI_Interface::instance().CurrentDesc())
                if (const auto files = KGUI_IEnquiryFiles::Current())
                    files->SaveQuery(current);
            return true;
        });
        add({"Menu_Debug_Query"}, [fs](const QString&, const QString&) {
            fs().DebugQuery = !fs().DebugQuery;
            KGUI_Application::ShowMessage(QStringLiteral("Debugging queries is ") + onOff(fs().DebugQuery));
            return true;
        });
        add({"Menu_Translate_Add"}, [](const QString&, const QString&) {
            QX_Lib2::setTranslateAutoAdd(!QX_Lib2::TranslateAutoAdd());
            KGUI_Application::ShowMessage(QStringLiteral("Translation table population is ") +
                                          onOff(QX_Lib2::TranslateAutoAdd()));
            return true;
        });
        add({"Menu_Log_Trace"}, [fs](const QString&, const QString&) {
            fs().LogTraceOn = !fs().LogTraceOn;
            // Switching the trace on reads the LOGOBJECTS filter again; switching it off leaves
            // the filter as it was.
            if (fs().LogTraceOn)
                LoadLogObjects();
            KGUI_Application::ShowMessage(QStringLiteral("Logging execution trace is ") + onOff(fs().LogTraceOn));
            return true;
        });
        add({"Menu_Log_Show"}, [](const QString&, const QString&) {
            // Through the desktop's viewer for the file; no program is started by name.
            Proc::OpenDocument(Proc::GetEnvVar(QStringLiteral("LogFileXX")));
            return true;
        });
        add({"cmdKillJob"}, [runner](const QString&, const QString& p) {
            runner().KillJob(p);
            return true;
        });
        add({"LoadQuery"}, [fs](const QString& c, const QString& p) {
            const OP_DescriptionPtr desc = parameterDescription(OpLibBridge::GetParameters(c, p), 1);
            withEnquiryRoad([&](KGUI_IEnquiryRoad& road) { road.LoadQuery(desc, true, fs().CurrentTitle, QString()); });
            return true;
        });
        add({"cmdExec"}, [runner](const QString&, const QString& p) { return runner().ExecMenuCommand(p, nullptr); });
        add({"ExecNoParam"}, [runner](const QString&, const QString& p) { return runner().ExecParamCommand(p, false, false); });
        add({"ExecPromptParam"}, [runner](const QString&, const QString& p) { return runner().ExecParamCommand(p, true, true); });
        add({"ExecModalParam"}, [runner](const QString&, const QString& p) { return runner().ExecParamCommand(p, true, false); });
        add({"cmdRefreshEntity"}, [](const QString&, const QString& p) {
            if (const auto queue = KGUI_IRefreshQueue::Current())
                queue->RefreshEntity(p);
            return true;
        });
        add({"cmdSetStandardFont"}, [](const QString& c, const QString& p) {
            setStandardFont(c, p);
            return true;
        });
        add({"cmdDisplayTips"}, [fs](const QString&, const QString&) {
            // Set even when the active window has no tips. OnIdle reads the flag at each tick and
            // loads the tips once a window that has some becomes active.
            fs().TipsOn = true;
            const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
            if (main && main->ItemEnabled(QStringLiteral("cmdDisplayTips")))
                if (const auto tips = KGUI_ITipsWindow::Current())
                    tips->Refresh();
            return true;
        });
        add({"cmdHelpTopic"}, [](const QString&, const QString&) {
            KGUI_HelpContext::ShowActiveWindowHelp();
            return true;
        });
        // Does nothing on purpose of the table: without this entry the name would go on to the
        // command runner and be tried as a view command.
        add({"ShowTip"}, [](const QString&, const QString&) { return false; });
        add({"Menu_Compile_Table1"}, [](const QString&, const QString&) {
            compileOneTable();
            return false;
        });
        add({"Menu_Reload_Fields"}, [](const QString&, const QString&) {
            ReloadFields();
            // The field lists were worked out on the old dictionary.
            SessionHooks::instance().ClearFieldListCache();
            return false;
        });
        add({"Menu_Compile_Fields_List"}, [](const QString&, const QString&) {
            compileAllTables();
            return true;
        });
        add({"View_Jobs"}, [](const QString&, const QString&) {
            viewJobs();
            return false;
        });
        // Brings the check marks into line with the flags. The toggle commands change only the
        // flags, so this is where the marks catch up.
        add({"Menu_Programming"}, [fs](const QString&, const QString&) {
            checkItems({{"Menu_Debug_Query", fs().DebugQuery},
                        {"Menu_Log_Trace", fs().LogTraceOn},
                        {"Menu_Translate_Add", QX_Lib2::TranslateAutoAdd()}});
            return false;
        });
        add({"Menu_Query"}, [](const QString&, const QString&) {
            KGUI_Interface& gui = KGUI_Interface::instance();
            if (const KGUI_WindowPtr main = gui.MainWindow())
                main->setItemEnabled(QStringLiteral("cmdSaveQuery"), gui.CurrentDesc() != nullptr);
            return false;
        });
        add({"Form_Resize"}, [fs](const QString&, const QString&) {
            KGUI_View::ArrangeWindows();
            if (fs().TipsOn)
                if (const auto tips = KGUI_ITipsWindow::Current())
                    tips->Reposition();
            return false;
        });
        const std::pair<const char*, int> arrangements[] = {{"Menu_Window_Cascade", KGUI_IMainWindow::vbCascade},
                                                            {"Menu_Window_Tile_Hor", KGUI_IMainWindow::vbTileHorizontal},
                                                            {"Menu_Window_Tile_Ver", KGUI_IMainWindow::vbTileVertical},
                                                            {"Menu_Window_Arr_Icons", KGUI_IMainWindow::vbArrangeIcons}};
        // The value is copied into the lambda by name. The action stays in the table long after
        // this loop and its array are gone, so a reference would dangle. The modes below are
        // handled in the same way.
        for (const auto& [name, arrangement] : arrangements)
            add({name}, [arrangement = arrangement](const QString&, const QString&) {
                arrangeNow(arrangement);
                return true;
            });
        const std::pair<const char*, int> modes[] = {
            {"Menu_Window_AutoTile", 1}, {"Menu_Window_AutoHoriz", 2}, {"Menu_Window_AutoVert", 3}};
        for (const auto& [name, mode] : modes)
            add({name}, [mode = mode](const QString&, const QString&) {
                arrangeAutomatically(mode);
                return true;
            });
        add({"Menu_Window"}, [fs](const QString&, const QString&) {
            // At most one of the three items ends up checked. After arranging by hand the mode is
            // 0 and none is.
            const int mode = fs().ArrangeMode;
            checkItems({{"Menu_Window_AutoTile", mode == 1}, {"Menu_Window_AutoHoriz", mode == 2}, {"Menu_Window_AutoVert", mode == 3}});
            return false;
        });
        add({"StartUp"}, [](const QString&, const QString&) {
            StartUp();
            return true;
        });
        add({"SetAppTitle"}, [fs](const QString&, const QString& p) {
            fs().AppTitle = p;
            rt::Product::setTitle(p);
            return true;
        });
        add({"SetAppName"}, [fs](const QString&, const QString& p) {
            fs().AppName = p;
            Proc::setApplicationName(p);
            return true;
        });
        return t;
    }();
    return table;
}

}  // namespace

// Tries three roads in order: the command table, then a view command that the runner can parse,
// which opens as an enquiry, and last the runner's general view command, whose answer is returned
// as it is. The tracer lives until the return, so the command counts as an active procedure
// throughout.
bool Xref_Command(const QString& command, const QString& param)
{
    auto tracer = clsTracer::Enter(QStringLiteral("modCommands"), QStringLiteral("Xref_Command"), command);
    // For a name not in the table, value gives an empty std::function, which tests as False and
    // lets the command go on to the runner.
    if (const auto action = commandTable().value(command.toLower()))
        return action(command, param);

    KGUI_ICommandRunner& runner = KGUI_ICommandRunner::Current();
    OP_DescriptionPtr description;
    QString formType;
    bool readOnly = true;
    if (runner.ParseViewCommand(command, param, description, formType, readOnly)) {
        const QString title = FrameworkState::instance().CurrentTitle;
        withEnquiryRoad([&](KGUI_IEnquiryRoad& road) { road.LoadQuery(description, readOnly, title, formType); });
        return true;
    }
    return runner.View_Command(command, param, nullptr);
}

// Unloads the active window only when it is one of the two parameter windows; any other window is
// left alone. Errors are ignored, so a caller does not learn whether something was closed.
void CloseParamScreen()
{
    rt::tryRun([] {
        const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
        const KGUI_WindowPtr form = main ? main->ActiveForm() : nullptr;
        if (!isParameterWindow(form))
            return;
        reportStatus(QString());
        form->Unload();
    });
}

// Refreshes the field objects already in memory from the ZuRez_Fields table. Rows for fields that
// are not in the collection are passed over, and nothing is added or removed. Without an open
// session it raises 18100. The caller clears the cached field lists afterwards, as
// Menu_Reload_Fields does.
void ReloadFields()
{
    reportStatus(QStringLiteral("Re-loading list of fields"), true);
    const QVector<rt::CollectionPtr> rows =
        sessionDatabase(QStringLiteral("ReloadFields"))->SelectRows(QStringLiteral("SELECT * FROM ZuRez_Fields ORDER BY Field"));
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const auto app = QX_LibGlobals::QX_Application();
    for (const rt::CollectionPtr& row : rows) {
        // A null row, or one without a Field column, gives an empty name and is skipped by the
        // test below.
        const QString name = row && row->Exists(QStringLiteral("Field")) ? row->Item(rt::Variant(QStringLiteral("Field"))).toString()
                                                                         : QString();
        if (const QX_FieldPtr field = fields && !name.isEmpty() ? fields->item(name) : nullptr) {
            field->Initialise(row, 1);
            field->Initialise(row, 2);
        }
        // Called after each row so that the program goes on handling events during a long list. An
        // error raised from here ends the loop with the earlier rows already refreshed.
        if (app)
            app->CheckEvents();
    }
    reportStatus(QStringLiteral("Done"));
}

void RunDelayedCommand()
{
    FrameworkState& fs = FrameworkState::instance();
    if (Proc::IsBlank(rt::Variant(fs.DelayedCommand)))
        return;
    const QString command = fs.DelayedCommand;
    // Cleared before the command runs. Opening a database or showing a message can let timer ticks
    // through, and OnIdle would otherwise start the same command again; a command that fails is
    // not repeated at each tick either. DelayedParam is not cleared, and the branches below still
    // read it.
    fs.DelayedCommand.clear();
    try {
        const auto session = KGUI_ISession::Current();
        const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
        if (same(command, "cmdOpen2Database")) {
            if (session) {
                session->OpenSession(session->PromptODBCConnect());
                KGUI_View::SetMainCaption();
            }
        } else if (same(command, "cmdReconnect")) {
            reportStatus(QStringLiteral("Attempting to re-connect"));
            if (session) {
                session->ReconnectDatabase();
                KGUI_Application::ShowMessage(QStringLiteral("Successfully re-connected"));
            }
        } else if (same(command, "cmdOpenDatabase")) {
            if (session) {
                session->OpenSession(fs.DelayedParam);
                KGUI_View::SetMainCaption();
            }
        } else if (same(command, "cmdReOpenDatabase")) {
            if (session) {
                // Opens the session again on its own current database, so DelayedParam plays no
                // part here, unlike in cmdOpenDatabase.
                session->OpenSession(session->DatabaseName());
                KGUI_View::SetMainCaption();
            }
        } else if (same(command, "cmdRestart")) {
            QDir::setCurrent(fs.AppPath);
            // The order matters: the session is closed before the new program starts, so the old
            // one has let go of the database by then, and the main window goes last. Errors are
            // ignored, so that a session that does not close cleanly does not block the restart.
            rt::runIgnoringErrors({
                [&] { if (session) session->CloseSession(); },
                [] { Restart(); },
                [&] { if (main) main->Unload(); },
            });
        } else if (same(command, "cmdCloseDatabase")) {
            if (session)
                session->CloseSession();
        } else if (same(command, "cmdEndSession")) {
            rt::runIgnoringErrors({
                [&] { if (session) session->CloseSession(); },
                [&] { if (main) main->Unload(); },
            });
        } else if (same(command, "cmdClose")) {
            // The command table has no entry of this name. It is stored when a window closes, and
            // it goes to the command handler together with its parameter.
            if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                handler->Execute(QStringLiteral("cmdClose"), fs.DelayedParam);
        }
    } catch (...) {
        // Errors are reported here and go no further, so OnIdle and QueryUnloadWindows can call
        // this function without a handler of their own.
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportError();
    }
    rt::tryRun([] { reportStatus(QString()); });
}

// Asks each child window to close as if the user had done it and stops at the first that stays
// visible, returning False; windows closed before that one stay closed. With no main window or no
// child windows the answer is True.
bool QueryUnloadWindows()
{
    const auto main = mainWindowExtras();
    // Holds its own references to the windows. Closing changes the main window's set of children,
    // and each form must stay alive long enough to be asked whether it is still visible.
    QVector<KGUI_WindowPtr> forms;
    rt::tryRun([&] {
        if (main)
            forms = main->ChildForms();
    });
    FrameworkState& fs = FrameworkState::instance();
    for (const KGUI_WindowPtr& form : forms) {
        const auto events = std::dynamic_pointer_cast<KGUI_IFormEvents>(form);
        // A window without the form events cannot be asked to close; it is passed over and does
        // not hold up the answer.
        if (!events)
            continue;
        rt::tryRun([&] { events->CloseAsUser(); });
        rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
        // The close leaves "cmdClose" for the idle routine; it runs now, while the window is the active one.
        if (same(fs.DelayedCommand, "cmdClose"))
            RunDelayedCommand();
        rt::tryRun([] { rt::HostServices::eventPump().processEvents(); });
        // Stays False when asking raises an error, so a window that can no longer answer counts as
        // closed.
        bool open = false;
        rt::tryRun([&] { open = form->Visible(); });
        if (open)
            return false;
    }
    return true;
}

// One tick of the service timer. A waiting command comes first and takes the whole tick; otherwise
// the refresh queue, the menus, the tips, the freeze item and the automatic arranging follow, the
// later steps only when a window is active.
void OnIdle()
{
    FrameworkState& fs = FrameworkState::instance();
    // A depth above 0 means that a traced procedure is still running, perhaps one that is handling
    // events while it waits. The command then stays stored for a later tick, and this tick goes on
    // with the rest of its work.
    if (TraceStack::instance().TraceDepth() <= 0 && !Proc::IsBlank(rt::Variant(fs.DelayedCommand))) {
        RunDelayedCommand();
        return;
    }
    // Set only while the arranging below is under way. A tick that arrives during it returns here
    // instead of arranging inside the arranging.
    if (fs.IdleBusy)
        return;
    KGUI_Interface& gui = KGUI_Interface::instance();
    rt::tryRun([] {
        if (const auto queue = KGUI_IRefreshQueue::Current())
            queue->ProcessRequests();
    });
    KGUI_WindowPtr main;
    KGUI_WindowPtr active;
    rt::tryRun([&] {
        main = gui.MainWindow();
        active = main ? main->ActiveForm() : nullptr;
    });
    if (!active)
        return;

    // Another window came to the front: the File and Edit rows follow what it can do (print, preview,
    // copy, paste).
    rt::tryRun([&] {
        // Remembers the window from one tick to the next. A QPointer turns null when its object is
        // destroyed, so a new window that happens to get the same address is still noticed as a
        // change.
        static QPointer<QObject> lastActive;
        QObject* now = active->qObject();
        if (now && now != lastActive.data()) {
            lastActive = now;
            KGUI_View::UpdateStandardMenus();
        }
    });
    rt::tryRun([&] {
        // A window without tips of its own shows its help page as its tips.
        const bool hasTips = std::dynamic_pointer_cast<KGUI_IGetTips>(active) != nullptr || active->HelpContextID() > 0;
        // The item is updated before it is tested on the next line, so the tips follow the window
        // that is active now and not the one of the previous tick.
        main->setItemEnabled(QStringLiteral("cmdDisplayTips"), hasTips);
        if (fs.TipsOn && main->ItemEnabled(QStringLiteral("cmdDisplayTips")))
            if (const auto tips = KGUI_ITipsWindow::Current())
                tips->Load();
    });
    rt::tryRun([&] {
        // Starts as True so that a window without a form handler, or one whose Frozen raises an
        // error, gets the freeze item disabled.
        bool frozen = true;
        rt::tryRun([&] {
            const auto members = std::dynamic_pointer_cast<KGUI_IFormWindow>(active);
            const auto handler = members ? members->formHandler() : nullptr;
            if (handler)
                frozen = handler->Frozen();
        });
        // The item is set only when its state differs, since this runs five times a second and is
        // seldom a change.
        if (main->ItemEnabled(QStringLiteral("cmdFreeze")) != !frozen)
            main->setItemEnabled(QStringLiteral("cmdFreeze"), !frozen);
    });
    if (fs.ArrangePending && fs.ArrangeMode != 0) {
        rt::tryRun([&] {
            // This tracer is itself one entry, so a depth of 1 means that nothing else is active
            // and 2 or more that another procedure is. In that case the return leaves only the
            // lambda; ArrangePending stays set, and the next tick tries again.
            auto tracer = clsTracer::Enter(QStringLiteral("frmMainScreen"), QStringLiteral("Timer1_Timer"), QString());
            // Wait until no other traced procedure is active.
            if (TraceStack::instance().TraceDepth() > 1)
                return;
            fs.IdleBusy = true;
            // While the interface is busy or a parameter window is in front, nothing is arranged,
            // yet the request is still marked as done below. Mode 2 tiles horizontally and the
            // other modes vertically.
            if (!gui.Busy() && !isParameterWindow(active))
                if (const auto extras = mainWindowExtras())
                    extras->Arrange(fs.ArrangeMode == 2 ? KGUI_IMainWindow::vbTileHorizontal : KGUI_IMainWindow::vbTileVertical);
            fs.ArrangePending = false;
        });
    }
    // Stands outside the tryRun, so the flag is cleared even when arranging raises an error; left
    // set, it would stop the idle work of all later ticks.
    fs.IdleBusy = false;
}

}  // namespace modCommands
