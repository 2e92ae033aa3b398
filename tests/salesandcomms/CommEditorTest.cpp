// The communication editor: the next occurrence of a recurring to-do item, the defaults of a new item,
// and the row styles.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsObjGeneral.h"
#include "platform/runtime/Collection.h"

using Clientbook::clsEditComm;

namespace {

// One row of the table below: a recurrence code, the date it starts from and the date it should
// give. Both dates are serial numbers, so day and time travel in one double and a single
// comparison covers both.
struct RecurrenceCase {
    int code;
    double from;
    double expected;
};

// Builds a serial date from calendar parts. Hour and minute default to zero, so at(2026, 3, 1) is
// midnight on 1 March; the parts not set here keep the defaults of Parts.
double at(int y, int m, int d, int h = 0, int n = 0)
{
    dao::JetDate::Parts p;
    p.year = y;
    p.month = m;
    p.day = d;
    p.hour = h;
    p.minute = n;
    return dao::JetDate::toSerial(p);
}

}  // namespace

// Calls NextOccurrence directly, without the fixture, so no record or database takes part. A
// change to what a code means has to be matched here and in the editor tests below, which expect
// the same steps in stored rows.
TEST(CommRecurrence, EveryCodeMovesTheDateAndKeepsTheTime)
{
    // Codes 1, 2 and 3 add 1, 7 and 14 days; 4, 5 and 6 add 1, 3 and 6 months; 7 adds a year.
    // Where the target month is too short, its last day is taken: 30 November 2026 with code 5
    // would be 30 February 2027, so 28 February is expected. An unlisted code such as 9 or -1
    // gives the date back unmoved.
    const RecurrenceCase cases[] = {
        {1, at(2026, 3, 1, 10, 30), at(2026, 3, 2, 10, 30)},
        {2, at(2026, 3, 1, 10, 30), at(2026, 3, 8, 10, 30)},
        {3, at(2026, 3, 1, 10, 30), at(2026, 3, 15, 10, 30)},
        {4, at(2026, 3, 1, 10, 30), at(2026, 4, 1, 10, 30)},
        {5, at(2026, 3, 1, 10, 30), at(2026, 6, 1, 10, 30)},
        {6, at(2026, 3, 1, 10, 30), at(2026, 9, 1, 10, 30)},
        {7, at(2026, 3, 1, 10, 30), at(2027, 3, 1, 10, 30)},
        {9, at(2026, 3, 1, 10, 30), at(2026, 3, 1, 10, 30)},   // another code: the same date
        {-1, at(2026, 3, 1), at(2026, 3, 1)},
        {2, at(2026, 12, 28), at(2027, 1, 4)},                 // over the year's end
        {4, at(2026, 1, 31, 9, 0), at(2026, 2, 28, 9, 0)},     // the end of February
        {4, at(2024, 1, 31), at(2024, 2, 29)},                 // a leap year's
        {7, at(2024, 2, 29), at(2025, 2, 28)},
        {5, at(2026, 11, 30), at(2027, 2, 28)},
        {6, at(2026, 8, 31), at(2027, 2, 28)},
        {4, at(2026, 12, 15), at(2027, 1, 15)},
    };
    // Compares canonical text instead of the raw doubles, which also makes a failure readable.
    // EXPECT lets the remaining rows run after a mismatch, so the message has to name the code and
    // the start date.
    for (const RecurrenceCase& c : cases)
        EXPECT_EQ(dao::JetDate::toCanonical(clsEditComm::NextOccurrence(c.from, c.code)), dao::JetDate::toCanonical(c.expected))
            << "code " << c.code << " from " << dao::JetDate::toCanonical(c.from).toStdString();
}

