#include "datalib/engine/modGlobals.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modExpand.h"
#include "platform/runtime/Collection.h"

namespace modGlobals {

namespace {
int g_qxVersion = 0;
}

void InitGlobals()
{
    QX_LibGlobals::setOP_Operators(rt::Collection::create());
    QX_LibGlobals::setQX_Fields(QX_Fields::create());
    QX_LibGlobals::setQX_Entities(QX_Fields::create());
    QX_LibGlobals::setQX_Parents(QX_Related::create());
    QX_LibGlobals::setQX_Children(QX_Related::create());
    QX_LibGlobals::setQX_Depends(QX_Related::create());
    QX_LibGlobals::setDB_Objects(DB_Objects::create());
    QX_LibGlobals::setQX_Categories(QX_Related::create());
    QX_LibGlobals::setQX_QueryRules(QX_QueryRules::create());
    QX_LibGlobals::setQX_Commands(rt::Collection::create());
    QX_LibGlobals::setQX_CommandObjects(rt::Collection::create());

    // The function list: the enquiry functions under their own Name, in their fixed order (Aggr,
    // LastYear, @, share, share100, shareOf, SUM, LFields, Hist), then "Form" without an object so
    // that the name counts as a known function that no function object expands.
    QX_LibGlobals::setOP_FunctionList(modExpand::NewFunctionList());

    g_qxVersion = 0;
}

void SetGlobalEntry(const QString& key, const rt::ObjectPtr& item) { QX_LibGlobals2::QX_SetGlobal(key, item); }

rt::ObjectPtr GetGlobalObject(const QString& key, const QString& className)
{
    return QX_LibGlobals2::QX_GetGlobal(key, className);
}

int QXVersion() { return g_qxVersion; }
void setQXVersion(int version)
{
    g_qxVersion = version;
    QX_LibGlobals::InvalidatePlans();
}

}  // namespace modGlobals
