// Journeys of the users of a protected database: password protection switched on, a user added in the
// users' list and given a password, and the program started again with her login; users that an older
// users' list left without a filter sign in too, while a filter that does not parse still refuses.
#include "journeys/StepsFixture.h"

#include "contacts/app/frmPassword.h"
#include "datalib/engine/QX_Lib.h"
#include "framework/views/frmLogin.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using journeys::StepsFixture;
using journeys::typeInto;
using journeys::whenShown;

class UsersJourney : public StepsFixture {
protected:
    static QString prompts(const rt::FakeMessageBox& box) { return box.prompts.join(QStringLiteral(" | ")); }
    static QString signedIn() { return FrameworkState::instance().UserName; }
};

// Set-up > Enable Password Protection, the administrator's login; Set-up > Users, "maria" typed on the
// new row; Set-up > Set a user's password for her; the program started again: she signs in, without
// restriction.
TEST_F(UsersJourney, AUserAddedAndGivenAPasswordSignsInAfterARestart)
{
    startOnDemo();
    enableProtection(QStringLiteral("Admin-Pw1"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(signedIn(), "Admin");
    EXPECT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'").toString(), "Yes");

    // Set-up > Users: the new row takes her name.
    QPushButton* users = homeButton(QStringLiteral("Set-up"), QStringLiteral("UserList"));
    ASSERT_TRUE(users) << "the users' list is offered once protection is on";
    click(users);
    settle(300);
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << prompts(*host.messageBox).toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    const int idColumn = columnHeaded(grid, scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'UserId'").toString());
    ASSERT_GE(idColumn, 0) << headings(grid).join(" | ").toStdString();
    const int newRow = grid->model()->rowCount() - 1;
    clickCell(grid, newRow, idColumn);
    // The cell takes the typing once the desktop has handed the focus to the list.
    (void)QTest::qWaitFor([grid] { return grid->window()->isActiveWindow() && QApplication::focusWidget() &&
                                    (QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget())); },
                    3000);
    typeText(QStringLiteral("maria"));
    const QString typedInto = QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : QStringLiteral("none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    clickCell(grid, 0, idColumn);
    settle(200);
    (void)QTest::qWaitFor([this] { return scalar("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'maria'").toLong() == 1; }, 3000);
    picture(QStringLiteral("users-list"));
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'maria'").toLong(), 1)
        << "typed into " << typedInto.toStdString() << "; " << prompts(*host.messageBox).toStdString();
    EXPECT_EQ(scalar("SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'maria'").toString(), "()")
        << "a new user is written without restriction";

    // Set-up > Set a user's password: the user asked for, then the password twice.
    QPushButton* setPassword = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbEnterPassword"));
    ASSERT_TRUE(setPassword);
    click(setPassword);
    settle(200);
    const auto asks = windows<frmSpecifyParams>();
    ASSERT_EQ(asks.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << prompts(*host.messageBox).toStdString();
    Edit_FixedClause* filter = filterIn(asks.first());
    ASSERT_TRUE(filter);
    typeInto(filter->Txt(1), QStringLiteral("maria"));
    bool askedMaria = false;
    answerPassword(QStringLiteral("Maria-Pw2"), &askedMaria);
    click(asks.first()->cmdOK);
    settle(300);
    ASSERT_TRUE(askedMaria) << prompts(*host.messageBox).toStdString();
    EXPECT_TRUE(prompts(*host.messageBox).contains(QStringLiteral("Password changed!"))) << prompts(*host.messageBox).toStdString();

    // The program ends and starts again; she signs in.
    session->CloseSession();
    settle();
    host.messageBox->prompts.clear();
    bool mariaLogin = false;
    answerLogin(QStringLiteral("maria"), QStringLiteral("Maria-Pw2"), &mariaLogin);
    startProgram();
    settle(200);
    ASSERT_TRUE(mariaLogin);
    ASSERT_TRUE(QX_LibGlobals::QX_DB()) << prompts(*host.messageBox).toStdString();
    EXPECT_EQ(signedIn(), "maria") << prompts(*host.messageBox).toStdString();
    EXPECT_FALSE(prompts(*host.messageBox).contains(QStringLiteral("Unable to parse filter"))) << prompts(*host.messageBox).toStdString();
    picture(QStringLiteral("users-maria-signed-in"));
}

// A database whose users' list left a user without a filter (Null): the opening gives her the filter of
// a user without restriction and she signs in; a user whose filter really does not parse is still
// refused with 15444, and his filter is left as it was.
TEST_F(UsersJourney, AUserLeftWithoutAFilterSignsInAndABrokenFilterStillRefuses)
{
    const QString olga = QX_Lib::QX_HashPassword(QStringLiteral("Olga-Pw3"));
    const QString pete = QX_Lib::QX_HashPassword(QStringLiteral("Pete-Pw4"));
    bool olgaLogin = false;
    answerLogin(QStringLiteral("olga"), QStringLiteral("Olga-Pw3"), &olgaLogin);
    startOnDemo({
        "INSERT INTO ZuRez_DBObjects (dbObject, CopyOrder, Class, FieldsList, Uids) VALUES ('ZuRez_Users', 10, 'Table', 'AutoDetect', 'UserId')",
        "INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) VALUES ('ZuRez_Users', 'QX_QR_Table2', 'ZuRez_Users', 'UserId')",
        "DELETE FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'",
        "INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('SecureDatabase', 'Yes')",
        QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('olga', NULL, '%1')").arg(olga),
        QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('pete', '(City=', '%1')").arg(pete),
    });
    settle(200);
    ASSERT_TRUE(olgaLogin);
    ASSERT_TRUE(QX_LibGlobals::QX_DB()) << prompts(*host.messageBox).toStdString();
    EXPECT_EQ(signedIn(), "olga");
    EXPECT_EQ(scalar("SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'olga'").toString(), "()");
    EXPECT_EQ(scalar("SELECT UserFilter FROM ZuRez_Users WHERE UserId = 'pete'").toString(), "(City=");

    // Pete's filter does not parse: refused, and the login comes back; Cancel ends the opening.
    session->CloseSession();
    settle();
    host.messageBox->prompts.clear();
    bool peteLogin = false, cancelled = false;
    whenShown<frmLogin>(screen.get(), [&](frmLogin* login) {
        peteLogin = true;
        typeInto(login->txtUserName, QStringLiteral("pete"));
        typeInto(login->txtPassword, QStringLiteral("Pete-Pw4"));
        // The refusal is reported, then the dialog shows again: cancelled there.
        whenShown<frmLogin>(screen.get(), [&](frmLogin* again) {
            cancelled = true;
            QTest::mouseClick(again->cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    });
    // The program started again; its start ends without a database.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                 OP_Pair::create(QStringLiteral("CommandString"), QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(program)));
    modCommands::Main();
    rt::tryRun([&] { Commands::create()->start(); });
    settle(200);
    EXPECT_TRUE(peteLogin);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(prompts(*host.messageBox).contains(QStringLiteral("Unable to parse filter for user pete"))) << prompts(*host.messageBox).toStdString();
    EXPECT_FALSE(QX_LibGlobals::QX_DB()) << "no session stays open without its user's filter";
    picture(QStringLiteral("users-pete-refused"));
}

}  // namespace
