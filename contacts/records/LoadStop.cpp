/*
 * Rebuilds the text of a caught fault and raises it under the same number and source, so a handler
 * further up that tests the number still recognises it.
 */
#include "contacts/records/LoadStop.h"

#include "datalib/engine/QX_Lib2.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

void LoadStop::Raise(const rt::RuntimeError& fault, const QString& stored, const QString& again, const QString& found)
{
    const QString next = fault.number() == dao::errDiskFull ? QStringLiteral("Make room on the disk and load %s1 again")
                                                            : QStringLiteral("Load %s1 again");
    // The closing full stop is added only without found, so found brings its own: again "the file"
    // ends in "Load the file again.", or in "Load the file again: " and found.
    rt::raise(fault.number(), fault.source(),
              dao::Error::causeOf(fault.description()) + QStringLiteral("\r\n") + stored + QLatin1Char(' ') +
                  QX_Lib2::FormatString(next, {rt::Variant(again)}) + (found.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + found));
}

void LoadStop::RaiseNothingStored(const rt::RuntimeError& fault, const QString& where)
{
    rt::raise(fault.number(), fault.source(), dao::Error::causeOf(fault.description()) + QStringLiteral("\r\n") + where);
}

}  // namespace Clientbook
