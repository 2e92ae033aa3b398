// Contact lists and communication plans on a copy of the demonstration database: the questions, the
// pairs that are added (and those already there), removal, and plans applied from today or from a date
// field, written all together or not at all.
#include "lists/ListsFixture.h"

// Drives the list and plan commands by name against a copied database, then compares the rows left
// in ListToContact and Communication with the questions asked and the commands sent. The fixtures
// differ in the SQL they hand to openDemo, which also empties the recorded prompts and queued
// answers, so a test sees what its own commands caused. Successful commands go through run;
// refusals go through errorOf, which turns a raised error into its number and keeps its text in
// lastError.
class ListsTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // Both tables start empty, so pairs() and the counts show only rows that the tests put
        // there.
        openDemo({QStringLiteral("DELETE FROM ListToContact"), QStringLiteral("DELETE FROM Communication")});
    }
    // Gives each row as list-contact: contact 1 on list 2 reads "2-1", although the commands name
    // the customer first. The ORDER BY lets the result be compared with a fixed list.
    static QStringList pairs() { return column("SELECT List || '-' || Contact FROM ListToContact ORDER BY List, Contact"); }
};

TEST_F(ListsTest, OneContactOnOneListAsksAboutThatListByName)
{
    // No answer is queued, so the box's default reply has to count as agreement for the command to
    // go through.
    ASSERT_TRUE(run("Lists", "ListAdd", "(Customer=1), (List=2)"));
    // One contact gives "this contact" and one list gives its name; larger choices are worded as
    // counts. Comparing the whole list also proves that the question came once.
    EXPECT_EQ(boxes().prompts, QStringList{"You are about to add this contact to list Newsletter\r\nDo you wish to proceed ?"});
    EXPECT_EQ(pairs(), QStringList{"2-1"});
    EXPECT_EQ(column("SELECT User_Modified FROM ListToContact"), QStringList{"anne"});
    EXPECT_EQ(column("SELECT When_Modified FROM ListToContact").size(), 1);
    // One contact: no count at the end.
    EXPECT_EQ(sent->sent, (QStringList{"cmdRefreshEntity [List]", "cmdCloseParamScreen []"}));
}

TEST_F(ListsTest, AContactAlreadyOnOneChosenListStillJoinsTheOthers)
{
    // The pair 1-3 is there beforehand under another user, so a command that rewrote it would show
    // in the stamp.
    QX_LibGlobals::QX_DB()->Execute("INSERT INTO ListToContact (List, Contact, User_Modified) VALUES (1, 3, 'old')");
    ASSERT_TRUE(run("Lists", "ListAdd", "(Customer=(3, 4)), (List=(1, 2))"));
    EXPECT_EQ(boxes().prompts, QStringList{"You are about to add 2 contacts to 2 lists\r\nDo you wish to proceed ?"});
    EXPECT_EQ(pairs(), (QStringList{"1-3", "1-4", "2-3", "2-4"}));
    // The pair already there keeps its stamp; the count names only the new rows.
    EXPECT_EQ(column("SELECT User_Modified FROM ListToContact WHERE List = 1 AND Contact = 3"), QStringList{"old"});
    // The number counts new pairs, not people: two contacts on two lists make four pairs, and the
    // one already there leaves 3.
    EXPECT_EQ(sent->sent.last(), "cmdAlert [3 contacts added]");
}

