// The values a results window holds in one column, in the list's order, read from its record set after
// the fill completed. The list's empty row for a new record is no record and is left out.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"

#include <QStringList>

namespace testsupport {

// At most rows values (all when rows is negative).
inline QStringList ListColumn(frmResults* list, const QString& column, int rows = -1)
{
    QStringList out;
    const auto controller = list->ctlObject();
    controller->CompleteFill();
    const auto rs = controller->DataRs;
    if (!rs)
        return out;
    rs->MoveFirst();
    while (!rs->Eof() && (rows < 0 || out.size() < rows)) {
        const auto member = rs->Fields()->item(column);
        const QString value = member ? member->Value().toString() : QStringLiteral("<no %1>").arg(column);
        if (!value.isEmpty())
            out << value;
        rs->MoveNext();
    }
    return out;
}

}  // namespace testsupport
