// Opening a file or a page does not hold the program: on a bare window manager the desktop's opener
// runs the program it started in the foreground and ends only with it, and the program goes on at once
// all the same, with no busy pointer. An opener that fails a moment later still tells the user which
// file (and its folder) or which page did not open.
#include "journeys/DesktopOpenFixture.h"

#include "platform/runtime/DesktopOpener.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

using journeys::DesktopOpenJourney;

class DesktopOpenAtOnce : public DesktopOpenJourney {
protected:
    // Every way of opening a file, and the web page of the home screen.
    QList<OpenCase> openings()
    {
        QList<OpenCase> cases = fileOpenings();
        cases << OpenCase{"web page", {},
                          [] {
                              Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
                              ASSERT_TRUE(home && home->lblURL);
                              QTest::mouseClick(home->lblURL, Qt::LeftButton);
                          },
                          {}};
        return cases;
    }
    // Runs the opening step, answering how long it held the program.
    static qint64 timed(const OpenCase& c)
    {
        QElapsedTimer held;
        held.start();
        c.open();
        return held.elapsed();
    }
    // A timer started now fires within a moment: nothing holds the event loop.
    static bool loopAnswers()
    {
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        return QTest::qWaitFor([&] { return fired; }, 1000);
    }
};

TEST_F(DesktopOpenAtOnce, EveryOpeningReturnsWhileTheOpenedProgramRuns)
{
    startWithHelpPages();
    // The opened program stays, as a spreadsheet or browser the user keeps open does.
    openerExits(0, "exec sleep 30");
    for (const OpenCase& c : openings()) {
        SCOPED_TRACE(c.name);
        QFile::remove(bin + QStringLiteral("/asked"));
        if (c.prepare)
            c.prepare();
        const qsizetype before = host.messageBox->prompts.size();
        const qint64 held = timed(c);
        EXPECT_FALSE(QApplication::overrideCursor()) << "a busy pointer while the opener runs";
        EXPECT_LT(held, DesktopOpener::kOutcomeWaitMs / 2) << "the program waited for the opener";
        EXPECT_TRUE(loopAnswers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked().size() == 1; }, 3000)) << asked().join(" | ").toStdString();
        if (c.after)
            c.after();
        settle(DesktopOpener::kOutcomeWaitMs + 300);
        EXPECT_EQ(host.messageBox->prompts.mid(before), QStringList()) << "an opened file is not reported";
    }
}

TEST_F(DesktopOpenAtOnce, AnOpenerThatFailsLaterStillTellsTheUser)
{
    startWithHelpPages();
    // The opener takes a moment to find that nothing opens the file.
    for (const int status : {3, 4}) {
        openerExits(status, "sleep 1");
        for (const OpenCase& c : openings()) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(status));
            QFile::remove(bin + QStringLiteral("/asked"));
            if (c.prepare)
                c.prepare();
            const qsizetype before = host.messageBox->prompts.size();
            EXPECT_LT(timed(c), DesktopOpener::kOutcomeWaitMs / 2) << "the program waited for the opener";
            if (c.after)
                c.after();
            EXPECT_TRUE(QTest::qWaitFor([&] { return host.messageBox->prompts.size() > before; }, DesktopOpener::kOutcomeWaitMs))
                << "no report";
            const QStringList opened = asked();
            ASSERT_EQ(opened.size(), 1) << opened.join(" | ").toStdString();
            const QString said = host.messageBox->prompts.mid(before).join(" | ");
            if (QLatin1String(c.name) == QLatin1String("web page")) {
                EXPECT_TRUE(said.contains((status == 3 ? QStringLiteral("Could not find default Internet browser: ")
                                                       : QStringLiteral("Web Page could not be opened: ")) +
                                          opened.first()))
                    << said.toStdString();
                continue;
            }
            const QFileInfo file(opened.first());
            EXPECT_TRUE(said.contains(file.fileName())) << said.toStdString();
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file.absolutePath()))) << said.toStdString();
        }
    }
}

}  // namespace
