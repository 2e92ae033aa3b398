// Journeys of the customers' lists and plans: a communication plan applied to customers puts its to-dos
// on the calendar of their days, done by the user who applied it; customers added to a list keep their
// memberships through a merge of two of them.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"

#include "contacts/app/frmCalendar.h"
#include "contacts/app/frmMergeContact.h"
#include "contacts/app/frmSwitchboard2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/Variant.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {

using journeys::StepsFixture;

class ListsJourney : public StepsFixture {
protected:
    frmSpecifyParams* prompt() const
    {
        const auto shown = windows<frmSpecifyParams>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    // Picks the row of the open parameter window's first filter row with "..." and the value picker.
    void pickFirstRow(frmSpecifyParams* ask, const QStringList& want)
    {
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter);
        ASSERT_TRUE(filter->cmd(1));
        bool seen = false;
        QStringList listed;
        testsupport::AnswerValuePicker(screen.get(), want, &seen, &listed);
        click(filter->cmd(1));
        settle(100);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(filter->Txt(1)->text() != QLatin1String("?")) << listed.join(" | ").toStdString();
    }
    // Selects the list's rows of these keys (a click on the first's selector, Ctrl and a click on the
    // others'), then right-clicks the first with the menu item caption.
    void selectAndRightClick(frmResults* list, const QStringList& keys, const QString& caption)
    {
        SSDBGridWidget* grid = list->Grid();
        const QStringList shown = testsupport::ListColumn(list, QStringLiteral("Customer"));
        QList<int> rows;
        for (const QString& key : keys) {
            rows << int(shown.indexOf(key));
            ASSERT_GE(rows.last(), 0) << key.toStdString();
        }
        markRows(grid, rows);
        rightClickCell(grid, rows.last(), 1, caption);
        settle(200);
    }
    static QString dayText(double serial)
    {
        int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
        rt::DateParts(rt::DateValue{serial}, y, m, d, hh, mm, ss);
        return QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Rows of the grid showing the text in any column.
    static int rowsShowing(QAbstractItemModel* model, const QString& text)
    {
        int n = 0;
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->index(r, c).data().toString() == text) {
                    ++n;
                    break;
                }
        return n;
    }
    // Every membership of the lists: list and customer, as text.
    static QSet<QString> memberships()
    {
        QSet<QString> out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT List, Contact FROM ListToContact"), dao::Params{},
                                                              dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out.insert(rs->value(0).toString() + QLatin1Char('/') + rs->value(1).toString());
        rs->Close();
        return out;
    }
};

