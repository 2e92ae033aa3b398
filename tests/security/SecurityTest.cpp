// Password protection on a copy of the demonstration database: switching on and off through the command
// road, the administrator's password stored as a hash, logins after the switch, users' passwords and
// filters, and the add-on modules' un-install.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/app/PasswordPresenter.h"
#include "contacts/app/clsEditUser.h"
#include "contacts/app/modSecurity.h"
#include "datalib/engine/QX_Lib.h"
#include "platform/runtime/RuntimeError.h"

using Clientbook::modSecurity;

class SecurityTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        QStringList statements{
            QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('bob', '(Salesperson=2, City=\"North\")', NULL)"),
            QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES ('carol', NULL, NULL)")};
        // The users' table known to the data engine (as after a switch and a re-open), logins not yet
        // asked for: the user commands can select users.
        if (usersKnown)
            statements << QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, CopyOrder, Class, FieldsList, Uids) VALUES "
                                         "('ZuRez_Users', 10, 'Table', 'AutoDetect', 'UserId')")
                       << QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) VALUES "
                                         "('ZuRez_Users', 'QX_QR_Table2', 'ZuRez_Users', 'UserId')");
        open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
        modSecurity::InstallPasswordAsker([this](QString& password) {
            ++asked;
            if (typed.isNull())
                return false;
            password = typed;
            return true;
        });
    }
    void TearDown() override
    {
        modSecurity::InstallPasswordAsker({});
        RecordEditorFixture::TearDown();
    }
    int errorOf(const QString& command, const QString& parameters)
    {
        lastError.clear();
        try {
            exec(command, parameters);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    static QString stored(const QString& user)
    {
        const rt::Variant v = scalar(QStringLiteral("SELECT Password FROM ZuRez_Users WHERE UserId = '") + user + QLatin1Char('\''));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    static QString filterOf(const QString& user)
    {
        return scalar(QStringLiteral("SELECT UserFilter FROM ZuRez_Users WHERE UserId = '") + user + QLatin1Char('\'')).toString();
    }
    void loginAs(const QString& user) { QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", user)); }

    bool usersKnown = false;
    std::shared_ptr<SentCommands> sent;
    QString typed = QStringLiteral("Tr0ub4dor");
    int asked = 0;
    QString lastError;
};

TEST_F(SecurityTest, SwitchingOnWritesTheAdministratorWithAHashInOneGo)
{
    ASSERT_EQ(errorOf("EnableSecurity", "y"), 0);
    EXPECT_EQ(asked, 1);
    const QString hash = stored("Admin");
    EXPECT_TRUE(hash.startsWith("$y$")) << hash.toStdString();
    EXPECT_FALSE(hash.contains(typed));
    EXPECT_EQ(filterOf("Admin"), "()");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase' AND ParamValue = 'Yes'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);
    // A system object: a structure run leaves the user table alone.
    EXPECT_EQ(count("SELECT IsSystem FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_QueryRules WHERE QueryRule = 'ZuRez_Users'"), 1);
    EXPECT_EQ(scalar("SELECT Caption FROM ZuRez_Menus WHERE MenuItem = 'MnuEnableSecurity'").toString(), "Disable Password Protection");
    EXPECT_EQ(scalar("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuEnableSecurity'").toString(), "N");
    EXPECT_EQ(scalar("SELECT Menu FROM ZuRez_Menus WHERE MenuItem = 'UserList'").toString(), "Menu_Setup");
    EXPECT_EQ(sent->sent.last(), "cmdReopenDatabase []");
    // The closing message names the users who have no password yet; no message holds the password.
    ASSERT_FALSE(boxes().prompts.isEmpty());
    EXPECT_TRUE(boxes().prompts.last().contains("bob")) << boxes().prompts.last().toStdString();
    EXPECT_TRUE(boxes().prompts.last().contains("carol"));
    EXPECT_FALSE(boxes().prompts.last().contains("Admin,"));
    for (const QString& p : boxes().prompts)
        EXPECT_FALSE(p.contains(typed));

    // Switching on twice keeps one row of each; the administrator sets a new password.
    loginAs("Admin");
    typed = QStringLiteral("second");
    ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'Admin'"), 1);
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("second", stored("Admin")));
}

TEST_F(SecurityTest, CancelOrABlankPasswordChangesNothing)
{
    struct Case {
        const char* what;
        int questionAnswer;
        QString password;  // null: the password window cancelled
        int error;
    };
    const Case cases[] = {
        {"question cancelled", rt::vbCancel, QStringLiteral("x"), 18000},
        {"password window cancelled", rt::vbOK, QString(), 18000},
        {"blank password", rt::vbOK, QStringLiteral("  "), 18503},
    };
    for (const Case& c : cases) {
        boxes().answers.clear();
        boxes().answers.enqueue(c.questionAnswer);
        typed = c.password;
        sent->sent.clear();
        EXPECT_EQ(errorOf("EnableSecurity", "Y"), c.error) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'Admin'"), 0) << c.what;
        EXPECT_FALSE(modSecurity::ProtectionOn()) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 0) << c.what;
        EXPECT_TRUE(sent->sent.isEmpty()) << c.what;
    }
}

TEST_F(SecurityTest, AFailingStepRollsTheWholeSwitchBack)
{
    // Without the menu table the last statements fail, after the users, objects and parameters.
    run("DROP TABLE ZuRez_Menus");
    EXPECT_NE(errorOf("EnableSecurity", "Y"), 0);
    EXPECT_FALSE(modSecurity::ProtectionOn());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = 'Admin'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_QueryRules WHERE QueryRule = 'ZuRez_Users'"), 0);
}

class UserCommandsTest : public SecurityTest {
protected:
    void SetUp() override
    {
        usersKnown = true;
        SecurityTest::SetUp();
    }
};

// The user table as an earlier version registered it (a business table without designed fields, which
// stopped every structure run) is a system object once the database has opened; switched on again it
// stays one row, a system object.
TEST_F(UserCommandsTest, AUserTableRegisteredByAnEarlierVersionIsMarkedSystemOnOpen)
{
    EXPECT_EQ(count("SELECT IsSystem FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);
    // Only that row: the program's other objects and the business tables keep theirs.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'Customer' AND IsSystem = 0"), 1);
    run("UPDATE ZuRez_DBObjects SET IsSystem = 0 WHERE dbObject = 'ZuRez_Users'");
    ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users' AND IsSystem = 1"), 1);
}

TEST_F(UserCommandsTest, OnlyTheAdministratorSwitchesOffAndChangesOthers)
{
    ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0);
    loginAs("bob");
    EXPECT_EQ(errorOf("EnableSecurity", "N"), 18500);
    EXPECT_EQ(lastError, "Only the administrator can change users and passwords");
    EXPECT_EQ(errorOf("EnableSecurity", "Y"), 18500);
    EXPECT_EQ(errorOf("EnterPassword", "(UserId=\"carol\")"), 18500);
    EXPECT_EQ(errorOf("EditUser", "(UserId=\"carol\")"), 18500);
    EXPECT_EQ(errorOf("UpdateUser", "(Salesperson=1)"), 18500);
    EXPECT_TRUE(modSecurity::ProtectionOn());
    EXPECT_EQ(stored("carol"), "<null>");

    // Anyone sets his own password.
    typed = QStringLiteral("bobs own");
    ASSERT_EQ(errorOf("EnterPassword", "(UserId=\"bob\")"), 0);
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("bobs own", stored("bob")));

    // The administrator switches off.
    loginAs("Admin");
    ASSERT_EQ(errorOf("EnableSecurity", "n"), 0);
    EXPECT_FALSE(modSecurity::ProtectionOn());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 0);
    EXPECT_EQ(scalar("SELECT Caption FROM ZuRez_Menus WHERE MenuItem = 'MnuEnableSecurity'").toString(), "Enable Password Protection");
    EXPECT_EQ(scalar("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuEnableSecurity'").toString(), "Y");
    EXPECT_EQ(scalar("SELECT Menu FROM ZuRez_Menus WHERE MenuItem = 'UserList'").toString(), "Menu_None");
}

