// A field named in the Set-up > Fields list with a character that shows nothing after it: "City"
// followed by a Hangul filler (a letter to Unicode, invisible on screen) or a zero-width space is
// refused with the editor's message, so that no second "City" column can be designed beside City.
#include "journeys/StructureJourneyFixture.h"

namespace {

using journeys::StructureJourney;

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
    const QString refusal =
        QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters.");
    for (const char16_t invisible : {u'\u3164', u'\u200B'}) {
        SCOPED_TRACE(int(invisible));
        const int row = rowShowing(grid, fieldColumn, QStringLiteral("NewField0"));
        ASSERT_GE(row, 0);
        host.messageBox->prompts.clear();
        clickCell(grid, row, fieldColumn);
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            box->selectAll();
        typeText(QStringLiteral("City"));
        // The invisible character as a keyboard or an input method gives it.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(QChar(invisible)), Qt::NoModifier);
        settle();
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            EXPECT_EQ(box->text(), QStringLiteral("City") + QChar(invisible)) << "typed as the user typed it";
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

}  // namespace