// Customer list, two customers selected, right-click > Apply communication plan..., "New customer
// follow-up": each step becomes a to-do of each customer, on the calendar of its day and made by the
// user; Things to do shows their calendar days, and the calendar of today and of a week on lists them.
TEST_F(ListsJourney, PlanToDosStandOnTheCalendarOfTheirDay)
{
    startOnDemo();
    const QString demoDay = scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'DemoDay'").toString();
    const QDate today = QDate::fromString(demoDay, QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(today.isValid()) << demoDay.toStdString();
    host.clock->current = rt::DateValue{rt::DateSerial(today.year(), today.month(), today.day()).serial + 0.4};
    const long last = scalar("SELECT MAX(Communication) FROM Communication").toLong();
    const long steps = scalar("SELECT COUNT(*) FROM Com_Plan_Step WHERE Com_Plan = 1").toLong();
    ASSERT_GT(steps, 1);

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    const QStringList keys = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 2);
    ASSERT_EQ(keys.size(), 2);
    selectAndRightClick(lists.first(), keys, QStringLiteral("Apply communication plan..."));
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    pickFirstRow(ask, {QStringLiteral("New customer follow-up"), QStringLiteral("1")});
    click(ask->cmdOK);
    settle(300);
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("You are about to apply plan \"New customer follow-up\" to 2 contacts")))
        << host.messageBox->prompts.join(" | ").toStdString();

    // Each new to-do: its calendar day is its date, and the user does it.
    const QString made = QStringLiteral(" FROM Communication WHERE Communication > %1").arg(last);
    ASSERT_EQ(scalar("SELECT COUNT(*)" + made).toLong(), 2 * steps) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*)" + made + " AND Com_Status = 'TO DO'").toLong(), 2 * steps);
    EXPECT_EQ(scalar("SELECT COUNT(*)" + made + " AND (SDate IS NULL OR SDate <> Com_Date)").toLong(), 0);
    // The user makes them and is their salesperson; the user's login is no staff code of the
    // demonstration, so no staff is named (never a code the staff table does not know).
    const QString user = FrameworkState::instance().UserName;
    EXPECT_EQ(scalar("SELECT COUNT(*)" + made + " AND CreatedBy = ? AND Salesperson = ? AND Staff IS NULL",
                     {rt::Variant(user), rt::Variant(user)})
                  .toLong(),
              2 * steps)
        << user.toStdString() << " / " << scalar("SELECT MIN(Staff)" + made).toString().toStdString();
    for (const QString& key : keys)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*)") + made + QStringLiteral(" AND Customer = ") + key + " AND SDate = (SELECT datetime(? , '+' || DaysOffSet || ' days') FROM Com_Plan_Step WHERE Com_Plan_Step = 2)",
                         {rt::Variant(demoDay + QStringLiteral(" 00:00:00"))})
                      .toLong(),
                  1)
            << "the second step a week on, customer " << key.toStdString();

    // Things to do: the new items show their calendar day.
    choose(QStringLiteral("To Do"));
    frmResults* toDo = opened(lists);
    ASSERT_TRUE(toDo) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* toDoGrid = toDo->Grid();
    const int keyColumn = columnHeaded(toDoGrid, QStringLiteral("Communication"));
    const int dayColumn = columnHeaded(toDoGrid, QStringLiteral("Calendar Day"));
    ASSERT_GE(keyColumn, 0);
    ASSERT_GE(dayColumn, 0);
    const int welcome = rowShowing(toDoGrid, keyColumn, QString::number(last + 1));
    ASSERT_GE(welcome, 0);
    EXPECT_FALSE(toDoGrid->model()->index(welcome, dayColumn).data().toString().trimmed().isEmpty());
    EXPECT_LT(welcome, toDoGrid->model()->rowCount() - 2) << "dated items do not sink to the end";

    // Filing > Calendar: today's page lists the first step of both customers; a week on, the second.
    QPushButton* open = homeButton(QStringLiteral("Filing"), QStringLiteral("SwbCalendar"));
    ASSERT_TRUE(open);
    click(open);
    settle(300);
    const auto calendars = windows<Clientbook::frmCalendar>();
    ASSERT_EQ(calendars.size(), 1) << windowTitles().join(" | ").toStdString();
    Clientbook::frmCalendar* c = calendars.first();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget()))
        sub->showMaximized();
    settle();
    ASSERT_EQ(c->Calendar->selectedDate(), today);
    const QString first = scalar("SELECT Subject FROM Com_Plan_Step WHERE Com_Plan = 1 ORDER BY DaysOffSet").toString();
    const QString second = scalar("SELECT Subject FROM Com_Plan_Step WHERE Com_Plan_Step = 2").toString();
    EXPECT_EQ(rowsShowing(c->GridWidget->model(), first), 2) << first.toStdString();
    // A week on: the calendar's days, one row down.
    auto* days = c->Calendar->findChild<QTableView*>();
    ASSERT_TRUE(days);
    days->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(days, Qt::Key_Down);
    settle(300);
    EXPECT_EQ(c->Calendar->selectedDate(), today.addDays(7));
    EXPECT_EQ(rowsShowing(c->GridWidget->model(), second), 2) << second.toStdString();
    picture(QStringLiteral("plan-calendar"));
}

