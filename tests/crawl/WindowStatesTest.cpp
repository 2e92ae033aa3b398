// Windows keep the state the user gave them, on a desktop with a window manager, driven with clicks on
// the real widgets of the program started in-process on a copy of the demonstration database:
// minimising the maximised window in front leaves the home screen maximised and another window
// active; commands that ask and answer (a password, a merge, a new field) leave every window as it
// was; auto tile lays every window out, none over another, and one at its usable size gives every
// list a few rows and the calendar's title its room; no wait window stays
// up behind a prompt that waits for the user; a tiled details window, plain or generated, too low for
// its fields scrolls them. Pictures of the screen go to /tmp/winstate-*.png.
#include "crawl/CrawlMenus.h"
#include "crawl/CrawlProgram.h"
#include "contacts/app/frmCalendar.h"
#include "contacts/app/frmSwitchboard2.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResultsGen.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/MdiWindowPlacement.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

QString rectText(const QRect& r) { return crawl::RectText(r); }
void screenPicture(const QString& name) { crawl::ScreenPicture(QStringLiteral("/tmp/winstate-") + name + QStringLiteral(".png")); }

class WindowStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<crawl::Program>(QStringLiteral("Database/VurAvazeDevu.mdb"));
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(homeWindow() && homeWindow()->isMaximized()) << "the program starts on the maximised home screen";
    }
    void TearDown() override { program.reset(); }

    QMdiArea* mdi() const { return program->mdi(); }
    static Clientbook::frmSwitchboard* home() { return Clientbook::frmSwitchboard::Current(); }
    static QMdiSubWindow* homeWindow() { return home() ? qobject_cast<QMdiSubWindow*>(home()->parentWidget()) : nullptr; }
    static QString titleOf(const QWidget* w) { return w ? w->windowTitle() : QStringLiteral("(none)"); }

    // Clicks the main menu's item whose menu row is `tag`, or whose name is `tag` (Window menu).
    void clickMenu(const QString& tag) { crawl::ClickMenuTagged(*program, tag); }
    // Clicks the home screen's button of the menu row `tag`, in whichever department holds it.
    void clickHomeButton(const QString& tag)
    {
        for (int d = 1; d <= 9; ++d)
            if (crawl::ClickHomeButtonIn(*program, d, tag))
                return;
        ADD_FAILURE() << "no home button " << tag.toStdString();
    }
    void clickSubMenuButton(const QString& tag) { crawl::ClickSubMenuButton(*program, tag); }
    // Clicks into a text box and types over what it holds.
    static void typeInto(QLineEdit* box, const QString& text) { crawl::TypeOver(box, text); }
    static void clickButton(QWidget* window, const QString& name)
    {
        QPushButton* b = window ? window->findChild<QPushButton*>(name) : nullptr;
        ASSERT_TRUE(b && b->isVisible()) << "no button " << name.toStdString() << " in " << titleOf(window).toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QMdiSubWindow* newest(const QList<QMdiSubWindow*>& before) const
    {
        QMdiSubWindow* found = nullptr;
        for (QMdiSubWindow* s : mdi()->subWindowList(QMdiArea::CreationOrder))
            if (!before.contains(s))
                found = s;
        return found;
    }
    QMdiSubWindow* openFromMenu(const QString& tag)
    {
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        clickMenu(tag);
        return newest(before);
    }
    // Double-clicks the first row of a list window: its record's details window opens.
    QMdiSubWindow* openFirstRow(QMdiSubWindow* list)
    {
        auto* grid = list && list->widget() ? list->widget()->findChild<SSDBGridWidget*>() : nullptr;
        if (!grid)
            return nullptr;
        int col = 0;
        while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
            ++col;
        mdi()->setActiveSubWindow(list);
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, col)).center());
        program->settle();
        return newest(before);
    }

    // Presses the minimise button of the maximised window in front: its buttons sit in the main
    // window's menu bar.
    void pressMinimise(QMdiSubWindow* sub)
    {
        QWidget* controls = nullptr;
        for (QWidget* w : program->screen().findChildren<QWidget*>())
            if (QByteArray(w->metaObject()->className()) == "QMdi::ControllerWidget" && w->isVisible())
                controls = w;
        ASSERT_TRUE(controls) << "no window buttons in the menu bar for " << titleOf(sub).toStdString();
        QStyleOptionComplex option;
        option.initFrom(controls);
        option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
        const QRect button = controls->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiMinButton, controls);
        QTest::mouseClick(controls, Qt::LeftButton, Qt::NoModifier, button.center());
        program->settle();
    }

    // Whether a control stands whole inside the visible part of a scrolled area; one about as high as
    // that part, or higher, fills it but for less than a step of the scroll bar's arrows.
    static bool inView(QScrollArea* area, QWidget* control)
    {
        QWidget* viewport = area->viewport();
        const int step = area->verticalScrollBar()->singleStep();
        const QRect r(control->mapTo(viewport, QPoint(0, 0)), control->size());
        const QRect seen = r.intersected(viewport->rect());
        const int high = viewport->height();
        return control->isVisibleTo(area) && high > 0 &&
               (seen == r || (r.height() > high - step && seen.height() >= std::min(r.height(), high) - step));
    }
    // Scrolls from the top with clicks on the scroll bar's down arrow until the control is in view.
    static bool scrollTo(QScrollArea* area, QWidget* control)
    {
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(0);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar);
        if (down.isEmpty())
            down = QRect(0, bar->height() - 4, bar->width(), 4);
        for (int click = 0; click < 400 && !inView(area, control) && bar->value() < bar->maximum(); ++click) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, down.center());
            QTest::qWait(10);
        }
        return inView(area, control);
    }
    // The program in a low window, its child windows tiled side by side (Tile Vertical).
    void tileInALowWindow()
    {
        const QRect screenArea = QGuiApplication::primaryScreen()->availableGeometry();
        program->screen().showNormal();
        program->screen().setGeometry(screenArea.x() + 20, screenArea.y() + 40, screenArea.width() - 40, 278);
        program->settle(800);
        clickMenu(QStringLiteral("Menu_Window_Tile_Ver"));
        program->settle(600);
    }

    // The state of every child window: maximised, minimised, or normal with its frame.
    QHash<QMdiSubWindow*, QString> states() const
    {
        QHash<QMdiSubWindow*, QString> out;
        for (QMdiSubWindow* sub : mdi()->subWindowList())
            out.insert(sub, !sub->isVisible() ? QStringLiteral("hidden")
                            : sub->isMinimized() ? QStringLiteral("minimised")
                            : sub->isMaximized() ? QStringLiteral("maximised")
                                                 : QStringLiteral("normal at ") + rectText(sub->geometry()));
        return out;
    }
    // The windows of `before` whose state changed, a line each, prefixed with the step.
    void judgeStates(const QString& step, const QHash<QMdiSubWindow*, QString>& before, QStringList& faults) const
    {
        const QHash<QMdiSubWindow*, QString> now = states();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (now.contains(it.key()) && now.value(it.key()) != it.value())
                faults << step + QStringLiteral(": \"%1\" was %2, is %3").arg(it.key()->windowTitle(), it.value(), now.value(it.key()));
        if (!homeWindow() || !homeWindow()->isMaximized() || homeWindow()->geometry() != mdi()->viewport()->rect())
            faults << step + QStringLiteral(": the home screen is not maximised in its place (%1)")
                                 .arg(homeWindow() ? rectText(homeWindow()->geometry()) : QStringLiteral("gone"));
    }
    // Closes the child windows and windows of their own opened since `before`.
    void closeSince(const QList<QMdiSubWindow*>& before, const QList<QWidget*>& topsBefore)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topsBefore.contains(w) && w->isVisible() && !qobject_cast<QMenu*>(w) && !qobject_cast<MainScreen*>(w))
                w->close();
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (!before.contains(s))
                s->close();
        program->settle();
    }

    std::unique_ptr<crawl::Program> program;
};

