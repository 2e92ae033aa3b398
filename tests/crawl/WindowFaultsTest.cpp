// The window and command faults a person met when driving the program, each driven through the real
// windows with mouse events on the program started in-process on a copy of the demonstration database:
// the main window stays enabled, one click runs its command once, new windows open in front and keep
// the focus over the home screen, arrangements keep windows usable, the Window menu lists the windows,
// a clicked row is the selection, and a cancelled parameter window leaves nothing behind.
#include "crawl/CrawlMenus.h"
#include "crawl/CrawlProgram.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/SSSelBookmarks.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class WindowFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<crawl::Program>(QStringLiteral("Database/VurAvazeDevu.mdb"));
        ASSERT_TRUE(program->started());
        home = Clientbook::frmSwitchboard::Current();
        ASSERT_TRUE(home);
        homeWindow = qobject_cast<QMdiSubWindow*>(home->parentWidget());
        ASSERT_TRUE(homeWindow && homeWindow->isMaximized()) << "the program starts on the maximised home screen";
    }
    void TearDown() override { program.reset(); }

    // Clicks the main menu's item of the menu row `tag`, as a user does.
    void clickMenuRow(const QString& tag)
    {
        MainScreen& screen = program->screen();
        for (QAction* top : screen.menuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* item : menu->actions())
                    if (item->property("Tag").toString() == tag && item->isVisible()) {
                        clickMenuItem(top, item);
                        return;
                    }
        ADD_FAILURE() << "no menu item " << tag.toStdString();
    }
    void clickMenuItem(QAction* top, QAction* item) { crawl::ClickMenuItem(*program, top, item); }
    // Clicks the home screen's button of the menu row `tag` in department `department`.
    void clickHomeButton(int department, const QString& tag)
    {
        if (!crawl::ClickHomeButtonIn(*program, department, tag))
            ADD_FAILURE() << "no home button " << tag.toStdString();
    }
    void clickButton(QMdiSubWindow* window, const QString& caption)
    {
        for (QPushButton* b : window->widget()->findChildren<QPushButton*>())
            if (b->isVisible() && crawl::ModalAnswerer::plain(b->text()).trimmed() == caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                program->settle();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // Clicks row `row` (left button), then chooses `item` from the row's right-click menu.
    void rightClickRow(SSDBGridWidget* g, int row, const QString& item)
    {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(g, row));
        program->answerer.menuChoice = item;
        QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(g, row));
        program->settle();
    }

    QMdiSubWindow* active() const { return program->mdi()->activeSubWindow(); }
    static std::string titleOf(const QMdiSubWindow* w) { return w ? w->windowTitle().toStdString() : std::string("(none)"); }
    QMdiSubWindow* topWindow() const
    {
        const QList<QMdiSubWindow*> stack = program->mdi()->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.last();
    }
    QStringList messages() const
    {
        QStringList out;
        for (const crawl::Prompt& p : program->answerer.prompts)
            if (p.kind == QLatin1String("message"))
                out << p.text;
        return out;
    }
    static SSDBGridWidget* gridOf(QMdiSubWindow* sub)
    {
        return sub && sub->widget() ? sub->widget()->findChild<SSDBGridWidget*>() : nullptr;
    }
    static int firstColumn(SSDBGridWidget* g)
    {
        int col = 0;
        while (col < g->model()->columnCount() && g->isColumnHidden(col))
            ++col;
        return col;
    }
    static QPoint cellCentre(SSDBGridWidget* g, int row)
    {
        g->scrollTo(g->model()->index(row, firstColumn(g)));
        return g->visualRect(g->model()->index(row, firstColumn(g))).center();
    }
    static QString cellText(SSDBGridWidget* g, int row) { return g->model()->index(row, firstColumn(g) + 1).data().toString(); }

    std::unique_ptr<crawl::Program> program;
    Clientbook::frmSwitchboard* home = nullptr;
    QPointer<QMdiSubWindow> homeWindow;
};

