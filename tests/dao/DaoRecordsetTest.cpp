// Record sets of database files: moves, positions, values and their kinds, memo chunks, and the
// updatable sets the profile database is written through.
#include "DaoTestSupport.h"
#include "platform/dao/Field.h"

using namespace dao;
using daotest::errorOf;

namespace {

// Three layouts, made anew for each test. The row with index i gets the code and HdrHeight i + 1,
// RowHeight 12.5 + i, a memo of 1,500 equal letters (a, b, c) and the date 45000.25 + i. Sort_Asc
// is true for the first and the third. Sort is never given and stays Null, which several tests
// rely on.
class DaoRecordsetTest : public daotest::DaoFixture {
protected:
    void SetUp() override
    {
        DaoFixture::SetUp();
        // The layouts table of the profile database.
        daotest::makeTable(db, QStringLiteral("ZuRez_Templ"),
                           {{"Templ_Code", dbLong, 0, dbAutoIncrField}, {"Templ_Name", dbText, 255}, {"HdrHeight", dbInteger},
                            {"RowHeight", dbDouble}, {"Sort", dbText, 100}, {"Sort_Asc", dbBoolean}, {"Totals", dbMemo},
                            {"Saved", dbDate}});
        const char* names[] = {"Customers", "Contacts", "Sales by Region"};
        for (int i = 0; i < 3; ++i)
            db->Execute(QStringLiteral("INSERT INTO ZuRez_Templ (Templ_Name, HdrHeight, RowHeight, Sort_Asc, Totals, Saved) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {rt::Variant(names[i]), rt::Variant(std::int16_t(i + 1)), rt::Variant(12.5 + i), rt::Variant(i % 2 == 0),
                         rt::Variant(QString(1500, QLatin1Char('a' + i))), rt::Variant::date(45000 + i + 0.25)});
    }
};

// Positions count from 0, and a set with rows has one place before its first row and one after its
// last. The moves below step onto both places and back again.
TEST_F(DaoRecordsetTest, SnapshotMovesAndPositions)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Templ_Name FROM ZuRez_Templ ORDER BY Templ_Code"), dbOpenSnapshot);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Sales by Region"));
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Past the last row there is no current record, so the position is -1 and reading a value
    // fails.
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    EXPECT_EQ(errorOf([&] { rs->value(0); }), errNoCurrentRecord);
    // Stepping on to the end is allowed once; a further step from there is an error.
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), errNoCurrentRecord);
    // Going back from the end lands on the last row, position 2 of 0 to 2.
    rs->MovePrevious();
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->value(QStringLiteral("TEMPL_NAME")).toString(), QStringLiteral("Contacts"));
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    // Bof and Eof are true together only for a set without rows, so here just one of them is.
    EXPECT_FALSE(rs->Eof());
    // Three rows allow the positions 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(3); }), errInvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->Fields(QStringLiteral("NoSuchField")); }), errFieldNotFound);

    // A field keeps reading the current row; Requery reads rows added since.
    auto name = rs->Fields(0);
    // The set stands before its first row after the moves above, so it is brought back to a row
    // first.
    rs->MoveFirst();
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Templ (Templ_Name) VALUES ('New')"));
    EXPECT_EQ(rs->RecordCount(), 3);  // a snapshot is a copy
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 4);
    rs->MoveLast();
    // The field object was taken before the Requery and still reads the row that is current now.
    EXPECT_EQ(name->Value().toString(), QStringLiteral("New"));
    rs->Close();
    // The caller may still hold the field after its set was closed; reading it then raises an
    // error.
    EXPECT_EQ(errorOf([&] { name->Value(); }), errObjectInvalid);

    // The codes start at 1, so no row matches.
    auto empty = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Templ WHERE Templ_Code < 0"), dbOpenSnapshot);
    EXPECT_TRUE(empty->Bof() && empty->Eof());
    EXPECT_EQ(empty->RecordCount(), 0);
    // The eight columns are described even though there is no row to read them from.
    EXPECT_EQ(empty->Fields()->Count(), 8);
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), errNoCurrentRecord);
}

