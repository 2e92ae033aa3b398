// What both control objects do alike: the value as the control shows it and back (through the
// engine's converter), the coded-field tests, the label and style rules, and reporting an error of
// the user's edit.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include "platform/zant_gui/KGUI_Window.h"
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

    // The late-bound members both control objects answer: Connect(field, control), Disconnect,
    // Name and Refresh.
    template <class C>
    static void AddMembers(rt::MemberTable& t)
    {
        t.template method<C>(QStringLiteral("Connect"), [](C& self, rt::Args& a) {
            const rt::ObjectPtr field = a.size() > 0 && a[0].isObject() ? a[0].toObject() : nullptr;
            const auto ctl = a.size() > 1 && a[1].isObject() ? a[1].template as<KGUI_Window>() : nullptr;
            self.Connect(field, ctl);
            return rt::Variant();
        });
        t.template method<C>(QStringLiteral("Disconnect"), [](C& self, rt::Args&) {
            self.Disconnect();
            return rt::Variant();
        });
        t.template property<C>(QStringLiteral("Name"), [](C& self) { return rt::Variant(self.Name()); });
        t.template method<C>(QStringLiteral("Refresh"), [](C& self, rt::Args&) {
            self.Refresh();
            return rt::Variant();
        });
    }
};
