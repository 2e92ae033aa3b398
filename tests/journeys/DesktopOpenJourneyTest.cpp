// Journeys of what the desktop cannot open: with the desktop's own opener (xdg-open, a stand-in on the
// PATH that answers as xdg-utils does with no program for the file, exit status 3), the help page,
// the Excel files of a list, a pivot table and the calendar, and a document of the print preview each
// tell the user which file it is and where it lies; a web page reaches the error report with its
// address: no browser (18788) or a browser that failed (18789).
#include "journeys/DesktopOpenFixture.h"

namespace {

using journeys::DesktopOpenJourney;

TEST_F(DesktopOpenJourney, AFileTheDesktopCannotOpenIsNamedWithItsFolder)
{
    startWithHelpPages();
    openerExits(3);
    for (const OpenCase& c : fileOpenings()) {
        SCOPED_TRACE(c.name);
        const qsizetype before = host.messageBox->prompts.size();
        QFile::remove(bin + QStringLiteral("/asked"));
        c.prepare();
        c.open();
        if (c.after)
            c.after();
        settle(500);
        const QStringList opened = asked();
        ASSERT_EQ(opened.size(), 1) << opened.join(" | ").toStdString();
        const QFileInfo file(opened.first());
        EXPECT_TRUE(file.isAbsolute() && file.exists()) << opened.first().toStdString();
        const QString said = host.messageBox->prompts.mid(before).join(" | ");
        EXPECT_TRUE(said.contains(file.fileName())) << said.toStdString();
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file.absolutePath()))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("no program"), Qt::CaseInsensitive)) << said.toStdString();
    }
}

TEST_F(DesktopOpenJourney, AWebPageTheDesktopCannotOpenIsReportedWithItsAddress)
{
    startOnDemo();
    Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
    ASSERT_TRUE(home && home->lblURL);
    struct Case {
        int status;
        QString said;
    } cases[] = {
        {3, QStringLiteral("Could not find default Internet browser: ")},
        {4, QStringLiteral("Web Page could not be opened: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        openerExits(c.status);
        const qsizetype before = host.messageBox->prompts.size();
        QTest::mouseClick(home->lblURL, Qt::LeftButton);
        settle(500);
        const QStringList opened = asked();
        ASSERT_EQ(opened.size(), 1) << opened.join(" | ").toStdString();
        const QString said = host.messageBox->prompts.mid(before).join(" | ");
        EXPECT_TRUE(said.contains(c.said + opened.first())) << said.toStdString();
    }
}

}  // namespace
