// A framework session on a database file, as the program opens one, for benchmarks that run commands:
// the libraries' components registered, the application object, a copy of the profile database, the
// session and the enquiry library installed, the file opened by the session.
#pragma once

#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsSession.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/Locale.h"
#include <QDir>
#include <QFile>
#include <QStringList>
#include <dlfcn.h>
#include <memory>

namespace benchsession {

// Runs the registration entry of a library of the program folder, as the shell does. A library the
// program is linked with is already loaded; one it names but never calls (the linker leaves it out of
// the program's needed libraries) is loaded from the program folder and stays loaded.
inline void registerLibrary(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    const bool loaded = handle != nullptr;
    if (!handle)
        handle = dlopen(QDir(QStringLiteral(CB_BIN_DIR)).filePath(QString::fromUtf8(library)).toUtf8().constData(),
                        RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        return;
    using Entry = void (*)(rt::ComponentRegistry&);
    if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "RtRegisterComponents")))
        entry(rt::ComponentRegistry::instance());
    if (loaded)
        dlclose(handle);
}

struct Session {
    std::shared_ptr<dao::Database> profile;
    std::shared_ptr<clsSession> session;
};

// Opens database as the user "joe" with the given libraries registered; the profile database is copied
// into folder. False when the profile cannot be copied. Without openDatabase everything is made ready
// but no session is opened.
inline bool open(const QString& database, const QString& folder, const QStringList& libraries, Session& out,
                 bool openDatabase = true)
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    // The program's cache (the dictionary's kept dependencies) goes to the run's own folder.
    qputenv("XDG_CACHE_HOME", QDir(folder).filePath(QStringLiteral("cache")).toLocal8Bit());
    FrameworkState& fs = FrameworkState::instance();
    fs.UserName = QStringLiteral("joe");
    fs.StartUpLoginName = QStringLiteral("joe");
    fs.AppPath = QStringLiteral(CB_BIN_DIR);
    for (const QString& library : libraries)
        registerLibrary(library.toUtf8().constData());
    const auto application = clsApplication::create();
    clsApplication::Install(application);
    fs.TheApplication = application;
    const QString profile = QDir(folder).filePath(QStringLiteral("Profile.mdb"));
    if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Profile.mdb"), profile))
        return false;
    QFile(profile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.profile = dao::DBEngine::instance().OpenDatabase(profile);
    fs.ProfileDb = out.profile;
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), out.profile);
    out.session = std::make_shared<clsSession>();
    KGUI_ISession::Install(out.session);
    KGUI_EnquiryLibrary::Install();
    if (openDatabase)
        out.session->OpenSession(database);
    return true;
}

// Ends the session and closes the profile database; call while the application still runs.
inline void close(Session& s)
{
    if (s.session)
        s.session->CloseSession();
    if (s.profile)
        s.profile->Close();
}

}  // namespace benchsession
