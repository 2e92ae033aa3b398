// The login of a password-protected database: the program started on one, then Set-up > "Open another
// database file" on a second one. The login dialog is the real one, answered while it is shown.
#include "journeys/JourneyFixture.h"
#include "support/ProtectedDemo.h"

#include "datalib/engine/QX_Lib.h"
#include "framework/core/KGUI_ISessionDialogs.h"
#include "framework/views/KGUI_LoginDialogs.h"
#include "framework/views/frmLogin.h"

#include <QLineEdit>
#include <QTimer>

namespace {

using journeys::JourneyFixture;

class LoginJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        previous_ = KGUI_ISessionDialogs::Current();
        KGUI_LoginDialogs::Install();
    }
    void TearDown() override
    {
        JourneyFixture::TearDown();
        // The journeys after this one keep the login dialogs they started with.
        KGUI_ISessionDialogs::Install(previous_);
    }
    std::shared_ptr<KGUI_ISessionDialogs> previous_;

    // The rows that protect the demonstration database with a password for Admin, as the set-up's
    // "Enable Password Protection" writes them.
    static QStringList protectedBy(const QString& password) { return testsupport::ProtectedBy(password); }

    struct Shown {
        bool seen = false;
        QString user;
        QString password;
    };
    // Answers the next login dialog: notes what its boxes hold when it shows, types the user name and
    // the password key by key and clicks OK.
    void answerLogin(Shown& shown, const QString& user, const QString& password, const QString& pictureName)
    {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown, user, password, pictureName] {
            auto* dialog = qobject_cast<frmLogin*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            shown.seen = true;
            shown.user = dialog->txtUserName->text();
            shown.password = dialog->txtPassword->text();
            dialog->grab().save(QStringLiteral("/tmp/journey-") + pictureName + QStringLiteral(".png"));
            QTest::mouseClick(dialog->txtUserName, Qt::LeftButton);
            dialog->txtUserName->selectAll();
            QTest::keyClicks(dialog->txtUserName, user);
            QTest::mouseClick(dialog->txtPassword, Qt::LeftButton);
            dialog->txtPassword->selectAll();
            QTest::keyClicks(dialog->txtPassword, password);
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        });
        poll->start();
    }
};

// The program starts on a protected database (Admin, "first-secret"); Set-up > Open Database on
// another protected copy (Admin, "second-pw2"): its login dialog shows no password, the right one
// opens it.
TEST_F(LoginJourney, TheLoginOfAnotherDatabaseAsksForItsOwnPassword)
{
    Shown first;
    answerLogin(first, QStringLiteral("Admin"), QStringLiteral("first-secret"), QStringLiteral("login-first"));
    startOnDemo(protectedBy(QStringLiteral("first-secret")));
    ASSERT_TRUE(first.seen) << "the protected database asks for a login";
    ASSERT_TRUE(QX_LibGlobals::QX_DB()) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(first.password, QString());

    QStringList statements = protectedBy(QStringLiteral("second-pw2"));
    statements << QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = 'Other Trading' WHERE ParamName = 'CompanyName'");
    const QString other = demoCopy(QStringLiteral("other.mdb"), statements);
    QPushButton* open = homeButton(QStringLiteral("Set-up"), QStringLiteral("SwbAttachToDB"));
    ASSERT_TRUE(open);
    host.fileDialog->answers.enqueue(QStringList{other});
    Shown second;
    answerLogin(second, QStringLiteral("Admin"), QStringLiteral("second-pw2"), QStringLiteral("login-second"));
    click(open);
    settle(300);
    ASSERT_TRUE(second.seen) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(second.user, QStringLiteral("Admin")) << "the user name stays";
    EXPECT_EQ(second.password, QString()) << "the first database's password is not offered";
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_EQ(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'CompanyName'").toString(), "Other Trading")
        << host.messageBox->prompts.join(" | ").toStdString();
    // The other database is the one in use: its customers list.
    choose(QStringLiteral("Customers"));
    picture(QStringLiteral("login-other-database"));
}

}  // namespace
