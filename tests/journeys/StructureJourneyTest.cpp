// A change of the database's structure driven through the windows: Set-up > Fields for the customers,
// a field inserted after a chosen one and named by the user, the field definitions applied (backup,
// structure run, the database opened again), then the new field in Customer Details, typed into and
// saved. The Fields grid shows its stored Booleans and writes back only the box clicked.
#include "journeys/JourneyFixture.h"

#include "contacts/app/frmSwitchboard2.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

using journeys::JourneyFixture;

class StructureJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        // The structure engine, registered as the shell registers every library of its folder.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libSchemasmith.so");
        }
        JourneyFixture::SetUp();
    }
    // Set-up > "Fields, duplicates and exports...": the button of its window with this tag (the window
    // is given a moment to show on a busy machine).
    QPushButton* setupMoreButton(const QString& tag)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QPushButton* more = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"));
            if (!more)
                return nullptr;
            click(more);
            for (int wait = 0; wait < 10; ++wait) {
                settle(100);
                auto* home = Clientbook::frmSwitchboard::Current();
                if (!home)
                    return nullptr;
                // The window shown now; one closed before may wait for its deletion.
                for (auto* popup : home->findChildren<Clientbook::frmSwitchboard2*>())
                    if (popup->isVisible())
                        for (QPushButton* b : popup->Command)
                            if (b->property("Tag").toString() == tag && b->isVisible())
                                return b;
            }
        }
        return nullptr;
    }
    // A click on the check box of a cell, where the style draws it.
    static void clickCheckBox(QTableView* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QPoint at = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // The check state a cell shows, as -1 (ticked) or 0, the way the database stores Booleans.
    static long shown(QTableView* grid, int row, int column)
    {
        return grid->model()->index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked ? -1 : 0;
    }
    // A stored number, -999 for Null or no row.
    static long stored(const QString& sql, const dao::Params& params = {})
    {
        const rt::Variant v = scalar(sql, params);
        return v.isNull() || v.isEmpty() ? -999 : v.toLong();
    }
    static QStringList fieldsOfCustomer()
    {
        QStringList out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity='Customer' ORDER BY Seq_No"),
                                                            dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        rs->Close();
        return out;
    }
};

