// Journeys through the parameter window: what a command or an enquiry still needs is asked for, the
// answer reaches what runs, and Cancel leaves nothing behind; a window asked for again comes in front
// of the window that asked, and cancelling it checks nothing typed.
#include "journeys/JourneyFixture.h"
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/AccessKeys.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/WrapTabStrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using journeys::JourneyFixture;

class ParamsJourney : public JourneyFixture {
protected:
    // The filter control on the parameter window's tabs.
    static Edit_FixedClause* filterIn(frmSpecifyParams* window)
    {
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* filter = dynamic_cast<Edit_FixedClause*>(w); filter && filter->isVisible())
                return filter;
        return nullptr;
    }
    // Types the text into row n of the filter control on the window's current tab, as a user does:
    // a click into the box, then key by key.
    static void typeIntoRow(Edit_FixedClause* filter, int n, const QString& text)
    {
        QLineEdit* box = filter->Txt(n);
        ASSERT_TRUE(box);
        journeys::typeInto(box, text);
    }
    // Window > the window of this title, as a click on it in the Window menu does.
    void chooseWindow(const QString& title)
    {
        QMenu* menu = nullptr;
        for (QAction* a : screen->menuBar()->actions())
            if (a->menu() && plain(a->text()) == QLatin1String("Window"))
                menu = a->menu();
        ASSERT_TRUE(menu);
        emit menu->aboutToShow();
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->property("WindowListItem").toBool() && plain(a->text()).endsWith(title))
                found = a;
        ASSERT_TRUE(found) << title.toStdString() << " / " << windowTitles().join(" | ").toStdString();
        found->trigger();
        settle(200);
    }
    // What keeps the parameter window from being the one the user works in: empty when it is the
    // active window, on top of the others, with the focus inside it.
    QString notInFront(frmSpecifyParams* ask) const
    {
        auto* sub = ask ? qobject_cast<QMdiSubWindow*>(ask->parentWidget()) : nullptr;
        if (!sub)
            return QStringLiteral("no parameter window");
        QMdiArea* area = screen->mdiArea();
        const QMdiSubWindow* active = area->activeSubWindow();
        if (active != sub)
            return QStringLiteral("the active window is ") + (active ? active->windowTitle() : QStringLiteral("none"));
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        if (stack.isEmpty() || stack.last() != sub)
            return QStringLiteral("on top is ") + (stack.isEmpty() ? QStringLiteral("nothing") : stack.last()->windowTitle());
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !sub->isAncestorOf(focus))
            return QStringLiteral("the focus is in ") + (focus ? focus->objectName() + QLatin1Char(' ') + focus->window()->windowTitle() : QStringLiteral("nothing"));
        return QString();
    }
    // Every customer's key and salesperson, to see which rows a command changed.
    static QMap<QString, QString> salespersons()
    {
        QMap<QString, QString> out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Customer, Salesperson FROM Customer"), dao::Params{},
                                                              dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            out.insert(rs->value(0).toString(), rs->value(1).toString());
            rs->MoveNext();
        }
        rs->Close();
        return out;
    }
};

