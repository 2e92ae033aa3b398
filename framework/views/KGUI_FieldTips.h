// The field tips service of the framework: the control objects and lists ask it for a field's tips,
// which modHelp composes.
#pragma once

#include "framework/views/KGUI_IFieldTips.h"

class KGUI_FieldTips : public KGUI_IFieldTips {
public:
    QString GetFieldTips(const QX_FieldPtr& field, const QString& valueKind, bool mandatory,
                         bool hasListButton) override;
};