// Customers maximised: its minimise button left the home screen as a 330x160 window at the top left
// with no window active, and the next window opened came small and not maximised.
TEST_F(WindowStates, MinimisingTheMaximisedWindowKeepsTheHomeScreenMaximisedAndAnotherActive)
{
    QPointer<QMdiSubWindow> customers = openFromMenu(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers);
    ASSERT_TRUE(customers->isMaximized()) << "opened over the maximised home screen, the list is maximised";
    ASSERT_EQ(mdi()->activeSubWindow(), customers.data());
    pressMinimise(customers);
    screenPicture(QStringLiteral("after-minimise"));
    ASSERT_TRUE(customers);
    EXPECT_TRUE(customers->isMinimized());
    EXPECT_TRUE(homeWindow()->isMaximized()) << "the home screen is " << rectText(homeWindow()->geometry()).toStdString();
    EXPECT_EQ(homeWindow()->geometry(), mdi()->viewport()->rect());
    EXPECT_EQ(mdi()->activeSubWindow(), homeWindow()) << "active: " << titleOf(mdi()->activeSubWindow()).toStdString();

    // The next window comes maximised, as the window it is opened from.
    QMdiSubWindow* contacts = openFromMenu(QStringLiteral("MnuContList"));
    ASSERT_TRUE(contacts);
    EXPECT_TRUE(contacts->isMaximized()) << rectText(contacts->geometry()).toStdString();
    EXPECT_EQ(mdi()->activeSubWindow(), contacts);
    EXPECT_TRUE(homeWindow()->isMaximized());
    EXPECT_TRUE(customers->isMinimized());
}

