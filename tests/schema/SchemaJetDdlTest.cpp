// The definition statements of the old dialect on a database file: read by JetDdl, carried out by the
// file itself (ALTER COLUMN and a new primary key by a rebuild that keeps rows, indexes, case-blind
// text and the queries over the table; DROP COLUMN under queries; named unique keys as indexes).
#include "SchemaFixture.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/dao/JetDdl.h"
#include "platform/dao/TableDef.h"

namespace schematest {
namespace {

// The parse cases need no database: each pairs a statement with what JetDdl::parse should return
// for it. The other tests share the SchemaJetDdl fixture, which builds a file holding table Item
// with two rows, three indexes and two stacked queries. They send statements through Execute, then
// compare the structure as text from columns() and indexes(), and the data as text from DaoRows.
// The expected strings are exact, so a change to the table, rows or index names in SetUp changes
// what many of the tests must expect.
struct JetDdlCase {
    const char* name;
    const char* sql;
    dao::JetDdl::Kind kind;
    const char* table;
    const char* object;  // column, constraint or index
    // The type as written in the statement, inner blank included: "varchar (60)" stays so, while
    // the blank that ends "Notes Memo " is dropped.
    const char* type;
    bool notNull;
    // The key columns joined by a bare comma, without brackets: "(Widget, Code)" is expected as
    // "Widget,Code" and "([Code])" as "Code". Empty for a statement that has no column list.
    const char* columns;
};

class SchemaJetDdlParse : public ::testing::TestWithParam<JetDdlCase> {};

TEST_P(SchemaJetDdlParse, ReadsTheStatement)
{
    const JetDdlCase& c = GetParam();
    const dao::JetDdl ddl = dao::JetDdl::parse(QString::fromUtf8(c.sql));
    EXPECT_EQ(int(ddl.kind), int(c.kind));
    // For a statement that is not recognised only the kind is part of the contract; the other
    // members are not compared.
    if (c.kind == dao::JetDdl::Kind::None)
        return;
    EXPECT_EQ(ddl.table, QString::fromUtf8(c.table));
    EXPECT_EQ(ddl.name, QString::fromUtf8(c.object));
    EXPECT_EQ(ddl.typeText, QString::fromUtf8(c.type));
    EXPECT_EQ(ddl.notNull, c.notNull);
    EXPECT_EQ(ddl.columns.join(QLatin1Char(',')), QString::fromUtf8(c.columns));
}

using JetDdlKind = dao::JetDdl::Kind;
// The lambda at the end turns the first member of each case into the test's suffix. GoogleTest
// needs these to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Statements, SchemaJetDdlParse,
    ::testing::Values(
        JetDdlCase{"addColumn", "ALTER TABLE Customer ADD COLUMN Email varchar (60) NULL", JetDdlKind::AddColumn, "Customer", "Email", "varchar (60)", false, ""},
        JetDdlCase{"addColumnBare", "alter table [My Table] add Notes Memo ", JetDdlKind::AddColumn, "My Table", "Notes", "Memo", false, ""},
        JetDdlCase{"alterColumn", "ALTER TABLE Widget ALTER COLUMN Widget int NOT NULL ", JetDdlKind::AlterColumn, "Widget", "Widget", "int", true, ""},
        JetDdlCase{"alterDecimal", "ALTER TABLE t ALTER COLUMN n decimal (10, 2)", JetDdlKind::AlterColumn, "t", "n", "decimal (10, 2)", false, ""},
        JetDdlCase{"dropColumn", "ALTER TABLE Customer DROP COLUMN Fax", JetDdlKind::DropColumn, "Customer", "Fax", "", false, ""},
        JetDdlCase{"primaryKey", "ALTER TABLE Widget ADD Constraint PK_Widget PRIMARY KEY\r\n(Widget, Code)", JetDdlKind::AddPrimaryKey, "Widget",
                "PK_Widget", "", false, "Widget,Code"},
        JetDdlCase{"unique", "ALTER TABLE Widget ADD Constraint UID_Widget UNIQUE\r\n([Code])", JetDdlKind::AddUnique, "Widget", "UID_Widget", "", false, "Code"},
        JetDdlCase{"dropConstraint", "ALTER TABLE Widget DROP CONSTRAINT PK_Widget", JetDdlKind::DropConstraint, "Widget", "PK_Widget", "", false, ""},
        JetDdlCase{"dropIndexOn", " DROP INDEX [IX Widget Old] ON [Widget]", JetDdlKind::DropIndexOn, "Widget", "IX Widget Old", "", false, ""},
        // Anything else goes the usual way.
        JetDdlCase{"defaultValue", "ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'x'", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"dropIndexSqlite", "DROP INDEX IX_Widget", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"trailingWords", "ALTER TABLE t DROP COLUMN c CASCADE", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"rename", "ALTER TABLE t RENAME TO u", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"select", "SELECT * FROM t", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"comment", "ALTER TABLE t DROP COLUMN c -- x", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"openBracket", "ALTER TABLE [t DROP COLUMN c", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"emptyKey", "ALTER TABLE t ADD CONSTRAINT k PRIMARY KEY ()", JetDdlKind::None, "", "", "", false, ""},
        JetDdlCase{"empty", "", JetDdlKind::None, "", "", "", false, ""}),
    [](const ::testing::TestParamInfo<JetDdlCase>& info) { return std::string(info.param.name); });

// Every test starts from the same Item table: Item numbers itself, Code is required and unique,
// Label has a default, and Qty may be Null.
class SchemaJetDdl : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        file = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("ddl.mdb")));
        auto td = file->CreateTableDef(QStringLiteral("Item"));
        auto key = td->CreateField(QStringLiteral("Item"), dao::dbLong);
        // The inserts below leave Item out and rely on this numbering to become rows 1 and 2;
        // later tests expect the next row to be 3.
        key->setAttributes(dao::dbAutoIncrField);
        td->Fields()->Append(key);
        auto code = td->CreateField(QStringLiteral("Code"), dao::dbText, 10);
        code->setRequired(true);
        td->Fields()->Append(code);
        auto label = td->CreateField(QStringLiteral("Label"), dao::dbText, 20);
        // The default is an expression, so the inner quotes belong to it. A row inserted without a
        // Label reads back as none.
        label->setDefaultValue(QStringLiteral("\"none\""));
        td->Fields()->Append(label);
        // Qty stays optional, and row b2 holds Null in it. That Null is what makes NOT NULL or a
        // primary key on Qty fail in the tests below.
        td->Fields()->Append(td->CreateField(QStringLiteral("Qty"), dao::dbLong));
        auto primary = td->CreateIndex(QStringLiteral("PrimaryKey"));
        primary->setPrimary(true);
        primary->setFields(QStringLiteral("Item"));
        td->Indexes()->Append(primary);
        // Fields and primary key are complete before the definition is appended; the statements
        // that follow need the table to exist.
        file->TableDefs()->Append(td);
        for (const char* sql : {"CREATE INDEX IX_Item_Label ON Item (Label)", "CREATE UNIQUE INDEX UX_Item_Code ON Item (Code)",
                                "INSERT INTO Item (Code, Label, Qty) VALUES ('a1', 'Apple', 3)",
                                "INSERT INTO Item (Code, Label, Qty) VALUES ('b2', 'Berry', NULL)"})
            file->Execute(QString::fromLatin1(sql));
        file->CreateQueryDef(QStringLiteral("ItemLabels"), QStringLiteral("SELECT Item, Label FROM Item"));
        // This query reads ItemLabels, which reads Item. Selecting from it therefore works only
        // while both stored queries still resolve, which makes it a short check after a rebuild.
        file->CreateQueryDef(QStringLiteral("ItemCount"), QStringLiteral("SELECT count(*) AS n FROM ItemLabels"));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, so file may still be null here. It is closed and
        // released before the base class tears down its own part.
        if (file && file->isOpen())
            file->Close();
        file.reset();
        SchemaTest::TearDown();
    }
    // Gives one entry per field as name, type number, size and an optional "required". A dbText
    // field Code of size 10 that is required reads "Code 10 10 required"; a dbLong field reads
    // "Qty 4 4".
    QString columns()
    {
        auto td = file->TableDefs()->Item(QStringLiteral("Item"));
        QStringList out;
        for (int i = 0; i < td->Fields()->Count(); ++i) {
            const auto& f = td->Fields()->Item(i);
            out << QStringLiteral("%1 %2 %3%4").arg(f->Name()).arg(f->Type()).arg(f->Size()).arg(f->Required() ? QStringLiteral(" required") : QString());
        }
        return out.join(QStringLiteral(", "));
    }
    // Lists the indexes in the order of the collection, so the expected strings fix that order
    // too, with the primary key first.
    QString indexes()
    {
        auto td = file->TableDefs()->Item(QStringLiteral("Item"));
        QStringList out;
        for (int i = 0; i < td->Indexes()->Count(); ++i) {
            const auto& ix = td->Indexes()->Item(i);
            QStringList fields;
            for (int f = 0; f < ix->Fields()->Count(); ++f)
                fields << ix->Fields()->Item(f)->Name();
            // Primary is asked before Unique, so a primary key is marked "!" whatever Unique says
            // of it. "+" marks other unique indexes, and a plain index has no mark:
            // "PrimaryKey!(Item) IX_Item_Label(Label) UX_Item_Code+(Code)".
            out << ix->Name() + (ix->Primary() ? QStringLiteral("!") : ix->Unique() ? QStringLiteral("+") : QString()) +
                       QLatin1Char('(') + fields.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return out.join(QLatin1Char(' '));
    }
    // The star makes the number and order of the columns part of the comparison, not just their
    // values.
    QString rows() { return DaoRows(file, QStringLiteral("SELECT * FROM Item")); }
    // SQLite answers with the single row "ok" when it finds no damage, and with descriptions of
    // the problems otherwise.
    QString integrity() { return DaoRows(file, QStringLiteral("PRAGMA integrity_check")); }

    dao::DatabasePtr file;
};