// The cases share one database and build on each other: the second puts contacts 6, 7 and 8 on
// list 3, which is why the third adds 0. Reordering them would change the expected counts.
TEST_F(ListsTest, TheCountComesOnlyForTwoOrMoreContacts)
{
    struct Case {
        const char* items;
        const char* question;
        const char* alert;  // nullptr: none
    };
    const Case cases[] = {
        {"(Customer=5), (List=(1, 3))", "You are about to add this contact to 2 lists", nullptr},
        {"(Customer=(6, 7, 8)), (List=3)", "You are about to add 3 contacts to list Trade fair invitations", "cmdAlert [3 contacts added]"},
        // Everybody is there already: nothing is added, and the count says so.
        {"(Customer=(6, 7)), (List=3)", "You are about to add 2 contacts to list Trade fair invitations", "cmdAlert [0 contacts added]"},
    };
    for (const Case& c : cases) {
        // Prompts and sent commands pile up from one run to the next, so both are emptied to
        // compare each case alone.
        boxes().prompts.clear();
        sent->sent.clear();
        ASSERT_TRUE(run("Lists", "ListAdd", c.items)) << c.items;
        EXPECT_EQ(boxes().prompts, QStringList{QLatin1String(c.question) + "\r\nDo you wish to proceed ?"}) << c.items;
        // Two commands come in each case, and the alert makes a third. Contact 5 joins two lists
        // and still gets no alert, because the number of contacts chosen decides, not the number
        // of pairs added.
        EXPECT_EQ(sent->sent.size(), c.alert ? 3 : 2) << c.items;
        if (c.alert) {
            EXPECT_EQ(sent->sent.last(), QLatin1String(c.alert)) << c.items;
        }
    }
}

TEST_F(ListsTest, RefusalsAndCancelChangeNothing)
{
    struct Case {
        const char* command;
        const char* items;
        // The reply waiting for the question. With vbOK in the refusal rows, their error cannot
        // come from a cancelled box.
        int answer;
        int error;
        const char* text;
    };
    // Error 18500 goes with a choice that finds nothing, 18000 with a question answered by Cancel.
    // The keys 999999 and 99 are there to match no row.
    const Case cases[] = {
        {"ListAdd", "(Customer=999999), (List=1)", rt::vbOK, 18500, "No contacts selected"},
        {"ListAdd", "(Customer=1), (List=99)", rt::vbOK, 18500, "No lists match your criteria"},
        {"ListAdd", "(Customer=1), (List=1)", rt::vbCancel, 18000, "Request cancelled"},
        {"ListRemove", "(Customer=999999), (List=1)", rt::vbOK, 18500, "No contacts selected"},
        {"ListRemove", "(Customer=1), (List=1)", rt::vbCancel, 18000, "Request cancelled"},
        {"LinkToPlan", "(Customer=999999), (Com_Plan=1, AnchorDateField=\"[Today]\")", rt::vbOK, 18500, "No contacts selected"},
        {"LinkToPlan", "(Customer=1), (Com_Plan=1, AnchorDateField=\"[Today]\")", rt::vbCancel, 18000, "Request cancelled"},
    };
    // The pair gives the cancelled ListRemove something to lose, so an unchanged table means the
    // cancel was obeyed. The cancelled ListAdd names the same pair, which shows that it asks even
    // when there is nothing new to add.
    QX_LibGlobals::QX_DB()->Execute("INSERT INTO ListToContact (List, Contact) VALUES (1, 1)");
    for (const Case& c : cases) {
        // A command refused without a question leaves its answer in the queue. Without this, a
        // leftover vbOK could answer a later question that is meant to be cancelled.
        boxes().answers.clear();
        boxes().answers.enqueue(c.answer);
        sent->sent.clear();
        EXPECT_EQ(errorOf("Lists", c.command, c.items), c.error) << c.command << " " << c.items;
        // errorOf leaves lastError alone when nothing is raised, so the text means something only
        // together with the number checked above.
        EXPECT_EQ(lastError, QLatin1String(c.text)) << c.command << " " << c.items;
        EXPECT_EQ(pairs(), QStringList{"1-1"}) << c.command << " " << c.items;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 0) << c.command << " " << c.items;
        EXPECT_TRUE(sent->sent.isEmpty()) << c.command << " " << c.items;
    }
}

