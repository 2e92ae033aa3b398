/*
 * Binds a data member to a combo that holds no data of its own. Connect sets up the columns and
 * subscribes to the combo's events; from then on Refresh brings the member's value to the screen
 * and Commit takes the text back. FillList fetches the list into rs_, and ReadRows and typeAhead
 * move the cursor of that same record set, so each positions it before reading. A row's bookmark
 * is its absolute position in rs_, and 0 stands for no row. lastShown_ tells Commit whether the
 * text differs from the one shown, and typed_ tells TextChanged that a key press came before the
 * change.
 */
#include "framework/views/KGUI_CtlObjSherCombo.h"
#include <algorithm>
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/clsTracer.h"
#include "framework/views/KGUI_BoundControl.h"
#include "framework/views/KGUI_CtlObjCommon.h"
#include "framework/views/KGUI_IFieldTips.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSRowBuffer.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// Twips of a list column for a field of w characters (narrow fields get room for the arrow).
double columnWidth(int w)
{
    // A width of 3 gives (3 + 3) * 125 = 750, a width of 5 gives 5 * 125 = 625.
    return (w < 5 ? w + 3 : w) * 125.0;
}

}  // namespace

KGUI_CtlObjSherCombo::~KGUI_CtlObjSherCombo() = default;

// May be called again on a connected object: Disconnect drops the earlier subscriptions first, so
// no event is handled twice. When Field is no QX_DataMember or the control has no combo, nothing
// is subscribed and a later Refresh only locks the control.
void KGUI_CtlObjSherCombo::Connect(const rt::ObjectPtr& Field, const KGUI_WindowPtr& ctl)
{
    Disconnect();
    mField = std::dynamic_pointer_cast<QX_DataMember>(Field);
    handle_ = ctl;
    ctl_ = KGUI_BoundControl::From(ctl);
    cmb = ctl_ ? ctl_->Combo() : nullptr;
    if (!mField || !cmb)
        return;
    refreshScreen_ = mField->onRefreshScreen.connect([this] { Refresh(); });

    const QX_FieldPtr field = mField->Field();
    const int width = field ? field->width() : 0;
    SSColumns& columns = cmb->Columns();
    columns.RemoveAll();
    cmb->setDataMode(ssDataModeUnbound);
    columns.Add().setWidth(columnWidth(width));
    cmb->setDataFieldToDisplay(QStringLiteral("Column 0"));
    rt::tryRun([&] { cmb->setToolTipText(KGUI_ViewHelpers::GetFieldDescription(field)); });
    // The limit follows what the user types: the field's own width for a plain field, the
    // companion's width for a coded one, since names are typed there. A coded field without a
    // companion keeps 32000. A width of 0 switches the limit off in TextChanged.
    maxLength_ = 32000;
    if (!KGUI_CtlObjCommon::HasCodeTable(field)) {
        maxLength_ = width;
    } else {
        const QX_FieldPtr companion = KGUI_CtlObjCommon::Companion(field);
        // Column 0 lists the code and this second column its name.
        SSColumn& names = columns.Add();
        if (companion) {
            maxLength_ = companion->width();
            names.setWidth(columnWidth(companion->width()));
        }
    }

    // The handlers capture a bare this. The connections are held in comboEvents_ so that they end
    // with Disconnect or with the object, and no event can reach it afterwards.
    comboEvents_.emplace_back(cmb->UnboundReadData.connect(
        [this](SSRowBuffer& buffer, const rt::Variant& start, bool prior) { ReadRows(buffer, start, prior); }));
    comboEvents_.emplace_back(cmb->DropDown.connect([this] { FillList(); }));
    // Closing the list, leaving the combo and Enter all end in Commit, so one entry can lead to
    // several calls; once the text has been stored and shown again, a further call finds it equal
    // to lastShown_ and writes nothing.
    comboEvents_.emplace_back(cmb->CloseUp.connect([this] { Commit(); }));
    comboEvents_.emplace_back(cmb->LostFocus.connect([this] { Commit(); }));
    comboEvents_.emplace_back(cmb->Change.connect([this] { TextChanged(); }));
    comboEvents_.emplace_back(cmb->KeyDown.connect([this](int& code, int shift) { KeyDown(code, shift); }));
    comboEvents_.emplace_back(cmb->KeyPress.connect([this](int& ascii) { KeyPress(ascii); }));
}

