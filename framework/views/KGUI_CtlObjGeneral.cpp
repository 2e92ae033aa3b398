/*
 * Ties one data member to one window control, in both directions. Connect picks a kind from the
 * control's type name and hooks the control's events; it does not paint, so the value appears at
 * the first Refresh, called directly or by the member's onRefreshScreen signal. Edits come back
 * through LostFocus or Change to commitText, or through Click for a check box; these write the
 * member, then either repaint or return the focus to the control. The kind set in Connect decides
 * which events have an effect.
 */
#include "framework/views/KGUI_CtlObjGeneral.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "framework/views/KGUI_BoundControl.h"
#include "framework/views/KGUI_CtlObjCommon.h"
#include "framework/views/KGUI_IFieldTips.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyF2 = 113;

}  // namespace

KGUI_CtlObjGeneral::~KGUI_CtlObjGeneral()
{
    // The handlers capture this object, and the control may outlive it; left in place, a later
    // event would call into a destroyed object.
    if (ctl_)
        rt::tryRun([&] { ctl_->setHandlers({}); });
}

void KGUI_CtlObjGeneral::Connect(const rt::ObjectPtr& Field, const KGUI_WindowPtr& ctl)
{
    // Dropping the earlier pair first lets one object be connected again without the old control
    // still calling it.
    Disconnect();
    mField = std::dynamic_pointer_cast<QX_DataMember>(Field);
    handle_ = ctl;
    ctl_ = KGUI_BoundControl::From(ctl);
    // With a control but no member, no events are hooked and Refresh only locks the control.
    if (!mField || !ctl_)
        return;
    refreshScreen_ = mField->onRefreshScreen.connect([this] { Refresh(); });

    const QX_FieldPtr field = mField->Field();
    const QString type = ctl_->ControlType();
    const int width = field ? field->width() : 0;
    if (type == QLatin1String("CheckBox")) {
        kind_ = Kind::CheckBox;
    } else if (type == QLatin1String("TextBox")) {
        kind_ = Kind::TextBox;
        int length = width;
        // A box that shows decoded names needs the companion's width: with a code 3 wide and a
        // companion 40 wide the limit is 40, but 3 when the Tag asks for codes.
        if (KGUI_CtlObjCommon::HasCodeTable(field) && !KGUI_CtlObjCommon::ShowsCodes(*ctl_))
            if (const QX_FieldPtr companion = KGUI_CtlObjCommon::Companion(field))
                length = companion->width();
        rt::tryRun([&] { ctl_->setMaxLength(length); });
    } else if (type == QLatin1String("TextBox1") || type == QLatin1String("TextButton")) {
        kind_ = type == QLatin1String("TextBox1") ? Kind::TextBox1 : Kind::TextButton;
        rt::tryRun([&] { ctl_->setMaxLength(width); });
    } else {
        kind_ = Kind::Other;
    }
    if (kind_ != Kind::Other)
        rt::tryRun([&] { ctl_->setToolTipText(KGUI_ViewHelpers::GetFieldDescription(field)); });

    KGUI_BoundControl::Handlers h;
    h.GotFocus = [this] { GotFocus(); };
    h.LostFocus = [this] { LostFocus(); };
    h.Change = [this] { Change(); };
    h.Click = [this] { Click(); };
    h.DblClick = [this] { DblClick(); };
    h.KeyDown = [this](int& code, int shift) { KeyDown(code, shift); };
    ctl_->setHandlers(std::move(h));
}

void KGUI_CtlObjGeneral::Disconnect()
{
    refreshScreen_.disconnect();
    if (ctl_)
        rt::tryRun([&] { ctl_->setHandlers({}); });
    mField.reset();
    handle_.reset();
    ctl_.reset();
    kind_ = Kind::None;
    // -1 stands for no rejection, so a new connection does not inherit the last one's time.
    lastRejected_ = -1;
}

QString KGUI_CtlObjGeneral::Name() const
{
    // The window handle's name serves when no bound control could be made from it.
    return ctl_ ? ctl_->ControlName() : (handle_ ? handle_->Name() : QString());
}

