#include "platform/widgets/WidgetsOnDemand.h"

#include <QByteArray>
#include <dlfcn.h>
#include <string>

const rt::LazyLibrary& WidgetsOnDemand::library()
{
    // The file beside this library: a fixed name in the program's own folder, never one from data.
    static const std::string path = [] {
        Dl_info info{};
        std::string folder = ".";
        if (dladdr(reinterpret_cast<void*>(&WidgetsOnDemand::library), &info) && info.dli_fname) {
            folder = info.dli_fname;
            const auto slash = folder.rfind('/');
            folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
        }
        return folder + "/widgets_ondemand.so";
    }();
    static const rt::LazyLibrary opened(path.c_str());
    return opened;
}
