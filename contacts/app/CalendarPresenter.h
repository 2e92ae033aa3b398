// The logic of the calendar window (frmCalendar): the communications of one day by time slot, narrowed
// to a staff member and to "To Do" items, shown by the framework's list view in the window's grid. The
// window's filter items live in a private copy of the enquiry shown (the calendar description); the day
// always comes from the month calendar.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class QX_DataMember;
class KGUI_IShowResults;
class QX_ICommandHandler;
class KGUI_IControlObject;

namespace Clientbook {

class ICalendarView;

class CalendarPresenter {
public:
    // The enquiry of the window; the fixed clause comes from the view command. Sorted by the time slot:
    // the list view takes no break-by clause on a Details enquiry.
    static QString EnquiryText()
    {
        return QStringLiteral(
            "get (Communication Details( Com_Status, Com_Type, Contact_Name, Subject, TimeSlot )) @() Sort by (TimeSlot ASC)");
    }

    // The view is not owned; it outlives the presenter.
    explicit CalendarPresenter(ICalendarView* view);
    ~CalendarPresenter();

    // Creates the grid's list view, the staff value and the staff combo's control object (errors ignored).
    void Load();
    // Disconnects the staff combo's control object and the list view.
    void Unload();

    // ---- KGUI_IShowResults
    OP_DescriptionPtr descript();
    OP_ExpressionsPtr selected();
    void Show(const OP_DescriptionPtr& desc);

    // ---- QX_ICommandHandler
    int Assess(const QString& command, const QString& tag);
    bool Execute(const QString& command, const QString& tag);

    // Shows the calendar description for the calendar's day, keeping the top time slot in view.
    void RefreshCalendar();
    // The window's events.
    void Calendar_Changed() { RefreshCalendar(); }
    void chkToDo_Click();
    void Staff_Changed();

    // The private copy of the enquiry shown (nothing before the first Show), the staff value, the
    // list view and the combo's control object.
    OP_DescriptionPtr CalendarDescription() const { return calendar_; }
    const std::shared_ptr<QX_DataMember>& StaffValue() const { return staff_; }
    const rt::ObjectPtr& ResultsHandler() const { return results_; }
    const rt::ObjectPtr& StaffControlObject() const { return staffControl_; }

private:
    std::shared_ptr<KGUI_IShowResults> shown() const;
    std::shared_ptr<QX_ICommandHandler> listCommands() const;
    bool goTo(const QString& item);
    void goToSlot(const rt::Variant& slot);
    // Whether a row of the day's list holds the value in the named column (true when the list does
    // not give its rows).
    bool listHolds(const QString& name, const rt::Variant& value) const;
    void replaceItem(const QString& variable, const OP_ExpressionPtr& item);

    ICalendarView* view_;
    rt::ObjectPtr results_;
    rt::ObjectPtr staffControl_;
    std::shared_ptr<QX_DataMember> staff_;
    OP_DescriptionPtr calendar_;
    rt::Connection staffChanged_;
};

}  // namespace Clientbook
