/*
 * Drives a calendar window: an enquiry held in calendar_ carries the day, status and staff
 * conditions, and a results list shows what it finds. Load creates the list and the staff control,
 * Show then takes an enquiry and sets the view from it, and Unload lets go of both. The To Do box
 * and the staff member rewrite their own condition in calendar_ and end in RefreshCalendar, which
 * puts the view's day into a copy and hands that copy to the list. Until Show has set calendar_,
 * these handlers return at once.
 */
#include "contacts/app/CalendarPresenter.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"

#include "common/Proc.h"
#include "contacts/app/ICalendarView.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_IControlObject.h"
#include "platform/zant_gui/KGUI_IShowResults.h"

namespace Clientbook {

namespace {

bool calSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The variable a fixed item names.
QString calItemName(const OP_ExpressionPtr& item)
{
    // An operation such as "Staff = 5" is named by its first argument; a bare variable names
    // itself. Anything else gives an empty name, which matches none of the conditions looked up
    // here.
    if (const auto op = std::dynamic_pointer_cast<OP_Operation>(item)) {
        const auto var = op->Arguments() && op->Arguments()->Count() >= 1
                             ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                             : nullptr;
        return var ? var->Name() : QString();
    }
    const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
    return var ? var->Name() : QString();
}

// The items of a fixed clause, normalised (one item per variable).
OP_ExpressionsPtr calNormal(const OP_ExpressionsPtr& fixed)
{
    // A missing clause becomes an empty one, so callers can add to the result without a null test.
    return OP_Lib::OP_NormaliseFixed(fixed ? fixed : OP_Expressions::create());
}

OP_ExpressionPtr calFind(const OP_ExpressionsPtr& items, const QString& name)
{
    if (items)
        for (const OP_ExpressionPtr& item : *items)
            if (calItemName(item).compare(name, Qt::CaseInsensitive) == 0)
                return item;
    return nullptr;
}

void calRemove(const OP_ExpressionsPtr& items, const QString& name)
{
    // Counts down because removing an item shifts the later ones; going up would skip the item
    // after each removed one.
    for (int i = items->Count(); i >= 1; --i)
        if (calItemName(items->item(i)).compare(name, Qt::CaseInsensitive) == 0)
            items->Remove(i);
}

QX_FieldPtr calField(const char* name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(QLatin1String(name)) : nullptr;
}

// The item "name = value" with a constant of the dictionary field of that name.
OP_ExpressionPtr calConstantItem(const char* name, const rt::Variant& value)
{
    const QX_FieldPtr field = calField(name);
    // Without a dictionary field of that name the value's own kind decides the type: 8 for a date,
    // 10 for anything else.
    const OP_ExpressionPtr constant = field ? OP_ExpressionPtr(OP_Lib::OP_FormConstantNew(field, value))
                                            : OP_ExpressionPtr(OP_Lib::OP_FormConstant(value, value.isDate() ? 8 : 10));
    return OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QLatin1String(name)), constant);
}

// Runs a handler step whose errors are ignored; they are logged.
void calIgnoring(const char* member, const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        // A cancelled step leaves no log line. Exceptions of other kinds are swallowed below
        // without one, so nothing thrown by the step reaches the caller.
        if (e.number() != rt::errCancelled)
            Proc::WriteLog(QStringLiteral("frmCalendar::") + QLatin1String(member) + QStringLiteral(" Error: (") +
                           QString::number(e.number()) + QStringLiteral(") ") + e.description());
    } catch (...) {
    }
}

// The day alone, the time of day dropped. Null and Empty give an invalid date, which the caller
// must test with isValid.
QDate calDateOf(const rt::Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return {};
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(v.toDate(), y, m, d, hh, mm, ss);
    return QDate(y, m, d);
}

}  // namespace

CalendarPresenter::CalendarPresenter(ICalendarView* view) : view_(view) {}

CalendarPresenter::~CalendarPresenter() { Unload(); }

