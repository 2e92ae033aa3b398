// The main window as a keyboard user meets it, with the desktop's own keys, on a fresh copy of the
// demonstration database: each menu of the menu bar opens by Alt and the letter its title underlines,
// as the database names the titles, on the home screen and in a list; Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+F6 and Ctrl+Shift+F6 go from window to window, also from a list's grid; Tile Horizontal and
// Tile Vertical lay three and eight windows out in two ways, none over another; Ctrl+A then typing
// replaces a prompt's whole text.
#include "journeys/StepsFixture.h"

#include "platform/runtime/AccessKeys.h"
#include "support/DesktopKeys.h"

#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace {

using journeys::StepsFixture;

class WindowKeysJourney : public StepsFixture {
protected:
    void start()
    {
        startOnDemo();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    // The menus of the menu bar that show, with their titles as the bar shows them.
    QList<QAction*> barMenus() const
    {
        QList<QAction*> out;
        for (QAction* a : screen->menuBar()->actions())
            if (a->isVisible() && a->menu())
                out << a;
        return out;
    }
    // Alt and the letter, pressed where the focus is, on the desktop's keyboard: the title of the menu
    // that opened ("" for none). At once: given to the widget with the focus straight away, the menu
    // bar having no time to paint before it.
    QString openedBy(QChar letter, bool atOnce = false)
    {
        if (atOnce) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                return QStringLiteral("no focus");
            QTest::keyClick(target, Qt::Key(letter.toUpper().unicode()), Qt::AltModifier);
        } else {
            waitForFocus();
            const QByteArray key = QString(letter.toLower()).toLatin1();
            testsupport::DesktopKeys::instance().Chord({"Alt_L"}, key.constData());
            (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 500);
        }
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QString title = menu ? menu->title() : QString();
        closeMenus();
        return title;
    }
    // Escape until no menu is open and the menu bar has given the focus back, as a user does.
    void closeMenus()
    {
        for (int i = 0; i < 4 && (QApplication::activePopupWidget() || qobject_cast<QMenuBar*>(QApplication::focusWidget())); ++i)
            testsupport::DesktopKeys::instance().Chord({}, "Escape");
    }
    // Every menu of the bar opens by its own letter from where the focus is.
    void expectEveryMenuByItsLetter(const char* where)
    {
        SCOPED_TRACE(where);
        ASSERT_TRUE(testsupport::DesktopKeys::instance().Available()) << "the desktop's keys (X test extension, libxtst6)";
        const QList<QAction*> menus = barMenus();
        ASSERT_GE(menus.size(), 5);
        for (QAction* m : menus) {
            const QChar key = rt::AccessKeys::Of(m->text());
            ASSERT_FALSE(key.isNull()) << m->text().toStdString();
            EXPECT_EQ(openedBy(key), m->text()) << "Alt+" << QString(key).toStdString() << " for " << m->text().toStdString();
        }
    }
};

// The names the database gives the menus: the shipped database renames the Operations menu
// "Rec&ords"; another names Records, Reports and Tools with letters of their own (Reports taking the
// letter the Records menu had), none of which a list's buttons hold (where a window's own button
// holds a title's letter, the window's key comes first).
struct MenuNames {
    const char* label;
    QStringList statements;
    QStringList titles;  // titles the bar shows
    QStringList pages;   // the home screen's departments looked at besides the first; empty: all
};
const MenuNames kMenuNames[] = {
    {"Shipped", {}, {"Rec&ords", "&Reports"}, {}},
    {"Renamed",
     {"UPDATE ZuRez_Menus SET Caption = 'Recor&ds' WHERE MenuItem = 'CapOperations'",
      "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('CapReports', 'Menu_Dynamic_Reports', 0, "
      "'Rep&orts', 'MenuCaption'), ('CapTools', 'Menu_Dynamic_Tools', 0, 'Too&ls', 'MenuCaption')"},
     {"Recor&ds", "Rep&orts", "Too&ls"},
     {"Set-up"}},
};

class MenuTitlesJourney : public WindowKeysJourney, public ::testing::WithParamInterface<MenuNames> {};

