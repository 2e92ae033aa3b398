// A code its table does not name, as a user meets it: a communication whose member of staff is no row
// of the staff table shows the code marked unknown ("root**") in the list and in its window; saving
// the record after another change keeps the code, and a marked code typed in stores the code alone.
#include "journeys/JourneyFixture.h"

#include "framework/views/frmDetails2.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using journeys::JourneyFixture;

class UnknownCodesJourney : public JourneyFixture {
protected:
    static QPushButton* buttonOf(QWidget* window, const QString& name)
    {
        auto* b = window->findChild<QPushButton*>(name);
        return b && b->isVisible() ? b : nullptr;
    }
};

TEST_F(UnknownCodesJourney, AnUnknownStaffCodeShowsMarkedAndIsKept)
{
    startOnDemo({QStringLiteral("UPDATE Communication SET Staff='root', Subject='Left by root' "
                                "WHERE Communication=(SELECT MIN(Communication) FROM Communication)")});
    const long id = scalar("SELECT MIN(Communication) FROM Communication").toLong();
    const QString at = QStringLiteral(" FROM Communication WHERE Communication=%1").arg(id);
    SSDBGridWidget* grid = listOf(QStringLiteral("Communications"));
    ASSERT_TRUE(grid) << windowTitles().join(" | ").toStdString();
    const int subject = columnHeaded(grid, QStringLiteral("Subject"));
    const int staff = columnHeaded(grid, QStringLiteral("Staff"));
    ASSERT_GE(subject, 0) << headings(grid).join(" | ").toStdString();
    ASSERT_GE(staff, 0) << headings(grid).join(" | ").toStdString();
    const int row = rowShowing(grid, subject, QStringLiteral("Left by root"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->model()->index(row, staff).data().toString(), QStringLiteral("root**"));
    // A member of the staff table shows by name.
    const QString named = scalar("SELECT Staff_Name FROM Staff WHERE Staff='ADAQ'").toString();
    EXPECT_GE(rowShowing(grid, staff, named), 0) << named.toStdString();
    picture(QStringLiteral("unknown-code-list"));

    frmDetails2* details = openDetails(grid, row, subject);
    ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString();
    QLineEdit* staffBox = boxOf(details, QStringLiteral("Staff"));
    ASSERT_TRUE(staffBox);
    EXPECT_EQ(staffBox->text(), QStringLiteral("root**"));
    picture(QStringLiteral("unknown-code-details"));

    // Another field changed and saved: the shown text never goes back into the record.
    typeIntoField(details, QStringLiteral("Subject"), QStringLiteral("Still left by root"));
    QPushButton* save = buttonOf(details, QStringLiteral("cmdSave"));
    ASSERT_TRUE(save);
    click(save);
    settle(200);
    EXPECT_EQ(scalar("SELECT Subject" + at).toString(), QStringLiteral("Still left by root")) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT Staff" + at).toString(), QStringLiteral("root"));
    EXPECT_EQ(staffBox->text(), QStringLiteral("root**"));

    // A marked code typed in (copied from another window) stores the code.
    typeIntoField(details, QStringLiteral("Staff"), QStringLiteral("nobody**"));
    click(save);
    settle(200);
    picture(QStringLiteral("unknown-code-typed"));
    EXPECT_EQ(scalar("SELECT Staff" + at).toString(), QStringLiteral("nobody")) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication WHERE Staff LIKE '%*%'").toLong(), 0);
    EXPECT_EQ(boxOf(details, QStringLiteral("Staff"))->text(), QStringLiteral("nobody**"));
}

}  // namespace
