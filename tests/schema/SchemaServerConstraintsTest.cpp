// The constraints and indexes of a SQL Server table: one catalogue row as an accessory, and the whole
// reading over the canned server's sp_helpconstraint and sp_helpindex answers.
#include "SchemaFixture.h"

#include "schema/modAlterDB3.h"

namespace schematest {
namespace {

// Checks how the rows that sp_helpconstraint and sp_helpindex return become table accessories. The
// single-row tests build a keyed collection and hand it to ParseServerConstraint; the whole-table
// tests load answers into the canned server and call ReadServerConstraints, which asks for
// constraints first and indexes second. Both mostly compare text made by schemaDescribed, so type,
// name, clustering and columns are checked together. Failures show in two ways: raised with a
// number, or reported and collected by errors(). The last test covers the record set that steps
// through a statement's several results.
rt::CollectionPtr schemaConstraintRow(const QString& type, const QString& name, const QString& keys)
{
    auto row = rt::Collection::create();
    row->Add(rt::Variant(type), QStringLiteral("constraint_type"));
    row->Add(rt::Variant(name), QStringLiteral("constraint_name"));
    row->Add(rt::Variant(keys), QStringLiteral("constraint_keys"));
    return row;
}

// The keys are the column names of sp_helpindex. ParseServerConstraint is not told which kind of
// row it gets, so the key names are what tells the two shapes apart.
rt::CollectionPtr schemaIndexRow(const QString& name, const QString& description, const QString& keys)
{
    auto row = rt::Collection::create();
    row->Add(rt::Variant(name), QStringLiteral("index_name"));
    row->Add(rt::Variant(description), QStringLiteral("index_description"));
    row->Add(rt::Variant(keys), QStringLiteral("index_keys"));
    return row;
}

// A null accessory, given for rows that are left out, becomes the word nothing, so it can stand
// among the expected texts. Otherwise four parts are joined by bars, as in
// UNIQUE|K|nonclustered|Email,Name; KeyLists cuts out the last part by its position, so their
// order matters.
QString schemaDescribed(const DB_TableAccessoryPtr& a)
{
    if (!a)
        return QStringLiteral("nothing");
    QStringList columns;
    for (const rt::Variant& v : *a->Fields)
        columns << v.toString();
    return a->actype + QLatin1Char('|') + a->Name + QLatin1Char('|') + (a->isClustered ? QStringLiteral("clustered") : QStringLiteral("nonclustered")) +
           QLatin1Char('|') + columns.join(QLatin1Char(','));
}

struct ParseCase {
    bool index;  // a row of sp_helpindex, else of sp_helpconstraint
    const char* description;
    const char* keys;
    const char* expected;
};

TEST_F(SchemaTest, CatalogueRowsGiveTheirKinds)
{
    installServer();
    // A default takes its column, Country, from the description, because its keys hold the
    // expression; it comes out as clustered though its text says nothing of that. Among the index
    // rows, primary key outranks unique. The words after "located on" name a filegroup and must
    // not count: PRIMARY makes no primary key there, and UNIQUE_FILES makes no unique index.
    const ParseCase cases[] = {
        {false, "PRIMARY KEY (clustered)", "CustId", "PRIMARY KEY|K|clustered|CustId"},
        {false, "PRIMARY KEY (non-clustered)", "CustId", "PRIMARY KEY|K|nonclustered|CustId"},
        {false, "UNIQUE (non-clustered)", "Email, Name", "UNIQUE|K|nonclustered|Email,Name"},
        {false, "DEFAULT on column Country", "('UK')", "DEFAULT|K|clustered|Country"},
        {false, "FOREIGN KEY", "Customer", "nothing"},
        {false, "CHECK on column Qty", "([Qty]>(0))", "nothing"},
        // Only the leading words name the kind: checks on columns named like a kind stay checks.
        {false, "CHECK on column UniqueRef", "([UniqueRef]>(0))", "nothing"},
        {false, "CHECK on column DefaultPrice", "([DefaultPrice]>(0))", "nothing"},
        {false, "CHECK on column PrimaryKeyNo", "([PrimaryKeyNo]>(0))", "nothing"},
        {true, "clustered, unique, primary key located on PRIMARY", "CustId", "PRIMARY KEY|K|clustered|CustId"},
        {true, "nonclustered, unique located on PRIMARY", "Email", "UNIQUE INDEX|K|nonclustered|Email"},
        {true, "nonclustered located on PRIMARY", "City", "INDEX|K|nonclustered|City"},
        {true, "nonclustered, statistics, auto create located on PRIMARY", "City", "STATISTICS|K|nonclustered|City"},
        {true, "nonclustered located on UNIQUE_FILES", "City", "INDEX|K|nonclustered|City"},
        {true, "clustered located on PRIMARY", "Zip", "INDEX|K|clustered|Zip"},
    };
    for (const ParseCase& c : cases) {
        const auto row = c.index ? schemaIndexRow(QStringLiteral("K"), QLatin1String(c.description), QLatin1String(c.keys))
                                 : schemaConstraintRow(QLatin1String(c.description), QStringLiteral("K"), QLatin1String(c.keys));
        EXPECT_EQ(schemaDescribed(modAlterDB3::ParseServerConstraint(QStringLiteral("Customer"), row)), QLatin1String(c.expected))
            << c.description;
    }
    // Foreign keys and checks give no accessory, yet that is no error and nothing may be reported.
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SchemaTest, ADefaultKeepsItsExpression)
{
    installServer();
    const auto a = modAlterDB3::ParseServerConstraint(
        QStringLiteral("Customer"), schemaConstraintRow(QStringLiteral("DEFAULT on column Country"), QStringLiteral("DF_Country"), QStringLiteral("('UK')")));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Expression, QStringLiteral("('UK')"));
    EXPECT_EQ(a->tblName, QStringLiteral("Customer"));
}

TEST_F(SchemaTest, KeyLists)
{
    installServer();
    struct Case {
        const char* keys;
        const char* expected;  // columns, or "18903"
    };
    // A repeated column counts once, in its first spelling, with case ignored: "Email, email"
    // gives Email. The mark (-) for a descending column is dropped, as are double quotes. An empty
    // list gives no columns. One comma at the end is accepted, but a mere blank or a semicolon
    // between two names raises 18903.
    const Case cases[] = {
        {"CustId", "CustId"},
        {"Email, Name", "Email,Name"},
        {"Email,Name", "Email,Name"},
        {"Email, email", "Email"},
        {"\"Email\", Name", "Email,Name"},
        {"", ""},
        {"Created(-)", "Created"},
        {"Created(-), Name", "Created,Name"},
        {"Email Name", "18903"},
        {"Email; Name", "18903"},
        {"Email,", "Email"},
    };
    for (const Case& c : cases) {
        const auto row = schemaIndexRow(QStringLiteral("IX_Customer"), QStringLiteral("nonclustered located on PRIMARY"), QLatin1String(c.keys));
        QString got;
        try {
            const auto a = modAlterDB3::ParseServerConstraint(QStringLiteral("Customer"), row);
            // section() counts from 0, so 3 is all that follows the third bar:
            // INDEX|IX_Customer|nonclustered|Email,Name gives Email,Name.
            got = schemaDescribed(a).section(QLatin1Char('|'), 3);
        } catch (const rt::RuntimeError& e) {
            got = QString::number(e.number());
            EXPECT_EQ(e.description(), QStringLiteral("Unexpected syntax returned by SQL server for table Customer"));
        }
        EXPECT_EQ(got, QLatin1String(c.expected)) << c.keys;
    }
}

TEST_F(SchemaTest, AKeyListIsReadUpToAThousandColumns)
{
    installServer();
    QStringList names;
    // One name more than the limit: C1001 must be dropped without an error.
    for (int i = 1; i <= 1001; ++i)
        names << QStringLiteral("C%1").arg(i);
    const auto a = modAlterDB3::ParseServerConstraint(
        QStringLiteral("Wide"), schemaIndexRow(QStringLiteral("IX_Wide"), QStringLiteral("nonclustered located on PRIMARY"), names.join(QStringLiteral(", "))));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Fields->Count(), 1000);
    EXPECT_EQ(a->Fields->Item(rt::Variant(1000)).toString(), QStringLiteral("C1000"));
}