TEST_F(DaoRecordsetTest, APassThroughStatementIsSQLitesOwnAndReadOnly)
{
    // SQLite's LIKE with an escape character on a bound pattern: the old dialect has neither, and
    // its rewriting would send a bound pattern to the old engine's Like function.
    const QString sql = QStringLiteral("SELECT Templ_Name FROM ZuRez_Templ WHERE Templ_Name LIKE ? ESCAPE '\\' ORDER BY Templ_Code");
    auto rs = db->OpenRecordset(sql, {rt::Variant(QStringLiteral("c%"))}, dbOpenDynaset, dbSQLPassThrough);
    QStringList names;
    for (; !rs->Eof(); rs->MoveNext())
        names << rs->value(0).toString();
    // SQLite's LIKE ignores the case of ASCII letters, so the small c finds both names.
    EXPECT_EQ(names, (QStringList{"Customers", "Contacts"}));
    // A dynaset was asked for, but a pass-through statement stays read-only.
    EXPECT_FALSE(rs->Updatable());
    rs->Close();

    // The C++ text holds one backslash before the underscore. Unescaped, the underscore would
    // match any one character, and so the space in "Sales by Region".
    rs = db->OpenRecordset(sql, {rt::Variant(QStringLiteral("Sales\\_%"))}, dbOpenSnapshot, dbSQLPassThrough);
    EXPECT_TRUE(rs->Eof()) << "an escaped underscore matches itself only";
    rs->Close();
    // Only the fact that it fails is checked, not the number of the error.
    EXPECT_NE(errorOf([&] { db->OpenRecordset(sql, {rt::Variant(QStringLiteral("c%"))}, dbOpenSnapshot); }), 0)
        << "without the option the text is read in the old dialect";
}

TEST_F(DaoRecordsetTest, ValuesComeBackAsTheirColumnsKinds)
{
    // Mixes plain columns with expressions, whose kinds have to be worked out: a date plus 1 stays
    // a date, and doubling an Integer column gives a Long.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Templ_Code, Templ_Name, HdrHeight, RowHeight, Sort, Sort_Asc, Saved, "
                                               "Saved + 1 AS NextDay, Len(Totals) AS L, HdrHeight * 2 AS Twice "
                                               "FROM ZuRez_Templ WHERE Templ_Code = 1"),
                                dbOpenSnapshot);
    struct Case {
        const char* field;
        // The kind belongs to the value in the current row and the type below to the column. They
        // part for Sort, where the value is Null while the field is still dbText.
        rt::VarType kind;
        int type;
    } cases[] = {
        {"Templ_Code", rt::VarType::Long, dbLong},   {"Templ_Name", rt::VarType::String, dbText},
        {"HdrHeight", rt::VarType::Integer, dbInteger}, {"RowHeight", rt::VarType::Double, dbDouble},
        {"Sort", rt::VarType::Null, dbText},         {"Sort_Asc", rt::VarType::Boolean, dbBoolean},
        {"Saved", rt::VarType::Date, dbDate},        {"NextDay", rt::VarType::Date, dbDate},
        {"L", rt::VarType::Long, dbLong},            {"Twice", rt::VarType::Long, dbLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(rs->value(QString::fromLatin1(c.field)).type(), c.kind);
        EXPECT_EQ(rs->Fields(QString::fromLatin1(c.field))->Type(), c.type);
    }
    EXPECT_EQ(rs->value(QStringLiteral("Saved")), rt::Variant::date(45000.25));
    // One day after 45000.25, with the time of day kept.
    EXPECT_EQ(rs->value(QStringLiteral("NextDay")), rt::Variant::date(45001.25));
    EXPECT_EQ(rs->value(QStringLiteral("Sort_Asc")), rt::Variant(true));
    // The declared size of the column, not the nine characters of the value.
    EXPECT_EQ(rs->Fields(QStringLiteral("Templ_Name"))->Size(), 255);
}

TEST_F(DaoRecordsetTest, MemoChunksAreReadInParts)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Totals FROM ZuRez_Templ ORDER BY Templ_Code"), dbOpenSnapshot);
    auto totals = rs->Fields(0);
    EXPECT_EQ(totals->Type(), dbMemo);
    EXPECT_EQ(totals->GetChunk(0, 1000).toString(), QString(1000, QLatin1Char('a')));
    // Only 100 of the 1,500 characters lie beyond offset 1400, so the chunk is shorter than asked
    // for.
    EXPECT_EQ(totals->GetChunk(1400, 1000).toString(), QString(100, QLatin1Char('a')));
    // An offset equal to the length gives Null and not an empty text, which lets a loop reading
    // chunks tell that it is done.
    EXPECT_TRUE(totals->GetChunk(1500, 10).isNull());
    rs->MoveNext();
    // The field follows the set to the second row, whose memo is made of b.
    EXPECT_EQ(totals->GetChunk(0, 3).toString(), QStringLiteral("bbb"));

    // Positions count as the system counts characters: an emoji is two.
    db->Execute(QStringLiteral("UPDATE ZuRez_Templ SET Totals = ?"), {rt::Variant(QStringLiteral("ab\U0001F600cdé"))});
    // The update had no WHERE, so whichever row is current after this holds the new text.
    rs->Requery();
    // The letters a and b take the positions 0 and 1 and the emoji 2 and 3, so the next chunk
    // starts at 4.
    EXPECT_EQ(totals->GetChunk(2, 2).toString(), QStringLiteral("\U0001F600"));
    EXPECT_EQ(totals->GetChunk(4, 10).toString(), QStringLiteral("cdé"));
}

