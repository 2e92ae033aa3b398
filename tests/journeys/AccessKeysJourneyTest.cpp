// Access keys as users meet them, on both shipped databases: the program started on a fresh copy under
// the window manager. In every menu (the menu bar's menus, the row menus of the lists and details, the
// departments of the home screen with the Set-up buttons) and in every kind of child window (list,
// details, overview, calendar, enquiry editor, parameter window, value and record pickers) no two
// items share a key, every button of the home screen has one, and each Alt+key of a window, pressed
// twice, does the same thing both times: the window's own key before the menu bar's.
#include "journeys/StepsFixture.h"

#include "contacts/app/frmCalendar.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResultsGen.h"
#include "platform/runtime/AccessKeys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

namespace {

using journeys::StepsFixture;

struct ShippedFile {
    const char* relative;  // in the program folder
    const char* label;
};
const ShippedFile kFiles[] = {{"Clientbook.dbtmpl", "Template"}, {"Database/VurAvazeDevu.mdb", "Demonstration"}};

// The new-database template holds no records: one customer with one contact, for the windows of a
// record; and it opens as a database used before (no welcome window over the home screen).
const QStringList kTemplateRecords{
    QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (1, 'Keys Ltd', 'Keyton')"),
    QStringLiteral("INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (1, 1, 'Kay Keys')"),
    QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName = 'UsedDB'"),
    QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('UsedDB', 'Yes')")};

// One item that gives an access key, as messages name it, and its key.
struct Holder {
    QString what;
    QChar key;
};

QString named(const QWidget* w) { return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(); }

// The access keys a window gives: its shown buttons, the shown tabs of its tab bars and its shown
// labels that lead to a field.
QList<Holder> keysOf(const QWidget* window)
{
    QList<Holder> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && !rt::AccessKeys::Of(b->text()).isNull())
            out << Holder{QStringLiteral("button ") + b->text(), rt::AccessKeys::Of(b->text())};
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (bar->isVisible())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && !rt::AccessKeys::Of(bar->tabText(i)).isNull())
                    out << Holder{QStringLiteral("tab ") + bar->tabText(i), rt::AccessKeys::Of(bar->tabText(i))};
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy() && !rt::AccessKeys::Of(l->text()).isNull())
            out << Holder{QStringLiteral("label ") + l->text(), rt::AccessKeys::Of(l->text())};
    return out;
}

// The keys of captions of one menu.
QList<Holder> keysOf(const QStringList& captions)
{
    QList<Holder> out;
    for (const QString& c : captions)
        if (!rt::AccessKeys::Of(c).isNull())
            out << Holder{c, rt::AccessKeys::Of(c)};
    return out;
}

// The keys held more than once, each as "K: first | second".
QStringList clashes(const QList<Holder>& holders)
{
    QMap<QChar, QStringList> byKey;
    for (const Holder& h : holders)
        byKey[h.key] << h.what;
    QStringList out;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            out << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(" | "));
    return out;
}

class AccessKeysJourney : public StepsFixture, public ::testing::WithParamInterface<ShippedFile> {
protected:
    void start()
    {
        const bool isTemplate = QLatin1String(GetParam().label) == QLatin1String("Template");
        startOnCopy(QLatin1String(GetParam().relative), isTemplate ? kTemplateRecords : QStringList());
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    QList<Holder> menuBarKeys() const
    {
        QStringList captions;
        for (QAction* menu : screen->menuBar()->actions())
            if (menu->isVisible())
                captions << menu->text();
        return keysOf(captions);
    }

    // The rows of a statement on the open database, cells joined by '|'.
    static QStringList rows(const QString& sql)
    {
        QStringList out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString() + QLatin1Char('|') + rs->value(1).toString();
        rs->Close();
        return out;
    }

    // What Alt and the key did, seen at once: the menu it opened, the button it pressed, the tab each
    // tab bar of the window shows, and the widget with the focus.
    QString pressAlt(QWidget* window, QChar key)
    {
        waitForFocus();
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return QStringLiteral("no focus");
        QTest::keyClick(target, Qt::Key(key.unicode()), Qt::AltModifier);
        QStringList seen;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            seen << QStringLiteral("menu ") + menu->title();
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isDown())
                seen << QStringLiteral("button ") + named(b) + QLatin1Char(' ') + b->text();
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            if (bar->isVisible())
                seen << QStringLiteral("tab ") + bar->tabText(bar->currentIndex());
        if (QWidget* f = QApplication::focusWidget())
            seen << QStringLiteral("focus ") + named(f);
        closeMenus();
        QTest::qWait(150);  // a pressed button comes up again
        settle();
        return seen.join(QStringLiteral(" | "));
    }

