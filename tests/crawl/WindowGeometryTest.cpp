// Where windows are and how large, on a desktop with a window manager, driven with clicks on the real
// widgets of the program started in-process on a copy of a shipped database: child windows open
// maximised or at a usable size with their frame inside the area and keep that after others come and
// go; the first list window is laid out at its real size; tiling lays every window inside the area
// and none over another, keeping the home screen's rows apart; helper windows stay inside the screen and clear of what they explain; the
// quick search bar lies in the main window's tool bar area; prompt tabs carry their captions and their
// fields stay drawn under a message box; a file the desktop cannot open is named to the user.
// Pictures of the screen go to /tmp/geometry-*.png.
#include "crawl/CrawlMenus.h"
#include "crawl/CrawlProgram.h"
#include "support/QStringPrinter.h"
#include "contacts/app/frmNewDBDone.h"
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard2.h"
#include "contacts/app/frmTips2.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/MdiWindowPlacement.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/WrapTabStrip.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString rectText(const QRect& r) { return crawl::RectText(r); }
void screenPicture(const QString& name) { crawl::ScreenPicture(QStringLiteral("/tmp/geometry-") + name + QStringLiteral(".png")); }

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class WindowGeometry : public ::testing::Test {
protected:
    void start(const QString& shipped)
    {
        program = std::make_unique<crawl::Program>(shipped);
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(home());
    }
    void SetUp() override { start(QStringLiteral("Database/VurAvazeDevu.mdb")); }
    void TearDown() override { program.reset(); }

    static Clientbook::frmSwitchboard* home() { return Clientbook::frmSwitchboard::Current(); }
    QMdiArea* mdi() const { return program->mdi(); }
    QRect area() const { return mdi()->viewport()->rect(); }

    // Clicks the main menu's item whose menu row is `tag`, or whose name is `tag` (Window menu).
    void clickMenu(const QString& tag) { crawl::ClickMenuTagged(*program, tag); }
    void clickHomeButton(int department, const QString& tag)
    {
        if (!crawl::ClickHomeButtonIn(*program, department, tag))
            ADD_FAILURE() << "no home button " << tag.toStdString();
    }
    // Clicks the button of the home screen's sub-menu window that runs the menu row `tag`.
    void clickSubMenuButton(const QString& tag) { crawl::ClickSubMenuButton(*program, tag); }
    // Clicks into a text box and types over what it holds.
    static void typeInto(QLineEdit* box, const QString& text) { crawl::TypeOver(box, text); }
    QString promptsSince(qsizetype from) const
    {
        QStringList out;
        for (qsizetype i = from; i < program->answerer.prompts.size(); ++i)
            out << program->answerer.prompts[i].line();
        return out.join(QStringLiteral(" | "));
    }
    static QPushButton* buttonOf(QWidget* window, const QString& caption)
    {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisible() && crawl::ModalAnswerer::plain(b->text()).trimmed() == caption)
                return b;
        return nullptr;
    }
    // Double-clicks the first row of a list window: its record's details window opens.
    void openFirstRow(QMdiSubWindow* list)
    {
        auto* grid = list && list->widget() ? list->widget()->findChild<SSDBGridWidget*>() : nullptr;
        ASSERT_TRUE(grid);
        int col = 0;
        while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
            ++col;
        mdi()->setActiveSubWindow(list);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(0, col)).center());
        program->settle();
    }
    QMdiSubWindow* newest(const QList<QMdiSubWindow*>& before) const
    {
        for (QMdiSubWindow* s : mdi()->subWindowList(QMdiArea::CreationOrder))
            if (!before.contains(s))
                return s;
        return nullptr;
    }
    // The prompt window opened since `before` and its first text box that shows.
    struct Prompt {
        QMdiSubWindow* sub = nullptr;
        frmSpecifyParams* ask = nullptr;
        QLineEdit* first = nullptr;
    };
    Prompt newPrompt(const QList<QMdiSubWindow*>& before) const
    {
        Prompt p;
        p.sub = newest(before);
        p.ask = p.sub ? dynamic_cast<frmSpecifyParams*>(p.sub->widget()) : nullptr;
        if (p.ask)
            for (QLineEdit* e : p.ask->findChildren<QLineEdit*>())
                if (e->isVisible() && !p.first)
                    p.first = e;
        return p;
    }
    // The report editor's prompt from the home screen, with `name` typed into its report box.
    Prompt editReportPrompt(const QString& name)
    {
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        clickHomeButton(4, QStringLiteral("SwbReportEdit"));
        const Prompt prompt = newPrompt(before);
        if (prompt.first)
            typeInto(prompt.first, name);
        return prompt;
    }

    // What keeps a child window from being usable where it is; empty when nothing does.
    QString sizeFault(QMdiSubWindow* sub) const
    {
        QStringList faults;
        QWidget* form = sub->widget();
        if (sub->isMinimized() || !sub->isVisible())
            faults << QStringLiteral("not shown");
        else if (sub->isMaximized()) {
            // The form fills the maximised frame.
            if (form && (form->width() < area().width() - 12 || form->height() < area().height() - 12))
                faults << QStringLiteral("a %1x%2 form inside the maximised frame").arg(form->width()).arg(form->height());
        } else {
            if (!area().contains(sub->geometry()))
                faults << QStringLiteral("its frame %1 reaches outside the area %2").arg(rectText(sub->geometry()), rectText(area()));
            // A tiled window has its share of the area, which may be less (the tiling test judges tiles).
            const QSize least = MdiWindowPlacement::UsableSize(sub).boundedTo(area().size());
            if (!MdiWindowPlacement::IsTiled(sub) && (sub->width() < least.width() || sub->height() < least.height()))
                faults << QStringLiteral("%1x%2, below its usable %3x%4").arg(sub->width()).arg(sub->height()).arg(least.width()).arg(least.height());
        }
        // A list window's button bar lies inside the window: no button cut at its left edge.
        if (auto* list = qobject_cast<frmResults*>(form); list && sub->isVisible() && !sub->isMinimized() && !MdiWindowPlacement::IsTiled(sub))
            for (QPushButton* b : list->picButtonBar->findChildren<QPushButton*>())
                if (b->isVisible() && !list->rect().contains(QRect(b->mapTo(list, QPoint(0, 0)), b->size())))
                    faults << QStringLiteral("its button %1 is cut at %2").arg(b->text(), rectText(QRect(b->mapTo(list, QPoint(0, 0)), b->size())));
        return faults.join(QStringLiteral("; "));
    }
    // Every child window judged; a line per fault, prefixed with the step.
    void judgeAll(const QString& step, QStringList& faults) const
    {
        for (QMdiSubWindow* sub : mdi()->subWindowList()) {
            const QString fault = sizeFault(sub);
            if (!fault.isEmpty())
                faults << step + QStringLiteral(": \"") + sub->windowTitle() + QStringLiteral("\" ") + fault;
        }
    }

    // The data controls of a details window that the user can type into: shown, inside the window
    // and wide enough for a few characters.
    static int usableInputs(frmDetails2* details)
    {
        int n = 0;
        for (QLineEdit* edit : details->findChildren<QLineEdit*>()) {
            const QRect r(edit->mapTo(details, QPoint(0, 0)), edit->size());
            if (edit->isVisibleTo(details) && details->rect().contains(r) && edit->width() >= 40)
                ++n;
        }
        return n;
    }
    // Pairs of the home screen's buttons and captions that lie over each other.
    static QStringList overlappingRows()
    {
        QStringList out;
        QList<QWidget*> parts;
        for (QPushButton* b : home()->Command)
            if (b->isVisible())
                parts << b;
        for (QLabel* l : home()->lblCommand)
            if (l->isVisible())
                parts << l;
        for (int i = 0; i < parts.size(); ++i)
            for (int j = i + 1; j < parts.size(); ++j)
                if (parts[i]->geometry().intersects(parts[j]->geometry()) && qobject_cast<QLabel*>(parts[i]) == qobject_cast<QLabel*>(parts[j]))
                    out << rectText(parts[i]->geometry()) + QStringLiteral(" / ") + rectText(parts[j]->geometry());
        return out;
    }

    std::unique_ptr<crawl::Program> program;
};

