// The desktop's own opener (xdg-open) as the program runs it, played by a stand-in on the PATH that
// notes what it was asked to open and answers as xdg-utils does, and the ways the program opens a
// file through it.
#pragma once

#include "journeys/JourneyFixture.h"

#include "contacts/app/frmCalendar.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"
#include "platform/widgets/QtHostServices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>

namespace journeys {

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
        // Openers still running their program (a stand-in that stays) end with the journey.
        for (QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        KGUI_ListExchange::setExportFolder(QString());
        qputenv("PATH", savedPath);
        JourneyFixture::TearDown();
    }

    // The stand-in opener: notes what it was asked to open, runs `first` (a program it runs in the
    // foreground, as on a bare window manager), then ends with the status.
    void openerExits(int status, const QByteArray& first = {})
    {
        QFile f(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"${0%/*}/asked\"\n");
        if (!first.isEmpty())
            f.write(first + "\n");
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

    // The help pages as the program's folder holds them, then the program on the demonstration
    // database, its clock on the busiest day of the calendar.
    void startWithHelpPages()
    {
        const QDir help(shipped(QStringLiteral("help/Clientbook")));
        QDir().mkpath(program + QStringLiteral("/help/Clientbook"));
        for (const QString& page : help.entryList(QDir::Files))
            QFile::copy(help.filePath(page), program + QStringLiteral("/help/Clientbook/") + page);
        startOnDemo();
        const rt::Variant busiest = scalar("SELECT SDate FROM Communication GROUP BY SDate ORDER BY COUNT(*) DESC, SDate");
        ASSERT_FALSE(busiest.isNull());
        host.clock->current = rt::DateValue{busiest.toDate().serial + 0.4};
    }

    // The ways the program opens a file on the desktop: the help page (F1), the Excel files of a list,
    // a pivot table and the calendar, a document of the print preview. Each case readies the window
    // (prepare), asks for the file as the user does (open), and closes what it left open (after).
    struct OpenCase {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> open;
        std::function<void()> after;
    };
    QList<OpenCase> fileOpenings()
    {
        DesktopOpenJourney* t = this;
        const auto clickOn = [t](auto findWindow) {
            return [t, findWindow] {
                QWidget* window = findWindow();
                ASSERT_TRUE(window) << t->windowTitles().join(" | ").toStdString();
                QAbstractButton* excel = button(window, "cmdToExcel");
                ASSERT_TRUE(excel);
                t->click(excel);
            };
        };
        return {
            {"help page",
             [t] {
                 t->screen->activateWindow();
                 (void)QTest::qWaitForWindowActive(t->screen.get());
             },
             [t] { QTest::keyClick(t->screen.get(), Qt::Key_F1); },
             {}},
            {"list Excel", [t] { t->choose(QStringLiteral("Customers")); }, clickOn([t] { return t->newest<frmResults>(); }), {}},
            {"pivot Excel", [t] { t->choose(QStringLiteral("Average Sale by Salesperson and Date")); },
             clickOn([t] { return t->newest<frmResults2>(); }), {}},
            {"calendar Excel",
             [t] {
                 QPushButton* open = t->homeButton(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
                 ASSERT_TRUE(open);
                 t->click(open);
                 t->settle(300);
             },
             clickOn([t] { return t->newest<Clientbook::frmCalendar>(); }), {}},
            {"document of the print preview",
             [t] {
                 t->choose(QStringLiteral("Customers"));
                 t->settle(300);
                 QMenu* file = t->screen->menuNamed(QStringLiteral("Menu_File"));
                 ASSERT_TRUE(file);
                 emit file->aboutToShow();
                 QAction* previewRow = nullptr;
                 for (QAction* a : file->actions())
                     if (a->objectName() == QLatin1String("cmdPrintPreview"))
                         previewRow = a;
                 ASSERT_TRUE(previewRow);
                 previewRow->trigger();
                 t->settle(100);
                 frmPrint* preview = frmPrint::Loaded();
                 ASSERT_TRUE(preview && preview->isVisible());
             },
             [t] {
                 frmPrint* preview = frmPrint::Loaded();
                 ASSERT_TRUE(preview);
                 t->click(preview->cmdButton[frmPrint::RtfExportButton]);
             },
             [t] {
                 if (frmPrint* preview = frmPrint::Loaded())
                     t->click(preview->cmdButton[frmPrint::CloseButton]);
             }},
        };
    }

    QString bin;
    QString exports;
    QByteArray savedPath;
};

}  // namespace journeys
