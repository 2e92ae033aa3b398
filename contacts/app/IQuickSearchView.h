// What the quick search bar's presenter needs of its window: the caption, the handle of the text box
// that the control object binds, and showing the bar. The Qt window implements it; tests script one.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

namespace Clientbook {

class IQuickSearchView {
public:
    virtual ~IQuickSearchView() = default;
    virtual void setCaption(const QString& caption) = 0;
    // The handle of the text box cmbName.
    virtual KGUI_WindowPtr SearchBox() = 0;
    virtual void ShowBar() = 0;
    // Brings the bar's window in front with the focus in the text box (the user asked for the bar).
    virtual void FocusBar() = 0;
};

}  // namespace Clientbook