// Each title of the menu bar as the database names it opens its menu by Alt and its underlined
// letter, on the home screen of every department (the renamed titles: as it starts and on the Set-up
// department, whose buttons from the tenth on carry letters) and in a list with the focus in its grid.
TEST_P(MenuTitlesJourney, EveryMenuOfTheMenuBarOpensByItsUnderlinedLetter)
{
    startOnDemo(GetParam().statements);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QStringList titles;
    for (QAction* m : barMenus())
        titles << m->text();
    for (const QString& t : GetParam().titles)
        EXPECT_TRUE(titles.contains(t)) << t.toStdString() << " in " << titles.join(" | ").toStdString();
    expectEveryMenuByItsLetter("the home screen as it starts");
    Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
    ASSERT_TRUE(home);
    for (int i = 1; i < int(home->Label.size()); ++i) {
        if (!home->Label[i] || home->Label[i]->isHidden() ||
            (!GetParam().pages.isEmpty() && !GetParam().pages.contains(home->Label[i]->text())))
            continue;
        QTest::mouseClick(home->Picture[i], Qt::LeftButton);
        settle();
        expectEveryMenuByItsLetter(qPrintable(QStringLiteral("the home screen's ") + home->Label[i]->text()));
    }
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    clickCell(lists.first()->Grid(), 0, 1);
    ASSERT_TRUE(lists.first()->Grid()->hasFocus());
    expectEveryMenuByItsLetter("a list");
    picture(QStringLiteral("window-keys-menus-") + QLatin1String(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Names, MenuTitlesJourney, ::testing::ValuesIn(kMenuNames), [](const auto& info) { return std::string(info.param.label); });

// Titles renamed while the program runs, as the menu builder names them (MenuCaption rows), on the
// home screen: each opens by its new letter at once, also when renamed while the bar's layout is held
// (a busy program disables the main window), and no more by its former one.
TEST_F(WindowKeysJourney, ARenamedTitleOpensByItsNewLetterAtOnce)
{
    start();
    waitForFocus();
    const struct {
        const char* menu;
        const char* caption;
        bool held;
    } renames[] = {{"Menu_Dynamic_Reports", "Re&ports", false}, {"Menu_Dynamic_Operations", "Re&cords", true}};
    for (const auto& r : renames) {
        SCOPED_TRACE(r.caption);
        QAction* title = screen->itemNamed(QString::fromLatin1(r.menu));
        ASSERT_TRUE(title && title->menu());
        const QChar before = rt::AccessKeys::Of(title->text());
        {
            const std::shared_ptr<void> held = r.held ? handle->HoldMenuBarLayout() : nullptr;
            ASSERT_TRUE(handle->setElementCaption(QString::fromLatin1(r.menu), 0, QString::fromLatin1(r.caption)));
        }
        const QChar after = rt::AccessKeys::Of(title->text());
        ASSERT_NE(before, after);
        EXPECT_EQ(openedBy(after, true), title->text());
        EXPECT_NE(openedBy(before, true), title->text());
    }
    expectEveryMenuByItsLetter("the home screen, the titles renamed");
}

// Four windows (the home screen and three lists, opened in that order), the focus in the first list's
// grid: Ctrl+Tab and Ctrl+F6 make the next window (in the Window menu's order, round from the last to
// the first) the active one with the focus in it, Ctrl+Shift+Tab and Ctrl+Shift+F6 the one before; a
// Ctrl pressed and let go alone moves nothing.
TEST_F(WindowKeysJourney, CtrlTabAndCtrlF6GoFromWindowToWindow)
{
    auto& keys = testsupport::DesktopKeys::instance();
    ASSERT_TRUE(keys.Available()) << "the desktop's keys (X test extension, libxtst6)";
    start();
    for (const char* list : {"Customers", "Contacts", "Communications"})
        choose(QString::fromLatin1(list));
    const QList<QMdiSubWindow*> opened = screen->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(opened.size(), 4) << windowTitles().join(" | ").toStdString();
    auto* customers = qobject_cast<frmResults*>(opened[1]->widget());
    ASSERT_TRUE(customers);
    screen->mdiArea()->setActiveSubWindow(opened[1]);
    clickCell(customers->Grid(), 1, 1);
    ASSERT_TRUE(customers->Grid()->hasFocus());
    const struct {
        QList<const char*> modifiers;
        const char* key;
        int expected;  // the window (in the order opened) that is the active one after the keys
    } steps[] = {
        {{"Control_L"}, "Tab", 2},           {{"Control_L"}, "Tab", 3},           {{"Control_L"}, "Tab", 0},
        {{"Control_L", "Shift_L"}, "Tab", 3}, {{"Control_L"}, "F6", 0},           {{"Control_L"}, "F6", 1},
        {{"Control_L", "Shift_L"}, "F6", 0}, {{"Control_L", "Shift_L"}, "F6", 3}, {{}, "Control_L", 3},
    };
    for (const auto& step : steps) {
        const QString chord = QStringList{QStringList(step.modifiers.cbegin(), step.modifiers.cend()).join(QLatin1Char('+')),
                                          QString::fromLatin1(step.key)}
                                  .join(QLatin1Char('+'));
        SCOPED_TRACE(chord.toStdString());
        keys.Chord(step.modifiers, step.key);
        settle(100);
        EXPECT_EQ(screen->mdiArea()->activeSubWindow(), opened[step.expected])
            << (screen->mdiArea()->activeSubWindow() ? screen->mdiArea()->activeSubWindow()->windowTitle().toStdString() : "none");
        EXPECT_TRUE(opened[step.expected]->isAncestorOf(QApplication::focusWidget())) << "the focus is in the window";
    }
    picture(QStringLiteral("window-keys-switched"));
}

// Window > Tile Horizontal and Tile Vertical with three windows (the home screen and two lists) and with
// eight (six lists, frozen, and a customer's details besides): the two arrangements differ, every window lies
// inside the area, no window's frame overlaps another's, and each stays where its tile put it.
TEST_F(WindowKeysJourney, TileHorizontalAndVerticalAreTwoLayoutsWithNoWindowOverAnother)
{
    start();
    QMdiArea* area = screen->mdiArea();
    const auto tile = [&](const char* item) {
        QAction* a = screen->itemNamed(QString::fromLatin1(item));
        EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << item;
        if (a)
            a->trigger();
        settle(300);
        QMap<QMdiSubWindow*, QRect> frames;
        for (QMdiSubWindow* sub : area->subWindowList())
            frames.insert(sub, sub->geometry());
        return frames;
    };
    const auto expectApart = [&](const QMap<QMdiSubWindow*, QRect>& frames) {
        const QRect room = area->viewport()->rect();
        for (auto i = frames.cbegin(); i != frames.cend(); ++i) {
            EXPECT_FALSE(i.key()->isMaximized() || i.key()->isMinimized()) << i.key()->windowTitle().toStdString();
            EXPECT_TRUE(room.contains(i.value())) << i.key()->windowTitle().toStdString();
            for (auto j = std::next(i); j != frames.cend(); ++j)
                EXPECT_FALSE(i.value().intersects(j.value()))
                    << i.key()->windowTitle().toStdString() << " and " << j.key()->windowTitle().toStdString();
        }
    };
    const struct {
        int windows;
        QStringList lists;
    } cases[] = {{3, {"Customers", "Contacts"}}, {8, {"Communications", "To Do", "Sales", "Sale Items"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        // Each list frozen (Window > Freeze), or the open-window limit would close the oldest.
        for (const QString& list : c.lists) {
            choose(list);
            settle(200);
            ASSERT_TRUE(area->activeSubWindow() && area->activeSubWindow()->windowTitle().startsWith(list))
                << windowTitles().join(" | ").toStdString();
            if (QAction* freeze = screen->itemNamed(QStringLiteral("cmdFreeze")))
                freeze->trigger();
            settle(50);
        }
        if (c.windows == 8)
            openDetails(windows<frmResults>().first()->Grid(), 0, 1);
        ASSERT_EQ(area->subWindowList().size(), c.windows) << windowTitles().join(" | ").toStdString();
        const QMap<QMdiSubWindow*, QRect> horizontal = tile("Menu_Window_Tile_Hor");
        picture(QStringLiteral("window-keys-tile-horizontal-%1").arg(c.windows));
        expectApart(horizontal);
        const QMap<QMdiSubWindow*, QRect> vertical = tile("Menu_Window_Tile_Ver");
        picture(QStringLiteral("window-keys-tile-vertical-%1").arg(c.windows));
        expectApart(vertical);
        EXPECT_NE(horizontal, vertical);
    }
}

// Ctrl+A then typing, with the desktop's own keys (a Ctrl press of its own, then A), in a prompt's
// text box: the typing replaces the whole text, in a fresh prompt, one pre-filled from the row marked
// in a list, one brought back after a run, and an output file's box.
TEST_F(WindowKeysJourney, CtrlAThenTypingReplacesTheWholeTextOfEveryPrompt)
{
    auto& keys = testsupport::DesktopKeys::instance();
    ASSERT_TRUE(keys.Available()) << "the desktop's keys (X test extension, libxtst6)";
    start();
    const struct {
        const char* what;
        std::function<QLineEdit*()> open;  // opens the prompt; its box
    } cases[] = {
        {"a fresh prompt", [&]() -> QLineEdit* {
             choose(QStringLiteral("Customer Details..."));
             return prompt() && filterIn(prompt()) ? filterIn(prompt())->Txt(1) : nullptr;
         }},
        {"a prompt filled from the marked row", [&]() -> QLineEdit* {
             choose(QStringLiteral("Customers"));
             if (windows<frmResults>().size() != 1)
                 return nullptr;
             clickCell(windows<frmResults>().first()->Grid(), 2, 1);
             choose(QStringLiteral("Customer Details..."));
             return prompt() && filterIn(prompt()) ? filterIn(prompt())->Txt(1) : nullptr;
         }},
        {"a prompt brought back after a run", [&]() -> QLineEdit* {
             choose(QStringLiteral("Customer Details..."));
             if (!prompt() || !filterIn(prompt()))
                 return nullptr;
             journeys::typeInto(filterIn(prompt())->Txt(1), QStringLiteral("6"));
             keys.Chord({}, "Return");
             settle(300);
             choose(QStringLiteral("Customer Details..."));
             return prompt() && filterIn(prompt()) ? filterIn(prompt())->Txt(1) : nullptr;
         }},
        {"a prompt brought back by the keyboard, with a list behind it", [&]() -> QLineEdit* {
             // Records > Customers, Ctrl+Tab to the home screen, Records > Customer Details..., a
             // customer, Return; then Records > Customer Details... again: all by the keyboard.
             const QByteArray records = QString(rt::AccessKeys::Of(screen->itemNamed(QStringLiteral("Menu_Dynamic_Operations"))->text()))
                                            .toLower()
                                            .toLatin1();
             keys.Chord({"Alt_L"}, records.constData());
             keys.Chord({}, "c");
             settle(300);
             keys.Chord({"Control_L"}, "Tab");
             settle(100);
             keys.Chord({"Alt_L"}, records.constData());
             keys.Chord({}, "d");
             settle(300);
             if (!prompt())
                 return nullptr;
             keys.Type(QStringLiteral("6"));
             keys.Chord({}, "Return");
             settle(300);
             keys.Chord({"Alt_L"}, records.constData());
             keys.Chord({}, "d");
             settle(300);
             return prompt() && filterIn(prompt()) ? filterIn(prompt())->Txt(1) : nullptr;
         }},
        {"an output file's box", [&]() -> QLineEdit* {
             choose(QStringLiteral("Customers"));
             if (windows<frmResults>().size() != 1)
                 return nullptr;
             rightClickCell(windows<frmResults>().first()->Grid(), 1, 1, QStringLiteral("Export sales of the selected customers"));
             settle(200);
             auto* name = prompt() ? prompt()->findChild<QLineEdit*>(QStringLiteral("fileName")) : nullptr;
             if (name)
                 journeys::typeInto(name, dir.filePath(QStringLiteral("sales.txt")));
             return name;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* box = c.open();
        ASSERT_TRUE(box) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        settle(200);
        waitForFocus();
        if (QLatin1String(c.what) == QLatin1String("an output file's box") && !box->hasFocus()) {
            QTest::mouseClick(box, Qt::LeftButton);
            settle(100);
        }
        ASSERT_TRUE(box->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        const QString before = box->text();
        ASSERT_FALSE(before.isEmpty());
        keys.Chord({"Control_L"}, "a");
        EXPECT_EQ(box->selectedText(), before) << "the first press selects the whole text";
        keys.Type(QStringLiteral("zzzz"));
        EXPECT_EQ(box->text(), "zzzz") << "was " << before.toStdString();
        if (QLatin1String(c.what) == QLatin1String("a prompt brought back after a run"))
            picture(QStringLiteral("window-keys-select-all"));
        closeWindows();
        host.messageBox->answers.clear();
    }
}

}  // namespace
