// The login: users checked against ZuRez_Users, passwords kept as salted hashes (a clear-text row of an
// older database upgraded at its first successful login), the user's filter, and the database's
// "SecureDatabase" parameter when there is no users table.
#include "DictionaryFixture.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"

using namespace dicttest;

namespace {

class LoginTest : public DictionaryTest {
protected:
    void SetUp() override
    {
        DictionaryTest::SetUp();
        // Earlier entries, as a previous login left them.
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "previous"));
        QX_LibGlobals2::QX_SetGlobal("userFilter", OP_Expressions::create());
    }
    void registerUsers() { runSql(db, "INSERT INTO ZuRez_DBObjects (dbObject, Class) VALUES ('ZuRez_Users', 'Table')"); }
    void setSecure(const char* value)
    {
        db->Execute("UPDATE ZuRez_Parameters SET ParamValue = ? WHERE ParamName = 'SecureDatabase'",
                    dao::Params{rt::Variant(value)});
    }
    static QString publishedUser()
    {
        auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal("userId"));
        return pair ? pair->Value().toString() : QStringLiteral("<none>");
    }
    static OP_ExpressionsPtr publishedFilter()
    {
        return std::dynamic_pointer_cast<OP_Expressions>(QX_LibGlobals2::QX_GetGlobal("userFilter"));
    }
    QString storedPassword(const char* user)
    {
        auto rs = db->OpenRecordset("SELECT Password FROM ZuRez_Users WHERE UserId = ?", dao::Params{rt::Variant(user)},
                                    dao::dbOpenSnapshot);
        const rt::Variant v = rs->value(0);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
};

}  // namespace

TEST_F(LoginTest, WithoutAUsersTableOnlyADatabaseAskingForLoginsRefuses)
{
    struct Case {
        const char* secure;
        bool accepted;
    } cases[] = {{"No", true}, {"no", true}, {"", true}, {"Yes", false}, {"Login", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secure);
        setSecure(c.secure);
        load();
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "previous"));
        const auto f = failure([] { QX_Lib::QX_LoadUser("whoever", "anything"); });
        if (c.accepted) {
            EXPECT_FALSE(f);
            EXPECT_EQ(publishedUser(), "whoever");
            EXPECT_EQ(publishedFilter()->Count(), 0);
        } else {
            ASSERT_TRUE(f);
            EXPECT_EQ(f->number, 15442);
            EXPECT_EQ(f->description,
                      "User whoever is not registered in the database. Please contact your system administrator");
            EXPECT_EQ(publishedUser(), "previous");
        }
    }
}

TEST_F(LoginTest, RefusedLoginsLeaveThePublishedUserAlone)
{
    registerUsers();
    load();
    struct Case {
        const char* user;
        const char* password;
        int number;
        const char* text;
    } cases[] = {
        {"", "Secret", 15442, "Please enter user name and password"},
        {"  ", "Secret", 15442, "Please enter user name and password"},
        {"nobody", "Secret", 15442,
         "User nobody is not registered in the database. Please contact your system administrator"},
        {"anne' OR '1'='1", "Secret", 15442,
         "User anne' OR '1'='1 is not registered in the database. Please contact your system administrator"},
        // Passwords compare exactly.
        {"anne", "secret", 15443, "Incorrect password"},
        {"anne", "Secret ", 15443, "Incorrect password"},
        {"anne", "", 15443, "Incorrect password"},
        // A blank filter does not parse; "()" is the filter of a user without restriction.
        {"bob", "pw", 15444, "Unable to parse filter for user bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + QStringLiteral("/") + c.password);
        const auto f = failure([&] { QX_Lib::QX_LoadUser(c.user, c.password); });
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, c.number);
        EXPECT_EQ(f->description, c.text);
        EXPECT_EQ(publishedUser(), "previous");
    }
    // Refused logins did not upgrade anything.
    EXPECT_EQ(storedPassword("anne"), "Secret");
    EXPECT_EQ(storedPassword("bob"), "pw");
}

