// Journeys of an edit left in a field of a customer's details window (the focus still in the field)
// and the window or the whole program then saved or closed by the mouse, by a button's access key or
// by the window manager: the edit is stored, or the user is asked, never dropped; a Cancel keeps the
// program open. The windows of a database close with it. The Window menu ticks the automatic
// arrangement in force.
#include "journeys/StepsFixture.h"

#include "contacts/app/frmCalendar.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/widgets/SSDBComboWidget.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWindow>
#include <QTimer>
#include <QScreen>
#include <QMessageBox>

namespace {

using journeys::StepsFixture;

// How the user saves or closes after typing.
enum class Road { SaveClick, SaveAltV, CloseAltC, WindowCloseBox, ProgramCloseBox, FileExit };
// The kind of field the edit is left in.
enum class Box { Line, Lines, DropDown };

struct Case {
    Road road;
    Box box;
};

const char* nameOf(Road road)
{
    switch (road) {
    case Road::SaveClick: return "SaveClick";
    case Road::SaveAltV: return "SaveAltV";
    case Road::CloseAltC: return "CloseAltC";
    case Road::WindowCloseBox: return "WindowCloseBox";
    case Road::ProgramCloseBox: return "ProgramCloseBoxOrAltF4";
    case Road::FileExit: return "FileExit";
    }
    return "";
}

const char* nameOf(Box box)
{
    switch (box) {
    case Box::Line: return "Line";
    case Box::Lines: return "Lines";
    case Box::DropDown: return "DropDown";
    }
    return "";
}

// The customer's columns behind each kind of field of the details window, the first shown one taken.
QStringList columnsOf(Box box)
{
    switch (box) {
    case Box::Line: return {QStringLiteral("CNFirstName")};
    case Box::Lines: return {QStringLiteral("CAddress"), QStringLiteral("Notes")};
    case Box::DropDown: return {QStringLiteral("Pref_Com_Type"), QStringLiteral("CNSalutation"), QStringLiteral("Salesperson")};
    }
    return {};
}

class KeyboardSaveJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        // The main window closes in these journeys; the test program goes on.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // As the shell binds it: the main window's close asks the framework's windows first.
        screen->onQueryUnload = [] { return Commands::create()->QueryUnload(); };
    }

    // The database file read afterwards on a connection of its own.
    QString storedText(const QString& sql, const QString& key) const
    {
        auto db = dao::DBEngine::instance().OpenDatabase(demoPath);
        const auto rs = db->OpenRecordset(sql, {key}, dao::dbOpenSnapshot);
        const QString value = rs->Eof() ? QStringLiteral("<no row>") : rs->value(0).toString();
        rs->Close();
        db->Close();
        return value;
    }

    // Records > Customers and the first customer's details window, maximised.
    frmDetails2* openCustomer()
    {
        choose(QStringLiteral("Customers"));
        const auto lists = windows<frmResults>();
        if (lists.size() != 1)
            return nullptr;
        SSDBGridWidget* grid = lists.first()->Grid();
        const int nameColumn = columnHeaded(grid, QStringLiteral("Name"));
        if (nameColumn < 0)
            return nullptr;
        const QString name = grid->model()->index(0, nameColumn).data().toString();
        customerKey = storedText(QStringLiteral("SELECT Customer FROM Customer WHERE Customer_Name=?"), name);
        return openDetails(grid, 0, nameColumn);
    }

    // Types into the field and leaves the focus in it: the edit is not yet the record's. Gives the
    // value the record should hold once the edit is taken.
    QString typeAndStay(frmDetails2* details, Box box)
    {
        QWidget* control = nullptr;
        for (const QString& name : columnsOf(box)) {
            QWidget* found = details->findChild<QWidget*>(name);
            const bool fits = found && found->isVisible() &&
                              (box == Box::Lines     ? found->findChild<QPlainTextEdit*>() || qobject_cast<QPlainTextEdit*>(found)
                               : box == Box::DropDown ? found->findChild<SSDBComboWidget*>() || qobject_cast<SSDBComboWidget*>(found)
                                                      : true);
            if (fits && !control) {
                control = found;
                column = name;
            }
        }
        if (!control)
            return QStringLiteral("<no control ") + columnsOf(box).join(QLatin1Char(',')) + QLatin1Char('>');
        if (box == Box::Lines) {
            auto* lines = qobject_cast<QPlainTextEdit*>(control) ? qobject_cast<QPlainTextEdit*>(control) : control->findChild<QPlainTextEdit*>();
            if (!lines)
                return QStringLiteral("<no box of lines>");
            QTest::mouseClick(lines->viewport(), Qt::LeftButton);
            waitForFocus();
            lines->moveCursor(QTextCursor::End);
            QTest::keyClicks(lines, QStringLiteral(" B"));
            QApplication::processEvents();
            return lines->toPlainText();
        }
        if (box == Box::DropDown) {
            auto* combo = qobject_cast<SSDBComboWidget*>(control) ? qobject_cast<SSDBComboWidget*>(control) : control->findChild<SSDBComboWidget*>();
            if (!combo || !combo->lineEdit())
                return QStringLiteral("<no drop-down>");
            // Another value of its list, typed as a user types it; the list fills as it drops down.
            if (combo->count() == 0) {
                combo->showPopup();
                settle(100);
                combo->hidePopup();
                settle();
            }
            QString other;
            for (int i = 0; i < combo->count() && other.isEmpty(); ++i)
                if (const QString text = combo->itemText(i); !text.isEmpty() && text != combo->currentText())
                    other = text;
            if (other.isEmpty())
                other = QStringLiteral("Email");
            QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
            waitForFocus();
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), other);
            QApplication::processEvents();
            return other;
        }
        QLineEdit* line = boxOf(details, column);
        if (!line)
            return QStringLiteral("<no line>");
        QTest::mouseClick(line, Qt::LeftButton);
        waitForFocus();
        line->end(false);
        QTest::keyClicks(line, QStringLiteral("B"));
        QApplication::processEvents();
        return line->text();
    }

    // The road taken with the edit still in its field.
    void take(Road road, frmDetails2* details)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(details->parentWidget());
        switch (road) {
        case Road::SaveClick:
            click(details->findChild<QPushButton*>(QStringLiteral("cmdSave")));
            break;
        case Road::SaveAltV:
            pressKey(Qt::Key_V, Qt::AltModifier);
            break;
        case Road::CloseAltC:
            pressKey(Qt::Key_C, Qt::AltModifier);
            break;
        case Road::WindowCloseBox:
            ASSERT_TRUE(sub);
            clickCloseBox(sub->widget());
            break;
        case Road::ProgramCloseBox:
            // The window manager's close (its close box, Alt+F4) reaches the window as the platform's
            // close request.
            ASSERT_TRUE(screen->windowHandle());
            screen->windowHandle()->close();
            break;
        case Road::FileExit:
            ASSERT_TRUE(screen->itemNamed(QStringLiteral("Menu_File_Exit")));
            screen->itemNamed(QStringLiteral("Menu_File_Exit"))->trigger();
            break;
        }
        settle(300);
    }

    static bool closesProgram(Road road) { return road == Road::ProgramCloseBox || road == Road::FileExit; }

    QString demoPath;
    // The customer's key, as text.
    QString customerKey;
    // The column of the field typed into.
    QString column;
};

