// Journeys of the enquiry editor and the value pickers on the keyboard alone: a new report of two
// fields, a filter and a grouping made, saved and run within a few dozen key presses (each list one
// stop of Tab, Return moving a field, the picker opening with its list focused and choosing on
// Return); Alt and a letter doing the same thing every time in "Edit Enquiry"; the filter row's
// delete button and the "Run a report..." window whole on the screen; a list sorted from the keyboard.
#include "journeys/StepsFixture.h"
#include "support/ValuePickerAnswer.h"

#include "contacts/app/frmSwitchboard2.h"
#include "framework/clauses/Edit_BreakByClause.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/views/KGUI_FieldList.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace {

using journeys::StepsFixture;

class EnquiryKeysJourney : public StepsFixture {
protected:
    // One key pressed on the open menu, else on the widget with the focus, counted.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (!QApplication::activePopupWidget())
            waitForFocus();
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_TRUE(target);
        ++presses;
        QTest::keyClick(target, key, modifiers);
        settle(50);
    }
    // One character typed on the widget with the focus, counted.
    void type(QChar c)
    {
        waitForFocus();
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        ++presses;
        QTest::keyClick(target, c.toLatin1());
        settle(50);
    }
    static bool focusIn(const QWidget* w)
    {
        const QWidget* f = QApplication::focusWidget();
        return w && f && (f == w || w->isAncestorOf(f));
    }
    static QString focusName()
    {
        const QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() + QLatin1Char('/') + QLatin1String(f->metaObject()->className()) : QStringLiteral("none");
    }
    // Presses the key until the focus is in the widget; at most `most` presses.
    void tabTo(const QWidget* w, int most, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < most && !focusIn(w); ++i)
            press(Qt::Key_Tab, modifiers);
        ASSERT_TRUE(focusIn(w)) << "focus on " << focusName().toStdString() << " instead of " << w->objectName().toStdString();
    }
    // The caption shown in a row (from 0) of a list of fields.
    static QString captionAt(SSDBGridWidget* list, int row)
    {
        return list->model()->index(row, KGUI_FieldList::kCaptionColumn).data().toString();
    }
    static int rowCaptioned(SSDBGridWidget* list, const QString& caption)
    {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (captionAt(list, r) == caption)
                return r;
        return -1;
    }
    static int currentRow(SSDBGridWidget* list)
    {
        const rt::Variant b = list->grid()->Bookmark();
        return b.isNumeric() ? int(b.toLong()) - 1 : -1;
    }
    // Moves the focused list's marker to the row of the caption as a user would: by its first letter
    // (the next row below beginning with it) where that takes fewer presses, else by the arrows.
    void markRow(SSDBGridWidget* list, const QString& caption)
    {
        ASSERT_TRUE(focusIn(list)) << focusName().toStdString();
        const int target = rowCaptioned(list, caption);
        ASSERT_GE(target, 0) << caption.toStdString();
        const int from = currentRow(list);
        int byLetter = 1000;
        if (target > from) {
            byLetter = 0;
            for (int r = from + 1; r <= target; ++r)
                if (captionAt(list, r).startsWith(caption.at(0), Qt::CaseInsensitive))
                    ++byLetter;
        }
        const int byArrows = from < 0 ? target + 1 : std::abs(target - from);
        if (byLetter <= byArrows) {
            for (int i = 0; i < byLetter; ++i)
                type(caption.at(0).toLower());
        } else {
            const Qt::Key arrow = target >= from ? Qt::Key_Down : Qt::Key_Up;
            for (int i = 0; i < byArrows; ++i)
                press(arrow);
        }
        ASSERT_EQ(currentRow(list), target) << caption.toStdString();
    }
    static QStringList chosenCaptions(Edit_FieldsClauseWidget* chooser)
    {
        QStringList out;
        for (int r = 0; r < chooser->lst_Selected()->model()->rowCount(); ++r)
            out << captionAt(chooser->lst_Selected(), r);
        return out;
    }

    int presses = 0;
};

