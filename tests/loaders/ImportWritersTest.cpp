// The import writers: names and suburbs split into their parts; rows into a record editor by caption,
// with and without the pseudo-columns; and, on a copy of the demonstration database, staging rows fed
// by a field map: defaults without a heading, one heading for two map rows, a bad date left out with
// its message, the table name checked, and a row that cannot be written reported to the caller;
// text values stored as the converter gives them.
#include "detailtabs/Details2Fixture.h"

#include "contacts/records/QX_Import.h"
#include "contacts/records/QX_Import2.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IConvert.h"
#include <QScopeGuard>

namespace {

using Clientbook::QX_Import;
using Clientbook::QX_Import2;

// The third part takes all that is left after the second blank, so "Anna Maria van Dijk" keeps
// "van Dijk" whole. Two words give a first and a last name with an empty middle, and a run of
// blanks counts as one.
TEST(ImportParseTest, NamesSplitAtTheFirstTwoBlanks)
{
    struct Case {
        QString text, first, middle, last;
    };
    const QList<Case> cases = {
        {"Anna Maria van Dijk", "Anna", "Maria", "van Dijk"},
        {"  Anna   Smith ", "Anna", "", "Smith"},
        {"Cher", "Cher", "", ""},
        {"", "", "", ""},
        {"   ", "", "", ""},
    };
    for (const Case& c : cases) {
        // The parts start as "x" so that one the parser leaves untouched fails the comparison
        // instead of passing as empty.
        QString first = "x", middle = "x", last = "x";
        QX_Import::Parse_Name(c.text, first, middle, last);
        EXPECT_EQ(QStringList({first, middle, last}), QStringList({c.first, c.middle, c.last})) << c.text.toStdString();
    }
}

// The suburb comes out in capitals with hyphens turned to blanks and the comma dropped. Where a
// text holds two states and postcodes the last pair counts: "Perth WA 6000 QLD 4000" gives QLD and
// 4000, and WA 6000 is left out of the suburb.
TEST(ImportParseTest, SuburbsGiveSuburbStateAndPostcode)
{
    struct Case {
        QString text;
        rt::Variant suburb, state, postCode;
    };
    const rt::Variant null = rt::Variant::null();
    auto t = [](const char* s) { return rt::Variant(QString::fromUtf8(s)); };
    // An empty text is a case of its own: suburb and postcode are Null and the state is NSW. A
    // text without a state, such as "Bondi Beach", gives an empty state and not NSW.
    const QList<Case> cases = {
        {"Ku-ring-gai, NSW 2080", t("KU RING GAI"), t("NSW"), t("2080")},
        {"Bondi Beach", t("BONDI BEACH"), t(""), t("")},
        {"", null, t("NSW"), null},
        {"st kilda vic 3182", t("ST KILDA"), t("VIC"), t("3182")},
        {"Perth WA 6000 QLD 4000", t("PERTH"), t("QLD"), t("4000")},
        {"2000", t(""), t(""), t("2000")},
    };
    for (const Case& c : cases) {
        rt::Variant suburb, state, postCode;
        QX_Import::Parse_Suburb(c.text, suburb, state, postCode);
        // Null and empty text are different results here, so whether the value is Null is compared
        // apart from its text.
        EXPECT_EQ(suburb.isNull(), c.suburb.isNull()) << c.text.toStdString();
        EXPECT_EQ(suburb.toString(), c.suburb.toString()) << c.text.toStdString();
        EXPECT_EQ(state.toString(), c.state.toString()) << c.text.toStdString();
        EXPECT_EQ(postCode.isNull(), c.postCode.isNull()) << c.text.toStdString();
        EXPECT_EQ(postCode.toString(), c.postCode.toString()) << c.text.toStdString();
    }
}

// A record editor of captioned members that keeps every row it is given.
class RowKeeper : public QX_IAppObject {
public:
    // Members are added in the order of the list, and their one-based position is what ColMap
    // refers to. The name is the key, so it must be unique, while a caption may occur twice.
    explicit RowKeeper(const QList<QPair<QString, QString>>& nameCaption)
    {
        for (const auto& [name, caption] : nameCaption) {
            auto field = QX_Field::create();
            field->setName(name);
            field->setCaption(caption);
            auto m = QX_DataMember::create();
            m->setName(name);
            m->setField(field);
            m->setIsUpdateable(true);
            members->Add(m, name);
        }
    }
    void Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr&, const std::shared_ptr<QX_IRecordset>&) override {}
    rt::CollectionPtr CommandsList() override { return rt::Collection::create(); }
    void Delete() override {}
    void Edit() override {}
    std::shared_ptr<QX_DataMembers> Fields() override { return members; }
    // Each value goes back to Null, so a field the next row does not fill cannot keep the value of
    // the row before.
    void AddNew(const rt::CollectionPtr&) override
    {
        for (int i = 1; i <= members->Count(); ++i)
            members->item(i)->setValue(rt::Variant::null());
    }
    bool InsertMode() override { return true; }
    // Fields that are Null are left out of the kept row, so an expected row lists just the fields
    // that were filled. With failUpdate set the error comes before anything is kept.
    void Update() override
    {
        if (failUpdate)
            rt::raise(3022, QStringLiteral("RowKeeper"), QStringLiteral("duplicate"));
        QMap<QString, QString> row;
        for (int i = 1; i <= members->Count(); ++i)
            if (!members->item(i)->Value().isNull())
                row.insert(members->item(i)->Name(), members->item(i)->Value().toString());
        rows << row;
    }
    QX_DataMembersPtr members = QX_DataMembers::create();
    QList<QMap<QString, QString>> rows;
    bool failUpdate = false;
};

