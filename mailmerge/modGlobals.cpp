/*
 * Holds the application name and program folder for the mailing and gives access to the program's
 * named globals and message box. Main reads both values and passes them on to Proc; EnsureMain
 * runs it when the name is still empty. Until then the two getters return empty strings.
 */
#include "mailmerge/modGlobals.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/LazyLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <QFileInfo>

namespace CBkMailMerge {

namespace {

QString g_mailMergeAppName;
QString g_mailMergeProgramFolder;

// The value of a named global, or a null string when it is missing or has no value.
QString mailMergeGlobalValue(const char* name)
{
    QString text;
    rt::tryRun([&] {
        const rt::ObjectPtr obj = QX_LibGlobals2::QX_GetGlobal(QLatin1String(name));
        if (obj)
            text = obj->defaultValue().toString();
        else
            text = QString();
    });
    return text;
}

// The folder of the file this library was loaded from.
QString mailMergeLibraryFolder()
{
    // The function's own address tells the loader which library file is meant.
    const QString file = rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&mailMergeLibraryFolder));
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

}  // namespace

void modGlobals::Main()
{
    rt::tryRun([] {
        g_mailMergeAppName = mailMergeGlobalValue("AppName");
        // The library's folder is the default. AppPath replaces it when that global exists, and if
        // reading its value raises, the inner tryRun keeps the default.
        g_mailMergeProgramFolder = mailMergeLibraryFolder();
        const rt::ObjectPtr appPath = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("AppPath"));
        if (appPath)
            rt::tryRun([&] { g_mailMergeProgramFolder = appPath->defaultValue().toString(); });
        Proc::setApplicationName(g_mailMergeAppName);
        Proc::setProgramFolder(g_mailMergeProgramFolder);
    });
}

void modGlobals::EnsureMain()
{
    // An AppName that is missing or empty leaves this test true, so Main then runs again on each
    // call.
    if (g_mailMergeAppName.isEmpty())
        Main();
}

QString modGlobals::ApplicationName() { return g_mailMergeAppName; }

QString modGlobals::ProgramFolder() { return g_mailMergeProgramFolder; }

// Unlike mailMergeGlobalValue, this raises when the global is missing; TemplateSetup::FileRefArea
// turns that into an empty area.
QString modGlobals::FileRefArea()
{
    const rt::ObjectPtr area = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("FileRefArea"));
    if (!area)
        rt::raise(rt::errObjectNotSet, QStringLiteral("CBkMailMerge"), rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(area))
        return constant->Value().toString();
    return area->defaultValue().toString();
}

int modGlobals::ShowMessage(const QString& prompt, int buttons, const rt::Args& args)
{
    rt::tryRun([] {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QString(), false);
    });
    QString text;
    // A prompt that cannot be formatted is shown as an empty text, and the box still appears.
    if (!rt::tryRun([&] { text = QX_Lib2::FormatString(prompt, args); }))
        text.clear();
    int reply = 0;
    // A reply of 0 means that showing the box raised an error; it is logged like any other reply.
    if (!rt::tryRun([&] { reply = rt::HostServices::messageBox().show(text, buttons, QString()); }))
        reply = 0;
    Proc::WriteLog(QStringLiteral("Prompted: ") + text + QStringLiteral(", user's reply: ") + QString::number(reply));
    return reply;
}

}  // namespace CBkMailMerge
