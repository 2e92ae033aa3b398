// "Select Record": warns that a record being added may already exist, lists the matching records and
// lets the user use one of them, create the new record anyway, or cancel. The logic is the
// RecordPickerPresenter's; the window places the controls (8790 x 4320 twips) and reports the buttons.
#pragma once

#include "contacts/app/IRecordPickerView.h"
#include "contacts/app/RecordPickerPresenter.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class SSDBGridWidget;

namespace Clientbook {

class frmSelectRecord : public QDialog, public IRecordPickerView, public ISelectRecord {
    Q_OBJECT
public:
    explicit frmSelectRecord(QWidget* owner = nullptr);
    ~frmSelectRecord() override;

    // The window as the customer editor's picker, owned by the main window.
    static std::shared_ptr<ISelectRecord> CreatePicker();
    // The owner of the pickers: the main window, else the active window.
    static QWidget* PickerOwner();

    RecordPickerPresenter& Presenter() { return presenter_; }
    bool OK_Pressed() const { return presenter_.OK_Pressed; }

    // ---- ISelectRecord
    void setTreatSameVisible(bool visible) override;
    bool TreatSameChecked() const override;
    void ShowList(const QString& entName, const OP_ExpressionsPtr& Fixed) override { presenter_.ShowList(entName, Fixed); }
    OP_ExpressionsPtr Fixed() const override { return presenter_.mFixed; }

    // ---- IRecordPickerView
    rt::ObjectPtr Grid() override;
    void setExplanation(const QString& text) override;
    bool TreatSameVisible() const override;
    void ShowModal() override;
    void Hide() override { hide(); }

    QLabel* Label1;
    SSDBGridWidget* GridWidget;
    QCheckBox* TreatSame;
    QPushButton* cmdLink;
    QPushButton* cmdCreateNew;
    QPushButton* cmdCancel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void arrange();

    RecordPickerPresenter presenter_;
    bool treatSameShown_ = false;
};

}  // namespace Clientbook
