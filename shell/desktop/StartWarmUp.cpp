#include "shell/desktop/StartWarmUp.h"

#include "platform/runtime/Components.h"

#include <QFileInfo>
#include <dlfcn.h>

StartWarmUp::StartWarmUp(const QString& programFolder)
{
    // Reading the font configuration is the costliest step of the first window's font look-up. The
    // library is already loaded for Qt's font database, which calls the same function and then finds
    // the configuration read; without it nothing is done.
    using FcInitFn = int (*)();
    const auto fcInit = reinterpret_cast<FcInitFn>(dlsym(RTLD_DEFAULT, "FcInit"));
    std::function<void()> fonts = [fcInit] {
        if (fcInit)
            fcInit();
    };
    // Program files waiting in the Update folder replace libraries before they are loaded: opening
    // the old ones now would keep them for this run.
    if (QFileInfo::exists(programFolder + QStringLiteral("/Update")))
        fonts_ = std::thread(std::move(fonts));
    else
        rt::ComponentRegistry::instance().preloadLibrariesOf(programFolder, std::move(fonts));
}

StartWarmUp::~StartWarmUp()
{
    if (fonts_.joinable())
        fonts_.join();
    rt::ComponentRegistry::instance().finishPreload();
}

QString StartWarmUp::programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