TEST_F(SchemaTest, CatalogueNamesThatCannotStandInAStatementAreReportedAndLeftOut)
{
    installServer();
    // A closing bracket ends a bracketed name in SQL Server, so this name would break a statement
    // that quotes it that way. The result is null and the name is reported; no error is raised.
    EXPECT_FALSE(modAlterDB3::ParseServerConstraint(
        QStringLiteral("Customer"),
        schemaIndexRow(QStringLiteral("IX_City]; DROP TABLE Customer; --"), QStringLiteral("nonclustered located on PRIMARY"), QStringLiteral("City"))));
    // Quotes alone are accepted, as KeyLists shows; it is the dot that gets the column refused,
    // and the whole index goes with it.
    EXPECT_FALSE(modAlterDB3::ParseServerConstraint(
        QStringLiteral("Customer"),
        schemaIndexRow(QStringLiteral("IX_Name"), QStringLiteral("nonclustered located on PRIMARY"), QStringLiteral("\"First.Name\""))));
    EXPECT_FALSE(modAlterDB3::ParseServerConstraint(
        QStringLiteral("Customer"),
        schemaIndexRow(QStringLiteral("IX_Long"), QStringLiteral("nonclustered located on PRIMARY"), QString(65, QLatin1Char('x')))));
    const QStringList reported = errors();
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("IX_City]; DROP TABLE Customer; --")));
    EXPECT_TRUE(reported[1].contains(QStringLiteral("First.Name")));
}

