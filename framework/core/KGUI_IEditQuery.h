// What the framework uses of the enquiry editor frmEditQuery (one instance at a time). The framework
// recognises it by its type name "frmEditQuery" and creates it by name through the object factory.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_IEditQuery : public KGUI_Window, public KGUI_IFormWindow {
public:
    static QString typeName() { return QStringLiteral("frmEditQuery"); }

    // The enquiry being edited.
    virtual OP_DescriptionPtr descript() const = 0;
    virtual void setDescript(const OP_DescriptionPtr& desc) = 0;
    virtual void setTitleStr(const QString& title) = 0;
    // The heading label.
    virtual void setTitle(const QString& heading) = 0;
    // The tab shown: 0 the Data, 1 the Fixed and 2 the BreakBy clause.
    virtual void setTab(int tab) = 0;
    // Whether the data clause's record type may be changed (not while parameters are asked for).
    virtual void setAllowChangeEntity(bool allow) = 0;
};