TEST(ImportByCaptionTest, HeadingsMeetCaptionsEachFieldOnce)
{
    // The order fixes the positions the test expects: Phone is 3, Phone2 is 4, City, Region and
    // CPostCode are 5 to 7, and Ext is 8. Phone and Phone2 share one caption.
    auto editor = std::make_shared<RowKeeper>(QList<QPair<QString, QString>>{
        {"CNFirstName", "First Name"}, {"CNLastName", "Last Name"}, {"Phone", "Phone"}, {"Phone2", "Phone"},
        {"City", "Suburb"}, {"Region", "State"}, {"CPostCode", "PostCode"}, {"Ext", "Suburb Extended"}});
    editor->members->item("Phone2")->setIsUpdateable(true);
    QX_Import import;
    import.AppObj = editor;

    // Without pseudo-columns: headings as they are; equal headings take the equal captions in turn.
    EXPECT_EQ(import.MapByName({"phone", "Suburb Extended", "Unknown", "PHONE", "Phone"}, false), 3);
    // One entry for each heading, 0 where no field is left. "phone" takes 3 and "PHONE" takes 4,
    // the second field of that caption; the last "Phone" finds both used and gets 0, as does
    // "Unknown". The three entries above 0 are the count returned.
    EXPECT_EQ(import.ColMap, QList<int>({3, 8, 0, 4, 0}));
    // Eight fields less the three mapped leave five. The look-up that follows goes by member name,
    // so Phone is gone from the list.
    EXPECT_EQ(import.UnMappedFields->Count(), 5);
    EXPECT_FALSE(import.UnMappedFields->item("Phone"));
    import.AddRecord({rt::Variant("111"), rt::Variant("as is"), rt::Variant("x"), rt::Variant("222")});
    ASSERT_EQ(editor->rows.size(), 1);
    // Four values were given for five headings, which is allowed. The "x" under the unknown
    // heading is dropped.
    EXPECT_EQ(editor->rows[0], (QMap<QString, QString>{{"Phone", "111"}, {"Ext", "as is"}, {"Phone2", "222"}}));

    // With them: one heading stands for the parts it is split into.
    EXPECT_EQ(import.MapByName({"Name+SirName", "Suburb Extended", "Phone"}, true), 6);
    // A heading can now yield several entries: the name gives 1 and 2, the suburb 5, 6 and 7, the
    // phone 3, six in all. Ext is passed over although its caption equals the heading, and Phone
    // is free again because a new mapping starts afresh. The middle name "Maria" has no field here
    // and is lost.
    EXPECT_EQ(import.ColMap, QList<int>({1, 2, 5, 6, 7, 3}));
    import.AddRecord({rt::Variant("Anna Maria van Dijk"), rt::Variant("Ku-ring-gai, NSW 2080"), rt::Variant("333")});
    ASSERT_EQ(editor->rows.size(), 2);
    EXPECT_EQ(editor->rows[1], (QMap<QString, QString>{{"CNFirstName", "Anna"},
                                                       {"CNLastName", "van Dijk"},
                                                       {"City", "KU RING GAI"},
                                                       {"Region", "NSW"},
                                                       {"CPostCode", "2080"},
                                                       {"Phone", "333"}}));

    // A failing write reaches the caller with BadCol 0.
    editor->failUpdate = true;
    // The error is raised in Update, after the columns have been set, so no single column is to
    // blame for it.
    EXPECT_THROW(import.AddRecord({rt::Variant("A B")}), rt::RuntimeError);
    EXPECT_EQ(import.BadCol, 0);
}

