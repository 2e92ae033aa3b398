// Connect texts: read with brace quoting, written with values quoted, passwords masked.
#include "platform/dao/ConnectString.h"
#include <gtest/gtest.h>

using dao::ConnectString;

namespace {

// Attribute names are matched without regard to case: dsn finds DSN and Database finds DATABASE,
// while a name that is not in the text gives an empty value.
TEST(DaoConnectStringTest, ReadsAttributesWithBraces)
{
    // Inside braces a semicolon does not end the value and }} stands for one }, so {se;cr}}et}
    // reads as se;cr}et. The spaces around Main, outside braces, are trimmed.
    const ConnectString cs(QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD={se;cr}}et};DATABASE= Main "));
    EXPECT_TRUE(cs.isOdbc());
    EXPECT_EQ(cs.value(QStringLiteral("dsn")), QStringLiteral("Sales"));
    EXPECT_EQ(cs.value(QStringLiteral("PWD")), QStringLiteral("se;cr}et"));
    EXPECT_EQ(cs.value(QStringLiteral("Database")), QStringLiteral("Main"));
    EXPECT_TRUE(cs.value(QStringLiteral("Server")).isEmpty());
    EXPECT_EQ(ConnectString(QStringLiteral(";DATABASE=C:\\data\\app.mdb")).value(QStringLiteral("DATABASE")),
              QStringLiteral("C:\\data\\app.mdb"));
    EXPECT_FALSE(ConnectString(QStringLiteral(";DATABASE=x")).isOdbc());
}

TEST(DaoConnectStringTest, ValuesAreQuotedNeverSpliced)
{
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"a;b", "{a;b}"},
        {"x;PWD=stolen", "{x;PWD=stolen}"},
        {"br{ace}", "{br{ace}}}"},
        {" padded ", "{ padded }"},
    };
    // Only the closing brace is doubled: br{ace} is written {br{ace}}}. Spaces at the edges call
    // for braces too, since reading would trim them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString text = ConnectString::appendAttribute(QStringLiteral("ODBC;DSN=S"), QStringLiteral("UID"), QString::fromUtf8(c.value));
        EXPECT_EQ(text, QStringLiteral("ODBC;DSN=S;UID=") + QString::fromUtf8(c.written));
        const ConnectString back(text);
        EXPECT_EQ(back.value(QStringLiteral("UID")), QString::fromUtf8(c.value));  // reads back whole
        EXPECT_TRUE(back.value(QStringLiteral("PWD")).isEmpty());
        // DSN and UID; the leading ODBC is not counted. A spliced x;PWD=stolen would make a third.
        EXPECT_EQ(back.attributes().size(), 2);
    }
}

TEST(DaoConnectStringTest, PasswordsAreMasked)
{
    EXPECT_EQ(ConnectString(QStringLiteral("ODBC;DSN=S;PWD={a;b};UID=u")).masked(), QStringLiteral("ODBC;DSN=S;PWD=***;UID=u"));
    EXPECT_EQ(ConnectString::mask(QStringLiteral("Could not connect: ODBC;DSN=S;pwd=secret;UID=u")),
              QStringLiteral("Could not connect: ODBC;DSN=S;pwd=***;UID=u"));
    // A braced value is masked up to its closing brace; stopping at the first semicolon would
    // leave y} readable.
    EXPECT_EQ(ConnectString::mask(QStringLiteral("DSN=S;Password={x;y}")), QStringLiteral("DSN=S;Password=***"));
    EXPECT_EQ(ConnectString::mask(QStringLiteral("no secrets here")), QStringLiteral("no secrets here"));
}

}  // namespace
