// Dialling by modem on a copy of the new-database template, against a modem simulated on a
// pseudo-terminal: a thread on the master side records what the program sends and answers "O" and
// then "K" CR LF to the dial command (or stays silent). The port is the terminal's other side, named
// by DIALDEVICE in the library's ini file.
#include "home/HomeFakes.h"

#include "common/Proc.h"
#include "contacts/app/modDial.h"
#include "platform/dao/Database.h"
#include "platform/widgets/SerialPort.h"
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using Clientbook::modDial;

namespace {

// The modem's side of a pseudo-terminal.
class PtyModem {
public:
    // When openpty fails the constructor returns early: device_ stays empty, no thread runs and
    // ok() is false, which is why each test asserts ok() before it uses the modem.
    explicit PtyModem(bool answers) : answers_(answers)
    {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        // Raw mode keeps the terminal from echoing and from turning CR into LF. Without it the
        // recorded bytes would not match the "\r" that run() and the tests look for.
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        device_ = QString::fromLocal8Bit(::ttyname(slave_));
        // Started last, because run() uses master_ at once; the flags, the mutex and the buffer
        // are already initialised when the constructor body runs.
        thread_ = std::thread([this] { run(); });
    }
    ~PtyModem()
    {
        // The order matters: flag, join, then close. The thread may still be in poll, read or
        // write on master_, so the descriptor must outlive it.
        stop_ = true;
        // Not joinable when openpty failed and no thread was started.
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    bool ok() const { return master_ >= 0 && !device_.isEmpty(); }
    QString device() const { return device_; }
    // Returns a copy taken under the lock, since the modem thread may be appending at the same
    // moment.
    QByteArray received() const
    {
        QMutexLocker lock(&mutex_);
        return received_;
    }
    // The dial command has come in whole.
    bool sawDial() const { return sawDial_; }

private:
    void run()
    {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop can go without looking at stop_ when
            // nothing arrives.
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            // The search runs on everything received so far, not on this read alone, because a
            // command may arrive split over several reads.
            QByteArray all;
            {
                QMutexLocker lock(&mutex_);
                received_.append(buffer, n);
                all = received_;
            }
            const qsizetype dial = all.indexOf("ATDT");
            // The command is whole once a CR follows "ATDT". The sawDial_ test limits the answer
            // to one, so the later "ATH\r" is recorded but gets no reply.
            if (dial < 0 || all.indexOf('\r', dial) < 0 || sawDial_)
                continue;
            // Set before answers_ is looked at, so a silent modem also reports that the command
            // came in.
            sawDial_ = true;
            if (!answers_)
                continue;
            // The answer in two pieces, so that it spans reads.
            (void)!::write(master_, "O", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            (void)!::write(master_, "K\r\n", 3);
        }
    }

    bool answers_;
    int master_ = -1;
    // Kept open for the object's whole life, so the master side sees no hang-up when the program
    // closes the port. It is also the one descriptor the tests still expect to count at the end.
    int slave_ = -1;
    QString device_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sawDial_{false};
    mutable QMutex mutex_;
    QByteArray received_;
};

// The descriptors of this process open on the device.
int openDescriptorsOn(const QString& device)
{
    int count = 0;
    // Each entry in /proc/self/fd is a link to what the descriptor has open. The filter needs
    // QDir::System to list links to devices. The master side links to the ptmx device, so only
    // descriptors on the terminal's other side match.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device)
            ++count;
    return count;
}

// The status window's stop button, pressed once the modem has the dial command.
class StopWhenDialled : public FakeWaitWindow {
public:
    explicit StopWhenDialled(const PtyModem& modem) : modem_(modem) {}
    // Tying the button to sawDial() makes the stop come after the whole dial command, so the bytes
    // the test compares do not depend on timing.
    bool StopProcessing() const override { return modem_.sawDial(); }

private:
    const PtyModem& modem_;
};

class DialTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; without this check the
        // inserts would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // Four customers, one per situation: 1 has a blank Phone and a usable Mphone, 2 has a line
        // end and modem commands inside the number, 3 has nothing but null and blanks, 4 has text
        // without a digit.
        const QString insert = QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, Phone, Mphone) VALUES (?, ?, ?, ?)");
        auto db = QX_LibGlobals::QX_DB();
        db->Execute(insert, {rt::Variant(1), rt::Variant(QStringLiteral("Ann")), rt::Variant(QStringLiteral("  ")),
                             rt::Variant(QStringLiteral("01632 960 123"))});
        db->Execute(insert, {rt::Variant(2), rt::Variant(QStringLiteral("Bob")),
                             rt::Variant(QStringLiteral("555\r\nATH0+++0123")), rt::Variant::null()});
        db->Execute(insert, {rt::Variant(3), rt::Variant(QStringLiteral("Cy")), rt::Variant::null(), rt::Variant(QStringLiteral(" "))});
        db->Execute(insert, {rt::Variant(4), rt::Variant(QStringLiteral("Di")), rt::Variant(QStringLiteral("AT&F")), rt::Variant::null()});
    }
    void useDevice(const QString& device) { writeLibraryIni(iniName(), {QStringLiteral("DIALDEVICE=") + device}); }
    // Polls for up to 200 × 10 ms, about two seconds, and returns either way; the expectation
    // after the call is what fails on a timeout.
    static void waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST(DialStringTest, OnlyDiallingCharactersGoToTheModem)
{
    struct Case {
        const char* number;
        const char* sent;
    };
    // T, P and W are dialling characters, so they stay and are put in upper case. That is why the
    // T of "ATH" survives: in "0123+++ATH" the three plus signs shrink to one and A and H drop
    // out, giving "0123+T".
    const Case cases[] = {
        {"01632 960 123", "01632 960 123"},
        {"+44 (0)1632-960*123#", "+44 (0)1632-960*123#"},
        {"9,w01632p1t2", "9,W01632P1T2"},
        {"555\r\nATH0", "555T0"},      // no line end, no "AT"
        {"0123+++ATH", "0123+T"},      // no escape sequence
        {"AT&F;ATZ\r", "TT"},  // no digit: not a number the command dials
        {"  ", ""},
        {"\xE2\x80\x8B" "0123", "0123"},  // a character outside ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(modDial::DialString(QString::fromUtf8(c.number)), QString::fromUtf8(c.sent)) << c.number;
    // The CR inside the number is dropped, and the only one sent is the one that ends the command.
    EXPECT_EQ(modDial::DialCommand(QStringLiteral("12\r34")), QByteArray("ATDT1234;\r"));
    EXPECT_EQ(modDial::HangUpCommand(), QByteArray("ATH\r"));
}

TEST(SerialPortTest, LineSettingsReadAsBeforeAndABadTextChangesNothing)
{
    struct Case {
        const char* text;
        bool ok;
        const char* after;
    };
    // Blanks around a part and lower-case parity are accepted and normalised. Each refused text
    // must leave the settings a new port starts with, 9600,N,8,1.
    const Case cases[] = {
        {"9600,N,8,1", true, "9600,N,8,1"},
        {"19200, e ,7,2", true, "19200,E,7,2"},
        {"9600,X,8,1", false, "9600,N,8,1"},
        {"9600,N,9,1", false, "9600,N,8,1"},
        {"9600,N,8,3", false, "9600,N,8,1"},
        {"fast,N,8,1", false, "9600,N,8,1"},
        {"9600,N,8", false, "9600,N,8,1"},
        {"", false, "9600,N,8,1"},
    };
    for (const Case& c : cases) {
        SerialPort port;
        EXPECT_EQ(port.setSettings(QLatin1String(c.text)), c.ok) << c.text;
        EXPECT_EQ(port.Settings(), QLatin1String(c.after)) << c.text;
    }
    SerialPort port;
    port.setDevice(QStringLiteral("/nonexistent/ttyX"));
    // A failed Open leaves a text to show, and later calls on the closed port report failure or
    // return nothing instead of throwing.
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.ErrorText().isEmpty());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("ATH\r"));
    EXPECT_TRUE(port.Read(1).isEmpty());
}

