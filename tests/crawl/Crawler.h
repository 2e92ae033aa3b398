// The crawl: every menu row the program offers, triggered the way a click triggers it, one step at a
// time on the running program. A step records the modal windows it met and how they were answered,
// the errors written to the log, the windows it opened, whether the main window is enabled and which
// window is active afterwards, and a picture of the screen; the step's faults are judged from that
// record. Windows a step opens are explored in turn (their grid's first row clicked and double-clicked,
// every item of their right-click menu, every button of their button bar), once per kind of window,
// and closed again through their close box.
#pragma once

#include "crawl/CrawlProgram.h"
#include "platform/runtime/AccessKeys.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <utility>

namespace crawl {

// A message the program is meant to show for a row (a row pattern and a message pattern, both regular
// expressions; the row pattern is matched against the row's name).
struct Expected {
    const char* row;
    const char* message;
};
// A row whose fault lies in a part of the program outside the window and command machinery: the crawl
// records it but does not fail on it.
struct Excused {
    const char* row;
    const char* fault;
};

struct StepRecord {
    QString row;
    QList<Prompt> prompts;
    QStringList errors;   // "(number) description" of the errors the log got
    QStringList opened;   // captions of the windows the step opened
    QStringList outside;  // documents and addresses opened on the desktop, programs started
    QStringList faults;
    QString active;
    bool mainEnabled = true;
    qint64 ms = 0;
    QString excusedBy;
    bool button = false;  // a button of the home screen or of its sub-menu window
};

class Crawler {
public:
    Crawler(Program& program, const QString& label, QList<Expected> expected, QList<Excused> excused)
        : p_(program), label_(label), expected_(std::move(expected)), excused_(std::move(excused))
    {
#ifdef CB_CRAWL_DIR
        shots_ = QStringLiteral(CB_CRAWL_DIR) + QLatin1Char('/') + label;
        QDir(shots_).removeRecursively();
        QDir().mkpath(shots_);
#endif
        p_.newLog();
        // The questions and messages of a step are pictured as they show, before they are answered.
        if (!shots_.isEmpty())
            p_.answerer.onPrompt = [this](QWidget* w) {
                w->grab().save(QStringLiteral("%1/%2-prompt%3.png").arg(shots_).arg(records.size(), 3, 10, QLatin1Char('0')).arg(++promptPictures_));
            };
    }
    ~Crawler() { p_.answerer.onPrompt = nullptr; }

    QList<StepRecord> records;
    // Steps are limited so that a runaway exploration cannot hold up the test run.
    int maxSteps = 600;
    // How deep windows opened from windows are explored.
    int maxDepth = 2;

    // ---- The surfaces ---------------------------------------------------------------------------

