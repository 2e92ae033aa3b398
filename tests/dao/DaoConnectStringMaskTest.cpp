// Masking of passwords in connect texts and messages: blanks and tabs around "=", any case, braced and
// quoted values, several keys; and, over generated texts, no password the reader takes from a text
// survives its masking.
#include "platform/dao/ConnectString.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

using dao::ConnectString;

namespace {

TEST(DaoConnectStringMaskTest, MasksEveryWayOfWritingAPassword)
{
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        {"ODBC;DSN=S;PWD=secret;UID=u", "ODBC;DSN=S;PWD=***;UID=u"},
        {"ODBC;DSN=S;PWD = secret;UID=u", "ODBC;DSN=S;PWD =***;UID=u"},
        {";DATABASE=/data/app.mdb;PWD = secret", ";DATABASE=/data/app.mdb;PWD =***"},
        {"PWD\t=\tsecret", "PWD\t=***"},
        {"Login failed: PWD\r\n= secret", "Login failed: PWD\r\n=***"},
        {"PWD \t= \t secret \t;UID=u", "PWD \t=***;UID=u"},
        {"pwd=secret", "pwd=***"},
        {"password = secret", "password =***"},
        {"PassWord=secret", "PassWord=***"},
        {"PWD={se;cr}}et};UID=u", "PWD=***;UID=u"},
        {"PWD = \t{se;cret} ;UID=u", "PWD =***;UID=u"},
        {"PWD=\"se;cret\";UID=u", "PWD=***;UID=u"},
        {"PWD='se;cret';UID=u", "PWD=***;UID=u"},
        {"PWD=\"se\"\"c;ret\";UID=u", "PWD=***;UID=u"},
        {"PWD=\"unclosed;UID=u", "PWD=***"},
        {"ODBC;DSN=S;PWD=a;UID=u;Password=b;pwd = c", "ODBC;DSN=S;PWD=***;UID=u;Password=***;pwd =***"},
        {"ODBC;DSN=S;PWD=", "ODBC;DSN=S;PWD=***"},
        // Messages around a connect text: the key is the last word before "=".
        {"Could not connect: ODBC;DSN=S;pwd=secret;UID=u", "Could not connect: ODBC;DSN=S;pwd=***;UID=u"},
        {"Login failed, PWD = secret", "Login failed, PWD =***"},
        {"DSN=S PWD=secret UID=u", "DSN=S PWD=***"},
        {"DATABASE={C:\\a;b.mdb} pwd\t=\t'x;y' more", "DATABASE={C:\\a;b.mdb} pwd\t=***"},
        {"Database Error 3151: ODBC--connection to 'PWD = s' failed", "Database Error 3151: ODBC--connection to 'PWD =***"},
        // Nothing to mask.
        {"no secrets here", "no secrets here"},
        {"ODBC;DSN=S;UID=pwd", "ODBC;DSN=S;UID=pwd"},
        {"PWDX=x;MyPassword=y", "PWDX=x;MyPassword=y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectString::mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
    }
}

TEST(DaoConnectStringMaskTest, ReaderTakesBlanksAndTabsAroundTheEqualsSign)
{
    const ConnectString cs(QStringLiteral("ODBC;DSN = S;\tpwd\t=\t{a;b} ;UID= u "));
    EXPECT_EQ(cs.value(QStringLiteral("PWD")), QStringLiteral("a;b"));
    EXPECT_EQ(cs.value(QStringLiteral("uid")), QStringLiteral("u"));
    EXPECT_EQ(cs.value(QStringLiteral("DSN")), QStringLiteral("S"));
    EXPECT_EQ(cs.masked(), QStringLiteral("ODBC;DSN=S;pwd=***;UID=u"));
}

// Generated connect texts: keys in every case, blanks and tabs around "=", braced, quoted and plain
// values, junk between attributes. Digits occur only in passwords, so a password the reader takes
// (when it holds a digit) can be looked for in the masked text; each password begins with a number of
// its own, so that no other text holds it.
TEST(DaoConnectStringMaskTest, NoPasswordTheReaderTakesSurvivesMasking)
{
    std::mt19937 random(20261214);
    auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)]; };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    const char* keys[] = {"DSN", "UID", "DATABASE", "Driver", "Server", "APP"};
    const char* passwordKeys[] = {"PWD", "pwd", "Pwd", "PASSWORD", "password", "PassWord"};
    const char* blanks[] = {"", " ", "\t", " \t ", "  "};
    const char secretChars[] = ";{}\"'= \txyz";
    const char plainChars[] = "abcdef.:/\\";
    int serial = 0;
    auto secret = [&] {
        QString s = QStringLiteral("%1").arg(++serial, 6, 10, QLatin1Char('0'));
        const int n = std::uniform_int_distribution<int>(0, 10)(random);
        for (int i = 0; i < n; ++i)
            s += QLatin1Char(secretChars[std::uniform_int_distribution<int>(0, int(sizeof secretChars) - 2)(random)]);
        return s;
    };
    auto plain = [&] {
        QString s;
        const int n = std::uniform_int_distribution<int>(1, 8)(random);
        for (int i = 0; i < n; ++i)
            s += QLatin1Char(plainChars[std::uniform_int_distribution<int>(0, int(sizeof plainChars) - 2)(random)]);
        return s;
    };
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text = chance(50) ? QStringLiteral("ODBC;") : QString();
        const int count = std::uniform_int_distribution<int>(1, 5)(random);
        for (int a = 0; a < count; ++a) {
            if (a > 0)
                text += QLatin1Char(';');
            if (chance(10))
                text += QStringLiteral(";") + QString::fromUtf8(pick(blanks));
            const bool password = chance(50);
            text += QString::fromUtf8(password ? pick(passwordKeys) : pick(keys));
            text += QString::fromUtf8(pick(blanks)) + QLatin1Char('=') + QString::fromUtf8(pick(blanks));
            const QString value = password ? secret() : plain();
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0: text += value; break;
            case 1: text += ConnectString::quoteValue(value); break;
            case 2: text += QLatin1Char('{') + value + QLatin1Char('}'); break;
            default: text += QLatin1Char('"') + value + QLatin1Char('"'); break;
            }
            text += QString::fromUtf8(pick(blanks));
        }
        const QString masked = ConnectString::mask(text);
        const ConnectString read(text);
        for (const auto& [key, value] : read.attributes()) {
            const QString k = key.trimmed();
            if (k.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) != 0 && k.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) != 0)
                continue;
            if (std::none_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
                continue;
            ++checked;
            ASSERT_FALSE(masked.contains(value)) << text.toStdString() << " -> " << masked.toStdString();
        }
        // The masked text read again holds no password but the mask.
        const ConnectString again(masked);
        for (const auto& [key, value] : again.attributes()) {
            if (key.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0 || key.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0) {
                ASSERT_TRUE(value == QStringLiteral("***") || value.isEmpty()) << text.toStdString() << " -> " << masked.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