class KeyboardSaveRoads : public KeyboardSaveJourney, public ::testing::WithParamInterface<Case> {};

// The edit left in the field is stored by every road that saves or closes the window or the program.
TEST_P(KeyboardSaveRoads, TheEditLeftInTheFieldIsStored)
{
    const Case c = GetParam();
    demoPath = startOnDemo();
    frmDetails2* details = openCustomer();
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const QString typed = typeAndStay(details, c.box);
    ASSERT_FALSE(typed.startsWith(QLatin1Char('<'))) << typed.toStdString();
    const QString sql = QStringLiteral("SELECT %1 FROM Customer WHERE Customer=?").arg(column);
    const QString before = storedText(sql, customerKey);
    ASSERT_NE(typed, before);
    QPointer<frmDetails2> window(details);
    take(c.road, details);
    if (c.box == Box::Line && c.road == Road::SaveAltV)
        picture(QStringLiteral("keyboard-save-alt-v"));

    const QString said = host.messageBox->prompts.join(" | ");
    EXPECT_EQ(storedText(sql, customerKey).trimmed(), typed.trimmed()) << nameOf(c.road) << " / " << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("mandatory"))) << said.toStdString();
    if (c.road == Road::SaveClick || c.road == Road::SaveAltV) {
        // Saved in place: the field shows the stored value, the window stays.
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    } else {
        EXPECT_TRUE(!window || !window->isVisible()) << nameOf(c.road);
    }
    EXPECT_EQ(screen->isVisible(), !closesProgram(c.road)) << nameOf(c.road);
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (Road road : {Road::SaveClick, Road::SaveAltV, Road::CloseAltC, Road::WindowCloseBox, Road::ProgramCloseBox, Road::FileExit})
        for (Box box : {Box::Line, Box::Lines, Box::DropDown})
            cases.push_back({road, box});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RoadsAndFields, KeyboardSaveRoads, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(nameOf(info.param.road)) + "_" + nameOf(info.param.box);
                         });