// The connections go before the references, so no event runs against a half-released object.
// Clearing typed_ and lastRejected_ keeps a key press or a rejection of the old binding from
// affecting the next one.
void KGUI_CtlObjSherCombo::Disconnect()
{
    refreshScreen_.disconnect();
    comboEvents_.clear();
    mField.reset();
    handle_.reset();
    ctl_.reset();
    cmb.reset();
    rs_.reset();
    typed_ = false;
    lastRejected_ = -1;
}

QString KGUI_CtlObjSherCombo::Name() const
{
    // Falls back to the bound control's name when that control is not a combo, and to an empty
    // string when nothing is connected.
    if (cmb)
        return cmb->Name();
    return ctl_ ? ctl_->ControlName() : QString();
}

void KGUI_CtlObjSherCombo::Refresh()
{
    const auto tracer = clsTracer::Enter(QStringLiteral("KGUI_CtlObjSherCombo"), QStringLiteral("KGUI_IControlObject_Refresh"));
    if (!ctl_)
        return;
    // A control without a member or a combo has nothing to write to, so it is locked against
    // typing.
    if (!mField || !cmb) {
        KGUI_BoundControl::LockControl(*ctl_);
        return;
    }
    const QX_FieldPtr field = mField->Field();
    rt::Variant value;
    // A member whose value cannot be read is shown as empty, because value then stays unset.
    rt::tryRun([&] { value = mField->Value(); });
    rt::runIgnoringErrors({
        [&] { cmb->setValue(value.isNull() ? rt::Variant(QString()) : value); },
        [&] {
            // The text is set after the value, so what stays on screen is the decoded text, or the
            // raw code when the control shows codes. lastShown_ must take exactly this text:
            // Commit compares against it to find out whether the user changed anything.
            const QString text = KGUI_CtlObjCommon::ShowsCodes(*ctl_) ? KGUI_CtlObjCommon::RawText(value)
                                                                      : KGUI_CtlObjCommon::ToText(field, value, true);
            cmb->setText(text);
            lastShown_ = text;
        },
    });
    if (mField->isUpdateable()) {
        rt::tryRun([&] { cmb->setEnabled(true); });
        KGUI_BoundControl::UnlockControl(*ctl_);
        if (mField->isError())
            rt::tryRun([&] { cmb->setBackColor(kErrorColour); });
    } else {
        rt::tryRun([&] { cmb->setEnabled(false); });
        KGUI_BoundControl::LockControl(*ctl_);
    }
    KGUI_CtlObjCommon::ApplyLabel(*ctl_, *mField);
    KGUI_CtlObjCommon::ApplyStyle(*ctl_, *mField);
}

// Returns an empty string when there is no tips provider or no member, or when building the tips
// fails.
QString KGUI_CtlObjSherCombo::GetTips()
{
    const auto tips = KGUI_IFieldTips::Current();
    if (!tips || !mField)
        return QString();
    QString text;
    rt::tryRun([&] { text = tips->GetFieldTips(mField->Field(), QStringLiteral("OP_Constant"), mField->isMandatory(), true); });
    return text;
}

// ---- The list ----------------------------------------------------------------------------------------

QString KGUI_CtlObjSherCombo::columnText(int column) const
{
    // The result is empty without a list or when the list has no such field, so callers need not
    // check first.
    const auto fields = rs_ ? rs_->Fields() : nullptr;
    const QX_DataMemberPtr m = fields ? fields->item(column) : nullptr;
    return m ? KGUI_CtlObjCommon::RawText(m->Value()) : QString();
}

// Falls back to 0 when no column is visible. The index counts from 0, while the record set's
// fields count from 1, hence the + 1 in typeAhead.
int KGUI_CtlObjSherCombo::firstVisibleColumn() const
{
    if (!cmb)
        return 0;
    for (const auto& c : cmb->Columns())
        if (c->Visible())
            return c->Index();
    return 0;
}