TEST_F(UserCommandsTest, AfterSwitchingOnOnlyTheAdministratorsPasswordLetsHimIn)
{
    ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), 1);
    // Logins are now required (the data engine knows the users' table): the administrator with his password only, a blank-password user not.
    EXPECT_TRUE(modSecurity::ProtectionOn());
    QX_Lib::QX_LoadUser("Admin", typed);
    EXPECT_EQ(modSecurity::CurrentUser(), "Admin");
    for (const auto& [user, password] : std::vector<std::pair<QString, QString>>{{"Admin", ""}, {"Admin", "tr0ub4dor"}, {"bob", ""}, {"carol", ""}}) {
        try {
            QX_Lib::QX_LoadUser(user, password);
            ADD_FAILURE() << user.toStdString() << " got in with '" << password.toStdString() << "'";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 15443) << user.toStdString();
        }
    }

}

TEST_F(UserCommandsTest, EnterPasswordTakesOneUserAndStoresAHash)
{
    struct Case {
        const char* selection;
        int error;
        int asked;  // password windows opened
    };
    // Users are selected while protection is off (everyone may). Without a selection the user is
    // asked for in the parameter window first; a refusal comes before the password window opens.
    const Case cases[] = {
        {"(UserId=\"nobody\")", 18101, 0},
        {"(UserId=(\"bob\", \"carol\"))", 18101, 0},
        {"()", 0, 0},
        {"(UserId=\"carol\")", 0, 1},
    };
    for (const Case& c : cases) {
        asked = 0;
        EXPECT_EQ(errorOf("EnterPassword", c.selection), c.error) << c.selection;
        EXPECT_EQ(asked, c.asked) << c.selection;
    }
    const QString hash = stored("carol");
    EXPECT_TRUE(hash.startsWith("$y$")) << hash.toStdString();
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword(typed, hash));
    EXPECT_EQ(boxes().prompts.last(), "Password changed!");
    EXPECT_EQ(stored("bob"), "<null>");

    // Cancel in the window is a quiet cancel and changes nothing.
    typed = QString();
    EXPECT_EQ(errorOf("EnterPassword", "(UserId=\"bob\")"), 18000);
    EXPECT_EQ(stored("bob"), "<null>");
}

