// The definition statements of server connections, as golden text per dialect.
#include "DaoTestSupport.h"
#include "platform/dao/OdbcDdl.h"

using namespace dao;
using daotest::errorOf;

namespace {

using D = OdbcDdl::Dialect;

// Builds the column description that addColumn turns into SQL. A size of 0 leaves the length to
// the dialect, so the text column "Kind" below comes out as VARCHAR(50), and an empty default
// leaves out the DEFAULT clause.
ColumnInfo odbcDdlColumn(const char* name, int type, int size, bool required = false, const char* def = "")
{
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    c.required = required;
    c.defaultValue = QString::fromLatin1(def);
    return c;
}

// The descending flags run parallel to the fields. Leaving them empty, as the plain and the
// primary index below do, makes the columns ascending.
IndexInfo odbcDdlIndex(const char* name, QStringList fields, bool unique = false, bool primary = false, QVector<bool> descending = {})
{
    IndexInfo ix;
    ix.name = QString::fromLatin1(name);
    ix.fields = std::move(fields);
    ix.unique = unique;
    ix.primary = primary;
    ix.descending = std::move(descending);
    return ix;
}

// A name that is neither SQL Server nor Oracle, the empty one included, falls back to the standard
// dialect, so a server that gives no name still gets definition statements.
TEST(DaoOdbcDdlTest, DialectByTheServersName)
{
    EXPECT_EQ(OdbcDdl::dialectOf(QStringLiteral("Microsoft SQL Server")), D::SqlServer);
    EXPECT_EQ(OdbcDdl::dialectOf(QStringLiteral("Oracle")), D::Oracle);
    EXPECT_EQ(OdbcDdl::dialectOf(QStringLiteral("SQLite")), D::Standard);
    EXPECT_EQ(OdbcDdl::dialectOf(QString()), D::Standard);
}

TEST(DaoOdbcDdlTest, AddColumnPerDialect)
{
    struct Case {
        D dialect;
        ColumnInfo column;
        const char* sql;
    };
    // The expected texts fix the order and quoting of each dialect. DEFAULT comes before NULL or
    // NOT NULL, a closing bracket or double quote inside a name is doubled, and Oracle puts the
    // column in parentheses and writes no NULL for an optional one. The default of "Kind" arrives
    // as a text literal in double quotes: these are taken off and the apostrophe doubled, so
    // "it's" ends as N'it''s'.
    const Case cases[] = {
        {D::SqlServer, odbcDdlColumn("Region", dbText, 30), "ALTER TABLE [Contact] ADD [Region] VARCHAR(30) NULL"},
        {D::SqlServer, odbcDdlColumn("Notes", dbMemo, 0), "ALTER TABLE [Contact] ADD [Notes] TEXT NULL"},
        {D::SqlServer, odbcDdlColumn("Active", dbBoolean, 0, true, "0"), "ALTER TABLE [Contact] ADD [Active] BIT DEFAULT 0 NOT NULL"},
        {D::SqlServer, odbcDdlColumn("Seen", dbDate, 0), "ALTER TABLE [Contact] ADD [Seen] DATETIME NULL"},
        {D::SqlServer, odbcDdlColumn("Kind", dbText, 0, false, "\"it's\""), "ALTER TABLE [Contact] ADD [Kind] VARCHAR(50) DEFAULT N'it''s' NULL"},
        {D::SqlServer, odbcDdlColumn("Odd]Name", dbLong, 0), "ALTER TABLE [Contact] ADD [Odd]]Name] INT NULL"},
        {D::Oracle, odbcDdlColumn("Region", dbText, 30), "ALTER TABLE \"Contact\" ADD (\"Region\" VARCHAR2(30))"},
        {D::Oracle, odbcDdlColumn("Amount", dbDouble, 0, true), "ALTER TABLE \"Contact\" ADD (\"Amount\" FLOAT NOT NULL)"},
        {D::Oracle, odbcDdlColumn("Notes", dbMemo, 0), "ALTER TABLE \"Contact\" ADD (\"Notes\" CLOB)"},
        {D::Oracle, odbcDdlColumn("Seen", dbTime, 0), "ALTER TABLE \"Contact\" ADD (\"Seen\" DATE)"},
        {D::Standard, odbcDdlColumn("Region", dbText, 30), "ALTER TABLE \"Contact\" ADD COLUMN \"Region\" VARCHAR(30) NULL"},
        {D::Standard, odbcDdlColumn("Rate", dbSingle, 0, false, "-1.5"), "ALTER TABLE \"Contact\" ADD COLUMN \"Rate\" REAL DEFAULT -1.5 NULL"},
        {D::Standard, odbcDdlColumn("Odd\"Name", dbInteger, 0), "ALTER TABLE \"Contact\" ADD COLUMN \"Odd\"\"Name\" SMALLINT NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OdbcDdl::addColumn(c.dialect, QStringLiteral("Contact"), c.column), QString::fromLatin1(c.sql)) << c.sql;
}

TEST(DaoOdbcDdlTest, DropColumnAndIndexesPerDialect)
{
    // Only the quoting of the names differs here; both dialects need the word COLUMN, although the
    // SQL Server statement that adds one does without it.
    EXPECT_EQ(OdbcDdl::dropColumn(D::SqlServer, QStringLiteral("Contact"), QStringLiteral("Region")),
              QStringLiteral("ALTER TABLE [Contact] DROP COLUMN [Region]"));
    EXPECT_EQ(OdbcDdl::dropColumn(D::Oracle, QStringLiteral("Contact"), QStringLiteral("Region")),
              QStringLiteral("ALTER TABLE \"Contact\" DROP COLUMN \"Region\""));

    const IndexInfo plain = odbcDdlIndex("IX_Contact_Region", {QStringLiteral("Region")});
    // The flags {false, true} belong to A and B in that order, so only B is followed by DESC.
    const IndexInfo unique = odbcDdlIndex("UX", {QStringLiteral("A"), QStringLiteral("B")}, true, false, {false, true});
    // Both flags are set, and primary decides: the expected text is a PRIMARY KEY constraint and
    // not a CREATE UNIQUE INDEX.
    const IndexInfo primary = odbcDdlIndex("PK_Contact", {QStringLiteral("Contact_Id")}, true, true);
    struct Case {
        D dialect;
        // Points at one of the three indexes above, which are locals of the test and outlive the
        // table of cases.
        const IndexInfo* index;
        const char* create;
        const char* drop;
    };
    // SQL Server names the table when it drops an index, while the other two dialects drop it by
    // its name alone. A primary key is dropped as a constraint of its table, in SQL Server and in
    // Oracle alike.
    const Case cases[] = {
        {D::SqlServer, &plain, "CREATE INDEX [IX_Contact_Region] ON [Contact] ([Region])", "DROP INDEX [IX_Contact_Region] ON [Contact]"},
        {D::SqlServer, &unique, "CREATE UNIQUE INDEX [UX] ON [Contact] ([A], [B] DESC)", "DROP INDEX [UX] ON [Contact]"},
        {D::SqlServer, &primary, "ALTER TABLE [Contact] ADD CONSTRAINT [PK_Contact] PRIMARY KEY ([Contact_Id])",
         "ALTER TABLE [Contact] DROP CONSTRAINT [PK_Contact]"},
        {D::Oracle, &plain, "CREATE INDEX \"IX_Contact_Region\" ON \"Contact\" (\"Region\")", "DROP INDEX \"IX_Contact_Region\""},
        {D::Oracle, &primary, "ALTER TABLE \"Contact\" ADD CONSTRAINT \"PK_Contact\" PRIMARY KEY (\"Contact_Id\")",
         "ALTER TABLE \"Contact\" DROP CONSTRAINT \"PK_Contact\""},
        {D::Standard, &unique, "CREATE UNIQUE INDEX \"UX\" ON \"Contact\" (\"A\", \"B\" DESC)", "DROP INDEX \"UX\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OdbcDdl::createIndex(c.dialect, QStringLiteral("Contact"), *c.index), QString::fromLatin1(c.create)) << c.create;
        // Dropping takes just the name and the primary flag, since the flag alone chooses between
        // DROP CONSTRAINT and DROP INDEX.
        EXPECT_EQ(OdbcDdl::dropIndex(c.dialect, QStringLiteral("Contact"), c.index->name, c.index->primary), QString::fromLatin1(c.drop))
            << c.drop;
    }
}

TEST(DaoOdbcDdlTest, RefusesWhatCannotBeWritten)
{
    // A type the dialects have no column of, a default that is an expression, an index of no column.
    EXPECT_EQ(errorOf([] { OdbcDdl::addColumn(D::SqlServer, QStringLiteral("T"), odbcDdlColumn("X", 99, 0)); }), 3259);
    // Literals such as 0, -1.5 or a quoted text are written into the statement; a function call is
    // refused and not passed on to the server.
    EXPECT_EQ(errorOf([] { OdbcDdl::addColumn(D::SqlServer, QStringLiteral("T"), odbcDdlColumn("X", dbDate, 0, false, "Now()")); }),
              errNotSupported);
    // This expression begins and ends with an apostrophe, so looking only at the first and last
    // character would mistake it for one text literal.
    EXPECT_EQ(errorOf([] { OdbcDdl::addColumn(D::Oracle, QStringLiteral("T"), odbcDdlColumn("X", dbText, 5, false, "'a' || 'b'")); }),
              errNotSupported);
    // An empty field list is refused with an error of its own, since the statement would otherwise
    // end in empty parentheses.
    EXPECT_EQ(errorOf([] { OdbcDdl::createIndex(D::Oracle, QStringLiteral("T"), odbcDdlIndex("I", {})); }), errNoFields);
}

}  // namespace
