// What a user reads in the choosers and pickers: every chooser and value picker the home screen and the
// list, details and pivot windows offer is opened with clicks on the demonstration database, and the
// texts it shows are read as they are drawn (window titles, labels, buttons, boxes, tabs, the headings
// and rows of grids and of open drop-down lists). None may be the internal name of a field that has a
// caption of its own, and no caption may hold an unanswered question ("=?") or an empty list ("()").
// Texts must also fit: where a window has room beside a grid's columns, no cell's text is cut, and the
// import's file type box shows its whole text. Pictures of the calendar, the import's set-up window and
// the quick search's field chooser go to the temporary folder (captions-*.png) to be looked at.
//
// The windows are driven with mouse and key events sent to the widgets themselves: nothing depends on
// which window the platform gives the keyboard focus.
#include "journeys/JourneyFixture.h"

#include "contacts/app/frmCalendar.h"
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard2.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_Infiles.h"
#include "framework/clauses/frmSelectBoolean.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/GridColumnFit.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/WrapTabStrip.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

using journeys::JourneyFixture;

QString plainText(QString text) { return text.remove(QLatin1Char('&')).trimmed(); }

// Every text a user reads in the window: its title, the labels, buttons, boxes, tabs and list items
// shown, and the visible headings and rows on screen of its grids.
QStringList readTexts(QWidget* root)
{
    QStringList out{root->windowTitle()};
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out << c->currentText();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
        else if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        else if (auto* grid = qobject_cast<QTableView*>(w)) {
            const QAbstractItemModel* m = grid->model();
            if (!m)
                continue;
            const int last = std::min(m->rowCount(), 40);
            for (int c = 0; c < m->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                if (grid->horizontalHeader()->isVisible())
                    out << m->headerData(c, Qt::Horizontal).toString();
                for (int r = 0; r < last; ++r)
                    out << m->index(r, c).data().toString();
            }
        }
    }
    for (QString& t : out)
        t = plainText(t);
    out.removeAll(QString());
    return out;
}

// The captions of the window: its title and its title label.
QStringList readCaptions(QWidget* root)
{
    QStringList out{root->windowTitle()};
    if (auto* parent = qobject_cast<QMdiSubWindow*>(root->parentWidget()))
        out << parent->windowTitle();
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->objectName().compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0 && l->isVisibleTo(root))
            out << l->text();
    return out;
}

// The columns of a grid whose texts on screen are cut although the grid has room beside its columns.
QStringList cutColumns(QTableView* grid)
{
    QStringList out;
    const QAbstractItemModel* m = grid ? grid->model() : nullptr;
    if (!m)
        return out;
    int used = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            used += grid->columnWidth(c);
    if (used >= grid->viewport()->width())
        return out;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && GridColumnFit::NeededWidth(*grid, c) > grid->columnWidth(c))
            out << QStringLiteral("column %1 (%2): needs %3 px, has %4 px beside %5 px of room")
                       .arg(c)
                       .arg(m->headerData(c, Qt::Horizontal).toString())
                       .arg(GridColumnFit::NeededWidth(*grid, c))
                       .arg(grid->columnWidth(c))
                       .arg(grid->viewport()->width() - used);
    return out;
}

void savePicture(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir::temp().filePath(QStringLiteral("captions-") + name + QStringLiteral(".png"));
    w->grab().save(path);
}

class CaptionsJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        startOnDemo(extraRows);
        // The names of fields whose caption says something else. A name that is also some field's
        // caption ("Customer") reads as that caption.
        QSet<QString> captions;
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        ASSERT_TRUE(fields);
        for (const QX_FieldPtr& f : *fields)
            captions.insert(f->Caption().trimmed().toLower());
        // A name with blanks for its underscores ("TxtDelimiter Name") is no caption either.
        for (const QX_FieldPtr& f : *fields)
            if (!f->Caption().trimmed().isEmpty())
                for (const QString& name : {f->Name(), QString(f->Name()).replace(QLatin1Char('_'), QLatin1Char(' '))})
                    if (!captions.contains(name.toLower()))
                        internalNames.insert(name);
        // Data that happens to bear a field's name: the field map the mail integration reads is
        // called "email".
        internalNames.remove(QStringLiteral("email"));
        // The names of the menu rows (user reports among them) whose caption or title says something
        // else; a name that is some row's caption or title ("Customers") reads as that.
        QStringList rowNames;
        const auto rows = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT MenuItem, Caption, Title FROM ZuRez_Menus"),
                                                                dao::Params{}, dao::dbOpenSnapshot);
        for (; !rows->Eof(); rows->MoveNext()) {
            rowNames << rows->value(0).toString();
            for (int c = 1; c <= 2; ++c)
                captions.insert(plainText(rows->value(c).toString()).toLower());
        }
        rows->Close();
        for (const QString& name : rowNames)
            if (!captions.contains(name.toLower()))
                internalNames.insert(name);
        // Every modal window met is read, then closed as Cancel closes it.
        watcher.setInterval(15);
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [this] { answerModal(); });
        watcher.start();
    }
    void TearDown() override
    {
        watcher.stop();
        JourneyFixture::TearDown();
    }

    // Reads what the window shows; a fault names where it was seen.
    void judge(const QString& where, QWidget* window)
    {
        static const QRegularExpression separators(QStringLiteral("[,;:|]"));
        for (const QString& text : readTexts(window))
            for (QString part : QStringList(text) + text.split(separators)) {
                part = part.trimmed().remove(QLatin1Char('"'));
                if (internalNames.contains(part))
                    faults << where + QStringLiteral(": the internal name \"") + part + QStringLiteral("\" is shown in \"") + text +
                                  QStringLiteral("\"");
            }
        for (const QString& caption : readCaptions(window))
            if (caption.contains(QLatin1String("=?")) || caption.contains(QLatin1String("()")))
                faults << where + QStringLiteral(": the caption \"") + caption + QStringLiteral("\"");
        ++judged;
    }

    // The open drop-down list of each combo box of the window, read and closed again.
    void judgeDropDowns(const QString& where, QWidget* window)
    {
        QList<QPointer<SSDBComboWidget>> combos;
        for (SSDBComboWidget* c : window->findChildren<SSDBComboWidget*>())
            combos << c;
        for (const QPointer<SSDBComboWidget>& combo : combos) {
            if (!combo || !combo->isVisible() || !combo->isEnabled())
                continue;
            combo->showPopup();
            settle(50);
            if (combo && combo->listView())
                judge(where + QStringLiteral(" > list of ") + combo->objectName(), combo->listView());
            if (combo)
                combo->hidePopup();
            settle();
        }
    }

    void answerModal()
    {
        if (inAnswer)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isModal())
                    modal = w;
        }
        // A window is answered once; should it still be up a second later (the click came before it
        // could take it), it is answered again. A new window at a deleted one's address is new.
        if (!modal || (modal == lastAnswered && sinceAnswer.elapsed() < 1000))
            return;
        inAnswer = true;
        lastAnswered = modal;
        sinceAnswer.start();
        const QString where = step + QStringLiteral(" > ") + (modal->windowTitle().isEmpty() ? modal->objectName() : modal->windowTitle());
        seenModals << modal->objectName();
        if (auto* picker = dynamic_cast<frmSelectValues*>(modal)) {
            judge(where, picker);
            if (QString(shotOfNextPicker).size()) {
                savePicture(picker, shotOfNextPicker);
                shotOfNextPicker.clear();
            }
            SSDBGridWidget* grid = picker->findChild<SSDBGridWidget*>();
            int row = -1;
            for (int r = 0; grid && r < grid->model()->rowCount() && !pickNext.isEmpty(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (!grid->isColumnHidden(c) && grid->model()->index(r, c).data().toString() == pickNext)
                        row = r;
            pickNext.clear();
            if (row >= 0) {
                grid->grid()->SelBookmarks().Add(rt::Variant(row + 1));
                QTest::mouseClick(picker->CommandOK, Qt::LeftButton);
            } else {
                QTest::mouseClick(picker->CommandCancel, Qt::LeftButton);
            }
        } else if (auto* yesNo = dynamic_cast<frmSelectBoolean*>(modal)) {
            judge(where, yesNo);
            QTest::mouseClick(yesNo->CommandCancel, Qt::LeftButton);
        } else {
            // The enquiry editor a new report opens in, and any other dialog.
            judge(where, modal);
            judgeDropDowns(where, modal);
            if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("cmdModalCancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        inAnswer = false;
    }

    // The windows of the document area shown now, oldest first.
    QList<QPointer<QMdiSubWindow>> shownWindows() const
    {
        QList<QPointer<QMdiSubWindow>> out;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (sub->isVisible())
                out << sub;
        return out;
    }

    // Reads a window the step opened and every chooser and picker in it: each tab, the drop-down
    // lists, each "..." button of its filter rows and "Also filter by ...".
    void explore(const QString& where, QWidget* form)
    {
        const QPointer<QWidget> guard(form);
        QList<QToolButton*> tabs;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (auto* strip = dynamic_cast<WrapTabStrip*>(w))
                for (int t = 0; t < strip->Tabs(); ++t)
                    tabs << strip->TabButton(t);
        QTabWidget* tabWidget = form->findChild<QTabWidget*>();
        const int pages = std::max<int>(std::max<int>(1, int(tabs.size())), tabWidget ? tabWidget->count() : 1);
        for (int t = 0; t < pages && guard; ++t) {
            if (t < tabs.size() && tabs[t])
                click(tabs[t]);
            else if (tabWidget && t < tabWidget->count())
                QTest::mouseClick(tabWidget->tabBar(), Qt::LeftButton, {}, tabWidget->tabBar()->tabRect(t).center());
            settle(50);
            if (!guard)
                return;
            const QString page = where + QStringLiteral(" (page %1)").arg(t + 1);
            judge(page, guard);
            judgeDropDowns(page, guard);
            QList<QPointer<Edit_FixedClause>> filters;
            for (QWidget* w : guard->findChildren<QWidget*>())
                if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
                    filters << f;
            for (const QPointer<Edit_FixedClause>& f : filters) {
                for (int n = 1; n <= 12 && f && guard; ++n)
                    if (f->cmd(n) && f->cmd(n)->isVisible()) {
                        click(f->cmd(n));
                        settle(100);
                        if (f && guard)
                            judge(page + QStringLiteral(" after the picker of row %1").arg(n), guard);
                    }
                if (f && f->cmdFilterMore && f->cmdFilterMore->isVisible()) {
                    click(f->cmdFilterMore);
                    settle(100);
                }
            }
        }
    }

    template <class Form>
    Form* newest() const
    {
        const auto shown = windows<Form>();
        return shown.isEmpty() ? nullptr : shown.last();
    }
    static SSDBGridWidget* gridOf(QWidget* form)
    {
        SSDBGridWidget* best = nullptr;
        for (SSDBGridWidget* g : form->findChildren<SSDBGridWidget*>())
            if (g->isVisible() && (!best || g->width() * g->height() > best->width() * best->height()))
                best = g;
        return best;
    }
    // A list window of the home screen's first department: the customers.
    frmResults* customerList()
    {
        clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCustList"));
        return newest<frmResults>();
    }
    void closeWindowsSince(const QList<QPointer<QMdiSubWindow>>& before)
    {
        for (int round = 0; round < 3; ++round) {
            for (const QPointer<QMdiSubWindow>& sub : shownWindows())
                if (sub && !before.contains(sub) && !dynamic_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                    sub->close();
            settle(100);
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (dynamic_cast<Clientbook::frmSwitchboard2*>(w) || dynamic_cast<Clientbook::frmQuickSearch*>(w)))
                w->close();
        settle(50);
    }

    // A field map of communications besides the shipped ones.
    QStringList extraRows{QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Calls', 'Communication', 'Subject', 'Subject')")};
    QSet<QString> internalNames;
    QStringList faults;
    QStringList seenModals;
    QString step;
    QString pickNext;          // the row text the next value picker chooses (else it is cancelled)
    QString shotOfNextPicker;  // the picture's name of the next value picker
    int judged = 0;
    QTimer watcher;
    QPointer<QWidget> lastAnswered;
    QElapsedTimer sinceAnswer;
    bool inAnswer = false;
};

TEST_F(CaptionsJourney, ChoosersAndPickersShowCaptionsAndNamesNeverInternalNames)
{
    struct Route {
        const char* name;
        // Opens the windows to read; the choosers in them are opened by the test.
        std::function<void()> open;
    };
    auto& t = *this;
    const QList<Route> routes = {
        {"Home > Filing > Quick search bar > Search Field",
         [&] {
             t.clickHome(QStringLiteral("Filing"), QStringLiteral("SwbQuickSearch"));
             auto* bar = Clientbook::frmQuickSearch::Current();
             ASSERT_TRUE(bar);
             t.judge(QStringLiteral("quick search bar"), bar);
             t.shotOfNextPicker = QStringLiteral("quick-search-chooser");
             t.click(bar->cmdChooseField);
             t.settle(200);
         }},
        {"Home > Filing > Calendar of the day",
         [&] { t.clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCalendar")); }},
        {"Calendar > New Communication or Event",
         [&] {
             t.clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
             auto* calendar = t.newest<Clientbook::frmCalendar>();
             ASSERT_TRUE(calendar);
             t.click(calendar->MnuNewComm2);
             t.settle(300);
         }},
        {"Home > Analysis > New report",
         [&] { t.clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportAdd")); }},
        {"Home > Analysis > Edit a report",
         [&] { t.clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportEdit")); }},
        {"Home > Analysis > Remove a report",
         [&] { t.clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportDelete")); }},
        {"Home > Analysis > My reports > Sales of a Salesperson by City",
         [&] {
             t.clickSubMenu(QStringLiteral("Analysis"), QStringLiteral("Dynamic_Database"), QStringLiteral("Sales of a Salesperson by City"));
         }},
        {"Home > Data Exchange > Imports > Set up an import from a delimited text file",
         [&] {
             t.clickSubMenu(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("Set up an import from a delimited text file"));
         }},
        // With a user: on a database without users the button only says so.
        {"Home > Set-up > What a user may see",
         [&] {
             QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter) VALUES ('ADA', '()')"));
             t.clickHome(QStringLiteral("Set-up"), QStringLiteral("SwbEditUser"));
         }},
        {"Home > Set-up > More > Fields that match duplicates",
         [&] { t.clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("Fields that match duplicates")); }},
        {"Home > Set-up > More > List of duplicates",
         [&] { t.clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("List of duplicates")); }},
        {"Home > Set-up > More > Field maps",
         [&] { t.clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("Field maps")); }},
        {"Customers > right-click > Update Selected...",
         [&] {
             frmResults* list = t.customerList();
             ASSERT_TRUE(list);
             t.selectRow(gridOf(list), 0);
             t.rightClickCell(gridOf(list), 0, 2, QStringLiteral("Update Selected..."));
         }},
        {"Customers > right-click > Add to lists...",
         [&] {
             frmResults* list = t.customerList();
             ASSERT_TRUE(list);
             t.selectRow(gridOf(list), 0);
             t.rightClickCell(gridOf(list), 0, 2, QStringLiteral("Add to lists..."));
         }},
        {"Customers > Inquire",
         [&] {
             frmResults* list = t.customerList();
             ASSERT_TRUE(list);
             auto* inquire = list->findChild<QPushButton*>(QStringLiteral("cmdEditQuery"));
             ASSERT_TRUE(inquire);
             t.click(inquire);
             t.settle(300);
         }},
        {"Customers > double-click > Customer",
         [&] {
             frmResults* list = t.customerList();
             ASSERT_TRUE(list);
             t.clickCell(gridOf(list), 0, 2, true);
             t.settle(300);
         }},
        {"Communications > double-click > Communication",
         [&] {
             t.clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCommList"));
             frmResults* list = t.newest<frmResults>();
             ASSERT_TRUE(list);
             t.clickCell(gridOf(list), 0, 2, true);
             t.settle(300);
         }},
        {"Reports > Sales by Customer and Date (pivot) > Inquire",
         [&] {
             t.choose(QStringLiteral("Sales by C&ustomer and Date"));
             QWidget* pivot = t.screen->mdiArea()->activeSubWindow() ? t.screen->mdiArea()->activeSubWindow()->widget() : nullptr;
             ASSERT_TRUE(pivot);
             auto* inquire = pivot->findChild<QPushButton*>(QStringLiteral("cmdEditQuery"));
             ASSERT_TRUE(inquire);
             t.click(inquire);
             t.settle(300);
         }},
    };
    for (const Route& route : routes) {
        step = QLatin1String(route.name);
        SCOPED_TRACE(route.name);
        const QList<QPointer<QMdiSubWindow>> before = shownWindows();
        const int judgedBefore = judged;
        route.open();
        for (const QPointer<QMdiSubWindow>& sub : shownWindows())
            if (sub && !before.contains(sub) && sub->widget() && !dynamic_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                explore(step + QStringLiteral(" > ") + sub->windowTitle(), sub->widget());
        EXPECT_GT(judged, judgedBefore) << "the route opened nothing to read";
        closeWindowsSince(before);
    }
    // The pickers and choosers were met: the quick search's field chooser, the value pickers of the
    // filter rows (report, delimiter, duplicate fields, user, customer, salesperson, list, map), the
    // yes/no choice and the editor a new report opens in.
    EXPECT_GE(seenModals.count(QStringLiteral("frmSelectValues")), 12) << seenModals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(seenModals.contains(QStringLiteral("EditQueryModal"))) << seenModals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A value chosen in a picker reads as its name in the filter row, and a record's window as the
// record's name.
TEST_F(CaptionsJourney, AChosenValueAndARecordReadAsTheirNames)
{
    const struct {
        const char* department;
        const char* opener;  // a home button, or "sub-menu>caption"
        const char* pick;    // the row to choose in the picker of the first filter row
        const char* shown;   // the row's box afterwards
    } cases[] = {
        {"Analysis", "SwbReportEdit", "Sales of a Salesperson by City", "Sales of a Salesperson by City"},
        // Added to the fields chosen before.
        {"Set-up", "SwbSetupMore>Fields that match duplicates", "Phone", "Postcode, Name, Phone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        const QList<QPointer<QMdiSubWindow>> before = shownWindows();
        const QString opener = QLatin1String(c.opener);
        if (opener.contains(QLatin1Char('>')))
            clickSubMenu(QLatin1String(c.department), opener.section(QLatin1Char('>'), 0, 0), opener.section(QLatin1Char('>'), 1));
        else
            clickHome(QLatin1String(c.department), opener);
        frmSpecifyParams* prompt = newest<frmSpecifyParams>();
        ASSERT_TRUE(prompt);
        Edit_FixedClause* filter = nullptr;
        for (QWidget* w : prompt->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
                filter = f;
        ASSERT_TRUE(filter && filter->cmd(1));
        pickNext = QLatin1String(c.pick);
        click(filter->cmd(1));
        settle(200);
        EXPECT_EQ(filter->Txt(1)->text(), QLatin1String(c.shown));
        // Going back into the box to change it, the user edits the names, not the internal ones.
        QTest::mouseClick(filter->Txt(1), Qt::LeftButton);
        filter->Txt(1)->setFocus(Qt::MouseFocusReason);
        settle();
        EXPECT_FALSE(internalNames.contains(plainText(filter->Txt(1)->text()).remove(QLatin1Char('"'))))
            << filter->Txt(1)->text().toStdString();
        EXPECT_FALSE(prompt->Title->text().contains(QLatin1String("=?"))) << prompt->Title->text().toStdString();
        closeWindowsSince(before);
    }

    // A communication's window is captioned with the record, not with the name of its key.
    clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCommList"));
    frmResults* list = newest<frmResults>();
    ASSERT_TRUE(list);
    const QList<QPointer<QMdiSubWindow>> before = shownWindows();
    SSDBGridWidget* grid = gridOf(list);
    ASSERT_TRUE(grid);
    const int keyColumn = columnHeaded(grid, QStringLiteral("Communication"));
    ASSERT_GE(keyColumn, 0);
    const QString key = grid->model()->index(0, keyColumn).data().toString();
    clickCell(grid, 0, 2, true);
    settle(300);
    QStringList titles;
    for (const QPointer<QMdiSubWindow>& sub : shownWindows())
        if (!before.contains(sub))
            titles << sub->windowTitle();
    ASSERT_EQ(titles.size(), 1) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(titles.first(), QStringLiteral("Communication: ") + key);
}

// Texts that fit: the calendar's grid on its busiest day, the import's file type, the pivot table's
// headings and a field map's entities are not cut where their windows have room.
TEST_F(CaptionsJourney, TextsFitWhereTheWindowHasRoom)
{
    // The calendar on the day whose communications name the longest contact.
    clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
    auto* calendar = newest<Clientbook::frmCalendar>();
    ASSERT_TRUE(calendar);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(calendar->parentWidget()))
        sub->showMaximized();
    const rt::Variant day = scalar(QStringLiteral(
        "SELECT TOP 1 c.SDate FROM Communication AS c INNER JOIN Contact AS k ON k.Contact = c.Contact "
        "WHERE c.SDate IS NOT NULL ORDER BY Len(k.Contact_Name) + Len(c.Subject) DESC"));
    ASSERT_FALSE(day.isNull());
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(day.toDate(), y, m, d, hh, mm, ss);
    const QDate date(y, m, d);
    ASSERT_TRUE(date.isValid()) << day.toString().toStdString();
    // A click on the day in the month calendar.
    calendar->Calendar->setSelectedDate(date);
    settle(300);
    SSDBGridWidget* grid = gridOf(calendar);
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->model()->rowCount(), 1);
    EXPECT_TRUE(cutColumns(grid).isEmpty()) << cutColumns(grid).join(QLatin1Char('\n')).toStdString();
    savePicture(calendar->parentWidget(), QStringLiteral("calendar"));
    closeWindowsSince({});

    // The import's set-up: the type of the files it lists, whole.
    clickSubMenu(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"), QStringLiteral("Set up an import from a delimited text file"));
    frmSpecifyParams* prompt = newest<frmSpecifyParams>();
    ASSERT_TRUE(prompt);
    Edit_Infiles* files = nullptr;
    for (QWidget* w : prompt->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<Edit_Infiles*>(w))
            files = f;
    ASSERT_TRUE(files);
    QLineEdit* type = files->FileType;
    const int textWidth = type->fontMetrics().horizontalAdvance(type->text());
    EXPECT_LE(textWidth, type->contentsRect().width() - type->textMargins().left() - type->textMargins().right() - 4)
        << type->text().toStdString();
    EXPECT_TRUE(type->text().startsWith(QLatin1String("Delimited text files"))) << type->text().toStdString();
    EXPECT_FALSE(prompt->Title->text().contains(QLatin1String("()"))) << prompt->Title->text().toStdString();
    savePicture(prompt->parentWidget(), QStringLiteral("import"));
    closeWindowsSince({});

    // The pivot table's headings.
    choose(QStringLiteral("Sales by C&ustomer and Date"));
    QMdiSubWindow* pivot = screen->mdiArea()->activeSubWindow();
    ASSERT_TRUE(pivot);
    pivot->showMaximized();
    settle(200);
    QTableView* table = nullptr;
    for (QTableView* v : pivot->findChildren<QTableView*>())
        if (v->isVisible())
            table = v;
    ASSERT_TRUE(table);
    EXPECT_TRUE(cutColumns(table).isEmpty()) << cutColumns(table).join(QLatin1Char('\n')).toStdString();
    savePicture(pivot, QStringLiteral("pivot"));
    closeWindowsSince({});

    // A field map of communications: its entity column reads "Communication".
    clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("Field maps"));
    prompt = newest<frmSpecifyParams>();
    ASSERT_TRUE(prompt);
    Edit_FixedClause* filter = nullptr;
    for (QWidget* w : prompt->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
            filter = f;
    ASSERT_TRUE(filter);
    pickNext = QStringLiteral("Calls");
    click(filter->cmd(1));
    settle(200);
    click(prompt->cmdOK);
    settle(300);
    frmResults* map = newest<frmResults>();
    ASSERT_TRUE(map) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(map->parentWidget()))
        sub->showMaximized();
    settle(100);
    SSDBGridWidget* mapGrid = gridOf(map);
    ASSERT_TRUE(mapGrid);
    EXPECT_GE(rowShowing(mapGrid, columnHeaded(mapGrid, QStringLiteral("Entity")), QStringLiteral("Communication")), 0);
    EXPECT_TRUE(cutColumns(mapGrid).isEmpty()) << cutColumns(mapGrid).join(QLatin1Char('\n')).toStdString();
}

}  // namespace
