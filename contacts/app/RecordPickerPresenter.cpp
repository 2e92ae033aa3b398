/*
 * Lets the user pick from a list in a modal window and hands the choice back to the caller. show()
 * builds a description for the entity, limits it by the given expressions, feeds it to a list
 * control placed on the view's grid and then waits in ShowModal. The button handlers run during
 * that wait: they leave the outcome in OK_Pressed and mFixed and hide the window. The selection
 * can be read only while list_ is set, so it is copied out before show() releases the control.
 * ShowList and ShowContacts turn an outcome without OK_Pressed into a raised error.
 */
#include "contacts/app/RecordPickerPresenter.h"

#include "contacts/app/IRecordPickerView.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <cmath>

namespace Clientbook {

namespace {

void pickerStatus()
{
    rt::tryRun([] {
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QString(), false);
    });
}

[[noreturn]] void pickerCancelled(const char* source)
{
    rt::raise(18000, QLatin1String(source), QStringLiteral("Request cancelled"));
}

}  // namespace

RecordPickerPresenter::RecordPickerPresenter(Kind kind, IRecordPickerView* view) : kind_(kind), view_(view) {}

RecordPickerPresenter::~RecordPickerPresenter()
{
    // The handler captures this, so it must be gone before the object is. list_ is still set here
    // only when show() was left by an error, because its normal end resets it.
    dblClick_.disconnect();
    if (list_)
        rt::tryRun([&] { rt::CallByName(list_, QStringLiteral("Disconnect"), rt::CallType::Method, {}); });
}

QString RecordPickerPresenter::Explanation(const OP_ExpressionsPtr& Fixed)
{
    QString caption;
    // Each step may fail on its own: without a caption the sentence is still built, and a failed
    // format or translation leaves the English text as it was.
    rt::tryRun([&] { caption = OP_Lib::OP_GetCaptionM(Fixed); });
    QString first = QStringLiteral("The database already contains a record for %s1");
    rt::tryRun([&] { first = QX_Lib2::FormatString(first, {rt::Variant(caption)}); });
    QString second = QStringLiteral("If the list below contains the records you are trying to enter, select it and press ") +
                     QStringLiteral("\"Use this record \"");
    QString third = QStringLiteral("If you still wish to create a new record, press ") + QStringLiteral("\"Create New\"");
    rt::tryRun([&] { second = QX_Lib2::TranslateString(second); });
    rt::tryRun([&] { third = QX_Lib2::TranslateString(third); });
    return first + QLatin1Char('\n') + second + QLatin1Char('\n') + third;
}

RecordPickerPresenter::Layout RecordPickerPresenter::Arrange(int width, int height, const QRect& grid, int buttonHeight,
                                                             int treatSameHeight, bool treatSameVisible)
{
    // With width 6000, height 5000, grid at (120, 1500) and buttons 375 high, the grid becomes
    // 5660 by 2400 and the buttons start at 4050. A visible 250 high tick box shortens the grid to
    // 2050, sits at 3650 and moves the buttons to 3940.
    Layout l;
    const int gridWidth = width - 2 * grid.left() - 100;
    int gridHeight = int(std::lround(height - grid.top() - 500 - 1.6 * buttonHeight));
    if (treatSameVisible)
        gridHeight -= treatSameHeight + 100;
    l.grid = QRect(grid.left(), grid.top(), gridWidth, gridHeight);
    int top = int(std::lround(grid.top() + gridHeight + 0.4 * buttonHeight));
    if (treatSameVisible) {
        l.treatSame = QRect(grid.left(), top - 50, gridWidth, treatSameHeight);
        top = l.treatSame.top() + treatSameHeight + 40;
    }
    l.buttons = QRect(grid.left(), top, gridWidth, buttonHeight);
    return l;
}

void RecordPickerPresenter::setTreatSameVisible(bool visible) { view_->setTreatSameVisible(visible); }
// A tick left in a hidden box counts as not ticked.
bool RecordPickerPresenter::TreatSameChecked() const { return view_->TreatSameVisible() && view_->TreatSameChecked(); }

void RecordPickerPresenter::ShowList(const QString& entName, const OP_ExpressionsPtr& Fixed)
{
    // Replaces the kind given to the constructor; cmdLink reads it to decide whether to show a
    // message.
    kind_ = Kind::SelectRecord;
    show(entName, Fixed, true);
    // Create New also passes this test, with mFixed null, so a caller tells the two choices apart
    // by Fixed().
    if (!OK_Pressed)
        pickerCancelled("frmSelectRecord::ShowList");
}