void CalendarPresenter::Load()
{
    const auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return;
    // The list, the staff member and its control are set up in separate tryRun steps, so that one
    // failing does not keep the next from being tried.
    rt::tryRun([&] { results_ = app->CreateObject(QStringLiteral("KGUI_IShowResults"), view_->Grid()); });
    rt::tryRun([&] {
        staff_ = QX_DataMember::create();
        staff_->setName(QStringLiteral("Staff"));
        staff_->setField(calField("Staff"));
        staff_->setIsUpdateable(true);
        staff_->setSelectDesc(std::dynamic_pointer_cast<OP_Description>(
            OP_Lib::OP_ReadDescription(QStringLiteral("get (Staff, Staff_Name) by (Staff)"))));
        // The handler holds a bare pointer to this presenter, so the connection must be cut before
        // the presenter goes; the destructor does this through Unload.
        staffChanged_ = staff_->onRefreshData.connect([this] { rt::tryRun([&] { Staff_Changed(); }); });
    });
    rt::tryRun([&] {
        staffControl_ = app->CreateObject(QStringLiteral("KGUI_IControlObject"), view_->StaffCombo());
        if (const auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(staffControl_))
            control->Connect(staff_, view_->StaffControl());
    });
}

void CalendarPresenter::Unload()
{
    // Cut first, so that a change raised while the control is being disconnected no longer reaches
    // Staff_Changed.
    staffChanged_.disconnect();
    if (const auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(staffControl_))
        rt::tryRun([&] { control->Disconnect(); });
    staffControl_ = nullptr;
    // The list is disconnected by member name because results_ is held as a plain object. The
    // pointer is cleared afterwards, so a second Unload finds nothing left to disconnect.
    if (results_)
        rt::tryRun([&] { rt::CallByName(results_, QStringLiteral("Disconnect"), rt::CallType::Method, {}); });
    results_ = nullptr;
}

std::shared_ptr<KGUI_IShowResults> CalendarPresenter::shown() const
{
    // Null both when the list was not created and when it lacks this interface; callers have to
    // test for it.
    return std::dynamic_pointer_cast<KGUI_IShowResults>(results_);
}

std::shared_ptr<QX_ICommandHandler> CalendarPresenter::listCommands() const
{
    return std::dynamic_pointer_cast<QX_ICommandHandler>(results_);
}

OP_DescriptionPtr CalendarPresenter::descript()
{
    const auto s = shown();
    return s ? s->descript() : nullptr;
}

OP_ExpressionsPtr CalendarPresenter::selected()
{
    const auto s = shown();
    return s ? s->selected() : nullptr;
}

// Takes a condition as text, for example "(TimeSlot=17)". False when there is no list to carry it
// out.
bool CalendarPresenter::goTo(const QString& item)
{
    const auto commands = listCommands();
    return commands && commands->Execute(QStringLiteral("cmdGoTo"), item);
}

void CalendarPresenter::Show(const OP_DescriptionPtr& desc)
{
    const auto calendar = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(EnquiryText()));
    // Raised before calendar_ is touched, so an enquiry shown earlier stays in force.
    if (!calendar)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmCalendar::Show"), QStringLiteral("No calendar enquiry"));
    const OP_ExpressionsPtr given = desc ? desc->Fixed() : nullptr;
    // A copy, because the box and staff handlers change the clause later and the caller's
    // description must keep its own.
    calendar->setFixed(given ? given->Copy() : OP_Expressions::create());
    // Has to be set before the box is handled below, since chkToDo_Click does nothing without it.
    calendar_ = calendar;

    const OP_ExpressionsPtr items = calNormal(given);
    // The day goes to the view because RefreshCalendar reads it from there and replaces the SDate
    // condition. Without a valid date the view keeps its day.
    if (const OP_ExpressionPtr day = calFind(items, QStringLiteral("SDate")))
        if (const QDate d = calDateOf(OP_Lib::OP_GetSoleValueFromFixed(day)); d.isValid())
            view_->setCalendarDate(d);
    if (const OP_ExpressionPtr status = calFind(items, QStringLiteral("Com_Status"))) {
        const bool toDo = calSame(OP_Lib::OP_GetSoleValueFromFixed(status).toString().trimmed(), "To Do");
        // The old state is read before the box is set, and the handler runs only on a real change.
        // Case is ignored, so the "TO DO" that chkToDo_Click writes also ticks the box.
        const bool was = view_->ToDoChecked();
        view_->setToDoChecked(toDo);
        if (was != toDo)
            chkToDo_Click();
    }
    if (const OP_ExpressionPtr staff = calFind(items, QStringLiteral("Staff")); staff && staff_) {
        staff_->setValue(OP_Lib::OP_GetSoleValueFromFixed(staff));
        if (const auto control = std::dynamic_pointer_cast<KGUI_IControlObject>(staffControl_))
            rt::tryRun([&] { control->Refresh(); });
    }
    RefreshCalendar();
    // Slot 17 comes last and wins when the day has both. With items only in slot 40 the list ends
    // there; with neither it stays where the refresh left it.
    goToSlot(rt::Variant(40));
    goToSlot(rt::Variant(17));
}

