// A reminder's details window on the demonstration database, as the shell shows it: the window built
// by the enquiry road over the editor the contacts library gives, its fields drawn in the reminder's
// back colour. The window is saved as a picture for a look.
#include "detailtabs/Details2Fixture.h"

#include "contacts/app/modGlobals.h"
#include "contacts/records/clsEditComm.h"
#include "framework/views/KGUI_QtFormHost.h"
#include <QLineEdit>

namespace {

class ReminderWindowTest : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        details2test::Details2Test::TearDown();
        // The window fixture took the contacts library's classes away: the other tests need them.
        RunRegistrationEntryOf("libClientbook.so");
    }
};

TEST_F(ReminderWindowTest, AReminderIsShownInItsBackColour)
{
    RunRegistrationEntryOf("libClientbook.so");
    // The library's application object in front, as it is after every database open.
    Clientbook::modGlobals::Main();
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "joe"));
    const auto db = QX_LibGlobals::QX_DB();
    const auto rs = db->OpenRecordset("SELECT MIN(Communication) FROM Communication WHERE Com_Type='REMINDER' AND Com_Status='TO DO'",
                                      dao::dbOpenSnapshot);
    const int key = rs->value(0).toLong();
    ASSERT_GT(key, 0);
    FrameworkState::instance().CurrentMenuItem = QStringLiteral("MnuCommDetails");
    auto handle2 = open(enquiry(QStringLiteral("get (Communication Details (Customer, Contact, Com_Type, Com_Status, Com_Date, SDate, "
                                               "Com_Time, Subject, Com_Details, Staff, Salesperson, Recurrence, Com_Plan)) "
                                               "@(Communication=%1)")
                                    .arg(key)));
    ASSERT_TRUE(handle2);
    frmDetails2* w = handle2->form();
    settle();
    const QImage shot = screen->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/i37-reminder.png")));
    // RGB(255, 255, 200): the reminder's colour, on its fields but not on the contact's.
    auto* date = w->findChild<QLineEdit*>(QStringLiteral("Com_Date"));
    auto* type = w->findChild<QWidget*>(QStringLiteral("Com_Type"));
    auto* contact = w->findChild<QWidget*>(QStringLiteral("Contact"));
    ASSERT_TRUE(date && type && contact);
    EXPECT_FALSE(date->text().isEmpty());
    EXPECT_EQ(date->palette().color(QPalette::Base), QColor(255, 255, 200));
    EXPECT_EQ(type->palette().color(QPalette::Base), QColor(255, 255, 200));
    EXPECT_NE(contact->palette().color(QPalette::Base), QColor(255, 255, 200));
}

}  // namespace
