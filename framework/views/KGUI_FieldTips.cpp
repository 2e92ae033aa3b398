/*
 * Passes each request for field tips on to modHelp unchanged and keeps no state itself.
 */
#include "framework/views/KGUI_FieldTips.h"
#include "framework/views/modHelp.h"

QString KGUI_FieldTips::GetFieldTips(const QX_FieldPtr& field, const QString& valueKind, bool mandatory,
                                     bool hasListButton)
{
    return modHelp::GetFieldTips(field, valueKind, mandatory, hasListButton);
}