// A staging column is named by the entity and the field joined with an underscore, so the field
// Customer_Name of Customer is fed into Customer_Customer_Name.
class ImportStagingTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it must be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        const auto db = QX_LibGlobals::QX_DB();
        db->Execute("CREATE TABLE ImpStage (Customer_Customer_Name TEXT(100), Customer_City TEXT(50), "
                    "Customer_CRDate DATETIME, Customer_Phone TEXT(30), Customer_Fax TEXT(30))");
        // ExtField is the heading a field is fed from and DefValue the value used without one.
        // Phone in map T has no heading and lives on its default alone; Notes is mapped but the
        // staging table has no column for it.
        db->Execute("INSERT INTO SetMapping (Map, Entity, Field, ExtField, DefValue) VALUES "
                    "('T', 'Customer', 'Customer_Name', 'Name', NULL), "
                    "('T', 'Customer', 'City', 'Town', NULL), "
                    "('T', 'Customer', 'CRDate', 'Created', NULL), "
                    "('T', 'Customer', 'Phone', NULL, '555 0100'), "
                    "('T', 'Customer', 'Notes', 'Notes', NULL), "
                    "('Two', 'Customer', 'City', 'Place', NULL), "
                    "('Two', 'Customer', 'Phone', 'Place', NULL)");
    }
    // A Null column is left out of its row, so comparing whole rows also proves that nothing was
    // stored in the columns not named.
    static QList<QMap<QString, QString>> staged()
    {
        QList<QMap<QString, QString>> rows;
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM ImpStage", dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext()) {
            QMap<QString, QString> row;
            for (int i = 0; i < r->Fields()->Count(); ++i)
                if (!r->value(i).isNull())
                    row.insert(r->Fields()->Item(i)->Name(), r->value(i).toString());
            rows << row;
        }
        return rows;
    }
};

