// "Select Contact": lists records of the main entity and lets the user select one ("Select", "Cancel").
// The logic is the RecordPickerPresenter's; the window places the controls (6660 x 3810 twips).
#pragma once

#include "contacts/app/IRecordPickerView.h"
#include "contacts/app/ISelectContact.h"
#include "contacts/app/RecordPickerPresenter.h"
#include <QDialog>

class QPushButton;
class SSDBGridWidget;

namespace Clientbook {

class frmSelectContact : public QDialog, public IRecordPickerView, public ISelectContact {
    Q_OBJECT
public:
    explicit frmSelectContact(QWidget* owner = nullptr);
    ~frmSelectContact() override;

    // A window owned by the main window, for the command that asks for one record; nothing in a
    // program without windows.
    static std::shared_ptr<ISelectContact> CreatePicker();

    RecordPickerPresenter& Presenter() { return presenter_; }
    // ---- ISelectContact
    // The main entity's records that Fixed selects; 18000 "Request cancelled" unless one was selected,
    // whose items are then in Fixed().
    void ShowList(const OP_ExpressionsPtr& Fixed) override { presenter_.ShowContacts(Fixed); }
    OP_ExpressionsPtr Fixed() const override { return presenter_.mFixed; }
    bool OK_Pressed() const { return presenter_.OK_Pressed; }

    // ---- IRecordPickerView
    rt::ObjectPtr Grid() override;
    void setExplanation(const QString&) override {}
    void setTreatSameVisible(bool) override {}
    bool TreatSameVisible() const override { return false; }
    bool TreatSameChecked() const override { return false; }
    void ShowModal() override;
    void Hide() override { hide(); }

    SSDBGridWidget* GridWidget;
    QPushButton* cmdLink;
    QPushButton* cmdCancel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    RecordPickerPresenter presenter_;
};

}  // namespace Clientbook
