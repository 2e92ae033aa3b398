// Journeys through the windows on the demonstration database, each ending in what the database holds.
#include "common/Proc.h"
#include "journeys/StepsFixture.h"

#include "contacts/app/frmCalendar.h"
#include "contacts/records/clsEditComm.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/clauses/Edit_FixedClause.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/zant_gui/KGUI_Window.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/WrapTabStrip.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {

using journeys::JourneyFixture;

class RecordsJourney : public JourneyFixture {};

// Set-up > Open Database on another copy, then the program started again: the copy opens.
TEST_F(RecordsJourney, TheDatabaseOpenedIsTheOneTheNextStartOpens)
{
    startOnDemo();
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    const QByteArray defaults = bytesOf(program + QStringLiteral("/TBK.INI"));
    const QString other = demoCopy(QStringLiteral("other.mdb"), {"UPDATE ZuRez_Parameters SET ParamValue = 'Other Trading' WHERE ParamName = 'CompanyName'"});
    QPushButton* open = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbAttachToDB"));
    ASSERT_TRUE(open);
    host.fileDialog->answers.enqueue(QStringList{other});
    click(open);
    settle(200);
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'CompanyName'").toString(), "Other Trading")
        << host.messageBox->prompts.join(" | ").toStdString();

    // The user's own file of the framework names the copy; the library's own file holds no such key;
    // the program folder's file, every user's defaults, is as it was.
    EXPECT_EQ(bytesOf(program + QStringLiteral("/TBK.INI")), defaults);
    QFile framework(Proc::UserDataFolder() + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(framework.open(QIODevice::ReadOnly));
    const QByteArray settings = framework.readAll();
    framework.close();
    // The file is replaced as a whole when written: its inode tells whether it was.
    auto inodeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t written = inodeOf(framework.fileName());
    EXPECT_TRUE(QString::fromUtf8(settings).contains(QStringLiteral("DATABASE=") + other));
    QFile library(Proc::UserDataFolder() + QStringLiteral("/Clientbook.INI"));
    if (library.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(QString::fromUtf8(library.readAll()).contains(QStringLiteral("DATABASE=")));
    }

    // The program ends and starts again.
    session->CloseSession();
    settle();
    startProgram();
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'CompanyName'").toString(), "Other Trading");
    // Opening the database the settings already name leaves the settings file as it is.
    EXPECT_EQ(inodeOf(framework.fileName()), written);
    ASSERT_TRUE(framework.open(QIODevice::ReadOnly));
    EXPECT_EQ(framework.readAll(), settings);
}

// Records > To Do: the list shows when each item is due; a weekly item opened from the list shows its
// recurrence, and set to DONE and saved it is followed by the next one 7 days on, with the same
// recurrence and the same maker (a column the window does not show).
TEST_F(RecordsJourney, AWeeklyToDoCompletedIsFollowedByTheNextOne)
{
    startOnDemo({"UPDATE Communication SET CreatedBy = 'FELIXB' WHERE Communication = 222 AND CreatedBy IS NULL"});
    const int key = 222;
    const QString maker = scalar("SELECT CreatedBy FROM Communication WHERE Communication=222").toString();
    ASSERT_EQ(scalar("SELECT Recurrence FROM Communication WHERE Communication=222").toLong(), 2);
    const double due = scalar("SELECT SDate FROM Communication WHERE Communication=222").toDate().serial;
    const int last = scalar("SELECT MAX(Communication) FROM Communication").toLong();

    choose(QStringLiteral("To Do"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    EXPECT_GE(headings(grid).indexOf("Calendar Day"), 0) << headings(grid).join(" | ").toStdString();
    EXPECT_LT(headings(grid).indexOf("Calendar Day"), headings(grid).indexOf("Time"));
    picture(QStringLiteral("todo-list"));

    const int keyColumn = columnHeaded(grid, QStringLiteral("Communication"));
    ASSERT_GE(keyColumn, 0);
    const int row = rowShowing(grid, keyColumn, QString::number(key));
    ASSERT_GE(row, 0);
    frmDetails2* details = openDetails(grid, row, columnHeaded(grid, QStringLiteral("Subject")));
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    picture(QStringLiteral("todo-details"));
    auto* recurrence = details->findChild<QLineEdit*>(QStringLiteral("Recurrence"));
    ASSERT_TRUE(recurrence);
    EXPECT_EQ(recurrence->text(), "2") << "the stored recurrence shows";

    // Status DONE, typed into its box, and Save.
    QWidget* status = details->findChild<QWidget*>(QStringLiteral("Com_Status"));
    ASSERT_TRUE(status);
    auto* statusText = status->findChild<QLineEdit*>();
    ASSERT_TRUE(statusText);
    QTest::mouseClick(statusText, Qt::LeftButton);
    statusText->selectAll();
    QTest::keyClicks(statusText, QStringLiteral("DONE"));
    QTest::keyClick(statusText, Qt::Key_Tab);
    settle();
    auto* save = details->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    picture(QStringLiteral("todo-done"));

    EXPECT_EQ(scalar("SELECT Com_Status FROM Communication WHERE Communication=222").toString(), "DONE")
        << host.messageBox->prompts.join(" | ").toStdString();
    const rt::Variant next = scalar(QStringLiteral("SELECT MAX(Communication) FROM Communication WHERE Communication > %1").arg(last));
    ASSERT_FALSE(next.isNull()) << "the next occurrence is written";
    const QString at = QStringLiteral(" FROM Communication WHERE Communication=%1").arg(next.toLong());
    EXPECT_EQ(scalar("SELECT Com_Status" + at).toString(), "TO DO");
    EXPECT_EQ(scalar("SELECT Recurrence" + at).toLong(), 2);
    EXPECT_DOUBLE_EQ(scalar("SELECT SDate" + at).toDate().serial, due + 7);
    EXPECT_EQ(scalar("SELECT Subject" + at).toString(), scalar("SELECT Subject FROM Communication WHERE Communication=222").toString());
    EXPECT_EQ(scalar("SELECT CreatedBy" + at).toString(), maker);
    EXPECT_EQ(scalar("SELECT Customer" + at).toLong(), scalar("SELECT Customer FROM Communication WHERE Communication=222").toLong());
}

// A half-yearly to-do completed by keys from the lists that show it: Records > Communications (its
// Status cell typed DONE in place, then Down to the next row: the list shows no recurrence) and the
// calendar of its day (whose list is not changed in place: the row's menu by Shift+F10, Communication
// Details, DONE typed, Alt+V). The item is stored done without its
// recurrence, and one next to-do follows, six months on, recurring as it did.
TEST_F(RecordsJourney, ARecurringToDoCompletedInAListOrTheCalendarRecurs)
{
    const struct {
        const char* name;
        bool calendar;
    } paths[] = {
        {"the communications list", false},
        {"the calendar of its day", true},
    };
    startOnDemo();
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        closeWindows();
        // A to-do with a subject of its own, made half-yearly.
        const rt::Variant key = scalar("SELECT MIN(Communication) FROM Communication WHERE Com_Status = 'TO DO' AND SDate IS NOT NULL "
                                       "AND Subject IS NOT NULL AND Recurrence IS NULL");
        ASSERT_FALSE(key.isNull());
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Communication SET Recurrence = 6, Subject = 'Half-yearly service call' "
                                                       "WHERE Communication = %1").arg(key.toLong()));
        const rt::Variant day = scalar(QStringLiteral("SELECT SDate FROM Communication WHERE Communication = %1").arg(key.toLong()));
        const long last = scalar("SELECT MAX(Communication) FROM Communication").toLong();

        SSDBGridWidget* grid = nullptr;
        if (p.calendar) {
            host.clock->current = rt::DateValue{day.toDate().serial + 0.4};
            Clientbook::frmCalendar* c = openCalendar();
            ASSERT_TRUE(c) << windowTitles().join(" | ").toStdString();
            grid = c->GridWidget;
        } else {
            choose(QStringLiteral("Communications"));
            const auto lists = windows<frmResults>();
            ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
            grid = lists.first()->Grid();
        }
        const int subject = columnHeaded(grid, QStringLiteral("Subject"));
        const int status = columnHeaded(grid, QStringLiteral("Status"));
        ASSERT_GE(subject, 0) << headings(grid).join(" | ").toStdString();
        ASSERT_GE(status, 0) << headings(grid).join(" | ").toStdString();
        const int row = rowShowing(grid, subject, QStringLiteral("Half-yearly service call"));
        ASSERT_GE(row, 0);
        clickCell(grid, row, status);
        host.messageBox->prompts.clear();
        if (p.calendar) {
            // The calendar's list shows the day's items, not to be changed in place: the row's menu
            // by key opens the item's details, where its status is typed and Alt+V saves it.
            const auto before = windows<frmDetails2>();
            popupChoice = QStringLiteral("Communication Details");
            pressKey(Qt::Key_F10, Qt::ShiftModifier);
            settle(300);
            frmDetails2* details = nullptr;
            for (frmDetails2* w : windows<frmDetails2>())
                if (!before.contains(w))
                    details = w;
            ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
            typeIntoField(details, QStringLiteral("Com_Status"), QStringLiteral("DONE"));
            pressKey(Qt::Key_V, Qt::AltModifier);
        } else {
            typeText(QStringLiteral("DONE"));
            pressKey(Qt::Key_Down);
        }
        settle(300);
        const QString at = QStringLiteral(" FROM Communication WHERE Communication = %1").arg(key.toLong());
        picture(QStringLiteral("recurring-todo-done-") + (p.calendar ? QStringLiteral("calendar") : QStringLiteral("list")));

        EXPECT_EQ(scalar("SELECT Com_Status" + at).toString(), "DONE") << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_TRUE(scalar("SELECT Recurrence" + at).isNull()) << "stored without its recurrence";
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Communication > %1").arg(last)).toLong(), 1)
            << "one next to-do";
        const QString next = QStringLiteral(" FROM Communication WHERE Communication > %1").arg(last);
        EXPECT_EQ(scalar("SELECT Com_Status" + next).toString(), "TO DO");
        EXPECT_EQ(scalar("SELECT Recurrence" + next).toLong(), 6);
        EXPECT_EQ(scalar("SELECT Subject" + next).toString(), "Half-yearly service call");
        EXPECT_DOUBLE_EQ(scalar("SELECT SDate" + next).toDate().serial, Clientbook::clsEditComm::NextOccurrence(day.toDate().serial, 6));
        EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
        // Out of the way of the next path's to-do.
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Communication SET Subject = 'Serviced' WHERE Communication = %1 OR Communication > %2")
                                            .arg(key.toLong())
                                            .arg(last));
    }
}

