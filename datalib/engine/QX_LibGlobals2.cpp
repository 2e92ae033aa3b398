#include "datalib/engine/QX_LibGlobals2.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <QSet>

namespace {
QHash<QString, rt::ObjectPtr>& registry()
{
    static QHash<QString, rt::ObjectPtr> r;
    return r;
}
QSet<QString>& protectedNames()
{
    static QSet<QString> names{QStringLiteral("commandstring"), QStringLiteral("password"),
                               QStringLiteral("dbprofile")};
    return names;
}
}  // namespace

void QX_LibGlobals2::QX_SetGlobal(const QString& varName, const rt::ObjectPtr& Obj)
{
    registry().insert(varName.toCaseFolded(), Obj);
}

void QX_LibGlobals2::QX_InitGlobals() { modGlobals::InitGlobals(); }

rt::ObjectPtr QX_LibGlobals2::QX_GetGlobal(const QString& varName, const QString& className)
{
    const QString key = varName.toCaseFolded();
    auto it = registry().constFind(key);
    if (it != registry().constEnd())
        return it.value();
    if (Proc::IsBlank(rt::Variant(className), Proc::Flavour::DataLibrary))
        return nullptr;
    auto app = QX_LibGlobals::QX_Application();
    if (!app)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_GetGlobal"));
    rt::ObjectPtr obj = app->CreateObject(className, nullptr);
    if (!obj)
        rt::raise(9767, QStringLiteral("QX_GetGlobal"),
                  QStringLiteral("Cannot create global object ") + varName + QStringLiteral(" of class ") + className);
    registry().insert(key, obj);
    return obj;
}

bool QX_LibGlobals2::isReadableByEnquiries(const QString& varName)
{
    const QString key = varName.toCaseFolded();
    if (protectedNames().contains(key))
        return false;
    return !key.contains(QLatin1String("password")) && !key.contains(QLatin1String("pwd"));
}

void QX_LibGlobals2::protectFromEnquiries(const QString& varName) { protectedNames().insert(varName.toCaseFolded()); }