// The set-up buttons "Set a user's password" and "What a user may see" run without a selection: with
// users they ask which one (their asking rows); on a database without users they say so and ask nothing.
TEST_F(UserCommandsTest, TheSetUpButtonsOfTheUsersAskForOneOrSayThereAreNone)
{
    struct Case {
        const char* command;
        const char* askingRow;
    };
    const Case cases[] = {{"EnterPassword", "MnuEnterPassword"}, {"EditUser", "MnuEditUser"}};
    for (const bool withUsers : {true, false}) {
        if (!withUsers)
            run("DELETE FROM ZuRez_Users");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (withUsers ? " with users" : " without users"));
            sent->sent.clear();
            boxes().prompts.clear();
            asked = 0;
            EXPECT_EQ(errorOf(c.command, "()"), 0) << lastError.toStdString();
            EXPECT_EQ(asked, 0);
            if (withUsers) {
                EXPECT_EQ(sent->sent, QStringList{QStringLiteral("ExecPromptParam [") + c.askingRow + QLatin1Char(']')});
                EXPECT_TRUE(boxes().prompts.isEmpty()) << boxes().prompts.join(" | ").toStdString();
            } else {
                EXPECT_TRUE(sent->sent.isEmpty()) << sent->sent.join(" | ").toStdString();
                ASSERT_EQ(boxes().prompts.size(), 1);
                EXPECT_TRUE(boxes().prompts.first().startsWith("There are no users in this database.")) << boxes().prompts.first().toStdString();
            }
        }
    }
}

TEST_F(SecurityTest, PasswordWindowRefusesDifferentOrBlankTexts)
{
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    };
    const Case cases[] = {
        {"Secret", "secret", "Passwords don't match, try again!"},
        {"Secret", "Secret ", "Passwords don't match, try again!"},
        {"", "", "The password must not be blank"},
        {"   ", "   ", "The password must not be blank"},
        {"Secret", "Secret", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clientbook::PasswordPresenter::Check(c.first, c.second), c.message) << c.first << "|" << c.second;
}

