// The calendar window on the demonstration database, through the shell's main window and the real
// command road: the home screen's calendar row opens it by its view command; picking a day, choosing and
// clearing a staff member and ticking "To Do" each show the matching communications and title. A picture
// of the window goes to /tmp/i58-calendar.png when CB_CALENDAR_IMAGE names no other file.
#include "home/HomeFakes.h"

#include "contacts/app/CalendarPresenter.h"
#include "contacts/app/frmCalendar.h"
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/modRefreshData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "common/Proc.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include "platform/widgets/SSDBComboWidget.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

using Clientbook::frmCalendar;
using Clientbook::frmQuickSearch;

namespace {

// Runs the shell's main window with its real command handling and refresh queue, so each change is
// followed by settle() before the list is read. Expected counts are queried from the database, not
// written into the tests.
class CalendarWindowTest : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        if (HasFatalFailure())
            return;
        rt::Locale::setCurrent(rt::Locale::englishUK());
        screen = std::make_unique<MainScreen>();
        handle = testsupport::ShowMainScreen(*screen, app);
        // Both the flag and the shown main window come before openCopy(), since opening the
        // database is what brings up the home screen the first test starts from.
        opensOnHomeScreen = true;
        openCopy("demo.mdb", {}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        settle();
    }
    // The search bar, the session and the home screen may be missing if SetUp stopped early, so
    // each is tested before it is taken down.
    void TearDown() override
    {
        if (auto* bar = frmQuickSearch::Current())
            delete bar;
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        // Lets events posted by closing the session run before the home screen is looked up;
        // Current() then tells whether there is still one to delete.
        QApplication::processEvents();
        if (auto* home = Clientbook::frmSwitchboard::Current())
            delete home;
        testsupport::HideMainScreen(screen, handle);
        ContactsFixture::TearDown();
    }
    // The loop runs its body before testing the time, so the default of 0 still gives one pass:
    // t.elapsed() < 0 is false after it. A larger ms repeats passes until that time is up. Each
    // pass handles Qt events for up to 20 ms, then the queued refresh requests, which those events
    // may have added.
    static void settle(int ms = 0)
    {
        QElapsedTimer t;
        t.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
        } while (t.elapsed() < ms);
    }
    // Finds the window by its type among the MDI children; null means none is open, which is how
    // the first test sees that Close worked.
    frmCalendar* calendar() const
    {
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* c = qobject_cast<frmCalendar*>(sub->widget()))
                return c;
        return nullptr;
    }
    static rt::Variant scalar(const QString& sql, const dao::Params& params = {})
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, params, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    // The rows the window's list shows: (status, time slot) of each.
    static QList<std::pair<QString, long>> shownRows(frmCalendar* c)
    {
        QList<std::pair<QString, long>> rows;
        const rt::ObjectPtr list = c->Presenter().ResultsHandler();
        // DataRs is read by name because the handler is held as a plain rt::ObjectPtr. Without a
        // recordset the cast gives null and the answer is an empty list, not a failure.
        const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
            rt::CallByName(list, QStringLiteral("DataRs"), rt::CallType::Get, {}).toObject());
        if (!rs)
            return rows;
        rt::tryRun([&] { rs->MoveFirst(); });
        for (; !rs->Eof(); rs->MoveNext()) {
            const auto f = rs->Fields();
            // The list's row for a new record is blank.
            if (Proc::IsBlank(f->item(QStringLiteral("TimeSlot"))->Value()) && Proc::IsBlank(f->item(QStringLiteral("Subject"))->Value()))
                continue;
            // A row is skipped only when slot and subject are both blank, so a communication
            // lacking just one of them is still counted.
            const rt::Variant slot = f->item(QStringLiteral("TimeSlot"))->Value();
            // A Null slot is recorded as 0, which the range check of 17 to 36 would then report.
            rows << std::make_pair(f->item(QStringLiteral("Com_Status"))->Value().toString(),
                                   slot.isNull() ? 0L : long(slot.toLong()));
        }
        return rows;
    }
    // Keeps the rows' order, which the sort check depends on.
    static QList<long> slotsOf(const QList<std::pair<QString, long>>& rows)
    {
        QList<long> out;
        for (const auto& r : rows)
            out << r.second;
        return out;
    }

    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
};