// Runs each time the list drops down. It fetches the rows, has the combo read them again, then
// scans them to find the member's current value, the number of rows to show and the list's width.
void KGUI_CtlObjSherCombo::FillList()
{
    const auto tracer = clsTracer::Enter(QStringLiteral("GUIK_CtlObjSherCombo"), QStringLiteral("cmb_ComboDropDown"));
    if (!mField || !cmb)
        return;
    try {
        OP_DescriptionPtr listDesc;
        if (const OP_DescriptionPtr select = mField->SelectDesc()) {
            // Parameters are handled on a copy, so the member's own description is not touched. If
            // that step fails, the list is still requested with the copy as it stands.
            listDesc = std::dynamic_pointer_cast<OP_Description>(select->Copy());
            rt::tryRun([&] {
                const auto results = KGUI_Interface::instance().CurrentResults();
                bool inData = false, inFixed = false, inBreakBy = false;
                modOPLib::OP_HasParameters(listDesc, results ? results->descript() : nullptr,
                                           results ? results->selected() : nullptr, inData, inFixed, inBreakBy);
            });
        }
        const auto selections = KGUI_ISelections::Current();
        if (!selections)
            return;
        rs_ = std::dynamic_pointer_cast<QX_IRecordset>(
            selections->AutoCompleteList(mField->Field(), cmb->Text(), listDesc, OP_Expressions::create()));
        // A selection that lists more than the value (an editor's: each piece of a customer's
        // equipment with its name) shows every column it lists.
        if (listDesc && rs_ && rs_->Fields())
            for (int c = cmb->Columns().Count(); c < rs_->Fields()->Count(); ++c) {
                // Columns count from 0 and fields from 1, so column c shows field c + 1. The loop
                // starts at the present column count, so opening the list again adds no column
                // twice.
                const QX_DataMemberPtr listed = rs_->Fields()->item(c + 1);
                const QX_FieldPtr shown = listed ? listed->Field() : nullptr;
                // As wide as a name needs, not as the widest text the field may hold.
                cmb->Columns().Add().setWidth(columnWidth(std::min(shown ? shown->width() : 20, 40)));
            }
        // Comes before the check for an empty result, so that rows of an earlier list do not stay
        // on screen: without a record set ReadRows delivers none. Reading rows moves the cursor,
        // which is why the scan below begins with MoveFirst.
        cmb->ReBind();
        if (!rs_ || !rt::tryRun([&] { rs_->MoveFirst(); }) || rs_->Eof())
            return;

        const int maxRows = cmb->MaxDropDownItems();
        const QString current = KGUI_CtlObjCommon::RawText(mField->Value());
        int counted = 0;
        long currentRow = 0;
        long firstRow = 0;
        while (!rs_->Eof()) {
            ++counted;
            const long position = rs_->AbsolutePosition();
            // Compares the first field, the stored value, ignoring case; the first match wins.
            // With 8 rows visible, a match at row 20 gives a first row of 20 - 4 = 16, which puts
            // it in the middle of the list, while a match at row 5 starts the list at row 1.
            if (currentRow == 0 && !current.isEmpty() && columnText(1).compare(current, Qt::CaseInsensitive) == 0) {
                currentRow = position;
                firstRow = position > maxRows ? position - maxRows / 2 : 1;
            }
            // Once the match is found and there are more rows than fit, reading on would change
            // nothing. Without a match the scan ends after kScanLimit. So counted is not always
            // the full number of rows, but it is enough to tell whether they all fit.
            if (position > kScanLimit || (counted > maxRows && firstRow > 0))
                break;
            rs_->MoveNext();
        }

        double listWidth = 25;
        for (const auto& c : cmb->Columns())
            if (c->Visible())
                listWidth += c->Width();
        if (counted > maxRows) {
            listWidth += 250;
            cmb->setVisibleRows(maxRows);
        } else {
            cmb->setVisibleRows(counted);
        }
        cmb->setListWidth(listWidth);
        if (firstRow > 0)
            cmb->setFirstRow(rt::Variant(int(firstRow)));
        // Works because ReadRows hands out the absolute position as each row's bookmark.
        if (currentRow > 0)
            cmb->setBookmark(rt::Variant(int(currentRow)));
        rs_->MoveFirst();
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
    }
}

