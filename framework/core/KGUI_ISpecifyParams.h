// What the framework uses of the parameter window frmSpecifyParams (one instance at a time; it loads
// without a session). Recognised by its type name "frmSpecifyParams" and created by name through the
// object factory.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>

class KGUI_ISpecifyParams : public KGUI_Window {
public:
    static QString typeName() { return QStringLiteral("frmSpecifyParams"); }

    // Removes the tabs and clause controls of an earlier use.
    virtual void Initialise() = 0;
    virtual void setMenuName(const QString& menuName) = 0;
    virtual void setnParams(int count) = 0;
    // The menu row's attribute collection.
    virtual void setAttributes(const rt::CollectionPtr& attributes) = 0;
    virtual void setFunctionName(const QString& functionName) = 0;
    virtual void setTabIndx(int index) = 0;
    virtual void setTitleStr(const QString& title) = 0;
    virtual void setRunCaption(const QString& caption) = 0;
    // Builds tab i for one parameter of that type; value is the parameter's value as the command row
    // gives it (a parameter, a filter clause, a file specification or any filled value).
    virtual void SetParams(int i, const OP_ExpressionPtr& value, const QString& type, const QString& description,
                           bool alwaysPrompt, const OP_DescriptionPtr& contextDescription,
                           const OP_ExpressionsPtr& contextSelection) = 0;
    virtual void setTab(int tab) = 0;
    virtual void SSTab1_Click(int previousTab) = 0;
    // Through which its clause controls report changes; nothing when no clause needs the user.
    virtual KGUI_NotificationPtr Notification() const = 0;
    virtual void setCloseAfterRun(bool close) = 0;
    virtual void ZOrder() = 0;
    // Collects the parameters, asks the row's confirmation and dispatches the command.
    virtual void Run() = 0;
};
