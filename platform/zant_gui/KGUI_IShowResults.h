// The contract of every results window, implemented by the window itself or by its control object.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"

class KGUI_IShowResults {
public:
    virtual ~KGUI_IShowResults() = default;
    // The enquiry shown, or nothing.
    virtual OP_DescriptionPtr descript() = 0;
    // Fixed items describing the selected rows.
    virtual OP_ExpressionsPtr selected() = 0;
    // Hands a record editor (a QX_IAppObject) to the next Show.
    virtual void SetObjectToEdit(const rt::ObjectPtr& AppObj) = 0;
    virtual void Show(const OP_DescriptionPtr& ReqDesc) = 0;
};
