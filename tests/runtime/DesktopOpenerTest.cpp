// The desktop's opener run on a file or an address: its exit status read, the target given as one
// argument, an opener that runs its program on is taken as having opened it. The opener is a stand-in
// script on a PATH of the test's own (the scripts use only the shell's built-in commands).
#include "platform/runtime/DesktopOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void opener(const QByteArray& body)
    {
        QFile f(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString asked() const
    {
        QFile f(bin + QStringLiteral("/asked"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString bin;
    QByteArray savedPath;
};

TEST_F(DesktopOpenerTest, TheOpenersExitStatusSaysHowItWent)
{
    using O = rt::DesktopOpenOutcome;
    struct Case {
        const char* body;
        O outcome;
        int status;
    } cases[] = {
        {"exit 0\n", O::Opened, 0},
        {"echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", O::NoProgram, 3},
        {"exit 4\n", O::Failed, 4},
        {"exit 2\n", O::Failed, 2},
        {"kill -9 $$\n", O::Failed, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        opener(c.body);
        const DesktopOpener::Result r = DesktopOpener::Open(dir.filePath(QStringLiteral("table.xlsx")));
        EXPECT_TRUE(r.openerFound);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.exitStatus, c.status);
    }
}

TEST_F(DesktopOpenerTest, TheTargetIsOneArgumentNeverReadByAShell)
{
    opener("printf '%s|%s' \"$#\" \"$1\" > \"${0%/*}/asked\"\n");
    const QString tricky = dir.filePath(QStringLiteral("a b;$(: > injected) 'c'.xlsx"));
    EXPECT_EQ(DesktopOpener::Open(tricky).outcome, rt::DesktopOpenOutcome::Opened);
    EXPECT_EQ(asked(), QStringLiteral("1|") + tricky);
    EXPECT_FALSE(QFile::exists(QStringLiteral("injected")));
    // Text that would be read as an option never reaches the opener.
    QFile::remove(bin + QStringLiteral("/asked"));
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-x"), QString()})
        EXPECT_EQ(DesktopOpener::Open(option).outcome, rt::DesktopOpenOutcome::Failed) << option.toStdString();
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(DesktopOpenerTest, AnOpenerStillRunningHasStartedItsProgram)
{
    // A bare desktop's opener runs the program and ends with it: the answer does not wait for that.
    opener("exec /bin/sleep 30\n");
    QElapsedTimer t;
    t.start();
    const DesktopOpener::Result r = DesktopOpener::Open(QStringLiteral("https://example.org"), 300);
    EXPECT_EQ(r.outcome, rt::DesktopOpenOutcome::Opened);
    EXPECT_EQ(r.exitStatus, -1);
    EXPECT_LT(t.elapsed(), 10000);
    // The opener left to run belongs to the application; the test ends it.
    int running = 0;
    for (QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
        if (p->state() != QProcess::NotRunning) {
            ++running;
            p->kill();
            p->waitForFinished(5000);
        }
    EXPECT_EQ(running, 1);
}

TEST_F(DesktopOpenerTest, StartReturnsAtOnceAndAnswersOnceThroughTheEventLoop)
{
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // An opener that takes a moment to find no program: the caller goes on, the answer follows.
    opener("/bin/sleep 0.5\nexit 3\n");
    int answers = 0;
    DesktopOpener::Result last;
    const auto note = [&](const DesktopOpener::Result& r) {
        ++answers;
        last = r;
    };
    QElapsedTimer t;
    t.start();
    DesktopOpener::Start(dir.filePath(QStringLiteral("table.xlsx")), note);
    EXPECT_LT(t.elapsed(), 400);
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(waitFor([&] { return answers > 0; }, 10000));
    EXPECT_EQ(last.outcome, rt::DesktopOpenOutcome::NoProgram);
    EXPECT_EQ(last.exitStatus, 3);

    // An opener that runs its program on: Opened once the wait is over, and no second answer when it ends.
    opener("exec /bin/sleep 30\n");
    answers = 0;
    DesktopOpener::Start(QStringLiteral("https://example.org"), note, 300);
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(waitFor([&] { return answers > 0; }, 10000));
    EXPECT_EQ(last.outcome, rt::DesktopOpenOutcome::Opened);
    for (QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    waitFor([] { return false; }, 200);
    EXPECT_EQ(answers, 1);

    // Text read as an option: refused before returning.
    answers = 0;
    DesktopOpener::Start(QStringLiteral("--help"), note);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(last.outcome, rt::DesktopOpenOutcome::Failed);
}

TEST_F(DesktopOpenerTest, WithoutAnOpenerNothingRuns)
{
    const DesktopOpener::Result r = DesktopOpener::Open(QStringLiteral("https://example.org"));
    EXPECT_FALSE(r.openerFound);
    EXPECT_EQ(r.outcome, rt::DesktopOpenOutcome::NoProgram);
}

}  // namespace