// Enquiry > Edit on the customer list, Filter By > Also filter by > City left as "?", Run: the
// parameter window asks for the city, and the list shows that city's customers only.
TEST_F(ParamsJourney, AnOpenFilterOfTheEnquiryEditorIsAskedForAndFiltersTheResult)
{
    startOnDemo();
    const QString city = scalar("SELECT City FROM Customer WHERE City IS NOT NULL GROUP BY City ORDER BY COUNT(*) DESC").toString();
    const long inCity = scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE City='%1'").arg(city)).toLong();
    const long all = scalar("SELECT COUNT(*) FROM Customer").toLong();
    ASSERT_GT(inCity, 1);
    ASSERT_LT(inCity, all);

    choose(QStringLiteral("Customers"));
    // Enquiry > Edit: the command its menu item sends (the fixture's main window has no form handler
    // to bind its fixed items).
    Commands::create()->ExecCommand(QStringLiteral("cmdEditQuery"), QString());
    settle(200);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(" | ").toStdString();
    frmEditQuery* editor = editors.first();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget()))
        sub->showMaximized();
    QTabBar* tabs = editor->SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    auto* filter = dynamic_cast<Edit_FixedClause*>(editor->ClauseWidget(2));
    ASSERT_TRUE(filter);
    bool seen = false;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("City")}, &seen);
    click(filter->cmdFilterMore);
    settle(100);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(filter->Txt(1));
    EXPECT_EQ(filter->Txt(1)->text(), "?");
    picture(QStringLiteral("params-editor-open-city"));

    const QList<frmResults*> before = windows<frmResults>();
    click(editor->cmdOK);
    settle(200);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(windows<frmResults>().size(), before.size()) << "nothing runs before the city is given";
    EXPECT_EQ(ask->SSTab1->TabCaption(0), "City");
    auto* askFilter = filterIn(ask);
    ASSERT_TRUE(askFilter);
    typeIntoRow(askFilter, 1, city);
    ask->grab().save(QStringLiteral("/tmp/journey-params-editor-city.png"));
    click(ask->cmdOK);
    settle(300);

    QList<frmResults*> made;
    for (frmResults* w : windows<frmResults>())
        if (!before.contains(w))
            made << w;
    ASSERT_EQ(made.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const QStringList names = testsupport::ListColumn(made.first(), QStringLiteral("Customer_Name"));
    EXPECT_EQ(names.size(), inCity);
    EXPECT_EQ(testsupport::ListColumn(made.first(), QStringLiteral("City")).count(city), inCity);
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << "the parameter window closes once the results show";
    EXPECT_EQ(windows<frmEditQuery>().size(), 1) << "the editor stays";
    picture(QStringLiteral("params-editor-filtered"));
}

// Customer list, three rows selected, right-click > Update Selected...: the new salesperson is asked
// for, and only the selected customers change.
TEST_F(ParamsJourney, UpdateSelectedAsksForTheNewValuesAndChangesOnlyTheSelectedRows)
{
    startOnDemo();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    clickCell(grid, 0, 1);
    selectRow(grid, 0);
    // Shift and a click on the third row's selector: the first three rows are selected.
    QHeaderView* selectors = grid->verticalHeader();
    QTest::mouseClick(selectors->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(selectors->width() / 2, selectors->sectionViewportPosition(2) + selectors->sectionSize(2) / 2));
    settle();
    const QStringList chosen = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 3);
    ASSERT_EQ(chosen.size(), 3);
    const QMap<QString, QString> before = salespersons();
    // A salesperson the database knows, given to fewer customers than any other.
    const QString newcomer = scalar("SELECT Salesperson FROM Customer WHERE Salesperson IS NOT NULL AND Salesperson <> '' "
                                    "GROUP BY Salesperson ORDER BY COUNT(*)").toString();
    ASSERT_FALSE(newcomer.isEmpty());

    host.messageBox->answers.enqueue(rt::vbOK);  // "You are about to update 3 customers"
    rightClickCell(grid, 1, 1, QStringLiteral("Update Selected..."));
    settle(200);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(salespersons(), before) << "nothing changes before the values are given";
    auto* values = filterIn(ask);
    ASSERT_TRUE(values);
    ASSERT_TRUE(values->Lbl(1));
    EXPECT_TRUE(values->Lbl(1)->text().contains(QStringLiteral("Salesperson"))) << values->Lbl(1)->text().toStdString();
    typeIntoRow(values, 1, newcomer);
    ask->grab().save(QStringLiteral("/tmp/journey-params-bulk-update.png"));
    click(ask->cmdOK);
    settle(300);

    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("You are about to update 3 customers")))
        << newcomer.toStdString() << " / " << values->Txt(1)->text().toStdString() << " / " << ask->Title->text().toStdString()
        << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const QMap<QString, QString> after = salespersons();
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    // A selected customer that already had the salesperson would not show as changed.
    for (const QString& key : chosen)
        EXPECT_EQ(after.value(key), newcomer) << key.toStdString();
    for (const QString& key : changed)
        EXPECT_TRUE(chosen.contains(key)) << "customer " << key.toStdString() << " was not selected";
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty() || !prompt()->isVisible() || prompt()->cmdClose->text() == "Close");
}

