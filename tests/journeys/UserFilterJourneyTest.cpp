// Journeys of Set-up > "What a user may see" on a user with a stored filter, with password protection
// switched off after the user was added and with it on: the user asked for, then the screen of the
// user's filter shows the stored salesperson, and Cancel leaves the stored filter as it was.
#include "journeys/StepsFixture.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/frmSpecifyParams.h"
#include "support/ParamWindowSteps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using journeys::StepsFixture;
using journeys::typeInto;

class UserFilterJourney : public StepsFixture {
protected:
    static QString storedFilter()
    {
        return scalar(QStringLiteral("SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'CORAW'")).toString();
    }
    // A visible parameter window whose filter has a row labelled with the caption, and that row.
    frmSpecifyParams* promptWithRow(const QString& caption, int& row) const
    {
        for (frmSpecifyParams* w : windows<frmSpecifyParams>())
            if (w->isVisible() && (row = testsupport::RowLabelled(filterIn(w), caption)) > 0)
                return w;
        return nullptr;
    }
    // Set-up > What a user may see, CORAW typed as the user: the screen of her filter, its Salesperson
    // box showing the stored value; then Cancel.
    void editTheUsersFilterAndCancel(const QString& pictureName)
    {
        const QString stored = storedFilter();
        ASSERT_EQ(stored, "(Salesperson=\"CORAW\")");
        QPushButton* button = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEditUser"));
        ASSERT_TRUE(button);
        click(button);
        settle(300);
        int userRow = 0;
        frmSpecifyParams* askUser = promptWithRow(QStringLiteral("User"), userRow);
        ASSERT_TRUE(askUser) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        typeInto(filterIn(askUser)->Txt(userRow), QStringLiteral("CORAW"), true);
        click(askUser->cmdOK);
        settle(300);

        int salespersonRow = 0;
        frmSpecifyParams* details = promptWithRow(QStringLiteral("Salesperson"), salespersonRow);
        ASSERT_TRUE(details) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(filterIn(details)->Txt(salespersonRow)->text(), "CORAW") << "the stored filter is shown";
        details->grab().save(QStringLiteral("/tmp/journey-") + pictureName + QStringLiteral(".png"));
        picture(pictureName + QStringLiteral("-screen"));
        click(details->cmdClose);
        settle(300);
        EXPECT_FALSE(details->isVisible());
        EXPECT_EQ(storedFilter(), stored) << "Cancel changes no filter";
    }
    const QString addUser = QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('CORAW', '(Salesperson=\"CORAW\")', NULL)");
};

// Protection switched off after the user was added: the users' table is no object of the data engine.
TEST_F(UserFilterJourney, WithProtectionOffTheStoredFilterIsShownAndCancelKeepsIt)
{
    startOnDemo({addUser, QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"),
                 QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = 'ZuRez_Users'"),
                 QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = 'No' WHERE ParamName = 'SecureDatabase'")});
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'").toLong(), 0);
    editTheUsersFilterAndCancel(QStringLiteral("user-filter-protection-off"));
}

TEST_F(UserFilterJourney, WithProtectionOnTheStoredFilterIsShownAndCancelKeepsIt)
{
    startOnDemo({addUser});
    enableProtection(QStringLiteral("Admin-Pw1"));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'").toLong(), 1);
    editTheUsersFilterAndCancel(QStringLiteral("user-filter-protection-on"));
}

}  // namespace
