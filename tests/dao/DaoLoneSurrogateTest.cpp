// Texts holding lone UTF-16 surrogates (half of a character outside the basic plane): bound values keep
// every other character, the lone unit becoming U+FFFD, and statements holding one are read as
// statements, not as the name of a table.
#include "DaoTestSupport.h"
#include "platform/dao/ValueCodec.h"

using namespace dao;
using daotest::errorOf;

namespace {

const QChar kHigh(char16_t(0xD83D));
const QChar kLow(char16_t(0xDE00));
const QChar kReplacement(char16_t(0xFFFD));

struct SurrogateCase {
    const char* name;
    QString text;
    QString stored;
};

QVector<SurrogateCase> surrogateCases()
{
    return {
        {"lone high surrogate inside", QString("a") + kHigh + "bc", QString("a") + kReplacement + "bc"},
        {"lone low surrogate inside", QString("a") + kLow + "bc", QString("a") + kReplacement + "bc"},
        {"lone high surrogate at the end", QString("abc") + kHigh, QString("abc") + kReplacement},
        {"reversed pair", QString("x") + kLow + kHigh + "y", QString("x") + kReplacement + kReplacement + "y"},
        {"two high surrogates then a pair", QString(kHigh) + kHigh + kLow + "z",
         QString(kReplacement) + kHigh + kLow + "z"},
        {"a whole pair stays", QString("a") + kHigh + kLow + "b", QString("a") + kHigh + kLow + "b"},
        {"plain text", QString("Zoë"), QString("Zoë")},
        {"lone surrogate between long ASCII runs", QString("abcdefgh") + kHigh + "ijklmnop",
         QString("abcdefgh") + kReplacement + "ijklmnop"},
        {"a pair after four ASCII characters", QString("abcd") + kHigh + kLow + "efghi",
         QString("abcd") + kHigh + kLow + "efghi"},
        {"non-ASCII inside an ASCII run", QString("abcdefg") + QChar(0xE9) + "hijklmn" + QChar(0x2603),
         QString("abcdefg") + QChar(0xE9) + "hijklmn" + QChar(0x2603)},
    };
}

class DaoLoneSurrogateTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        daotest::makeTable(db, QStringLiteral("Note"), {{"Id", dbLong, 0, dbAutoIncrField}, {"Body", dbText, 50}});
    }
};

}  // namespace

TEST(DaoUtf8, LoneSurrogatesBecomeTheReplacementCharacter)
{
    for (const SurrogateCase& c : surrogateCases())
        EXPECT_EQ(QString::fromUtf8(ValueCodec::utf8Of(c.text)), c.stored) << c.name;
    EXPECT_EQ(ValueCodec::utf8Of(QString(kHigh)), QByteArray("\xEF\xBF\xBD"));
    EXPECT_EQ(ValueCodec::utf8Of(QString(kHigh) + kLow), QByteArray("\xF0\x9F\x98\x80"));
}

TEST_F(DaoLoneSurrogateTest, BoundTextKeepsTheCharacterAfterALoneSurrogate)
{
    for (const SurrogateCase& c : surrogateCases()) {
        db->Execute(QStringLiteral("DELETE * FROM Note"));
        db->Execute(QStringLiteral("INSERT INTO Note (Body) VALUES (?)"), {rt::Variant(c.text)});
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Body, Len(Body) FROM Note"));
        ASSERT_EQ(rs->RecordCount(), 1) << c.name;
        EXPECT_EQ(rs->value(0).toString(), c.stored) << c.name;
        EXPECT_EQ(rs->value(1).toLong(), c.stored.size()) << c.name;
    }
}

TEST_F(DaoLoneSurrogateTest, StatementsHoldingALoneSurrogateAreReadAsStatements)
{
    const QString text = QString("a") + kHigh + "b";
    db->Execute(QStringLiteral("INSERT INTO Note (Body) VALUES ('") + text + QStringLiteral("')"));
    EXPECT_EQ(db->RecordsAffected(), 1);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Body FROM Note WHERE Body = '") + text + QStringLiteral("'"));
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->value(0).toString(), QString("a") + kReplacement + "b");
    // Opened for update, the statement is still read as it is: a grouped one stays read-only.
    auto editable = db->OpenRecordset(QStringLiteral("SELECT Body FROM Note WHERE Body = '") + text + QStringLiteral("'"),
                                      dbOpenDynaset);
    ASSERT_EQ(editable->RecordCount(), 1);
    EXPECT_TRUE(editable->Updatable());
    auto grouped = db->OpenRecordset(
        QStringLiteral("SELECT Body FROM Note WHERE Body <> '") + text + QStringLiteral("x' GROUP BY Body"), dbOpenDynaset);
    ASSERT_EQ(grouped->RecordCount(), 1);
    EXPECT_FALSE(grouped->Updatable());
    // Also when the literal is the first thing after the keyword.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("SELECT '") + kLow + QStringLiteral("' AS x")); }), 0);
    // A table name holding one is still a table name, and a missing one.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QString("No") + kHigh + "te"); }), errTableNotFound);
}