// The right-click rows of the customer list that need more than the selection ask for it; Cancel
// leaves no window and changes nothing.
TEST_F(ParamsJourney, RowsThatNeedMoreThanTheSelectionAskAndCancelLeavesNothing)
{
    startOnDemo();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const struct {
        const char* row;
        const char* asked;  // the caption of the tab the window opens on
        const char* picture;
    } cases[] = {
        {"Update Selected...", "New values", "bulk-update-cancel"},
        {"Mailing...", "Type, document and subject of the mailing", "mailing"},
        {"Export sales of the selected customers", "File to export to", "export-sales"},
        {"Apply communication plan...", "Plan", "apply-plan"},
    };
    const long comms = scalar("SELECT COUNT(*) FROM Communication").toLong();
    const QMap<QString, QString> customers = salespersons();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        clickCell(grid, 0, 1);
        selectRow(grid, 0);
        rightClickCell(grid, 0, 1, QString::fromLatin1(c.row));
        settle(200);
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(ask->SSTab1->Tabs(), 1);
        EXPECT_EQ(ask->SSTab1->TabCaption(0), QString::fromLatin1(c.asked));
        ask->grab().save(QStringLiteral("/tmp/journey-params-%1.png").arg(QLatin1String(c.picture)));
        QTest::mousePress(ask->cmdClose, Qt::LeftButton);
        QTest::mouseRelease(ask->cmdClose, Qt::LeftButton);
        settle(100);
        EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
    }

    // Mailings > Print sales letters (the row the home screen's button runs): the letter lists each customer's sales; the subject is asked for.
    Commands::create()->ExecCommand(QStringLiteral("cmdExec"), QStringLiteral("MnuMailSalesLetters"));
    settle(200);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(ask->SSTab1->TabCaption(0), "Subject of the mailing");
    ask->grab().save(QStringLiteral("/tmp/journey-params-sales-letters.png"));
    QTest::mousePress(ask->cmdClose, Qt::LeftButton);
    QTest::mouseRelease(ask->cmdClose, Qt::LeftButton);
    settle(100);
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), comms);
    EXPECT_EQ(salespersons(), customers);
}

// Records > Customer Details... with a customer given, then a name no customer has typed over it and
// run by the keyboard: the name is refused, nothing runs (not the customer given before either), the
// focus stays in the field, Ctrl+A selects its text, and a customer typed then runs.
TEST_F(ParamsJourney, ARefusedValueRunsNothingAndKeepsTheFocusInItsField)
{
    startOnDemo();
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier},
        {"Alt+R", Qt::Key_R, Qt::AltModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        choose(QStringLiteral("Customer Details..."));
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->Txt(1));
        QLineEdit* box = filter->Txt(1);
        // Customer 6 given and left: it is the parameter's value now.
        journeys::typeInto(box, QStringLiteral("6"), true);
        ASSERT_NE(box->text(), "6") << "the field shows the customer's name";
        journeys::typeInto(box, QStringLiteral("zzzz"));
        host.messageBox->prompts.clear();
        pressKey(c.key, c.modifiers);
        settle(300);
        const QString said = host.messageBox->prompts.join(" | ");
        EXPECT_EQ(said.count(QStringLiteral("Unknown value for field Customer")), 1) << said.toStdString();
        EXPECT_TRUE(windows<frmDetails2>().isEmpty()) << "nothing runs: " << windowTitles().join(" | ").toStdString();
        ASSERT_EQ(prompt(), ask);
        EXPECT_TRUE(box->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
        EXPECT_EQ(box->text(), "zzzz");
        if (c.key == Qt::Key_Return)
            ask->grab().save(QStringLiteral("/tmp/journey-params-refused-value.png"));

        // Ctrl+A selects what the field holds; a customer typed over it runs.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), box->text());
        typeText(QStringLiteral("7"));
        EXPECT_EQ(box->text(), "7");
        pressKey(c.key, c.modifiers);
        settle(300);
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString() << " / "
                                     << host.messageBox->prompts.join(" | ").toStdString();
        const QString seven = scalar("SELECT Customer_Name FROM Customer WHERE Customer = 7").toString();
        EXPECT_TRUE(windowTitles().join(" | ").contains(seven)) << seven.toStdString() << " / " << windowTitles().join(" | ").toStdString();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (!qobject_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                if (auto h = KGUI_Interface::instance().HandleFor(sub->widget()))
                    rt::tryRun([&] { h->Unload(); });
        settle(100);
    }
}

