// A window, or the results view it shows, that holds edits not yet saved. The open-window limit never
// closes such a window.
#pragma once

class KGUI_IUnsavedEdits {
public:
    virtual ~KGUI_IUnsavedEdits() = default;
    virtual bool HasUnsavedEdits() const = 0;
};