// ---- The whole reading ---------------------------------------------------------------------------------

QStringList schemaDescribedAll(const rt::CollectionPtr& found)
{
    QStringList out;
    // Walks from 1 to Count(), so the texts follow the order of the collection. An item without a
    // key gives an empty text before the equals sign.
    for (int i = 1; i <= found->Count(); ++i)
        out << found->KeyAt(i) + QStringLiteral(" = ") + schemaDescribed(found->Item(rt::Variant(i)).as<DB_TableAccessory>());
    return out;
}

TEST_F(SchemaTest, ATableWithAKeyAUniqueConstraintAndAnIndex)
{
    auto server = installServer();
    server->constraints(QStringLiteral("Customer"),
                        {{rt::Variant(QStringLiteral("PRIMARY KEY (clustered)")), rt::Variant(QStringLiteral("PK_Customer")), rt::Variant(QStringLiteral("CustId"))},
                         {rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_Email")), rt::Variant(QStringLiteral("Email"))},
                         {rt::Variant(QStringLiteral("CHECK on column UniqueRef")), rt::Variant(QStringLiteral("CK_Ref")), rt::Variant(QStringLiteral("([UniqueRef]>(0))"))}});
    // sp_helpindex lists PK_Customer and UQ_Email again. Names already found are skipped, so
    // UQ_Email stays UNIQUE from its constraint row and does not turn into UNIQUE INDEX. This
    // depends on the constraints being read first.
    server->indexes(QStringLiteral("Customer"),
                    {{rt::Variant(QStringLiteral("PK_Customer")), rt::Variant(QStringLiteral("clustered, unique, primary key located on PRIMARY")), rt::Variant(QStringLiteral("CustId"))},
                     {rt::Variant(QStringLiteral("UQ_Email")), rt::Variant(QStringLiteral("nonclustered, unique, unique key located on PRIMARY")), rt::Variant(QStringLiteral("Email"))},
                     {rt::Variant(QStringLiteral("IX_City")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")), rt::Variant(QStringLiteral("City"))},
                     {rt::Variant(QStringLiteral("_WA_Sys_00000003_1A14E395")), rt::Variant(QStringLiteral("nonclustered, statistics, auto create located on PRIMARY")), rt::Variant(QStringLiteral("Zip"))}});
    const auto found = modAlterDB3::ReadServerConstraints(QStringLiteral("Customer"));
    EXPECT_EQ(schemaDescribedAll(found), (QStringList{QStringLiteral("PK_Customer = PRIMARY KEY|PK_Customer|clustered|CustId"),
                                             QStringLiteral("UQ_Email = UNIQUE|UQ_Email|nonclustered|Email"),
                                             QStringLiteral("IX_City = INDEX|IX_City|nonclustered|City"),
                                             QStringLiteral("_WA_Sys_00000003_1A14E395 = STATISTICS|_WA_Sys_00000003_1A14E395|nonclustered|Zip")}));
    EXPECT_EQ(server->statements, (QStringList{QStringLiteral("sp_helpconstraint Customer"), QStringLiteral("sp_helpindex Customer")}));
    // 3 constraint rows and 4 index rows make 7, so rows that add nothing to the result are
    // counted too.
    EXPECT_EQ(app->eventChecks, 7) << "once per row of either procedure";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SchemaTest, ATableWithoutConstraintsOrIndexes)
{
    auto server = installServer();
    // An empty answer still counts as an answer. With none at all sp_helpconstraint fails, as the
    // table Missing shows, whereas sp_helpindex without one is taken as a table without indexes.
    server->constraints(QStringLiteral("Note"), {});
    // sp_helpindex of a table without indexes: no result, or a result without rows.
    EXPECT_EQ(modAlterDB3::ReadServerConstraints(QStringLiteral("Note"))->Count(), 0);
    server->indexes(QStringLiteral("Note"), {});
    EXPECT_EQ(modAlterDB3::ReadServerConstraints(QStringLiteral("Note"))->Count(), 0);
}

TEST_F(SchemaTest, TwoConstraintRowsOfOneNameAreBothKept)
{
    auto server = installServer();
    // A collection cannot hold one key twice, so the second UQ_Sale is kept without a key, and a
    // lookup by name finds the first. The index row of that name is not added a third time.
    server->constraints(QStringLiteral("Sale"),
                        {{rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_Sale")), rt::Variant(QStringLiteral("Ref"))},
                         {rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_Sale")), rt::Variant(QStringLiteral("Ref, Line"))}});
    server->indexes(QStringLiteral("Sale"), {{rt::Variant(QStringLiteral("UQ_Sale")), rt::Variant(QStringLiteral("nonclustered, unique located on PRIMARY")), rt::Variant(QStringLiteral("Ref"))}});
    const auto found = modAlterDB3::ReadServerConstraints(QStringLiteral("Sale"));
    EXPECT_EQ(schemaDescribedAll(found), (QStringList{QStringLiteral("UQ_Sale = UNIQUE|UQ_Sale|nonclustered|Ref"),
                                             QStringLiteral(" = UNIQUE|UQ_Sale|nonclustered|Ref,Line")}));
}

TEST_F(SchemaTest, AnUnreadableKeyListEndsTheReading)
{
    auto server = installServer();
    server->constraints(QStringLiteral("Sale"), {});
    // The constraint answer is empty, so 18903 comes from the missing comma in this index row. It
    // ends the whole reading instead of dropping one index.
    server->indexes(QStringLiteral("Sale"), {{rt::Variant(QStringLiteral("IX_Sale")), rt::Variant(QStringLiteral("nonclustered located on PRIMARY")), rt::Variant(QStringLiteral("Ref Line"))}});
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ReadServerConstraints(QStringLiteral("Sale")); }), 18903);
}

TEST_F(SchemaTest, AFailingConstraintStatementReachesTheCaller)
{
    auto server = installServer();
    // No answer was set for Missing. The recorded statements show that sp_helpindex is not asked
    // after the failure.
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ReadServerConstraints(QStringLiteral("Missing")); }), 3146);
    EXPECT_EQ(server->statements, QStringList{QStringLiteral("sp_helpconstraint Missing")});
    // A table name is checked before it goes into the statement.
    server->statements.clear();
    // The list of statements was emptied just before, so finding it empty proves that the refusal
    // comes before anything is sent.
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ReadServerConstraints(QStringLiteral("Sale; DROP TABLE Sale")); }), rt::errInvalidCall);
    EXPECT_TRUE(server->statements.isEmpty());
}