// Gives the tests a database with customer 1 and a known key counter. The tests add their own
// items, bind an editor to one, change members as a user would, call Update and then read the
// tables with SQL, so that what was stored is checked apart from what the editor shows.
class CommEditorTest : public RecordEditorFixture {
protected:
    // A to-do item of customer 1 with a recurrence, dated 1 March.
    void addToDo(int key, const QString& status, const QString& recurrence)
    {
        // The recurrence goes in without quotes so that callers can pass a number or NULL; the
        // status is quoted by the statement. The key is written directly and the counter in
        // EntityMaxId is left alone, so keys chosen here must stay at or below 40 to keep clear of
        // the next one handed out, 41.
        run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Com_Type, Com_Status, Com_Date, SDate, "
                           "Recurrence, Subject, Staff) VALUES (%1, 1, 'Call', '%2', '2026-03-01 00:00:00', "
                           "'2026-03-01 00:00:00', %3, 'Ring about the order', 'anne')")
                .arg(key)
                .arg(status, recurrence));
    }
    // Binds an editor to the one item with this key, or to an empty record when no row has it,
    // which is how key 0 serves for a new item. The columns text is placed in the SELECT as it
    // stands. The editor comes back bound but not yet editing: the caller still has to call Edit
    // or AddNew.
    std::shared_ptr<clsEditComm> editorOn(int key, const QString& columns = QStringLiteral("*"))
    {
        auto ed = clsEditComm::create();
        bind(ed, recordSet(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Communication WHERE Communication=") +
                           QString::number(key)));
        return ed;
    }
    void SetUp() override
    {
        // The base class is set up before the database is opened. Setting the counter to 40 is
        // what makes 41 the key of the first item an editor adds, a number many tests here rely
        // on.
        RecordEditorFixture::SetUp();
        open(QStringList{QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (1, 'Hollow Oak Ltd')"),
                         QStringLiteral("UPDATE EntityMaxId SET MaxId=40 WHERE Entity='Communication'")} +
             extraStatements());
    }
    // Lets a derived fixture add statements to those the database is opened with. The call is made
    // from SetUp, not from a constructor, so the override is the one that runs.
    virtual QStringList extraStatements() const { return {}; }
};