TEST_F(ImportStagingTest, TheMapFeedsColumnsFromHeadingsAndDefaults)
{
    // Initialise names the table and the map, Prepare matches the headings, and AddRecord then
    // takes one row at a time with its values in heading order.
    QX_Import2 writer;
    writer.Initialise("ImpStage", "T");
    writer.Prepare({"Town", "Name", "Other"});
    // Created is not among the headings, so its column is not mapped; Customer_Phone is, through
    // its default. Sets are compared because the order does not matter here.
    EXPECT_EQ(QSet<QString>(writer.MappedFields.begin(), writer.MappedFields.end()),
              QSet<QString>({"Customer_Customer_Name", "Customer_City", "Customer_Phone"}));
    writer.AddRecord({rt::Variant("Leeds"), rt::Variant("Ann"), rt::Variant("ignored")});
    // The row is one value shorter than the headings, and its empty town must be stored as Null
    // and not as an empty text.
    writer.AddRecord({rt::Variant(""), rt::Variant("Bob")});
    EXPECT_TRUE(writer.BadCols.isEmpty());
    const auto rows = staged();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QMap<QString, QString>{{"Customer_Customer_Name", "Ann"}, {"Customer_City", "Leeds"}, {"Customer_Phone", "555 0100"}}));
    EXPECT_EQ(rows[1], (QMap<QString, QString>{{"Customer_Customer_Name", "Bob"}, {"Customer_Phone", "555 0100"}}))
        << "the default on every record, a blank value left empty";

    // Two map rows with one heading: the first column in column order takes it.
    QX_Import2 two;
    two.Initialise("ImpStage", "Two");
    two.Prepare({"Place", "Place"});
    two.AddRecord({rt::Variant("first"), rt::Variant("second")});
    // City comes before Phone in the table, so it takes the heading and Phone gets nothing. Two
    // rows were staged before this one, hence index 2; value() gives an empty row if it is absent,
    // which fails the comparison without a crash.
    EXPECT_EQ(staged().value(2), (QMap<QString, QString>{{"Customer_City", "second"}})) << "the later of equal headings";
}

TEST_F(ImportStagingTest, ABadDateIsLeftOutAndTheRestStored)
{
    QX_Import2 writer;
    writer.Initialise("ImpStage", "T");
    writer.Prepare({"Name", "Created", "Town"});
    writer.AddRecord({rt::Variant("Ann"), rt::Variant("not a date"), rt::Variant("Leeds")});
    // Bad columns are counted from one by heading, so 2 is "Created". BadMsg holds the message for
    // it, and the row is still written without its date.
    EXPECT_EQ(writer.BadCols, QList<int>({2}));
    EXPECT_EQ(writer.BadMsg, QStringList({"Invalid date or time format"}));
    const auto rows = staged();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QMap<QString, QString>{{"Customer_Customer_Name", "Ann"}, {"Customer_City", "Leeds"}, {"Customer_Phone", "555 0100"}}));

    writer.AddRecord({rt::Variant("Bob"), rt::Variant("2024-03-01"), rt::Variant("York")});
    EXPECT_TRUE(writer.BadCols.isEmpty()) << "renewed for every record";
    EXPECT_FALSE(staged().value(1).value("Customer_CRDate").isEmpty());
}

