// A field named in the Set-up > Fields list with a character that shows nothing after it: "City"
// followed by a Hangul filler (a letter to Unicode, invisible on screen) or a zero-width space is
// refused with the editor's message, so that no second "City" column can be designed beside City.
// Closing the list with such a name in a row, by its close box, Alt+C or its Close button, never
// stores it; a name that shows whole is written when the list closes.
#include "journeys/StructureJourneyFixture.h"

#include <functional>

namespace {

using journeys::StructureJourney;

// The editor's message for a field name it refuses.
const QString refusal =
    QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters.");

TEST_F(StructureJourney, ANameWithACharacterThatShowsNothingIsRefused)
{
    startOnDemo();
    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    ASSERT_GE(fieldColumn, 0);
    ASSERT_EQ(insertAfter(list, QStringLiteral("City")), QStringLiteral("NewField0")) << host.messageBox->prompts.join(" | ").toStdString();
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

}  // namespace