    // Every Alt+key of the window and of the menu bar pressed twice: the same thing both times, and a
    // key of the window's own opens no menu. The window's buttons run nothing meanwhile.
    void expectSameOnEveryPress(QWidget* window, const QList<Holder>& own, bool underMenuBar)
    {
        QList<QPointer<QAbstractButton>> blocked;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (!b->signalsBlocked()) {
                b->blockSignals(true);
                blocked << b;
            }
        QList<Holder> keys = own;
        if (underMenuBar)
            keys << menuBarKeys();
        QString pressed;
        for (const Holder& h : keys) {
            if (pressed.contains(h.key))
                continue;
            pressed += h.key;
            const QString first = pressAlt(window, h.key);
            const QString second = pressAlt(window, h.key);
            EXPECT_EQ(first, second) << "Alt+" << QString(h.key).toStdString() << " (" << h.what.toStdString() << ")";
            const bool ownKey = std::any_of(own.cbegin(), own.cend(), [&](const Holder& o) { return o.key == h.key; });
            if (ownKey) {
                EXPECT_FALSE(first.startsWith(QLatin1String("menu "))) << "Alt+" << QString(h.key).toStdString() << " of "
                                                                      << h.what.toStdString() << ": " << first.toStdString();
            }
        }
        for (const auto& b : blocked)
            if (b)
                b->blockSignals(false);
    }

    // A child window of the area: its own keys apart, then every key pressed twice.
    void checkWindow(const char* kind, QWidget* form)
    {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(form) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        ASSERT_TRUE(sub);
        screen->mdiArea()->setActiveSubWindow(sub);
        settle(100);
        if (!sub->isAncestorOf(QApplication::focusWidget()))
            form->setFocus(Qt::OtherFocusReason);
        if (QWidget* next = form->nextInFocusChain(); !sub->isAncestorOf(QApplication::focusWidget()) && next)
            next->setFocus(Qt::TabFocusReason);
        const QList<Holder> own = keysOf(sub);
        EXPECT_EQ(clashes(own).join(QStringLiteral("; ")).toStdString(), "");
        expectSameOnEveryPress(sub, own, true);
    }

    // A modal picker once it shows: its keys apart, each pressed twice, then cancelled. The kind of
    // window that showed goes to shown.
    void checkPickerWhenShown(const char* kind, QString* shown)
    {
        journeys::whenShown<QDialog>(screen.get(), [this, kind, shown](QDialog* picker) {
            SCOPED_TRACE(kind);
            *shown = QString::fromLatin1(picker->metaObject()->className());
            settle(100);
            const QList<Holder> own = keysOf(picker);
            EXPECT_FALSE(own.isEmpty());
            EXPECT_EQ(clashes(own).join(QStringLiteral("; ")).toStdString(), "");
            expectSameOnEveryPress(picker, own, false);
            picker->reject();
        });
    }
};