// Follows the whole path of a completion: typing the status empties and locks the recurrence while
// the editor remembers it, and Update then writes the done item and adds the following one from
// the remembered code.
TEST_F(CommEditorTest, CompletingARecurringToDoWritesItDoneAndAddsTheNextOne)
{
    addToDo(7, QStringLiteral("TO DO"), QStringLiteral("2"));
    // Recording has to start before the edit, since the refresh command looked for further down is
    // sent while the editor works.
    const auto sent = recordCommands();
    auto ed = editorOn(7);
    ed->Edit();
    // While the item is still to do, its recurrence can be edited. The style is Reminder although
    // the type is Call, because the status TO DO is enough for it.
    EXPECT_TRUE(member(*ed, "Recurrence")->isUpdateable());
    EXPECT_EQ(member(*ed, "Subject")->Style(), QStringLiteral("Reminder"));
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    // Checked before Update, which shows that the recurrence is emptied as soon as the status is
    // typed and not first at saving. KeptRecurrence still holds the 2, the one place left from
    // which the next date can be worked out.
    EXPECT_TRUE(isNull(*ed, "Recurrence")) << "a finished item is stored without recurrence";
    EXPECT_FALSE(member(*ed, "Recurrence")->isUpdateable());
    EXPECT_EQ(ed->KeptRecurrence().toLong(), 2);
    ed->Update();

    EXPECT_EQ(scalar("SELECT Com_Status FROM Communication WHERE Communication=7").toString(), QStringLiteral("DONE"));
    EXPECT_TRUE(scalar("SELECT Recurrence FROM Communication WHERE Communication=7").isNull());
    // An assertion, not an expectation: the query after it takes the one row that is not item 7,
    // and its answer would mean nothing with no such row or several.
    ASSERT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
    const int next = scalar("SELECT Communication FROM Communication WHERE Communication<>7").toLong();
    EXPECT_EQ(next, 41) << "the key comes from EntityMaxId";
    // The counter must be written back as well as read; left at 40, it would offer key 41 a second
    // time.
    EXPECT_EQ(scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Communication'").toLong(), 41);
    const QString where = QStringLiteral(" FROM Communication WHERE Communication=41");
    EXPECT_EQ(scalar("SELECT Com_Status" + where).toString(), QStringLiteral("TO DO"));
    EXPECT_EQ(scalar("SELECT Recurrence" + where).toLong(), 2);
    // Code 2 is a week, so 1 March becomes 8 March.
    EXPECT_EQ(dateText(scalar("SELECT SDate" + where)), QStringLiteral("2026-03-08 00:00:00"));
    EXPECT_EQ(dateText(scalar("SELECT Com_Date" + where)), QStringLiteral("2026-03-01 00:00:00")) << "only SDate moves";
    EXPECT_EQ(scalar("SELECT Subject" + where).toString(), QStringLiteral("Ring about the order"));
    EXPECT_EQ(scalar("SELECT Customer" + where).toLong(), 1);
    EXPECT_TRUE(sent->sent.contains(QStringLiteral("cmdRefreshEntity [Communication]")));

    // The editor shows the completed item; saving it again adds nothing.
    EXPECT_EQ(text(*ed, "Communication"), QStringLiteral("7"));
    EXPECT_EQ(text(*ed, "Com_Status"), QStringLiteral("DONE"));
    // Typed without another Edit, so the editor must go on accepting changes after Update. The
    // status it holds is now DONE from the start, which is why this second save is no completion.
    type(*ed, "Subject", rt::Variant(QStringLiteral("Rang, order confirmed")));
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
    EXPECT_EQ(scalar("SELECT Subject FROM Communication WHERE Communication=7").toString(), QStringLiteral("Rang, order confirmed"));
}

// Every window that saves a communication saves it through this editor, with the columns its enquiry
// names: the details window holds the recurrence, the lists and the calendar's grid do not. Update
// Selected sets the status of the chosen items by one statement. Whichever saves a recurring to-do as
// done, it is stored without recurrence and followed by exactly one next to-do, dated by its rule (six
// months on from 1 March); a to-do without recurrence among those updated is followed by none.
TEST_F(CommEditorTest, ARecurringToDoSavedDoneRecursWhicheverWindowSavesIt)
{
    // The column lists are the point of the table: where Recurrence is missing, the editor cannot
    // learn from its record that the item recurs. The grid's list also lacks the customer and both
    // dates, yet the next item must have them.
    const struct {
        const char* path;
        const char* columns;  // those the window's enquiry gives the record; empty: Update Selected
        const char* context;
    } paths[] = {
        {"the details window", "Communication, Customer, Contact, Com_Type, Com_Status, Com_Date, SDate, Com_Time, Subject, "
                               "Com_Details, Staff, Salesperson, Recurrence, Com_Plan", "@()"},
        {"the communications list", "Communication, Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff", "@()"},
        {"the calendar's grid", "Communication, Com_Status, Com_Type, Subject, TimeSlot", "@(SDate=01/03/26)"},
        {"Customer Overview's communications", "Communication, Com_Date, Com_Time, Com_Type, Com_Status, Subject, Contact, Staff",
         "@(Customer=1)"},
        {"Update Selected of Status", "", ""},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        // The rows are cleared for each path but the counter is not, so the new item's key rises
        // from pass to pass: 41 after a start at 40, then 42. Hence the highest key used is read
        // first and the new item is found as the one above it; items 7 and 8 lie below.
        run("DELETE FROM Communication");
        addToDo(7, QStringLiteral("TO DO"), QStringLiteral("6"));
        addToDo(8, QStringLiteral("TO DO"), QStringLiteral("NULL"));
        const int before = scalar("SELECT MaxId FROM EntityMaxId WHERE Entity='Communication'").toLong();
        // Tests the first character: an empty string begins with its terminating zero, which
        // selects the bulk update.
        if (*p.columns) {
            auto ed = clsEditComm::create();
            bind(ed, recordSet(QStringLiteral("SELECT %1 FROM Communication WHERE Communication=7").arg(QLatin1String(p.columns))),
                 QStringLiteral("get (Communication Details (Subject)) %1").arg(QLatin1String(p.context)));
            ed->Edit();
            type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
            ed->Update();
        } else {
            // The OK is queued before the command runs, so that a box raised during it finds its
            // answer waiting. Both items are set to DONE by the command, but only item 7 has a
            // recurrence, so the count of one below also shows that item 8 brought nothing after
            // it.
            boxes().answers.enqueue(rt::vbOK);
            ASSERT_TRUE(exec(QStringLiteral("BulkUpdate"), QStringLiteral("Communication, (Communication=(7, 8)), (Com_Status=\"DONE\")")));
        }
        EXPECT_EQ(scalar("SELECT Com_Status FROM Communication WHERE Communication=7").toString(), QStringLiteral("DONE"));
        EXPECT_TRUE(scalar("SELECT Recurrence FROM Communication WHERE Communication=7").isNull()) << "done, without recurrence";
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Communication > %1").arg(before)), 1)
            << "exactly one next to-do";
        const QString next = QStringLiteral(" FROM Communication WHERE Communication > %1").arg(before);
        EXPECT_EQ(scalar("SELECT Com_Status" + next).toString(), QStringLiteral("TO DO"));
        EXPECT_EQ(scalar("SELECT Recurrence" + next).toLong(), 6);
        // Code 6 adds six months: 1 March gives 1 September.
        EXPECT_EQ(dateText(scalar("SELECT SDate" + next)), QStringLiteral("2026-09-01 00:00:00"));
        EXPECT_EQ(scalar("SELECT Subject" + next).toString(), QStringLiteral("Ring about the order"));
        EXPECT_EQ(scalar("SELECT Customer" + next).toLong(), 1);
        // Saved again, the completed item recurs no more.
        if (*p.columns) {
            // A fresh editor reads the item from the table as already done, unlike the one above
            // that saw the change. Saving then is not a step from to do to done, so the count
            // above the old key must stay at one.
            auto again = clsEditComm::create();
            bind(again, recordSet(QStringLiteral("SELECT %1 FROM Communication WHERE Communication=7").arg(QLatin1String(p.columns))));
            again->Edit();
            type(*again, "Subject", rt::Variant(QStringLiteral("Rang")));
            again->Update();
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Communication > %1").arg(before)), 1);
        }
    }
}

// A record without the recurrence, of an item opened done: the stored recurrence goes with the save, as
// it goes from the details window; an item still to do keeps it.
TEST_F(CommEditorTest, ARecordWithoutTheRecurrenceTakesItOutOfAFinishedItemOnly)
{
    // Neither item changes its status in this test. Item 8 is read as done and must lose its 3 in
    // the table, although the record has no such member to empty; item 9 must keep its 1. The
    // final count of two shows that neither save added an item.
    addToDo(8, QStringLiteral("DONE"), QStringLiteral("3"));
    addToDo(9, QStringLiteral("TO DO"), QStringLiteral("1"));
    for (int key : {8, 9}) {
        auto ed = clsEditComm::create();
        bind(ed, recordSet(QStringLiteral("SELECT Communication, Com_Status, Subject FROM Communication WHERE Communication=%1").arg(key)));
        ed->Edit();
        type(*ed, "Subject", rt::Variant(QStringLiteral("Call later")));
        ed->Update();
    }
    EXPECT_TRUE(scalar("SELECT Recurrence FROM Communication WHERE Communication=8").isNull());
    EXPECT_EQ(scalar("SELECT Recurrence FROM Communication WHERE Communication=9").toLong(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
}

// Typing the subject makes the editor handle a change again when the recurrence is already empty.
// The remembered 4 must not be replaced by that empty value, or the next item would be lost; a
// month on from 1 March gives 1 April.
TEST_F(CommEditorTest, AMemberChangedAfterTheStatusKeepsTheRecurrenceTaken)
{
    addToDo(7, QStringLiteral("TO DO"), QStringLiteral("4"));
    auto ed = editorOn(7);
    ed->Edit();
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    type(*ed, "Subject", rt::Variant(QStringLiteral("Done at last")));
    EXPECT_EQ(ed->KeptRecurrence().toLong(), 4);
    ed->Update();
    EXPECT_EQ(dateText(scalar("SELECT SDate FROM Communication WHERE Communication=41")), QStringLiteral("2026-04-01 00:00:00"));
}

// The three blocks share one table and do not clear it, so the expected totals run 1, 2, 3: each
// block accounts for one row of its own and no follow-up. Moving or removing a block changes the
// counts after it.
TEST_F(CommEditorTest, ItemsThatDoNotGoFromToDoToDoneDoNotRecur)
{
    // Created as done: a new item has no kept status.
    {
        // No item has key 0, so the record is empty and AddNew starts a new one. The status is
        // typed as TO DO and then DONE to imitate a completion, but no stored to-do stands behind
        // it, so nothing may follow.
        auto ed = editorOn(0);
        ed->AddNew(nullptr);
        type(*ed, "Com_Status", rt::Variant(QStringLiteral("TO DO")));
        type(*ed, "Recurrence", rt::Variant(2));
        type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
        type(*ed, "Com_Type", rt::Variant(QStringLiteral("Call")));
        ed->Update();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Recurrence IS NULL AND Com_Status='DONE'"), 1);
    }
    // Opened done: the stored recurrence is dropped, no occurrence.
    {
        addToDo(8, QStringLiteral("DONE"), QStringLiteral("3"));
        auto ed = editorOn(8);
        ed->Edit();
        // Nothing has been typed yet: Edit alone empties the recurrence of an item that is already
        // done, and Update carries that to the table.
        EXPECT_TRUE(isNull(*ed, "Recurrence"));
        ed->Update();
        EXPECT_TRUE(scalar("SELECT Recurrence FROM Communication WHERE Communication=8").isNull());
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
    }
    // Still to do: saved as it is, recurrence kept.
    {
        addToDo(9, QStringLiteral("TO DO"), QStringLiteral("1"));
        auto ed = editorOn(9);
        ed->Edit();
        type(*ed, "Subject", rt::Variant(QStringLiteral("Call later")));
        ed->Update();
        EXPECT_EQ(scalar("SELECT Recurrence FROM Communication WHERE Communication=9").toLong(), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 3);
    }
}

// The database refuses a second item of the same subject.
class CommFailingFollowUpTest : public CommEditorTest {
protected:
    // The next occurrence copies the subject of the completed item, so this index makes its
    // insertion fail while the save of the item itself still goes through. That separates the two
    // writes of one Update.
    QStringList extraStatements() const override
    {
        return {QStringLiteral("CREATE UNIQUE INDEX IX_Communication_Subject ON Communication (Subject)")};
    }
};

TEST_F(CommFailingFollowUpTest, AFailedNextOccurrenceIsShownAndTheCompletedItemStaysWritten)
{
    addToDo(7, QStringLiteral("TO DO"), QStringLiteral("2"));
    // Emptied first so that the single prompt expected below can only come from this test's
    // Update.
    boxes().prompts.clear();
    auto ed = editorOn(7);
    ed->Edit();
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    // The failure has to end in a message box and not in an exception, because the completed item
    // is already written and must stay so. The count of one then shows that no part of the
    // follow-up was left behind.
    EXPECT_NO_THROW(ed->Update());
    EXPECT_EQ(scalar("SELECT Com_Status FROM Communication WHERE Communication=7").toString(), QStringLiteral("DONE"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    ASSERT_EQ(boxes().prompts.size(), 1);
    // Only the opening words are compared; what follows the colon is left open.
    EXPECT_TRUE(boxes().prompts[0].startsWith(QStringLiteral("The next occurrence could not be created: "))) << boxes().prompts[0];
    EXPECT_EQ(text(*ed, "Communication"), QStringLiteral("7"));
    EXPECT_EQ(text(*ed, "Com_Status"), QStringLiteral("DONE"));

    // The item stays editable as the completed one.
    type(*ed, "Subject", rt::Variant(QStringLiteral("Follow-up by hand")));
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_EQ(scalar("SELECT Subject FROM Communication WHERE Communication=7").toString(), QStringLiteral("Follow-up by hand"));
}

TEST_F(CommEditorTest, EveryMemberIsCarriedIntoTheNextOccurrenceHoweverManyTheRecordHas)
{
    addToDo(7, QStringLiteral("TO DO"), QStringLiteral("1"));
    run("UPDATE Communication SET Com_Details='Bring the catalogue' WHERE Communication=7");
    // 320 computed columns before the item's own: its columns lie beyond the 300th member.
    QStringList extra;
    // QString::arg replaces both places marked %1 with the same number, giving columns such as "1
    // AS Extra1" and "2 AS Extra2", each with a name of its own.
    for (int i = 1; i <= 320; ++i)
        extra << QStringLiteral("%1 AS Extra%1").arg(i);
    auto ed = editorOn(7, extra.join(QStringLiteral(", ")) + QStringLiteral(", Communication.*"));
    // Makes sure that the record really is this wide; with fewer members the test could pass
    // without reaching the case it is for.
    ASSERT_GT(ed->Fields()->Count(), 320);
    ed->Edit();
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    ed->Update();
    const QString where = QStringLiteral(" FROM Communication WHERE Communication=41");
    EXPECT_EQ(scalar("SELECT Com_Details" + where).toString(), QStringLiteral("Bring the catalogue"));
    EXPECT_EQ(scalar("SELECT Customer" + where).toLong(), 1);
    EXPECT_EQ(dateText(scalar("SELECT SDate" + where)), QStringLiteral("2026-03-02 00:00:00"));
}

// A record that holds only some columns (a window's enquiry names some): the next occurrence takes the
// others from the completed item as stored (who made it, the slot's start, the details), its scheduled
// date moved on with the date the record shows; its key and its change stamps are its own.
TEST_F(CommEditorTest, ColumnsTheRecordDoesNotHoldAreCarriedIntoTheNextOccurrence)
{
    addToDo(7, QStringLiteral("TO DO"), QStringLiteral("2"));
    // The columns set here are left out of the record bound below, so the editor can pass them on
    // only by reading the stored row. A start of 1899-12-30 09:30 is a bare time: that day is zero
    // in serial dates, leaving just the fraction for half past nine.
    run("UPDATE Communication SET CreatedBy='felix', Salesperson='mary', Com_Start='1899-12-30 09:30:00', "
        "Com_Details='Bring the catalogue', User_Modified='old' WHERE Communication=7");
    // SDate is missing here but Com_Date is present, so Com_Date is the date moved on by a week,
    // from 1 March to 8 March, and the stored SDate goes with it. In the first completion test the
    // record held both, and there Com_Date stayed where it was.
    auto ed = editorOn(7, QStringLiteral("Communication, Customer, Com_Type, Com_Status, Com_Date, Subject, Recurrence"));
    ed->Edit();
    type(*ed, "Com_Status", rt::Variant(QStringLiteral("DONE")));
    ed->Update();
    ASSERT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
    const QString where = QStringLiteral(" FROM Communication WHERE Communication=41");
    EXPECT_EQ(scalar("SELECT CreatedBy" + where).toString(), QStringLiteral("felix"));
    EXPECT_EQ(scalar("SELECT Salesperson" + where).toString(), QStringLiteral("mary"));
    EXPECT_EQ(scalar("SELECT Staff" + where).toString(), QStringLiteral("anne"));
    EXPECT_EQ(scalar("SELECT Com_Details" + where).toString(), QStringLiteral("Bring the catalogue"));
    EXPECT_EQ(dateText(scalar("SELECT Com_Start" + where)), QStringLiteral("1899-12-30 09:30:00"));
    EXPECT_EQ(dateText(scalar("SELECT Com_Date" + where)), QStringLiteral("2026-03-08 00:00:00"));
    EXPECT_EQ(dateText(scalar("SELECT SDate" + where)), QStringLiteral("2026-03-08 00:00:00"));
    EXPECT_EQ(scalar("SELECT Com_Status" + where).toString(), QStringLiteral("TO DO"));
    EXPECT_EQ(scalar("SELECT Recurrence" + where).toLong(), 2);
    // The stamp is expected merely to differ from the old one: a copied stamp would credit the new
    // item with a change made to another.
    EXPECT_NE(scalar("SELECT User_Modified" + where).toString(), QStringLiteral("old"));
    // The completed item keeps its own.
    EXPECT_EQ(dateText(scalar("SELECT SDate FROM Communication WHERE Communication=7")), QStringLiteral("2026-03-01 00:00:00"));
    EXPECT_EQ(scalar("SELECT Com_Status FROM Communication WHERE Communication=7").toString(), QStringLiteral("DONE"));
}

TEST_F(CommEditorTest, ANewItemTakesTodayTheUserAndTheContext)
{
    // The clock is fixed on a day other than the one in the context, so that the result shows
    // which of the two was used: 4 May from the clock, 10 June from the context.
    host.clock->current = rt::DateValue{serial(2026, 5, 4, 14, 15)};
    auto ed = clsEditComm::create();
    // A condition that is never true gives a record with all the columns and no rows, which is
    // enough for AddNew. The date in the context is read day first: 10/06/26 is 10 June.
    bind(ed, recordSet("SELECT * FROM Communication WHERE 1=0"),
         QStringLiteral("get (Communication Details (Com_Type, Subject)) @(Customer=1, SDate=10/06/26)"));
    ed->AddNew(nullptr);
    EXPECT_EQ(dateText(member(*ed, "SDate")->Value()), QStringLiteral("2026-06-10 00:00:00")) << "the context's date";
    // The item's date is the day it is kept on, so that its window shows that day.
    EXPECT_EQ(dateText(member(*ed, "Com_Date")->Value()), QStringLiteral("2026-06-10 00:00:00"));
    EXPECT_EQ(dateText(member(*ed, "Com_Time")->Value()), QStringLiteral("1899-12-30 14:15:00")) << "no slot: the time now";
    for (const char* name : {"Staff", "Salesperson", "CreatedBy"})
        EXPECT_TRUE(member(*ed, name)->isUpdateable()) << name;
    // A new item has no key until it is saved; Update gives it one.
    EXPECT_TRUE(isNull(*ed, "Communication"));
    EXPECT_FALSE(member(*ed, "Customer")->isUpdateable()) << "the main entity's reference is protected";
}

// The users of a new customer, communication and sale: the signed-in user, but the one salesperson a
// user's filter allows (so that the user's new record stays in the user's lists), and as staff only a
// code the staff table holds (an unknown code would show as unknown everywhere), else none.
TEST_F(CommEditorTest, NewRecordsTakeTheUserWithinTheUsersFilterAndKnownStaffCodes)
{
    struct Case {
        const char* user;
        const char* filter;  // the user's fixed clause
        bool staffMember;  // the staff table holds the user (in capitals)
        const char* salesperson;
        const char* staff;
    };
    // The second row shows the staff code taken in the table's capitals, although the user signed
    // in as "anne". In the last two rows the salesperson comes from the filter, alone or beside
    // another condition, while the staff code still depends on the user: none without a staff row,
    // CLERK with one.
    const Case cases[] = {
        {"anne", "()", false, "anne", "<null>"},
        {"anne", "()", true, "anne", "ANNE"},
        {"clerk", "(Salesperson=\"ADAQ\")", false, "ADAQ", "<null>"},
        {"clerk", "(City=\"Oldmoor\", Salesperson=\"ADAQ\")", true, "ADAQ", "CLERK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.filter);
        run("DELETE FROM Staff");
        if (c.staffMember)
            run(QStringLiteral("INSERT INTO Staff (Staff, Staff_Name) VALUES ('%1', 'Staff member')").arg(QString::fromLatin1(c.user).toUpper()));
        // The user and the filter are globals that the editors consult when a record is added, so
        // both have to be set before the AddNew calls below. The filter is parsed from text as
        // part of a description, of which only the fixed clause is stored.
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", QString::fromLatin1(c.user)));
        const auto filtered =
            std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer) @") + c.filter));
        QX_LibGlobals2::QX_SetGlobal("userFilter", filtered->Fixed());

        auto customer = Clientbook::clsEditCustomer::create();
        customer->entName = QStringLiteral("Customer");
        bind(customer, recordSet("SELECT * FROM Customer WHERE 1=0"));
        customer->AddNew(nullptr);
        auto comm = clsEditComm::create();
        bind(comm, recordSet("SELECT * FROM Communication WHERE 1=0"));
        comm->AddNew(nullptr);
        auto sale = Clientbook::clsEditSale::create();
        bind(sale, recordSet("SELECT * FROM Sale WHERE 1=0"));
        sale->AddNew(nullptr);

        // The casts bring three editor types to their common base so that one loop can check them.
        // The pointers are borrowed: the shared pointers above keep the editors alive. CreatedBy
        // and Staff are compared only where the record has such a column.
        for (QX_IAppObject* ed : {static_cast<QX_IAppObject*>(customer.get()), static_cast<QX_IAppObject*>(comm.get()),
                                  static_cast<QX_IAppObject*>(sale.get())}) {
            EXPECT_EQ(text(*ed, "Salesperson"), QLatin1String(c.salesperson));
            if (member(*ed, "CreatedBy"))
                EXPECT_EQ(text(*ed, "CreatedBy"), QLatin1String(c.user));
            if (member(*ed, "Staff"))
                EXPECT_EQ(text(*ed, "Staff"), QLatin1String(c.staff));
        }
    }
    // Takes the global filter away again, so that it does not go on narrowing the salesperson of
    // records added later.
    QX_LibGlobals2::QX_SetGlobal("userFilter", nullptr);
}

TEST_F(CommEditorTest, ANewItemFromACalendarSlotSpansTheSlot)
{
    // The slot is looked up instead of assumed, and its times are read from the same table, so the
    // test holds whatever slots the database has. The assertion stops it when there is no slot to
    // use.
    const int slot = scalar("SELECT MIN(TimeSlot) FROM TimeSlot").toLong();
    ASSERT_GT(slot, 0);
    const rt::Variant start = scalar(QStringLiteral("SELECT TimeSlot_Start FROM TimeSlot WHERE TimeSlot=%1").arg(slot));
    const rt::Variant end = scalar(QStringLiteral("SELECT TimeSlot_End FROM TimeSlot WHERE TimeSlot=%1").arg(slot));
    auto ed = clsEditComm::create();
    bind(ed, recordSet("SELECT * FROM Communication WHERE 1=0"),
         QStringLiteral("get (Communication Details (Com_Type, Subject)) @(TimeSlot=%1)").arg(slot));
    ed->AddNew(nullptr);
    EXPECT_EQ(dateText(member(*ed, "Com_Start")->Value()), dateText(start));
    EXPECT_EQ(dateText(member(*ed, "Com_End")->Value()), dateText(end));
    EXPECT_EQ(dateText(member(*ed, "Com_Time")->Value()), dateText(start)) << "the item's time is the slot's start";
}

// Without a day or slot in its context a new item is dated today at the time now.
TEST_F(CommEditorTest, ANewItemWithoutContextIsDatedNow)
{
    host.clock->current = rt::DateValue{serial(2026, 5, 4, 14, 15)};
    auto ed = clsEditComm::create();
    bind(ed, recordSet("SELECT * FROM Communication WHERE 1=0"), QStringLiteral("get (Communication Details (Com_Type, Subject)) @(Customer=1)"));
    ed->AddNew(nullptr);
    for (const char* name : {"SDate", "Com_Date"})
        EXPECT_EQ(dateText(member(*ed, name)->Value()), QStringLiteral("2026-05-04 00:00:00")) << name;
    EXPECT_EQ(dateText(member(*ed, "Com_Time")->Value()), QStringLiteral("1899-12-30 14:15:00"));
    // A day typed afterwards is the item's date too...
    member(*ed, "SDate")->setValue(rt::Variant::date(serial(2026, 6, 10, 0, 0)));
    member(*ed, "SDate")->RefreshData();
    EXPECT_EQ(dateText(member(*ed, "Com_Date")->Value()), QStringLiteral("2026-06-10 00:00:00"));
    // ...but not once the date was changed by hand.
    member(*ed, "Com_Date")->setValue(rt::Variant::date(serial(2026, 6, 1, 0, 0)));
    member(*ed, "SDate")->setValue(rt::Variant::date(serial(2026, 6, 12, 0, 0)));
    member(*ed, "SDate")->RefreshData();
    EXPECT_EQ(dateText(member(*ed, "Com_Date")->Value()), QStringLiteral("2026-06-01 00:00:00"));
}

// A day given to a new item before it is saved (as the calendar's command gives it) is stored as its
// date as well.
TEST_F(CommEditorTest, ADayGivenBeforeSavingIsTheStoredDate)
{
    host.clock->current = rt::DateValue{serial(2026, 5, 4, 14, 15)};
    auto ed = clsEditComm::create();
    bind(ed, recordSet("SELECT * FROM Communication WHERE 1=0"), QStringLiteral("get (Communication Details (Com_Type, Subject)) @(Customer=1)"));
    ed->AddNew(nullptr);
    // No RefreshData follows, unlike in the test above, so Update itself has to bring Com_Date
    // into line with the day before it writes the row.
    member(*ed, "SDate")->setValue(rt::Variant::date(serial(2026, 6, 10, 0, 0)));
    member(*ed, "Com_Type")->setValue(rt::Variant(QStringLiteral("Call")));
    ed->Update();
    const QString key = member(*ed, "Communication")->Value().toString();
    // An empty key would leave the queries below without a value to compare with, so the test
    // stops here.
    ASSERT_FALSE(key.isEmpty());
    for (const char* column : {"SDate", "Com_Date"})
        EXPECT_EQ(dateText(scalar(QStringLiteral("SELECT %1 FROM Communication WHERE Communication=%2").arg(QLatin1String(column), key))),
                  QStringLiteral("2026-06-10 00:00:00"))
            << column;
}

TEST_F(CommEditorTest, TheRecordIsStyledAsAReminderAPlanItemOrAToDo)
{
    struct Case {
        const char* type;
        const char* plan;
        const char* status;
        const char* style;
    };
    // The rows fix the precedence. A to-do is a Reminder even when it is a plan item; otherwise a
    // plan item is Com_Plan even when its type is reminder; then the type reminder decides; the
    // rest are Normal. The mixed capitals show that type and status are compared without regard to
    // case.
    const Case cases[] = {
        {"Call", "NULL", "DONE", "Normal"},
        {"reminder", "NULL", "DONE", "Reminder"},
        {"Call", "1", "DONE", "Com_Plan"},
        {"REMINDER", "1", "DONE", "Com_Plan"},
        {"Call", "1", "to do", "Reminder"},
    };
    int key = 100;
    for (const Case& c : cases) {
        run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Contact, Com_Type, Com_Plan, Com_Status) "
                           "VALUES (%1, 1, 3, '%2', %3, '%4')")
                .arg(key)
                .arg(QLatin1String(c.type), QLatin1String(c.plan), QLatin1String(c.status)));
        // The key just inserted is used for the editor and then raised, so that the next row gets
        // its own.
        auto ed = editorOn(key++);
        ed->Edit();
        EXPECT_EQ(member(*ed, "Subject")->Style(), QLatin1String(c.style)) << c.type << " " << c.plan << " " << c.status;
        EXPECT_EQ(member(*ed, "Com_Date")->Style(), QLatin1String(c.style));
        EXPECT_EQ(member(*ed, "Contact")->Style(), QString()) << "the contact keeps its own look";
        EXPECT_EQ(member(*ed, "WithAttachment")->Style(), QStringLiteral("Locked"));
        // Follows the status and not the style: of these rows only the last, with "to do", leaves
        // the salesperson open to change, although the second has the same Reminder style.
        EXPECT_EQ(member(*ed, "Salesperson")->isUpdateable(), QLatin1String(c.status).compare(QLatin1String("TO DO"), Qt::CaseInsensitive) == 0);
    }
    const auto reminder = std::dynamic_pointer_cast<rt::Collection>(QX_LibGlobals2::QX_GetGlobal("Style:Reminder"));
    const auto plan = std::dynamic_pointer_cast<rt::Collection>(QX_LibGlobals2::QX_GetGlobal("Style:Com_Plan"));
    ASSERT_TRUE(reminder && plan);
    // A colour is packed as red + green * 256 + blue * 65536. Red 255, green 255 and blue 200 make
    // a pale yellow, 13172735; the plan colour below has no red and comes to 13172480.
    EXPECT_EQ(reminder->Item(rt::Variant("BackColor")).toLong(), 255 + 255 * 256 + 200 * 65536);
    EXPECT_EQ(plan->Item(rt::Variant("BackColor")).toLong(), 0 + 255 * 256 + 200 * 65536);
}