TEST_F(SchemaJetDdl, AlterColumnKeepsRowsIndexesCaseBlindTextTheKeyAndTheViews)
{
    const QString before = rows();
    file->Execute(QStringLiteral("ALTER TABLE Item ALTER COLUMN Label varchar (40) NULL"));
    // Only the size of Label moves, from 20 to 40; place, type and the required mark of the other
    // columns must come through the rebuild.
    EXPECT_EQ(columns(), QStringLiteral("Item 4 4, Code 10 10 required, Label 10 40, Qty 4 4"));
    EXPECT_EQ(indexes(), QStringLiteral("PrimaryKey!(Item) IX_Item_Label(Label) UX_Item_Code+(Code)"));
    EXPECT_EQ(rows(), before);
    // The row holds 'Apple', so a match on 'APPLE' shows that the altered column still compares
    // without case.
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Item FROM Item WHERE Label = 'APPLE'")), QStringLiteral("1"));
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT * FROM ItemCount")), QStringLiteral("2"));
    // The mask leaves the other attribute bits out of the comparison.
    EXPECT_EQ(file->TableDefs()->Item(QStringLiteral("Item"))->Fields()->Item(QStringLiteral("Item"))->Attributes() & dao::dbAutoIncrField,
              dao::dbAutoIncrField);
    file->Execute(QStringLiteral("INSERT INTO Item (Code) VALUES ('c3')"));
    // Item was left out and follows 1 and 2 as 3. The search for 'C3' finds 'c3', so Code, which
    // the statement did not name, has kept its case-blind comparison as well.
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Item, Label FROM Item WHERE Code = 'C3'")), QStringLiteral("3|none"))
        << "numbering and defaults go on";
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST_F(SchemaJetDdl, AlterColumnToAnotherKindCopiesTheRows)
{
    file->Execute(QStringLiteral("ALTER TABLE Item ALTER COLUMN Qty varchar (10) NULL"));
    EXPECT_EQ(columns(), QStringLiteral("Item 4 4, Code 10 10 required, Label 10 20, Qty 10 10"));
    EXPECT_EQ(indexes(), QStringLiteral("PrimaryKey!(Item) IX_Item_Label(Label) UX_Item_Code+(Code)"));
    // The number 3 becomes the text 3, and the Null of row b2 stays Null instead of turning into
    // an empty text.
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Item, Code, Label, Qty FROM Item")), QStringLiteral("1|a1|Apple|3;2|b2|Berry|NULL"));
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT * FROM ItemCount")), QStringLiteral("2"));
    EXPECT_EQ(file->TableDefs()->Item(QStringLiteral("Item"))->Fields()->Item(QStringLiteral("Item"))->Attributes() & dao::dbAutoIncrField,
              dao::dbAutoIncrField);
    file->Execute(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES ('c3', 'Ten')"));
    // Qty was a number before and had no text comparison to keep; as a text column it must compare
    // without case, so 'TEN' finds 'Ten'.
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Item, Label FROM Item WHERE Qty = 'TEN'")), QStringLiteral("3|none"));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST_F(SchemaJetDdl, AFailingRebuildChangesNothing)
{
    const QString before = rows() + columns() + indexes();
    // Row b2 has a Null in Qty, so its row cannot be carried into a column that refuses Nulls.
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral("ALTER TABLE Item ALTER COLUMN Qty int NOT NULL ")); }), dao::errRequired);
    EXPECT_EQ(rows() + columns() + indexes(), before);
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT * FROM ItemCount")), QStringLiteral("2"));
    // Inside a transaction the failure leaves the transaction's earlier work for its owner to undo.
    file->BeginTrans();
    // This one succeeds, which gives the transaction earlier work that must still be open to a
    // rollback after the next statement fails.
    file->Execute(QStringLiteral("ALTER TABLE Item ALTER COLUMN Label varchar (40) NULL"));
    EXPECT_NE(errorNumberOf([&] { file->Execute(QStringLiteral("ALTER TABLE Item ADD Constraint PK_Other PRIMARY KEY\r\n(Qty)")); }), 0);
    file->Rollback();
    // The text was taken before BeginTrans, so Label must be back at size 20: the rollback removes
    // the successful change too.
    EXPECT_EQ(rows() + columns() + indexes(), before);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST_F(SchemaJetDdl, APrimaryKeyIsDroppedAndMadeAgainUnderItsName)
{
    file->Execute(QStringLiteral("ALTER TABLE Item DROP CONSTRAINT PrimaryKey"));
    EXPECT_EQ(indexes(), QStringLiteral("IX_Item_Label(Label) UX_Item_Code+(Code)"));
    // The columns are given in another order than in the table, and the key must keep the order of
    // the statement: "PK_Item!(Code,Item)".
    file->Execute(QStringLiteral("ALTER TABLE Item ADD Constraint PK_Item PRIMARY KEY\r\n(Code, Item)"));
    EXPECT_EQ(indexes(), QStringLiteral("PK_Item!(Code,Item) IX_Item_Label(Label) UX_Item_Code+(Code)"));
    // A second primary key is refused while one stands, so a key has to be dropped before another
    // is made.
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral("ALTER TABLE Item ADD Constraint PK_Again PRIMARY KEY (Qty)")); }), 3283);
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral("INSERT INTO Item (Item, Code) VALUES (1, 'A1')")); }), dao::errDuplicateKey)
        << "the key compares text without case";
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST_F(SchemaJetDdl, ANewKeyOnAnIntegerColumnRefusesNulls)
{
    // Without this the next statement would be refused because of the existing key, and the Null
    // in Qty would not be what is tested.
    file->Execute(QStringLiteral("ALTER TABLE Item DROP CONSTRAINT PrimaryKey"));
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral("ALTER TABLE Item ADD Constraint PK_Item PRIMARY KEY (Qty)")); }),
              dao::errRequired);
    // In SQLite a lone INTEGER PRIMARY KEY column replaces an inserted Null by the next free
    // number, so a plain copy into such a table could turn the Null after 3 into 4. The refusal
    // must leave it as Null.
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Qty FROM Item")), QStringLiteral("3;NULL")) << "a Null is not numbered";
}

