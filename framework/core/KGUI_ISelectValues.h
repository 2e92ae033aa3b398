// What the framework uses of the value picker frmSelectValues, created by name through the object
// factory.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_ISelectValues : public KGUI_Window {
public:
    // Adds one clause control of the class "Edit_" + typeName, offers selectFrom (a value-list enquiry
    // or a fixed list) and marks values.
    virtual void SetParam(const rt::Variant& values, const QString& typeName, const OP_ExpressionPtr& selectFrom,
                          const QString& selectType) = 0;
    // True when the user confirmed a non-blank selection with OK.
    virtual bool OK_Pressed() const = 0;
    // The selection.
    virtual rt::Variant Param() const = 0;
};