void RecordPickerPresenter::ShowContacts(const OP_ExpressionsPtr& Fixed)
{
    kind_ = Kind::SelectContact;
    show(LibraryState::instance().MainEntity, Fixed, false);
    if (!OK_Pressed)
        pickerCancelled("frmSelectContact::ShowList");
}

void RecordPickerPresenter::show(const QString& entity, const OP_ExpressionsPtr& Fixed, bool explain)
{
    pickerStatus();
    // For an entity X the text read is "get (X Details(LFields(X))) @()".
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
        QStringLiteral("get (") + entity + QStringLiteral(" Details(LFields(") + entity + QStringLiteral("))) @()")));
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmSelectRecord::ShowList"));
    // The description gets its own copy, so the caller's expressions are not shared with it; null
    // becomes an empty set.
    desc->setFixed(Fixed ? Fixed->Copy() : OP_Expressions::create());

    const auto app = QX_LibGlobals::QX_Application();
    if (!app)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmSelectRecord::ShowList"));
    const rt::ObjectPtr grid = view_->Grid();
    list_ = app->CreateObject(QStringLiteral("KGUI_IShowResults"), grid);
    const auto shown = std::dynamic_pointer_cast<KGUI_IShowResults>(list_);
    if (!shown)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmSelectRecord::ShowList"), QStringLiteral("No list control"));
    rt::CallByName(list_, QStringLiteral("NoClicks"), rt::CallType::Let, {rt::Variant(true)});
    // A grid of another type simply has no double click; the buttons work without it.
    if (const auto ssGrid = std::dynamic_pointer_cast<SSDBGrid>(grid))
        dblClick_ = ssGrid->DblClick.connect([this] { cmdLink(); });
    shown->Show(desc);

    pickerStatus();
    // Clears what an earlier showing left. This must come before ShowModal, since the button
    // handlers set both during that call.
    OK_Pressed = false;
    mFixed = nullptr;
    if (explain)
        rt::tryRun([&] { view_->setExplanation(Explanation(Fixed)); });
    view_->ShowModal();
    dblClick_.disconnect();
    rt::tryRun([&] { rt::CallByName(list_, QStringLiteral("Disconnect"), rt::CallType::Method, {}); });
    // From here selectedItems() finds no list and gives null, and the destructor has nothing left
    // to disconnect.
    list_ = nullptr;
}

OP_ExpressionsPtr RecordPickerPresenter::selectedItems() const
{
    // The row that carries the row marker is the one the user means when none is selected: the
    // grid starts on the first row, so a single match is chosen as it is shown.
    rt::tryRun([&] {
        if (const auto grid = std::dynamic_pointer_cast<SSDBGrid>(view_->Grid()))
            grid->SelectMarkedRow();
    });
    const auto shown = std::dynamic_pointer_cast<KGUI_IShowResults>(list_);
    const OP_ExpressionsPtr items = shown ? shown->selected() : nullptr;
    // No list, no selection and an empty selection all come back as null. The copy lets the result
    // outlive the list control.
    return items && items->Count() > 0 ? items->Copy() : nullptr;
}

void RecordPickerPresenter::cmdLink()
{
    OK_Pressed = true;
    const OP_ExpressionsPtr items = selectedItems();
    // With nothing chosen the window stays open; the contact picker does so without a message.
    if (!items) {
        if (kind_ == Kind::SelectRecord)
            modGlobals::ShowMessage(QStringLiteral("Please select a record to use"), rt::vbOKOnly);
        return;
    }
    // Stored before hiding, because hiding ends the wait in show() and the caller then reads it.
    mFixed = items;
    view_->Hide();
}

void RecordPickerPresenter::cmdCreateNew()
{
    OK_Pressed = true;
    mFixed = nullptr;
    view_->Hide();
}

void RecordPickerPresenter::cmdCancel()
{
    // A press of the use button with nothing selected leaves OK_Pressed true, so cancelling has to
    // reset it and not rely on its starting value.
    mFixed = nullptr;
    OK_Pressed = false;
    view_->Hide();
}

}  // namespace Clientbook