TEST_F(SchemaJetDdl, UniqueKeysAndIndexesByName)
{
    // The key can be made because the two labels, Apple and Berry, differ.
    file->Execute(QStringLiteral("ALTER TABLE Item ADD Constraint UID_Item UNIQUE\r\n(Label)"));
    // Code 'z' is new, so the refusal comes from Label, where 'APPLE' equals the stored 'Apple'.
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral("INSERT INTO Item (Code, Label) VALUES ('z', 'APPLE')")); }),
              dao::errDuplicateKey);
    // The two ways of dropping are interchangeable: a key added as a constraint goes by DROP
    // INDEX, and in the next statement an index made by CREATE UNIQUE INDEX goes by DROP
    // CONSTRAINT.
    file->Execute(QStringLiteral(" DROP INDEX [UID_Item] ON [Item]"));
    file->Execute(QStringLiteral("ALTER TABLE Item DROP CONSTRAINT UX_Item_Code"));
    EXPECT_EQ(indexes(), QStringLiteral("PrimaryKey!(Item) IX_Item_Label(Label)"));
    // The index exists, but on Item; the table named after ON has to match as well.
    EXPECT_NE(errorNumberOf([&] { file->Execute(QStringLiteral(" DROP INDEX [IX_Item_Label] ON [Other]")); }), 0);
    EXPECT_EQ(errorNumberOf([&] { file->Execute(QStringLiteral(" DROP INDEX [Nothing] ON [Item]")); }), dao::errObjectNotFound);
}

