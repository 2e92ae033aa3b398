// What the calendar window's presenter needs of its window: the month calendar's date, the "To Do"
// box, the title label, the grid and the staff combo as the framework's objects, and unloading.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QDate>
#include <QString>

namespace Clientbook {

class ICalendarView {
public:
    virtual ~ICalendarView() = default;
    virtual QDate CalendarDate() const = 0;
    // Sets the date without the date-changed event.
    virtual void setCalendarDate(const QDate& date) = 0;
    virtual bool ToDoChecked() const = 0;
    // Sets the box without its click event.
    virtual void setToDoChecked(bool checked) = 0;
    virtual QString Title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    // The grid (an SSDBGrid) and the staff combo (an SSDBCombo), and the combo's window handle.
    virtual rt::ObjectPtr Grid() = 0;
    virtual rt::ObjectPtr StaffCombo() = 0;
    virtual KGUI_WindowPtr StaffControl() = 0;
    virtual void UnloadWindow() = 0;
};

}  // namespace Clientbook
