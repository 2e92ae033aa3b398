// The public members of a results window that the enquiry road reads and writes beyond the results
// contract (KGUI_IShowResults, answered by the window or its control object) and the form-window
// members (formHandler, ctlObject): its title, the heading used when its caption is blank, its record
// editor and its own frozen flag. A window without this contract is reached by member name.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <optional>

class KGUI_IResultsWindow {
public:
    virtual ~KGUI_IResultsWindow() = default;
    virtual void setTitleStr(const QString& title) = 0;
    virtual QString TitleStr() const = 0;
    // The member Title; empty when the window has none.
    virtual QString Title() const { return QString(); }
    // The member AppObj (a QX_IAppObject); nothing when the window has none.
    virtual rt::ObjectPtr AppObj() const { return nullptr; }
    // The window's own member Frozen; nothing when it has none.
    virtual std::optional<bool> FrozenMember() const { return std::nullopt; }
};