// An object returns false for a command it does not handle and raises no error. The name has to
// match as a whole, so ListAddOns is not taken for ListAdd, but upper and lower case are treated
// alike.
TEST_F(ListsTest, OtherCommandsAreNotTheirs)
{
    EXPECT_FALSE(run("Lists", "ListAddOns"));
    EXPECT_FALSE(run("clsReports", "ListAdd"));
    EXPECT_TRUE(run("Lists", "listadd", "(Customer=1), (List=1)"));
}

TEST_F(ListsTest, ListRemoveTakesTheContactsOffTheChosenListsOnly)
{
    for (const char* sql : {"INSERT INTO ListToContact (List, Contact) VALUES (1, 1)", "INSERT INTO ListToContact (List, Contact) VALUES (2, 1)",
                            "INSERT INTO ListToContact (List, Contact) VALUES (1, 2)", "INSERT INTO ListToContact (List, Contact) VALUES (3, 1)"})
        QX_LibGlobals::QX_DB()->Execute(sql);
    // Removal covers each chosen contact on each chosen list: 1-1, 2-1 and 1-2 go. The pair 2-2
    // never existed and does no harm, and 3-1 stays because list 3 was not chosen.
    ASSERT_TRUE(run("Lists", "ListRemove", "(Customer=(1, 2)), (List=(1, 2))"));
    EXPECT_EQ(boxes().prompts, QStringList{"You are about to remove 2 contact(s) from 2 lists\r\nDo you wish to proceed ?"});
    EXPECT_EQ(pairs(), QStringList{"3-1"});
    // Unlike ListAdd, removal refreshes Contact as well as List, and it sends no alert even for
    // two contacts.
    EXPECT_EQ(sent->sent, (QStringList{"cmdRefreshEntity [List]", "cmdRefreshEntity [Contact]", "cmdCloseParamScreen []"}));

    boxes().prompts.clear();
    ASSERT_TRUE(run("Lists", "ListRemove", "(Customer=1), (List=3)"));
    EXPECT_EQ(boxes().prompts, QStringList{"You are about to remove 1 contact(s) from list Trade fair invitations\r\nDo you wish to proceed ?"});
    EXPECT_TRUE(pairs().isEmpty());
}

// Runs the same commands with Contact as the main entity, so the items are given as (Contact=...)
// where the other fixtures write (Customer=...).
class ContactListsTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // A database of the variant whose main entity is Contact.
        openDemo({QStringLiteral("DELETE FROM ListToContact"), QStringLiteral("DELETE FROM Communication"),
                  QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = 'TBK Demonstration' WHERE ParamName = 'DBName'")});
    }
};

TEST_F(ContactListsTest, ListsAndPlansWorkOnContacts)
{
    // Stops here if the changed parameter did not switch the main entity; otherwise the commands
    // below would fail for a misleading reason.
    ASSERT_EQ(state().MainEntity, "Contact");
    ASSERT_TRUE(run("Lists", "ListAdd", "(Contact=(1, 2)), (List=1)"));
    EXPECT_EQ(column("SELECT List || '-' || Contact FROM ListToContact ORDER BY Contact"), (QStringList{"1-1", "1-2"}));
    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Contact=2), (Com_Plan=1, AnchorDateField=\"[Today]\")"));
    EXPECT_EQ(column("SELECT DISTINCT Contact FROM Communication"), QStringList{"2"});
    // Plan 1 has four steps and one contact was chosen, so four rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 4);
}

