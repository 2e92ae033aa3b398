// A field named in the Set-up > Fields list with a character that shows nothing after it: "City"
// followed by a Hangul filler (a letter to Unicode, invisible on screen) or a zero-width space is
// refused with the editor's message, so that no second "City" column can be designed beside City.
// A name of 65 letters is refused for its length, the name box holding every letter typed; one of 64
// whose last letter is typed apart from its accent is taken, composed.
// Closing the list with such a name in a row, by its close box, Alt+C or its Close button, never
// stores it; a name that shows whole is written when the list closes. Names of other scripts, whose
// letters carry combining marks (Hindi, Thai, an accent typed apart from its letter), are taken, kept
// composed, applied as columns and shown in Customer Details.
#include "journeys/StructureJourneyFixture.h"

#include <functional>

namespace {

using journeys::StructureJourney;

// The editor's message for a field name it refuses.
const QString refusal =
    QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters.");

TEST_F(StructureJourney, ANameWithACharacterThatShowsNothingIsRefused)
{
    int fieldColumn = -1;
    frmResults* list = customerFieldsWithNewField(fieldColumn);
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = list->Grid();
    const QStringList before = fieldsOfCustomer();
    for (const char16_t invisible : {u'\u3164', u'\u200B'}) {
        SCOPED_TRACE(int(invisible));
        const int row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
        ASSERT_GE(row, 0);
        host.messageBox->prompts.clear();
        typeName(grid, row, fieldColumn, QStringLiteral("City") + QChar(invisible), false);
        EXPECT_EQ(shownText(grid, row, fieldColumn), QStringLiteral("City") + QChar(invisible)) << "typed as the user typed it";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        picture(QStringLiteral("invisible-name-refused"));
        clickCell(grid, row == 0 ? 1 : 0, fieldColumn);  // leaving the row would write it
        settle(100);
        EXPECT_TRUE(host.messageBox->prompts.contains(refusal)) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(fieldsOfCustomer(), before) << "nothing stored beside City";
        EXPECT_EQ(stored("SELECT COUNT(*) FROM SetFields WHERE Field=?", {QStringLiteral("City") + QChar(invisible)}), 0);
    }
    // The same row then takes a name that shows whole.
    rename(grid, QStringLiteral("NewField0"), QStringLiteral("Town"));
    EXPECT_TRUE(fieldsOfCustomer().contains(QStringLiteral("Town"))) << host.messageBox->prompts.join(" | ").toStdString();
}

TEST_F(StructureJourney, ClosingTheListWithANameRefusedInARowNeverLosesTheProgram)
{
    startOnDemo();
    const QString refused = QStringLiteral("City") + QChar(u'\u200B');
    const std::function<void(frmResults*)> closeBox = [this](frmResults* list) { clickCloseBox(list); };
    const std::function<void(frmResults*)> altC = [](frmResults*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier); };
    const std::function<void(frmResults*)> closeButton = [](frmResults* list) {
        for (QPushButton* b : list->findChildren<QPushButton*>())
            if (plain(b->text()) == QLatin1String("Close") && b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
    };
    // The name is refused as the list closes (still in the open cell), or it was refused by Return
    // before and the row shows the name it holds. The close box and Alt+C ask the grid to give up a
    // refused cell and keep the list; the Close button takes the focus first, so the refusal is told
    // as the grid loses it and the list closes without the name. After a refusal the grid takes the
    // focus back when it loses it, so Alt+C, whose button must take the focus first, leaves the list
    // open with the grid focused and nothing told twice.
    const struct {
        const char* how;
        const std::function<void(frmResults*)>& close;
        bool cellOpen;
        bool staysOpen;
    } cases[] = {
        {"the close box, cell open", closeBox, true, true},
        {"Alt+C, cell open", altC, true, true},
        {"the Close button, cell open", closeButton, true, false},
        {"the close box, after Return", closeBox, false, false},
        {"Alt+C, after Return", altC, false, true},
        {"the Close button, after Return", closeButton, false, false},
    };
    QStringList before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        frmResults* list = fieldsList() ? fieldsList() : openCustomerFields();
        ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        SSDBGridWidget* grid = list->Grid();
        const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
        ASSERT_GE(fieldColumn, 0);
        if (before.isEmpty()) {
            ASSERT_EQ(insertAfter(list, QStringLiteral("City")), QStringLiteral("NewField0")) << host.messageBox->prompts.join(" | ").toStdString();
            before = fieldsOfCustomer();
        }
        const int row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
        ASSERT_GE(row, 0);
        host.messageBox->prompts.clear();
        typeName(grid, row, fieldColumn, refused, !c.cellOpen);
        EXPECT_EQ(shownText(grid, row, fieldColumn), c.cellOpen ? refused : QStringLiteral("NewField0"));
        EXPECT_EQ(host.messageBox->prompts.contains(refusal), !c.cellOpen) << host.messageBox->prompts.join(" | ").toStdString();
        host.messageBox->prompts.clear();
        c.close(list);
        settle(200);
        EXPECT_EQ(fieldsList() == list, c.staysOpen) << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(host.messageBox->prompts.contains(refusal), c.cellOpen) << "told when the close refuses the name: "
                                                                         << host.messageBox->prompts.join(" | ").toStdString();
        if (fieldsList() == list) {
            EXPECT_EQ(shownText(grid, row, fieldColumn), QStringLiteral("NewField0")) << "the row shows the name it holds";
            picture(QStringLiteral("refused-row-close-kept"));
        }
        EXPECT_EQ(fieldsOfCustomer(), before) << "nothing stored beside City";
        EXPECT_EQ(stored("SELECT COUNT(*) FROM SetFields WHERE Field=?", {refused}), 0);
    }
    // A name that shows whole, typed into the row and left there, is written when the list closes.
    frmResults* list = fieldsList() ? fieldsList() : openCustomerFields();
    ASSERT_TRUE(list);
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    typeName(grid, rowShowing(grid, fieldColumn, QStringLiteral("NewField0")), fieldColumn, QStringLiteral("Town"), false);
    clickCloseBox(list);
    settle(200);
    EXPECT_FALSE(fieldsList()) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(fieldsOfCustomer().contains(QStringLiteral("Town"))) << fieldsOfCustomer().join(" | ").toStdString();
    EXPECT_FALSE(fieldsOfCustomer().contains(QStringLiteral("NewField0")));
}