TEST_F(StructureJourney, AFieldInsertedAndAppliedShowsInCustomerDetails)
{
    startOnDemo();
    ASSERT_TRUE(QX_LibGlobals::QX_DB());

    // Set-up > Fields: the parameter window asks for the entity.
    QPushButton* fieldsButton = setupMoreButton(QStringLiteral("SwbFields"));
    ASSERT_TRUE(fieldsButton) << windowTitles().join(" | ").toStdString();
    click(fieldsButton);
    settle(200);
    const auto prompts = windows<frmSpecifyParams>();
    ASSERT_EQ(prompts.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    QLineEdit* entityBox = nullptr;
    for (QLineEdit* e : prompts.first()->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !entityBox)
            entityBox = e;
    ASSERT_TRUE(entityBox);
    picture(QStringLiteral("structure-prompt"));
    QTest::mouseClick(entityBox, Qt::LeftButton);
    QTest::keyClick(entityBox, Qt::Key_A, Qt::ControlModifier);  // the "?" is replaced
    QTest::keyClicks(entityBox, QStringLiteral("Customer"));
    QTest::keyClick(entityBox, Qt::Key_Tab);
    settle();
    picture(QStringLiteral("structure-prompt-typed"));
    click(prompts.first()->cmdOK);
    settle(300);

    frmResults* list = nullptr;
    for (frmResults* r : windows<frmResults>())
        if (r->MenuName() == QLatin1String("SwbFields"))
            list = r;
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
        sub->showMaximized();
    settle();
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    ASSERT_GE(fieldColumn, 0) << headings(grid).join(" | ").toStdString();
    picture(QStringLiteral("structure-fields"));

    // The Boolean boxes show what the rows hold.
    const char* const flags[] = {"Visible", "IncInFilter", "hasList"};
    for (const char* flag : flags) {
        const int column = columnHeaded(grid, QString::fromLatin1(flag));
        ASSERT_GE(column, 0) << flag << ": " << headings(grid).join(" | ").toStdString();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString field = grid->model()->index(r, fieldColumn).data().toString();
            if (field.isEmpty() || field.startsWith(QLatin1String("Total")))
                continue;
            EXPECT_EQ(shown(grid, r, column),
                      stored(QStringLiteral("SELECT %1 FROM SetFields WHERE Entity='Customer' AND Field=?").arg(QLatin1String(flag)), {field}))
                << flag << " of " << field.toStdString();
        }
    }

    // Ticking one box of a row writes -1 to it and leaves the row's other Booleans as stored.
    const int company = rowShowing(grid, fieldColumn, QStringLiteral("Company"));
    ASSERT_GE(company, 0);
    const QString companyRow = QStringLiteral(" FROM SetFields WHERE Entity='Customer' AND Field='Company'");
    ASSERT_EQ(stored("SELECT IncInFilter" + companyRow), 0);
    const int incInFilter = columnHeaded(grid, QStringLiteral("IncInFilter"));
    clickCheckBox(grid, company, incInFilter);
    clickCell(grid, company == 0 ? 1 : 0, fieldColumn);  // leaving the row writes it
    settle(100);
    EXPECT_EQ(stored("SELECT IncInFilter" + companyRow), -1) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(stored("SELECT Visible" + companyRow), -1);
    EXPECT_EQ(stored("SELECT hasList" + companyRow), 0);
    clickCheckBox(grid, company, incInFilter);
    clickCell(grid, company == 0 ? 1 : 0, fieldColumn);
    settle(100);
    EXPECT_EQ(stored("SELECT IncInFilter" + companyRow), 0);
    EXPECT_EQ(stored("SELECT Visible" + companyRow), -1);

    // Company highlighted, Insert: the user is asked for the new field's name, after Company.
    selectRow(grid, company);
    QPushButton* insert = nullptr;
    for (QPushButton* b : list->findChildren<QPushButton*>())
        if (plain(b->text()) == QLatin1String("Insert") && b->isVisible())
            insert = b;
    ASSERT_TRUE(insert);
    host.inputBox->prompts.clear();
    host.inputBox->answers.enqueue(QStringLiteral("Website"));
    click(insert);
    settle(200);
    // Its prompt names the highlighted field as the one the new field goes after.
    const auto insertPrompts = windows<frmSpecifyParams>();
    ASSERT_FALSE(insertPrompts.isEmpty());
    frmSpecifyParams* insertPrompt = insertPrompts.last();
    QStringList labels;
    for (QLabel* l : insertPrompt->findChildren<QLabel*>())
        if (l->isVisible())
            labels << l->text();
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("Insert after field"))) << labels.join(" | ").toStdString();
    insertPrompt->grab().save(QStringLiteral("/tmp/journey-structure-insert.png"));
    click(insertPrompt->cmdOK);
    settle(200);
    ASSERT_EQ(host.inputBox->prompts.size(), 1) << host.messageBox->prompts.join(" | ").toStdString() << " / "
                                                << windowTitles().join(" | ").toStdString();
    EXPECT_TRUE(host.inputBox->prompts.first().contains(QStringLiteral("inserted after Company"))) << host.inputBox->prompts.first().toStdString();
    const QStringList designed = fieldsOfCustomer();
    ASSERT_TRUE(designed.contains(QStringLiteral("Website"))) << designed.join(", ").toStdString();
    EXPECT_EQ(designed.indexOf(QStringLiteral("Website")), designed.indexOf(QStringLiteral("Company")) + 1);
    // The list shows the fields in their order, the new one after Company.
    const int fieldRow = rowShowing(grid, fieldColumn, QStringLiteral("Website"));
    EXPECT_EQ(fieldRow, rowShowing(grid, fieldColumn, QStringLiteral("Company")) + 1);
    picture(QStringLiteral("structure-fields-inserted"));

    // A second field of the same name is refused with the system's error; nothing is added.
    host.messageBox->prompts.clear();
    host.inputBox->answers.enqueue(QStringLiteral("website"));
    selectRow(grid, company);
    click(insert);
    settle(200);
    ASSERT_FALSE(windows<frmSpecifyParams>().isEmpty());
    click(windows<frmSpecifyParams>().last()->cmdOK);
    settle(200);
    EXPECT_EQ(fieldsOfCustomer(), designed);
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("Customer already has a field website")))
        << host.messageBox->prompts.join(" | ").toStdString();

    // Apply the field definitions: the backup, the structure run, the database opened again.
    QPushButton* apply = setupMoreButton(QStringLiteral("SwbAlterDatabase"));
    ASSERT_TRUE(apply) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    host.fileDialog->answers.enqueue(QStringList{dir.filePath(QStringLiteral("before-website.mdb"))});
    host.messageBox->prompts.clear();
    click(apply);
    settle(500);
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("before-website.mdb")))) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(stored("SELECT COUNT(*) FROM pragma_table_info('Customer') WHERE name='Website'") == 1)
        << host.messageBox->prompts.join(" | ").toStdString();

    // The program started again on the changed database.
    session->CloseSession();
    settle();
    startProgram();
    ASSERT_TRUE(QX_LibGlobals::QX_DB());

    // Records > Customers, a customer opened: the new field shows after Company, as do the designed
    // fields the shipped window used to leave out.
    choose(QStringLiteral("Customers"));
    const auto customers = windows<frmResults>();
    ASSERT_EQ(customers.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* customerGrid = customers.first()->Grid();
    const int nameColumn = columnHeaded(customerGrid, QStringLiteral("Name"));
    ASSERT_GE(nameColumn, 0) << headings(customerGrid).join(" | ").toStdString();
    const QString name = customerGrid->model()->index(0, nameColumn).data().toString();
    frmDetails2* details = openDetails(customerGrid, 0, nameColumn);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    for (const char* control : {"Website", "CreatedBy", "Pref_Com_Type", "Company", "Notes"})
        EXPECT_TRUE(details->findChild<QWidget*>(QLatin1String(control))) << control;
    auto* website = details->findChild<QLineEdit*>(QStringLiteral("Website"));
    ASSERT_TRUE(website);
    auto* label = details->findChild<QLabel*>(QStringLiteral("lbl_Website"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Website"));
    EXPECT_TRUE(details->findChildren<QWidget*>(QStringLiteral("User_Modified")).isEmpty()) << "the stamps stay out";

    QTest::mouseClick(website, Qt::LeftButton);
    QTest::keyClicks(website, QStringLiteral("www.example.org"));
    QTest::keyClick(website, Qt::Key_Tab);
    settle();
    picture(QStringLiteral("structure-customer-details"));
    auto* save = details->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    EXPECT_EQ(scalar("SELECT Website FROM Customer WHERE Customer_Name=?", {name}).toString(), QStringLiteral("www.example.org"))
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Customer WHERE Website IS NOT NULL"), 1);
}

}  // namespace