TEST_F(DaoRecordsetTest, DynasetAddsEditsFindsAndDeletesRows)
{
    // No row matches, yet the set can be used to add one, even one its own condition would leave
    // out.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Templ WHERE Templ_Name = 'Nothing yet'"), dbOpenDynaset);
    EXPECT_TRUE(rs->Updatable());
    rs->AddNew();
    // Quotes, an apostrophe and a semicolon have to be stored as plain characters of the value.
    rs->setValue(QStringLiteral("Templ_Name"), rt::Variant("O'Brien \"quoted\"; DROP TABLE x"));
    rs->setValue(QStringLiteral("HdrHeight"), rt::Variant(2));
    rs->setValue(QStringLiteral("Sort_Asc"), rt::Variant(false));
    rs->Update();
    // Makes the row just written the current one, so that the code the database gave it can be
    // read.
    rs->setBookmark(rs->LastModified());
    const int code = rs->value(QStringLiteral("Templ_Code")).toLong();
    // The three rows of the fixture took the codes 1 to 3.
    EXPECT_EQ(code, 4);  // given by the database, read back with the row
    EXPECT_EQ(rs->value(QStringLiteral("Sort_Asc")), rt::Variant(false));

    auto layouts = db->OpenRecordset(QStringLiteral("ZuRez_Templ"), dbOpenDynaset);
    // Inside a text in double quotes a quote is written twice. The search also ignores case, since
    // the row was stored with other capitals.
    layouts->FindFirst(QStringLiteral("Templ_Name = \"o'brien \"\"QUOTED\"\"; drop table x\""));
    ASSERT_FALSE(layouts->NoMatch());
    EXPECT_EQ(layouts->value(QStringLiteral("Templ_Code")).toLong(), code);
    // Contacts and the new row have a height of 2 but Sort_Asc false, so the third layout is the
    // first to meet both conditions.
    layouts->FindFirst(QStringLiteral("HdrHeight >= 2 AND Sort_Asc = True"));
    EXPECT_EQ(layouts->value(QStringLiteral("Templ_Name")).toString(), QStringLiteral("Sales by Region"));
    layouts->FindFirst(QStringLiteral("Saved = #2023/03/16 06:00:00#"));  // serial 45001.25
    EXPECT_EQ(layouts->value(QStringLiteral("Templ_Name")).toString(), QStringLiteral("Contacts"));
    // Goes on after the current row. No later row has this date, so NoMatch is set and the current
    // row does not change.
    layouts->FindNext(QStringLiteral("Saved = #2023/03/16 06:00:00#"));
    EXPECT_TRUE(layouts->NoMatch());
    EXPECT_EQ(layouts->value(QStringLiteral("Templ_Name")).toString(), QStringLiteral("Contacts"));  // stays put

    layouts->Edit();
    layouts->setValue(QStringLiteral("RowHeight"), rt::Variant(20.0));
    layouts->setValue(QStringLiteral("Totals"), rt::Variant("(Region) "));
    EXPECT_EQ(layouts->value(QStringLiteral("RowHeight")).toDouble(), 20.0);  // the edited value before Update
    layouts->Update();
    EXPECT_EQ(layouts->value(QStringLiteral("Totals")).toString(), QStringLiteral("(Region) "));
    // Read through a second set, which shows that the edit reached the table and not only the set
    // that made it.
    auto check = db->OpenRecordset(QStringLiteral("SELECT RowHeight FROM ZuRez_Templ WHERE Templ_Name = 'contacts'"), dbOpenSnapshot);
    EXPECT_EQ(check->value(0).toDouble(), 20.0);

    layouts->MoveFirst();
    layouts->Delete();
    // The deleted row stays the current one but can no longer be read; MoveNext leaves it for the
    // next row that exists.
    EXPECT_EQ(errorOf([&] { layouts->value(0); }), errRecordDeleted);
    layouts->MoveNext();
    EXPECT_EQ(layouts->value(QStringLiteral("Templ_Name")).toString(), QStringLiteral("Contacts"));
    // Three layouts and the added one, less the one deleted.
    EXPECT_EQ(layouts->RecordCount(), 3);

    // Too long for the column, outside an edit, and on a snapshot: refused.
    layouts->Edit();
    // One character more than the 100 the column holds. Setting the value is accepted, and the
    // length is checked by Update.
    layouts->setValue(QStringLiteral("Sort"), rt::Variant(QString(101, QLatin1Char('x'))));
    EXPECT_EQ(errorOf([&] { layouts->Update(); }), errFieldTooSmall);
    // Gives up the edit, so that the setValue below happens outside one.
    layouts->CancelUpdate();
    EXPECT_EQ(errorOf([&] { layouts->setValue(QStringLiteral("Sort"), rt::Variant("x")); }), errUpdateWithoutEdit);
    auto snap = db->OpenRecordset(QStringLiteral("ZuRez_Templ"), dbOpenSnapshot);
    EXPECT_FALSE(snap->Updatable());
    EXPECT_EQ(errorOf([&] { snap->AddNew(); }), errReadOnly);
    auto grouped = db->OpenRecordset(QStringLiteral("SELECT Sort_Asc, Count(*) AS N FROM ZuRez_Templ GROUP BY Sort_Asc"), dbOpenDynaset);
    EXPECT_FALSE(grouped->Updatable());
}

