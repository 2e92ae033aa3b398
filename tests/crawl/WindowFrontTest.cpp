// Windows where the user looks, on a desktop with a window manager: a window a command opens comes in
// front and takes the focus whoever had it, a closed dialog gives the focus back to the window it was
// asked from, and windows open at a usable size inside the work area. Each case is a click on the
// real widgets of the program started in-process on a copy of the demonstration database; the cases
// are collected into one table and the test fails listing every case that went wrong.
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard2.h"
#include "crawl/CrawlProgram.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class WindowFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<crawl::Program>(QStringLiteral("Database/VurAvazeDevu.mdb"));
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(homeWindowNow());
    }
    void TearDown() override { program.reset(); }

    QMdiArea* mdi() const { return program->mdi(); }
    QMdiSubWindow* topWindow() const
    {
        const QList<QMdiSubWindow*> stack = mdi()->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.last();
    }
    static QString titleOf(const QWidget* w) { return w ? w->windowTitle() : QStringLiteral("(none)"); }

    // What keeps the child window `sub` from being where the user looks; empty when nothing does.
    QString frontFault(QMdiSubWindow* sub) const
    {
        QStringList faults;
        if (!sub->isVisible() || sub->isMinimized())
            faults << QStringLiteral("not shown");
        if (mdi()->activeSubWindow() != sub)
            faults << QStringLiteral("not the active window (active: \"%1\")").arg(titleOf(mdi()->activeSubWindow()));
        if (topWindow() != sub)
            faults << QStringLiteral("behind \"%1\"").arg(titleOf(topWindow()));
        if (QApplication::activeWindow() != &program->screen())
            faults << QStringLiteral("the main window is not the active window (active: \"%1\")").arg(titleOf(QApplication::activeWindow()));
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus != sub && !sub->isAncestorOf(focus)))
            faults << QStringLiteral("the focus is elsewhere (%1 in \"%2\")")
                          .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                                     : QStringLiteral("none"),
                               focus ? titleOf(focus->window()) : QString());
        const QRect area = mdi()->viewport()->rect();
        if (!sub->isMaximized()) {
            if (!area.contains(sub->geometry()))
                faults << QStringLiteral("reaches outside the area (%1,%2 %3x%4)")
                              .arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height());
            if (sub->width() < std::min(area.width(), sub->widget()->minimumSizeHint().width()) ||
                sub->height() < std::min(area.height(), sub->widget()->minimumSizeHint().height()))
                faults << QStringLiteral("smaller than its contents");
        }
        for (QMdiSubWindow* other : mdi()->subWindowList())
            if (other->isMinimized())
                faults << QStringLiteral("\"%1\" was minimised").arg(other->windowTitle());
        return faults.join(QStringLiteral("; "));
    }
    // Same for a window of its own (a sub-menu window, a helper window).
    static QString frontFault(QWidget* window)
    {
        if (!window->isVisible())
            return QStringLiteral("not shown");
        if (QApplication::activeWindow() != window)
            return QStringLiteral("not the active window (active: \"%1\")").arg(titleOf(QApplication::activeWindow()));
        return QString();
    }

    // The child windows shown now that were not shown before (a window kept hidden for reuse and shown
    // again counts as opened).
    QList<QMdiSubWindow*> newSubWindows(const QList<QMdiSubWindow*>& before) const
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (!before.contains(s) && s->isVisible())
                out << s;
        return out;
    }
    QList<QMdiSubWindow*> shownSubWindows() const
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (s->isVisible())
                out << s;
        return out;
    }
    static QList<QWidget*> ownWindows()
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu*>(w) && !w->inherits("QTipLabel") && !qobject_cast<MainScreen*>(w))
                out << w;
        return out;
    }

    // Runs `trigger` from the window `from` (made the active one first, as the user's click makes
    // it) and judges where the windows are afterwards: a window opened is in front and active; when
    // none opened, `from` still is. Adds a line to `table` for a fault.
    void judge(const QString& name, QMdiSubWindow* from, const std::function<void()>& trigger, QStringList& table)
    {
        if (from)
            mdi()->setActiveSubWindow(from);
        program->settle(50);
        const QList<QMdiSubWindow*> before = shownSubWindows();
        const QList<QWidget*> topsBefore = ownWindows();
        const qsizetype prompts = program->answerer.prompts.size();
        trigger();
        settleFocus();
        const QList<QMdiSubWindow*> opened = newSubWindows(before);
        QList<QWidget*> tops;
        for (QWidget* w : ownWindows())
            if (!topsBefore.contains(w))
                tops << w;
        QString fault;
        QString what;
        if (!tops.isEmpty()) {
            what = QStringLiteral("[window] ") + titleOf(tops.last());
            fault = frontFault(tops.last());
        } else if (!opened.isEmpty()) {
            what = opened.last()->windowTitle();
            fault = frontFault(opened.last());
        } else if (QMdiSubWindow* active = mdi()->activeSubWindow();
                   from && active && active != from && active->windowTitle().startsWith(QLatin1String("Specify Parameters"))) {
            // The parameter window is one window, reused: asked for again, it comes to the front.
            what = QStringLiteral("[shown again] ") + active->windowTitle();
            fault = frontFault(active);
        } else if (from) {
            what = QStringLiteral("(back to \"%1\" after %2 prompt(s))").arg(from->windowTitle()).arg(program->answerer.prompts.size() - prompts);
            fault = frontFault(from);
        }
        // The quick search button opens no window: it gives the typing to the bar in the main window.
        if (name.endsWith(QLatin1String("SwbQuickSearch"))) {
            const Clientbook::frmQuickSearch* bar = Clientbook::frmQuickSearch::Current();
            what = QStringLiteral("[quick search bar]");
            fault = bar && QApplication::activeWindow() == &program->screen() && QApplication::focusWidget() == bar->cmbName
                        ? QString()
                        : QStringLiteral("the bar's box does not have the focus");
        }
        cases << name + QStringLiteral(" -> ") + what;
        if (!fault.isEmpty())
            table << name + QStringLiteral(" -> ") + what + QStringLiteral(": ") + fault;
        closeSince(before, topsBefore);
    }
    // The program quiet, and the desktop done moving the focus: no wait window on the screen and some
    // window of the program active, for a while (a window may go on loading after it is shown).
    void settleFocus()
    {
        QElapsedTimer t;
        t.start();
        qint64 quietSince = -1;
        for (;;) {
            program->settle();
            bool waiting = !QApplication::activeWindow();
            for (QWidget* w : QApplication::topLevelWidgets())
                waiting = waiting || (w->objectName() == QLatin1String("frmWait") && w->isVisible());
            if (waiting)
                quietSince = -1;
            else if (quietSince < 0)
                quietSince = t.elapsed();
            if ((quietSince >= 0 && t.elapsed() - quietSince >= 300) || t.elapsed() > 5000)
                return;
        }
    }
    void closeSince(const QList<QMdiSubWindow*>& before, const QList<QWidget*>& topsBefore)
    {
        for (QWidget* w : ownWindows())
            if (!topsBefore.contains(w))
                w->close();
        for (QMdiSubWindow* s : newSubWindows(before))
            s->close();
        program->settle(100);
    }

    // The home screen as it stands (a command that opens another session makes it again).
    static Clientbook::frmSwitchboard* homeNow() { return Clientbook::frmSwitchboard::Current(); }
    static QMdiSubWindow* homeWindowNow() { return homeNow() ? qobject_cast<QMdiSubWindow*>(homeNow()->parentWidget()) : nullptr; }
    void clickDepartment(int d)
    {
        if (!homeNow())
            return;
        QTest::mouseClick(homeNow()->Picture[d], Qt::LeftButton);
        program->settle(50);
    }
    static QPushButton* homeButton(const QString& tag)
    {
        if (!homeNow())
            return nullptr;
        for (QPushButton* b : homeNow()->Command)
            if (b->isVisible() && b->property("Tag").toString() == tag)
                return b;
        return nullptr;
    }

    static Clientbook::frmSwitchboard2* subMenuWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<Clientbook::frmSwitchboard2*>(w); popup && popup->isVisible())
                return popup;
        return nullptr;
    }
    // Opens the window of the menu row `tag` from the main window's menus, as a user does.
    QMdiSubWindow* openFromMenu(const QString& tag)
    {
        MainScreen& screen = program->screen();
        for (QAction* top : screen.menuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* item : menu->actions())
                    if (item->property("Tag").toString() == tag && item->isVisible()) {
                        program->answerer.ownMenu = menu;
                        menu->popup(screen.mapToGlobal(screen.menuBar()->actionGeometry(top).bottomLeft()));
                        QTest::qWait(10);
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                        program->answerer.ownMenu = nullptr;
                        program->settle();
                        return mdi()->activeSubWindow();
                    }
        return nullptr;
    }
    static SSDBGridWidget* gridOf(QMdiSubWindow* sub)
    {
        return sub && sub->widget() ? sub->widget()->findChild<SSDBGridWidget*>() : nullptr;
    }
    static QPoint firstCell(SSDBGridWidget* g)
    {
        int col = 0;
        while (col < g->model()->columnCount() && g->isColumnHidden(col))
            ++col;
        return g->visualRect(g->model()->index(0, col)).center();
    }
    // The items of the right-click menu of the grid's first row.
    QStringList rightClickItems(SSDBGridWidget* g)
    {
        const qsizetype before = program->answerer.prompts.size();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, firstCell(g));
        program->answerer.menuChoice.clear();
        QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, firstCell(g));
        program->settle(100);
        for (qsizetype i = before; i < program->answerer.prompts.size(); ++i)
            if (program->answerer.prompts[i].kind == QLatin1String("menu"))
                return program->answerer.prompts[i].text.split(QStringLiteral(" | "), Qt::SkipEmptyParts);
        return {};
    }
    // The Window menu opened as the user opens it, its choices left to the answerer; nullptr when the
    // menu bar has none.
    QMenu* openWindowMenu()
    {
        QMenu* menu = nullptr;
        for (QAction* top : program->screen().menuBar()->actions())
            if (top->menu() && top->menu()->objectName() == QLatin1String("Menu_Window"))
                menu = top->menu();
        if (!menu)
            return nullptr;
        program->answerer.ownMenu = menu;
        menu->popup(program->screen().mapToGlobal(QPoint(0, 0)));
        QTest::qWait(10);
        return menu;
    }
    QAction* windowMenuItem(const QString& title)
    {
        for (QAction* top : program->screen().menuBar()->actions())
            if (top->menu() && top->menu()->objectName() == QLatin1String("Menu_Window"))
                for (QAction* a : top->menu()->actions())
                    if (a->isVisible() && a->isCheckable() && a->text().contains(title.trimmed()))
                        return a;
        return nullptr;
    }
    void report(const QStringList& faults)
    {
        std::fputs((cases.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<crawl::Program> program;
    QStringList cases;
};

// Every button of every department of the home screen: what it opens comes in front.
TEST_F(WindowFront, EveryHomeScreenButtonOpensItsWindowInFront)
{
    QStringList faults;
    for (int d = 1; d <= 9; ++d) {
        if (!homeNow() || !homeNow()->Picture[d]->isVisible())
            continue;
        clickDepartment(d);
        const QString dept = homeNow()->Label[d]->text();
        QStringList tags;
        for (QPushButton* b : homeNow()->Command)
            if (b->isVisible())
                tags << b->property("Tag").toString();
        for (const QString& tag : tags) {
            judge(dept + QStringLiteral(" > ") + tag, homeWindowNow(), [&] {
                clickDepartment(d);
                if (QPushButton* b = homeButton(tag))
                    QTest::mouseClick(b, Qt::LeftButton);
            }, faults);
        }
    }
    report(faults);
}

// Every button of the home screen's sub-menu windows: what it opens comes in front of the home screen.
TEST_F(WindowFront, EverySubMenuButtonOpensItsWindowInFront)
{
    QStringList faults;
    for (int d = 1; d <= 9; ++d) {
        if (!homeNow() || !homeNow()->Picture[d]->isVisible())
            continue;
        clickDepartment(d);
        QStringList tags;
        for (QPushButton* b : homeNow()->Command)
            if (b->isVisible())
                tags << b->property("Tag").toString();
        for (const QString& tag : tags) {
            const auto openSubMenu = [&] {
                clickDepartment(d);
                if (QPushButton* b = homeButton(tag))
                    QTest::mouseClick(b, Qt::LeftButton);
                program->settle();
                return subMenuWindow();
            };
            Clientbook::frmSwitchboard2* popup = openSubMenu();
            if (!popup)
                continue;
            QList<QPair<int, QString>> buttons;
            for (QPushButton* b : popup->Command)
                if (b->isVisible())
                    buttons << qMakePair(int(popup->Command.indexOf(b)), popup->lblCommand.value(popup->Command.indexOf(b))->text());
            popup->close();
            program->settle(50);
            for (const auto& button : buttons)
                judge(tag + QStringLiteral(" > ") + button.second, homeWindowNow(), [&] {
                    if (Clientbook::frmSwitchboard2* w = openSubMenu())
                        QTest::mouseClick(w->Command.value(button.first), Qt::LeftButton);
                }, faults);
        }
    }
    report(faults);
}

// Every row of the customer list's right-click menu: what it opens comes in front of the list, and
// after what it asks the list keeps the focus.
TEST_F(WindowFront, EveryRightClickRowOfTheCustomerListKeepsItsWindowInFront)
{
    QMdiSubWindow* list = openFromMenu(QStringLiteral("MnuCustList"));
    SSDBGridWidget* grid = gridOf(list);
    ASSERT_TRUE(grid);
    QStringList faults;
    const QStringList items = rightClickItems(grid);
    ASSERT_GT(items.size(), 5);
    for (const QString& item : items) {
        judge(QStringLiteral("Customers > right-click > ") + item, list, [&] {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, firstCell(grid));
            program->answerer.menuChoice = item;
            QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, firstCell(grid));
        }, faults);
    }
    report(faults);
}