// A status shown and ended inside the events of another left the main window disabled for good.
TEST_F(WindowFaults, DoubleClicksOnToDoRowsLeaveTheMainWindowEnabled)
{
    clickMenuRow(QStringLiteral("MnuToDoList"));
    const QPointer<QMdiSubWindow> list = active();
    SSDBGridWidget* g = gridOf(list);
    ASSERT_TRUE(g);
    ASSERT_GT(g->model()->rowCount(), 395);
    for (int row : {221, 394, 34}) {
        SCOPED_TRACE(row);
        program->mdi()->setActiveSubWindow(list);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(g, row));
        program->settle();
        EXPECT_TRUE(program->screen().isEnabled());
        QMdiSubWindow* opened = active();
        ASSERT_TRUE(opened && opened != list);
        EXPECT_TRUE(opened->windowTitle().startsWith(QLatin1String("Communication"))) << opened->windowTitle().toStdString();
        opened->close();
        program->settle();
    }
    EXPECT_EQ(messages(), QStringList());
}

// The buttons of a window were bound twice: Add ran again on the new blank record and saved it.
TEST_F(WindowFaults, OneClickOnAButtonRunsItsCommandOnce)
{
    clickMenuRow(QStringLiteral("MnuCustList"));
    SSDBGridWidget* g = gridOf(active());
    ASSERT_TRUE(g);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(g, 0));
    program->settle();
    QMdiSubWindow* details = active();
    ASSERT_TRUE(details && details->windowTitle().startsWith(QLatin1String("Customer")));

    clickButton(details, QStringLiteral("Add"));
    EXPECT_EQ(messages(), QStringList()) << "a blank new record, not saved";
    clickButton(details, QStringLiteral("Save"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Please enter values in mandatory field Name")}) << "once";
}

// The parameter window's Run button ran twice: Next on the first tab went on to run the command.
TEST_F(WindowFaults, NextOnTheFirstTabOfTheParameterWindowOnlyMovesOn)
{
    // The export of chosen customers' sales asks for the customers, then for the file.
    clickHomeButton(5, QStringLiteral("SwbDxExportSales"));
    QMdiSubWindow* params = active();
    ASSERT_TRUE(params && params->widget() && params->widget()->objectName() == QLatin1String("frmSpecifyParams"));
    const qsizetype windows = program->mdi()->subWindowList().size();
    clickButton(params, QStringLiteral("Next"));
    EXPECT_EQ(active(), params) << "still the parameter window";
    EXPECT_EQ(program->mdi()->subWindowList().size(), windows) << "no results window";
    EXPECT_EQ(messages(), QStringList());

    // Cancel closes it, and nothing of it stays on the screen.
    clickButton(params, QStringLiteral("Cancel"));
    EXPECT_EQ(program->mdi()->subWindowList(), QList<QMdiSubWindow*>{homeWindow.data()});
}

// A failing command reported its error once per run of it, and ran twice.
TEST_F(WindowFaults, AnErrorOfOneClickIsShownOnce)
{
    clickHomeButton(1, QStringLiteral("SwbCalendar"));
    const QStringList shown = messages();
    EXPECT_LE(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
}

// Windows opened while the program was busy never became the active one, so the home screen came
// back in front after the next dialog.
TEST_F(WindowFaults, AListOpenedFromTheHomeScreenStaysInFrontAfterAPicker)
{
    clickHomeButton(1, QStringLiteral("SwbCustList"));
    const QPointer<QMdiSubWindow> list = active();
    ASSERT_TRUE(list && list != homeWindow);
    EXPECT_EQ(topWindow(), list);
    SSDBGridWidget* g = gridOf(list);
    ASSERT_TRUE(g);

    // A message box on the list: the list keeps the focus.
    rightClickRow(g, 0, QStringLiteral("Dial"));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(active(), list) << titleOf(active());
    EXPECT_EQ(topWindow(), list) << titleOf(topWindow());

    // A window a command opens from a list's row comes in front of the list and is the active one.
    rightClickRow(g, 0, QStringLiteral("New Contact"));
    QMdiSubWindow* opened = active();
    ASSERT_TRUE(opened && opened != list && opened != homeWindow) << titleOf(opened);
    EXPECT_EQ(topWindow(), opened) << titleOf(topWindow());

    // The record picker, cancelled: the list it was asked from keeps the focus, and the home screen
    // stays behind.
    clickMenuRow(QStringLiteral("MnuContList"));
    const QPointer<QMdiSubWindow> contactList = active();
    SSDBGridWidget* contacts = gridOf(contactList);
    ASSERT_TRUE(contacts);
    rightClickRow(contacts, 0, QStringLiteral("New Contact"));
    ASSERT_FALSE(program->answerer.prompts.isEmpty());
    EXPECT_EQ(program->answerer.prompts.last().kind, QStringLiteral("frmSelectRecord"));
    EXPECT_EQ(active(), contactList) << titleOf(active());
    EXPECT_EQ(topWindow(), contactList) << titleOf(topWindow());
}

// Cascade shrank every window to a title bar; the Window menu had no list of the open windows.
TEST_F(WindowFaults, ArrangementsKeepWindowsUsableAndTheWindowMenuListsThem)
{
    clickMenuRow(QStringLiteral("MnuCustList"));
    const QPointer<QMdiSubWindow> customers = active();
    clickMenuRow(QStringLiteral("MnuContList"));
    const QPointer<QMdiSubWindow> contacts = active();
    ASSERT_TRUE(customers && contacts && customers != contacts);
    const QSize area = program->mdi()->viewport()->size();

    QAction* windowMenu = nullptr;
    for (QAction* top : program->screen().menuBar()->actions())
        if (top->menu() && top->menu()->objectName() == QLatin1String("Menu_Window"))
            windowMenu = top;
    ASSERT_TRUE(windowMenu);
    const auto item = [&](const QString& name) -> QAction* {
        for (QAction* a : windowMenu->menu()->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    };

    clickMenuItem(windowMenu, item(QStringLiteral("Menu_Window_Cascade")));
    for (QMdiSubWindow* w : {customers.data(), contacts.data(), homeWindow.data()}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_GE(w->width(), area.width() / 2);
        EXPECT_GE(w->height(), area.height() / 2);
        EXPECT_TRUE(QRect(QPoint(), area).contains(w->geometry()));
    }
    EXPECT_EQ(active(), contacts);

    clickMenuItem(windowMenu, item(QStringLiteral("Menu_Window_Tile_Hor")));
    for (QMdiSubWindow* w : {customers.data(), contacts.data(), homeWindow.data()}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->width(), area.width());
        EXPECT_GE(w->height(), area.height() / 3 - 1);
    }

    // The Window menu lists the three windows, the active one checked; choosing one activates it.
    program->answerer.ownMenu = windowMenu->menu();
    windowMenu->menu()->popup(program->screen().mapToGlobal(QPoint(0, 0)));
    QTest::qWait(10);
    QStringList listed;
    QAction* customersItem = nullptr;
    for (QAction* a : windowMenu->menu()->actions())
        if (a->isVisible() && a->property("WindowListItem").toBool()) {
            listed << crawl::ModalAnswerer::plain(a->text()).section(QLatin1Char(' '), 1) + (a->isChecked() ? "*" : "");
            if (a->text().contains(customers->windowTitle()))
                customersItem = a;
        }
    EXPECT_EQ(listed, (QStringList{homeWindow->windowTitle(), customers->windowTitle(), contacts->windowTitle() + "*"}));
    ASSERT_TRUE(customersItem);
    QTest::mouseClick(windowMenu->menu(), Qt::LeftButton, Qt::NoModifier, windowMenu->menu()->actionGeometry(customersItem).center());
    program->answerer.ownMenu = nullptr;
    program->settle(50);
    EXPECT_EQ(active(), customers);
}

// A click moved the row marker only: right-click commands found no selection and asked which record
// was meant.
TEST_F(WindowFaults, ARowClickedThenNewToDoLinksThatCustomerWithoutAsking)
{
    clickMenuRow(QStringLiteral("MnuCustList"));
    const QPointer<QMdiSubWindow> list = active();
    SSDBGridWidget* g = gridOf(list);
    ASSERT_TRUE(g);
    const int row = 4;
    const QString customer = cellText(g, row);
    ASSERT_FALSE(customer.isEmpty());
    rightClickRow(g, row, QStringLiteral("New To-do"));
    EXPECT_EQ(g->grid()->SelBookmarks().Count(), 1);
    EXPECT_EQ(messages(), QStringList()) << "no question which customer is meant";
    QMdiSubWindow* toDo = active();
    ASSERT_TRUE(toDo && toDo != list);
    // The caption names the linked customer, cut short.
    const QString linked = toDo->windowTitle().section(QStringLiteral("Customer="), 1).trimmed();
    EXPECT_TRUE(linked.size() >= 5 && customer.startsWith(linked)) << toDo->windowTitle().toStdString() << " / " << customer.toStdString();
}

}  // namespace