TEST_F(SchemaJetDdl, AddedTextColumnsCompareWithoutCase)
{
    file->Execute(QStringLiteral("ALTER TABLE Item ADD COLUMN Colour varchar (12) NULL"));
    file->Execute(QStringLiteral("UPDATE Item SET Colour = 'Red' WHERE Item = 1"));
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT Item FROM Item WHERE Colour = 'RED'")), QStringLiteral("1"));
    // An added column comes last, with the declared length 12 as its size.
    EXPECT_TRUE(columns().endsWith(QStringLiteral("Colour 10 12")));
}

TEST_F(SchemaJetDdl, DropColumnUnderAViewOfTheTable)
{
    // ItemLabels reads only Item and Label, so no stored query stands in the way of dropping Qty.
    file->Execute(QStringLiteral("ALTER TABLE Item DROP COLUMN Qty"));
    EXPECT_EQ(columns(), QStringLiteral("Item 4 4, Code 10 10 required, Label 10 20"));
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT * FROM ItemLabels")), QStringLiteral("1|Apple;2|Berry"));
    // A view that reads the column keeps the column: the statement fails whole.
    file->Execute(QStringLiteral(" DROP INDEX [IX_Item_Label] ON [Item]"));
    // The index on Label was dropped just before, which leaves the stored query as the reason for
    // the refusal; the message has to name it.
    const QString text = errorTextOf([&] { file->Execute(QStringLiteral("ALTER TABLE Item DROP COLUMN Label")); });
    EXPECT_TRUE(text.contains(QStringLiteral("ItemLabels"))) << text.toStdString();
    EXPECT_EQ(columns(), QStringLiteral("Item 4 4, Code 10 10 required, Label 10 20"));
    EXPECT_EQ(DaoRows(file, QStringLiteral("SELECT * FROM ItemCount")), QStringLiteral("2"));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST_F(SchemaJetDdl, ALinkedTablesStatementGoesToSqliteAsItStands)
{
    auto work = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("work.tmp")));
    // The Item of this second database is only a link: the connect string names ddl.mdb, and the
    // table itself stays there.
    work->TableDefs()->Append(work->CreateTableDef(QStringLiteral("Item"), 0, QStringLiteral("Item"),
                                                   QStringLiteral(";DATABASE=") + dir.filePath(QStringLiteral("ddl.mdb"))));
    work->Execute(QStringLiteral("ALTER TABLE Item ADD COLUMN Extra TEXT(10)"));
    // columns() reads through the fixture's own handle, so the column added through the link has
    // to be visible in ddl.mdb itself.
    EXPECT_TRUE(columns().endsWith(QStringLiteral("Extra 10 10")));
    // SQLite has no statement that changes a column's type, so the old form, which works on the
    // file's own tables, fails through a link.
    EXPECT_NE(errorNumberOf([&] { work->Execute(QStringLiteral("ALTER TABLE Item ALTER COLUMN Extra varchar (20) NULL")); }), 0);
    work->Close();
}

}  // namespace
}  // namespace schematest