// The list goes to the first item of a time slot. A day without items in that slot is no failure
// (the list would report "No records found"): the list stays where it stands.
void CalendarPresenter::goToSlot(const rt::Variant& slot)
{
    if (!listHolds(QStringLiteral("TimeSlot"), slot))
        return;
    goTo(QStringLiteral("(TimeSlot=") + slot.toInvariantString() + QLatin1Char(')'));
}

bool CalendarPresenter::listHolds(const QString& name, const rt::Variant& value) const
{
    // A blank value matches no row, so goToSlot leaves the list alone.
    if (value.isNull() || value.isEmpty())
        return false;
    std::shared_ptr<QX_IRecordset> rows;
    rt::tryRun([&] {
        rows = std::dynamic_pointer_cast<QX_IRecordset>(
            rt::CallByName(results_, QStringLiteral("DataRs"), rt::CallType::Get, {}).toObject());
    });
    // A list that does not give its rows is left to go to the item itself.
    if (!rows)
        return true;
    bool found = false;
    rt::tryRun([&] {
        // Walking the rows moves the list's own record position, so it is noted here and put back
        // after the search.
        const long at = rows->AbsolutePosition();
        for (rows->MoveFirst(); !found && !rows->Eof(); rows->MoveNext()) {
            const auto members = rows->Fields();
            const QX_DataMemberPtr m = members ? members->item(name) : nullptr;
            found = m && !m->Value().isNull() && !m->Value().isEmpty() && rt::valuesEqual(m->Value(), value);
        }
        rows->setAbsolutePosition(at);
    });
    return found;
}

void CalendarPresenter::RefreshCalendar()
{
    if (!calendar_)
        return;
    calIgnoring("RefreshCalendar", [&] {
        // The day is changed in a copy only. If calendar_ was given 3 March and the view stands on
        // 10 March, the list shows 10 March while calendar_ keeps its own date.
        const auto copy = std::dynamic_pointer_cast<OP_Description>(calendar_->Copy());
        const OP_ExpressionsPtr fixed = calNormal(copy->Fixed());
        calRemove(fixed, QStringLiteral("SDate"));
        const QDate day = view_->CalendarDate();
        fixed->Add(calConstantItem("SDate", rt::Variant(rt::DateSerial(day.year(), day.month(), day.day()))));
        copy->setFixed(fixed);

        // The time slot standing at the top of the list, to keep it in view.
        OP_ExpressionPtr topSlot;
        rt::tryRun([&] {
            const auto grid = std::dynamic_pointer_cast<SSDBGrid>(view_->Grid());
            if (!grid || !shown())
                return;
            // The list describes its selected row, so the top row is made the sole selection to
            // learn its slot. This must come before Show replaces the rows.
            grid->SelBookmarks().RemoveAll();
            const rt::Variant first = grid->RowBookmark(0);
            // An empty grid has no top row; topSlot then stays null and no slot is sought
            // afterwards.
            if (first.isEmpty() || first.isNull())
                return;
            grid->SelBookmarks().Add(first);
            // Lets the list take in the new selection before selected() is read. Other pending
            // events may run here too.
            rt::HostServices::eventPump().processEvents();
            topSlot = calFind(calNormal(shown()->selected()), QStringLiteral("TimeSlot"));
        });

        if (const auto s = shown())
            s->Show(copy);
        // Returns to the slot only if the new day has it: with slot 20 on top before, a day
        // without slot 20 leaves the list where Show put it.
        if (topSlot)
            goToSlot(OP_Lib::OP_GetSoleValueFromFixed(topSlot));
        // Built from the copy, so the title names the day on display rather than the one kept in
        // calendar_.
        view_->setTitle(QStringLiteral("Calendar: ") + OP_Lib::OP_GetCaptionM(copy->Fixed()));
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QString(), false);
    });
}