// Lists opened over the maximised home screen kept a size of their own inside the maximised frame,
// or came back as bare title bars when another window was shown; a window opened after a cascade
// reached out of the area.
TEST_F(WindowGeometry, WindowsOpenMaximisedOrAtAUsableSizeInsideTheArea)
{
    const struct {
        const char* step;
        const char* menu;  // a menu row, or a Window menu item
        bool details;      // then the first row of the newest list is opened
    } cases[] = {
        {"Maintain > Contact Lists (the first list)", "MnuLists", false},
        {"Operations > Sales", "MnuSaleList", false},
        {"Operations > Contacts", "MnuContList", false},
        {"Tools > Job List", "MnuJobs", false},
        {"a customer's details", "MnuCustList", true},
        {"Window > Cascade", "Menu_Window_Cascade", false},
        {"To Do after the cascade", "MnuToDoList", false},
        {"Window > Tile Horizontal", "Menu_Window_Tile_Hor", false},
        {"Contacts after the tiling", "MnuContList", false},
    };
    QStringList faults;
    for (const auto& c : cases) {
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        clickMenu(QString::fromLatin1(c.menu));
        if (c.details)
            openFirstRow(newest(before));
        judgeAll(QString::fromLatin1(c.step), faults);
        if (QLatin1String(c.menu) == QLatin1String("MnuLists")) {
            mdi()->setActiveSubWindow(newest(before));
            screenPicture(QStringLiteral("first-list"));
        }
    }
    screenPicture(QStringLiteral("after-cascade-and-tiling"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Tiling lays every window inside the area and none over another, in the small main window and in a
// maximised one, where there is room for it too: Tile Vertical with seven windows left strips too
// narrow for a details window's input boxes; Tile Horizontal with five drew the home screen's rows
// over each other.
TEST_F(WindowGeometry, TilingLaysEveryWindowInsideTheAreaNoneOverAnother)
{
    for (const char* list : {"MnuCustList", "MnuContList", "MnuSaleList"}) {
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        clickMenu(QString::fromLatin1(list));
        openFirstRow(newest(before));
    }
    ASSERT_EQ(mdi()->subWindowList().size(), 7);
    QStringList faults;
    // What keeps the tiled windows from being seen whole: a frame outside the area or over another.
    const auto judgeTiles = [&](const QString& step) {
        const QList<QMdiSubWindow*> windows = mdi()->subWindowList();
        for (int i = 0; i < windows.size(); ++i) {
            if (windows[i]->isMaximized() || windows[i]->isMinimized() || !area().contains(windows[i]->geometry()))
                faults << step + QStringLiteral(": \"%1\" is not inside the area: %2").arg(windows[i]->windowTitle(), rectText(windows[i]->geometry()));
            for (int j = i + 1; j < windows.size(); ++j)
                if (windows[i]->geometry().intersects(windows[j]->geometry()))
                    faults << step + QStringLiteral(": \"%1\" lies over \"%2\"").arg(windows[j]->windowTitle(), windows[i]->windowTitle());
        }
    };

    clickMenu(QStringLiteral("Menu_Window_Tile_Ver"));
    screenPicture(QStringLiteral("tile-vertical-7-small"));
    judgeTiles(QStringLiteral("Tile Vertical, small"));

    // The main window maximised: room for a details window's boxes in its tile.
    program->screen().showMaximized();
    program->settle(300);
    clickMenu(QStringLiteral("Menu_Window_Tile_Ver"));
    screenPicture(QStringLiteral("tile-vertical-7"));
    judgeTiles(QStringLiteral("Tile Vertical"));
    for (QMdiSubWindow* sub : mdi()->subWindowList())
        if (auto* details = qobject_cast<frmDetails2*>(sub->widget()); details && usableInputs(details) < 3)
            faults << QStringLiteral("Tile Vertical: \"%1\" shows %2 input boxes").arg(sub->windowTitle()).arg(usableInputs(details));
    if (!overlappingRows().isEmpty())
        faults << QStringLiteral("Tile Vertical: the home screen's rows overlap: ") + overlappingRows().join(QStringLiteral(", "));

    // Five windows one above the other: the home screen's rows stay apart (its page scrolls).
    for (QMdiSubWindow* sub : mdi()->subWindowList(QMdiArea::CreationOrder).mid(5))
        sub->close();
    program->settle();
    ASSERT_EQ(mdi()->subWindowList().size(), 5);
    clickMenu(QStringLiteral("Menu_Window_Tile_Hor"));
    screenPicture(QStringLiteral("tile-horizontal-5"));
    judgeTiles(QStringLiteral("Tile Horizontal"));
    if (!overlappingRows().isEmpty())
        faults << QStringLiteral("Tile Horizontal: the home screen's rows overlap: ") + overlappingRows().join(QStringLiteral(", "));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The home screen of each department after its first button: pictures to look at.
TEST_F(WindowGeometry, HomeScreenAfterEachDepartmentsFirstButton)
{
    QStringList faults;
    for (int d = 1; d <= 9; ++d) {
        if (!home() || !home()->Picture[d]->isVisible())
            continue;
        QTest::mouseClick(home()->Picture[d], Qt::LeftButton);
        program->settle(50);
        const QString department = home()->Label[d]->text();
        QString first;
        for (QPushButton* b : home()->Command)
            if (b->isVisible()) {
                first = b->property("Tag").toString();
                break;
            }
        if (first.isEmpty())
            continue;
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        QList<QWidget*> topsBefore = QApplication::topLevelWidgets();
        clickHomeButton(d, first);
        judgeAll(department + QStringLiteral(" > ") + first, faults);
        // The picture with the window the button opened in front, as the user looks at it.
        if (QMdiSubWindow* opened = newest(before))
            mdi()->setActiveSubWindow(opened);
        screenPicture(QStringLiteral("home-") + department.toLower().remove(QLatin1Char(' ')));
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (!before.contains(s))
                s->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topsBefore.contains(w) && w->isVisible() && !qobject_cast<QMenu*>(w))
                w->close();
        program->settle();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The quick search bar floated over the main window's title and a child window's buttons, its
// letters 10 pixels apart; its button now gives the focus to the bar's text box.
TEST_F(WindowGeometry, TheQuickSearchBarLiesInTheMainWindowsToolBarArea)
{
    clickHomeButton(1, QStringLiteral("SwbQuickSearch"));
    Clientbook::frmQuickSearch* bar = Clientbook::frmQuickSearch::Current();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->ToolBar());
    EXPECT_FALSE(bar->isWindow());
    // Asked for, the bar takes the typing: the main window is the active one, its text box has the focus.
    EXPECT_EQ(QApplication::activeWindow(), &program->screen());
    EXPECT_EQ(QApplication::focusWidget(), bar->cmbName)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() + std::string(" ") +
                                              QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect areaOnScreen(mdi()->mapToGlobal(QPoint(0, 0)), mdi()->size());
    const QRect mainOnScreen = program->screen().geometry();
    EXPECT_FALSE(barOnScreen.intersects(areaOnScreen)) << rectText(barOnScreen) << " over the area " << rectText(areaOnScreen);
    EXPECT_TRUE(mainOnScreen.contains(barOnScreen)) << rectText(barOnScreen) << " outside the main window " << rectText(mainOnScreen);
    for (int k = 0; k + 1 < bar->letter.size(); ++k) {
        const QLabel* l = bar->letter[k];
        EXPECT_GE(bar->letter[k + 1]->x(), l->x() + l->fontMetrics().horizontalAdvance(l->text()) + 4) << l->text().toStdString();
    }
    // A letter still lists the customers whose field begins with it.
    const QList<QMdiSubWindow*> before = mdi()->subWindowList();
    QTest::mouseClick(bar->letter[1], Qt::LeftButton);
    program->settle();
    QMdiSubWindow* found = newest(before);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->windowTitle().startsWith(QLatin1String("Customers Found"))) << found->windowTitle().toStdString();
    screenPicture(QStringLiteral("quick-search"));
}

// Prompt windows without a caption in their menu row showed blank tabs; their fields vanished while a
// message box was up.
TEST_F(WindowGeometry, PromptTabsCarryCaptionsAndFieldsStayUnderAMessageBox)
{
    const struct {
        int department;
        const char* button;
        const char* subMenuButton;  // a button of the sub-menu window the department's button opens
    } prompts[] = {{4, "SwbReportEdit", nullptr}, {4, "SwbReportDelete", nullptr}, {6, "SwbSetupMore", "SwbListDupl"}};
    QStringList faults;
    for (const auto& p : prompts) {
        const QList<QMdiSubWindow*> before = mdi()->subWindowList();
        clickHomeButton(p.department, QString::fromLatin1(p.button));
        if (p.subMenuButton)
            clickSubMenuButton(QString::fromLatin1(p.subMenuButton));
        QMdiSubWindow* sub = newest(before);
        auto* ask = sub ? dynamic_cast<frmSpecifyParams*>(sub->widget()) : nullptr;
        if (!ask) {
            faults << QString::fromLatin1(p.button) + QStringLiteral(": no prompt window");
            continue;
        }
        for (int t = 0; t < ask->SSTab1->Tabs(); ++t) {
            const QToolButton* tab = ask->SSTab1->TabButton(t);
            if (ask->SSTab1->TabCaption(t).trimmed().isEmpty() || tab->text().trimmed().isEmpty())
                faults << QString::fromLatin1(p.button) + QStringLiteral(": tab %1 has no caption").arg(t);
            else if (tab->fontMetrics().horizontalAdvance(tab->text()) > tab->width())
                faults << QString::fromLatin1(p.button) + QStringLiteral(": tab %1 \"%2\" is cut").arg(t).arg(tab->text());
        }
        screenPicture(QStringLiteral("prompt-") + QString::fromLatin1(p.button));
        sub->close();
        program->settle();
    }

    // A report that is not there: while its error is up, the prompt and its field are there.
    {
        const Prompt prompt = editReportPrompt(QStringLiteral("No such report"));
        ASSERT_TRUE(prompt.ask && prompt.first);
        QMdiSubWindow* sub = prompt.sub;
        frmSpecifyParams* ask = prompt.ask;
        QLineEdit* report = prompt.first;
        bool fieldShown = false;
        program->answerer.answers << crawl::Answer{QStringLiteral("^message\\|.*\\|Report not found"), [&](QWidget*, QString& answer) {
                                                       QTest::qWait(300);
                                                       fieldShown = report->isVisible();
                                                       screenPicture(QStringLiteral("prompt-under-error"));
                                                       answer = QStringLiteral("(looked)");
                                                       return false;
                                                   }};
        ASSERT_EQ(report->text(), "No such report");
        QTest::mouseClick(ask->cmdOK, Qt::LeftButton);
        program->settle();
        program->answerer.answers.clear();
        EXPECT_TRUE(fieldShown) << "the prompt's field is gone while the error is up; asked: "
                                << [&] {
                                       QStringList lines;
                                       for (const crawl::Prompt& asked : program->answerer.prompts)
                                           lines << asked.line();
                                       return lines.join(QStringLiteral(" / ")).toStdString();
                                   }();
        EXPECT_TRUE(sub->isVisible() && report->isVisible()) << "the prompt is gone after the error";
        sub->close();
        program->settle();
    }

    // A report that asks a question before it runs: while the question is up the city's field and
    // its label are still there.
    const QList<QMdiSubWindow*> before = mdi()->subWindowList();
    clickMenu(QStringLiteral("MnuRepCustOfCity"));
    const Prompt prompt = newPrompt(before);
    ASSERT_TRUE(prompt.ask && prompt.first);
    frmSpecifyParams* ask = prompt.ask;
    QLineEdit* city = prompt.first;
    typeInto(city, QStringLiteral("London"));
    int shownUnderTheQuestion = -1;
    program->answerer.answers << crawl::Answer{QStringLiteral("^message\\|.*\\|List the customers of this city"), [&](QWidget*, QString& answer) {
                                                   QTest::qWait(300);
                                                   shownUnderTheQuestion = 0;
                                                   for (QLineEdit* e : ask->findChildren<QLineEdit*>())
                                                       if (e->isVisible())
                                                           ++shownUnderTheQuestion;
                                                   screenPicture(QStringLiteral("prompt-under-question"));
                                                   answer = QStringLiteral("(looked)");
                                                   return false;
                                               }};
    QTest::mouseClick(ask->cmdOK, Qt::LeftButton);
    program->settle();
    EXPECT_GT(shownUnderTheQuestion, 0) << "the fields are gone while the question is up";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// "Tips & Hints" of the report editor sat at the screen's corner over the menu bar and the editor.
TEST_F(WindowGeometry, TheReportEditorsHintsStayBesideTheEditorInsideTheScreen)
{
    const Prompt prompt = editReportPrompt(QStringLiteral("Sales of a Salesperson by City"));
    ASSERT_TRUE(prompt.ask && prompt.first);
    frmSpecifyParams* ask = prompt.ask;
    QLineEdit* report = prompt.first;
    const qsizetype prompts = program->answerer.prompts.size();
    QTest::mouseClick(ask->cmdOK, Qt::LeftButton);
    program->settle(500);
    Clientbook::frmTips2* tips = Clientbook::frmTips2::Current();
    ASSERT_TRUE(tips && tips->isVisible()) << "no hints; typed \"" << report->text().toStdString() << "\"; " << promptsSince(prompts).toStdString();
    screenPicture(QStringLiteral("report-editor-hints"));
    const QRect frame = tips->frameGeometry();
    EXPECT_TRUE(screenArea().contains(frame)) << rectText(frame) << " outside " << rectText(screenArea()).toStdString();
    const QRect menuBar(program->screen().menuBar()->mapToGlobal(QPoint(0, 0)), program->screen().menuBar()->size());
    EXPECT_FALSE(frame.intersects(menuBar)) << rectText(frame) << " over the menu bar " << rectText(menuBar);
    // Nor over the editor's tabs.
    if (QMdiSubWindow* editor = mdi()->activeSubWindow())
        for (QTabWidget* tabs : editor->findChildren<QTabWidget*>())
            if (tabs->isVisible()) {
                const QRect bar(tabs->tabBar()->mapToGlobal(QPoint(0, 0)), tabs->tabBar()->size());
                EXPECT_FALSE(frame.intersects(bar)) << rectText(frame) << " over the editor's tabs " << rectText(bar);
            }
}

// A new database: the welcome window ran past the bottom of the screen and the tips window covered
// it; the sub-menu windows of the home screen ran off the screen.
class NewDatabaseGeometry : public WindowGeometry {
protected:
    void SetUp() override { start(QStringLiteral("Clientbook.dbtmpl")); }
};

TEST_F(NewDatabaseGeometry, HelperWindowsStayInsideTheScreenAndClearOfEachOther)
{
    Clientbook::frmNewDBDone* welcome = home()->Welcome();
    ASSERT_TRUE(welcome && welcome->isVisible());
    // The tips window shows itself from its timer.
    QWidget* tips = nullptr;
    for (int i = 0; i < 40 && !tips; ++i) {
        program->settle(100);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmHelp") && w->isVisible())
                tips = w;
    }
    ASSERT_TRUE(tips) << "no tips window";
    program->settle(300);
    screenPicture(QStringLiteral("welcome"));
    const QRect w = welcome->frameGeometry();
    const QRect t = tips->frameGeometry();
    EXPECT_TRUE(screenArea().contains(w)) << "the welcome " << rectText(w) << " outside " << rectText(screenArea());
    EXPECT_TRUE(screenArea().contains(t)) << "the tips " << rectText(t) << " outside " << rectText(screenArea());
    EXPECT_FALSE(w.intersects(t)) << "the tips " << rectText(t) << " over the welcome " << rectText(w);
    // Not over what it explains: the departments, nor the main window's menus.
    const QRect departments(home()->MainSwitch->mapToGlobal(QPoint(0, 0)), home()->MainSwitch->size());
    const QRect menuBar(program->screen().menuBar()->mapToGlobal(QPoint(0, 0)), program->screen().menuBar()->size());
    EXPECT_FALSE(w.intersects(departments)) << "the welcome " << rectText(w) << " over the departments " << rectText(departments);
    EXPECT_FALSE(w.intersects(menuBar)) << "the welcome " << rectText(w) << " over the menu bar " << rectText(menuBar);

    // The sub-menu windows of the home screen, each inside the screen.
    welcome->close();
    program->settle();
    for (int d = 1; d <= 9; ++d) {
        if (!home()->Picture[d]->isVisible())
            continue;
        QTest::mouseClick(home()->Picture[d], Qt::LeftButton);
        program->settle(50);
        QStringList popups;
        for (QPushButton* b : home()->Command)
            if (b->isVisible() && (b->property("Tag").toString() == QLatin1String("SwbDxMore") ||
                                   b->property("Tag").toString() == QLatin1String("SwbSetupMore") ||
                                   b->property("Tag").toString() == QLatin1String("SwbMoreReports")))
                popups << b->property("Tag").toString();
        for (const QString& tag : popups) {
            clickHomeButton(d, tag);
            Clientbook::frmSwitchboard2* popup = home()->Switchboard2();
            ASSERT_TRUE(popup && popup->isVisible()) << tag.toStdString();
            screenPicture(QStringLiteral("submenu-") + tag);
            EXPECT_TRUE(screenArea().contains(popup->frameGeometry())) << tag.toStdString() << " " << rectText(popup->frameGeometry());
            popup->close();
            program->settle();
        }
    }
}

// F1 found its page but nothing opened and nothing was said.
TEST_F(WindowGeometry, APageTheDesktopCannotOpenIsNamedToTheUser)
{
    struct NoOpener : rt::IDesktopOpen {
        QStringList asked;
        bool open(const QString& p) override
        {
            asked << p;
            return false;
        }
    };
    auto none = std::make_shared<NoOpener>();
    rt::HostServices::setDesktopOpen(none);
    const qsizetype prompts = program->answerer.prompts.size();
    // F1 is a shortcut of the main window: it works where the main window is the active one.
    program->screen().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&program->screen()));
    QTest::keyClick(&program->screen(), Qt::Key_F1);
    program->settle();
    rt::HostServices::setDesktopOpen(program->desktop);
    ASSERT_EQ(none->asked.size(), 1) << "F1 asks for the home screen's page";
    const QFileInfo page(none->asked.first());
    EXPECT_EQ(page.fileName(), QStringLiteral("1.html"));
    QStringList said;
    for (qsizetype i = prompts; i < program->answerer.prompts.size(); ++i)
        said << program->answerer.prompts[i].text;
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("1.html")) && said.first().contains(QDir::toNativeSeparators(page.absolutePath())))
        << said.first().toStdString();
}

}  // namespace