// The menus as the open database builds them: each menu of the menu bar (read as built, before any
// showing could move a key) and the rows of every row menu, tab set and department.
TEST_P(AccessKeysJourney, NoTwoItemsOfOneMenuShareAKey)
{
    start();
    for (QAction* top : screen->menuBar()->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        QStringList captions;
        for (QAction* item : top->menu()->actions())
            if (item->isVisible() && !item->isSeparator())
                captions << item->text();
        EXPECT_EQ(clashes(keysOf(captions)).join(QStringLiteral("; ")).toStdString(), "") << top->text().toStdString();
    }
    QMap<QString, QStringList> menus;
    for (const QString& row : rows(QStringLiteral("SELECT Menu, Caption FROM ZuRez_Menus WHERE Command NOT IN ('MenuCaption', "
                                                  "'ShowDelimiter', 'StdMenu', 'StdInsTime') AND Menu NOT IN ('AutoExec', "
                                                  "'Menu_None', 'Menu_Edit_Special') ORDER BY Menu, Seq_No")))
        menus[row.section(QLatin1Char('|'), 0, 0)] << row.section(QLatin1Char('|'), 1);
    ASSERT_TRUE(menus.contains(QStringLiteral("Menu_Dynamic_List_Customer")));
    for (auto it = menus.cbegin(); it != menus.cend(); ++it)
        EXPECT_EQ(clashes(keysOf(it.value())).join(QStringLiteral("; ")).toStdString(), "") << it.key().toStdString();
    // A department's items of a menu of the menu bar ("Menu_Dynamic_Tools1", the Mailings department's)
    // stand in that menu with its own ("Menu_Dynamic_Tools"): one menu.
    const QRegularExpression numbered(QStringLiteral("^(.*\\D)\\d+$"));
    for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
        const QString base = numbered.match(it.key()).captured(1);
        if (!base.isEmpty() && menus.contains(base))
            EXPECT_EQ(clashes(keysOf(menus.value(base) + it.value())).join(QStringLiteral("; ")).toStdString(), "")
                << base.toStdString() << " with " << it.key().toStdString();
    }
}

// Each department of the home screen: its buttons, the labels that name the tenth button on and the
// menu bar give each key once, every button has one, and (Set-up, Mailings) every key pressed twice
// does the same thing.
TEST_P(AccessKeysJourney, EveryHomeScreenButtonHasItsOwnKey)
{
    start();
    Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
    ASSERT_TRUE(home);
    auto* sub = qobject_cast<QMdiSubWindow*>(home->parentWidget());
    ASSERT_TRUE(sub);
    int departments = 0;
    for (int i = 1; i < int(home->Label.size()); ++i) {
        if (!home->Label[i] || home->Label[i]->isHidden())
            continue;
        const QString department = home->Label[i]->text();
        SCOPED_TRACE(department.toStdString());
        ++departments;
        QTest::mouseClick(home->Picture[i], Qt::LeftButton);
        settle();
        QList<Holder> keys = keysOf(sub);
        keys << menuBarKeys();
        EXPECT_EQ(clashes(keys).join(QStringLiteral("; ")).toStdString(), "");
        int buttons = 0;
        for (QPushButton* b : home->Command) {
            if (!b->isVisible())
                continue;
            ++buttons;
            bool keyed = !rt::AccessKeys::Of(b->text()).isNull();
            for (QLabel* l : home->lblCommand)
                keyed = keyed || (l->buddy() == b && !rt::AccessKeys::Of(l->text()).isNull());
            EXPECT_TRUE(keyed) << "button " << b->text().toStdString();
        }
        if (department == QLatin1String("Set-up")) {
            EXPECT_GE(buttons, 10) << "Set-up has buttons from the tenth on";
            home->grab().save(QStringLiteral("/tmp/journey-access-keys-setup-%1.png").arg(QLatin1String(GetParam().label)));
        }
        if (department == QLatin1String("Set-up") || department == QLatin1String("Mailings")) {
            if (!sub->isAncestorOf(QApplication::focusWidget()))
                home->Command[0]->parentWidget()->setFocus(Qt::OtherFocusReason);
            expectSameOnEveryPress(sub, keysOf(sub), true);
        }
    }
    EXPECT_GE(departments, 4);
}

