// Steps the journeys of reports, users, lists and mailings share. A modal window (one that runs its own
// event loop) is answered once it shows, found among the top-level windows, by QTest events as a user
// gives them; boxes are typed into key by key; list rows are marked by their record selectors. Works
// whatever the platform: windows are looked for, not expected at a place.
#pragma once

#include "journeys/JourneyFixture.h"

#include "contacts/app/frmPassword.h"
#include "framework/clauses/Edit_FieldsClauseWidget.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/frmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace journeys {

// The first visible top-level window of the type, nullptr when none shows.
template <class Window>
Window* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<Window*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Once a window of the type shows, act on it (once); gives up after about ten seconds. The timer
// belongs to owner, so that it goes with the journey.
template <class Window>
void whenShown(QObject* owner, std::function<void(Window*)> act, bool* seen = nullptr)
{
    auto* timer = new QTimer(owner);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        Window* w = shownWindow<Window>();
        if (!w) {
            if (++*tries > 1000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (seen)
            *seen = true;
        act(w);
    });
    timer->start(10);
}

// Types into a box as a user does: a click into it, its text selected, then key by key; with leave,
// Tab takes the focus on, as a user moving to the next box does.
inline void typeInto(QLineEdit* box, const QString& text, bool leave = false)
{
    if (!box)
        return;
    // The focus moves between boxes of the active window only.
    // A window manager hands the activation over a moment later: wait for it, or the box's focus
    // changes (and the value it commits on leaving) go nowhere.
    if (!box->window()->isActiveWindow()) {
        box->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(box->window(), 3000);
    }
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus(Qt::MouseFocusReason);
    // A filter's box shows its value again as the focus arrives: typing waits for it.
    (void)QTest::qWaitFor([box] { return box->hasFocus(); }, 3000);
    QApplication::processEvents();
    box->selectAll();
    QTest::keyClicks(box, text);
    if (leave) {
        QTest::keyClick(box, Qt::Key_Tab);
        // The box reads its value in an event posted as the focus leaves it.
        (void)QTest::qWaitFor([box] { return !box->hasFocus(); }, 1000);
    }
    QApplication::processEvents();
    QApplication::processEvents();
}

// The journeys' fixture with the shared steps that need its idle time.
class StepsFixture : public JourneyFixture {
protected:
    // A library of the program's folder registered once in the process, as the shell registers every
    // library of its folder.
    static void registerLibrary(const char* library)
    {
        static QSet<QByteArray> registered;
        if (registered.contains(library))
            return;
        registered.insert(library);
        RunRegistrationEntryOf(library);
    }
    // Moves the fields of these captions from a chooser's available list into its chosen list (the
    // enquiry editor's fields and groups): a click on each one's row, then ">".
    static void includeFields(Edit_FieldsClauseWidget* chooser, const QStringList& captions)
    {
        SSDBGridWidget* available = chooser->lst();
        for (const QString& caption : captions) {
            int row = -1;
            for (int r = 0; r < available->model()->rowCount() && row < 0; ++r)
                for (int c = 0; c < available->model()->columnCount(); ++c)
                    if (available->model()->index(r, c).data().toString() == caption && !available->isColumnHidden(c)) {
                        row = r;
                        clickCell(available, r, c);
                        break;
                    }
            ASSERT_GE(row, 0) << caption.toStdString();
            click(chooser->button(QStringLiteral("cmd_Include")));
        }
    }
    // The visible filter control of a window (a parameter window's current tab, the enquiry editor's).
    static Edit_FixedClause* filterIn(QWidget* window)
    {
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* filter = dynamic_cast<Edit_FixedClause*>(w); filter && filter->isVisible())
                return filter;
        return nullptr;
    }
    // The window of the type shown now that was not among those before, nullptr when none.
    template <class Form>
    Form* opened(const QList<Form*>& before) const
    {
        Form* found = nullptr;
        for (Form* w : windows<Form>())
            if (!before.contains(w))
                found = w;
        return found;
    }
    // Closes the open menus, and leaves the menu bar's keyboard mode.
    void closeMenus()
    {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            settle();
        }
        if (QApplication::focusWidget() == screen->menuBar())
            QTest::keyClick(screen->menuBar(), Qt::Key_Escape);
        settle();
    }
    // The login dialog, when it shows, answered with the name and password and OK.
    void answerLogin(const QString& user, const QString& password, bool* seen = nullptr)
    {
        whenShown<frmLogin>(
            screen.get(),
            [=](frmLogin* login) {
                typeInto(login->txtUserName, user);
                typeInto(login->txtPassword, password);
                login->grab().save(QStringLiteral("/tmp/journey-users-login-") + user + QStringLiteral(".png"));
                QTest::mouseClick(login->cmdOK, Qt::LeftButton);
            },
            seen);
    }
    // The password window, when it shows, answered with the password typed twice and OK.
    void answerPassword(const QString& password, bool* seen = nullptr)
    {
        whenShown<Clientbook::frmPassword>(
            screen.get(),
            [=](Clientbook::frmPassword* window) {
                typeInto(window->txtPassword1, password);
                typeInto(window->txtPassword, password);
                QTest::mouseClick(window->cmdOK, Qt::LeftButton);
            },
            seen);
    }
    // Set-up > Enable Password Protection: the administrator's password typed twice, then the
    // administrator's login, on the database it opened again.
    void enableProtection(const QString& adminPassword)
    {
        QPushButton* enable = homeButton(QStringLiteral("Set-up"), QStringLiteral("MnuEnableSecurity"));
        ASSERT_TRUE(enable);
        bool askedAdmin = false, adminLogin = false;
        answerPassword(adminPassword, &askedAdmin);
        answerLogin(QStringLiteral("Admin"), adminPassword, &adminLogin);
        click(enable);
        settle(500);
        ASSERT_TRUE(askedAdmin);
        ASSERT_TRUE(adminLogin) << host.messageBox->prompts.join(" | ").toStdString();
        ASSERT_TRUE(QX_LibGlobals::QX_DB());
    }
    // Marks the rows of a grid: a click on the first one's record selector, then Ctrl and a click on
    // each other one's.
    static void markRows(QTableView* grid, const QList<int>& rows)
    {
        if (rows.isEmpty())
            return;
        clickCell(grid, rows.first(), 1);
        selectRow(grid, rows.first());
        QHeaderView* selectors = grid->verticalHeader();
        for (int i = 1; i < rows.size(); ++i) {
            grid->scrollTo(grid->model()->index(rows[i], 0));
            QApplication::processEvents();
            QTest::mouseClick(selectors->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              QPoint(selectors->width() / 2, selectors->sectionViewportPosition(rows[i]) + selectors->sectionSize(rows[i]) / 2));
            settle();
        }
    }
};

}  // namespace journeys