// After "Set a user's password", Merge and Insert Field the child windows were cascaded and the home
// screen left at 285x145: the maximised windows had been restored behind the user's back whenever a
// box or dialog took the focus.
TEST_F(WindowStates, APasswordAMergeAndANewFieldLeaveEveryWindowAsItWas)
{
    // A maximised list over the maximised home screen, and one the user made a normal window.
    QMdiSubWindow* customers = openFromMenu(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers && customers->isMaximized());
    QMdiSubWindow* sales = openFromMenu(QStringLiteral("MnuSaleList"));
    ASSERT_TRUE(sales && sales->isMaximized());
    sales->showNormal();
    program->settle();
    ASSERT_FALSE(sales->isMaximized());
    QStringList faults;

    // Set-up > Set a user's password, for a user of the database: the user asked for in a prompt
    // window, then the password in an input box (cancelled).
    {
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO ZuRez_Users (UserId) VALUES ('ADA')"));
        const QHash<QMdiSubWindow*, QString> before = states();
        const QList<QMdiSubWindow*> subs = mdi()->subWindowList();
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        const qsizetype prompts = program->answerer.prompts.size();
        mdi()->setActiveSubWindow(homeWindow());
        clickHomeButton(QStringLiteral("SwbEnterPassword"));
        QMdiSubWindow* ask = newest(subs);
        auto* params = ask ? dynamic_cast<frmSpecifyParams*>(ask->widget()) : nullptr;
        ASSERT_TRUE(params) << "no prompt for the user";
        Edit_FixedClause* filter = nullptr;
        for (QWidget* w : params->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
                filter = f;
        ASSERT_TRUE(filter && filter->Txt(1));
        typeInto(filter->Txt(1), QStringLiteral("ADA"));
        QTest::mouseClick(params->cmdOK, Qt::LeftButton);
        program->settle();
        QStringList asked;
        for (qsizetype i = prompts; i < program->answerer.prompts.size(); ++i)
            asked << program->answerer.prompts[i].line();
        EXPECT_TRUE(asked.join(QLatin1Char('|')).contains(QStringLiteral("frmPassword"))) << "the password was not asked for: " << asked.join(QLatin1Char('|')).toStdString();
        closeSince(subs, tops);
        judgeStates(QStringLiteral("Set a user's password"), before, faults);
    }

    // The list of possible duplicates, its Merge button with no customer highlighted.
    {
        const QList<QMdiSubWindow*> subs = mdi()->subWindowList();
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("MnuListDuplContacts, (DuplField=\"City\")")));
        program->settle();
        QMdiSubWindow* duplicates = newest(subs);
        ASSERT_TRUE(duplicates && qobject_cast<frmResults*>(duplicates->widget()));
        const QHash<QMdiSubWindow*, QString> before = states();
        const QList<QMdiSubWindow*> withList = mdi()->subWindowList();
        clickButton(duplicates->widget(), QStringLiteral("RightClickMnuListDuplMerge"));
        program->settle();
        // No customer was highlighted: the prompt asks for them; the user cancels it.
        QMdiSubWindow* ask = newest(withList);
        if (ask && dynamic_cast<frmSpecifyParams*>(ask->widget()))
            clickButton(ask->widget(), QStringLiteral("cmdClose"));
        program->settle();
        screenPicture(QStringLiteral("after-merge"));
        closeSince(withList, QApplication::topLevelWidgets());
        judgeStates(QStringLiteral("Merge"), before, faults);
        closeSince(subs, tops);
    }

    // Set-up > Fields, its Insert button: the prompt for the field to insert after, closed.
    {
        const QList<QMdiSubWindow*> subs = mdi()->subWindowList();
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        ASSERT_TRUE(QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdExec"), QStringLiteral("SwbFields, (Entity=\"Customer\")")));
        program->settle();
        QMdiSubWindow* fields = newest(subs);
        ASSERT_TRUE(fields && qobject_cast<frmResults*>(fields->widget())) << titleOf(fields).toStdString();
        const QHash<QMdiSubWindow*, QString> before = states();
        const QList<QMdiSubWindow*> withList = mdi()->subWindowList();
        clickButton(fields->widget(), QStringLiteral("RightClickSwbFieldInsert"));
        program->settle();
        QMdiSubWindow* ask = newest(withList);
        if (ask && dynamic_cast<frmSpecifyParams*>(ask->widget()))
            clickButton(ask->widget(), QStringLiteral("cmdClose"));
        program->settle();
        closeSince(withList, QApplication::topLevelWidgets());
        judgeStates(QStringLiteral("Insert Field"), before, faults);
        closeSince(subs, tops);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Auto tile with seven windows made the calendar's list of the day a 75-pixel strip and put its title