// After a dialog closes the window it was asked from keeps the focus, and the first choice of the
// Window menu is carried out.
TEST_F(WindowFront, AfterADialogTheWindowMenuChoiceWorksTheFirstTime)
{
    QMdiSubWindow* customers = openFromMenu(QStringLiteral("MnuCustList"));
    QMdiSubWindow* contacts = openFromMenu(QStringLiteral("MnuContList"));
    ASSERT_TRUE(customers && contacts && customers != contacts);
    SSDBGridWidget* grid = gridOf(contacts);
    ASSERT_TRUE(grid);
    QStringList faults;
    // Dial without a modem port: a message box, answered OK.
    judge(QStringLiteral("Contacts > right-click > Dial"), contacts, [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, firstCell(grid));
        program->answerer.menuChoice = QStringLiteral("Dial");
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, firstCell(grid));
    }, faults);
    ASSERT_TRUE(program->answerer.prompts.size() >= 1);

    // The Window menu lists the open windows when it opens.
    QMenu* menu = openWindowMenu();
    ASSERT_TRUE(menu);
    QAction* item = windowMenuItem(customers->windowTitle());
    ASSERT_TRUE(item);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    program->answerer.ownMenu = nullptr;
    settleFocus();
    const QString fault = frontFault(customers);
    if (!fault.isEmpty())
        faults << QStringLiteral("Window > ") + customers->windowTitle() + QStringLiteral(": ") + fault;
    report(faults);
}