// Analysis > New report..., then keys only: Name and City chosen with Return (Space on the chosen list
// takes a field back, never blanking its name), the picker of "Also filter by ..." opening with its
// list focused (Tab leaves it, Return chooses Salesperson), BRAMO typed, City grouped, Alt+S saves it;
// from the Reports menu it runs for BRAMO's customers, city by city.
TEST_F(EnquiryKeysJourney, AReportIsMadeSavedAndRunByKeyboardAlone)
{
    startOnDemo();
    QPushButton* add = homeButton(QStringLiteral("Analysis"), QStringLiteral("SwbReportAdd"));
    ASSERT_TRUE(add);
    const QString name = QStringLiteral("Keyed customers by city");
    host.inputBox->answers.enqueue(name);
    bool edited = false, picked = false;
    QStringList fieldsChosen, pickerFocus;
    QRect deleteButton, filterRoom;
    int pickerPresses = 0, detourFrom = 0, detour = 0;
    journeys::whenShown<QDialog>(screen.get(), [&](QDialog* dialog) {
        auto* editor = dialog->findChild<frmEditQuery*>();
        ASSERT_TRUE(editor);
        edited = true;
        settle(200);
        auto* fields = dynamic_cast<Edit_DataClause*>(editor->ClauseWidget(1));
        ASSERT_TRUE(fields);
        // Into the available list (the record type box hands the focus to the chosen list).
        for (int i = 0; i < 3 && !focusIn(fields->lst()) && !focusIn(fields->lst_Selected()); ++i)
            press(Qt::Key_Tab);
        if (focusIn(fields->lst_Selected()))
            press(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(focusIn(fields->lst())) << focusName().toStdString();
        for (const QString& caption : {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Phone")}) {
            if (caption == QLatin1String("Phone"))
                detourFrom = presses;
            markRow(fields->lst(), caption);
            press(Qt::Key_Return);
            ASSERT_TRUE(focusIn(fields->lst()));
        }
        EXPECT_EQ(chosenCaptions(fields), QStringList({"Name", "City", "Phone"}));
        // A detour, not counted: Phone taken back with Space on the chosen list; Name keeps its text.
        press(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(fields->lst_Selected())) << focusName().toStdString();
        markRow(fields->lst_Selected(), QStringLiteral("Phone"));
        press(Qt::Key_Space);
        detour = presses - detourFrom;
        fieldsChosen = chosenCaptions(fields);

        // Filter By: "Also filter by ..." opens the picker with its list focused.
        press(Qt::Key_B, Qt::AltModifier);
        ASSERT_EQ(editor->SSTab1->currentIndex(), 1);
        auto* filter = dynamic_cast<Edit_FixedClause*>(editor->ClauseWidget(2));
        ASSERT_TRUE(filter);
        tabTo(filter->cmdFilterMore, 4);
        journeys::whenShown<frmSelectValues>(screen.get(), [&](frmSelectValues* picker) {
            picked = true;
            const int before = presses;
            // Whatever goes wrong, the picker does not stay open over the journey.
            struct Closer {
                QPointer<frmSelectValues> p;
                ~Closer()
                {
                    if (p && p->isVisible())
                        p->CommandCancel_Click();
                }
            } closer{picker};
            auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
            ASSERT_TRUE(control);
            // The window manager hands the activation over a moment after the picker shows.
            (void)QTest::qWaitForWindowActive(picker, 3000);
            (void)QTest::qWaitFor([&] { return focusIn(picker); }, 3000);
            pickerFocus << focusName();
            ASSERT_TRUE(focusIn(control->LstFrom())) << focusName().toStdString();
            press(Qt::Key_Tab);
            pickerFocus << focusName();
            press(Qt::Key_Tab, Qt::ShiftModifier);
            pickerFocus << focusName();
            ASSERT_TRUE(focusIn(control->LstFrom())) << focusName().toStdString();
            picker->grab().save(QStringLiteral("/tmp/journey-enquirykeys-picker.png"));
            markRow(control->LstFrom(), QStringLiteral("Salesperson"));
            press(Qt::Key_Return);
            pickerPresses = presses - before;
        });
        press(Qt::Key_Space);
        settle(200);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(filter->Txt(1)) << "no filter row";
        EXPECT_EQ(JourneyFixture::plain(filter->Lbl(1)->text()), QStringLiteral("1 Salesperson"));
        // The row's access key leads into its box.
        press(Qt::Key_1, Qt::AltModifier);
        ASSERT_TRUE(focusIn(filter->Txt(1))) << focusName().toStdString();
        for (const QChar c : QStringLiteral("BRAMO"))
            type(c);
        QToolButton* remove = filter->Del(1);
        ASSERT_TRUE(remove);
        deleteButton = QRect(remove->mapTo(dialog, QPoint(0, 0)), remove->size());
        filterRoom = QRect(filter->mapTo(dialog, QPoint(0, 0)), filter->size()) & dialog->rect();
        dialog->grab().save(QStringLiteral("/tmp/journey-enquirykeys-filter.png"));

        // Group By: City.
        press(Qt::Key_G, Qt::AltModifier);
        ASSERT_EQ(editor->SSTab1->currentIndex(), 2);
        auto* groups = dynamic_cast<Edit_BreakByClause*>(editor->ClauseWidget(3));
        ASSERT_TRUE(groups);
        tabTo(groups->lst(), 3);
        markRow(groups->lst(), QStringLiteral("City"));
        press(Qt::Key_Return);
        EXPECT_EQ(chosenCaptions(groups), QStringList({"City"}));
        dialog->grab().save(QStringLiteral("/tmp/journey-enquirykeys-groups.png"));
        press(Qt::Key_S, Qt::AltModifier);
    });
    click(add);
    settle(300);
    ASSERT_TRUE(edited);
    EXPECT_EQ(fieldsChosen, QStringList({"Name", "City"}));
    // The picker's list had the focus as it opened; Tab left it for OK and Shift+Tab came back.
    ASSERT_EQ(pickerFocus.size(), 3);
    EXPECT_TRUE(pickerFocus[0].startsWith(QLatin1String("LstFrom"))) << pickerFocus.join(" | ").toStdString();
    EXPECT_TRUE(pickerFocus[1].startsWith(QLatin1String("CommandOK"))) << pickerFocus.join(" | ").toStdString();
    EXPECT_LE(pickerPresses, 15);
    // The filter row's delete button shows whole inside its control and the window.
    EXPECT_FALSE(deleteButton.isEmpty());
    EXPECT_TRUE(filterRoom.contains(deleteButton)) << deleteButton.x() << "," << deleteButton.y() << " " << deleteButton.width()
                                                   << "x" << deleteButton.height() << " in " << filterRoom.width() << "x"
                                                   << filterRoom.height();

    const QString saved = scalar("SELECT Params FROM ZuRez_Menus WHERE Caption = ?", {rt::Variant(name)}).toString();
    ASSERT_FALSE(saved.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
    for (const char* part : {"Customer_Name", "City", "Salesperson", "BRAMO", "by (City)"})
        EXPECT_TRUE(saved.contains(QLatin1String(part), Qt::CaseInsensitive)) << part << " in " << saved.toStdString();
    EXPECT_FALSE(saved.contains(QLatin1String("Phone"))) << saved.toStdString();

    // Run from the Reports menu: its last row, then Return in the window that asks for the customers.
    const QList<frmResults*> before = windows<frmResults>();
    screen->activateWindow();
    settle(100);
    press(Qt::Key_R, Qt::AltModifier);
    auto* reports = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(reports);
    // The user's reports close the menu, the newest last but for those of the demonstration.
    for (int i = 0; i < 12 && !(reports->activeAction() && JourneyFixture::plain(reports->activeAction()->text()) == name); ++i)
        press(Qt::Key_Up);
    ASSERT_TRUE(reports->activeAction());
    ASSERT_EQ(JourneyFixture::plain(reports->activeAction()->text()), name);
    press(Qt::Key_Return);
    settle(300);
    if (prompt()) {
        waitForFocus();
        press(Qt::Key_Return);
        settle(300);
    }
    frmResults* report = opened(before);
    ASSERT_TRUE(report) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_FALSE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("SYSTEM ERROR")));
    report->grab().save(QStringLiteral("/tmp/journey-enquirykeys-report.png"));
    // City by city: one total row per city of BRAMO's customers.
    const auto controller = report->ctlObject();
    controller->CompleteFill();
    QStringList totals;
    const auto rs = controller->DataRs;
    ASSERT_TRUE(rs);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto members = rs->Fields();
        if (members->item(QStringLiteral("Customer"))->Value().toString().startsWith(QLatin1String("Total: ")))
            totals << members->item(QStringLiteral("City"))->Value().toString();
    }
    totals.removeAll(QString());
    totals.sort();
    QStringList cities;
    const auto sql = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT DISTINCT City FROM Customer WHERE Salesperson = 'BRAMO' AND City IS NOT NULL AND City <> '' ORDER BY City"),
        dao::Params{}, dao::dbOpenSnapshot);
    for (; !sql->Eof(); sql->MoveNext())
        cities << sql->value(0).toString();
    sql->Close();
    ASSERT_FALSE(cities.isEmpty());
    EXPECT_EQ(totals, cities);
    // A few dozen presses from the empty editor to the report on the screen.
    EXPECT_LE(presses - detour, 48) << presses << " with a detour of " << detour;
    std::cout << "key presses: " << presses - detour << " (picker " << pickerPresses << ", detour " << detour << " more)" << std::endl;
}