// Customer list: customers 12, 601 and 13 added to a list with "Add to lists..."; Set-up > List of
// duplicates by phone, 12 and 601 marked, Merge, 601 kept: 12's memberships are 601's now, and every
// other membership stays on its own customer.
TEST_F(ListsJourney, MembershipsStayOnTheirCustomersThroughAMerge)
{
    startOnDemo({"UPDATE Customer SET Phone = '01632 961234' WHERE Customer IN (12, 601)"});
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ListToContact WHERE Contact NOT IN (SELECT Customer FROM Customer)").toLong(), 0)
        << "every member of a list is a customer";
    const QString newsletter = scalar("SELECT List FROM List WHERE List_Name = 'Newsletter'").toString();
    ASSERT_FALSE(newsletter.isEmpty());

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    const QStringList chosen{QStringLiteral("12"), QStringLiteral("601"), QStringLiteral("13")};
    // Those already on the list are taken off it first, so that all three are added.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM ListToContact WHERE List = %1 AND Contact IN (12, 601, 13)").arg(newsletter));
    selectAndRightClick(lists.first(), chosen, QStringLiteral("Add to lists..."));
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    pickFirstRow(ask, {QStringLiteral("Newsletter"), newsletter});
    click(ask->cmdOK);
    settle(300);
    for (const QString& key : chosen)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ListToContact WHERE List = %1 AND Contact = %2").arg(newsletter, key)).toLong(), 1)
            << key.toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const QSet<QString> before = memberships();

    // Set-up > List of duplicates, by phone.
    // Set-up > Fields, duplicates and exports... > List of duplicates.
    QPushButton* more = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"));
    ASSERT_TRUE(more);
    click(more);
    settle(100);
    (void)QTest::qWaitFor([] {
        auto* shown = Clientbook::frmSwitchboard::Current()->Switchboard2();
        return shown && shown->isVisible();
    }, 5000);
    auto* popup = Clientbook::frmSwitchboard::Current()->Switchboard2();
    ASSERT_TRUE(popup) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    QPushButton* duplicates = nullptr;
    for (int i = 0; i < popup->lblCommand.size() && i < popup->Command.size(); ++i)
        if (popup->lblCommand[i]->isVisible() && popup->lblCommand[i]->text() == QLatin1String("List of duplicates"))
            duplicates = popup->Command[i];
    ASSERT_TRUE(duplicates) << "Set-up > List of duplicates";
    click(duplicates);
    settle(200);
    ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    Edit_FixedClause* by = filterIn(ask);
    ASSERT_TRUE(by);
    journeys::typeInto(by->Txt(1), QStringLiteral("Phone"));
    const QList<frmResults*> open = windows<frmResults>();
    click(ask->cmdOK);
    settle(300);
    frmResults* found = opened(open);
    ASSERT_TRUE(found) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = found->Grid();
    const QStringList keys = testsupport::ListColumn(found, QStringLiteral("Customer"));
    const int r12 = int(keys.indexOf(QStringLiteral("12")));
    const int r601 = int(keys.indexOf(QStringLiteral("601")));
    ASSERT_GE(r12, 0);
    ASSERT_GE(r601, 0);
    markRows(grid, {r12, r601});
    QPushButton* merge = nullptr;
    for (QPushButton* b : found->findChildren<QPushButton*>())
        if (b->isVisible() && plain(b->text()) == QLatin1String("Merge"))
            merge = b;
    ASSERT_TRUE(merge);
    bool chose = false;
    journeys::whenShown<Clientbook::frmMergeContact>(
        screen.get(),
        [](Clientbook::frmMergeContact* chooser) {
            // The record to keep: 601, chosen with the arrow keys in the number's drop-down.
            QComboBox* numbers = chooser->RecNumWidget;
            chooser->activateWindow();
            numbers->setFocus(Qt::OtherFocusReason);
            for (int i = 0; i < 10 && numbers->currentText() != QLatin1String("601"); ++i)
                QTest::keyClick(numbers, Qt::Key_Down);
            chooser->grab().save(QStringLiteral("/tmp/journey-merge-chooser.png"));
            QTest::mouseClick(chooser->cmdOK, Qt::LeftButton);
        },
        &chose);
    click(merge);
    settle(200);
    // The marked records are shown for a last look; Run merges them.
    frmSpecifyParams* confirm = prompt();
    ASSERT_TRUE(confirm) << windowTitles().join(" | ").toStdString();
    confirm->grab().save(QStringLiteral("/tmp/journey-merge-records.png"));
    click(confirm->cmdOK);
    settle(300);
    ASSERT_TRUE(chose) << host.messageBox->prompts.join(" | ").toStdString() << " / " << windowTitles().join(" | ").toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer = 12").toLong(), 0) << host.messageBox->prompts.join(" | ").toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer = 601").toLong(), 1);

    // Every membership stays on its customer; 12's went to 601.
    QSet<QString> expected;
    for (const QString& m : before)
        expected.insert(m.endsWith(QStringLiteral("/12")) ? m.left(m.size() - 2) + QStringLiteral("601") : m);
    EXPECT_EQ(memberships(), expected);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ListToContact WHERE Contact NOT IN (SELECT Customer FROM Customer)").toLong(), 0);
    picture(QStringLiteral("lists-merged"));
}

}  // namespace