TEST_F(CalendarWindowTest, TheHomeScreensCalendarRowShowsADaysCommunicationsAndItsFilters)
{
    ASSERT_TRUE(Clientbook::frmSwitchboard::Current()) << "the demonstration database opens on the home screen";
    Commands::create()->ExecCommand(QStringLiteral("cmdExec"), QStringLiteral("SwbCalendar"));
    settle();
    frmCalendar* c = calendar();
    ASSERT_TRUE(c) << "the view command opened the window class frmCalendar";
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Calendar"));
    EXPECT_FALSE(c->chkToDo->isChecked()) << "no Com_Status item: the box stays at its default";
    ASSERT_TRUE(c->Presenter().CalendarDescription());
    EXPECT_TRUE(c->TitleLabel->text().startsWith(QStringLiteral("Calendar: ")));
    // The staff box is labelled, and the label's access key leads into it.
    EXPECT_EQ(c->lblStaff->text(), QStringLiteral("&Staff:"));
    EXPECT_EQ(c->lblStaff->buddy(), c->Staff);
    EXPECT_FALSE(c->lblStaff->geometry().intersects(c->Staff->geometry()) || c->lblStaff->geometry().intersects(c->chkToDo->geometry()));

    // The busiest day with a staff member who has several communications then.
    const auto busiest = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT SDate, Staff, COUNT(*) FROM Communication GROUP BY SDate, Staff ORDER BY 3 DESC, 1"),
        dao::dbOpenSnapshot);
    ASSERT_FALSE(busiest->Eof());
    // ORDER BY 3 DESC, 1 puts the pair of day and staff with the most communications first, the
    // earlier day on a tie, and only that row is read. The day itself need not be the one with the
    // most communications overall.
    const rt::Variant dayValue = busiest->value(0);
    const QString staff = busiest->value(1).toString();
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(dayValue.toDate(), y, m, d, hh, mm, ss);
    const QDate day(y, m, d);
    // Three counts straight from the table, for the day alone, with the staff and with the status,
    // give what the list must show under each filter.
    const long ofDay = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE SDate = ?"), {dayValue}).toLong();
    const long ofStaff = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE SDate = ? AND Staff = ?"),
                                {dayValue, rt::Variant(staff)}).toLong();
    const long toDo = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE SDate = ? AND Com_Status = 'TO DO'"),
                             {dayValue}).toLong();
    // Strictly more, or the staff filter would leave the row count unchanged and the check on it
    // would prove nothing.
    ASSERT_GT(ofDay, ofStaff);

    // A day picked in the calendar.
    c->Calendar->setSelectedDate(day);
    settle();
    auto rows = shownRows(c);
    EXPECT_EQ(rows.size(), ofDay);
    QList<long> timeSlots = slotsOf(rows);
    EXPECT_TRUE(std::is_sorted(timeSlots.begin(), timeSlots.end())) << "by time slot";
    for (long s : timeSlots)
        EXPECT_TRUE(s >= 17 && s <= 36) << "working hours in half-hour slots: " << s;
    // Kept to show that clearing the staff brings back exactly this title.
    const QString dayTitle = c->TitleLabel->text();
    EXPECT_TRUE(dayTitle.startsWith(QStringLiteral("Calendar: "))) << dayTitle.toStdString();

    // A staff member chosen, as the combo's control object reports it, then cleared.
    c->Presenter().StaffValue()->setValue(rt::Variant(staff));
    c->Presenter().StaffValue()->RefreshData();
    settle();
    EXPECT_EQ(shownRows(c).size(), ofStaff);
    // The title is expected to name the staff member by Staff_Name, not by the code used in the
    // filter, so the name is looked up first.
    const QString staffName = scalar(QStringLiteral("SELECT Staff_Name FROM Staff WHERE Staff = ?"), {rt::Variant(staff)}).toString();
    EXPECT_TRUE(c->TitleLabel->text().contains(staffName, Qt::CaseInsensitive)) << c->TitleLabel->text().toStdString();
    c->Presenter().StaffValue()->setValue(rt::Variant::null());
    c->Presenter().StaffValue()->RefreshData();
    settle();
    EXPECT_EQ(shownRows(c).size(), ofDay) << "clearing the staff removes its filter";
    EXPECT_EQ(c->TitleLabel->text(), dayTitle);

    // "To Do" ticked.
    c->chkToDo->click();
    // click() emits the clicked signal as a user's tick does; setChecked() would not.
    settle();
    rows = shownRows(c);
    // Compared with the count for the whole day, since the staff filter was cleared just before.
    EXPECT_EQ(rows.size(), toDo);
    for (const auto& r : rows)
        EXPECT_EQ(r.first.toUpper(), QStringLiteral("TO DO"));
    EXPECT_TRUE(c->TitleLabel->text().contains(QStringLiteral("TO DO"), Qt::CaseInsensitive)) << c->TitleLabel->text().toStdString();
    EXPECT_EQ(c->Calendar->selectedDate(), day) << "the day stays";

    const QByteArray image = qgetenv("CB_CALENDAR_IMAGE");
    c->chkToDo->click();
    settle();
    screen->grab().save(image.isEmpty() ? QStringLiteral("/tmp/i58-calendar.png") : QString::fromLocal8Bit(image));

    // The window's commands: printing and pasting offered, close unloads it.
    EXPECT_EQ(c->Presenter().Assess(QStringLiteral("cmdPRINT"), QString()), -1);
    EXPECT_EQ(c->Presenter().Assess(QStringLiteral("cmdEditPaste"), QString()), -1);
    EXPECT_EQ(c->Presenter().Assess(QStringLiteral("cmdSave"), QString()), 0);
    EXPECT_FALSE(c->Presenter().Execute(QStringLiteral("MnuNewComm2"), QString())) << "left to the menu row";
    EXPECT_TRUE(c->Presenter().Execute(QStringLiteral("cmdGoto"), QStringLiteral("(TimeSlot=25)"))) << "the list's own command";
    // Saved before recordCommands() puts a recorder in its place. It is set back before the Close
    // button is clicked; otherwise "cmdClose" would end in the recorder and the window would stay
    // open.
    const auto framework = QX_LibGlobals::QX_CommandHandler();
    const auto sent = recordCommands();
    EXPECT_TRUE(c->Presenter().Execute(QStringLiteral("RightClickMnuCommDetails"), QStringLiteral("ignored")));
    EXPECT_EQ(sent->sent, QStringList{"ExecModalParam [MnuCommDetails]"});
    // The Close button goes the framework's way: the active window answers "cmdClose".
    QX_LibGlobals::setQX_CommandHandler(framework);
    c->cmdClose->click();
    settle();
    EXPECT_FALSE(calendar());
}