// Fills the buffer with rows after start, or before it when readPriorRows is set. An empty start
// means from the first row, or from the last when reading backwards. The row count set at the end
// tells the combo how many rows were really delivered; fewer than asked for means the list ran out
// or could not be read further.
void KGUI_CtlObjSherCombo::ReadRows(SSRowBuffer& buffer, const rt::Variant& start, bool readPriorRows)
{
    if (!rs_) {
        buffer.setRowCount(0);
        return;
    }
    auto step = [&] { readPriorRows ? rs_->MovePrevious() : rs_->MoveNext(); };
    auto atEnd = [&] { return readPriorRows ? rs_->Bof() : rs_->Eof(); };
    int copied = 0;
    long lastPosition = 0;
    try {
        if (start.isEmpty() || start.isNull()) {
            readPriorRows ? rs_->MoveLast() : rs_->MoveFirst();
        } else {
            rs_->setAbsolutePosition(start.toLong());
            // The start row is one the combo already has, so reading begins one row beyond it.
            step();
        }
        const bool bookmarksOnly = buffer.ReadTypeOf() == SSRowBuffer::BookmarksOnly;
        while (copied < buffer.RowCount() && !atEnd()) {
            lastPosition = rs_->AbsolutePosition();
            buffer.setBookmark(copied, rt::Variant(int(lastPosition)));
            if (!bookmarksOnly)
                for (int col = 0; col < buffer.ColumnCount(); ++col) {
                    const auto row = rs_->Fields();
                    const QX_DataMemberPtr m = row ? row->item(col + 1) : nullptr;
                    buffer.setValue(copied, col, m ? m->Value() : rt::Variant());
                }
            ++copied;
            step();
        }
    } catch (...) {
        // A record set that cannot be read gives the rows read so far.
    }
    buffer.setRowCount(copied);
    bool ended = false;
    rt::tryRun([&] { ended = rs_->Eof(); });
    // When a forward read reaches the end, the last position equals the number of rows, and the
    // list height is fitted to it. 3 rows in a list showing 8 shrink it to 3; 6 rows in a list
    // showing 5 enlarge it to 6. Longer lists keep their height and scroll.
    if (!readPriorRows && lastPosition > 0 && ended) {
        const int shown = cmb->VisibleRows() > 0 ? cmb->VisibleRows() : cmb->MaxDropDownItems();
        if (lastPosition < shown || (lastPosition <= 7 && lastPosition > shown))
            cmb->setVisibleRows(int(lastPosition));
    }
}

// ---- Typing ------------------------------------------------------------------------------------------

void KGUI_CtlObjSherCombo::KeyPress(int& keyAscii)
{
    if (!cmb)
        return;
    if (cmb->DroppedDown()) {
        // With the list open the key is consumed, so it moves the selection and does not alter the
        // text.
        if (keyAscii >= 33 && keyAscii <= 'z') {
            const QChar typed{char16_t(keyAscii)};
            keyAscii = 0;
            rt::tryRun([&] { typeAhead(typed); });
        }
    } else if (keyAscii > 32) {
        typed_ = true;
    }
}

// Relies on a list sorted by the visible column. On "Baker", typing A starts again from the first
// row because B sorts after A; typing B goes on from the next row, so repeated presses step
// through the names with B. There is no wrap to the start: without a match the bookmark stays and
// the cursor returns to the current row.
void KGUI_CtlObjSherCombo::typeAhead(QChar typed)
{
    if (!rs_)
        return;
    const int column = firstVisibleColumn() + 1;
    const QChar wanted = typed.toUpper();
    const rt::Variant bookmark = cmb->Bookmark();
    const long current = bookmark.isEmpty() || bookmark.isNull() ? 0 : bookmark.toLong();
    bool fromStart = true;
    if (current > 0) {
        rs_->setAbsolutePosition(current);
        const QString text = columnText(column);
        fromStart = !text.isEmpty() && text.at(0).toUpper() > wanted;
        if (!fromStart)
            rs_->MoveNext();
    }
    if (fromStart)
        rs_->MoveFirst();
    long found = 0;
    for (int visited = 0; !rs_->Eof() && visited < kTypeAheadLimit; ++visited) {
        const QString text = columnText(column);
        if (!text.isEmpty() && text.at(0).toUpper() == wanted) {
            found = rs_->AbsolutePosition();
            break;
        }
        rs_->MoveNext();
    }
    if (found > 0)
        cmb->setBookmark(rt::Variant(int(found)));
    else if (current > 0)
        rs_->setAbsolutePosition(current);
}

