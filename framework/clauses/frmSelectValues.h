// The value picker "Select values": hosts one clause control (as a rule the list-of-values control)
// under the name "Ctl1" and gives back the value the user chose. OK takes the control's DataSelected
// when its text is not blank, else says "Please select a non-blank value" and stays; a double click
// in the hosted list acts as OK; Cancel hides the dialog with OK_Pressed False.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Variant.h"
#include <QDialog>
#include <memory>

class QPushButton;
class KGUI_Notification;
class Edit_ClauseHandle;

class frmSelectValues : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectValues(QWidget* parent = nullptr);
    ~frmSelectValues() override;

    // Adds the control "Edit_" + typeName, gives it the select type, the offer (DataDisplayed) and
    // the current value (DataSelected), sizes the dialog to it and listens to its double clicks.
    // Failures of the offer and the value go to the caller.
    void SetParam(const rt::Variant& values, const QString& typeName, const OP_ExpressionPtr& selectFrom,
                  const QString& selectType);

    // The chosen value; nothing until OK succeeded.
    OP_ExpressionPtr Param() const { return param_; }
    bool OK_Pressed() const { return okPressed_; }

    // The buttons' work, as a click does it.
    void CommandOK_Click();
    void CommandCancel_Click();
    // Lets go of the hosted control's notification and list (before the dialog goes).
    void Unload();

    QPushButton* CommandOK = nullptr;
    QPushButton* CommandCancel = nullptr;
    // The hosted control ("Ctl1") and its handle.
    QWidget* Ctl1() const;
    const std::shared_ptr<Edit_ClauseHandle>& control() const { return control_; }
    // True while the dialog listens to the hosted control's double clicks.
    bool HearsDoubleClicks() const { return bool(dch_); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void layOut();
    void releaseDch();

    std::shared_ptr<Edit_ClauseHandle> control_;
    std::shared_ptr<KGUI_Notification> dch_;
    rt::Connection dchConnection_;
    OP_ExpressionPtr param_;
    bool okPressed_ = false;
    bool unloaded_ = false;
};
