// Type tables and column definitions: the server-name table, the code table of each database kind,
// the national-characters switch read from InternationalSupport, DaoFieldType and ColumnDDL.
#include "SchemaFixture.h"

#include "datalib/engine/QX_Field.h"
#include "schema/modAlterDB3.h"

namespace schematest {
namespace {

// Builds the smallest field the column functions need. Type and width are narrowed to 16 bits, so
// test values must fit that range. A test may dereference the returned pointer inside a call: the
// temporary lives until the whole expression ends. Width 0 is for types that carry none.
QX_FieldPtr schemaField(const QString& name, int type, int width = 0)
{
    auto f = QX_Field::create();
    f->setName(name);
    f->setDataType(std::int16_t(type));
    f->setWidth(std::int16_t(width));
    return f;
}

TEST_F(SchemaTest, ServerTypeNamesMapToTheirCodes)
{
    installFile(QStringLiteral("ACCESS"), {});
    modAlterDB3::InitTypeTables();
    // The list below has 27 different names, so the count proves that it covers the whole table; a
    // type added to the table fails here until it is listed.
    EXPECT_EQ(modAlterDB3::ServerTypeCount(), 27);
    // Several names share a code, for instance tinyint and bit both give 1, so the mapping cannot
    // be run backwards. Going from code to name uses the separate table tested next.
    const std::pair<const char*, int> expected[] = {
        {"smallint", 3}, {"tinyint", 1}, {"bit", 1},      {"int", 4},    {"real", 6},   {"money", 6},
        {"float", 7},    {"datetime", 8}, {"text", 10},   {"ntext", 10}, {"varchar", 10}, {"NVARCHAR", 10},
        {"char", 10},    {"binary", 11}, {"Image", 11},
        // The later servers' types, each as the dictionary type that holds its values.
        {"nchar", 10},   {"uniqueidentifier", 10}, {"decimal", 7}, {"Numeric", 7}, {"bigint", 7},
        {"smallmoney", 6}, {"date", 8}, {"datetime2", 8}, {"datetimeoffset", 8}, {"time", 22},
        {"varbinary", 11}, {"timestamp", 11},
    };
    for (const auto& [name, code] : expected)
        EXPECT_EQ(modAlterDB3::ServerTypeCode(QLatin1String(name)), std::optional<int>(code)) << name;
    // An unknown name gives an empty optional rather than code 0, so a caller can tell it from a
    // type that was found.
    for (const char* missing : {"smalldatetime", "xml", "sql_variant", "geography"})
        EXPECT_FALSE(modAlterDB3::ServerTypeCode(QLatin1String(missing)).has_value()) << missing;
}

TEST_F(SchemaTest, TheCodeTableOfEachKindHasATypeForEveryDictionaryCode)
{
    struct Row {
        int code;
        const char* jet;
        const char* server;
    };
    // The kinds differ at codes 2, 5, 11 and 12; the other rows share one name. Codes 8, 22 and 25
    // all become datetime columns, so the distinction between them is not kept in the column type.
    const Row rows[] = {{1, "bit", "bit"},           {2, "Byte", "tinyint"},         {3, "smallint", "smallint"},
                        {4, "int", "int"},           {5, "Currency", "money"},       {6, "real", "real"},
                        {7, "float", "float"},       {8, "datetime", "datetime"},    {10, "varchar", "varchar"},
                        {11, "LongBinary", "image"}, {12, "Memo", "text"},           {22, "datetime", "datetime"},
                        {25, "datetime", "datetime"}};
    installFile(QStringLiteral("ACCESS"), {});
    modAlterDB3::InitTypeTables();
    for (const Row& r : rows)
        EXPECT_EQ(modAlterDB3::CodeTypeName(r.code), QLatin1String(r.jet)) << r.code;
    // The code table depends on the installed kind and is filled by InitTypeTables, so changing
    // the kind needs the second call. Byte turning into tinyint shows that the first table was
    // replaced, not added to.
    installFile(QStringLiteral("SQLSRV"), {});
    modAlterDB3::InitTypeTables();
    for (const Row& r : rows)
        EXPECT_EQ(modAlterDB3::CodeTypeName(r.code), QLatin1String(r.server)) << r.code;
    // Gaps and out-of-range codes give an empty name here and raise no error. ColumnDDL is
    // stricter: it raises errSubscript for 31.
    for (int code : {0, 9, 13, 21, 23, 24, 26, 30, -1, 31})
        EXPECT_EQ(modAlterDB3::CodeTypeName(code), QString()) << code;
}

struct NationalCase {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // False leaves the parameter row out altogether, which is a different case from a row that
    // holds null.
    bool present;
    rt::Variant value;
    bool national;
};

// Adds the parameter to the shared fixture by a second base, so SchemaTest itself stays usable
// with plain TEST_F.
class SchemaNationalCharacters : public SchemaTest, public ::testing::WithParamInterface<NationalCase> {};

TEST_P(SchemaNationalCharacters, OnTheServerTheParameterChoosesTheTextColumns)
{
    const NationalCase& c = GetParam();
    QVector<QPair<QString, rt::Variant>> rows;
    if (c.present)
        rows.push_back({QStringLiteral("InternationalSupport"), c.value});
    // The rows go in before InitTypeTables, because that call is what reads the parameter and
    // settles the national switch.
    installFile(QStringLiteral("SQLSRV"), rows);
    modAlterDB3::InitTypeTables();
    EXPECT_EQ(modAlterDB3::IsInternational(), c.national);
    // Three ways to a text column are checked, since each must follow the switch: a short text
    // keeps its length (60), a text of 501 is past the limit of 500 and becomes unlimited, and
    // type 12 is unlimited without a width.
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Email"), 10, 60)),
              c.national ? QStringLiteral("Email nvarchar (60)") : QStringLiteral("Email varchar (60)"));
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Notes"), 10, 501)),
              c.national ? QStringLiteral("Notes ntext") : QStringLiteral("Notes text"));
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Remarks"), 12)),
              c.national ? QStringLiteral("Remarks ntext") : QStringLiteral("Remarks text"));
    // The database connection reads the same value the same way, so columns and literals agree.
    EXPECT_EQ(modAlterDB3::IsNationalCharacterSetting(c.value.isNull() || c.value.isEmpty() ? QString() : c.value.toString()),
              c.national);
}