TEST_F(LoginTest, AClearTextPasswordIsHashedAtTheFirstSuccessfulLogin)
{
    registerUsers();
    load();
    QX_Lib::QX_LoadUser("anne", "Secret");
    EXPECT_EQ(publishedUser(), "anne");
    ASSERT_EQ(publishedFilter()->Count(), 1);
    EXPECT_TRUE(OP_Expression::textOf(publishedFilter()->item(1)).startsWith("City")) << publishedFilter()->toString();

    const QString hash = storedPassword("anne");
    EXPECT_TRUE(hash.startsWith("$y$")) << hash;
    EXPECT_FALSE(hash.contains("Secret"));
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("Secret", hash));

    // From now on the hash decides, still exactly; the row is found as the database compares names.
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "previous"));
    EXPECT_EQ(failure([] { QX_Lib::QX_LoadUser("ANNE", "secret"); })->number, 15443);
    EXPECT_EQ(publishedUser(), "previous");
    QX_Lib::QX_LoadUser("ANNE", "Secret");
    EXPECT_EQ(publishedUser(), "ANNE");
    EXPECT_EQ(storedPassword("anne"), hash);  // a hashed row is not hashed again

    // A user without a password and without restriction: nothing to hash, an empty filter.
    QX_Lib::QX_LoadUser("carl", "");
    EXPECT_EQ(publishedUser(), "carl");
    EXPECT_EQ(publishedFilter()->Count(), 0);
    EXPECT_EQ(storedPassword("carl"), "<null>");
}

TEST_F(LoginTest, HashesAreSaltedAndCheckedExactly)
{
    const QString a = QX_Lib::QX_HashPassword("correct horse");
    const QString b = QX_Lib::QX_HashPassword("correct horse");
    EXPECT_NE(a, b);
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("correct horse", a));
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("correct horse", b));
    EXPECT_FALSE(QX_Lib::QX_VerifyPassword("Correct horse", a));
    EXPECT_FALSE(QX_Lib::QX_VerifyPassword("correct horse", "correct horse"));  // clear text is no hash
    EXPECT_FALSE(QX_Lib::QX_VerifyPassword("x", "$y$broken"));
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword(QString::fromUtf8("pässwörd"), QX_Lib::QX_HashPassword(QString::fromUtf8("pässwörd"))));
}

TEST_F(LoginTest, APasswordHoldingANulCharacterIsRefused)
{
    // The hashing library stops at a NUL: "abc" NUL "xyz" must not pass for "abc".
    const QString withNul = QStringLiteral("abc") + QChar(0) + QStringLiteral("xyz");
    const QString hash = QX_Lib::QX_HashPassword("abc");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* source;
    } cases[] = {
        {"verify", [&] { (void)QX_Lib::QX_VerifyPassword(withNul, hash); }, "QX_Lib::QX_VerifyPassword"},
        {"hash", [&] { (void)QX_Lib::QX_HashPassword(withNul); }, "QX_Lib::QX_HashPassword"},
        {"hash, NUL alone", [&] { (void)QX_Lib::QX_HashPassword(QString(QChar(0))); }, "QX_Lib::QX_HashPassword"},
        {"verify, NUL at the end", [&] { (void)QX_Lib::QX_VerifyPassword(QStringLiteral("abc") + QChar(0), hash); },
         "QX_Lib::QX_VerifyPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = failure(c.call);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, 5);
        EXPECT_EQ(f->source, c.source);
        EXPECT_EQ(f->description, "A password cannot contain the NUL character");
    }
    EXPECT_TRUE(QX_Lib::QX_VerifyPassword("abc", hash));

    // At login, against a hashed row and against a clear-text row of an older database.
    registerUsers();
    load();
    QX_Lib::QX_LoadUser("anne", "Secret");  // hashes anne's clear-text row
    for (const char* user : {"anne", "bob"}) {
        SCOPED_TRACE(user);
        const QString password = QString::fromUtf8(user == QStringLiteral("anne") ? "Secret" : "pw") + QChar(0) + "x";
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "previous"));
        const auto f = failure([&] { QX_Lib::QX_LoadUser(user, password); });
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, 5);
        EXPECT_EQ(f->description, "A password cannot contain the NUL character");
        EXPECT_EQ(publishedUser(), "previous");
    }
    EXPECT_EQ(storedPassword("bob"), "pw");
    // anne's filter goes with this test: a user without restriction logs in last.
    QX_Lib::QX_LoadUser("carl", "");
    EXPECT_EQ(publishedFilter()->Count(), 0);
}
