// Default host services, the scripted fakes, and the message box's log line.
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include "runtime/Printers.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace rt;

// Checks the services a program asks of its host, such as message boxes, file choice, clock and
// clipboard, first with defaults that need no user and then with scripted fakes. The services are
// shared state reached through HostServices: a FakeHost puts its fakes in place for as long as it
// lives, and its destructor brings the defaults back. A test that relies on a default therefore
// installs it first.
TEST(HostServicesTest, DefaultsAnswerWithoutBlocking)
{
    HostServices::resetToDefaults();
    // The default box answers with the style's default button. For vbYesNo the second button is
    // No, so adding vbDefaultButton2 turns the answer from vbYes into vbNo.
    struct Case {
        int style;
        int answer;
    } cases[] = {
        {vbOKOnly, vbOK},
        {vbOKCancel | vbQuestion, vbOK},
        {vbOKCancel | vbDefaultButton2, vbCancel},
        {vbYesNo, vbYes},
        {vbYesNo | vbDefaultButton2 | vbExclamation, vbNo},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbYesNo | vbDefaultButton3, vbYes},  // no third button: the first
        {vbAbortRetryIgnore | vbDefaultButton2, vbRetry},
        {vbRetryCancel, vbRetry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostServices::messageBox().show("Sure?", c.style, "Title"), c.answer) << c.style;

    // Filled beforehand to show that an unanswered ask() empties the text instead of leaving the
    // old one.
    QString answer = "stale";
    EXPECT_FALSE(HostServices::inputBox().ask("Name?", "Title", "default", answer));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(HostServices::fileDialog().choose({}).isEmpty());
    EXPECT_FALSE(HostServices::desktopOpen().open("https://example.org"));
    EXPECT_NO_THROW(HostServices::eventPump().processEvents());
    HostServices::clipboard().setText("x");
    // The default clipboard does not give back the text just set.
    EXPECT_EQ(HostServices::clipboard().text(), "");
    // The clock reads the system clock (a generous window around the machine's time).
    const double now = Now().serial;
    // A date is a count of days from 30 December 1899, with the time as a fraction of a day: noon
    // adds 0.5. There are 86400000 milliseconds in a day.
    const double expected =
        double(QDate::currentDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay()) +
        QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(now, expected, 5.0 / 86400);
}

TEST(HostServicesTest, FakesAreInstalledAndRemoved)
{
    QStringList log;
    auto writer = [&](const QString& line) { log << line; };
    {
        FakeHost host;
        // Answers are used up in order, so they must be queued before the call that is to receive
        // them.
        host.messageBox->answers.enqueue(vbNo);
        EXPECT_EQ(MsgBox("Delete the record?", vbYesNo, "Contacts", writer), vbNo);
        EXPECT_EQ(MsgBox("Saved", vbOKOnly, "Contacts", writer), vbOK);  // queue empty: default button
        EXPECT_EQ(host.messageBox->prompts, QStringList({"Delete the record?", "Saved"}));
        EXPECT_EQ(host.messageBox->styles, QList<int>({vbYesNo, vbOKOnly}));

        host.inputBox->answers.enqueue(QString("Smith"));
        // nullopt plays the user who cancels: ask() then returns false.
        host.inputBox->answers.enqueue(std::nullopt);
        QString answer;
        EXPECT_TRUE(HostServices::inputBox().ask("Name?", "", "", answer));
        EXPECT_EQ(answer, "Smith");
        EXPECT_FALSE(HostServices::inputBox().ask("Again?", "", "", answer));

        host.fileDialog->answers.enqueue({"/tmp/a.txt"});
        FileDialogRequest request;
        request.title = "Open";
        EXPECT_EQ(HostServices::fileDialog().choose(request), QStringList({"/tmp/a.txt"}));
        EXPECT_EQ(host.fileDialog->requests.at(0).title, "Open");

        // 0.75 of a day is 18:00. Today() drops the fraction, and timer() gives the seconds since
        // midnight, 18 * 3600 = 64800.
        host.clock->current = DateValue{DateSerial(2020, 1, 5).serial + 0.75};
        EXPECT_EQ(Now().serial, host.clock->current.serial);
        EXPECT_EQ(Today().serial, DateSerial(2020, 1, 5).serial);
        EXPECT_DOUBLE_EQ(HostServices::clock().timer(), 18 * 3600.0);

        bool stop = false;
        host.eventPump->onProcess = [&] { stop = true; };
        HostServices::eventPump().processEvents();
        EXPECT_TRUE(stop);
        HostServices::clipboard().setText("copied");
        EXPECT_EQ(host.clipboard->content, "copied");
        EXPECT_TRUE(HostServices::desktopOpen().open("/tmp/a.pdf"));
        EXPECT_EQ(host.desktopOpen->opened, QStringList({"/tmp/a.pdf"}));
    }
    // The reply is logged as its number: 7 is vbNo from the queue, 1 is vbOK from the default
    // button.
    EXPECT_EQ(log, QStringList({"Prompted: Delete the record?, user's reply: 7", "Prompted: Saved, user's reply: 1"}));
    // The destructor put the defaults back.
    EXPECT_EQ(HostServices::messageBox().show("?", vbYesNo | vbDefaultButton2, ""), vbNo);
    EXPECT_TRUE(HostServices::desktopOpen().open("x") == false);
    // The fake clock stood in 2020, so a later date shows that it is no longer in use.
    EXPECT_GT(Now().serial, DateSerial(2024, 1, 1).serial);

    HostServices::setMessageBox(nullptr);  // null installs the default
    EXPECT_EQ(HostServices::messageBox().show("?", vbOKOnly, ""), vbOK);
}

// The system clock gives the local date and time as Qt's local time does, to the second.
TEST(HostServicesClock, SystemClockAgreesWithTheLocalTime)
{
    HostServices::setClock(nullptr);
    for (int i = 0; i < 3; ++i) {
        // The clock is read between two readings of Qt's local time and must lie between them,
        // give or take a second for the date value and a millisecond for the timer.
        const QDateTime before = QDateTime::currentDateTime();
        const double serial = HostServices::clock().now().serial;
        const double timer = HostServices::clock().timer();
        const QDateTime after = QDateTime::currentDateTime();
        const auto serialOf = [](const QDateTime& t) {
            return double(t.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay()) + t.time().msecsSinceStartOfDay() / 86400000.0;
        };
        EXPECT_GE(serial, serialOf(before) - 1.0 / 86400);
        EXPECT_LE(serial, serialOf(after) + 1.0 / 86400);
        // The timer starts again from 0 at midnight, so its bounds mean something only when both
        // readings fall on the same day.
        if (before.date() == after.date()) {
            EXPECT_GE(timer, before.time().msecsSinceStartOfDay() / 1000.0 - 0.001);
            EXPECT_LE(timer, after.time().msecsSinceStartOfDay() / 1000.0 + 0.001);
        }
    }
}