// Every kind of child window, each in turn: its own keys apart, and each key pressed twice.
TEST_P(AccessKeysJourney, EveryKindOfWindowGivesEachKeyOnceAndTheSameOnEveryPress)
{
    start();
    // A list and its enquiry editor, with the value picker of a filter.
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    clickCell(lists.first()->Grid(), 0, 1);
    checkWindow("list", lists.first());

    Commands::create()->ExecCommand(QStringLiteral("cmdEditQuery"), QString());
    settle(200);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(" | ").toStdString();
    checkWindow("enquiry editor", editors.first());
    QTabBar* tabs = editors.first()->SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    Edit_FixedClause* filter = filterIn(editors.first());
    ASSERT_TRUE(filter);
    QString valuePicker;
    checkPickerWhenShown("value picker", &valuePicker);
    click(filter->cmdFilterMore);
    settle(300);
    EXPECT_EQ(valuePicker, "frmSelectValues");
    closeWindows();

    // A customer's details and overview.
    choose(QStringLiteral("Customers"));
    ASSERT_EQ(windows<frmResults>().size(), 1) << windowTitles().join(" | ").toStdString();
    frmDetails2* details = openDetails(windows<frmResults>().first()->Grid(), 0, 1);
    checkWindow("details", details);
    // A new customer named as an existing one: the record picker of its possible duplicates.
    auto* add = details->findChild<QPushButton*>(QStringLiteral("cmdAdd"));
    auto* save = details->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    ASSERT_TRUE(add && save);
    click(add);
    settle(100);
    // The fields that tell duplicates apart: the name and the post code.
    const QString first = QStringLiteral(" FROM Customer WHERE Customer IN (SELECT MIN(Customer) FROM Customer)");
    typeIntoField(details, QStringLiteral("Customer_Name"), scalar(QStringLiteral("SELECT Customer_Name") + first).toString());
    if (const QString postCode = scalar(QStringLiteral("SELECT CPostCode") + first).toString(); !postCode.isEmpty())
        typeIntoField(details, QStringLiteral("CPostCode"), postCode);
    QString recordPicker;
    checkPickerWhenShown("record picker", &recordPicker);
    click(save);
    settle(300);
    EXPECT_EQ(recordPicker, "Clientbook::frmSelectRecord") << host.messageBox->prompts.join(" | ").toStdString();
    host.messageBox->answers.enqueue(rt::vbNo);  // the new record is not saved on closing
    closeWindows();
    choose(QStringLiteral("Customers"));
    ASSERT_EQ(windows<frmResults>().size(), 1) << windowTitles().join(" | ").toStdString();
    // The row clicked is marked: its overview opens at once.
    rightClickCell(windows<frmResults>().first()->Grid(), 0, 1, QStringLiteral("Customer Overview"));
    settle(300);
    const auto overviews = windows<frmResultsGen>();
    ASSERT_EQ(overviews.size(), 1) << windowTitles().join(" | ").toStdString();
    checkWindow("overview", overviews.first());
    closeWindows();

    // The calendar of the day.
    clickHome(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
    const auto calendars = windows<Clientbook::frmCalendar>();
    ASSERT_EQ(calendars.size(), 1) << windowTitles().join(" | ").toStdString();
    checkWindow("calendar", calendars.first());
    closeWindows();

    // Records > Customer Details...: the parameter window asking for the customer, and the picker of
    // its customer.
    choose(QStringLiteral("Customer &Details..."));
    frmSpecifyParams* ask = prompt();
    checkWindow("parameter window", ask);
    picture(QStringLiteral("access-keys-") + QLatin1String(GetParam().label));
    Edit_FixedClause* customer = ask ? filterIn(ask) : nullptr;
    ASSERT_TRUE(customer && customer->cmd(1));
    QString customerPicker;
    checkPickerWhenShown("customer picker", &customerPicker);
    click(customer->cmd(1));
    settle(300);
    EXPECT_FALSE(customerPicker.isEmpty()) << "a picker shows";
    closeWindows();
}

INSTANTIATE_TEST_SUITE_P(Files, AccessKeysJourney, ::testing::ValuesIn(kFiles), [](const auto& info) { return std::string(info.param.label); });

}  // namespace