// "Edit Enquiry" (Shift+F3) is a child window of the main window: Alt and a tab's letter brings that
// tab to the front every time (Alt+F no longer alternates with the File menu), and a letter no
// control of the window gives opens the same menu of the menu bar every time.
TEST_F(EnquiryKeysJourney, EveryAltLetterOfTheEnquiryEditorDoesTheSameThingEachTime)
{
    startOnDemo();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    pressKey(Qt::Key_F3, Qt::ShiftModifier);
    settle(300);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(" | ").toStdString();
    frmEditQuery* editor = editors.first();
    waitForFocus();
    const struct {
        Qt::Key key;
        int tab;             // the tab in front afterwards, -1: not a tab's key
        const char* menu;    // the menu of the menu bar shown afterwards, nullptr: none
    } cases[] = {
        {Qt::Key_B, 1, nullptr}, {Qt::Key_F, 0, nullptr}, {Qt::Key_G, 2, nullptr},
        {Qt::Key_W, -1, "Window"}, {Qt::Key_Q, -1, "Enquiry"}, {Qt::Key_H, -1, "Help"},
    };
    for (const auto& c : cases) {
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(QKeySequence(QKeyCombination(Qt::AltModifier, c.key)).toString().toStdString() + " press " +
                         std::to_string(time));
            pressKey(c.key, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (c.menu) {
                ASSERT_TRUE(menu);
                EXPECT_EQ(JourneyFixture::plain(menu->title()), QLatin1String(c.menu));
                menu->close();
                settle();
                if (QApplication::focusWidget() == screen->menuBar())
                    QTest::keyClick(screen->menuBar(), Qt::Key_Escape);
                settle();
            } else {
                EXPECT_EQ(menu, nullptr) << JourneyFixture::plain(menu ? menu->title() : QString()).toStdString();
                if (menu) {
                    menu->close();
                    settle();
                }
                EXPECT_EQ(editor->SSTab1->currentIndex(), c.tab);
            }
        }
    }
    picture(QStringLiteral("enquirykeys-editor"));
}

