#include "framework/core/modCommands.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/CommandString.h"
#include "framework/core/DatabaseLayer.h"
#include "framework/core/FrameworkHooks.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IPrint.h"
#include "framework/core/ProgramStarter.h"
#include "framework/core/TraceStack.h"
#include "framework/core/clsApplication.h"
#include "framework/core/frmService.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QFileInfo>
#include <dlfcn.h>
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

QString libraryFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    return QString();
}

void installNewApplication()
{
    auto app = clsApplication::create();
    FrameworkState::instance().TheApplication = app;
    clsApplication::Install(app);
}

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
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void EnsureMain()
{
    FrameworkState& fs = FrameworkState::instance();
    if (fs.MainRan)
        return;
    fs.MainRan = true;
    Main();
}

void Main()
{
    FrameworkState& fs = FrameworkState::instance();
    fs.MainRan = true;
    installNewApplication();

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
    fs.AppPath = LibraryFolder();
    auto apply = [&] {
        fs.AppTitle = parsed.Title;
        fs.AppName = parsed.AppName;
        if (parsed.Path)
            fs.AppPath = *parsed.Path;
        if (parsed.Pwd)
            fs.CmdPwd = *parsed.Pwd;
        if (parsed.Uid)
            fs.CmdUid = *parsed.Uid;
        Proc::setApplicationName(fs.AppName);
        Proc::setProgramFolder(fs.AppPath);
        if (parsed.StdFile)
            if (auto main = gui.MainWindow())
                for (const char* item : {"cmdOpen2Database", "cmdOpenDatabase", "cmdCloseDatabase"})
                    main->setItemVisible(QLatin1String(item), true);
        // The command string stays published for a restart, without the password.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                     KGUI_Application::MakePair(QStringLiteral("CommandString"),
                                                                CommandString::WithoutPassword(text)));
    };
    try {
        parsed.Read(text);
    } catch (...) {
        apply();
        throw;
    }
    apply();

    fs.Service = std::make_shared<frmService>();
    fs.Service->Load();
}

void LoadLogObjects()
{
    TraceStack& ts = TraceStack::instance();
    QStringList names;
    // The filter keeps what was read before a syntax error.
    struct Publish {
        TraceStack& ts;
        QStringList& names;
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
        if (Proc::MatchWord(text, pos, QString()))
            break;
        if (!Proc::MatchWord(text, pos, QStringLiteral(",")))
            rt::raise(13001, source, incorrect);
    }
}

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

bool StartUp()
{
    FrameworkState& fs = FrameworkState::instance();
    FrameworkHooks& hooks = FrameworkHooks::instance();
    KGUI_Interface& gui = KGUI_Interface::instance();
    auto application = [] { return QX_LibGlobals::QX_Application(); };

    processEvents();
    const rt::DateValue now = rt::Now();
    const rt::Locale& locale = rt::Locale::current();
    Proc::WriteLog(QStringLiteral("Starting ") + fs.AppTitle + QStringLiteral(" on ") + locale.formatShortDate(now) +
                   QStringLiteral(" at ") + locale.formatShortTime(now));
    LoadLogObjects();
    installNewApplication();
    hooks.SetMenuHandlers(gui.MainWindow());

    QString profile = Proc::ReadIni(QStringLiteral("PROFILEDB"));
    if (Proc::IsBlank(rt::Variant(profile)))
        profile = fs.AppPath + QStringLiteral("/Profile.mdb");
    fs.ProfileDb = DatabaseLayer::Current().OpenProfile(profile);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), fs.ProfileDb);
    QX_Lib2::setTranslateAutoAdd(isYes(Proc::ReadIni(QStringLiteral("TranslateAutoAdd"))));
    fs.LogTraceOn = isYes(Proc::ReadIni(QStringLiteral("LogTrace")));

    bool result = false;
    try {
        hooks.CloseSession();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CompanyName"), OP_Pair::create());
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppTitle"),
                                     KGUI_Application::MakePair(QStringLiteral("AppTitle"), fs.AppTitle));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppName"),
                                     KGUI_Application::MakePair(QStringLiteral("AppName"), fs.AppName));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppPath"),
                                     KGUI_Application::MakePair(QStringLiteral("AppPath"), fs.AppPath));
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("LastFixed"), OP_Expressions::create());
        rt::tryRun([] {
            if (auto print = KGUI_IPrint::Current())
                print->UpdatePrintBorders();
        });

        processEvents();
        fs.UserName = Proc::GetLoginName();
        fs.StartUpLoginName = fs.UserName;
        hooks.SetMainCaption();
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
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), userId);
        auto password = OP_Pair::create();
        password->setValue(QString());
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("password"), password);

        hooks.ResetMenus();
        const QString database = Proc::ReadIni(QStringLiteral("DATABASE"));
        if (!Proc::IsBlank(rt::Variant(database)))
            hooks.OpenSession(database);
        if (auto app = application())
            app->ReportStatus(QString(), false);
        hooks.UpdateStandardMenus();
        if (main)
            main->SetFocus();
        result = true;
    } catch (...) {
        if (currentErrorNumber() == 18300) {
            rt::tryRun([] { KGUI_Application::ShowMessage(QStringLiteral("The program will now re-start.")); });
            rt::tryRun([] { Restart(); });
            rt::tryRun([] { processEvents(); });
        } else if (auto app = application()) {
            app->ReportError();
        }
    }
    rt::tryRun([&] {
        if (auto app = application())
            app->ReportStatus(QString(), false);
    });
    return result;
}

}  // namespace modCommands