void KGUI_CtlObjGeneral::Refresh()
{
    if (!ctl_)
        return;
    KGUI_BoundControl& c = *ctl_;
    if (!mField) {
        KGUI_BoundControl::LockControl(c);
        return;
    }
    const QX_FieldPtr field = mField->Field();
    const bool updateable = mField->isUpdateable();
    rt::Variant value;
    // If reading the member raises, the value stays empty and the control is painted as blank.
    rt::tryRun([&] { value = mField->Value(); });
    switch (kind_) {
    case Kind::TextBox:
        // The changed flag is cleared after the text is set, because setting the text may raise
        // it, and LostFocus would then commit something the user never typed.
        rt::runIgnoringErrors({
            [&] {
                // A Code tag on a coded field shows the raw code; otherwise the converter makes
                // the text, decoding it unless the box has zero width.
                if (KGUI_CtlObjCommon::ShowsCodes(c) && KGUI_CtlObjCommon::HasCodeTable(field))
                    c.setText(KGUI_CtlObjCommon::RawText(value));
                else
                    c.setText(KGUI_CtlObjCommon::ToText(field, value, c.ControlWidth() != 0));
            },
            [&] { c.setDataChanged(false); },
        });
        break;
    case Kind::TextBox1:
    case Kind::TextButton:
        rt::runIgnoringErrors({
            [&] { c.setText(KGUI_CtlObjCommon::ToText(field, value, true)); },
            [&] { c.setDataChanged(false); },
        });
        break;
    case Kind::CheckBox: {
        // A blank value shows unchecked, as 0 does.
        bool unchecked = value.isNull() || value.isEmpty();
        // If the comparison raises, unchecked stays false and the box shows checked.
        if (!unchecked)
            rt::tryRun([&] { unchecked = rt::valuesEqual(value, rt::Variant(0)); });
        // Setting the value may fire the control's click event; the flag makes Click ignore it, so
        // painting does not write to the member.
        settingCheck_ = true;
        rt::runIgnoringErrors({
            [&] { c.setCheckValue(unchecked ? 0 : 1); },
            [&] { c.setBackColor(c.ContainerBackColor()); },
            [&] { c.setControlEnabled(updateable); },
        });
        settingCheck_ = false;
        break;
    }
    default:
        rt::tryRun([&] { c.setBackColor(updateable ? KGUI_BoundControl::vbWindowBackground : c.ContainerBackColor()); });
        break;
    }
    if (c.HasLocked())
        rt::tryRun([&] { c.setLocked(!updateable); });
    KGUI_CtlObjCommon::ApplyLabel(c, *mField);
    // The style comes last so that its back colour wins over the one set above.
    KGUI_CtlObjCommon::ApplyStyle(c, *mField);
}

QString KGUI_CtlObjGeneral::GetTips()
{
    const auto tips = KGUI_IFieldTips::Current();
    if (!tips || !mField)
        return QString();
    QString text;
    rt::tryRun([&] {
        text = tips->GetFieldTips(mField->Field(), mField->isUpdateable() ? QStringLiteral("OP_Constant") : QString(),
                                  mField->isMandatory(), false);
    });
    return text;
}

// ---- Committing ------------------------------------------------------------------------------------

void KGUI_CtlObjGeneral::commitText(bool timeTest)
{
    if (!mField || !ctl_)
        return;
    if (!mField->isUpdateable()) {
        Refresh();
        return;
    }
    const long long now = KGUI_CtlObjCommon::NowSecond();
    // A rejection sends the focus back to the control, which can bring another commit at once.
    // With timeTest, a commit in the same clock second is not tried: after a rejection at second
    // 100, one at 100 repaints the member's value, while one at 101 is tried again.
    if (timeTest && now == lastRejected_) {
        Refresh();
        return;
    }
    try {
        mField->setValue(KGUI_CtlObjCommon::FromText(mField->Field(), ctl_->Text()));
        mField->RefreshData();
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
        rt::tryRun([&] { ctl_->FocusControl(); });
        lastRejected_ = now;
        return;
    }
    // A member can refuse a value without raising. Like the catch above, this path skips Refresh,
    // so the typed text stays for the user to correct.
    if (mField->isError()) {
        rt::tryRun([&] { ctl_->FocusControl(); });
        lastRejected_ = now;
    } else {
        Refresh();
    }
}

void KGUI_CtlObjGeneral::selectAll()
{
    // ctl_ is not tested here, so callers must have checked it.
    rt::runIgnoringErrors({
        [&] { ctl_->setSelStart(0); },
        [&] { ctl_->setSelLength(int(ctl_->Text().size())); },
    });
}

void KGUI_CtlObjGeneral::GotFocus()
{
    if (kind_ == Kind::TextBox && ctl_)
        selectAll();
}