TEST(DialStringTest, TheModemAnswersWhenOkHasArrived)
{
    EXPECT_FALSE(modDial::ModemAnswered("O"));
    EXPECT_TRUE(modDial::ModemAnswered(QByteArray("O") + "K\r\n"));
    // The modem's echo of the command may come before the answer, and the answer may be in lower
    // case.
    EXPECT_TRUE(modDial::ModemAnswered("ATDT123;\r\r\nok\r\n"));
    EXPECT_FALSE(modDial::ModemAnswered("NO CARRIER\r\n"));
    EXPECT_FALSE(modDial::ModemAnswered(""));
}

TEST_F(DialTest, TheFirstPhoneFieldThatIsNotBlankIsDialledAndHungUp)
{
    PtyModem modem(true);
    ASSERT_TRUE(modem.ok());
    useDevice(modem.device());
    ASSERT_TRUE(exec(QStringLiteral("Dial"), QStringLiteral("(Customer=1)")));
    // The modem thread may read the last bytes only after exec has returned, so the test waits for
    // the hang-up before comparing.
    waitFor([&] { return modem.received().endsWith("ATH\r"); });
    EXPECT_EQ(modem.received(), QByteArray("ATDT01632 960 123;\rATH\r"));
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Dialling 01632 960 123, press Ok when the phone is answered"});
    EXPECT_EQ(openDescriptorsOn(modem.device()), 1) << "only the modem's own side stays open";
}

TEST_F(DialTest, ALineEndOrCommandInTheNumberIsNotSent)
{
    PtyModem modem(true);
    ASSERT_TRUE(modem.ok());
    useDevice(modem.device());
    ASSERT_TRUE(exec(QStringLiteral("Dial"), QStringLiteral("(Customer=2)")));
    waitFor([&] { return modem.received().endsWith("ATH\r"); });
    // From "555\r\nATH0+++0123" the CR, LF, A and H are dropped, T and 0 stay, and "+++" becomes
    // "+".
    EXPECT_EQ(modem.received(), QByteArray("ATDT555T0+0123;\rATH\r"));
}