// Adds plans of known size to the demonstration's own: plan 7 has one step, 3 days after its
// anchor, and plan 8 has none. Customer 2 gets a fixed CRDate and customer 3 a null one, for the
// tests that anchor on that field.
class PlanTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        openDemo(QStringList{QStringLiteral("DELETE FROM Communication"),
                  QStringLiteral("INSERT INTO Com_Plan (Com_Plan, Com_Plan_Name) VALUES (7, 'One call')"),
                  QStringLiteral("INSERT INTO Com_Plan_Step (Com_Plan_Step, Com_Plan, DaysOffSet, Com_Type, Subject) VALUES (70, 7, 3, 'Call', 'Ring back')"),
                  QStringLiteral("INSERT INTO Com_Plan (Com_Plan, Com_Plan_Name) VALUES (8, 'Empty')"),
                  QStringLiteral("UPDATE Customer SET CRDate = '2025-01-10 00:00:00' WHERE Customer = 2"),
                  QStringLiteral("UPDATE Customer SET CRDate = NULL WHERE Customer = 3")} +
                 more);
    }
    // SetUp reads this list, so a derived fixture has to fill it before calling PlanTest::SetUp.
    QStringList more;  // further changes of the copy
    static QStringList comms()
    {
        // Joining a null with || would make the whole line null, so a missing date is replaced by
        // a text first. The first 10 characters of the date are its year, month and day.
        return column("SELECT Customer || ' ' || Com_Type || ' ' || Subject || ' ' || Com_Status || ' ' || Com_Plan || ' ' || "
                      "COALESCE(substr(Com_Date, 1, 10), '<no date>') FROM Communication ORDER BY Customer, Com_Date, Subject");
    }
};

TEST_F(PlanTest, EachContactGetsEveryStepAsAToDoItemFromToday)
{
    // The clock's today is 9 December 2025.
    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Customer=(1, 2)), (Com_Plan=1, AnchorDateField=\"[today]\")"));
    // Asserted, because first() below needs a prompt to be there.
    ASSERT_EQ(boxes().prompts.size(), 1);
    EXPECT_EQ(boxes().prompts.first(), "You are about to apply plan \"New customer follow-up\" to 2 contacts.\r\n\r\n4 steps will be generated "
                                       "as \"TO DO\" items in the communications list");
    // Counted from 9 December the steps fall 0, 7, 30 and 90 days later: 30 days lead to 8
    // January, and 90 days to 9 March over a February of 28 days.
    EXPECT_EQ(comms(), (QStringList{
                           "1 Letter Welcome letter TO DO 1 2025-12-09", "1 Call First follow-up call TO DO 1 2025-12-16",
                           "1 Call Satisfaction call TO DO 1 2026-01-08", "1 REMINDER Offer a service review TO DO 1 2026-03-09",
                           "2 Letter Welcome letter TO DO 1 2025-12-09", "2 Call First follow-up call TO DO 1 2025-12-16",
                           "2 Call Satisfaction call TO DO 1 2026-01-08", "2 REMINDER Offer a service review TO DO 1 2026-03-09",
                       }));
    // Every communication got its own key from the allocator.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT Communication) FROM Communication"), 8);
    // Done: the prompt closes (a second Run would make every to-do again) and the user is told.
    EXPECT_EQ(sent->sent, (QStringList{"cmdRefreshEntity [Communication]", "cmdCloseParamScreen []",
                                       "cmdAlert [8 \"TO DO\" items added to the communications list]"}));
}

// The question and the alert choose singular or plural differently: for none, the question has "0
// step" and the alert "0 items".
TEST_F(PlanTest, OneStepSaysStepAndNoStepsMakeNothing)
{
    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Customer=1), (Com_Plan=7, AnchorDateField=\"[Today]\")"));
    EXPECT_EQ(boxes().prompts.last(), "You are about to apply plan \"One call\" to this contact.\r\n\r\n1 step will be generated "
                                      "as \"TO DO\" items in the communications list");
    // The step's offset of 3 days from 9 December gives 12 December.
    EXPECT_EQ(comms(), QStringList{"1 Call Ring back TO DO 7 2025-12-12"});
    EXPECT_EQ(sent->sent.last(), "cmdAlert [1 \"TO DO\" item added to the communications list]");

    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Customer=1), (Com_Plan=8, AnchorDateField=\"[Today]\")"));
    EXPECT_TRUE(boxes().prompts.last().contains("\r\n\r\n0 step will be generated")) << boxes().prompts.last().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_EQ(sent->sent.last(), "cmdAlert [0 \"TO DO\" items added to the communications list]");
}