// "Edit a report" opens the editor with the report's buttons: "Save Report" and "Save and Preview",
// which its tips tell the user to press, have access keys that no other button, tab or menu of the
// window shares, and Alt+V saves the report each time it is pressed.
TEST_F(EnquiryKeysJourney, TheReportEditorsButtonsHaveAccessKeysOfTheirOwn)
{
    startOnDemo();
    clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportEdit"));
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
    Edit_FixedClause* filter = filterIn(ask);
    ASSERT_TRUE(filter && filter->cmd(1));
    bool seen = false;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Sales of a Salesperson by City")}, &seen);
    click(filter->cmd(1));
    settle(100);
    ASSERT_TRUE(seen);
    click(ask->cmdOK);
    settle(400);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    frmEditQuery* editor = editors.first();
    auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_TRUE(sub);
    // The access keys of the window's buttons and tabs and of the menu bar, by key.
    QMap<QString, QStringList> byKey;
    auto note = [&](const QString& text, const QString& where) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            byKey[key.toString()] << where + QLatin1Char(' ') + text;
    };
    for (QAbstractButton* b : sub->findChildren<QAbstractButton*>())
        if (b->isVisible())
            note(b->text(), QStringLiteral("button"));
    for (QTabBar* bar : sub->findChildren<QTabBar*>())
        for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
            note(bar->tabText(i), QStringLiteral("tab"));
    for (QAction* menu : screen->menuBar()->actions())
        if (menu->isVisible())
            note(menu->text(), QStringLiteral("menu"));
    const QStringList saveKeys = byKey.value(QStringLiteral("Alt+V")), previewKeys = byKey.value(QStringLiteral("Alt+P"));
    EXPECT_EQ(saveKeys, QStringList({"button Sa&ve Report"}));
    EXPECT_EQ(previewKeys, QStringList({"button Save and &Preview"}));
    picture(QStringLiteral("enquirykeys-report-editor"));

    // Alt+V saves, the same both times; no menu opens. (The main window made active and the filter row
    // clicked first: after the picker and the parameter window the desktop leaves no window active.)
    screen->activateWindow();
    (void)QTest::qWaitForWindowActive(screen.get(), 3000);
    Edit_FixedClause* rows = filterIn(editor);
    ASSERT_TRUE(rows && rows->Txt(1));
    QTest::mouseClick(rows->Txt(1), Qt::LeftButton);
    rows->Txt(1)->setFocus(Qt::MouseFocusReason);
    settle(100);
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        rt::tryRun([] { QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params = 'x' WHERE Caption = 'Sales of a Salesperson by City'")); });
        waitForFocus();
        pressKey(Qt::Key_V, Qt::AltModifier);
        settle(300);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_NE(scalar("SELECT Params FROM ZuRez_Menus WHERE Caption = 'Sales of a Salesperson by City'").toString(), QStringLiteral("x"))
            << focusName().toStdString() << " / " << windowTitles().join(" | ").toStdString() << " / "
            << host.messageBox->prompts.join(" | ").toStdString() << " / "
            << (screen->mdiArea()->activeSubWindow() ? screen->mdiArea()->activeSubWindow()->windowTitle().toStdString() : "none");
        EXPECT_EQ(windows<frmEditQuery>().size(), 1);
    }
}

