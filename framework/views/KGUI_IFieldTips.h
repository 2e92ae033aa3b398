// The tips text of a dictionary field (modHelp.GetFieldTips of the help tips), as the control objects
// ask for it. The help tips install the implementation; until then a field has no tips.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <memory>

class KGUI_IFieldTips {
public:
    virtual ~KGUI_IFieldTips() = default;
    // Rich text (RTF) for the field; valueKind is "OP_Constant", "OP_List" or blank (nothing typed).
    virtual QString GetFieldTips(const QX_FieldPtr& field, const QString& valueKind, bool mandatory,
                                 bool hasListButton) = 0;

    static std::shared_ptr<KGUI_IFieldTips> Current();
    static void Install(const std::shared_ptr<KGUI_IFieldTips>& tips);
};