TEST_F(UserCommandsTest, EditUserMergesTheStoredFilterAndUpdateUserKeepsItemsNotPrompted)
{
    // A user without a filter: the row's own defaults. Carol's never-set filter was given "()", no
    // restriction, when the database opened.
    EXPECT_EQ(filterOf("carol"), "()");
    ASSERT_EQ(errorOf("EditUser", "(UserId=\"carol\")"), 0);
    EXPECT_EQ(sent->sent.last(), "cmdExec [EditUserDetails]");

    // bob's stored Salesperson replaces the default; his Region item is not prompted for.
    ASSERT_EQ(errorOf("EditUser", "(UserId=\"bob\")"), 0);
    EXPECT_EQ(modSecurity::EditedUser(), "bob");
    ASSERT_TRUE(sent->sent.last().startsWith("ExecPromptParam [EditUserDetails, (")) << sent->sent.last().toStdString();
    EXPECT_EQ(sent->sent.last(), "ExecPromptParam [EditUserDetails, (Salesperson=\"2\")]");

    ASSERT_EQ(errorOf("UpdateUser", "(Salesperson=3)"), 0);
    const QString filter = filterOf("bob");
    EXPECT_EQ(filter, "(Salesperson=\"3\", City=\"North\")");
    EXPECT_EQ(filterOf("carol"), "()");
    // A quote in a value is data, not SQL.
    ASSERT_EQ(errorOf("UpdateUser", "(Salesperson=\"x' OR '1'='1\")"), 0);
    EXPECT_TRUE(filterOf("bob").contains("x' OR '1'='1")) << filterOf("bob").toStdString();
    EXPECT_EQ(filterOf("carol"), "()");
}

// A database whose protection was switched off after its users were given filters no longer has the
// users' table among the data engine's objects: "What a user may see" still offers the stored filter,
// as it does once protection is on again, and leaving the screen unanswered changes no filter.
TEST_F(SecurityTest, EditUserOffersTheStoredFilterWhetherProtectionIsOnOrOff)
{
    for (const bool protectionOn : {false, true}) {
        SCOPED_TRACE(protectionOn ? "protection on" : "protection off, the users' table unknown to the data engine");
        if (protectionOn) {
            ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0) << lastError.toStdString();
            loginAs("Admin");
        }
        EXPECT_EQ(modSecurity::ProtectionOn(), protectionOn);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"), protectionOn ? 1 : 0);
        const QString before = filterOf("bob");
        sent->sent.clear();
        ASSERT_EQ(errorOf("EditUser", "(UserId=\"bob\")"), 0) << lastError.toStdString();
        EXPECT_EQ(modSecurity::EditedUser(), "bob");
        EXPECT_EQ(sent->sent, QStringList{QStringLiteral("ExecPromptParam [EditUserDetails, (Salesperson=\"2\")]")});
        // Cancel on the screen sends nothing more: the filter stays as stored.
        EXPECT_EQ(filterOf("bob"), before);
        // A user without restriction gets the row's own defaults either way.
        sent->sent.clear();
        ASSERT_EQ(errorOf("EditUser", "(UserId=\"carol\")"), 0) << lastError.toStdString();
        EXPECT_EQ(sent->sent, QStringList{QStringLiteral("cmdExec [EditUserDetails]")});
    }
}

TEST_F(UserCommandsTest, TheUserListEditorNeverWritesPasswordsAndRefusesOthersThanTheAdministrator)
{
    {
        const auto editor = Clientbook::clsEditUser::create();
        EXPECT_TRUE(editor->Protected->Exists("Password"));
        EXPECT_TRUE(editor->Protected->Exists("UserFilter"));
        EXPECT_TRUE(editor->CanEdit);  // protection off: everyone
    }
    ASSERT_EQ(errorOf("EnableSecurity", "Y"), 0);
    loginAs("bob");
    const auto editor = Clientbook::clsEditUser::create();
    EXPECT_FALSE(editor->CanAddNew);
    EXPECT_FALSE(editor->CanEdit);
    EXPECT_FALSE(editor->CanDelete);
    for (const auto& step : std::vector<std::function<void()>>{[&] { editor->Edit(); }, [&] { editor->Update(); },
                                                                [&] { editor->Delete(); }, [&] { editor->AddNew(nullptr); }}) {
        try {
            step();
            ADD_FAILURE() << "a write was let through";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18500);
        }
    }
    loginAs("Admin");
    EXPECT_TRUE(Clientbook::clsEditUser::create()->CanEdit);
}