TEST_F(SchemaTest, TheUsersStopEndsTheReading)
{
    auto server = installServer();
    server->constraints(QStringLiteral("Customer"),
                        {{rt::Variant(QStringLiteral("PRIMARY KEY (clustered)")), rt::Variant(QStringLiteral("PK_Customer")), rt::Variant(QStringLiteral("CustId"))},
                         {rt::Variant(QStringLiteral("UNIQUE (non-clustered)")), rt::Variant(QStringLiteral("UQ_Email")), rt::Variant(QStringLiteral("Email"))}});
    // Events are checked once per row, so with two constraint rows and no index answer the stop
    // falls on the second row.
    app->stopAfter = 2;
    EXPECT_EQ(errorNumberOf([] { modAlterDB3::ReadServerConstraints(QStringLiteral("Customer")); }), rt::errCancelled);
}

// ---- Several results of one statement ----------------------------------------------------------------

TEST_F(SchemaTest, ARecordSetMovesThroughAStatementsResults)
{
    auto server = installServer();
    server->answer(QStringLiteral("sp_who 1"), {CannedResult{{QStringLiteral("a")}, {{rt::Variant(QStringLiteral("x"))}}},
                                              CannedResult{{QStringLiteral("b"), QStringLiteral("c")},
                                                           {{rt::Variant(1), rt::Variant(QStringLiteral("y"))},
                                                            {rt::Variant(2), rt::Variant(QStringLiteral("z"))}}},
                                              CannedResult{{QStringLiteral("d")}, {}}});
    auto rs = db->OpenRecordset(QStringLiteral("sp_who 1"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields()->Count(), 1);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("x"));
    // Moving on swaps the columns as well as the rows and stands on the first new row, so no
    // MoveFirst is needed.
    ASSERT_TRUE(rs->NextRecordset());
    EXPECT_EQ(rs->Fields()->Count(), 2);
    EXPECT_EQ(rs->Fields()->Item(1)->Name(), QStringLiteral("c"));
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->value(QStringLiteral("c")).toString(), QStringLiteral("y"));
    rs->MoveNext();
    EXPECT_EQ(rs->value(QStringLiteral("b")).toInt(), 2);
    // True means that another result exists, not that it has rows; here Eof and Bof are both set
    // at once.
    ASSERT_TRUE(rs->NextRecordset());
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    // After the last result the record set has no columns, and asking again stays false without an
    // error.
    EXPECT_FALSE(rs->NextRecordset());
    EXPECT_EQ(rs->Fields()->Count(), 0);
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(rs->NextRecordset());
    rs->Close();
}

}  // namespace
}  // namespace schematest
