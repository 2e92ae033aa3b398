// What the presenter of a list picker (frmSelectRecord, frmSelectContact) needs of its window: the
// grid the list control drives, the explanation, the check box "Treat remaining records similarly",
// and showing and hiding the window. The Qt dialogs implement it; tests script one.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

namespace Clientbook {

class IRecordPickerView {
public:
    virtual ~IRecordPickerView() = default;
    // The data grid (an SSDBGrid) the list control is made for.
    virtual rt::ObjectPtr Grid() = 0;
    virtual void setExplanation(const QString& text) = 0;
    virtual void setTreatSameVisible(bool visible) = 0;
    virtual bool TreatSameVisible() const = 0;
    virtual bool TreatSameChecked() const = 0;
    // Shows the window modally; returns once it is hidden.
    virtual void ShowModal() = 0;
    virtual void Hide() = 0;
};

}  // namespace Clientbook
