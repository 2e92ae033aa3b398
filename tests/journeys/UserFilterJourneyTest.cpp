// Journeys of Set-up > "What a user may see" on a user with a stored filter, with password protection
// switched off after the user was added and with it on: the user asked for, then the screen of the
// user's filter shows the stored salesperson, and Cancel leaves the stored filter as it was.
#include "journeys/StepsFixture.h"
#include "support/ProtectedDemo.h"

#include "framework/clauses/Edit_FixedClause.h"
#include "framework/views/frmSpecifyParams.h"
#include "support/ListColumn.h"
#include "support/ParamWindowSteps.h"

#include "datalib/engine/QX_Lib.h"
#include "framework/views/frmResults.h"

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
        // The window puts the focus in its first box, which then shows the value as it is typed (a text
        // in quotes); elsewhere the box shows it plain.
        QLineEdit* box = filterIn(details)->Txt(salespersonRow);
        EXPECT_EQ(box->text(), box->hasFocus() ? "\"CORAW\"" : "CORAW") << "the stored filter is shown";
        details->grab().save(QStringLiteral("/tmp/journey-") + pictureName + QStringLiteral(".png"));
        picture(pictureName + QStringLiteral("-screen"));
        click(details->cmdClose);
        settle(300);
        EXPECT_FALSE(details->isVisible());
        EXPECT_EQ(storedFilter(), stored) << "Cancel changes no filter";
    }
    const QString addUser = QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('CORAW', '(Salesperson=\"CORAW\")', NULL)");

    // The demonstration database protected by passwords with the user whose filter is given (as "What a
    // user may see" stores it); the program started on it, the user signed in at its login.
    void signInFiltered(const QString& user, const QString& filter)
    {
        const QString password = QStringLiteral("Pw-") + user;
        QString quoted = filter;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        QStringList statements = testsupport::ProtectedBy(QStringLiteral("Admin-Pw1"));
        statements << QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('%1', '%2', '%3')")
                          .arg(user, quoted, QX_Lib::QX_HashPassword(password));
        bool seen = false;
        answerLogin(user, password, &seen);
        startOnDemo(statements);
        ASSERT_TRUE(seen) << "the protected database asks for a login";
        ASSERT_TRUE(QX_LibGlobals::QX_DB()) << host.messageBox->prompts.join(" | ").toStdString();
    }
    // The keys the list of the menu item shows, sorted.
    QStringList keysListed(const QString& menuCaption, const QString& key)
    {
        closeWindows();
        choose(menuCaption);
        settle(200);
        const auto lists = windows<frmResults>();
        if (lists.size() != 1) {
            ADD_FAILURE() << menuCaption.toStdString() << ": " << windowTitles().join(" | ").toStdString() << " / "
                          << host.messageBox->prompts.join(" | ").toStdString();
            return {QStringLiteral("<no list>")};
        }
        QStringList keys = testsupport::ListColumn(lists.first(), key);
        keys.sort();
        return keys;
    }
    static QStringList keysOf(const QString& sql)
    {
        QStringList keys;
        auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            keys << rs->value(0).toString();
        rs->Close();
        keys.sort();
        return keys;
    }
    // The user signed in: no enquiry was refused, the menus and the home screen loaded, and the
    // customers, communications and sales lists show exactly the rows the conditions select.
    void expectOnlyTheUsersRows(const QString& customers, const QString& communications, const QString& sales,
                                const QString& pictureName)
    {
        const QString said = host.messageBox->prompts.join(" | ");
        EXPECT_FALSE(said.contains(QStringLiteral("cannot be reported"))) << said.toStdString();
        Clientbook::frmSwitchboard* home = Clientbook::frmSwitchboard::Current();
        EXPECT_TRUE(home && home->isVisible()) << "the home screen shows";
        picture(pictureName + QStringLiteral("-home"));
        const struct {
            const char* menu;
            const char* key;
            QString where;
        } lists[] = {{"Customers", "Customer", QStringLiteral("SELECT Customer FROM Customer WHERE ") + customers},
                     {"Communications", "Communication", QStringLiteral("SELECT Communication FROM Communication WHERE ") + communications},
                     {"Sales", "Sale", QStringLiteral("SELECT Sale FROM Sale WHERE ") + sales}};
        for (const auto& l : lists) {
            const QStringList expected = keysOf(l.where);
            const QStringList all = keysOf(QStringLiteral("SELECT %1 FROM %1").arg(QLatin1String(l.key)));
            ASSERT_FALSE(expected.isEmpty()) << l.menu;
            ASSERT_LT(expected.size(), all.size()) << l.menu << ": the filter leaves rows out";
            EXPECT_EQ(keysListed(QLatin1String(l.menu), QLatin1String(l.key)), expected) << l.menu;
            picture(pictureName + QStringLiteral("-") + QString::fromLatin1(l.menu).toLower());
        }
    }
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