TEST_F(CalendarWindowTest, TheViewCommandsFilterItemsSetTheCalendarBoxAndStaff)
{
    const QString staff = scalar(QStringLiteral("SELECT MIN(Staff) FROM Staff")).toString();
    ASSERT_FALSE(staff.isEmpty());
    // The tag names the window class, then after a comma the filter clause. The date is read day
    // first under the UK locale set in SetUp, so 05/03/2024 selects 5 March.
    Commands::create()->ExecCommand(QStringLiteral("cmdFormView"),
                                    QStringLiteral("frmCalendar, (SDate=05/03/2024, Com_Status=\"To Do\", Staff=\"") + staff +
                                        QStringLiteral("\")"));
    settle();
    frmCalendar* c = calendar();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Calendar->selectedDate(), QDate(2024, 3, 5));
    EXPECT_TRUE(c->chkToDo->isChecked());
    EXPECT_EQ(c->Presenter().StaffValue()->Value().toString(), staff);
    ASSERT_TRUE(c->Presenter().StaffControlObject()) << "the combo has its control object";
    const QString staffName = scalar(QStringLiteral("SELECT Staff_Name FROM Staff WHERE Staff = ?"), {rt::Variant(staff)}).toString();
    EXPECT_TRUE(c->Staff->currentText() == staff || c->Staff->currentText() == staffName) << c->Staff->currentText().toStdString();
    // May be 0 in the data; the comparison still holds, as shownRows() leaves out the blank row
    // for a new record. The SQL date is the same 5 March, written year first.
    const long expected = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE SDate = #2024-03-05# AND "
                                                "Com_Status = 'TO DO' AND Staff = ?"),
                                 {rt::Variant(staff)})
                              .toLong();
    EXPECT_EQ(shownRows(c).size(), expected);
    c->Presenter().Execute(QStringLiteral("cmdClose"), QString());
    settle();
}

}  // namespace
