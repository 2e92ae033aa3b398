// Parameter prompting as the command table reaches it: the value chooser
// (KGUI_Application.SelectValues). The prompting road installs the implementation.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <memory>

class KGUI_IParamPrompting {
public:
    virtual ~KGUI_IParamPrompting() = default;
    // Shows the value picker for values of typeName chosen from selectFrom; values is replaced by the
    // selection. Raises 18000 when the picker was not closed with OK.
    virtual void SelectValues(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                              const QString& selectType) = 0;

    static std::shared_ptr<KGUI_IParamPrompting> Current();
    static void Install(const std::shared_ptr<KGUI_IParamPrompting>& service);
};
