/*
 * Turns the user's pick among the rows of a recordset into a whole number. ShowList fills the
 * combo and blocks in ShowModal; meanwhile cmdOK or cmdCancel records the outcome in OK_Pressed,
 * which ShowList reads once the window has gone.
 */
#include "contacts/app/MergeChooserPresenter.h"

#include "contacts/app/IMergeChooserView.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBCombo.h"

namespace Clientbook {

namespace {

QString mergeValueText(const rt::Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return QString();
    return v.toInvariantString();
}

}  // namespace

int MergeChooserPresenter::ShowList(const std::shared_ptr<QX_IRecordset>& rs, const QString& fldName)
{
    const auto combo = view_->RecNum();
    if (!rs || !combo)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmMergeContact::ShowList"));
    // Cleared before the window shows, so a window that closes without cmdOK counts as a cancel.
    OK_Pressed = false;
    rs->MoveFirst();
    view_->setDropDownList();
    combo->setDataMode(ssDataModeAddItem);
    combo->RemoveAll();
    for (; !rs->Eof(); rs->MoveNext())
        combo->AddItem(mergeValueText(rs->Fields()->item(fldName)->Value()));
    // The loop left rs past its last row, so it goes back for the preselected value; without rows
    // no text is set.
    rs->MoveFirst();
    if (!rs->Eof())
        combo->setText(mergeValueText(rs->Fields()->item(fldName)->Value()));
    view_->ShowModal();
    if (!OK_Pressed)
        rt::raise(18000, QStringLiteral("frmMergeContact::ShowList"), QStringLiteral("Request cancelled"));
    return rt::Variant(combo->Text()).toLong();
}

void MergeChooserPresenter::cmdOK()
{
    view_->Hide();
    OK_Pressed = true;
}

void MergeChooserPresenter::cmdCancel()
{
    OK_Pressed = false;
    view_->Hide();
}

}  // namespace Clientbook
