#include "platform/widgets/WidgetsOnDemand.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

const rt::LazyLibrary& WidgetsOnDemand::library()
{
    // The file beside this library: a fixed name in the program's own folder, never one from data.
    static const QByteArray path = [] {
        const QString self = rt::LazyLibrary::fileOf(reinterpret_cast<const void*>(&WidgetsOnDemand::library));
        const QString folder = self.isEmpty() ? QStringLiteral(".") : QFileInfo(self).path();
        return QFile::encodeName(folder + QStringLiteral("/widgets_ondemand.so"));
    }();
    static const rt::LazyLibrary opened(path.constData());
    return opened;
}
