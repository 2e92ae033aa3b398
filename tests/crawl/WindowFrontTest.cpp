// Windows where the user looks, on a desktop with a window manager: a window a command opens comes in
// front and takes the focus whoever had it, a closed dialog gives the focus back to the window it was
// asked from, and windows open at a usable size inside the work area. Each case is a click on the
// real widgets of the program started in-process on a copy of the demonstration database; the cases
// are collected into one table and the test fails listing every case that went wrong.
#include "crawl/CrawlProgram.h"
#include "platform/widgets/SSDBGridWidget.h"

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

    QList<QMdiSubWindow*> newSubWindows(const QList<QMdiSubWindow*>& before) const
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (!before.contains(s))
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
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        const QList<QWidget*> topsBefore = ownWindows();
        const qsizetype prompts = program->answerer.prompts.size();
        trigger();
        program->settle();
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
        } else if (from) {
            what = QStringLiteral("(back to \"%1\" after %2 prompt(s))").arg(from->windowTitle()).arg(program->answerer.prompts.size() - prompts);
            fault = frontFault(from);
        }
        cases << name + QStringLiteral(" -> ") + what;
        if (!fault.isEmpty())
            table << name + QStringLiteral(" -> ") + what + QStringLiteral(": ") + fault;
        closeSince(before, topsBefore);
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
    std::fputs((cases.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