void KGUI_CtlObjGeneral::LostFocus()
{
    // Leaving a box whose text was not changed writes nothing to the member.
    if (kind_ == Kind::TextBox && ctl_ && ctl_->DataChanged())
        commitText(true);
}

void KGUI_CtlObjGeneral::Change()
{
    if (!ctl_ || !ctl_->DataChanged())
        return;
    if (kind_ == Kind::TextButton)
        commitText(true);
    else if (kind_ == Kind::TextBox1)
        commitText(false);
}

void KGUI_CtlObjGeneral::Click()
{
    if (kind_ != Kind::CheckBox || settingCheck_ || !mField || !ctl_)
        return;
    // A member that may not be changed keeps its value whatever the box shows.
    if (!mField->isUpdateable()) {
        Refresh();
        return;
    }
    try {
        // Greyed (2) is stored as True, like checked; unchecked is stored as 0, which Refresh
        // shows as unchecked again.
        mField->setValue(ctl_->CheckValue() == 0 ? rt::Variant(std::int16_t(0)) : rt::Variant(true));
        mField->RefreshData();
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
    }
    // This also runs after a caught error: unless the member flags one itself, Refresh sets the
    // box back to the member's value.
    if (mField->isError())
        rt::tryRun([&] { ctl_->FocusControl(); });
    else
        Refresh();
}

void KGUI_CtlObjGeneral::KeyDown(int& keyCode, int shift)
{
    (void)shift;
    if (!ctl_)
        return;
    if (kind_ == Kind::TextBox1 || kind_ == Kind::TextButton) {
        // Escape drops the typed text by painting the member's value again.
        if (keyCode == kKeyEscape)
            Refresh();
        return;
    }
    if (kind_ != Kind::TextBox)
        return;
    switch (keyCode) {
    case kKeyEscape:
        Refresh();
        break;
    case kKeyF2:
        // F2 toggles: with nothing selected it selects the whole text, otherwise it clears the
        // selection.
        if (ctl_->SelLength() == 0)
            selectAll();
        else
            rt::tryRun([&] { ctl_->setSelLength(0); });
        break;
    case kKeyEnter:
        // Enter commits a single-line box as leaving it would, though the focus stays; a
        // multi-line box is left alone so that Enter can start a new line.
        if (!ctl_->MultiLine()) {
            LostFocus();
            selectAll();
        }
        break;
    default:
        break;
    }
}

// ---- References ------------------------------------------------------------------------------------

void KGUI_CtlObjGeneral::DblClick()
{
    if (kind_ == Kind::TextButton)
        browseReference();
}

void KGUI_CtlObjGeneral::browseReference()
{
    if (!mField || !mField->Field())
        return;
    const QX_FieldPtr field = mField->Field();
    try {
        const QString text = KGUI_CtlObjCommon::RawText(mField->Value());
        if (field->subType() == QLatin1String("FileRef")) {
            // Choosing a file writes the member: only when it may be changed.
            if (!mField->isUpdateable() && Proc::IsBlank(rt::Variant(text)))
                return;
            auto files = OP_Expressions::create();
            files->Add(OP_Constant::create(rt::Variant(text)));
            auto spec = OP_FileSpec::create();
            spec->Initialise(files);
            OP_ExpressionPtr value = spec;
            KGUI_ViewHelpers::BrowseReference(field, value, false);
            const OP_ExpressionsPtr chosen = value ? value->Arguments() : nullptr;
            // The expression is read back after the dialog. Only a single constant argument counts
            // as a choice (items count from 1); none or several leave the member as it was, as
            // does a member that may not be changed.
            const auto constant = chosen && chosen->Count() == 1 ? std::dynamic_pointer_cast<OP_Constant>(chosen->item(1)) : nullptr;
            if (constant && mField->isUpdateable()) {
                mField->setValue(constant->Value());
                mField->RefreshScreen();
            }
        } else if (field->subType() == QLatin1String("URL")) {
            // For a URL the expression is not read back, so browsing leaves the member's value
            // alone.
            OP_ExpressionPtr value = OP_Constant::create(rt::Variant(text));
            KGUI_ViewHelpers::BrowseReference(field, value, false);
        }
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
    }
}

const rt::MemberTable* KGUI_CtlObjGeneral::memberTable() const
{
    // The table is built at the first call and shared by all objects of the class, so the returned
    // pointer stays valid after an object is gone.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using C = KGUI_CtlObjGeneral;
        KGUI_CtlObjCommon::AddMembers<C>(t);
        return t;
    }();
    return &table;
}