// Records > To Do: the first column is when an item is due, as the menu row lists it; the key of the
// communication stays in the list, after the row's own columns.
TEST_F(ParamsJourney, TheToDoListShowsTheDueDateFirst)
{
    startOnDemo();
    choose(QStringLiteral("To Do"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const QX_FieldPtr due = QX_LibGlobals::QX_Fields()->item(QStringLiteral("SDate"));
    ASSERT_TRUE(due);
    QStringList shown;
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            shown << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), due->Caption()) << shown.join(" | ").toStdString();
    picture(QStringLiteral("params-todo-columns"));
}

// A parameter window left open after a run (Records > Sale Details..., 5, Return, and the details
// closed by Alt+C) and asked for again while another window is in front: it comes in front, active,
// with the focus in it, whichever window asked for it: the home screen's sub-menu window (Data
// Exchange, Alt+8, Alt+1), the menu bar, or a list's row menu.
TEST_F(ParamsJourney, AParameterWindowAskedForAgainComesInFrontOfTheWindowThatAsked)
{
    startOnDemo();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    const struct {
        const char* origin;
        std::function<void()> ask;
        const char* tab;  // the caption of the tab the window shows then
    } origins[] = {
        {"the home screen's sub-menu window",
         [this] {
             chooseWindow(QStringLiteral("Switchboard"));
             QPushButton* more = homeButton(QStringLiteral("Data Exchange"), QStringLiteral("SwbDxMore"));
             ASSERT_TRUE(more);
             const QChar key = rt::AccessKeys::Of(more->text());
             ASSERT_FALSE(key.isNull()) << more->text().toStdString();
             pressKey(Qt::Key(key.unicode()), Qt::AltModifier);
             settle(300);
             QPushButton* import = subMenuButton(QStringLiteral("Set up an import from a delimited text file"));
             ASSERT_TRUE(import);
             // As a user waits for the window to be there before its key: on a busy machine the desktop
             // activates it late, and Alt+1 would go to the main window behind it.
             ASSERT_TRUE(QTest::qWaitForWindowActive(import->window(), 10000));
             ASSERT_TRUE(QTest::qWaitFor([&] {
                 const QWidget* focus = QApplication::focusWidget();
                 return focus && focus->window() == import->window();
             }, 5000));
             // The sub-menu window's buttons are numbered: the import's is the first.
             pressKey(Qt::Key_1, Qt::AltModifier);
             settle(300);
         },
         nullptr},
        {"the menu bar",
         [this] {
             chooseWindow(QStringLiteral("Switchboard"));
             choose(QStringLiteral("Customer Details..."));
         },
         "Customer"},
        {"a list",
         [this] {
             choose(QStringLiteral("Customers"));
             const auto lists = windows<frmResults>();
             ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
             clickCell(lists.first()->Grid(), 0, 1);
             rightClickCell(lists.first()->Grid(), 0, 1, QStringLiteral("Update Selected..."));
             settle(200);
         },
         "New values"},
    };
    for (const auto& o : origins) {
        SCOPED_TRACE(o.origin);
        choose(QStringLiteral("Sale Details..."));
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->Txt(1));
        journeys::typeInto(filter->Txt(1), QStringLiteral("5"));
        pressKey(Qt::Key_Return);
        settle(300);
        const auto details = windows<frmDetails2>();
        ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        waitForFocus();
        pressKey(Qt::Key_C, Qt::AltModifier);
        QTest::qWait(150);
        settle(200);
        ASSERT_TRUE(windows<frmDetails2>().isEmpty()) << windowTitles().join(" | ").toStdString();
        ASSERT_EQ(prompt(), ask) << "the parameter window stays after its run";

        o.ask();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(prompt(), ask) << "the window is used again: " << windowTitles().join(" | ").toStdString() << " / "
                                 << host.messageBox->prompts.join(" | ").toStdString();
        if (o.tab) {
            EXPECT_EQ(ask->SSTab1->TabCaption(0), QString::fromLatin1(o.tab));
        }
        EXPECT_EQ(notInFront(ask), "");
        // And it stays there once the desktop has handed the focus around.
        QTest::qWait(500);
        settle(200);
        EXPECT_EQ(notInFront(ask), "");
        picture(QStringLiteral("params-in-front-") + QString::fromLatin1(o.origin).section(QLatin1Char(' '), -2).replace(QLatin1Char(' '), QLatin1Char('-')));
        closeWindows();
    }
}

