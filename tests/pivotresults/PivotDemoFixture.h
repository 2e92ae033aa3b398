#pragma once

// The pivot windows of the main screen on a copy of the demonstration database: listed, closed, and
// their graph menus unloaded after each test.
#include "detailtabs/Details2Fixture.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmResults2.h"
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace pivottest {

class PivotDemoFixture : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        closeAll();
        frmPivotGraphMenus::unload();
        Details2Test::TearDown();
    }
    QList<frmResults2*> pivotWindows() const
    {
        QList<frmResults2*> out;
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto* w = qobject_cast<frmResults2*>(sub->widget()))
                    out << w;
        return out;
    }
    // The pivot window that a report's menu row opens, made the active window. The main window's size
    // decides the size of a new pivot window.
    frmResults2* openPivot(const char* menuRow)
    {
        screen->resize(1100, 750);
        settle();
        EXPECT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QString::fromLatin1(menuRow)));
        settle();
        frmResults2* form = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<frmResults2*>(sub->widget())) {
                form = w;
                screen->mdiArea()->setActiveSubWindow(sub);
            }
        return form;
    }
    // Closes the pivot windows and lets their closing settle.
    void closeAll()
    {
        if (!screen || !screen->mdiArea())
            return;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (qobject_cast<frmResults2*>(sub->widget()))
                sub->close();
        settle();
    }
};

}  // namespace pivottest
