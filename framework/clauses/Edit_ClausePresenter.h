// What every clause control's logic shares: its notification object, made with the control, and the
// two value members that hosts write and read by name. DataSelected is the clause or parameter value;
// DataDisplayed is what the user may choose from. Each control does its work when a member is written.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include "platform/widgets/SSFontSpec.h"
#include <functional>
#include <memory>

class KGUI_Notification;

class Edit_ClausePresenter : public rt::Object {
public:
    Edit_ClausePresenter();
    ~Edit_ClausePresenter() override;

    const std::shared_ptr<KGUI_Notification>& Notification() const { return notification_; }

    virtual OP_ExpressionPtr DataSelected() = 0;
    virtual void setDataSelected(const OP_ExpressionPtr& value) = 0;
    virtual OP_ExpressionPtr DataDisplayed() = 0;
    virtual void setDataDisplayed(const OP_ExpressionPtr& value) = 0;

    // The font of the control's parent (name and size), as the window layer reads it; empty without.
    using ParentFont = std::function<SSFontSpec()>;
    void setParentFont(ParentFont font) { parentFont_ = std::move(font); }
    SSFontSpec parentFont() const;

    // An expression held by a variant (nothing for anything else).
    static OP_ExpressionPtr expressionOf(const rt::Variant& value);
    static rt::Variant variantOf(const OP_ExpressionPtr& value);

    // Notification, DataSelected and DataDisplayed; the controls chain their own members to it.
    static const rt::MemberTable* contractTable();
    const rt::MemberTable* memberTable() const override { return contractTable(); }

protected:
    // Raises DataChanged on the notification object, ignoring failures.
    void notifyChanged();

    std::shared_ptr<KGUI_Notification> notification_;
    ParentFont parentFont_;
};