// With the question before saving on, closing the program asks; Cancel (and Cancel to discarding)
// keeps the program and the window open with the edit; closing again and saving stores it.
TEST_F(KeyboardSaveJourney, ACancelledSaveKeepsTheProgramOpen)
{
    demoPath = startOnDemo();
    frmDetails2* details = openCustomer();
    ASSERT_TRUE(details && details->ctlObject());
    details->ctlObject()->PromptBeforeSave = true;
    const QString typed = typeAndStay(details, Box::Line);
    const QString sql = QStringLiteral("SELECT CNFirstName FROM Customer WHERE Customer=?");
    const QString before = storedText(sql, customerKey);
    QPointer<frmDetails2> window(details);

    host.messageBox->prompts.clear();
    // Cancel to saving, Cancel to discarding, and so on should the question come again.
    for (int i = 0; i < 4; ++i)
        host.messageBox->answers.enqueue(2);
    take(Road::ProgramCloseBox, details);
    host.messageBox->answers.clear();
    const QString said = host.messageBox->prompts.join(" | ");
    EXPECT_TRUE(said.contains(QStringLiteral("The data has changed. Would you like to save it ?"))) << said.toStdString();
    EXPECT_TRUE(screen->isVisible()) << "a refused close keeps the program open: " << said.toStdString();
    ASSERT_TRUE(window && window->isVisible()) << said.toStdString();
    EXPECT_EQ(storedText(sql, customerKey), before);
    EXPECT_EQ(boxOf(details, QStringLiteral("CNFirstName"))->text(), typed) << "the edit stays on screen";
    picture(QStringLiteral("keyboard-save-cancelled-exit"));

    // Closed again, and Yes to saving: stored, and the program goes.
    host.messageBox->prompts.clear();
    for (int i = 0; i < 4; ++i)
        host.messageBox->answers.enqueue(6);
    take(Road::ProgramCloseBox, details);
    host.messageBox->answers.clear();
    EXPECT_EQ(storedText(sql, customerKey), typed) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_FALSE(screen->isVisible());
}

// A save the record refuses (customer 3 with its name cleared) when the window or the whole program
// closes: the refusal and the question whether to discard come once each, as the program's own boxes.
// Discarding closes the window and the close goes on; Cancel keeps the window, its edit and the
// program. The file keeps the old name either way.
struct RefusedCase {
    Road road;
    bool discard;
};