void KGUI_CtlObjSherCombo::TextChanged()
{
    if (!typed_ || !cmb || !mField)
        return;
    // Cleared before the text is set below, so the Change events caused by this method itself are
    // ignored.
    typed_ = false;
    try {
        QString text = cmb->Text();
        if (maxLength_ > 0 && text.size() > maxLength_) {
            // The caret is kept where it was, but not beyond the shortened text.
            const int caret = std::min(cmb->SelStart(), maxLength_);
            text = rt::TextCut::Left(text, maxLength_);
            cmb->setText(text);
            cmb->setSelStart(caret);
        }
        if (text.contains(QLatin1Char('*')) || text.isEmpty())
            return;
        const auto selections = KGUI_ISelections::Current();
        const QX_FieldPtr field = mField->Field();
        if (!selections || !field || !selections->AutoCompleteMode(field, text))
            return;
        // Uses a record set of its own, so the open list in rs_ and its bookmarks stay valid.
        const auto list = std::dynamic_pointer_cast<QX_IRecordset>(
            selections->AutoCompleteList(field, text + QLatin1Char('*'), mField->SelectDesc(), nullptr));
        if (!list || !rt::tryRun([&] { list->MoveFirst(); }) || list->Eof())
            return;
        const auto row = list->Fields();
        // A coded field is completed from the second field, the name, and any other field from the
        // value itself.
        const QX_DataMemberPtr m = row ? row->item(KGUI_CtlObjCommon::HasCodeTable(field) ? 2 : 1) : nullptr;
        const QString completion = m ? KGUI_CtlObjCommon::RawText(m->Value()) : QString();
        // Only a completion of what was typed keeps the typed characters in place.
        if (Proc::IsBlank(rt::Variant(completion)) || !completion.startsWith(text, Qt::CaseInsensitive) ||
            completion.size() <= text.size())
            return;
        cmb->setText(completion);
        // Selects only the added part, so the next key replaces it: after "Lon" becomes "London",
        // the selection starts at 3 and covers the 3 characters "don".
        cmb->setSelStart(int(text.size()));
        cmb->setSelLength(int(completion.size() - text.size()));
    } catch (...) {
        // No completion.
    }
}

void KGUI_CtlObjSherCombo::KeyDown(int& keyCode, int shift)
{
    (void)shift;
    // Escape drops the typed text by showing the member's value again.
    if (keyCode == kKeyEscape)
        Refresh();
    else if (keyCode == kKeyEnter)
        Commit();
}

// ---- Committing --------------------------------------------------------------------------------------

void KGUI_CtlObjSherCombo::Commit()
{
    if (!mField || !cmb)
        return;
    const QString text = cmb->Text();
    // Case is ignored here, so typing "paris" over "Paris" counts as no change. Anything typed for
    // a member that may not be changed is likewise replaced by the stored value.
    if (text.compare(lastShown_, Qt::CaseInsensitive) == 0 || !mField->isUpdateable()) {
        rt::tryRun([&] { mField->RefreshScreen(); });
        Refresh();
        return;
    }
    const long long now = KGUI_CtlObjCommon::NowSecond();
    if (now == lastRejected_) {
        // Restores the stored value through the subscription made in Connect, which runs Refresh.
        rt::tryRun([&] { mField->RefreshScreen(); });
        return;
    }
    const QX_FieldPtr field = mField->Field();
    rt::Variant value;
    try {
        value = KGUI_CtlObjCommon::FromText(field, text);
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
        if (ctl_)
            rt::tryRun([&] { ctl_->FocusControl(); });
        // Marks the second of the rejection, so that a further attempt within it takes the branch
        // above.
        lastRejected_ = now;
        return;
    }
    // Checked on the converted value and not on the typed text, since a coded field may turn a
    // long name into a short code.
    if (field && field->dataType() == 10 && field->width() > 0 &&
        KGUI_CtlObjCommon::RawText(value).size() > field->width()) {
        if (ctl_)
            rt::tryRun([&] { ctl_->Beep(); });
        rt::tryRun([&] { mField->RefreshScreen(); });
        return;
    }
    try {
        mField->setValue(value);
        mField->RefreshData();
    } catch (...) {
        KGUI_CtlObjCommon::ReportError();
    }
    // This method leaves the screen as it is for a member in error, so the entry can be corrected.
    if (mField->isError())
        return;
    rt::tryRun([&] { mField->RefreshScreen(); });
    Refresh();
}

const rt::MemberTable* KGUI_CtlObjSherCombo::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using C = KGUI_CtlObjSherCombo;
        KGUI_CtlObjCommon::AddMembers<C>(t);
        return t;
    }();
    return &table;
}