TEST_F(DialTest, ASilentModemIsHungUpAndClosedWhenStopIsPressed)
{
    PtyModem modem(false);
    ASSERT_TRUE(modem.ok());
    useDevice(modem.device());
    auto wait = std::make_shared<StopWhenDialled>(modem);
    TestWindows::current().wait = wait;
    FrameworkState::instance().WaitWindow = wait;
    const auto raised = dbtest::raisedBy([&] { exec(QStringLiteral("Dial"), QStringLiteral("(Customer=1)")); });
    // The stop surfaces as the cancel error 18000, yet the hang-up below must still have gone out
    // and the port must be closed.
    EXPECT_EQ(raised.number, 18000);
    waitFor([&] { return modem.received().endsWith("ATH\r"); });
    EXPECT_EQ(modem.received(), QByteArray("ATDT01632 960 123;\rATH\r"));
    // The prompt to pick up the phone depends on the modem's answer, which never came.
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(openDescriptorsOn(modem.device()), 1);
}

TEST_F(DialTest, RefusalsComeBeforeAnythingIsSent)
{
    PtyModem modem(true);
    ASSERT_TRUE(modem.ok());
    struct Case {
        const char* name;
        const char* customer;
        QStringList ini;
        int number;
        QString text;
    };
    // The user's own settings file, where the user changes a setting.
    const QString ini = Proc::UserDataFolder() + QStringLiteral("/Clientbook.INI");
    // Customer 4 shows that a number is judged after filtering: "AT&F" leaves "T", which has no
    // digit. An empty DIALDEVICE counts as not set, so port zero is refused. In the last case the
    // device key wins, so the bad DIALPORT is not reported and the failure is the open itself.
    const Case cases[] = {
        {"no record", "(Customer=99)", {"DIALDEVICE=" + modem.device()}, 18500, "No records found"},
        {"blank phones", "(Customer=3)", {"DIALDEVICE=" + modem.device()}, 18988, "No telephone number to dial"},
        {"nothing left to dial", "(Customer=4)", {"DIALDEVICE=" + modem.device()}, 18988, "No telephone number to dial"},
        {"port not a number", "(Customer=1)", {"DIALPORT=COM2"}, 18989,
         "Invalid port number specified. Please specify parameter DIALPORT=<port number> in file " + ini},
        {"port zero", "(Customer=1)", {"DIALPORT=0", "DIALDEVICE="}, 18989,
         "Invalid port number specified. Please specify parameter DIALPORT=<port number> in file " + ini},
        {"no such device", "(Customer=1)", {"DIALPORT=COM2", "DIALDEVICE=/nonexistent/ttyX"}, 18990,
         "Port /nonexistent/ttyX not available. Change the settings for DialDevice in file " + ini + " to select another port"},
    };
    for (const Case& c : cases) {
        writeLibraryIni(iniName(), c.ini);
        const auto raised = dbtest::raisedBy([&] { exec(QStringLiteral("Dial"), QLatin1String(c.customer)); });
        EXPECT_EQ(raised.number, c.number) << c.name;
        EXPECT_EQ(raised.description, c.text) << c.name;
    }
    // Longer than the modem's 20 ms poll, so a byte sent by mistake would have been recorded by
    // now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(modem.received().isEmpty());
    EXPECT_EQ(openDescriptorsOn(modem.device()), 1);
}

TEST_F(DialTest, ThePortNumberNamesASerialDeviceAndTheDeviceKeyOverridesIt)
{
    QString name;
    writeLibraryIni(iniName(), {"DIALPORT=2"});
    // COM ports count from 1 and ttyS devices from 0, so port 2 is ttyS1. The argument receives
    // the name for messages, "COM2" here and the device path when the key overrides it.
    EXPECT_EQ(modDial::PortDevice(name), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(name, QStringLiteral("COM2"));
    writeLibraryIni(iniName(), {"DIALPORT=COM2", "DIALDEVICE=/dev/ttyACM0"});
    EXPECT_EQ(modDial::PortDevice(name), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(name, QStringLiteral("/dev/ttyACM0"));
}

TEST_F(DialTest, AMainEntityWithoutPhoneFieldsDoesNothing)
{
    PtyModem modem(true);
    ASSERT_TRUE(modem.ok());
    useDevice(modem.device());
    ASSERT_TRUE(exec(QStringLiteral("NullOp")));
    state().MainEntity = QStringLiteral("Staff");
    // Called directly after the main entity is changed, so the command acts on an entity without
    // phone fields; it must neither raise, send nor prompt.
    EXPECT_NO_THROW(modDial::Dial(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(modem.received().isEmpty());
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

}  // namespace