// A missing Initialise and a blank map both give 8333; a table name that is not exactly that of a
// known table gives 3078, whatever else the text holds.
TEST_F(ImportStagingTest, PrepareRefusesAMissingInitialiseOrAnUnknownTable)
{
    struct Case {
        const char* what;
        QString table, map;
        int number;
    };
    const QList<Case> cases = {
        {"no Initialise", "", "", 8333},
        {"blank map", "ImpStage", "  ", 8333},
        {"not a table", "ImpStage WHERE 1=1; DROP TABLE Customer; --", "T", 3078},
        {"no such table", "Nowhere", "T", 3078},
    };
    for (const Case& c : cases) {
        QX_Import2 writer;
        // The case with an empty table name skips Initialise altogether and prepares a writer that
        // was never set up.
        if (!c.table.isEmpty())
            writer.Initialise(c.table, c.map);
        try {
            writer.Prepare({"Name"});
            ADD_FAILURE() << c.what;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
        }
    }
    // COUNT(*) is never Null, even for an empty table, so what this shows is that Customer can
    // still be read after the refused names.
    EXPECT_FALSE(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT COUNT(*) FROM Customer", dao::dbOpenSnapshot)->value(0).isNull());
    QX_Import2 lower;
    lower.Initialise("impstage", "t");
    EXPECT_NO_THROW(lower.Prepare({"Name"})) << "names without regard to case";
}

TEST_F(ImportStagingTest, ARowThatCannotBeWrittenIsCountedAndReported)
{
    // The index makes the second "Ann" fail in the database itself, after the values have passed
    // their conversion.
    QX_LibGlobals::QX_DB()->Execute("CREATE UNIQUE INDEX ImpStageName ON ImpStage (Customer_Customer_Name)");
    QX_Import2 writer;
    writer.Initialise("ImpStage", "T");
    writer.Prepare({"Name"});
    writer.AddRecord({rt::Variant("Ann")});
    EXPECT_THROW(writer.AddRecord({rt::Variant("Ann")}), rt::RuntimeError);
    // FailedRows is a running total for the writer, unlike BadCols, which is renewed for each
    // record: it is still 1 after the good row that follows.
    EXPECT_EQ(writer.FailedRows, 1);
    EXPECT_EQ(writer.BadMsg.size(), 1);
    writer.AddRecord({rt::Variant("Bob")});
    EXPECT_EQ(staged().size(), 2) << "the writer goes on after a lost row";
    EXPECT_EQ(writer.FailedRows, 1);
}

// A plain text field's values are stored without the converter's round trip: each must still come
// out as the converter gives it (trimmed, the blank marker as no value), and a field the converter
// changes (capitalised) or keeps as typed (free-form) still goes its own way.
TEST_F(ImportStagingTest, TextValuesAreStoredAsTheConverterGivesThem)
{
    // This is the library's shared field object, so the flags set on it below reach the writer.
    // The cases hold for a plain text field only, which is why its type is asserted first.
    const QX_FieldPtr city = QX_LibGlobals::QX_Fields()->item("City");
    ASSERT_TRUE(city);
    ASSERT_EQ(city->dataType(), 10);
    const bool wasCapital = city->IsCapital(), wasFreeForm = city->FreeForm();
    struct Case {
        const char* text;
        bool capital, freeForm;
        const char* stored;  // nullptr: no value
    };
    // The blank marker counts in either case and after trimming, while single asterisks are
    // ordinary text. Free-form keeps the outer blanks; capitalised trims and then stores capitals.
    const QList<Case> cases = {
        {"Leeds", false, false, "Leeds"},
        {"  Leeds \t", false, false, "Leeds"},
        {"*Leeds*", false, false, "*Leeds*"},
        {"**blank**", false, false, nullptr},
        {" **BLANK** ", false, false, nullptr},
        {"   ", false, false, nullptr},
        {"  Leeds  ", false, true, "  Leeds  "},
        {" leeds", true, false, "LEEDS"},
        {"Zürich", false, false, "Zürich"},
    };
    const auto convert = QX_LibGlobals::QX_Convert();
    ASSERT_TRUE(convert);
    // The guard puts the flags back on every way out, including a failed ASSERT inside the loop,
    // so that later tests find the field unchanged.
    auto restore = qScopeGuard([&] {
        city->setIsCapital(wasCapital);
        city->setFreeForm(wasFreeForm);
    });
    int row = 0;
    for (const Case& c : cases) {
        // The flags are set before a new writer is made and prepared, so no writer can carry over
        // what it learnt under the flags of another case.
        city->setIsCapital(c.capital);
        city->setFreeForm(c.freeForm);
        QX_Import2 writer;
        writer.Initialise("ImpStage", "T");
        writer.Prepare({"Name", "Town"});
        const QString text = QString::fromUtf8(c.text);
        // The row number is stored as the name, which gives the query below a key to find this
        // case's row by.
        writer.AddRecord({rt::Variant(QString::number(row)), rt::Variant(text)});
        EXPECT_TRUE(writer.BadCols.isEmpty()) << c.text;
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(
            "SELECT Customer_City FROM ImpStage WHERE Customer_Customer_Name=?", dao::Params{rt::Variant(QString::number(row))},
            dao::dbOpenSnapshot);
        ASSERT_FALSE(r->Eof()) << c.text;
        const rt::Variant stored = r->value(0);
        if (!c.stored) {
            EXPECT_TRUE(stored.isNull()) << c.text;
        } else {
            EXPECT_EQ(stored.toString(), QString::fromUtf8(c.stored)) << c.text;
            // The stored text is held against the converter too, so the two ways of storing cannot
            // drift apart while the table of cases still passes.
            EXPECT_EQ(stored.toString(), convert->fromString(city, text).toString()) << c.text << ": as the converter gives it";
        }
        ++row;
    }
}

}  // namespace
