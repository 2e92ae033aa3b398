// Fixture of the journeys: the program as the shell starts it (the framework's start reads TBK.INI and
// opens the database it names), on a fresh copy of the shipped demonstration database, under the
// offscreen platform: the main window with its menus from the menu table, the real command and enquiry
// roads, the real parameter window and clause controls, the contacts library registered as the shell
// registers it. A journey drives the windows with mouse and key events and then reads the database.
// Pictures of the windows go to /tmp/journey-*.png.
#pragma once

#include "contacts/ContactsFixture.h"
#include "contacts/app/frmCalendar.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/frmSwitchboard2.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/core/Commands.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include "platform/widgets/QtHostServices.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace journeys {

class JourneyFixture : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        if (HasFatalFailure())
            return;
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(testsupport::CopyShippedPictures(program));
        QFile::copy(shipped(QStringLiteral("Profile.mdb")), program + QStringLiteral("/Profile.mdb"));
        // The real parameter window and clause controls (the framework fixture registers fakes).
        KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
        KGUI_ParamPrompting::Install();
        screen = std::make_unique<MainScreen>();
        handle = testsupport::ShowMainScreen(*screen, app);
        // A right-click menu answers the caption the journey names, as a click on it does.
        KGUI_PopupMenu::setPopper([this](const QStringList& captions) {
            for (int i = 0; i < captions.size(); ++i)
                if (plain(captions[i]) == plain(popupChoice))
                    return i;
            return -1;
        });
    }
    void TearDown() override
    {
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        QApplication::processEvents();
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        QApplication::processEvents();
        if (screen)
            qDeleteAll(screen->mdiArea()->subWindowList());
        KGUI_ParamPrompting::Reset();
        QApplication::setActiveWindow(nullptr);
        testsupport::HideMainScreen(screen, handle);
        ContactsFixture::TearDown();
    }

    // A fresh copy of the demonstration database under name, changed by the statements.
    QString demoCopy(const QString& name, const QStringList& statements = {})
    {
        return shippedCopy(QStringLiteral("Database/VurAvazeDevu.mdb"), name, statements);
    }
    // A fresh copy of a shipped database (its place in the program folder, or a file of its own) under
    // name, changed by the statements.
    QString shippedCopy(const QString& relative, const QString& name, const QStringList& statements = {})
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QDir::isAbsolutePath(relative) ? relative : shipped(relative), path)) << "build shipped_databases";
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!statements.isEmpty()) {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            for (const QString& sql : statements)
                db->Execute(sql);
            db->Close();
        }
        return path;
    }
    // The program started as the launcher starts it: its command string, then the framework's start,
    // which opens the database that TBK.INI names (on the home screen).
    void startProgram()
    {
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                     OP_Pair::create(QStringLiteral("CommandString"),
                                                     QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(program)));
        modCommands::Main();
        ASSERT_TRUE(Commands::create()->start());
        settle();
    }
    // A fresh copy of the demonstration database, named in TBK.INI, and the program started on it.
    QString startOnDemo(const QStringList& statements = {})
    {
        return startOnCopy(QStringLiteral("Database/VurAvazeDevu.mdb"), statements);
    }
    // A fresh copy of a shipped database (its place in the program folder, or a file of its own), named
    // in TBK.INI, and the program started on it.
    QString startOnCopy(const QString& relative, const QStringList& statements = {})
    {
        const QString path = shippedCopy(relative, QStringLiteral("demo.mdb"), statements);
        QFile ini(program + QStringLiteral("/TBK.INI"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[TBK]\r\nDATABASE=%1\r\n").arg(path).toUtf8());
        ini.close();
        startProgram();
        return path;
    }

    // Unloads the windows of the area but the home screen.
    void closeWindows()
    {
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (!qobject_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        settle(100);
    }
    // Idle time: events, the refresh queue and the framework's delayed command; at least `ms`, and on
    // until a command clicked on the home screen has run (its timer runs it; a busy machine runs the
    // timer late).
    static void settle(int ms = 0)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (auto queue = KGUI_IRefreshQueue::Current())
                rt::tryRun([&] { queue->ProcessRequests(); });
            rt::tryRun([] { Commands::create()->ExecDelayedCommand(); });
            // Objects deleted later go as they would in the program's own event loop (processing events
            // by hand leaves those asked for outside any loop, such as by the delayed command, waiting).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (t.elapsed() >= ms && !homeCommandWaiting())
                return;
            if (t.elapsed() > 20000)
                return;  // a command that never runs shows in the checks that follow
        }
    }
    static bool homeCommandWaiting()
    {
        Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
        return home && !home->Presenter().PendingCommand().isEmpty();
    }

    static QString plain(QString caption) { return caption.remove(QLatin1Char('&')).trimmed(); }

    // Chooses the item of the main window's menus (built from the menu table) with this caption, as a
    // click on it does.
    void choose(const QString& caption)
    {
        QAction* found = nullptr;
        for (const QString& array : MainScreen::dynamicArrays())
            for (int i = 0; i <= screen->ubound(array) && !found; ++i)
                if (QAction* a = screen->itemNamed(array, i); a && a->isVisible() && plain(a->text()) == plain(caption))
                    found = a;
        ASSERT_TRUE(found) << "menu item " << caption.toStdString();
        found->trigger();
        settle(100);
    }

    // The visible windows of the document area of a type, oldest first.
    template <class Form>
    QList<Form*> windows() const
    {
        QList<Form*> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = dynamic_cast<Form*>(sub->widget()); w && sub->isVisible())
                out << w;
        return out;
    }
    // The one parameter window shown, nullptr unless exactly one is.
    frmSpecifyParams* prompt() const
    {
        const auto shown = windows<frmSpecifyParams>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    QStringList windowTitles() const
    {
        QStringList out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (sub->isVisible())
                out << sub->windowTitle();
        return out;
    }

    // The one window of the type open, maximized; nullptr unless exactly one is.
    template <class Form>
    Form* onlyWindowMaximized()
    {
        const auto shown = windows<Form>();
        if (shown.size() != 1)
            return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(shown.first()->parentWidget()))
            sub->showMaximized();
        settle();
        return shown.first();
    }
    // A double click on a row of a list: the details window it opens, maximized; nullptr unless exactly
    // one details window is open then.
    frmDetails2* openDetails(QTableView* grid, int row, int column)
    {
        clickCell(grid, row, column, true);
        settle(300);
        return onlyWindowMaximized<frmDetails2>();
    }
    // Filing > Calendar, maximised; nullptr unless exactly one calendar opened.
    Clientbook::frmCalendar* openCalendar()
    {
        QPushButton* open = homeButton(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
        if (!open)
            return nullptr;
        click(open);
        settle(300);
        return onlyWindowMaximized<Clientbook::frmCalendar>();
    }
    // The home screen's department with this caption shown, and its button with this tag.
    QPushButton* homeButton(const QString& department, const QString& tag)
    {
        Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
        if (!home)
            return nullptr;
        for (int i = 1; i < int(home->Label.size()); ++i)
            if (home->Label[i] && home->Label[i]->text() == department) {
                QTest::mouseClick(home->Picture[i], Qt::LeftButton);
                settle();
                break;
            }
        for (QPushButton* b : home->Command)
            if (b->property("Tag").toString() == tag && !b->isHidden())
                return b;
        return nullptr;
    }

    // The button with this tag in the window of further buttons that a department's button (moreTag)
    // opens; the window is given a moment to show on a busy machine.
    QPushButton* moreButton(const QString& department, const QString& moreTag, const QString& tag)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QPushButton* more = homeButton(department, moreTag);
            if (!more)
                return nullptr;
            click(more);
            for (int wait = 0; wait < 10; ++wait) {
                settle(100);
                auto* home = Clientbook::frmSwitchboard::Current();
                if (!home)
                    return nullptr;
                // The window shown now; one closed before may wait for its deletion.
                for (auto* popup : home->findChildren<Clientbook::frmSwitchboard2*>())
                    if (popup->isVisible())
                        for (QPushButton* b : popup->Command)
                            if (b->property("Tag").toString() == tag && b->isVisible())
                                return b;
            }
        }
        return nullptr;
    }

    // The button of the home screen's sub-menu window captioned so.
    QPushButton* subMenuButton(const QString& caption)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = dynamic_cast<Clientbook::frmSwitchboard2*>(w); menu && menu->isVisible())
                for (int i = 0; i < menu->Command.size() && i < menu->lblCommand.size(); ++i)
                    if (menu->Command[i] && menu->Command[i]->isVisible() && menu->lblCommand[i] &&
                        plain(menu->lblCommand[i]->text()) == caption)
                        return menu->Command[i];
        return nullptr;
    }
    void clickHome(const QString& department, const QString& tag)
    {
        QPushButton* b = homeButton(department, tag);
        ASSERT_TRUE(b) << department.toStdString() << " " << tag.toStdString();
        click(b);
        settle(300);
    }
    void clickSubMenu(const QString& department, const QString& tag, const QString& caption)
    {
        clickHome(department, tag);
        QPushButton* b = subMenuButton(caption);
        ASSERT_TRUE(b) << caption.toStdString();
        click(b);
        settle(300);
    }
    // One of the program's own host services, as users have it (its message boxes, its desktop opener
    // or its file dialogs); every other service stays scripted.
    enum class RealService { MessageBox, DesktopOpen, FileDialog };
    void useRealService(RealService real)
    {
        QtHostServices::install();
        if (real != RealService::MessageBox)
            rt::HostServices::setMessageBox(host.messageBox);
        rt::HostServices::setInputBox(host.inputBox);
        if (real != RealService::FileDialog)
            rt::HostServices::setFileDialog(host.fileDialog);
        rt::HostServices::setClock(host.clock);
        rt::HostServices::setEventPump(host.eventPump);
        rt::HostServices::setClipboard(host.clipboard);
        if (real != RealService::DesktopOpen)
            rt::HostServices::setDesktopOpen(host.desktopOpen);
        rt::HostServices::setPrintDialogs(host.printDialogs);
    }
    // How a timer that answers modal boxes sees one: New the first time, Again when its answer was given
    // a second ago and the box still stands (a click that a busy desktop lost is given again, rather
    // than the box left waiting for ever), Answered otherwise.
    enum class Sighting { New, Again, Answered };
    static Sighting sighting(QWidget* box)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QVariant at = box->property("answeredAt");
        if (at.isValid() && now - at.toLongLong() < 1000)
            return Sighting::Answered;
        box->setProperty("answeredAt", now);
        return at.isValid() ? Sighting::Again : Sighting::New;
    }
    // How a box is answered: the button clicked (null: OK, or the box's first button), and whether the
    // screen with it is pictured (null: the first box only).
    struct BoxAnswers {
        std::function<QAbstractButton*(QMessageBox*)> button;
        std::function<bool(QMessageBox*)> pictured;
    };
    // Answers the program's own message boxes (after useRealService(RealService::MessageBox)) while the
    // timer runs: each box's text kept in texts, the screen with the box pictured saved as
    // /tmp/journey-<name>.png, then the answer's button clicked.
    static void answerRealBoxes(QTimer& answering, QStringList& texts, const QString& name, BoxAnswers answers = {})
    {
        answering.setInterval(20);
        QObject::connect(&answering, &QTimer::timeout, [&texts, name, answers] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const Sighting seen = sighting(box);
            if (seen == Sighting::Answered)
                return;
            if (seen == Sighting::New) {
                texts << box->text();
                if (answers.pictured ? answers.pictured(box) : texts.size() == 1) {
                    // The box is on the screen once the window manager has mapped and painted it.
                    (void)QTest::qWaitForWindowExposed(box, 2000);
                    QApplication::processEvents();
                    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-") + name + QStringLiteral(".png"));
                }
            }
            QAbstractButton* button = answers.button ? answers.button(box) : box->button(QMessageBox::Ok);
            QTest::mouseClick(button ? button : box->buttons().value(0), Qt::LeftButton);
        });
        answering.start();
    }
    // The list a menu item opens, or nullptr.
    SSDBGridWidget* listOf(const QString& menuCaption)
    {
        choose(menuCaption);
        const auto lists = windows<frmResults>();
        return lists.size() == 1 ? lists.first()->Grid() : nullptr;
    }
    // The customer with the most sale items: the one whose Customer Overview shows the most.
    static QString busiestCustomer()
    {
        return scalar(QStringLiteral(
                          "SELECT TOP 1 k.Customer_Name FROM Customer AS k INNER JOIN (Sale AS s INNER JOIN SaleItem AS i ON "
                          "i.Sale = s.Sale) ON s.Customer = k.Customer GROUP BY k.Customer_Name ORDER BY COUNT(*) DESC, "
                          "k.Customer_Name"))
            .toString();
    }
    // The Customer Overview of a customer, from a right click on its row of the customers list; nullptr
    // unless it opened.
    template <class Overview>
    Overview* openOverview(const QString& customer)
    {
        SSDBGridWidget* list = listOf(QStringLiteral("Customers"));
        if (!list)
            return nullptr;
        int row = -1;
        int shownColumn = 0;
        while (list->isColumnHidden(shownColumn))
            ++shownColumn;
        for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
            for (int c = 0; c < list->model()->columnCount() && row < 0; ++c)
                if (!list->isColumnHidden(c) && list->model()->index(r, c).data().toString() == customer)
                    row = r;
        if (row < 0)
            return nullptr;
        list->scrollTo(list->model()->index(row, shownColumn));
        settle();
        const QList<Overview*> before = windows<Overview>();
        rightClickCell(list, row, shownColumn, QStringLiteral("Customer Overview"));
        settle(300);
        for (Overview* w : windows<Overview>())
            if (!before.contains(w))
                return w;
        return nullptr;
    }
    // The text box of a control of a details window (the control itself, or the box inside it).
    static QLineEdit* boxOf(QWidget* window, const QString& name)
    {
        QWidget* control = window->findChild<QWidget*>(name);
        if (!control)
            return nullptr;
        if (auto* box = qobject_cast<QLineEdit*>(control))
            return box;
        return control->findChild<QLineEdit*>();
    }
    // Types into a control of the window as a user does: a click, the old text replaced, then Tab (a
    // box of several lines is left with Ctrl+Tab, Tab being one of its characters).
    static void typeIntoField(QWidget* window, const QString& name, const QString& text)
    {
        QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_TRUE(control) << name.toStdString();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(control) ? qobject_cast<QPlainTextEdit*>(control) : control->findChild<QPlainTextEdit*>()) {
            QTest::mouseClick(lines->viewport(), Qt::LeftButton);
            lines->selectAll();
            QTest::keyClicks(lines, text);
            QTest::keyClick(lines, Qt::Key_Tab, Qt::ControlModifier);
            settle();
            return;
        }
        QLineEdit* box = boxOf(window, name);
        ASSERT_TRUE(box) << name.toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
        settle(100);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    // The model row whose cell of the column shows the text, -1 when none.
    static int rowShowing(QTableView* grid, int column, const QString& text)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, column).data().toString() == text)
                return r;
        return -1;
    }
    // The shown column whose heading reads the caption, -1 when none.
    static int columnHeaded(QTableView* grid, const QString& caption)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c) && grid->model()->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    static QStringList headings(QTableView* grid)
    {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                out << grid->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // A click (or a double click) on a cell of a grid, scrolled into view first.
    static void clickCell(QTableView* grid, int row, int column, bool twice = false)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QApplication::processEvents();
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        settle();
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // A click on the record selector of a row: the row becomes the selection.
    static void selectRow(QTableView* grid, int row)
    {
        grid->scrollTo(grid->model()->index(row, 0));
        QApplication::processEvents();
        QHeaderView* selectors = grid->verticalHeader();
        QTest::mouseClick(selectors->viewport(), Qt::LeftButton, {},
                          QPoint(selectors->width() / 2, selectors->sectionViewportPosition(row) + selectors->sectionSize(row) / 2));
        settle();
    }
    // A right click on a cell: the row's menu, answered with popupChoice.
    void rightClickCell(QTableView* grid, int row, int column, const QString& choice)
    {
        popupChoice = choice;
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        settle(100);
    }
    // On a desktop the window manager hands the focus over after a dialog closes, and the program
    // hears of it a moment later: the keys wait for a widget of an active window to have it.
    static void waitForFocus()
    {
        (void)QTest::qWaitFor([] {
            QWidget* f = QApplication::focusWidget();
            return f && f->isVisible() && f->window()->isActiveWindow();
        }, 3000);
    }
    // Types the text key by key into whichever widget has the focus, as a user does.
    static void typeText(const QString& text)
    {
        waitForFocus();
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                return;
            QTest::keyClick(target, c.toLatin1());
            QApplication::processEvents();
        }
    }
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        waitForFocus();
        if (QWidget* target = QApplication::focusWidget())
            QTest::keyClick(target, key, modifiers);
        settle();
    }
    static void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        settle(50);
    }

    // A click on the close box of the window that holds this form: at the right end of the menu bar
    // when the window is maximized, else in its title bar.
    void clickCloseBox(QWidget* form)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        ASSERT_TRUE(sub);
        if (sub->isMaximized()) {
            // A maximized window's buttons stand at the right end of the menu bar, the close button last.
            QWidget* buttons = screen->menuBar()->cornerWidget(Qt::TopRightCorner);
            ASSERT_TRUE(buttons && buttons->isVisible());
            QTest::mouseClick(buttons, Qt::LeftButton, {}, QPoint(buttons->width() - buttons->width() / 6, buttons->height() / 2));
            return;
        }
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = int(sub->windowState()) | int(QStyle::State_Active);
        option.state |= QStyle::State_Active;
        const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
        option.rect = QRect(0, 0, sub->width(), height);
        const QRect button = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub);
        QTest::mouseClick(sub, Qt::LeftButton, {}, button.center());
    }

    // A picture of the main window, to look at.
    void picture(const QString& name) const
    {
        QApplication::processEvents();
        screen->grab().save(QStringLiteral("/tmp/journey-") + name + QStringLiteral(".png"));
    }

    static rt::Variant scalar(const QString& sql, const dao::Params& params = {})
    {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, params, dao::dbOpenSnapshot);
        const rt::Variant v = rs->Eof() ? rt::Variant::null() : rs->value(0);
        rs->Close();
        return v;
    }
    static double number(const QString& sql) { return scalar(sql).isNull() ? -1e9 : scalar(sql).toDouble(); }
    // Every column of the first row the statement reads, by name, as text ("<null>" for Null).
    static QMap<QString, QString> rowOf(const QString& sql, const dao::Params& params = {})
    {
        QMap<QString, QString> row;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, params, dao::dbOpenSnapshot);
        if (!rs->Eof())
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const rt::Variant v = rs->value(i);
                row.insert(rs->Fields()->Item(i)->Name(), v.isNull() ? QStringLiteral("<null>") : v.toInvariantString());
            }
        rs->Close();
        return row;
    }

    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
    QString popupChoice;
};

}  // namespace journeys