TEST_F(StructureJourney, ANameIsRefusedForItsLengthAndCountedComposed)
{
    int fieldColumn = -1;
    frmResults* list = customerFieldsWithNewField(fieldColumn);
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = list->Grid();
    const QStringList before = fieldsOfCustomer();
    const QString tooLong = QStringLiteral("Town") + QString(61, QLatin1Char('x'));
    int row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
    ASSERT_GE(row, 0);
    host.messageBox->prompts.clear();
    typeName(grid, row, fieldColumn, tooLong, false);
    EXPECT_EQ(shownText(grid, row, fieldColumn), tooLong) << "the box holds the 65th letter typed";
    picture(QStringLiteral("long-name-typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("Please make Field no longer than 64 characters.")))
        << host.messageBox->prompts.join(" | ").toStdString();
    clickCell(grid, row == 0 ? 1 : 0, fieldColumn);
    settle(100);
    EXPECT_EQ(fieldsOfCustomer(), before) << "nothing stored";

    // 64 letters, the last typed as an "e" and its accent apart: 65 characters in the box, one name of
    // 64 kept composed.
    const QString typed = QStringLiteral("Town") + QString(59, QLatin1Char('x')) + QStringLiteral("e\u0301");
    row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
    ASSERT_GE(row, 0);
    host.messageBox->prompts.clear();
    typeName(grid, row, fieldColumn, typed, false);
    EXPECT_EQ(shownText(grid, row, fieldColumn), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    clickCell(grid, row == 0 ? 1 : 0, fieldColumn);  // leaving the row writes it
    settle(100);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
    picture(QStringLiteral("long-name-composed"));
    const QString kept = typed.normalized(QString::NormalizationForm_C);
    EXPECT_EQ(kept.size(), 64);
    EXPECT_EQ(fieldsOfCustomer().value(fieldsOfCustomer().indexOf(QStringLiteral("City")) + 1), kept) << fieldsOfCustomer().join(", ").toStdString();
}

TEST_F(StructureJourney, NamesWhoseLettersCarryMarksAreTakenAppliedAndShown)
{
    startOnDemo();
    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    ASSERT_GE(fieldColumn, 0);
    const struct {
        QString typed;
        QString kept;
    } names[] = {
        {QStringLiteral("\u0928\u093E\u092E"), QStringLiteral("\u0928\u093E\u092E")},                  // Hindi: a vowel sign
        {QStringLiteral("\u0E0A\u0E37\u0E48\u0E2D"), QStringLiteral("\u0E0A\u0E37\u0E48\u0E2D")},      // Thai: stacked marks
        {QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9")},                                  // an accent typed apart
    };
    QString after = QStringLiteral("City");
    for (const auto& n : names) {
        SCOPED_TRACE(n.kept.toStdString());
        ASSERT_EQ(insertAfter(list, after), QStringLiteral("NewField0")) << host.messageBox->prompts.join(" | ").toStdString();
        host.messageBox->prompts.clear();
        const int row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
        ASSERT_GE(row, 0);
        // Typed as an input method gives the characters: each with its text and no key of its own.
        clickCell(grid, row, fieldColumn);
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            box->selectAll();
        for (const QChar c : n.typed)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle();
        EXPECT_EQ(shownText(grid, row, fieldColumn), n.typed) << "typed as the user typed it";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        clickCell(grid, row == 0 ? 1 : 0, fieldColumn);  // leaving the row writes it
        settle(100);
        EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(fieldsOfCustomer().value(fieldsOfCustomer().indexOf(after) + 1), n.kept) << fieldsOfCustomer().join(", ").toStdString();
        EXPECT_EQ(scalar("SELECT Field_Name FROM SetFields WHERE Entity='Customer' AND Field=?", {n.kept}).toString(), n.kept);
        after = n.kept;
    }
    picture(QStringLiteral("marked-names-designed"));

    // Apply the field definitions: each name becomes a column as it is kept.
    applyFieldDefinitions(QStringLiteral("before-marks.mdb"));
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    for (const auto& n : names)
        EXPECT_EQ(stored("SELECT COUNT(*) FROM pragma_table_info('Customer') WHERE name=?", {n.kept}), 1)
            << n.kept.toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();

    // The program started again: a customer's details show each field with its caption, and a value
    // typed into one is saved into its column.
    QString customer;
    frmDetails2* details = restartOnFirstCustomer(customer);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    for (const auto& n : names) {
        auto* box = details->findChild<QLineEdit*>(n.kept);
        auto* label = details->findChild<QLabel*>(QStringLiteral("lbl_") + n.kept);
        ASSERT_TRUE(box && label) << n.kept.toStdString();
        EXPECT_EQ(label->text(), n.kept);
        EXPECT_TRUE(box->isVisible() && label->isVisible()) << n.kept.toStdString();
    }
    auto* hindi = details->findChild<QLineEdit*>(names[0].kept);
    QTest::mouseClick(hindi, Qt::LeftButton);
    for (const QChar c : QStringLiteral("\u0930\u093E\u092E"))
        QTest::sendKeyEvent(QTest::Click, hindi, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(hindi, Qt::Key_Tab);
    settle();
    picture(QStringLiteral("marked-names-details"));
    auto* save = details->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [%1] FROM Customer WHERE Customer_Name=?").arg(names[0].kept), {customer}).toString(),
              QStringLiteral("\u0930\u093E\u092E"))
        << host.messageBox->prompts.join(" | ").toStdString();
}

}  // namespace
