// A change of the database's structure driven through the windows: Set-up > Fields for the customers,
// fields inserted after chosen ones (each named NewField0 to NewField9 by the program) and renamed in
// the list, one to a name of another script, the field definitions applied (backup, structure run, the
// database opened again), then the new fields in Customer Details, typed into and saved; the same on a
// password-protected database. The Fields grid shows its stored Booleans and writes back only the box
// clicked.
#include "journeys/StructureJourneyFixture.h"

#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSGridComboEditor.h"

#include <QAbstractItemView>

namespace {

using journeys::StructureJourney;

TEST_F(StructureJourney, AFieldInsertedAndAppliedShowsInCustomerDetails)
{
    startOnDemo();
    ASSERT_TRUE(QX_LibGlobals::QX_DB());

    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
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

    // Company highlighted, Insert: a field "NewField0" after Company, renamed in the list to a name of
    // another script.
    const QString street = QStringLiteral("Stra\u00dfe");
    ASSERT_EQ(insertAfter(list, QStringLiteral("Company")), QStringLiteral("NewField0")) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(host.inputBox->prompts.isEmpty()) << "the new field is named by the program";
    picture(QStringLiteral("structure-fields-inserted"));
    rename(grid, QStringLiteral("NewField0"), street);
    QStringList designed = fieldsOfCustomer();
    ASSERT_TRUE(designed.contains(street)) << designed.join(", ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(designed.indexOf(street), designed.indexOf(QStringLiteral("Company")) + 1);
    EXPECT_EQ(scalar("SELECT Field_Name FROM SetFields WHERE Entity='Customer' AND Field=?", {street}).toString(), street)
        << "the caption follows the name";
    // The list shows the fields in their order, the renamed one after Company.
    EXPECT_EQ(rowShowing(grid, fieldColumn, street), rowShowing(grid, fieldColumn, QStringLiteral("Company")) + 1);
    picture(QStringLiteral("structure-fields-renamed"));

    // Another field after it: the name the first has is refused (any letter case), a typo is mended.
    ASSERT_EQ(insertAfter(list, street), QStringLiteral("NewField0"));
    host.messageBox->prompts.clear();
    rename(grid, QStringLiteral("NewField0"), QStringLiteral("STRASSE_x"));
    rename(grid, QStringLiteral("STRASSE_x"), QStringLiteral("stra\u00dfe"));
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("Field with this name already exists in the database.")))
        << host.messageBox->prompts.join(" | ").toStdString();
    rename(grid, QStringLiteral("STRASSE_x"), QStringLiteral("Website"));
    designed = fieldsOfCustomer();
    EXPECT_EQ(designed.indexOf(QStringLiteral("Website")), designed.indexOf(street) + 1) << designed.join(", ").toStdString();
    EXPECT_FALSE(designed.contains(QStringLiteral("STRASSE_x")));

    // Apply the field definitions: the backup, the structure run, the database opened again.
    applyFieldDefinitions(QStringLiteral("before-website.mdb"));
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("before-website.mdb")))) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(stored("SELECT COUNT(*) FROM pragma_table_info('Customer') WHERE name='Website'") == 1)
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM pragma_table_info('Customer') WHERE name=?", {street}), 1);

    // The program started again on the changed database, Records > Customers, a customer opened: the
    // new field shows after Company, as do the designed fields the shipped window used to leave out.
    QString name;
    frmDetails2* details = restartOnFirstCustomer(name);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    for (const char* control : {"Website", "CreatedBy", "Pref_Com_Type", "Company", "Notes"})
        EXPECT_TRUE(details->findChild<QWidget*>(QLatin1String(control))) << control;
    auto* website = details->findChild<QLineEdit*>(QStringLiteral("Website"));
    ASSERT_TRUE(website);
    auto* label = details->findChild<QLabel*>(QStringLiteral("lbl_Website"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Website"));
    EXPECT_TRUE(details->findChildren<QWidget*>(QStringLiteral("User_Modified")).isEmpty()) << "the stamps stay out";
    // The field named in another script shows with its caption.
    auto* streetBox = details->findChild<QLineEdit*>(street);
    ASSERT_TRUE(streetBox);
    auto* streetLabel = details->findChild<QLabel*>(QStringLiteral("lbl_") + street);
    ASSERT_TRUE(streetLabel);
    EXPECT_EQ(streetLabel->text(), street);
    EXPECT_TRUE(streetLabel->isVisible() && streetBox->isVisible());

    QTest::mouseClick(website, Qt::LeftButton);
    QTest::keyClicks(website, QStringLiteral("www.example.org"));
    QTest::keyClick(website, Qt::Key_Tab);
    QTest::mouseClick(streetBox, Qt::LeftButton);
    QTest::keyClicks(streetBox, QStringLiteral("Gro\u00dfe Stra\u00dfe 5"));
    QTest::keyClick(streetBox, Qt::Key_Tab);
    settle();
    picture(QStringLiteral("structure-customer-details"));
    auto* save = details->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    EXPECT_EQ(scalar("SELECT Website FROM Customer WHERE Customer_Name=?", {name}).toString(), QStringLiteral("www.example.org"))
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Customer WHERE Website IS NOT NULL"), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [%1] FROM Customer WHERE Customer_Name=?").arg(street), {name}).toString(),
              QStringLiteral("Gro\u00dfe Stra\u00dfe 5"));
}

