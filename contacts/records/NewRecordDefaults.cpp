#include "contacts/records/NewRecordDefaults.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace Clientbook {

void NewRecordDefaults::Apply(const std::function<std::shared_ptr<QX_DataMember>(const QString&)>& memberOf)
{
    rt::runIgnoringErrors({
        [&] {
            const QX_DataMemberPtr created = memberOf(QStringLiteral("CRDate"));
            if (created && created->Field() && created->Field()->dataType() == 8) {
                created->setValue(rt::Variant::date(std::floor(rt::HostServices::clock().now().serial)));
                created->setIsMandatory(true);
            }
        },
        [&] {
            const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString());
            for (const char* name : {"Salesperson", "CreatedBy"}) {
                const QX_DataMemberPtr m = memberOf(QLatin1String(name));
                if (m && m->Field() && m->Field()->dataType() == 10)
                    m->setValue(user ? user->defaultValue() : rt::Variant(QString()));
            }
        },
    });
}

}  // namespace Clientbook
