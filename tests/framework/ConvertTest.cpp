// Value conversion of the application object: stored values to the text a control shows and typed
// text back, captions of constants, and the code tables with their cache.
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/MenuJobSupport.h"

namespace {

class ConvertTest : public MenuJobFixture {
protected:
    void SetUp() override
    {
        MenuJobFixture::SetUp();
        work->Execute("CREATE TABLE StatusCodes (Status INTEGER, Status_Name TEXT(50))");
        work->Execute("INSERT INTO StatusCodes VALUES (1, 'Open'), (2, 'Closed'), (3, 'Open')");
        work->Execute("CREATE TABLE Regions (Region TEXT(10), Region_Name TEXT(50))");
        work->Execute("INSERT INTO Regions VALUES ('N', 'North'), ('S', 'South')");
        // Separators keep the character's code of each row beside its name.
        work->Execute("CREATE TABLE Separators (Separator INTEGER, Separator_Code SMALLINT, Separator_Name TEXT(50))");
        work->Execute("INSERT INTO Separators VALUES (1, 9, 'Tab'), (2, 44, 'Comma'), (3, 59, 'Semicolon')");
        struct F {
            const char* name;
            int type;
            const char* subType;
            const char* format;
        } defs[] = {
            {"Flag", 1, "", ""},         {"Qty", 3, "", ""},           {"Amount", 7, "", "#,##0.00"},
            {"Ratio", 7, "Fraction", "0%"}, {"Share", 6, "Fraction", ""}, {"Sold", 8, "", ""},
            {"WeekOf", 8, "Week", ""},   {"Slot", 10, "Time", ""},     {"Nick", 10, "", ""},
            {"Notes", 10, "", ""},       {"Code", 10, "", ""},         {"Spent", 22, "", ""},
            {"Status", 3, "", ""},       {"Region", 10, "", ""},       {"Region_Name", 10, "", ""},
            {"Hours", 22, "", "hh:nn"},   {"Separator", 4, "", ""},
        };
        for (const F& d : defs) {
            auto f = addField(QLatin1String(d.name), d.type);
            f->setSubType(QLatin1String(d.subType));
            f->setFormat(QLatin1String(d.format));
        }
        field("Notes")->setFreeForm(true);
        field("Code")->setIsCapital(true);
        field("Status")->setCodeTable(rt::Variant(QStringLiteral("StatusCodes")));
        field("Region")->setCodeTable(rt::Variant(QStringLiteral("Regions")));
        field("Separator")->setCodeTable(rt::Variant(QStringLiteral("Separators")));
        field("Region_Name")->setWithLike(true);
    }
    QX_FieldPtr field(const char* name) const { return QX_LibGlobals::QX_Fields()->item(name); }
    QString shown(const char* name, const rt::Variant& value, bool decode = true)
    {
        return app->toString(field(name), value, decode);
    }
    // The typed text's stored value as "type:text", or "error n: description".
    QString stored(const char* name, const QString& text)
    {
        try {
            const rt::Variant v = app->fromString(field(name), text);
            return rt::TypeName(v) + ":" + (v.isNull() ? QStringLiteral("Null") : v.toString());
        } catch (const rt::RuntimeError& e) {
            return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
    }
};

TEST_F(ConvertTest, StoredValuesAsShown)
{
    const rt::Variant nineteenEighty(rt::DateSerial(1980, 1, 1));
    struct Case {
        const char* field;
        rt::Variant value;
        const char* text;
    } cases[] = {
        {"Flag", rt::Variant(true), "Yes"},
        {"Flag", rt::Variant(false), "No"},
        {"Flag", rt::Variant::null(), ""},
        {"Qty", rt::Variant(), ""},
        {"Nick", rt::Variant(QStringLiteral("   ")), ""},
        {"Amount", rt::Variant(1234.5), "1,234.50"},
        {"Amount", rt::Variant::null(), ""},
        {"Ratio", rt::Variant(0.25), "25%"},
        {"Sold", rt::Variant(rt::DateSerial(2024, 3, 5)), "05/03/2024"},
        // 1 January 1980 is a real date: shown, so that saving the shown text keeps it.
        {"Sold", nineteenEighty, "01/01/1980"},
        {"Spent", rt::Variant(rt::DateValue{1.5}), "36:00:00"},
        {"Hours", rt::Variant(rt::DateValue{0.5}), "12:00"},
        {"Nick", rt::Variant(QStringLiteral("Ann")), "Ann"},
        {"Qty", rt::Variant(std::int16_t(12)), "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        EXPECT_EQ(shown(c.field, c.value), c.text);
    }
    EXPECT_EQ(stored("Sold", shown("Sold", nineteenEighty)), "Date:01/01/1980");
}

TEST_F(ConvertTest, TypedTextAsStored)
{
    struct Case {
        const char* field;
        const char* text;
        const char* stored;
    } cases[] = {
        {"Nick", "", "Null:Null"},
        {"Qty", "   ", "Null:Null"},
        {"Nick", "**BLANK**", "Null:Null"},
        {"Nick", "  Ann  ", "String:Ann"},
        {"Notes", "  as typed  ", "String:  as typed  "},
        {"Code", "abc", "String:ABC"},
        {"Slot", "0930", "String:09:30"},
        {"Slot", "9:5", "String:09:05"},
        {"Slot", "93", "error 12377: Expected time in format hh:nn"},
        {"Qty", "12", "Double:12"},
        {"Qty", "x", "error 18600: Invalid value in field Qty"},
        {"Qty", "12 13", "error 18600: Invalid value in field Qty"},
        {"Qty", "?", "error 11100: prs.Constant returned an expression which is not a constant while processing field Qty"},
        {"Amount", "12.5", "Double:12.5"},
        {"Sold", "05/03/2024", "Date:05/03/2024"},
        {"WeekOf", "06/03/2024", "Date:03/03/2024"},
        {"WeekOf", "03/03/2024", "Date:03/03/2024"},
        {"Ratio", "0.5", "Double:0.5"},
        {"Ratio", "1.5", "error 18601: Field Ratio must have values between 0% and 100%"},
        {"Share", "-0.1", "error 18601: Field Share must have values between 0 and 1"},
        {"Status", "Closed", "String:2"},
        {"Status", "7", "Double:7"},
        {"Status", "Nonsense", "error 17655: Unknown value for field Status"},
        {"Region", "south", "String:S"},
        {"Region", "W", "String:W"},
        // A row known by its character as well as by its name; a table without characters knows none.
        {"Separator", ",", "String:2"},
        {"Separator", " ; ", "String:3"},
        {"Separator", "Comma", "String:2"},
        {"Separator", "#", "error 17655: Unknown value for field Separator"},
        {"Separator", "x", "error 17655: Unknown value for field Separator"},
        {"Status", ",", "error 17655: Unknown value for field Status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        EXPECT_EQ(stored(c.field, QString::fromUtf8(c.text)), c.stored);
    }
}

TEST_F(ConvertTest, CodedFieldsShowTheNameOfTheirCode)
{
    app->LoadCodeTables();
    EXPECT_EQ(db->queries, QStringList({"SELECT [Status], [Status_Name] FROM [StatusCodes]",
                                        "SELECT [Region], [Region_Name] FROM [Regions]",
                                        "SELECT [Separator], [Separator_Name] FROM [Separators]"}));
    // A field with a companion "_Name" field is shown untranslated unless decoding is asked for.
    EXPECT_EQ(shown("Status", rt::Variant(2)), "Closed");
    EXPECT_EQ(shown("Status", rt::Variant(2), false), "Closed");
    EXPECT_EQ(shown("Region", rt::Variant(QStringLiteral("N"))), "North");
    EXPECT_EQ(shown("Region", rt::Variant(QStringLiteral("N")), false), "N");
    EXPECT_EQ(shown("Status", rt::Variant::null()), "");
    // Duplicate names keep the first code.
    EXPECT_EQ(stored("Status", "Open"), "String:1");

    // Captions of constants.
    auto constant = [&](const char* name, const rt::Variant& v) {
        return app->toString(std::static_pointer_cast<OP_Expression>(OP_Constant::create(v, name ? field(name) : nullptr)));
    };
    EXPECT_EQ(constant("Status", rt::Variant(1)), "Open");
    EXPECT_EQ(constant("Amount", rt::Variant(3.0)), "3.00");
    EXPECT_EQ(constant("Nick", rt::Variant(QStringLiteral("Ann"))), "Ann");
    EXPECT_EQ(constant(nullptr, rt::Variant(QStringLiteral("Ann"))), "\"Ann\"");
    EXPECT_EQ(app->toString(std::static_pointer_cast<OP_Expression>(OP_Variable::create("Nick"))), "");
}

// Whole-number codes are read from an index made when the table loads: the answers are those of the
// cached table itself, for codes close together and far apart, for every kind of value.
TEST_F(ConvertTest, WholeNumberCodesShowTheNamesOfTheCachedTable)
{
    // Codes kept as texts, so that "08" stays apart from 8.
    work->Execute("CREATE TABLE WideCodes (Wide TEXT(10), Wide_Name TEXT(50))");
    work->Execute("INSERT INTO WideCodes VALUES (1, 'One'), (1000000, 'Million'), (-5, 'Minus five'), (2, 'Two'), "
                  "(2, 'Deux'), (7, ''), ('08', 'Eight with a nought')");
    addField("Wide", 4)->setCodeTable(rt::Variant(QStringLiteral("WideCodes")));
    app->LoadCodeTables();
    db->queries.clear();
    struct Case {
        const char* field;
        rt::Variant value;
        const char* text;
    } cases[] = {
        {"Status", rt::Variant(1), "Open"},
        {"Status", rt::Variant(std::int16_t(3)), "Open"},
        {"Status", rt::Variant(2.0), "Closed"},
        {"Status", rt::Variant(QStringLiteral("2")), "Closed"},
        {"Status", rt::Variant(4), "4**"},
        {"Wide", rt::Variant(1000000), "Million"},
        {"Wide", rt::Variant(-5), "Minus five"},
        {"Wide", rt::Variant(2), "Two"},                                  // the first name of a code
        {"Wide", rt::Variant(7), "7"},                                  // held without a name: the code, not unknown
        {"Wide", rt::Variant(8), "8**"},                                // "08" is not the code 8
        {"Wide", rt::Variant(QStringLiteral("08")), "Eight with a nought"},
        {"Wide", rt::Variant(3), "3**"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.field, c.value), QLatin1String(c.text)) << c.field << " " << c.value.toString().toStdString();
    EXPECT_TRUE(db->queries.isEmpty()) << "no table loaded again within 15 seconds";

    // The cache's entry replaced from outside is what counts, not the index made from the old one.
    auto names = rt::Collection::create();
    names->Add(rt::Variant(QStringLiteral("Shut")), QStringLiteral("1"));
    app->CodesToNames()->Remove(rt::Variant(QStringLiteral("Status")));
    app->CodesToNames()->Add(rt::Variant(rt::ObjectPtr(names)), QStringLiteral("Status"));
    EXPECT_EQ(shown("Status", rt::Variant(1)), "Shut");
    names->Add(rt::Variant(QStringLiteral("Again")), QStringLiteral("3"));
    EXPECT_EQ(shown("Status", rt::Variant(3)), "Again");
    // Dropped and loaded again, the table's own names are back.
    app->DropCodeTable("Status");
    EXPECT_EQ(shown("Status", rt::Variant(1)), "Open");
}

TEST_F(ConvertTest, AMissingCodeReloadsItsTableAtMostEvery15Seconds)
{
    app->LoadCodeTables();
    db->queries.clear();
    work->Execute("INSERT INTO StatusCodes VALUES (9, 'Lost')");
    const double second = 1.0 / 86400.0;
    const double loaded = host.clock->current.serial;

    host.clock->current.serial = loaded + 5 * second;
    EXPECT_EQ(shown("Status", rt::Variant(9)), "9**");
    EXPECT_TRUE(db->queries.isEmpty());

    host.clock->current.serial = loaded + 20 * second;
    EXPECT_EQ(shown("Status", rt::Variant(9)), "Lost");
    EXPECT_EQ(db->queries.size(), 1);
    // Still missing after a reload: no second reload within 15 seconds.
    EXPECT_EQ(shown("Status", rt::Variant(8)), "8**");
    EXPECT_EQ(db->queries.size(), 1);

    // A pattern typed for the companion field is kept as typed.
    host.clock->current.serial = loaded + 60 * second;
    EXPECT_EQ(shown("Region", rt::Variant(QStringLiteral("No*"))), "No*");

    // "cmdRefreshEntity" with the field's name drops its table; the next lookup loads it.
    app->Execute("cmdRefreshEntity", "Status");
    EXPECT_FALSE(app->CodesToNames()->Exists("Status"));
    db->queries.clear();
    EXPECT_EQ(shown("Status", rt::Variant(1)), "Open");
    EXPECT_EQ(db->queries.size(), 1);

    // A table that cannot be read keeps the cache it had; a field without a table shows "**".
    db->failOpenWith = 3078;
    host.clock->current.serial += 60 * second;
    EXPECT_EQ(shown("Status", rt::Variant(5)), "5**");
    EXPECT_EQ(shown("Status", rt::Variant(1)), "Open");
    app->DropCodeTable("Region");
    EXPECT_EQ(shown("Region", rt::Variant(QStringLiteral("N"))), "N**");
}

// What a code its table does not name shows ("code**") reads back as the code: typed back, pasted, or
// read from the clipboard, no stored code carries the marker. A name that itself ends in "**" stays a
// name, and a text taken as typed loses the marker too. A name typed into such a field reads back as
// its code, as in any coded field (the prompt of the fields duplicates are listed by).
TEST_F(ConvertTest, AnUnknownCodeShownReadsBackAsTheCode)
{
    work->Execute("INSERT INTO Regions VALUES ('X', 'Star**')");
    work->Execute("CREATE TABLE Clerks (Clerk TEXT(20), Clerk_Name TEXT(50))");
    work->Execute("INSERT INTO Clerks VALUES ('ann', 'Ann Archer')");
    auto clerk = addField("Clerk", 10);
    clerk->setFreeForm(true);
    clerk->setCodeTable(rt::Variant(QStringLiteral("Clerks")));
    app->LoadCodeTables();
    struct Case {
        const char* field;
        rt::Variant value;
        const char* text;    // as shown
        const char* stored;  // the shown text read back
    } cases[] = {
        {"Status", rt::Variant(9), "9**", "Double:9"},
        {"Status", rt::Variant(2), "Closed", "String:2"},
        {"Region", rt::Variant(QStringLiteral("W")), "W**", "String:W"},
        {"Region", rt::Variant(QStringLiteral("X")), "Star**", "String:X"},
        {"Clerk", rt::Variant(QStringLiteral("root")), "root**", "String:root"},
        // A name of a field whose text is taken as typed reads back as its code all the same.
        {"Clerk", rt::Variant(QStringLiteral("ann")), "Ann Archer", "String:ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.field, c.value), QLatin1String(c.text));
        EXPECT_EQ(stored(c.field, QLatin1String(c.text)), QLatin1String(c.stored));
    }
    // Typed with blanks around it, the marker goes as well; a name so typed is still a name, and a
    // text that is no name stays as typed.
    EXPECT_EQ(stored("Region", "  W**  "), "String:W");
    EXPECT_EQ(stored("Clerk", " root** "), "String:root");
    EXPECT_EQ(stored("Clerk", " Ann Archer "), "String:ann");
    EXPECT_EQ(stored("Clerk", " Bob "), "String: Bob ");
    // A text that is only the marker, or holds it inside, is no shown code.
    EXPECT_EQ(stored("Region", "**"), "String:**");
    EXPECT_EQ(stored("Region", "a**b"), "String:a**b");
    // A number code read back is still checked as a number.
    EXPECT_EQ(stored("Status", "Lost**"), "error 17655: Unknown value for field Status");
}

}  // namespace