// Case and surrounding blanks make no difference: " Yes " and "t" both switch national characters
// on. The number 1 does not count as yes, and a blank, null or missing value leaves the switch off
// without an error.
INSTANTIATE_TEST_SUITE_P(
    Values, SchemaNationalCharacters,
    ::testing::Values(NationalCase{"yes", true, rt::Variant(QStringLiteral("yes")), true},
                      NationalCase{"Y", true, rt::Variant(QStringLiteral("Y")), true},
                      NationalCase{"TRUE", true, rt::Variant(QStringLiteral("TRUE")), true},
                      NationalCase{"t", true, rt::Variant(QStringLiteral("t")), true},
                      NationalCase{"YesWithBlanks", true, rt::Variant(QStringLiteral(" Yes ")), true},
                      NationalCase{"F", true, rt::Variant(QStringLiteral("F")), false},
                      NationalCase{"f", true, rt::Variant(QStringLiteral("f")), false},
                      NationalCase{"No", true, rt::Variant(QStringLiteral("No")), false},
                      NationalCase{"one", true, rt::Variant(QStringLiteral("1")), false},
                      NationalCase{"blank", true, rt::Variant(QStringLiteral("")), false},
                      NationalCase{"null", true, rt::Variant::null(), false},
                      NationalCase{"missing", false, rt::Variant(), false}),
    [](const ::testing::TestParamInfo<NationalCase>& info) { return std::string(info.param.name); });

TEST_F(SchemaTest, OnJetTheParameterIsNeverRead)
{
    // The server half is the control: the same row causes exactly one query there. The empty query
    // list in the Jet half therefore means the parameter was not asked for, not that queries go
    // unrecorded.
    installFile(QStringLiteral("SQLSRV"), {{QStringLiteral("InternationalSupport"), rt::Variant(QStringLiteral("Yes"))}});
    modAlterDB3::InitTypeTables();
    ASSERT_TRUE(modAlterDB3::IsInternational());
    EXPECT_EQ(service->queries.size(), 1);

    installFile(QStringLiteral("Access"), {{QStringLiteral("InternationalSupport"), rt::Variant(QStringLiteral("Yes"))}});
    modAlterDB3::InitTypeTables();
    EXPECT_TRUE(service->queries.isEmpty());
    // The server half left national characters on, so varchar here also shows that the switch does
    // not carry over to the Jet database.
    EXPECT_EQ(modAlterDB3::CodeTypeName(10), QStringLiteral("varchar"));
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Email"), 10, 60)), QStringLiteral("Email varchar (60)"));
}

TEST_F(SchemaTest, AFailingParameterLookupReachesTheCaller)
{
    // A newly created database has no parameters table, so the lookup itself fails. That differs
    // from a missing row, which merely means "not national".
    auto file = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("noparams.mdb")));
    install(file, QStringLiteral("SQLSRV"));
    // The number is left open; what matters is that the error is not swallowed and taken for a
    // switch that is off.
    EXPECT_NE(errorNumberOf([] { modAlterDB3::InitTypeTables(); }), 0);
}

TEST_F(SchemaTest, DaoFieldTypes)
{
    // The width matters for type 10: 255 keeps it, 256 turns it into 12. Type 22 becomes 8, while
    // 25 stays as it is although both have the column type datetime. Type 0 passes through here,
    // whereas ColumnDDL rejects it.
    const std::tuple<int, int, int> cases[] = {
        {22, 0, 8}, {25, 0, 25}, {10, 255, 10}, {10, 256, 12}, {8, 0, 8}, {12, 0, 12}, {4, 0, 4}, {0, 0, 0}, {2, 0, 2}};
    for (const auto& [type, width, expected] : cases)
        EXPECT_EQ(modAlterDB3::DaoFieldType(*schemaField(QStringLiteral("F"), type, width)), expected) << type << "/" << width;
}

