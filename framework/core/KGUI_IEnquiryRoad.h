// The enquiry road as the command table reaches it: an enquiry opened in a results window
// (KGUI_View.LoadQuery) and the enquiry editor (KGUI_View.EditQuery). The enquiry road installs the
// implementation; until then these commands open nothing.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <memory>

class KGUI_IEnquiryRoad {
public:
    virtual ~KGUI_IEnquiryRoad() = default;
    // Opens the enquiry in a results window; a blank formType lets the enquiry choose the window.
    virtual void LoadQuery(const OP_DescriptionPtr& description, bool readOnly, const QString& title,
                           const QString& formType) = 0;
    // Opens the enquiry editor on the enquiry (nothing: a new one) and returns without waiting.
    virtual void EditQuery(const OP_DescriptionPtr& description, const QString& title, bool parameterMode) = 0;

    static std::shared_ptr<KGUI_IEnquiryRoad> Current();
    static void Install(const std::shared_ptr<KGUI_IEnquiryRoad>& service);
};
