// Journeys of what the desktop cannot open: with the desktop's own opener (xdg-open, a stand-in on the
// PATH that answers as xdg-utils does with no program for the file, exit status 3), the help page,
// the Excel files of a list, a pivot table and the calendar, and a document of the print preview each
// tell the user which file it is and where it lies; a web page reaches the error report with its
// address: no browser (18788) or a browser that failed (18789).
#include "journeys/JourneyFixture.h"

#include "contacts/app/frmCalendar.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"
#include "platform/widgets/QtHostServices.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>

namespace {

using journeys::JourneyFixture;

class DesktopOpenJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The desktop's opener as the program runs it.
        useRealService(RealService::DesktopOpen);
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
        exports = dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(exports);
        KGUI_ListExchange::setExportFolder(exports);
        // The modal preview is shown without a loop of its own: the journey plays the user on it.
        KGUI_Dialogs::setShower([](const KGUI_WindowPtr& window, bool, const KGUI_WindowPtr&) {
            if (auto* preview = qobject_cast<frmPrint*>(window->qObject()))
                preview->show();
        });
    }
    void TearDown() override
    {
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        KGUI_ListExchange::setExportFolder(QString());
        qputenv("PATH", savedPath);
        JourneyFixture::TearDown();
    }

    // The stand-in opener: notes what it was asked to open, then ends with the status.
    void openerExits(int status)
    {
        QFile f(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"${0%/*}/asked\"\n");
        if (status == 3)
            f.write("echo \"xdg-open: no method available for opening '$1'\" >&2\n");
        f.write("exit " + QByteArray::number(status) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(bin + QStringLiteral("/asked"));
    }
    QStringList asked() const
    {
        QFile f(bin + QStringLiteral("/asked"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    // The button of this name in a window.
    static QAbstractButton* button(QWidget* window, const char* name)
    {
        for (auto* b : window->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String(name) && b->isVisible())
                return b;
        return nullptr;
    }
    template <class Form>
    Form* newest() const
    {
        const auto shown = windows<Form>();
        return shown.isEmpty() ? nullptr : shown.last();
    }

    QString bin;
    QString exports;
    QByteArray savedPath;
};

TEST_F(DesktopOpenJourney, AFileTheDesktopCannotOpenIsNamedWithItsFolder)
{
    // The help pages, as the program's folder holds them.
    const QDir help(shipped(QStringLiteral("help/Clientbook")));
    QDir().mkpath(program + QStringLiteral("/help/Clientbook"));
    for (const QString& page : help.entryList(QDir::Files))
        QFile::copy(help.filePath(page), program + QStringLiteral("/help/Clientbook/") + page);
    startOnDemo();
    const rt::Variant busiest = scalar("SELECT SDate FROM Communication GROUP BY SDate ORDER BY COUNT(*) DESC, SDate");
    ASSERT_FALSE(busiest.isNull());
    host.clock->current = rt::DateValue{busiest.toDate().serial + 0.4};
    openerExits(3);
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    auto& t = *this;
    const QList<Case> cases = {
        {"help page",
         [&] {
             t.screen->activateWindow();
             (void)QTest::qWaitForWindowActive(t.screen.get());
             QTest::keyClick(t.screen.get(), Qt::Key_F1);
         }},
        {"list Excel",
         [&] {
             t.choose(QStringLiteral("Customers"));
             frmResults* list = t.newest<frmResults>();
             ASSERT_TRUE(list);
             QAbstractButton* excel = button(list, "cmdToExcel");
             ASSERT_TRUE(excel);
             t.click(excel);
         }},
        {"pivot Excel",
         [&] {
             t.choose(QStringLiteral("Average Sale by Salesperson and Date"));
             frmResults2* pivot = t.newest<frmResults2>();
             ASSERT_TRUE(pivot) << t.windowTitles().join(" | ").toStdString();
             QAbstractButton* excel = button(pivot, "cmdToExcel");
             ASSERT_TRUE(excel);
             t.click(excel);
         }},
        {"calendar Excel",
         [&] {
             QPushButton* open = t.homeButton(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
             ASSERT_TRUE(open);
             t.click(open);
             t.settle(300);
             auto* calendar = t.newest<Clientbook::frmCalendar>();
             ASSERT_TRUE(calendar);
             t.click(calendar->cmdToExcel);
         }},
        {"document of the print preview",
         [&] {
             t.choose(QStringLiteral("Customers"));
             t.settle(300);
             QMenu* file = t.screen->menuNamed(QStringLiteral("Menu_File"));
             ASSERT_TRUE(file);
             emit file->aboutToShow();
             QAction* previewRow = nullptr;
             for (QAction* a : file->actions())
                 if (a->objectName() == QLatin1String("cmdPrintPreview"))
                     previewRow = a;
             ASSERT_TRUE(previewRow);
             previewRow->trigger();
             t.settle(100);
             frmPrint* preview = frmPrint::Loaded();
             ASSERT_TRUE(preview && preview->isVisible());
             t.click(preview->cmdButton[frmPrint::RtfExportButton]);
             t.click(preview->cmdButton[frmPrint::CloseButton]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = host.messageBox->prompts.size();
        QFile::remove(bin + QStringLiteral("/asked"));
        c.open();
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
