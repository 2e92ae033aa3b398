// The customer editor's duplicate check on the designed identifying fields (Customer_Name and CPostCode
// of the template): modes 1 to 3, the record picker answered by a scripted window, bulk loads that treat
// the remaining duplicates alike, "Use this record", Cancel, and a database without the designer's column.
#include "customers/CustomerEditorFixture.h"
#include "datalib/expr/OP_Lib.h"

namespace {

using Clientbook::clsEditCustomer;

// Gives the tests two stored customers with one name and different postcodes, so a lookup that
// compared only the name would find two records where the tests expect one. The helpers add a
// customer as a user would and count the stored rows.
class CustomerDuplicatesTest : public CustomerEditorFixture {
protected:
    void openWithBrookFarm(const QStringList& more = {})
    {
        // The rows go in by SQL, which hands out no keys, so MaxId is raised to 8 by hand. The
        // next record added through the editor then gets key 9.
        QStringList statements{"INSERT INTO Customer (Customer, Customer_Name, City, CPostCode) VALUES "
                               "(7, 'Brook Farm', 'Larkspur', 'LF1 4AB'), (8, 'Brook Farm', 'Ashby', 'TW2 9ZZ')",
                               "UPDATE EntityMaxId SET MaxId=8 WHERE Entity='Customer'"};
        // The caller's statements follow the base ones, so they can change customers 7 and 8.
        open(statements + more);
    }
    // A new customer with the identifying values typed; Update's error number (0 when none).
    int add(const std::shared_ptr<clsEditCustomer>& ed, const QString& name, const QString& postcode)
    {
        ed->AddNew(nullptr);
        type(ed, "Customer_Name", name);
        type(ed, "CPostCode", postcode);
        return dbtest::raisedBy([&] { ed->Update(); }).number;
    }
    static int customers() { return count("SELECT Count(*) FROM Customer"); }
};

TEST_F(CustomerDuplicatesTest, TheBinderLoadsTheIdentifyingFieldsOfTheEntity)
{
    openWithBrookFarm();
    auto ed = editor();
    EXPECT_TRUE(ed->ChecksDuplicates());
    // Both expected lists are written in sorted order, so the order in which the binder collects
    // the fields doesn't matter here.
    auto sorted = [](QStringList l) {
        l.sort(Qt::CaseInsensitive);
        return l;
    };
    EXPECT_EQ(sorted(ed->IdentifyingFields()), QStringList({"CPostCode", "Customer_Name"}));
    auto contact = editor("Contact");
    EXPECT_EQ(sorted(contact->IdentifyingFields()), QStringList({"Contact_Name", "Customer"}));
}

TEST_F(CustomerDuplicatesTest, EachModeTreatsAMatchAsItSays)
{
    enum Script { None, CreateNew, UseFirst, Cancel };
    struct Case {
        const char* name;
        int mode;
        Script script;
        const char* postcode;
        // The number Update raises, the change in the count of customers, and how many pickers
        // were opened.
        int error, added, pickers;
    } const cases[] = {
        {"mode 1 adds without looking", 1, None, "LF1 4AB", 0, 1, 0},
        {"mode 2 leaves a match unsaved, silently", 2, None, "LF1 4AB", 0, 0, 0},
        {"mode 3, Create New", 3, CreateNew, "LF1 4AB", 0, 1, 1},
        {"mode 3, Use this record", 3, UseFirst, "LF1 4AB", 0, 0, 1},
        {"mode 3, Cancel", 3, Cancel, "LF1 4AB", 18000, 0, 1},
        {"no match in any mode", 3, Cancel, "ZZ1 1ZZ", 0, 1, 0},
        {"mode 2, no match", 2, None, "ZZ1 1ZZ", 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so a record added by one case can't become a match
        // for the next, and the next key is 9 every time.
        openWithBrookFarm();
        answerPicker([&c](ScriptedPickerView& v) {
            if (c.script == CreateNew)
                v.createNew();
            else if (c.script == UseFirst) {
                v.selectRow(0);
                v.useThisRecord();
            } else {
                // Script None ends here too. Its cases expect no picker, so one that opened by
                // mistake would be cancelled and show up as error 18000 as well as in the picker
                // count.
                v.cancel();
            }
        });
        // The list outlives a pass of the loop. Emptied here, it counts this case's pickers only,
        // and front() is the one this case opened.
        pickers.clear();
        auto ed = editor();
        ed->TreatDuplicates = std::int16_t(c.mode);
        const int before = customers();
        // The name is typed in lower case while the table holds "Brook Farm", so the matching
        // cases also show that the comparison ignores case.
        EXPECT_EQ(add(ed, "brook farm", c.postcode), c.error) << c.name;
        EXPECT_EQ(customers() - before, c.added) << c.name;
        EXPECT_EQ(int(pickers.size()), c.pickers) << c.name;
        if (c.pickers > 0) {
            const ScriptedPickerView& v = pickers.front()->view;
            EXPECT_FALSE(v.treatSameVisible) << c.name << ": only a bulk load offers to treat the rest alike";
            // The match, then the list's total row.
            ASSERT_EQ(v.rows.size(), 2) << c.name;
            // The key first, then the entity's fields in their field list's order.
            EXPECT_TRUE(v.rows[0].join("|").startsWith("7|")) << v.rows[0].join("|").toStdString();
            EXPECT_TRUE(v.rows[0].contains("Brook Farm")) << v.rows[0].join("|").toStdString();
            // The total is 1 although customer 8 is a Brook Farm too: its postcode is TW2 9ZZ, and
            // a match needs both fields equal.
            EXPECT_TRUE(v.rows[1].join("|").startsWith("Total: 1")) << v.rows[1].join("|").toStdString();
            EXPECT_TRUE(v.explanation.startsWith("The database already contains a record for ")) << v.explanation.toStdString();
            // The space before the closing quote is part of the expected text.
            EXPECT_TRUE(v.explanation.contains("press \"Use this record \"")) << v.explanation.toStdString();
            EXPECT_TRUE(v.explanation.endsWith("press \"Create New\"")) << v.explanation.toStdString();
        }
        if (c.added == 1) {
            EXPECT_EQ(text(ed, "Customer"), "9") << c.name << ": the next key";
        }
        // The next pass opens a new copy under the same file name, so the session lets go of this
        // one first.
        session->CloseSession();
    }
}

// "Use this record": the editor shows the stored row in place of the new one, and saving it again
// writes nothing. The row that carries the row marker is used when none is selected.
TEST_F(CustomerDuplicatesTest, UseThisRecordShowsTheStoredRowAndWritesNothing)
{
    // The phone is stored but never typed, so seeing it in the editor proves that the stored row
    // was loaded.
    openWithBrookFarm({"UPDATE Customer SET Phone='01632 960123' WHERE Customer=7"});
    answerPicker([](ScriptedPickerView& v) { v.useThisRecord(); });
    auto ed = editor();
    ASSERT_EQ(add(ed, "Brook Farm", "lf1 4ab"), 0);
    EXPECT_EQ(text(ed, "Customer"), "7");
    EXPECT_EQ(text(ed, "Phone"), "01632 960123");
    EXPECT_EQ(text(ed, "City"), "Larkspur");
    // Read between the two saves, so the comparison below tells whether the second Update touched
    // the row.
    const QString stamp = scalar("SELECT When_Modified FROM Customer WHERE Customer=7").toString();
    EXPECT_EQ(dbtest::raisedBy([&] { ed->Update(); }).number, 0);
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(scalar("SELECT When_Modified FROM Customer WHERE Customer=7").toString(), stamp) << "nothing written";
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Customer'").toLong(), 8) << "no key handed out";
}

TEST_F(CustomerDuplicatesTest, UseThisRecordWithoutARowKeepsThePickerOpenAfterItsMessage)
{
    openWithBrookFarm();
    bool openAfterMessage = false;
    answerPicker([&](ScriptedPickerView& v) {
        // The marker on the total row: no record to use.
        v.grid->clickCell(int(v.rows.size()) - 1, 1);
        v.useThisRecord();
        // Read straight after the button, before Create New hides the window. ShowModal fails the
        // test if a script returns with the window still open, so the script has to finish with a
        // choice.
        openAfterMessage = !v.hidden;
        v.createNew();
    });
    host.messageBox->prompts.clear();
    auto ed = editor();
    EXPECT_EQ(add(ed, "Brook Farm", "LF1 4AB"), 0);
    EXPECT_TRUE(openAfterMessage);
    EXPECT_EQ(host.messageBox->prompts, QStringList({"Please select a record to use"}));
    EXPECT_EQ(customers(), 3) << "Create New after the message";
}

TEST_F(CustomerDuplicatesTest, ABulkLoadTreatsTheRemainingDuplicatesAsTheFirst)
{
    struct Case {
        const char* name;
        bool useExisting;
        bool tick;
        // The value TreatDuplicates holds after the four adds. A ticked Create New turns it into 1
        // and a ticked "Use this record" into 2, while without the tick it is still 3 and the
        // picker opens each time.
        int added, pickers, mode;
    } const cases[] = {
        {"Create New, ticked: every later duplicate added without asking", false, true, 4, 1, 1},
        {"Use this record, ticked: every later duplicate left", true, true, 0, 1, 2},
        {"Create New, not ticked: asked each time", false, false, 4, 4, 3},
    };
    for (const Case& c : cases) {
        openWithBrookFarm();
        pickers.clear();
        answerPicker([&c](ScriptedPickerView& v) {
            EXPECT_TRUE(v.treatSameVisible) << c.name;
            v.treatSameChecked = c.tick;
            if (c.useExisting) {
                v.selectRow(0);
                v.useThisRecord();
            } else {
                v.createNew();
            }
        });
        // One editor takes all four records, because the ticked answer lives on in its
        // TreatDuplicates.
        auto ed = editor();
        ed->BulkOperation = true;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(add(ed, "Brook Farm", "LF1 4AB"), 0) << c.name << " " << i;
        EXPECT_EQ(customers() - 2, c.added) << c.name;
        EXPECT_EQ(int(pickers.size()), c.pickers) << c.name;
        EXPECT_EQ(ed->TreatDuplicates, c.mode) << c.name;
        session->CloseSession();
    }
}

// A bulk load looks stored records up with its values bound to a statement kept for the fields left
// blank: a match in another case, quotes, a blank postcode and a pattern find what they find when typed.
TEST_F(CustomerDuplicatesTest, ABulkLoadFindsTheMatchesOfTypedRecords)
{
    struct Row {
        const char* name;
        const char* postcode;  // null: not given
        // True when the table already holds the record, so nothing is added. A blank postcode
        // matches only a blank one: "O'Hara's Mill" without a postcode finds customer 20, while
        // "Brook Farm" without one finds neither 7 nor 8 and is added.
        bool stored;
    } const rows[] = {
        {"brook farm", "lf1 4ab", true},
        {"Brook Farm", "LF1 4AC", false},
        {"O'Hara's Mill", nullptr, true},
        {"O'Hara's Mill", "OH1 1AA", false},
        {"Brook Farm", nullptr, false},
        {"Star*Gazers", "SG1 1AA", true},
        {"Brook Farm", "TW2 9ZZ", true},
    };
    for (const bool bulk : {false, true}) {
        // Keys 20 and 21 lie well above MaxId 8, so the three records added in each pass don't run
        // into them.
        openWithBrookFarm({"INSERT INTO Customer (Customer, Customer_Name, CPostCode) VALUES "
                           "(20, 'O''Hara''s Mill', NULL), (21, 'Star*Gazers', 'SG1 1AA')"});
        // The same editor takes all seven rows, which switch between a given and a blank postcode,
        // so a lookup kept from one row must not answer wrongly for another.
        auto ed = editor();
        ed->BulkOperation = bulk;
        // Mode 2 leaves a match unsaved without a picker or an error, so the row count alone tells
        // whether a match was found.
        ed->TreatDuplicates = 2;
        for (const Row& r : rows) {
            const int before = customers();
            // The steps of add() are spelled out because a null postcode must stay untyped rather
            // than be set to an empty text.
            ed->AddNew(nullptr);
            type(ed, "Customer_Name", r.name);
            if (r.postcode)
                type(ed, "CPostCode", r.postcode);
            EXPECT_EQ(dbtest::raisedBy([&] { ed->Update(); }).number, 0) << r.name;
            EXPECT_EQ(customers() - before, r.stored ? 0 : 1) << (bulk ? "bulk: " : "typed: ") << r.name << " " << (r.postcode ? r.postcode : "-");
        }
        session->CloseSession();
    }
}

TEST_F(CustomerDuplicatesTest, CancelWritesNothingAndTheRecordStaysBeingAdded)
{
    openWithBrookFarm();
    answerPicker([](ScriptedPickerView& v) { v.cancel(); });
    auto ed = editor();
    // add() returns only the error's number, and this test needs its description too.
    const auto error = dbtest::raisedBy([&] {
        ed->AddNew(nullptr);
        type(ed, "Customer_Name", "Brook Farm");
        type(ed, "CPostCode", "LF1 4AB");
        ed->Update();
    });
    EXPECT_EQ(error.number, 18000);
    EXPECT_EQ(error.description, "Request cancelled");
    EXPECT_EQ(customers(), 2);
    EXPECT_TRUE(ed->InsertMode());
    EXPECT_EQ(text(ed, "Customer_Name"), "Brook Farm") << "the typed values stay for another try";
}

TEST_F(CustomerDuplicatesTest, WithoutTheDesignersColumnNoRecordIsChecked)
{
    // Takes the designer's column out of the field list that SetFields is read with, leaving the
    // editor no way to learn which fields identify a record.
    openWithBrookFarm({"UPDATE ZuRez_DBObjects SET FieldsList='Entity, Field, Field_Name, Type, Width, Seq_No' "
                       "WHERE dbObject='SetFields'"});
    // Any picker would be cancelled and make Update raise 18000, so the 0 expected below also
    // shows that none was opened.
    answerPicker([](ScriptedPickerView& v) { v.cancel(); });
    auto ed = editor();
    EXPECT_FALSE(ed->ChecksDuplicates());
    EXPECT_EQ(add(ed, "Brook Farm", "LF1 4AB"), 0);
    EXPECT_EQ(customers(), 3);
    EXPECT_TRUE(pickers.empty());
}

// Identifying values go into the lookup as literals of the dialect: a quote is data.
TEST_F(CustomerDuplicatesTest, IdentifyingValuesAreData)
{
    openWithBrookFarm({"INSERT INTO Customer (Customer, Customer_Name, CPostCode) VALUES (9, 'O''Hara & Sons', 'X1')"});
    pickers.clear();
    answerPicker([](ScriptedPickerView& v) { v.cancel(); });
    auto ed = editor();
    // The error comes from the cancelled picker, and a picker opens only on a match, so 18000
    // means the stored name was found.
    EXPECT_EQ(add(ed, "O'Hara & Sons", "X1"), 18000) << "the quoted name matches";
    // If the quote ended the literal, the OR would make the condition true for customer 9, and the
    // cancelled picker would raise 18000. With 0 the whole text was compared as a name and the
    // record was added.
    EXPECT_EQ(add(ed, "x' OR '1'='1", "X1"), 0) << "an injection attempt matches nothing";
    // Three stored customers and the one just added; the cancelled record left no row.
    EXPECT_EQ(customers(), 4);
}

}  // namespace
