// Fixture of the generated detail window tests: the multi-tab details window's fixture (a copy of the
// demonstration database opened by the framework's session, the main window, the real enquiry and
// command roads, the refresh queue and a fresh profile database), with the generated windows closed
// after each test.
#pragma once

#include "detailtabs/Details2Fixture.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/views/KGUI_ResultsGenWindow.h"
#include "framework/views/frmResultsGen.h"

namespace genformtest {

class GenFormTest : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        frmResultsGen::setDialogRunner(nullptr);
        FrameworkState::instance().CurrentMenuItem.clear();
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto* w = qobject_cast<frmResultsGen*>(sub->widget()))
                    if (auto h = KGUI_Interface::instance().HandleFor(w))
                        rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        Details2Test::TearDown();
    }

    QList<frmResultsGen*> genWindows() const
    {
        QList<frmResultsGen*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<frmResultsGen*>(sub->widget()))
                out << w;
        return out;
    }

    // The window the enquiry road opens for the enquiry as if the menu row tagged menuItem ran it; the
    // error number in *error when it is refused.
    frmResultsGen* openGen(const QString& text, bool editable, const QString& menuItem, int* error = nullptr,
                           bool settleAfter = true)
    {
        const int before = int(genWindows().size());
        FrameworkState::instance().CurrentMenuItem = menuItem;
        try {
            KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry(text), !editable, QStringLiteral("Customer"),
                                                    QStringLiteral("frmResultsGen"));
        } catch (const rt::RuntimeError& e) {
            FrameworkState::instance().CurrentMenuItem.clear();
            if (error)
                *error = int(e.number());
            else
                ADD_FAILURE() << e.number() << " " << e.description().toStdString();
            return nullptr;
        }
        FrameworkState::instance().CurrentMenuItem.clear();
        if (settleAfter)
            settle();
        const QList<frmResultsGen*> windows = genWindows();
        if (windows.size() != before + 1)
            return nullptr;
        return windows.last();
    }
};

}  // namespace genformtest