void CalendarPresenter::chkToDo_Click()
{
    if (!calendar_)
        return;
    rt::tryRun([&] {
        const OP_ExpressionsPtr fixed = calNormal(calendar_->Fixed());
        // Removed before adding, so the clause never holds two status conditions. Clearing the box
        // leaves none, and items of every status are then shown.
        calRemove(fixed, QStringLiteral("Com_Status"));
        if (view_->ToDoChecked())
            fixed->Add(calConstantItem("Com_Status", rt::Variant(QStringLiteral("TO DO"))));
        calendar_->setFixed(fixed);
    });
    RefreshCalendar();
}

void CalendarPresenter::Staff_Changed()
{
    if (!calendar_)
        return;
    rt::tryRun([&] {
        const OP_ExpressionsPtr fixed = calNormal(calendar_->Fixed());
        calRemove(fixed, QStringLiteral("Staff"));
        // A blank staff value, the text "**BLANK**" included, adds no condition, so the list is no
        // longer narrowed by staff.
        if (staff_ && !Proc::IsBlank(staff_->Value(), Proc::Flavour::Contacts))
            fixed->Add(OP_Lib::OP_DataMemberToFixedItem(staff_));
        calendar_->setFixed(fixed);
    });
    RefreshCalendar();
}

// Gives -1 for paste, print and print preview, none of which Execute carries out, and 0 for every
// other command. The tag plays no part.
int CalendarPresenter::Assess(const QString& command, const QString&)
{
    return calSame(command, "cmdEditPaste") || calSame(command, "cmdPrint") || calSame(command, "cmdPrintPreview") ? -1 : 0;
}

bool CalendarPresenter::Execute(const QString& command, const QString& tag)
{
    if (calSame(command, "cmdClose")) {
        view_->UnloadWindow();
        return true;
    }
    if (calSame(command, "cmdToExcel")) {
        if (results_) {
            // The list takes its export title from TitleStr, so it must be set before the command
            // is passed on.
            rt::CallByName(results_, QStringLiteral("TitleStr"), rt::CallType::Let, {rt::Variant(view_->Title())});
            if (const auto commands = listCommands())
                commands->Execute(QStringLiteral("cmdToExcel"), QString());
        }
        return false;
    }
    // These belong to the list and go to it with their tag unchanged; the answer is the list's
    // own, or false without one.
    if (calSame(command, "cmdRequery") || calSame(command, "cmdGoto") || calSame(command, "cmdSelect") || calSame(command, "cmdSave")) {
        const auto commands = listCommands();
        return commands && commands->Execute(command, tag);
    }
    // The ten letters of "RightClick" are cut off and the rest becomes the parameter:
    // "RightClickStaff" runs ExecModalParam with "Staff".
    if (command.left(10).compare(QLatin1String("RightClick"), Qt::CaseInsensitive) == 0) {
        const auto handler = QX_LibGlobals::QX_CommandHandler();
        return handler && handler->Execute(QStringLiteral("ExecModalParam"), command.mid(10));
    }
    return false;
}

}  // namespace Clientbook