TEST_F(DaoRecordsetTest, ForwardOnlyKeepsOnlyTheCurrentRow)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Templ_Name FROM ZuRez_Templ ORDER BY Templ_Code"), dbOpenForwardOnly);
    QStringList seen;
    for (; !rs->Eof(); rs->MoveNext())
        seen << rs->value(0).toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Customers"), QStringLiteral("Contacts"), QStringLiteral("Sales by Region")}));
    // Rows already passed are not kept, so there is no way back to the first.
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), errNotSupported);
}

TEST_F(DaoRecordsetTest, TextsLongerThanTheirColumnsAreRefusedOnEveryWayOfWriting)
{
    // 101 and 100 characters lie on either side of the 100 that Sort was declared with.
    const QString tooLong(101, QLatin1Char('x'));
    const QString full(100, QLatin1Char('y'));
    const QString message = QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
    // The check that statements of their own run first: by column name in any case, a memo and a
    // column the table lacks pass, and through a stored query over the table as well.
    db->Execute(QStringLiteral("CREATE VIEW Q_Templ AS SELECT Templ_Name, Sort AS SortText FROM ZuRez_Templ"));
    struct Case {
        const char* table;
        QStringList columns;
        QString value;
        // The error number expected, or 0 where the value has to pass.
        int number;
    };
    // The last case uses the name the stored query gives to Sort, so the check has to trace
    // SortText back to the table's column to find its limit.
    const Case cases[] = {
        {"ZuRez_Templ", {"sort"}, tooLong, errFieldTooSmall},
        {"ZuRez_Templ", {"Sort"}, full, 0},
        {"ZuRez_Templ", {"Totals"}, QString(70000, QLatin1Char('z')), 0},
        {"ZuRez_Templ", {"NoSuchColumn"}, tooLong, 0},
        {"Q_Templ", {"SortText"}, tooLong, errFieldTooSmall},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { db->CheckFieldSizes(QString::fromLatin1(c.table), c.columns, {rt::Variant(c.value)}); }), c.number)
            << c.table << " " << c.columns.join(',').toStdString() << " " << c.value.size();
    // Values belong to columns by position: the first fits, and the second is enough to have the
    // whole list refused.
    EXPECT_EQ(daotest::errorText([&] { db->CheckFieldSizes("ZuRez_Templ", {"Templ_Name", "Sort"}, {rt::Variant("a"), rt::Variant(tooLong)}); }),
              message);

    // The row writes of the layer (a record set's new row, and a row written back) refuse it before
    // anything is written.
    auto layouts = db->OpenRecordset(QStringLiteral("ZuRez_Templ"), dbOpenDynaset);
    // Taken before the refused insert, so that an unchanged count shows that not even the fitting
    // Templ_Name was stored.
    const long before = layouts->RecordCount();
    const QString schema = QStringLiteral("main");
    EXPECT_EQ(errorOf([&] { db->backend()->insertRow(schema, "ZuRez_Templ", {"Templ_Name", "Sort"}, {rt::Variant("New"), rt::Variant(tooLong)}); }),
              errFieldTooSmall);
    auto count = db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM ZuRez_Templ"), dbOpenSnapshot);
    EXPECT_EQ(count->value(0).toLong(), before);
    // Aims at row 1 and spells the column in capitals. Its Sort was Null from the start, so a Null
    // below means that nothing was written.
    EXPECT_EQ(errorOf([&] { db->backend()->updateRow(schema, "ZuRez_Templ", 1, {"SORT"}, {rt::Variant(tooLong)}); }), errFieldTooSmall);
    auto sorted = db->OpenRecordset(QStringLiteral("SELECT Sort FROM ZuRez_Templ WHERE Templ_Code = 1"), dbOpenSnapshot);
    EXPECT_TRUE(sorted->value(0).isNull());
    // A table altered to a wider column takes the longer text.
    db->Execute(QStringLiteral("ALTER TABLE ZuRez_Templ ALTER COLUMN Sort TEXT(200)"));
    // The check follows the column's present width: 101 characters fit into 200.
    EXPECT_EQ(errorOf([&] { db->CheckFieldSizes("ZuRez_Templ", {"Sort"}, {rt::Variant(tooLong)}); }), 0);
}

}  // namespace