// A user who may see one salesperson's data, and one who may see one city's, sign in: the home screen
// and the menus load (the program's own menus and settings are not the user's data), and each list
// shows only the user's rows.
TEST_F(UserFilterJourney, AUserWithASalespersonFilterSeesOnlyThatSalespersonsRows)
{
    signInFiltered(QStringLiteral("clerk"), QStringLiteral("(Salesperson=\"ADAQ\")"));
    if (HasFatalFailure())
        return;
    expectOnlyTheUsersRows(QStringLiteral("Salesperson = 'ADAQ'"), QStringLiteral("Salesperson = 'ADAQ'"),
                           QStringLiteral("Salesperson = 'ADAQ'"), QStringLiteral("user-filter-salesperson"));
    // The report of the application's own rule keeps its step under the filter; the catalogue and the
    // staff have no way to a customer's salesperson and open whole.
    QStringList withoutSales = keysListed(QStringLiteral("Customers without Sales"), QStringLiteral("Customer"));
    EXPECT_TRUE(withoutSales.removeOne(QStringLiteral("Total: 7"))) << "the list closes with its total";
    EXPECT_EQ(withoutSales,
              keysOf(QStringLiteral("SELECT Customer FROM Customer c WHERE c.Salesperson = 'ADAQ' AND NOT EXISTS "
                                    "(SELECT 1 FROM Sale s WHERE s.Customer = c.Customer)")));
    picture(QStringLiteral("user-filter-salesperson-without-sales"));
    EXPECT_EQ(keysListed(QStringLiteral("Products"), QStringLiteral("Product")), keysOf(QStringLiteral("SELECT Product FROM Product")));
    EXPECT_EQ(keysListed(QStringLiteral("Staff"), QStringLiteral("Staff")), keysOf(QStringLiteral("SELECT Staff FROM Staff")));
    EXPECT_FALSE(host.messageBox->prompts.join(QStringLiteral(" | ")).contains(QStringLiteral("cannot be reported")));
}

TEST_F(UserFilterJourney, AUserWithACityFilterSeesOnlyThatCitysRows)
{
    signInFiltered(QStringLiteral("towns"), QStringLiteral("(City=\"Thornwick\")"));
    if (HasFatalFailure())
        return;
    const QString ofTheCity = QStringLiteral("Customer IN (SELECT Customer FROM Customer WHERE City = 'Thornwick')");
    expectOnlyTheUsersRows(QStringLiteral("City = 'Thornwick'"), ofTheCity, ofTheCity, QStringLiteral("user-filter-city"));
}

// A filter on a field the customers have no way to (a communication's type) restricts the
// communications and leaves the customers whole; opening the lists again and again shows no box and
// never hangs, the program's own message boxes in place.
TEST_F(UserFilterJourney, AFilterOnACommunicationsFieldLeavesTheCustomersWholeAndNeverHangs)
{
    signInFiltered(QStringLiteral("caller"), QStringLiteral("(Com_Type=\"Call\")"));
    if (HasFatalFailure())
        return;
    useRealService(RealService::MessageBox);
    QTimer answering;
    QStringList boxes;
    answerRealBoxes(answering, boxes, QStringLiteral("user-filter-communication-type"));
    QStringList customers;
    for (int i = 0; i < 2; ++i)
        customers = keysListed(QStringLiteral("Customers"), QStringLiteral("Customer"));
    const QStringList calls = keysListed(QStringLiteral("Communications"), QStringLiteral("Communication"));
    answering.stop();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget()) << "no box is left open";
    EXPECT_EQ(customers, keysOf(QStringLiteral("SELECT Customer FROM Customer")));
    EXPECT_EQ(calls, keysOf(QStringLiteral("SELECT Communication FROM Communication WHERE Com_Type = 'Call'")));
    picture(QStringLiteral("user-filter-communication-type-list"));
}

}  // namespace