TEST_F(PlanTest, ADateFieldOfTheCustomerAnchorsTheSteps)
{
    // A field name in place of "[Today]" gives each customer an anchor of its own: 10 January 2025
    // plus 3 days is 13 January for customer 2.
    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Customer=(2, 3)), (Com_Plan=7, AnchorDateField=CRDate)"));
    // A customer without the date gets the item undated.
    EXPECT_EQ(comms(), (QStringList{"2 Call Ring back TO DO 7 2025-01-13", "3 Call Ring back TO DO 7 <no date>"}));
}

TEST_F(PlanTest, AnAnchorOrPlanThatIsNoDateFieldOrKeyIsRefusedBeforeAnyQuestion)
{
    struct Case {
        const char* plan;
        int error;
        const char* text;
    };
    // The anchor has to be the whole name of a date field, so text that only begins with CRDate is
    // refused too. A plan has to be one whole number; two keys or none leave the plan's place in
    // the message empty, hence the double blank.
    const Case cases[] = {
        {"(Com_Plan=7, AnchorDateField=City)", 18500, "City is not a date field of Customer"},
        {"(Com_Plan=7, AnchorDateField=\"CRDate) AS x FROM Customer; --\")", 18500, "CRDate) AS x FROM Customer; -- is not a date field of Customer"},
        {"(Com_Plan=7, AnchorDateField=Com_Date)", 18500, "Com_Date is not a date field of Customer"},  // a date, but not the customer's
        {"(Com_Plan=7)", 18500, " is not a date field of Customer"},
        {"(Com_Plan=(1, 7), AnchorDateField=\"[Today]\")", 18500, "Plan  is not a valid plan"},
        {"(Com_Plan=2.5, AnchorDateField=\"[Today]\")", 18500, "Plan 2.5 is not a valid plan"},
        {"(AnchorDateField=\"[Today]\")", 18500, "Plan  is not a valid plan"},
    };
    for (const Case& c : cases) {
        boxes().prompts.clear();
        EXPECT_EQ(errorOf("Lists", "LinkToPlan", QStringLiteral("(Customer=1), ") + QLatin1String(c.plan)), c.error) << c.plan;
        EXPECT_EQ(lastError, QLatin1String(c.text)) << c.plan;
        EXPECT_TRUE(boxes().prompts.isEmpty()) << c.plan;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 0) << c.plan;
    }
}

// The failure comes at the third of four steps, when the first two could already have been
// written. That is what lets the test tell an undone plan from one that merely stopped.
class FailingPlanTest : public PlanTest {
protected:
    void SetUp() override
    {
        // The third communication of plan 1 cannot be written: customer 1 has that subject already.
        more = {QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject) VALUES (990001, 1, 'Satisfaction call')"),
                QStringLiteral("CREATE UNIQUE INDEX OneSubjectEach ON Communication (Customer, Subject)")};
        PlanTest::SetUp();
    }
};

TEST_F(FailingPlanTest, AFailingStepLeavesNoCommunicationOfThePlan)
{
    // Accepts whatever number the failed insert raises; what matters is that the error reaches the
    // caller.
    EXPECT_NE(errorOf("Lists", "LinkToPlan", "(Customer=1), (Com_Plan=1, AnchorDateField=\"[Today]\")"), 0);
    // The one row left is the one inserted by SetUp; the letter and the first call of the plan
    // must be gone too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_TRUE(sent->sent.isEmpty());
    // The database is usable afterwards: no transaction was left open.
    ASSERT_TRUE(run("Lists", "LinkToPlan", "(Customer=1), (Com_Plan=7, AnchorDateField=\"[Today]\")"));
    // The row from SetUp and the single item of plan 7, whose subject does not clash with the
    // unique index.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 2);
}