// Filing > Calendar of the day: today's items beside the month; "New Communication or Event" asks for
// the customer and the day.
TEST_F(RecordsJourney, TheCalendarListsTodaysItems)
{
    startOnDemo();
    // Today is the demonstration's busiest day.
    const rt::Variant busiest = scalar("SELECT SDate FROM Communication GROUP BY SDate ORDER BY COUNT(*) DESC, SDate");
    ASSERT_FALSE(busiest.isNull());
    host.clock->current = rt::DateValue{busiest.toDate().serial + 0.4};
    const long today = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE SDate = ?"), {busiest}).toLong();
    ASSERT_GT(today, 0);

    Clientbook::frmCalendar* c = openCalendar();
    ASSERT_TRUE(c) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    picture(QStringLiteral("calendar"));
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(busiest.toDate(), y, m, d, hh, mm, ss);
    EXPECT_EQ(c->Calendar->selectedDate(), QDate(y, m, d));
    EXPECT_EQ(c->GridWidget->model()->rowCount(), today + 1) << "the day's items and the row for a new one";
    EXPECT_FALSE(host.messageBox->prompts.join(" | ").contains("No records found")) << host.messageBox->prompts.join(" | ").toStdString();

    click(c->MnuNewComm2);
    const auto prompts = windows<frmSpecifyParams>();
    ASSERT_EQ(prompts.size(), 1) << windowTitles().join(" | ").toStdString();
    picture(QStringLiteral("calendar-new"));
    click(prompts.first()->cmdClose);
}

