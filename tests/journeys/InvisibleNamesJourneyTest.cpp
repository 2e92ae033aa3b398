// A field named in the Set-up > Fields list with a character that shows nothing after it: "City"
// followed by a Hangul filler (a letter to Unicode, invisible on screen) or a zero-width space is
// refused with the editor's message, so that no second "City" column can be designed beside City.
// Closing the list after such a name was refused in a row closes it with the name left out; a name
// that shows whole is written when the list closes.
#include "journeys/StructureJourneyFixture.h"

#include <functional>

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

// The Fields list of the customers, open at the row of a field inserted after City.
class RefusedRowJourney : public StructureJourney {
protected:
    frmResults* fieldsList()
    {
        for (frmResults* r : windows<frmResults>())
            if (r->MenuName() == QLatin1String("SwbFields") && r->isVisible())
                return r;
        return nullptr;
    }
    // Types a name over the row's field name, as the user types it, and ends the cell with Return.
    void typeName(SSDBGridWidget* grid, int row, int column, const QString& name)
    {
        clickCell(grid, row, column);
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            box->selectAll();
        typeText(name.left(4));
        for (const QChar c : name.mid(4))
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
    // The text the row shows in the column: the open cell editor's, else the cell's.
    static QString shownText(SSDBGridWidget* grid, int row, int column)
    {
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()); box && grid->isAncestorOf(box))
            return box->text();
        return grid->model()->index(row, column).data().toString();
    }
};

TEST_F(RefusedRowJourney, ClosingTheListAfterANameWasRefusedInARowClosesItWithTheNameLeftOut)
{
    startOnDemo();
    const QString refused = QStringLiteral("City") + QChar(u'\u200B');
    const QString refusal =
        QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters.");
    QStringList before;
    const struct {
        const char* how;
        std::function<void(frmResults*)> close;
    } ways[] = {
        {"the close box", [this](frmResults* list) { clickCloseBox(list); }},
        {"Alt+C", [](frmResults*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier); }},
        {"the Close button",
         [](frmResults* list) {
             for (QPushButton* b : list->findChildren<QPushButton*>())
                 if (plain(b->text()) == QLatin1String("Close") && b->isVisible())
                     QTest::mouseClick(b, Qt::LeftButton);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        frmResults* list = openCustomerFields();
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
        typeName(grid, row, fieldColumn, refused);
        EXPECT_TRUE(host.messageBox->prompts.contains(refusal)) << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(shownText(grid, row, fieldColumn), QStringLiteral("NewField0")) << "the row shows the name it holds";
        picture(QStringLiteral("refused-row-before-close"));
        way.close(list);
        settle(200);
        EXPECT_FALSE(fieldsList()) << "the list closes; " << windowTitles().join(" | ").toStdString();
        EXPECT_EQ(fieldsOfCustomer(), before) << "nothing stored beside City";
        EXPECT_EQ(stored("SELECT COUNT(*) FROM SetFields WHERE Field=?", {refused}), 0);
    }
    // A name that shows whole, typed into the row and left there, is written when the list closes.
    frmResults* list = openCustomerFields();
    ASSERT_TRUE(list);
    SSDBGridWidget* grid = list->Grid();
    const int fieldColumn = columnHeaded(grid, QStringLiteral("Field"));
    typeName(grid, rowShowing(grid, fieldColumn, QStringLiteral("NewField0")), fieldColumn, QStringLiteral("Town"));
    clickCloseBox(list);
    settle(200);
    EXPECT_FALSE(fieldsList()) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(fieldsOfCustomer().contains(QStringLiteral("Town"))) << fieldsOfCustomer().join(" | ").toStdString();
    EXPECT_FALSE(fieldsOfCustomer().contains(QStringLiteral("NewField0")));
}

}  // namespace
