// The logic of the merge chooser frmMergeContact: which of the records being merged survives. The
// combo RecNum offers the chosen field's value of every record, the first one chosen, so that OK
// alone keeps the first record.
#pragma once

#include <memory>
#include <QString>

class QX_IRecordset;

namespace Clientbook {

class IMergeChooserView;

class MergeChooserPresenter {
public:
    explicit MergeChooserPresenter(IMergeChooserView* view) : view_(view) {}

    bool OK_Pressed = false;

    // The value of fldName the user chose among the rows of rs; 18000 "Request cancelled" on Cancel;
    // a choice that is not a whole number raises the conversion error.
    int ShowList(const std::shared_ptr<QX_IRecordset>& rs, const QString& fldName);

    void cmdOK();
    void cmdCancel();

private:
    IMergeChooserView* view_;
};

}  // namespace Clientbook
