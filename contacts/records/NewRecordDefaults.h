// The values a new record of the main entity starts with, whichever way it is made (typed in the
// details window or a list's new row, or loaded from a workbook or through a field map): today as its
// creation date (`CRDate`, then mandatory), and the signed-in user as its creator and salesperson
// (`CreatedBy`, `Salesperson`). Members the record lacks, or of another type, are left alone; a load
// that maps one of them writes its own value over the default afterwards.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QX_DataMember;

namespace Clientbook {

class NewRecordDefaults {
public:
    // Sets the defaults on the members of the new record that memberOf gives by name (null: none to
    // set). Each step ignores its own failure.
    static void Apply(const std::function<std::shared_ptr<QX_DataMember>(const QString&)>& memberOf);
};

}  // namespace Clientbook
