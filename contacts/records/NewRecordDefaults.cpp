#include "contacts/records/NewRecordDefaults.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace Clientbook {

void NewRecordDefaults::Apply(const std::shared_ptr<QX_DataMembers>& members)
{
    if (!members)
        return;
    rt::runIgnoringErrors({
        [&] {
            const QX_DataMemberPtr created = members->item(QStringLiteral("CRDate"));
            if (created && created->Field() && created->Field()->dataType() == 8) {
                created->setValue(rt::Variant::date(std::floor(rt::HostServices::clock().now().serial)));
                created->setIsMandatory(true);
            }
        },
        [&] {
            const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString());
            for (const char* name : {"Salesperson", "CreatedBy"}) {
                const QX_DataMemberPtr m = members->item(QLatin1String(name));
                if (m && m->Field() && m->Field()->dataType() == 10)
                    m->setValue(user ? user->defaultValue() : rt::Variant(QString()));
            }
        },
    });
}

rt::Variant NewRecordDefaults::SignedInUser()
{
    rt::Variant id = rt::Variant::null();
    rt::tryRun([&] {
        if (const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString()))
            id = user->defaultValue();
    });
    return id;
}

}  // namespace Clientbook
