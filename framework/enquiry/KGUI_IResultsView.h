// The results view that a results window hosts as its control object: it shows an enquiry
// (KGUI_IShowResults), tells whether it holds unsaved edits, and may give the widget the window places
// in its client area (nothing for views without one, such as test views).
#pragma once

#include "framework/enquiry/KGUI_IUnsavedEdits.h"
#include "platform/zant_gui/KGUI_IShowResults.h"

class QWidget;

class KGUI_IResultsView : public KGUI_IShowResults, public KGUI_IUnsavedEdits {
public:
    bool HasUnsavedEdits() const override { return false; }
    virtual QWidget* Widget() { return nullptr; }
};