// under its buttons, then laid windows over each other's: over the whole screen every window is tiled,
// inside the area and none over another, and each that gets its usable size shows every list a few
// rows high and the calendar's title clear of its buttons.
TEST_F(WindowStates, AutoTileWithSevenWindowsLaysThemOutNoneOverAnother)
{
    clickHomeButton(QStringLiteral("SwbCalendar"));
    QMdiSubWindow* calendar = nullptr;
    for (QMdiSubWindow* s : mdi()->subWindowList())
        if (qobject_cast<Clientbook::frmCalendar*>(s->widget()))
            calendar = s;
    ASSERT_TRUE(calendar) << "no calendar";
    QMdiSubWindow* customers = openFromMenu(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers);
    ASSERT_TRUE(openFirstRow(customers));
    ASSERT_TRUE(openFromMenu(QStringLiteral("MnuContList")));
    QMdiSubWindow* toDo = openFromMenu(QStringLiteral("MnuToDoList"));
    ASSERT_TRUE(toDo);
    ASSERT_TRUE(openFirstRow(toDo)) << "no communication";
    ASSERT_EQ(mdi()->subWindowList().size(), 7);

    program->screen().showMaximized();
    program->settle(300);
    clickMenu(QStringLiteral("Menu_Window_AutoTile"));
    program->settle(600);
    screenPicture(QStringLiteral("auto-tile-7"));
    QStringList faults;
    const QRect room = mdi()->viewport()->rect();
    const QList<QMdiSubWindow*> windows = mdi()->subWindowList();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized() || sub->isMinimized() || !room.contains(sub->geometry()))
            faults << QStringLiteral("\"%1\" not tiled inside the area: %2").arg(sub->windowTitle(), rectText(sub->geometry()));
        for (int j = i + 1; j < windows.size(); ++j)
            if (sub->geometry().intersects(windows[j]->geometry()))
                faults << QStringLiteral("\"%1\" lies over \"%2\"").arg(windows[j]->windowTitle(), sub->windowTitle());
        const QSize usable = MdiWindowPlacement::UsableSize(sub);
        if (sub->width() < usable.width() || sub->height() < usable.height())
            continue;
        for (SSDBGridWidget* grid : sub->widget()->findChildren<SSDBGridWidget*>()) {
            if (!grid->isVisibleTo(sub->widget()))
                continue;
            const int rows = (grid->viewport()->height()) / std::max(1, grid->verticalHeader()->defaultSectionSize());
            const int chars = grid->viewport()->width() / std::max(1, grid->fontMetrics().averageCharWidth());
            if (rows < 3 || chars < 20)
                faults << QStringLiteral("\"%1\": its list %2 shows %3 rows of %4 characters (%5)")
                              .arg(sub->windowTitle(), grid->objectName()).arg(rows).arg(chars).arg(rectText(grid->geometry()));
        }
        if (auto* cal = qobject_cast<Clientbook::frmCalendar*>(sub->widget());
            cal && cal->TitleLabel->geometry().intersects(cal->picButtonBar->geometry()))
            faults << QStringLiteral("the calendar's title %1 lies under its buttons %2")
                          .arg(rectText(cal->TitleLabel->geometry()), rectText(cal->picButtonBar->geometry()));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Tiled side by side in a low window: the communication window hid Salesperson,
