// What the merge chooser's presenter needs of its window (frmMergeContact): the data combo RecNum,
// and showing and hiding the window. The Qt dialog implements it; tests script one.
#pragma once

#include <memory>

class SSDBCombo;

namespace Clientbook {

class IMergeChooserView {
public:
    virtual ~IMergeChooserView() = default;
    virtual std::shared_ptr<SSDBCombo> RecNum() = 0;
    // The combo offers only its items (no typing).
    virtual void setDropDownList() = 0;
    // Shows the window modally, owned by the main window; returns once it is hidden.
    virtual void ShowModal() = 0;
    virtual void Hide() = 0;
};

}  // namespace Clientbook