    // Every visible, enabled item of the main window's menus.
    void crawlMainMenus(const QSet<QString>& skipNames)
    {
        for (QAction* top : p_.screen().menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu || !top->isVisible())
                continue;
            const QString menuCaption = ModalAnswerer::plain(top->text());
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible() || item->menu() || skipNames.contains(item->objectName()))
                    continue;
                // The menu is rebuilt by commands (a new session): find the item again each time.
                const QString name = item->objectName();
                const QVariant index = item->property("Index");
                const QString tag = item->property("Tag").toString();
                const QString row = QStringLiteral("Menu %1 > %2 [%3]").arg(menuCaption, ModalAnswerer::plain(item->text()),
                                                                            tag.isEmpty() || tag == QLatin1String("Dynamic") ? name : tag);
                if (!item->isEnabled()) {
                    continue;
                }
                step(row, [this, top, name, index] { clickMenuItem(top, name, index); }, 0);
            }
        }
    }

    // Every department of the home screen and every button of every department.
    void crawlHome()
    {
        auto* home = Clientbook::frmSwitchboard::Current();
        if (!home)
            return;
        for (int d = 1; d <= 9; ++d) {
            home = Clientbook::frmSwitchboard::Current();
            if (!home || !home->Picture[d]->isVisible())
                continue;
            const QString dept = home->Label[d]->text();
            step(QStringLiteral("Home > %1").arg(dept), [d] {
                if (auto* h = Clientbook::frmSwitchboard::Current())
                    QTest::mouseClick(h->Picture[d], Qt::LeftButton);
            }, 0);
            QList<QPair<QString, QString>> buttons;  // caption, tag
            home = Clientbook::frmSwitchboard::Current();
            for (int i = 0; home && i < home->Command.size(); ++i)
                if (home->Command[i]->isVisible())
                    buttons << qMakePair(rt::AccessKeys::Shown(home->lblCommand.value(i)->text()),
                                         home->Command[i]->property("Tag").toString());
            for (const auto& button : buttons) {
                const QString caption = button.first;
                const QString tag = button.second;
                const QString row = QStringLiteral("Home > %1 > %2 [%3]").arg(dept, caption, tag);
                nextIsButton_ = true;
                step(row, [this, d, tag] { clickHomeButton(d, tag); }, 0, [this, row, d, tag] { crawlSubMenuWindow(row, d, tag); });
            }
        }
    }

    // ---- Steps ----------------------------------------------------------------------------------

    // Runs one step: the trigger, then the program until it is quiet; judges and records the step.
    // `explore` runs after the record is made, before the step's windows are closed.
    // `focus` is the window the step starts from; it is made the active one first, and it must be the
    // active one again afterwards unless the step opened a window.
    void step(const QString& row, const std::function<void()>& trigger, int depth,
              const std::function<void()>& explore = {}, const QPointer<QMdiSubWindow>& focus = {})
    {
        const bool button = std::exchange(nextIsButton_, false);
        if (int(records.size()) >= maxSteps)
            return;
        if (focus)
            MdiChildWindow::ShowInFront(focus);
        const QPointer<QMdiSubWindow> activeBefore = p_.mdi()->activeSubWindow();
        const QList<QPointer<QMdiSubWindow>> before = subWindows();
        const QSet<QWidget*> topBefore = topLevels();
        const qsizetype promptsBefore = p_.answerer.prompts.size();
        const qsizetype desktopBefore = p_.desktop->opened.size(), startedBefore = p_.starter->started.size();
        p_.newLog();

        StepRecord r;
        r.row = row;
        r.button = button;
        QElapsedTimer t;
        t.start();
        watchdog_.begin(row);
        rt::tryRun([&] { trigger(); });
        p_.settle();
        // The timers of a new window fire once, as they do while the user looks at it: a window that
        // refreshes itself on a timer shows its faults in this step (a wait window left up, a main
        // window left disabled).
        for (QMdiSubWindow* sub : newSubWindows(before))
            if (fireTimers(sub))
                p_.settle();
        // A parameter window is the row's own prompt: it is answered with its Cancel button.
        for (QMdiSubWindow* sub : newSubWindows(before))
            if (isParameterWindow(sub)) {
                cancelParameterWindow(sub, r);
                p_.settle();
            }
        watchdog_.end();
        r.ms = t.elapsed();

        r.prompts = p_.answerer.prompts.mid(promptsBefore);
        for (const QString& o : p_.desktop->opened.mid(desktopBefore))
            r.outside << QStringLiteral("desktop opens ") + o;
        for (const QString& o : p_.starter->started.mid(startedBefore))
            r.outside << QStringLiteral("started ") + o;
        r.errors = logErrors(p_.newLog());
        r.mainEnabled = p_.screen().isEnabled();
        QMdiSubWindow* active = p_.mdi()->activeSubWindow();
        r.active = active ? active->windowTitle() : QString();
        const QList<QMdiSubWindow*> opened = newSubWindows(before);
        for (QMdiSubWindow* sub : opened)
            r.opened << sub->windowTitle();
        QList<QWidget*> newTops;
        for (QWidget* w : topLevels())
            if (!topBefore.contains(w))
                newTops << w;
        for (QWidget* w : newTops)
            r.opened << QStringLiteral("[window] ") + (w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle());
        judge(r, opened, newTops);
        if (opened.isEmpty() && activeBefore && activeBefore->isVisible() && activeBefore != active)
            r.faults << QStringLiteral("the window \"%1\" is no longer the active one (now: \"%2\"; active top-level: %3)")
                            .arg(activeBefore->windowTitle(), active ? active->windowTitle() : QString(), describe(QApplication::activeWindow()));
        picture(row);
        records << r;

        if (explore)
            explore();
        if (depth < maxDepth)
            for (QMdiSubWindow* sub : opened)
                if (sub && !isParameterWindow(sub))
                    exploreWindow(sub, row, depth + 1);
        closeAll(before, topBefore, row);
    }

    // A top-level window for a fault's text: its class, title and whether it is shown.
    static QString describe(const QWidget* w)
    {
        if (!w)
            return QStringLiteral("none");
        return QStringLiteral("%1 \"%2\"%3").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                                                 w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }

    // Fires each running timer of the window that has a name of its own (not Qt's inner ones) as
    // its interval's end does; true when one fired.
    static bool fireTimers(QMdiSubWindow* sub)
    {
        bool fired = false;
        for (QTimer* t : sub->findChildren<QTimer*>())
            if (t->isActive() && !t->objectName().isEmpty() && !t->objectName().startsWith(QLatin1String("qt_")))
                fired = QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection) || fired;
        return fired;
    }

    // The faults of all steps not excused, one line each.
    QStringList faults() const
    {
        QStringList out;
        for (const StepRecord& r : records)
            if (r.excusedBy.isEmpty())
                for (const QString& f : r.faults)
                    out << r.row + QStringLiteral(": ") + f;
        return out;
    }

    // Writes every step's record into the pictures' folder (crawl.txt) and returns it.
    QString report() const
    {
        QString text;
        QTextStream out(&text);
        for (const StepRecord& r : records) {
            out << r.row << "  (" << r.ms << " ms)\n";
            for (const Prompt& pr : r.prompts)
                out << "    prompt " << pr.line().simplified() << "\n";
            for (const QString& e : r.errors)
                out << "    error " << e << "\n";
            if (!r.opened.isEmpty())
                out << "    opened " << r.opened.join(QStringLiteral("; ")) << "\n";
            for (const QString& o : r.outside)
                out << "    " << o << "\n";
            for (const QString& f : r.faults)
                out << "    FAULT " << f << (r.excusedBy.isEmpty() ? QString() : QStringLiteral(" (excused: ") + r.excusedBy + QLatin1Char(')')) << "\n";
        }
        if (!shots_.isEmpty()) {
            QFile f(shots_ + QStringLiteral("/crawl.txt"));
            if (f.open(QIODevice::WriteOnly))
                f.write(text.toUtf8());
        }
        return text;
    }