// Recurrence and Communication Plan with no scroll bar, and a customer's window lost fields: a details
// window too low for its fields scrolls them, each is reached with the scroll bar or the Tab key, and a
// window that holds them all shows no scroll bar.
TEST_F(WindowStates, ATiledDetailsWindowTooLowForItsFieldsScrollsToEveryField)
{
    QMdiSubWindow* customers = openFromMenu(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(customers);
    QMdiSubWindow* customer = openFirstRow(customers);
    ASSERT_TRUE(customer && qobject_cast<frmDetails2*>(customer->widget())) << "no customer";
    QMdiSubWindow* toDo = openFromMenu(QStringLiteral("MnuToDoList"));
    ASSERT_TRUE(toDo);
    QMdiSubWindow* communication = openFirstRow(toDo);
    ASSERT_TRUE(communication && qobject_cast<frmDetails2*>(communication->widget())) << "no communication";
    ASSERT_EQ(mdi()->subWindowList().size(), 5);
    // The lists go: the home screen and the two details windows share the width.
    customers->close();
    toDo->close();
    program->settle(300);
    ASSERT_EQ(mdi()->subWindowList().size(), 3);

    // The program in a low window: side by side, the details windows are lower than their fields.
    tileInALowWindow();
    screenPicture(QStringLiteral("tile-side-by-side-5"));

    QStringList faults;
    for (QMdiSubWindow* sub : {customer, communication}) {
        auto* details = qobject_cast<frmDetails2*>(sub->widget());
        ASSERT_FALSE(sub->isMaximized() || sub->isMinimized());
        const QScrollBar* bar = details->fieldsArea()->verticalScrollBar();
        int hidden = 0;
        for (const QString& name : details->dataControlNames())
            if (QWidget* control = details->findChild<QWidget*>(name); control && !inView(details->fieldsArea(), control))
                ++hidden;
        if (hidden > 0 && !bar->isVisible())
            faults << QStringLiteral("\"%1\": %2 fields out of view and no scroll bar").arg(sub->windowTitle()).arg(hidden);
        for (const QString& name : details->dataControlNames()) {
            QWidget* control = details->findChild<QWidget*>(name);
            if (!control || !scrollTo(details->fieldsArea(), control))
                faults << QStringLiteral("\"%1\": %2 cannot be scrolled into view (%3 in a view %4 high, scrolled %5 of %6)")
                              .arg(sub->windowTitle(), name,
                                   control ? rectText(QRect(control->mapTo(details->fieldsArea()->viewport(), QPoint(0, 0)), control->size())) : QString())
                              .arg(details->fieldsArea()->viewport()->height())
                              .arg(bar->value())
                              .arg(bar->maximum());
        }
    }

    auto* details = qobject_cast<frmDetails2*>(communication->widget());
    QScrollBar* bar = details->fieldsArea()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible()) << "the communication window at " << rectText(communication->geometry()).toStdString();
    for (const char* name : {"Salesperson", "Recurrence", "Com_Plan"})
        EXPECT_TRUE(details->findChild<QWidget*>(QLatin1String(name))) << name;
    mdi()->setActiveSubWindow(communication);
    program->settle(100);
    if (QWidget* plan = details->findChild<QWidget*>(QStringLiteral("Com_Plan")); plan && scrollTo(details->fieldsArea(), plan))
        screenPicture(QStringLiteral("tile-side-by-side-5-scrolled"));

    // The keyboard: from the first field Tab goes on through the fields in their order (past those that
    // take no focus), each scrolled into view, down to the last.
    bar->setValue(0);
    mdi()->setActiveSubWindow(communication);
    const QStringList names = details->dataControlNames();
    ASSERT_GE(names.size(), 3);
    const auto fieldOf = [&](QWidget* focus) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (QWidget* control = details->findChild<QWidget*>(names[i]); focus && control && (focus == control || control->isAncestorOf(focus)))
                return i;
        return qsizetype(-1);
    };
    QWidget* first = details->findChild<QWidget*>(names.first());
    ASSERT_TRUE(first && inView(details->fieldsArea(), first));
    first->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    QStringList reached;
    for (qsizetype at = fieldOf(QApplication::focusWidget()); at >= 0 && at < names.size() - 1;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(30);
        const qsizetype next = fieldOf(QApplication::focusWidget());
        if (next <= at) {
            faults << QStringLiteral("Tab after %1 went to %2").arg(names[at], QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"));
            break;
        }
        at = next;
        reached << names[at];
        if (!inView(details->fieldsArea(), details->findChild<QWidget*>(names[at])))
            faults << QStringLiteral("%1 has the focus out of view").arg(names[at]);
    }
    for (const char* name : {"Salesperson", "Recurrence", "Com_Plan"})
        if (!reached.contains(QLatin1String(name)))
            faults << QStringLiteral("Tab never reached %1: %2").arg(QLatin1String(name), reached.join(QStringLiteral(", ")));

    // Over the whole screen, tiled again, the communication window holds every field: no scroll bar.
    program->screen().showMaximized();
    program->settle(300);
    clickMenu(QStringLiteral("Menu_Window_Tile_Ver"));
    program->settle(600);
    screenPicture(QStringLiteral("tile-side-by-side-5-maximised"));
    EXPECT_FALSE(bar->isVisible()) << "the communication window at " << rectText(communication->geometry()).toStdString();
    for (const QString& name : names)
        if (QWidget* control = details->findChild<QWidget*>(name); control && !inView(details->fieldsArea(), control))
            faults << QStringLiteral("on the whole screen: %1 out of view").arg(name);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The Customer Overview, a generated window of several pages, stretched the field that overflowed its
// common area and hid the rest: in a low tile the page scrolls, each of its fields is reached with the
// scroll bar or by taking the focus, and at full size it shows no scroll bar.
TEST_F(WindowStates, ATiledGeneratedWindowTooLowForItsFieldsScrollsToEveryField)
{
    QMdiSubWindow* customers = openFromMenu(QStringLiteral("MnuCustList"));
    auto* grid = customers && customers->widget() ? customers->widget()->findChild<SSDBGridWidget*>() : nullptr;
    ASSERT_TRUE(grid);
    // The first customer's right-click menu, answered "Customer Overview".
    static QStringList offered;
    KGUI_PopupMenu::setPopper([](const QStringList& captions) {
        offered = captions;
        for (int i = 0; i < captions.size(); ++i)
            if (QString(captions[i]).remove(QLatin1Char('&')) == QLatin1String("Customer Overview"))
                return i;
        return -1;
    });
    struct PopperReset {
        ~PopperReset() { KGUI_PopupMenu::setPopper({}); }
    } popperReset;
    int col = 0;
    while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
        ++col;
    mdi()->setActiveSubWindow(customers);
    const QList<QMdiSubWindow*> before = mdi()->subWindowList();
    const QPoint at = grid->visualRect(grid->model()->index(0, col)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    program->settle();
    // The row clicked is marked, so the overview opens on its customer at once, without asking.
    QMdiSubWindow* overview = newest(before);
    ASSERT_FALSE(overview && dynamic_cast<frmSpecifyParams*>(overview->widget()))
        << "a prompt for the customer clicked in " << offered.join(QStringLiteral(", ")).toStdString();
    auto* gen = overview ? qobject_cast<frmResultsGen*>(overview->widget()) : nullptr;
    ASSERT_TRUE(gen) << "no Customer Overview; opened " << titleOf(overview ? overview->widget() : nullptr).toStdString();
    program->settle(300);

    // The common area's fields: the data controls in its scrolled area, inside its container.
    QScrollArea* area = gen->fieldsArea(1);
    QWidget* container = gen->control(QStringLiteral("PictureBox_Container_1"));
    ASSERT_TRUE(area && container && container->isAncestorOf(area));
    QList<QWidget*> fields;
    for (QWidget* w : area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(w) && !w->objectName().isEmpty())
            fields << w;
    ASSERT_GE(fields.size(), 4);
    for (QWidget* w : fields)
        EXPECT_TRUE(gen->control(w->objectName()) == w && gen->control(QStringLiteral("lbl_") + w->objectName())) << w->objectName().toStdString();

    tileInALowWindow();
    screenPicture(QStringLiteral("gen-tile-side-by-side"));
    ASSERT_FALSE(overview->isMaximized() || overview->isMinimized());
    QScrollBar* bar = area->verticalScrollBar();
    QStringList faults;
    int hidden = 0;
    for (QWidget* w : fields)
        if (!inView(area, w))
            ++hidden;
    EXPECT_GT(hidden, 0) << "the overview at " << rectText(overview->geometry()).toStdString() << " holds every field";
    EXPECT_TRUE(bar->isVisible()) << "the overview at " << rectText(overview->geometry()).toStdString();
    for (QWidget* w : fields)
        if (!scrollTo(area, w))
            faults << QStringLiteral("%1 cannot be scrolled into view (%2 in a view %3 high, scrolled %4 of %5)")
                          .arg(w->objectName(), rectText(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size())))
                          .arg(area->viewport()->height())
                          .arg(bar->value())
                          .arg(bar->maximum());
    if (scrollTo(area, fields.last()))
        screenPicture(QStringLiteral("gen-tile-side-by-side-scrolled"));

    // A field that takes the focus comes into view: from the top, the last one that takes it.
    bar->setValue(0);
    mdi()->setActiveSubWindow(overview);
    program->settle(100);
    QWidget* last = nullptr;
    for (QWidget* w : fields)
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    ASSERT_TRUE(last);
    fields.first()->setFocus(Qt::MouseFocusReason);
    QTest::qWait(50);
    bar->setValue(0);
    ASSERT_FALSE(inView(area, last)) << last->objectName().toStdString();
    last->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    EXPECT_TRUE(inView(area, last)) << last->objectName().toStdString() << " took the focus out of view; the focus is on "
                                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                                    << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "")
                                    << ", active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                                    << " at " << rectText(QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())).toStdString()
                                    << " in a view " << area->viewport()->height() << " high, scrolled " << bar->value() << " of " << bar->maximum();

    // At full size the page holds every field: no scroll bar.
    program->screen().showMaximized();
    program->settle(300);
    overview->showMaximized();
    program->settle(600);
    screenPicture(QStringLiteral("gen-maximised"));
    EXPECT_FALSE(bar->isVisible()) << "the overview at " << rectText(overview->geometry()).toStdString();
    for (QWidget* w : fields)
        if (!inView(area, w))
            faults << QStringLiteral("at full size: %1 out of view").arg(w->objectName());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The "Please wait ... Executing" window stayed up behind the tax rate's input box while the box
// waited for the user.
TEST_F(WindowStates, NoWaitWindowStaysUpBehindAPrompt)
{
    const struct {
        const char* button;  // a home-screen button
        const char* prompt;  // the prompt it asks: kind|title|text
    } cases[] = {
        {"SwbTaxRate", "^input\\|"},
        {"SwbEnterPassword", "^message\\|.*no users"},
    };
    QStringList faults;
    for (const auto& c : cases) {
        bool asked = false;
        QStringList waitingBehind;
        program->answerer.answers.clear();
        program->answerer.answers << crawl::Answer{QString::fromLatin1(c.prompt), [&](QWidget*, QString&) {
                                                       asked = true;
                                                       QTest::qWait(200);
                                                       for (QWidget* w : QApplication::topLevelWidgets())
                                                           if (w->objectName() == QLatin1String("frmWait") && w->isVisible())
                                                               waitingBehind << w->windowTitle();
                                                       if (!waitingBehind.isEmpty())
                                                           screenPicture(QStringLiteral("wait-behind-") + QString::fromLatin1(c.button));
                                                       return false;
                                                   }};
        mdi()->setActiveSubWindow(homeWindow());
        clickHomeButton(QString::fromLatin1(c.button));
        program->answerer.answers.clear();
        if (!asked)
            faults << QString::fromLatin1(c.button) + QStringLiteral(": the prompt was not asked");
        if (!waitingBehind.isEmpty())
            faults << QString::fromLatin1(c.button) + QStringLiteral(": a wait window \"%1\" is up behind the prompt").arg(waitingBehind.join(QStringLiteral(", ")));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
