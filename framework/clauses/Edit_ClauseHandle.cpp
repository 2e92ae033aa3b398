#include "framework/clauses/Edit_ClauseHandle.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QWidget>

Edit_ClauseHandle::Edit_ClauseHandle(QWidget* control, rt::ObjectPtr presenter)
    : KGUI_ControlHandle(control), presenter_(std::move(presenter))
{
    // Its buttons (Insert, Edit, the filter rows' "...") are the control's: the command road of the
    // window it is placed on does not take their clicks.
    if (control)
        control->setProperty(KGUI_QtWindow::kOwnItems, true);
}

std::shared_ptr<Edit_ClauseHandle> Edit_ClauseHandle::create(QWidget* control, rt::ObjectPtr presenter)
{
    auto handle = std::make_shared<Edit_ClauseHandle>(control, std::move(presenter));
    if (control)
        KGUI_Interface::instance().RegisterHandle(control, handle);
    return handle;
}

const rt::MemberTable* Edit_ClauseHandle::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using H = Edit_ClauseHandle;
        // Every member a host may call on any control of the family; the control's logic answers
        // (or raises 438 for a member it lacks).
        for (const char* name : {"DataSelected", "DataDisplayed", "Notification", "GetTips", "Disconnect", "ParamSpec",
                                 "MenuName", "SelectType", "ParamText", "ShowSelected", "Fill_Entities",
                                 "AllowChangeEntity", "InsertNew", "ShowBak"}) {
            const QString member = QLatin1String(name);
            t.property<H>(
                member, [member](H& h) { return rt::CallByName(h.presenter_, member, rt::CallType::Get); },
                [member](H& h, const rt::Variant& v) {
                    rt::CallByName(h.presenter_, member, v.isObject() ? rt::CallType::Set : rt::CallType::Let, {v});
                });
        }
        for (const char* name : {"EditExpression", "RefreshAlsoButton", "BuildFilterRows", "ReadTyped"}) {
            const QString member = QLatin1String(name);
            t.method<H>(member, [member](H& h, rt::Args& a) {
                return rt::CallByName(h.presenter_, member, rt::CallType::Method, a);
            });
        }
        return t;
    }();
    return &table;
}