// The home screen's "Run a report..." window lies within the screen once the window manager framed it,
// also when the main window fills the screen and the home screen reaches its bottom.
TEST_F(EnquiryKeysJourney, TheRunAReportWindowLiesWithinTheScreen)
{
    startOnDemo();
    // As users have the program: the main window filling the screen, the home screen reaching its bottom.
    screen->showMaximized();
    (void)QTest::qWaitFor([&] { return screen->frameGeometry().bottom() >= screen->screen()->availableGeometry().bottom() - 2; }, 3000);
    settle(300);
    clickHome(QStringLiteral("Analysis"), QStringLiteral("Dynamic_Database"));
    Clientbook::frmSwitchboard2* popup = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<Clientbook::frmSwitchboard2*>(w); p && p->isVisible())
                popup = p;
        return popup != nullptr;
    }, 3000);
    ASSERT_TRUE(popup);
    settle(500);
    const QRect frame = popup->frameGeometry();
    const QRect available = popup->screen()->availableGeometry();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-enquirykeys-run-a-report.png"));
    EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                           << " on " << available.width() << "x" << available.height();
}

// A list is sorted from the keyboard: the arrows to the City column, Ctrl+Shift+F10 opens that
// column's heading menu below the heading, and its "Sort &Ascending" sorts the list by City.
TEST_F(EnquiryKeysJourney, AListIsSortedFromTheKeyboardThroughItsColumnsHeadingMenu)
{
    startOnDemo();
    SSDBGridWidget* grid = listOf(QStringLiteral("Customers"));
    ASSERT_TRUE(grid);
    const int city = columnHeaded(grid, QStringLiteral("City"));
    ASSERT_GE(city, 0) << headings(grid).join(" | ").toStdString();
    auto cities = [&] {
        QStringList out;
        for (int r = 0; r < std::min(30, grid->model()->rowCount()); ++r)
            out << grid->model()->index(r, city).data().toString();
        return out;
    };
    auto sorted = [](QStringList list) {
        std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return list;
    };
    ASSERT_NE(cities(), sorted(cities())) << "the list starts in another order";
    grid->setFocus();
    waitForFocus();
    ASSERT_TRUE(focusIn(grid)) << focusName().toStdString();
    if (!grid->currentIndex().isValid())
        press(Qt::Key_Down);
    for (int i = 0; i < 12 && grid->currentIndex().column() != city; ++i)
        press(grid->currentIndex().column() < city ? Qt::Key_Right : Qt::Key_Left);
    ASSERT_EQ(grid->currentIndex().column(), city);
    QString shown;
    QRect menuAt;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !shown.isEmpty())
            return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                shown += JourneyFixture::plain(a->text()) + (a->isEnabled() ? QStringLiteral("; ") : QStringLiteral(" (off); "));
        menuAt = menu->geometry();
        QTest::keyClick(menu, 'a');
    });
    answer.start();
    press(Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    settle(300);
    answer.stop();
    EXPECT_TRUE(shown.contains(QStringLiteral("Sort Ascending; "))) << shown.toStdString();
    // Below the column's heading, not at the mouse pointer.
    QHeaderView* head = grid->horizontalHeader();
    const QPoint below = head->viewport()->mapToGlobal(QPoint(head->sectionViewportPosition(city), head->height()));
    EXPECT_LE(std::abs(menuAt.top() - below.y()), 30) << menuAt.top() << " / " << below.y();
    const QStringList now = cities();
    EXPECT_EQ(now, sorted(now)) << now.join(" | ").toStdString();
}

}  // namespace
