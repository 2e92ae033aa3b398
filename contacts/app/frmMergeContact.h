// "Select record": asks which of the records being merged survives, by the number chosen in the data
// combo RecNum (4785 x 1620 twips, no control box). The logic is the MergeChooserPresenter's.
#pragma once

#include "contacts/app/IMergeChooserView.h"
#include "contacts/app/MergeChooserPresenter.h"
#include <QDialog>

class QLabel;
class QPushButton;
class SSDBComboWidget;

namespace Clientbook {

class frmMergeContact : public QDialog, public IMergeChooserView {
    Q_OBJECT
public:
    explicit frmMergeContact(QWidget* owner = nullptr);
    ~frmMergeContact() override;

    MergeChooserPresenter& Presenter() { return presenter_; }
    bool OK_Pressed() const { return presenter_.OK_Pressed; }
    // The chosen value of fldName among the rows of rs; 18000 "Request cancelled" on Cancel.
    int ShowList(const std::shared_ptr<QX_IRecordset>& rs, const QString& fldName) { return presenter_.ShowList(rs, fldName); }

    // ---- IMergeChooserView
    std::shared_ptr<SSDBCombo> RecNum() override;
    void setDropDownList() override;
    void ShowModal() override;
    void Hide() override { hide(); }

    QLabel* Label1;
    SSDBComboWidget* RecNumWidget;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void reject() override;

private:
    MergeChooserPresenter presenter_;
};

}  // namespace Clientbook
