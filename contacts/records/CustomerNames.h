// The keys of the main entity's records by display name, as the loads of a customer's rows look
// them up: each name's statement is asked once a load and a key found is kept (a load of sales or
// communications writes no customers). A name not found is asked again each time.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "platform/runtime/Variant.h"
#include <QHash>
#include <QString>

namespace Clientbook {

class CustomerNames {
public:
    // The key of the record whose display name is the member's value (the first one found), or Null.
    rt::Variant Find(const QX_DataMemberPtr& display);

private:
    QHash<QString, rt::Variant> found_;  // by the name as written in the look-up
};

}  // namespace Clientbook
