// "Calendar": the communications of one day by time slot beside a month calendar, narrowed to a staff
// member and to "To Do" items (10740 x 7050 twips). The logic is the CalendarPresenter's; the window
// places the controls and passes their events on. Its handle (CalendarWindow) answers the framework.
#pragma once

#include "contacts/app/CalendarPresenter.h"
#include "contacts/app/ICalendarView.h"
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class SSDBComboWidget;
class SSDBGridWidget;

namespace Clientbook {

class frmCalendar : public QWidget, public ICalendarView {
    Q_OBJECT
public:
    explicit frmCalendar(QWidget* parent = nullptr);
    ~frmCalendar() override;

    CalendarPresenter& Presenter() { return presenter_; }

    // ---- ICalendarView
    QDate CalendarDate() const override;
    void setCalendarDate(const QDate& date) override;
    bool ToDoChecked() const override;
    void setToDoChecked(bool checked) override;
    QString Title() const override;
    void setTitle(const QString& title) override;
    rt::ObjectPtr Grid() override;
    rt::ObjectPtr StaffCombo() override;
    KGUI_WindowPtr StaffControl() override;
    void UnloadWindow() override;

    QLabel* TitleLabel;
    QCalendarWidget* Calendar;
    QCheckBox* chkToDo;
    SSDBComboWidget* Staff;
    QLabel* lblStaff;
    SSDBGridWidget* GridWidget;
    QWidget* picButtonBar;
    QPushButton* MnuNewComm2;
    QPushButton* cmdToExcel;
    QPushButton* cmdClose;

    // The least size at which the title keeps its room left of the buttons and the day's calendar,
    // its "To Do" box and the staff box show whole (tiling and arrangements give the window at least
    // this; its list of the day adds what it needs).
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape closes the window, as Close does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    CalendarPresenter presenter_;
    KGUI_WindowPtr staffHandle_;
};

}  // namespace Clientbook