class RefusedSaveRoads : public KeyboardSaveJourney, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSaveRoads, AskOnceAndDiscardGoesOn)
{
    const RefusedCase c = GetParam();
    demoPath = startOnDemo();
    useRealService(RealService::MessageBox);
    const QString name = storedText(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=?"), QStringLiteral("3"));
    ASSERT_FALSE(name.isEmpty());
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const int nameColumn = columnHeaded(grid, QStringLiteral("Name"));
    ASSERT_GE(nameColumn, 0);
    const int row = rowShowing(grid, nameColumn, name);
    ASSERT_GE(row, 0) << name.toStdString();
    frmDetails2* details = openDetails(grid, row, nameColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    // The name's box (a box of lines) cleared as a user clears it: Ctrl+A, Delete; the focus stays in it.
    QWidget* control = details->findChild<QWidget*>(QStringLiteral("Customer_Name"));
    ASSERT_TRUE(control);
    auto* lines = qobject_cast<QPlainTextEdit*>(control) ? qobject_cast<QPlainTextEdit*>(control) : control->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(lines);
    auto shownName = [&] { return lines->toPlainText(); };
    QTest::mouseClick(lines->viewport(), Qt::LeftButton);
    waitForFocus();
    QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(lines, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_TRUE(shownName().isEmpty());
    QPointer<frmDetails2> window(details);

    // The boxes as they come: OK to the refusal, the case's answer to discarding.
    QStringList texts;
    QTimer answering;
    const bool pictured = c.road == Road::ProgramCloseBox && c.discard;
    auto question = [](QMessageBox* box) { return box->text().contains(QStringLiteral("discard")); };
    answerRealBoxes(answering, texts, QStringLiteral("refused-save-on-closing"),
                    {[&](QMessageBox* box) { return question(box) && !c.discard ? box->button(QMessageBox::Cancel) : box->button(QMessageBox::Ok); },
                     [&](QMessageBox* box) { return question(box) && pictured; }});
    take(c.road, details);
    settle(500);
    answering.stop();

    const QString said = texts.join(" | ");
    EXPECT_EQ(said.count(QStringLiteral("Please enter values in mandatory field Name")), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("The changes cannot be saved at this time")), 1) << said.toStdString();
    EXPECT_EQ(texts.size(), 2) << said.toStdString();
    EXPECT_EQ(storedText(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=?"), QStringLiteral("3")), name);
    if (c.discard) {
        EXPECT_TRUE(!window || !window->isVisible()) << nameOf(c.road);
        EXPECT_EQ(screen->isVisible(), !closesProgram(c.road)) << nameOf(c.road);
    } else {
        EXPECT_TRUE(screen->isVisible()) << nameOf(c.road);
        ASSERT_TRUE(window && window->isVisible()) << nameOf(c.road);
        EXPECT_TRUE(shownName().isEmpty()) << "the edit stays on screen";
    }
}

INSTANTIATE_TEST_SUITE_P(RoadsAndAnswers, RefusedSaveRoads,
                         ::testing::Values(RefusedCase{Road::ProgramCloseBox, true}, RefusedCase{Road::ProgramCloseBox, false},
                                           RefusedCase{Road::FileExit, true}, RefusedCase{Road::FileExit, false},
                                           RefusedCase{Road::WindowCloseBox, true}, RefusedCase{Road::CloseAltC, false}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(nameOf(info.param.road)) + (info.param.discard ? "_Discard" : "_Cancel");
                         });

// Windows of one database and what is left of them once another session opened.
class DatabaseWindowsJourney : public KeyboardSaveJourney {
protected:
    // Records > Customers, minimised; nullptr unless exactly one list opened.
    QPointer<QWidget> minimisedCustomers()
    {
        choose(QStringLiteral("Customers"));
        const auto lists = windows<frmResults>();
        if (lists.size() != 1)
            return nullptr;
        qobject_cast<QMdiSubWindow*>(lists.first()->parentWidget())->showMinimized();
        settle();
        return lists.first();
    }
    // Nothing but the new session's home screen shows, minimised or not; no empty frame either.
    void expectOnlyTheHomeScreen(const QWidget* old)
    {
        settle(200);
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (sub->isVisible() || sub->isMinimized())
                EXPECT_TRUE(qobject_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                    << sub->windowTitle().toStdString() << " " << (sub->widget() ? sub->widget()->metaObject()->className() : "no widget")
                    << " minimised=" << sub->isMinimized() << (sub->widget() && sub->widget() == old ? " (the old one)" : "");
    }
    // With a customer list minimised, the Set-up button opens a database of the given company (from the
    // idle routine): nothing of the old one is left.
    void expectTheListGoesOnOpening(const QString& button, const QString& company)
    {
        const QPointer<QWidget> list = minimisedCustomers();
        ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
        QPushButton* open = homeButton(QStringLiteral("Set-up"), button);
        ASSERT_TRUE(open);
        click(open);
        const bool opened = QTest::qWaitFor([&] {
            settle(100);
            return QX_LibGlobals::QX_DB() &&
                   scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'CompanyName'").toString() == company;
        }, 15000);
        ASSERT_TRUE(opened) << host.messageBox->prompts.join(" | ").toStdString();
        settle(300);
        picture(QStringLiteral("database-windows-after-") + button);
        EXPECT_TRUE(!list || !list->isVisible()) << windowTitles().join(" | ").toStdString();
        expectOnlyTheHomeScreen(list.data());
    }
};

// Set-up > Enable Password Protection with a customer list minimised and the calendar open: the
// database closes and opens again, and none of its old windows is left.
TEST_F(DatabaseWindowsJourney, TheyCloseWithItOnProtection)
{
    demoPath = startOnDemo();
    const QPointer<QWidget> list = minimisedCustomers();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
    QPushButton* calendarButton = homeButton(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
    ASSERT_TRUE(calendarButton);
    click(calendarButton);
    settle(300);
    const auto calendars = windows<Clientbook::frmCalendar>();
    ASSERT_EQ(calendars.size(), 1) << windowTitles().join(" | ").toStdString();
    QPointer<QWidget> calendar(calendars.first());

    enableProtection(QStringLiteral("Admin-Pw1"));
    if (HasFatalFailure())
        return;
    settle(300);
    picture(QStringLiteral("keyboard-save-after-protection"));
    EXPECT_TRUE(!list || !list->isVisible()) << windowTitles().join(" | ").toStdString();
    EXPECT_TRUE(!calendar || !calendar->isVisible()) << windowTitles().join(" | ").toStdString();
    expectOnlyTheHomeScreen(list.data());
}

// While the login box of the protection asks for the administrator, nothing of the database closed
// shows behind it: not the minimised list's frame either.
TEST_F(DatabaseWindowsJourney, NoneShowsBehindTheLoginBox)
{
    demoPath = startOnDemo();
    const QPointer<QWidget> list = minimisedCustomers();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
    QPushButton* enable = homeButton(QStringLiteral("Set-up"), QStringLiteral("MnuEnableSecurity"));
    ASSERT_TRUE(enable);
    const QString password = QStringLiteral("Admin-Pw1");
    answerPassword(password);
    QStringList behind;
    bool asked = false;
    journeys::whenShown<frmLogin>(screen.get(), [&](frmLogin* login) {
        asked = true;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (sub->isVisible() && !qobject_cast<Clientbook::frmSwitchboard*>(sub->widget()))
                behind << sub->windowTitle() + (sub->isMinimized() ? QStringLiteral(" (minimised)") : QString());
        (void)QTest::qWaitForWindowExposed(login, 2000);
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/journey-login-after-protection.png"));
        journeys::typeInto(login->txtUserName, QStringLiteral("Admin"));
        journeys::typeInto(login->txtPassword, password);
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    });
    click(enable);
    settle(500);
    ASSERT_TRUE(asked) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(behind.isEmpty()) << behind.join(" | ").toStdString();
    expectOnlyTheHomeScreen(list.data());
}

// Set-up > Open Database on another copy with a minimised customer list: the list goes with the
// database it showed.
TEST_F(DatabaseWindowsJourney, TheyCloseWithItOnOpeningAnother)
{
    demoPath = startOnDemo();
    const QString other = demoCopy(QStringLiteral("other.mdb"), {"UPDATE ZuRez_Parameters SET ParamValue = 'Other Trading' WHERE ParamName = 'CompanyName'"});
    host.fileDialog->answers.enqueue(QStringList{other});
    expectTheListGoesOnOpening(QStringLiteral("SwbAttachToDB"), QStringLiteral("Other Trading"));
}

// Set-up > New Database likewise: the new database opens as another one does.
TEST_F(DatabaseWindowsJourney, TheyCloseWithItOnANewOne)
{
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Clientbook.dbtmpl")), program + QStringLiteral("/Clientbook.dbtmpl")));
    demoPath = startOnDemo();
    host.fileDialog->answers.enqueue(QStringList{dir.filePath(QStringLiteral("new.mdb"))});
    host.inputBox->answers.enqueue(QStringLiteral("New Trading"));
    expectTheListGoesOnOpening(QStringLiteral("SwbCreateDB"), QStringLiteral("New Trading"));
}

// Window > Auto tile and the automatic splits are ticked while they are in force, and only then.
TEST_F(KeyboardSaveJourney, TheWindowMenuTicksTheAutomaticArrangementInForce)
{
    demoPath = startOnDemo();
    QMenu* menu = screen->menuNamed(QStringLiteral("Menu_Window"));
    ASSERT_TRUE(menu);
    const QStringList modes{QStringLiteral("Menu_Window_AutoTile"), QStringLiteral("Menu_Window_AutoHoriz"),
                            QStringLiteral("Menu_Window_AutoVert")};
    auto ticked = [&](const QString& pictureName = QString()) {
        // The menu as the user opens it.
        menu->popup(screen->mapToGlobal(QPoint(200, 60)));
        settle(100);
        if (!pictureName.isEmpty())
            menu->grab().save(QStringLiteral("/tmp/journey-") + pictureName + QStringLiteral(".png"));
        menu->hide();
        settle();
        QStringList on;
        for (const QString& name : modes) {
            QAction* item = screen->itemNamed(name);
            EXPECT_TRUE(item && item->isCheckable()) << name.toStdString();
            if (item && item->isChecked())
                on << name;
        }
        return on;
    };
    EXPECT_TRUE(ticked().isEmpty());
    for (const QString& name : modes) {
        screen->itemNamed(name)->trigger();
        settle();
        EXPECT_EQ(ticked(name == modes.first() ? QStringLiteral("keyboard-save-window-menu") : QString()), QStringList{name});
    }
    // A plain arrangement ends the automatic one.
    screen->itemNamed(QStringLiteral("Menu_Window_Cascade"))->trigger();
    settle();
    EXPECT_TRUE(ticked().isEmpty());
}

}  // namespace