// A value the field refuses ("zzzz" for a customer), then the window cancelled by Escape, by Cancel or
// by Ctrl+F4: the window closes and nothing is checked or said; the home screen takes the next keys.
TEST_F(ParamsJourney, CancellingChecksNothingTyped)
{
    startOnDemo();
    const struct {
        const char* way;
        std::function<void(frmSpecifyParams*)> cancel;
    } ways[] = {
        {"Escape", [](frmSpecifyParams*) { pressKey(Qt::Key_Escape); }},
        {"Cancel",
         [](frmSpecifyParams* ask) {
             QTest::mousePress(ask->cmdClose, Qt::LeftButton);
             QTest::mouseRelease(ask->cmdClose, Qt::LeftButton);
         }},
        {"Ctrl+F4", [](frmSpecifyParams*) { pressKey(Qt::Key_F4, Qt::ControlModifier); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        choose(QStringLiteral("Customer Details..."));
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->Txt(1));
        journeys::typeInto(filter->Txt(1), QStringLiteral("zzzz"));
        ASSERT_TRUE(filter->Txt(1)->hasFocus());
        host.messageBox->prompts.clear();
        w.cancel(ask);
        settle(300);
        EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(host.messageBox->prompts.join(" | ").toStdString(), "");
        EXPECT_TRUE(windows<frmDetails2>().isEmpty()) << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// A parameter window used again after a run (Records > Customer Details..., 6, Return; then Records >
// Customer Details... again) shows the customer's name in its field: Ctrl+A selects the whole name
// on the first press, and what is typed then replaces it.
TEST_F(ParamsJourney, CtrlASelectsTheWholeTextOfAWindowUsedAgain)
{
    startOnDemo();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    const QString six = scalar("SELECT Customer_Name FROM Customer WHERE Customer = 6").toString();
    ASSERT_FALSE(six.isEmpty());
    choose(QStringLiteral("Customer Details..."));
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    Edit_FixedClause* filter = filterIn(ask);
    ASSERT_TRUE(filter && filter->Txt(1));
    journeys::typeInto(filter->Txt(1), QStringLiteral("6"));
    pressKey(Qt::Key_Return);
    settle(300);
    ASSERT_EQ(windows<frmDetails2>().size(), 1) << windowTitles().join(" | ").toStdString() << " / "
                                                << host.messageBox->prompts.join(" | ").toStdString();

    choose(QStringLiteral("Customer Details..."));
    ASSERT_EQ(prompt(), ask) << windowTitles().join(" | ").toStdString();
    // The window made its controls afresh.
    filter = filterIn(ask);
    ASSERT_TRUE(filter && filter->Txt(1));
    QLineEdit* box = filter->Txt(1);
    QTest::qWait(300);
    settle(100);
    waitForFocus();
    ASSERT_TRUE(box->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    EXPECT_EQ(box->text(), six);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), six) << "the first press selects the whole text";
    typeText(QStringLiteral("zzzz"));
    EXPECT_EQ(box->text(), "zzzz");
    ask->grab().save(QStringLiteral("/tmp/journey-params-select-all.png"));
}

}  // namespace