// Filing > Calendar on another day than today, an item's row of a time slot chosen, "New Communication
// or Event" for a customer: the new communication is on the day shown and in the slot chosen.
TEST_F(RecordsJourney, ANewItemFromTheCalendarTakesTheDayAndSlotChosen)
{
    startOnDemo();
    // A day with an item in a time slot, and today a week later.
    const rt::Variant day = scalar("SELECT SDate FROM Communication WHERE TimeSlot IS NOT NULL GROUP BY SDate ORDER BY COUNT(*) DESC, SDate");
    ASSERT_FALSE(day.isNull());
    host.clock->current = rt::DateValue{day.toDate().serial + 7.4};
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    rt::DateParts(day.toDate(), y, m, d, hh, mm, ss);

    Clientbook::frmCalendar* c = openCalendar();
    ASSERT_TRUE(c) << windowTitles().join(" | ").toStdString();
    c->Calendar->setSelectedDate(QDate(y, m, d));
    settle(300);
    ASSERT_EQ(c->Calendar->selectedDate(), QDate(y, m, d));

    // The row of an item that has a time slot, chosen by a click.
    SSDBGridWidget* grid = c->GridWidget;
    const int subjectColumn = columnHeaded(grid, QStringLiteral("Subject"));
    ASSERT_GE(subjectColumn, 0) << headings(grid).join(" | ").toStdString();
    rt::Variant slot;
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r) {
        const QString subject = grid->model()->index(r, subjectColumn).data().toString();
        if (subject.isEmpty())
            continue;
        slot = scalar(QStringLiteral("SELECT TimeSlot FROM Communication WHERE SDate = ? AND Subject = ? AND TimeSlot IS NOT NULL"),
                      {day, rt::Variant(subject)});
        if (!slot.isNull())
            row = r;
    }
    ASSERT_GE(row, 0);
    // The item's row, then the row for a new one (no slot: the new item has none).
    for (const bool inSlot : {true, false}) {
        const int chosen = inSlot ? row : grid->model()->rowCount() - 1;
        SCOPED_TRACE(inSlot ? "an item's row" : "the row for a new one");
        clickCell(grid, chosen, subjectColumn);
        const long last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
        click(c->MnuNewComm2);
        settle(200);
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        for (int tab = 0; tab < ask->SSTab1->Tabs(); ++tab) {
            Edit_FixedClause* filter = nullptr;
            for (QWidget* w : ask->findChildren<QWidget*>())
                if (auto* f = dynamic_cast<Edit_FixedClause*>(w); f && f->isVisible())
                    filter = f;
            ASSERT_TRUE(filter);
            if (tab == 0 && filter->Txt(1))
                journeys::typeInto(filter->Txt(1), QStringLiteral("7"), true);
            if (tab == 0 && inSlot) {
                ask->grab().save(QStringLiteral("/tmp/journey-calendar-new-asks.png"));
                // The prompt's title names the customer answered once, not its tab's caption before it.
                const QString title = ask->Title->text();
                EXPECT_FALSE(title.contains(QStringLiteral("Customer Customer"))) << title.toStdString();
                EXPECT_TRUE(title.contains(QStringLiteral("Customer"))) << title.toStdString();
            }
            click(ask->cmdOK);
            settle(300);
        }
        const rt::Variant made = scalar(QStringLiteral("SELECT MAX(Communication) FROM Communication WHERE Communication > %1").arg(last));
        ASSERT_FALSE(made.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
        const QString at = QStringLiteral(" FROM Communication WHERE Communication=%1").arg(made.toLong());
        const QString said = host.messageBox->prompts.join(" | ");
        EXPECT_EQ(scalar("SELECT SDate" + at).toInvariantString(), day.toInvariantString()) << said.toStdString();
        EXPECT_EQ(scalar("SELECT TimeSlot" + at).toInvariantString(), inSlot ? slot.toInvariantString() : QString()) << said.toStdString();
        EXPECT_EQ(scalar("SELECT Customer" + at).toInvariantString(), "7");
        EXPECT_EQ(scalar("SELECT Com_Start" + at).isNull(), !inSlot) << "an item in a slot spans it";
        // Its window shows what is kept: the day chosen as its date, and the slot's start as its time
        // (the time now when no slot was chosen).
        EXPECT_EQ(scalar("SELECT Com_Date" + at).toInvariantString(), day.toInvariantString());
        const auto opened = windows<frmDetails2>();
        ASSERT_EQ(opened.size(), 1) << windowTitles().join(" | ").toStdString();
        QLineEdit* dateBox = boxOf(opened.first(), QStringLiteral("Com_Date"));
        QLineEdit* timeBox = boxOf(opened.first(), QStringLiteral("Com_Time"));
        ASSERT_TRUE(dateBox && timeBox);
        EXPECT_EQ(dateBox->text(), QDate(y, m, d).toString(QStringLiteral("dd/MM/yyyy")));
        const rt::Variant start = inSlot ? scalar(QStringLiteral("SELECT TimeSlot_Start FROM TimeSlot WHERE TimeSlot = ?"), {slot})
                                         : rt::Variant::date(host.clock->current.serial);
        int sh = 0, sm = 0, sy = 0, smo = 0, sd = 0, ss2 = 0;
        rt::DateParts(start.toDate(), sy, smo, sd, sh, sm, ss2);
        EXPECT_EQ(timeBox->text(), QTime(sh, sm).toString(QStringLiteral("hh:mm")));
        if (inSlot)
            opened.first()->grab().save(QStringLiteral("/tmp/journey-calendar-new-item.png"));
        // Back to the calendar for the next.
        for (frmDetails2* w : windows<frmDetails2>())
            if (auto h = KGUI_Interface::instance().HandleFor(w))
                rt::tryRun([&] { h->Unload(); });
        for (frmSpecifyParams* w : windows<frmSpecifyParams>())
            if (auto h = KGUI_Interface::instance().HandleFor(w))
                rt::tryRun([&] { h->Unload(); });
        settle(200);
    }
}