struct DdlCase {
    const char* kind;
    int type;
    int width;
    // Three states: no value adds no clause, true adds " NULL", and false adds " NOT NULL " with a
    // trailing blank.
    std::optional<bool> nullable;
    const char* expected;
};

TEST_F(SchemaTest, ColumnDefinitionsOfBothKinds)
{
    // The limits are tested on both sides: Jet changes to Memo between 255 and 256, the server to
    // text between 500 and 501. Trailing blanks are part of the result: a Memo reached through the
    // width is "Memo ", so adding " NULL" gives two blanks, while type 12 gives "Memo" without
    // one. Type 9 has no column type, which leaves the name and a blank.
    const DdlCase cases[] = {
        {"ACCESS", 10, 60, std::nullopt, "Email varchar (60)"},
        {"SQLSRV", 10, 60, std::nullopt, "Email varchar (60)"},
        {"ACCESS", 10, 255, std::nullopt, "Email varchar (255)"},
        {"ACCESS", 10, 256, std::nullopt, "Email Memo "},
        {"SQLSRV", 10, 256, std::nullopt, "Email varchar (256)"},
        {"SQLSRV", 10, 500, std::nullopt, "Email varchar (500)"},
        {"SQLSRV", 10, 501, std::nullopt, "Email text"},
        {"ACCESS", 10, 501, std::nullopt, "Email Memo "},
        {"ACCESS", 4, 0, std::nullopt, "Email int"},
        {"SQLSRV", 22, 0, std::nullopt, "Email datetime"},
        {"SQLSRV", 25, 0, std::nullopt, "Email datetime"},
        {"ACCESS", 1, 0, std::nullopt, "Email bit"},
        {"ACCESS", 2, 0, std::nullopt, "Email Byte"},
        {"SQLSRV", 2, 0, std::nullopt, "Email tinyint"},
        {"ACCESS", 5, 0, std::nullopt, "Email Currency"},
        {"SQLSRV", 5, 0, std::nullopt, "Email money"},
        {"ACCESS", 11, 0, std::nullopt, "Email LongBinary"},
        {"SQLSRV", 11, 0, std::nullopt, "Email image"},
        {"ACCESS", 12, 0, std::nullopt, "Email Memo"},
        {"SQLSRV", 12, 0, std::nullopt, "Email text"},
        {"ACCESS", 9, 0, std::nullopt, "Email "},
        {"SQLSRV", 10, 60, true, "Email varchar (60) NULL"},
        {"SQLSRV", 10, 60, false, "Email varchar (60) NOT NULL "},
        {"ACCESS", 4, 0, false, "Email int NOT NULL "},
        {"ACCESS", 10, 300, true, "Email Memo  NULL"},
    };
    for (const DdlCase& c : cases) {
        // The kinds alternate from row to row, so the kind is installed and the type tables are
        // rebuilt for each case.
        installFile(QLatin1String(c.kind), {});
        modAlterDB3::InitTypeTables();
        EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Email"), c.type, c.width), c.nullable),
                  QLatin1String(c.expected))
            << c.kind << " " << c.type << "/" << c.width;
    }
}

TEST_F(SchemaTest, ColumnDefinitionFailures)
{
    installFile(QStringLiteral("ACCESS"), {});
    modAlterDB3::InitTypeTables();
    // Type 0, a field with no type set, has its own error that names the field. Codes outside the
    // table, 31 and -2 below, fail with the plain subscript error instead.
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Fax"), 0)); }), 18904);
    EXPECT_EQ(errorTextOf([] { modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Fax"), 0)); }),
              QStringLiteral("Field Fax has invalid type 0 or type is not specified"));
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Fax"), 31)); }), rt::errSubscript);
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Fax"), -2)); }), rt::errSubscript);
    // A name no dialect could quote never reaches a statement.
    for (const char* bad : {"Fax; DROP TABLE Customer", "E-mail", "Fax]", "Tab\tName", ""})
        EXPECT_EQ(errorNumberOf([&] { modAlterDB3::ColumnDDL(*schemaField(QString::fromUtf8(bad), 4)); }), rt::errInvalidCall)
            << bad;
}

TEST_F(SchemaTest, AColumnNamedLikeAReservedWordIsQuoted)
{
    installFile(QStringLiteral("ACCESS"), {});
    modAlterDB3::InitTypeTables();
    // The reserved word is found whatever its case and is quoted in the spelling it was given:
    // Date here, date on the server below.
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Date"), 8)), QStringLiteral("[Date] datetime"));
    installFile(QStringLiteral("SQLSRV"), {});
    modAlterDB3::InitTypeTables();
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("date"), 8), false), QStringLiteral("[date] datetime NOT NULL "));
    // The whole name must match: Dated merely begins with the reserved word and stays unquoted.
    EXPECT_EQ(modAlterDB3::ColumnDDL(*schemaField(QStringLiteral("Dated"), 8)), QStringLiteral("Dated datetime"));
}

}  // namespace
}  // namespace schematest