// Ticking the calendar's "To Do" box re-reads the day (a busy moment with its wait window): the
// calendar stays in front.
TEST_F(WindowFront, TheCalendarStaysInFrontWhenItsToDoBoxIsTicked)
{
    clickDepartment(1);
    QPushButton* calendar = homeButton(QStringLiteral("SwbCalendar"));
    ASSERT_TRUE(calendar);
    QTest::mouseClick(calendar, Qt::LeftButton);
    settleFocus();
    QMdiSubWindow* window = mdi()->activeSubWindow();
    ASSERT_TRUE(window && window->widget());
    QCheckBox* toDo = nullptr;
    for (QCheckBox* box : window->widget()->findChildren<QCheckBox*>())
        if (box->text().contains(QLatin1String("To Do")))
            toDo = box;
    ASSERT_TRUE(toDo);
    QStringList faults;
    for (int i = 0; i < 2; ++i)
        judge(QStringLiteral("Calendar > tick To Do"), window, [&] { QTest::mouseClick(toDo, Qt::LeftButton); }, faults);
    report(faults);
}

// A parameter window that has run its command goes, also from the Window menu.
TEST_F(WindowFront, AParameterWindowThatRanIsGoneFromTheWindowMenu)
{
    QMdiSubWindow* list = openFromMenu(QStringLiteral("MnuCustList"));
    SSDBGridWidget* grid = gridOf(list);
    ASSERT_TRUE(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, firstCell(grid));
    program->answerer.menuChoice = QStringLiteral("Add to lists...");
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, firstCell(grid));
    settleFocus();
    const QPointer<QMdiSubWindow> params = mdi()->activeSubWindow();
    ASSERT_TRUE(params && params->widget() && params->widget()->objectName() == QLatin1String("frmSpecifyParams"));
    const QString title = params->windowTitle();
    program->answerer.answers << crawl::Answer{QStringLiteral("^message\\|.*You are about to add"), [](QWidget* box, QString& answer) {
        QAbstractButton* ok = crawl::ModalAnswerer::button(box, {QStringLiteral("OK"), QStringLiteral("Yes")});
        if (!ok)
            return false;
        answer = QStringLiteral("OK");
        crawl::ModalAnswerer::click(ok);
        return true;
    }};
    // Next through the tabs, then Run, each time the user's next step.
    for (int i = 0; i < 6 && params && params->isVisible(); ++i) {
        QPushButton* ok = params->widget()->findChild<QPushButton*>(QStringLiteral("cmdOK"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        settleFocus();
    }
    EXPECT_FALSE(params) << "the parameter window closes after its run";
    // The Window menu lists what is open when it opens.
    QMenu* menu = openWindowMenu();
    ASSERT_TRUE(menu);
    QStringList listed;
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->isCheckable())
            listed << crawl::ModalAnswerer::plain(a->text());
    menu->close();
    program->answerer.ownMenu = nullptr;
    EXPECT_FALSE(listed.join(QLatin1Char('|')).contains(title)) << listed.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(frontFault(list).isEmpty()) << frontFault(list).toStdString();
}

}  // namespace
