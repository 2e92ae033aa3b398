// What both control objects do alike: the value as the control shows it and back (through the
// engine's converter), the coded-field tests, the label and style rules, and reporting an error of
// the user's edit.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>

class KGUI_BoundControl;
class QX_DataMember;

class KGUI_CtlObjCommon {
public:
    // toString of the converter (the value as text when none is installed).
    static QString ToText(const QX_FieldPtr& field, const rt::Variant& value, bool decode);
    // fromString of the converter (the text itself when none is installed); raises what it raises.
    static rt::Variant FromText(const QX_FieldPtr& field, const QString& text);
    // The value itself as text ("" for Null).
    static QString RawText(const rt::Variant& value);
    static bool HasCodeTable(const QX_FieldPtr& field);
    // The companion field N + "_Name" of a field N in the dictionary; nothing when there is none.
    static QX_FieldPtr Companion(const QX_FieldPtr& field);
    // The control's Tag holds "Code" (any case): it shows and takes raw codes.
    static bool ShowsCodes(const KGUI_BoundControl& control);
    // The label "lbl_" + name turns bold exactly when the member is mandatory (no label: nothing).
    static void ApplyLabel(KGUI_BoundControl& control, const QX_DataMember& member);
    // The member's style (named global "Style:" + style) copied to the control: "BackColor",
    // "ForeColor", "Font", "FontSize", "FontBold", "FontItalic", each when present.
    static void ApplyStyle(KGUI_BoundControl& control, const QX_DataMember& member);
    // Reports the error being handled through the application (call inside a catch block).
    static void ReportError();
    // The clock's present time in whole seconds.
    static long long NowSecond();
};
