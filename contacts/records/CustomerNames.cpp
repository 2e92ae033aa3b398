/*
 * Finds a record's key by display name, keeping keys already found under the name's SQL text.
 */
#include "contacts/records/CustomerNames.h"

#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Lib.h"

namespace Clientbook {

rt::Variant CustomerNames::Find(const QX_DataMemberPtr& display)
{
    const QString main = LibraryState::instance().MainEntityName();
    const QString name = OP_Lib::OP_DataMemberToSQL(display);
    if (const auto it = found_.constFind(name); it != found_.cend())
        return *it;
    const rt::Variant key = QX_Lib::QXLookup(main, main, main + QStringLiteral("_Name=") + name);
    // Only real keys are kept, so a record added later can still be found.
    if (RecordValues::hasValue(key))
        found_.insert(name, key);
    return key;
}

}  // namespace Clientbook