// Records > Sales, sale 1 opened: its lines show whole quantities without a separator and their
// taxable boxes ticked as stored; the sale's stored totals are the sums of its lines.
TEST_F(RecordsJourney, ASalesLinesShowAsStored)
{
    startOnDemo();
    choose(QStringLiteral("Sales"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const int keyColumn = columnHeaded(grid, QStringLiteral("Sale"));
    ASSERT_GE(keyColumn, 0) << headings(grid).join(" | ").toStdString();
    const int row = rowShowing(grid, keyColumn, QStringLiteral("1"));
    ASSERT_GE(row, 0);
    frmDetails2* details = openDetails(grid, row, keyColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    picture(QStringLiteral("sale"));
    for (QTableView* lines : details->findChildren<QTableView*>()) {
        if (!lines->isVisible())
            continue;
        const int qty = columnHeaded(lines, QStringLiteral("Quantity"));
        const int taxable = columnHeaded(lines, QStringLiteral("Taxable"));
        if (qty < 0 || taxable < 0)
            continue;
        const long taxed = scalar("SELECT COUNT(*) FROM SaleItem WHERE Sale=1 AND Taxable=-1").toLong();
        long ticked = 0;
        for (int r = 0; r < lines->model()->rowCount(); ++r) {
            EXPECT_FALSE(lines->model()->index(r, qty).data().toString().endsWith(QLatin1Char('.')));
            ticked += lines->model()->index(r, taxable).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        EXPECT_EQ(ticked, taxed);
    }
    EXPECT_NEAR(number("SELECT Itm_Amount FROM Sale WHERE Sale=1"), number("SELECT SUM(Itm_Amount) FROM SaleItem WHERE Sale=1"), 0.00005);
}

// Sale 1's lines: a line added by typing the start of a product name and a quantity, changed, then
// deleted; after each the sale's stored goods and goods tax are the sums of its lines.
TEST_F(RecordsJourney, ASalesTotalsFollowItsLines)
{
    startOnDemo();
    choose(QStringLiteral("Sales"));
    SSDBGridWidget* sales = windows<frmResults>().value(0) ? windows<frmResults>().first()->Grid() : nullptr;
    ASSERT_TRUE(sales);
    const int keyColumn = columnHeaded(sales, QStringLiteral("Sale"));
    frmDetails2* details = openDetails(sales, rowShowing(sales, keyColumn, QStringLiteral("1")), keyColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    QTableView* lines = nullptr;
    for (QTableView* t : details->findChildren<QTableView*>())
        if (t->isVisible() && columnHeaded(t, QStringLiteral("Product")) >= 0)
            lines = t;
    ASSERT_TRUE(lines);
    const int product = columnHeaded(lines, QStringLiteral("Product"));
    const int qty = columnHeaded(lines, QStringLiteral("Quantity"));
    const int newRow = lines->model()->rowCount() - 1;
    const int lastItem = scalar("SELECT MAX(SaleItem) FROM SaleItem").toLong();

    auto sumsHold = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_NEAR(number("SELECT Itm_Amount FROM Sale WHERE Sale=1"), number("SELECT SUM(Itm_Amount) FROM SaleItem WHERE Sale=1"), 0.00005);
        EXPECT_NEAR(number("SELECT Itm_Tax_Amount FROM Sale WHERE Sale=1"), number("SELECT SUM(Itm_Tax_Amount) FROM SaleItem WHERE Sale=1"), 0.00005);
        EXPECT_NEAR(number("SELECT Ttl_Amount FROM Sale WHERE Sale=1"),
                    number("SELECT Amount FROM Sale WHERE Sale=1") + number("SELECT Nz(Tax_Amount, 0) FROM Sale WHERE Sale=1"), 0.00005);
    };

    clickCell(lines, newRow, product);
    typeText(QStringLiteral("Mossway W"));
    settle(100);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "Mossway Watering Can 10 l") << "completed as typed";
    picture(QStringLiteral("sale-product-typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    clickCell(lines, newRow, qty);
    typeText(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    clickCell(lines, 0, qty);
    settle(200);
    picture(QStringLiteral("sale-line-added"));
    const rt::Variant item = scalar(QStringLiteral("SELECT MAX(SaleItem) FROM SaleItem WHERE SaleItem > %1").arg(lastItem));
    ASSERT_FALSE(item.isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    const QString at = QStringLiteral(" FROM SaleItem WHERE SaleItem=%1").arg(item.toLong());
    EXPECT_EQ(scalar("SELECT Product" + at).toLong(), 5);
    EXPECT_EQ(scalar("SELECT Qty" + at).toLong(), 2);
    EXPECT_NEAR(number("SELECT Itm_Amount" + at), 42.80, 1e-9);
    EXPECT_NEAR(number("SELECT Amount" + at), 42.80 + 4.28, 1e-9);
    sumsHold("added");

    // The quantity changed to 3.
    const int added = rowShowing(lines, columnHeaded(lines, QStringLiteral("Sale Item")), item.toString());
    ASSERT_GE(added, 0);
    clickCell(lines, added, qty);
    typeText(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    clickCell(lines, 0, qty);
    settle(200);
    EXPECT_EQ(scalar("SELECT Qty" + at).toLong(), 3) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_NEAR(number("SELECT Amount" + at), 64.20 + 6.42, 1e-9);
    sumsHold("changed");

    // The line deleted.
    selectRow(lines, added);
    host.messageBox->answers.enqueue(rt::vbYes);
    lines->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    pressKey(Qt::Key_Delete);
    settle(200);
    picture(QStringLiteral("sale-line-deleted"));
    EXPECT_TRUE(scalar("SELECT SaleItem" + at).isNull()) << host.messageBox->prompts.join(" | ").toStdString();
    sumsHold("deleted");
    EXPECT_NEAR(number("SELECT Itm_Amount FROM Sale WHERE Sale=1"), 272.50, 0.00005);
    EXPECT_NEAR(number("SELECT Ttl_Amount FROM Sale WHERE Sale=1"), 273.94, 0.00005);
}

// Right-click > New To-do on a customer: the to-do is written with its menu row's type and status,
// its details open, and no parameter window is left behind.
TEST_F(RecordsJourney, ANewToDoOfACustomerOpensItsDetails)
{
    startOnDemo();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const int last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    host.messageBox->answers.enqueue(rt::vbYes);
    clickCell(grid, 0, 1);
    selectRow(grid, 0);
    rightClickCell(grid, 0, 1, QStringLiteral("New To-do"));
    settle(300);
    for (frmSpecifyParams* f : windows<frmSpecifyParams>())
        click(f->cmdOK);
    settle(300);
    picture(QStringLiteral("new-todo"));

    const rt::Variant made = scalar(QStringLiteral("SELECT MAX(Communication) FROM Communication WHERE Communication > %1").arg(last));
    ASSERT_FALSE(made.isNull()) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const QString at = QStringLiteral(" FROM Communication WHERE Communication=%1").arg(made.toLong());
    EXPECT_EQ(scalar("SELECT Com_Type" + at).toString(), "Call");
    EXPECT_EQ(scalar("SELECT Com_Status" + at).toString(), "TO DO");
    EXPECT_FALSE(scalar("SELECT Customer" + at).isNull());
    EXPECT_EQ(windows<frmDetails2>().size(), 1) << windowTitles().join(" | ").toStdString();
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
}

// Set-up > "Set a user's password" on a database without users says so; with users, it asks which.
TEST_F(RecordsJourney, SettingAPasswordAsksForTheUser)
{
    startOnDemo();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZuRez_Users").toLong(), 0);
    QPushButton* set = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEnterPassword"));
    ASSERT_TRUE(set);
    click(set);
    settle(200);
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains("There are no users in this database."))
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();

    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO ZuRez_Users (UserId) VALUES ('ADA')"));
    click(homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEnterPassword")));
    settle(200);
    const auto prompts = windows<frmSpecifyParams>();
    ASSERT_EQ(prompts.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(prompts.first()->SSTab1->TabCaption(0), "User");
    prompts.first()->grab().save(QStringLiteral("/tmp/journey-password-user.png"));
    click(prompts.first()->cmdClose);
}

// Set-up > "What a user may see" on a database without users says so and asks nothing more; with users,
// it asks which one.
TEST_F(RecordsJourney, WhatAUserMaySeeAsksForTheUserOrSaysThereAreNone)
{
    startOnDemo();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZuRez_Users").toLong(), 0);
    QPushButton* button = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEditUser"));
    ASSERT_TRUE(button);
    click(button);
    settle(300);
    EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("There are no users in this database.\r\n"
                                                                   "Users are kept once password protection is enabled in Set-up.")});
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();
    picture(QStringLiteral("menus-setup-4-no-users"));

    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter) VALUES ('ADA', '()')"));
    host.messageBox->prompts.clear();
    click(homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEditUser")));
    settle(300);
    const auto prompts = windows<frmSpecifyParams>();
    ASSERT_EQ(prompts.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(prompts.first()->SSTab1->TabCaption(0), "User");
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    picture(QStringLiteral("menus-setup-4-user"));
    click(prompts.first()->cmdClose);
}

// Set-up > "Lists of values" opens the window of its lists; "Maintain Salutation" there lists the
// salutations to keep.
TEST_F(RecordsJourney, ListsOfValuesOpensItsListsAndTheirWindows)
{
    startOnDemo();
    QPushButton* salutations = moreButton(QStringLiteral("Set-up"), QStringLiteral("MF"), QStringLiteral("Maint_CNSalutation"));
    ASSERT_TRUE(salutations) << host.messageBox->prompts.join(" | ").toStdString();
    auto* popup = qobject_cast<Clientbook::frmSwitchboard2*>(salutations->window());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Lists of values"));
    QStringList captions;
    for (QLabel* l : popup->lblCommand)
        if (l->isVisible())
            captions << l->text();
    EXPECT_EQ(captions, QStringList{QStringLiteral("Maintain Salutation")});
    picture(QStringLiteral("menus-setup-7"));
    popup->grab().save(QStringLiteral("/tmp/journey-menus-setup-7-window.png"));
    click(salutations);
    settle(300);
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    ASSERT_TRUE(grid);
    const long values = scalar("SELECT COUNT(*) FROM Q_ListOf_CNSalutation").toLong();
    EXPECT_GT(values, 0);
    EXPECT_GE(grid->model()->rowCount(), values);
    picture(QStringLiteral("menus-setup-7-salutations"));
}

// A database made by an earlier version, whose rows left these buttons doing nothing, is mended as it
// opens: Lists of values opens its window, What a user may see says there are no users, and a new
// sale's window shows its items.
TEST_F(RecordsJourney, OnADatabaseMadeBeforeTheseButtonsWorkToo)
{
    startOnDemo({QStringLiteral("DELETE FROM ZuRez_Menus WHERE Menu = 'Tab_MnuViewSaleDetails' OR MenuItem = 'MnuEditUser'"),
                 QStringLiteral("UPDATE ZuRez_Menus SET Command = 'NullOp' WHERE MenuItem = 'MF'"),
                 QStringLiteral("UPDATE ZuRez_Menus SET Params = '(UserId=?)' WHERE MenuItem = 'SwbEditUser'")});
    EXPECT_TRUE(moreButton(QStringLiteral("Set-up"), QStringLiteral("MF"), QStringLiteral("Maint_CNSalutation")));

    click(homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEditUser")));
    settle(300);
    EXPECT_EQ(host.messageBox->prompts.size(), 1) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(host.messageBox->prompts.value(0).startsWith(QStringLiteral("There are no users in this database.")));
    EXPECT_TRUE(windows<frmSpecifyParams>().isEmpty()) << windowTitles().join(" | ").toStdString();

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    clickCell(grid, 0, 1);
    selectRow(grid, 0);
    rightClickCell(grid, 0, 1, QStringLiteral("New Sale"));
    settle(300);
    const auto details = windows<frmDetails2>();
    ASSERT_EQ(details.size(), 1) << windowTitles().join(" | ").toStdString();
    bool items = false;
    for (QTableView* t : details.first()->findChildren<QTableView*>())
        items = items || (t->isVisible() && columnHeaded(t, QStringLiteral("Product")) >= 0);
    EXPECT_TRUE(items) << "the new sale's window shows its items";
    picture(QStringLiteral("menus-older-new-sale"));
}

}  // namespace
