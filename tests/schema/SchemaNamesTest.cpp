// Names written into statements, and the one reader of designer rows (type and list mode) with the
// writer of a type code into whichever type column a table has.
#include "SchemaFixture.h"

#include "schema/DesignerRow.h"
#include "schema/SqlNames.h"

namespace schematest {
namespace {

TEST(SchemaNames, NamesOfAnyScriptWithInnerBlanksButNoPunctuation)
{
    // A letter or digit may carry combining marks (a vowel sign, stacked Thai marks, an accent written
    // apart, an enclosing circle); a mark begins no name and follows no blank or "_".
    for (const char* good : {"Customer", "_x", "Q_ListOf_City", "a1", "Z", "1a", "Cust omer", "Ünit", "Straße", "Город", "Tel#",
                             "\u0928\u093E\u092E", "\u0E0A\u0E37\u0E48\u0E2D", "Cafe\u0301", "x2\u20DD", "\U0001D49Cx"})
        EXPECT_TRUE(SqlNames::IsValidName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "E-mail", "Name]", "[Name]", "\"Name\"", "a.b", "x;", "a'b", " lead", "trail ", "tab\there", "a`b",
                            "\u0301Cafe", "a_\u0301", "a \u0301b", "x\U0001F600"})
        EXPECT_FALSE(SqlNames::IsValidName(QString::fromUtf8(bad))) << bad;
    // A character that shows nothing, at either end or inside: the Hangul fillers are letters, the rest
    // of Unicode's default-ignorable code points and the braille blank are not.
    for (const char32_t cp : {0x00AD, 0x034F, 0x061C, 0x115F, 0x1160, 0x17B4, 0x180B, 0x200B, 0x200D, 0x202E, 0x2060, 0x206F,
                              0x3164, 0xFE0F, 0xFEFF, 0xFFA0, 0xFFF0, 0x1BCA0, 0x1D173, 0xE0001, 0xE0FFF, 0x2800}) {
        const QString c = QStringView(QChar::fromUcs4(cp)).toString();  // fromUcs4 of a text would drop U+FEFF as a byte-order mark
        for (const QString& name : {c + QStringLiteral("City"), QStringLiteral("City") + c, QStringLiteral("Ci") + c + QStringLiteral("ty")})
            EXPECT_FALSE(SqlNames::IsValidName(name)) << std::hex << uint(cp);
    }
    EXPECT_TRUE(SqlNames::IsValidName(QStringLiteral("\u3131\u314F")));  // Hangul letters that show
    EXPECT_TRUE(SqlNames::IsValidName(QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(SqlNames::IsValidName(QString(65, QLatin1Char('a'))));
    EXPECT_TRUE(SqlNames::IsValidName(QString(65, QLatin1Char('a')), SqlNames::MaxWrittenLength));
    try {
        SqlNames::CheckName(QStringLiteral("E-mail"), QStringLiteral("Invalid field name in SetFields row Customer"));
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errInvalidCall);
        EXPECT_EQ(e.description(), QStringLiteral("Invalid field name in SetFields row Customer: E-mail"));
    }
}

TEST(SchemaNames, ReservedWordsAndNamesThatAreNoPlainIdentifiersAreQuotedForTheirKind)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* written;
    };
    const Case cases[] = {
        {"Date", "ACCESS", "[Date]"},     {"date", "SQLSRV", "[date]"},   {"Date", "ORACLE", "\"Date\""},
        {"Order", "ACCESS", "[Order]"},   {"KEY", "SQLSRV", "[KEY]"},     {"Customer", "ACCESS", "Customer"},
        {"Customer", "SQLSRV", "Customer"}, {"Dated", "ACCESS", "Dated"}, {"Level", "ORACLE", "\"Level\""},
        {"Memo", "ACCESS", "[Memo]"},     {"Memo", "SQLSRV", "Memo"},     {"Clustered", "SQLSRV", "[Clustered]"},
        {"Straße", "ACCESS", "[Straße]"}, {"Mit Leer", "SQLSRV", "[Mit Leer]"}, {"Mit Leer", "ORACLE", "\"Mit Leer\""},
        {"1a", "ACCESS", "[1a]"},       {"\u0928\u093E\u092E", "ACCESS", "[\u0928\u093E\u092E]"},
        {"Cafe\u0301", "ORACLE", "\"Cafe\u0301\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlNames::Written(QString::fromUtf8(c.name), QLatin1String(c.kind)), QString::fromUtf8(c.written))
            << c.name << " " << c.kind;
    EXPECT_THROW(SqlNames::Written(QStringLiteral("a]b"), QStringLiteral("ACCESS")), rt::RuntimeError);
    // In enquiries a name with a blank is one token in double quotes; others stand bare.
    EXPECT_EQ(SqlNames::Token(QStringLiteral("Mit Leer")), QStringLiteral("\"Mit Leer\""));
    EXPECT_EQ(SqlNames::Token(QStringLiteral("Straße")), QStringLiteral("Straße"));
    EXPECT_EQ(SqlNames::Token(QStringLiteral("City")), QStringLiteral("City"));
}

// A designer table of either form, read through the one reader.
class SchemaDesignerRows : public SchemaTest {
protected:
    QString rowsOf(const QString& columns, const QString& values)
    {
        installFile(QStringLiteral("ACCESS"), {});
        db->Execute(QStringLiteral("CREATE TABLE SetFields (Field TEXT(64), ") + columns + QStringLiteral(")"));
        db->Execute(QStringLiteral("INSERT INTO SetFields VALUES ") + values);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields ORDER BY Field"), dao::dbOpenSnapshot);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext())
            out << QStringLiteral("%1:%2/%3").arg(rs->value(0).toString()).arg(DesignerRow::TypeOf(*rs)).arg(DesignerRow::ListModeOf(*rs));
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(SchemaDesignerRows, TypeFromDataTypeThenType)
{
    EXPECT_EQ(rowsOf(QStringLiteral("dataType SMALLINT"), QStringLiteral("('A', 10), ('B', NULL)")), QStringLiteral("A:10/0 B:0/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("Type SMALLINT"), QStringLiteral("('A', 4)")), QStringLiteral("A:4/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("dataType SMALLINT, Type SMALLINT"), QStringLiteral("('A', 10, 12), ('B', 8, NULL)")),
              QStringLiteral("A:12/0 B:8/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("Width SMALLINT"), QStringLiteral("('A', 4)")), QStringLiteral("A:0/0"));
}

TEST_F(SchemaDesignerRows, ListModeFromLovTypeElseHasList)
{
    EXPECT_EQ(rowsOf(QStringLiteral("Type SMALLINT, hasList BOOLEAN"), QStringLiteral("('A', 10, -1), ('B', 10, 0)")),
              QStringLiteral("A:10/1 B:10/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("Type SMALLINT, hasList BOOLEAN, LovType SMALLINT"),
                     QStringLiteral("('A', 10, -1, 2), ('B', 10, 0, 3), ('C', 10, -1, NULL), ('D', 10, -1, 0)")),
              QStringLiteral("A:10/2 B:10/3 C:10/1 D:10/0"));
    EXPECT_EQ(rowsOf(QStringLiteral("LovType SMALLINT"), QStringLiteral("('A', 1)")), QStringLiteral("A:0/1"));
}

TEST_F(SchemaDesignerRows, ATypeIsWrittenOnlyIntoTheTypeColumnsATableHas)
{
    installFile(QStringLiteral("ACCESS"), {});
    db->Execute(QStringLiteral("CREATE TABLE ZuRez_Fields (Field TEXT(64) PRIMARY KEY, Type SMALLINT)"));
    db->Execute(QStringLiteral("CREATE TABLE Both (Field TEXT(64) PRIMARY KEY, dataType SMALLINT, Type SMALLINT)"));
    db->Execute(QStringLiteral("CREATE TABLE Neither (Field TEXT(64) PRIMARY KEY, Width SMALLINT)"));
    for (const char* table : {"ZuRez_Fields", "Both", "Neither"}) {
        auto rs = db->OpenRecordset(QLatin1String(table), dao::dbOpenDynaset);
        rs->AddNew();
        rs->setValue(QStringLiteral("Field"), rt::Variant(QStringLiteral("Email")));
        DesignerRow::SetType(*rs, 10);
        rs->Update();
        rs->Close();
    }
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT * FROM ZuRez_Fields")), QStringLiteral("Email|10"));
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT * FROM Both")), QStringLiteral("Email|10|10"));
    EXPECT_EQ(DaoRows(db, QStringLiteral("SELECT * FROM Neither")), QStringLiteral("Email|NULL"));
    auto rs = db->OpenRecordset(QStringLiteral("ZuRez_Fields"), dao::dbOpenSnapshot);
    EXPECT_EQ(DesignerRow::TypeColumns(*rs), QStringList{QStringLiteral("Type")});
}

}  // namespace
}  // namespace schematest

// Two field names that are one once composed, spelt otherwise, look alike; the same spelling twice (one
// field of two entities) does not, nor do names differing in case, which the dictionary takes as one.
TEST(SchemaNames, NamesThatAreOneOnceComposedLookAlike)
{
    QHash<QString, QString> seen;
    const struct {
        const char* name;
        const char* earlier;
    } cases[] = {
        {"Caf\u00E9", ""}, {"Caf\u00E9", ""}, {"Cafe\u0301", "Caf\u00E9"}, {"CAF\u00C9", ""}, {"CAFE\u0301", "CAF\u00C9"}, {"Cafe", ""}, {"CAFE", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlNames::LookAlike(seen, QString::fromUtf8(c.name)), QString::fromUtf8(c.earlier)) << c.name;
}
