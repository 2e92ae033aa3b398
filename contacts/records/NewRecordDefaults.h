// The values a new record of the main entity starts with, whichever way it is made (typed in the
// details window or a list's new row, or loaded from a workbook or through a field map): today as its
// creation date (`CRDate`, then mandatory), and the signed-in user as its creator and salesperson
// (`CreatedBy`, `Salesperson`). Members the record lacks, or of another type, are left alone; a load
// that maps one of them writes its own value over the default afterwards.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <functional>
#include <memory>

class QX_DataMember;

namespace Clientbook {

class NewRecordDefaults {
public:
    // Sets the defaults on the members of the new record that memberOf gives by name (null: none to
    // set), the user columns to userValueOf's value (UserValue, or a value kept from it). Each step
    // ignores its own failure.
    static void Apply(const std::function<std::shared_ptr<QX_DataMember>(const QString&)>& memberOf,
                      const std::function<rt::Variant(const QString&)>& userValueOf = UserValue);
    // The value a column that holds a user (Salesperson, CreatedBy, Staff) takes in a new record of
    // any kind: the one value the signed-in user's filter allows in it, so that the user's new record
    // stays among those the user sees; else the user's id, in a column coded by a table (Staff) only
    // when that table holds it as a code (an unknown code would show as unknown everywhere), Null
    // there otherwise.
    static rt::Variant UserValue(const QString& column);
};

}  // namespace Clientbook