// Set-up > Enable Password Protection, then a field inserted for the customers and the field
// definitions applied: the structure run adds the column, leaving the user table the protection
// registered alone; the database opens again with the administrator's login.
TEST_F(StructureJourney, AProtectedDatabaseChangesItsStructure)
{
    startOnDemo();
    enableProtection(QStringLiteral("Admin-Pw1"));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'").toString(), "Yes");
    EXPECT_EQ(stored("SELECT IsSystem FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);

    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    ASSERT_EQ(insertAfter(list, QStringLiteral("Company")), QStringLiteral("NewField0")) << host.messageBox->prompts.join(" | ").toStdString();
    rename(list->Grid(), QStringLiteral("NewField0"), QStringLiteral("Website"));
    ASSERT_TRUE(fieldsOfCustomer().contains(QStringLiteral("Website"))) << host.messageBox->prompts.join(" | ").toStdString();

    QPushButton* apply = setupMoreButton(QStringLiteral("SwbAlterDatabase"));
    ASSERT_TRUE(apply) << windowTitles().join(" | ").toStdString();
    host.fileDialog->answers.enqueue(QStringList{dir.filePath(QStringLiteral("before-protected.mdb"))});
    host.messageBox->prompts.clear();
    bool loginAgain = false;
    answerLogin(QStringLiteral("Admin"), QStringLiteral("Admin-Pw1"), &loginAgain);
    click(apply);
    settle(1000);
    (void)QTest::qWaitFor([&] { return loginAgain && QX_LibGlobals::QX_DB(); }, 20000);
    picture(QStringLiteral("records-protected-applied"));
    const QString said = host.messageBox->prompts.join(" | ");
    EXPECT_FALSE(said.contains(QStringLiteral("does not have any fields"))) << said.toStdString();
    EXPECT_TRUE(loginAgain) << "the database opened again asks for the login: " << said.toStdString();
    ASSERT_TRUE(QX_LibGlobals::QX_DB()) << said.toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM pragma_table_info('Customer') WHERE name = 'Website'"), 1) << said.toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'Admin'"), 1);
    EXPECT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'").toString(), "Yes");
}

// Insert, again and again after the same field: NewField0 to NewField9 in turn, each right after it;
// the eleventh is refused with the message that says what to do, and nothing is added.
TEST_F(StructureJourney, TenNewFieldsAtATime)
{
    startOnDemo();
    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    for (int d = 0; d <= 9; ++d)
        ASSERT_EQ(insertAfter(list, QStringLiteral("Company")), QStringLiteral("NewField%1").arg(d))
            << host.messageBox->prompts.join(" | ").toStdString();
    const QStringList ten = fieldsOfCustomer();
    const int company = ten.indexOf(QStringLiteral("Company"));
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(ten.indexOf(QStringLiteral("NewField%1").arg(d)), company + 10 - d) << "the latest goes right after Company";
    picture(QStringLiteral("structure-ten-new-fields"));

    host.messageBox->prompts.clear();
    insertAfter(list, QStringLiteral("Company"));
    EXPECT_TRUE(host.messageBox->prompts.join(" | ").contains(
        QStringLiteral("You already have 10 fields 'NewField'. Please remove or rename them before proceeding")))
        << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(fieldsOfCustomer(), ten);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
        sub->showMaximized();
    settle();
    picture(QStringLiteral("structure-eleventh-refused"));
}

// Set-up > Fields: the Value List cell of a text field offers "No list" beside the kinds a user may
// set; a kind chosen by keys is stored, and "No list" takes it away again (the list opened by F4, the
// entry chosen, Down to the next row, which writes the row).
TEST_F(StructureJourney, TheValueListOffersNoListWhichUndoesAChoice)
{
    startOnDemo();
    const QString field = scalar(QStringLiteral("SELECT Field FROM SetFields WHERE Entity='Customer' AND Type=10 AND LovType=0 "
                                                "AND Visible<>0 AND Field <> 'Customer_Name' AND Field NOT IN (SELECT Field FROM SysFields) ORDER BY Seq_No"))
                              .toString();
    ASSERT_FALSE(field.isEmpty());
    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    const int lovColumn = columnHeaded(grid, QStringLiteral("Value List"));
    ASSERT_GE(lovColumn, 0) << headings(grid).join(QLatin1Char('|')).toStdString();
    const int row = rowShowing(grid, fieldColumn, field);
    ASSERT_GE(row, 0) << field.toStdString();
    const auto storedKind = [&] {
        return stored(QStringLiteral("SELECT LovType FROM SetFields WHERE Entity='Customer' AND Field=?"), {rt::Variant(field)});
    };
    const auto storedHasList = [&] {
        return stored(QStringLiteral("SELECT hasList FROM SetFields WHERE Entity='Customer' AND Field=?"), {rt::Variant(field)});
    };
    QStringList offered;
    for (const char* kind : {"Values typed in", "No list"}) {
        clickCell(grid, row, lovColumn);
        pressKey(Qt::Key_F4);
        auto* combo = qobject_cast<SSGridComboEditor*>(grid->control().editorWidget());
        ASSERT_TRUE(combo && combo->view()->isVisible()) << kind;
        offered.clear();
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        if (QLatin1String(kind) == QLatin1String("No list"))
            picture(QStringLiteral("fields-value-list"));
        const int at = int(offered.indexOf(QLatin1String(kind)));
        ASSERT_GE(at, 0) << offered.join(QLatin1Char('|')).toStdString();
        combo->view()->setCurrentIndex(combo->view()->model()->index(at, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        settle();
        pressKey(Qt::Key_Down);
        settle(100);
        EXPECT_EQ(storedKind(), QLatin1String(kind) == QLatin1String("No list") ? 0 : 2) << kind;
        EXPECT_EQ(storedHasList(), QLatin1String(kind) == QLatin1String("No list") ? 0 : -1) << kind;
    }
    EXPECT_EQ(offered, QStringList({"No list", "Values in use", "Values typed in", "Values of a code table"}));
}

}  // namespace