private:
    // ---- Triggers -------------------------------------------------------------------------------

    // Opens the menu and clicks the item, as a user does.
    void clickMenuItem(QAction* top, const QString& name, const QVariant& index)
    {
        QMenu* menu = top->menu();
        if (!menu)
            return;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == name && a->property("Index") == index)
                item = a;
        if (!item || !item->isEnabled() || !item->isVisible())
            return;
        QMenuBar* bar = p_.screen().menuBar();
        p_.answerer.ownMenu = menu;
        menu->popup(p_.screen().mapToGlobal(bar->actionGeometry(top).bottomLeft()));
        QTest::qWait(10);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        p_.answerer.ownMenu = nullptr;
    }

    void clickHomeButton(int department, const QString& tag)
    {
        auto* home = Clientbook::frmSwitchboard::Current();
        if (!home)
            return;
        if (!home->isVisible() || home->lblTitle->text().isEmpty() || !home->Picture[department]->isVisible())
            return;
        // The department may have changed with the last step: choose it again.
        QTest::mouseClick(home->Picture[department], Qt::LeftButton);
        QTest::qWait(10);
        for (QPushButton* b : home->Command)
            if (b->isVisible() && b->property("Tag").toString() == tag) {
                QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(home->parentWidget());
                if (sub)
                    p_.mdi()->setActiveSubWindow(sub);
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    }

    // The sub-menu window a home button opened: each of its buttons, the window opened again for each.
    void crawlSubMenuWindow(const QString& row, int department, const QString& tag)
    {
        QWidget* popup = subMenuWindow();
        if (!popup)
            return;
        // Each button with the label of its row (a heading has a label and no button).
        QList<QPair<int, QString>> buttons;
        for (QPushButton* b : popup->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("Command")) && b->isVisible()) {
                QString caption;
                for (QLabel* l : popup->findChildren<QLabel*>())
                    if (l->objectName().startsWith(QLatin1String("lblCommand")) && l->property("Index") == b->property("Index"))
                        caption = l->text();
                buttons << qMakePair(b->property("Index").toInt(), caption);
            }
        for (const auto& button : buttons) {
            const int index = button.first;
            nextIsButton_ = true;
            step(row + QStringLiteral(" > ") + button.second, [this, department, tag, index] {
                QWidget* w = subMenuWindow();
                if (!w) {
                    clickHomeButton(department, tag);
                    p_.settle(300);
                    w = subMenuWindow();
                }
                if (!w)
                    return;
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->objectName().startsWith(QLatin1String("Command")) && b->isVisible() && b->property("Index").toInt() == index) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
            }, 0);
        }
    }
    static QWidget* subMenuWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSwitchboard2") && w->isVisible())
                return w;
        return nullptr;
    }

    // ---- Exploring the windows a step opened -----------------------------------------------------

    void exploreWindow(QMdiSubWindow* sub, const QString& from, int depth)
    {
        QWidget* form = sub->widget();
        if (!form || isHome(form))
            return;
        const QString name = from + QStringLiteral(" > ") + sub->windowTitle();
        const QString kind = form->objectName() + QLatin1Char('|') + sub->windowTitle().section(QLatin1Char(':'), 0, 0);
        const QPointer<QMdiSubWindow> guard(sub);

        SSDBGridWidget* grid = mainGrid(form);
        if (grid && grid->model() && grid->model()->rowCount() > 0) {
            // The right-click menu of the first row: its items, each chosen in a step of its own, once
            // for every kind of window that offers this menu.
            const QStringList items = popupItems(sub, grid);
            const QString menuKey = form->objectName() + QLatin1Char('|') + items.join(QLatin1Char('|'));
            if (!explored_.contains(menuKey)) {
                explored_.insert(menuKey);
                for (const QString& item : items) {
                    if (!guard)
                        return;
                    step(name + QStringLiteral(" > right-click > ") + item, [this, guard, item] {
                        if (!guard)
                            return;
                        SSDBGridWidget* g = mainGrid(guard->widget());
                        clickRow(g, 0, Qt::LeftButton);
                        p_.answerer.menuChoice = item;
                        clickRow(g, 0, Qt::RightButton);
                    }, depth, {}, guard);
                }
            }
            // A double click on the first row, once for every kind of window.
            if (!explored_.contains(kind + QStringLiteral("|double-click"))) {
                explored_.insert(kind + QStringLiteral("|double-click"));
                if (!guard)
                    return;
                step(name + QStringLiteral(" > double-click row 1"), [this, guard] {
                    if (!guard)
                        return;
                    SSDBGridWidget* g = mainGrid(guard->widget());
                    const QRect cell = g->visualRect(g->model()->index(0, firstVisibleColumn(g)));
                    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                }, depth, {}, guard);
            }
        }
        if (!guard)
            return;
        // The buttons of the bar: the framework's own once per kind of window, the others once per
        // kind of window and record.
        static const QStringList generic = {QStringLiteral("Print"), QStringLiteral("Excel"), QStringLiteral("Inquire"),
                                            QStringLiteral("Graph"), QStringLiteral("Table"), QStringLiteral("Ppt"),
                                            QStringLiteral("Set")};
        for (const QString& button : barButtons(guard->widget())) {
            if (!guard)
                return;
            const QString key = generic.contains(button) ? form->objectName() + QLatin1Char('|') + button
                                                         : kind + QLatin1Char('|') + button;
            if (explored_.contains(key))
                continue;
            explored_.insert(key);
            step(name + QStringLiteral(" > button ") + button, [this, guard, button] {
                if (!guard)
                    return;
                for (QPushButton* b : barButtonWidgets(guard->widget()))
                    if (ModalAnswerer::plain(b->text()).trimmed() == button) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
            }, depth, {}, guard);
        }
    }

    static bool isHome(const QWidget* form) { return form && form->objectName() == QLatin1String("frmSwitchboard"); }

    QStringList popupItems(QMdiSubWindow* sub, SSDBGridWidget* grid)
    {
        const qsizetype before = p_.answerer.prompts.size();
        p_.mdi()->setActiveSubWindow(sub);
        clickRow(grid, 0, Qt::LeftButton);
        p_.answerer.menuChoice.clear();
        clickRow(grid, 0, Qt::RightButton);
        p_.settle(100);
        p_.newLog();
        for (qsizetype i = before; i < p_.answerer.prompts.size(); ++i)
            if (p_.answerer.prompts[i].kind == QLatin1String("menu")) {
                const QString text = p_.answerer.prompts[i].text;
                p_.answerer.prompts.remove(before, p_.answerer.prompts.size() - before);
                return text.isEmpty() ? QStringList() : text.split(QStringLiteral(" | "));
            }
        p_.answerer.prompts.remove(before, p_.answerer.prompts.size() - before);
        return {};
    }

    static int firstVisibleColumn(SSDBGridWidget* g)
    {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                return c;
        return 0;
    }
    static void clickRow(SSDBGridWidget* g, int row, Qt::MouseButton button)
    {
        if (!g || !g->model() || g->model()->rowCount() <= row)
            return;
        const QRect cell = g->visualRect(g->model()->index(row, firstVisibleColumn(g)));
        QTest::mouseClick(g->viewport(), button, Qt::NoModifier, cell.center());
    }
    static SSDBGridWidget* mainGrid(QWidget* form)
    {
        if (!form)
            return nullptr;
        SSDBGridWidget* best = nullptr;
        for (SSDBGridWidget* g : form->findChildren<SSDBGridWidget*>())
            if (g->isVisible() && (!best || g->width() * g->height() > best->width() * best->height()))
                best = g;
        return best;
    }
    static QList<QPushButton*> barButtonWidgets(QWidget* form)
    {
        QList<QPushButton*> out;
        if (!form)
            return out;
        for (QWidget* bar : form->findChildren<QWidget*>())
            if (bar->objectName().compare(QLatin1String("PicButtonBar"), Qt::CaseInsensitive) == 0)
                for (QPushButton* b : bar->findChildren<QPushButton*>())
                    if (b->isVisible() && b->isEnabled())
                        out << b;
        return out;
    }
    static QStringList barButtons(QWidget* form)
    {
        QStringList out;
        for (QPushButton* b : barButtonWidgets(form)) {
            const QString caption = ModalAnswerer::plain(b->text()).trimmed();
            // Closing and freezing the window are the crawl's own business.
            if (caption == QLatin1String("Close") || caption == QLatin1String("Freeze"))
                continue;
            out << caption;
        }
        return out;
    }

    static bool isParameterWindow(const QMdiSubWindow* sub)
    {
        return sub && sub->widget() && sub->widget()->objectName() == QLatin1String("frmSpecifyParams");
    }
    void cancelParameterWindow(QMdiSubWindow* sub, StepRecord& r)
    {
        Prompt p{QStringLiteral("frmSpecifyParams"), sub->windowTitle(), QString(), QStringLiteral("Cancel")};
        p_.answerer.prompts << p;
        (void)r;
        if (QAbstractButton* b = ModalAnswerer::button(sub->widget(), {QStringLiteral("Cancel")}))
            ModalAnswerer::click(b);
        else
            sub->close();
    }

    // ---- Judging a step -------------------------------------------------------------------------

    void judge(StepRecord& r, const QList<QMdiSubWindow*>& opened, const QList<QWidget*>& newTops)
    {
        // Enquiry text in any case; statements as the program writes them, in capitals (a sentence
        // may well "select" something).
        static const QRegularExpression enquiry(QStringLiteral("\\b(get|put) *\\(|@\\(|ZuRez_|\\bsqlite"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression statement(
            QStringLiteral("\\bSELECT\\b.*\\bFROM\\b|\\bINSERT INTO\\b|\\bUPDATE\\b.*\\bSET\\b|\\bDELETE\\b.*\\bFROM\\b|\\bWHERE\\b"));
        QStringList shown;
        for (const Prompt& pr : r.prompts) {
            if (pr.kind != QLatin1String("message"))
                continue;
            if (pr.text.contains(QLatin1String("SYSTEM ERROR ENCOUNTERED")))
                r.faults << QStringLiteral("system error: ") + pr.text.simplified();
            else if (enquiry.match(pr.text).hasMatch() || statement.match(pr.text).hasMatch())
                r.faults << QStringLiteral("message shows enquiry or SQL text: ") + pr.text.simplified();
            if (shown.contains(pr.text))
                r.faults << QStringLiteral("the same message twice: ") + pr.text.simplified();
            shown << pr.text;
        }
        for (const QString& e : r.errors)
            if (!expected(r.row, e))
                r.faults << QStringLiteral("error ") + e;
        if (!r.mainEnabled)
            r.faults << QStringLiteral("the main window is left disabled");
        // A button of the home screen or of its sub-menu window answers its click with something the
        // user sees: a window, a question or message, or a document or program opened.
        if (r.button && opened.isEmpty() && newTops.isEmpty() && r.prompts.isEmpty() && r.outside.isEmpty())
            r.faults << QStringLiteral("the button shows nothing: no window, no message");
        QMdiSubWindow* active = p_.mdi()->activeSubWindow();
        const QList<QMdiSubWindow*> stack = p_.mdi()->subWindowList(QMdiArea::StackingOrder);
        for (QMdiSubWindow* sub : opened) {
            if (!sub->isVisible())
                r.faults << QStringLiteral("the new window \"%1\" is not shown").arg(sub->windowTitle());
            else if (opened.size() == 1 && sub != active)
                r.faults << QStringLiteral("the new window \"%1\" is not the active window (active: \"%2\")")
                                .arg(sub->windowTitle(), active ? active->windowTitle() : QString());
            else if (opened.size() == 1 && !stack.isEmpty() && stack.last() != sub)
                r.faults << QStringLiteral("the new window \"%1\" lies behind \"%2\"").arg(sub->windowTitle(), stack.last()->windowTitle());
            if (isParameterWindow(sub))
                r.faults << QStringLiteral("the parameter window stays open after Cancel");
            else if (sub->widget() && sub->widget()->objectName() == QLatin1String("frmEditQuery") &&
                     r.row.contains(QLatin1String("Cancel")))
                r.faults << QStringLiteral("the enquiry editor stays open after Cancel");
        }
        for (QWidget* w : newTops)
            if (w->objectName() == QLatin1String("frmWait"))
                r.faults << QStringLiteral("the wait window stays on the screen");
        for (const Excused& x : excused_)
            if (!r.faults.isEmpty() && QRegularExpression(QLatin1String(x.row)).match(r.row).hasMatch())
                r.excusedBy = QLatin1String(x.fault);
    }

    bool expected(const QString& row, const QString& error) const
    {
        for (const Expected& x : expected_)
            if (QRegularExpression(QLatin1String(x.row)).match(row).hasMatch() &&
                QRegularExpression(QLatin1String(x.message)).match(error).hasMatch())
                return true;
        return false;
    }

    static QStringList logErrors(const QString& log)
    {
        static const QRegularExpression error(QStringLiteral("Error:  \\((\\d+)\\) ([^\\r\\n]*)"));
        QStringList out;
        auto it = error.globalMatch(log);
        while (it.hasNext()) {
            const auto m = it.next();
            out << QStringLiteral("(%1) %2").arg(m.captured(1), m.captured(2));
        }
        return out;
    }

    // ---- Windows --------------------------------------------------------------------------------

    QList<QPointer<QMdiSubWindow>> subWindows() const
    {
        QList<QPointer<QMdiSubWindow>> out;
        for (QMdiSubWindow* s : p_.mdi()->subWindowList())
            out << s;
        return out;
    }
    QList<QMdiSubWindow*> newSubWindows(const QList<QPointer<QMdiSubWindow>>& before) const
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : p_.mdi()->subWindowList()) {
            bool old = false;
            for (const auto& b : before)
                old = old || b.data() == s;
            if (!old)
                out << s;
        }
        return out;
    }
    QSet<QWidget*> topLevels() const
    {
        QSet<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &p_.screen() && !qobject_cast<QMenu*>(w) && !w->inherits("QTipLabel"))
                out.insert(w);
        return out;
    }

    // Closes what the step opened: child windows through their close box, other windows too.
    void closeAll(const QList<QPointer<QMdiSubWindow>>& before, const QSet<QWidget*>& topBefore, const QString& row)
    {
        for (int round = 0; round < 3; ++round) {
            const QList<QMdiSubWindow*> left = newSubWindows(before);
            QList<QWidget*> tops;
            for (QWidget* w : topLevels())
                if (!topBefore.contains(w))
                    tops << w;
            bool onlyHome = true;
            for (QMdiSubWindow* s : left)
                onlyHome = onlyHome && isHome(s->widget());
            if (onlyHome && tops.isEmpty())
                return;
            for (QMdiSubWindow* s : left)
                if (!isHome(s->widget()))
                    s->close();
            for (QWidget* w : tops)
                w->close();
            p_.settle(200);
        }
        // What would not close goes, so that the next step starts as the others did.
        for (QMdiSubWindow* s : newSubWindows(before)) {
            if (isHome(s->widget()))
                continue;
            if (!records.isEmpty())
                records.last().faults << QStringLiteral("the window \"%1\" cannot be closed (%2)").arg(s->windowTitle(), row);
            s->hide();
            s->deleteLater();
        }
        p_.settle(100);
    }

    void picture(const QString& row)
    {
        if (shots_.isEmpty())
            return;
        QString name = row;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QString base = QStringLiteral("%1/%2-%3").arg(shots_).arg(records.size(), 3, 10, QLatin1Char('0')).arg(name.left(80));
        p_.screen().grab().save(base + QStringLiteral(".png"));
        // Windows of their own beside the main window (a sub-menu window, a wait window left behind).
        int n = 0;
        for (QWidget* w : topLevels())
            w->grab().save(base + QStringLiteral("-window%1.png").arg(++n));
    }

    Program& p_;
    QString label_;
    QList<Expected> expected_;
    QList<Excused> excused_;
    QString shots_;
    QSet<QString> explored_;
    int promptPictures_ = 0;
    bool nextIsButton_ = false;  // the next step clicks a button of the home screen or its sub-menu window
    Watchdog watchdog_{240};
};

}  // namespace crawl
