// The command object on the new-database template: the dispatch table, the commands that answer here,
// and the order parse - start-up - dispatch.
#include "contacts/ContactsFixture.h"
#include "contacts/app/clsOperations.h"
#include "datalib/engine/QX_Command.h"

namespace {

class ContactsOperationsTest : public ContactsFixture {
protected:
    // The base set-up has to come first, then the database copy. Commands are recorded from here
    // on, so the tests can inspect in "sent" what a command passes on to others.
    void SetUp() override
    {
        ContactsFixture::SetUp();
        openCopy("operations.mdb");
        sent = recordCommands();
        dropStandardFontFields();
    }
    // A command definition of the command object that the table does not know.
    static void defineCommand(const QString& name, const QStringList& types = {})
    {
        // The definition goes into the command list in memory, so the name is found and its
        // parameters are parsed, but the dispatch table of clsOperations has no entry for it.
        auto command = QX_Command::create();
        command->Name = name;
        command->objectName = "Clientbook.clsOperations";
        for (const QString& t : types)
            command->ParmTypes->Add(rt::Variant(t));
        QX_LibGlobals::QX_Commands()->Add(rt::Variant(rt::ObjectPtr(command)), name);
    }
    std::shared_ptr<SentCommands> sent;
};

TEST_F(ContactsOperationsTest, SwallowedCommandsAnswerTrueAndChangeNothing)
{
    // "nullop" and "CMDFIND" show that command names are matched without regard to case.
    for (const char* command : {"cmdFind", "NullOp", "SelectAndClose", "nullop", "CMDFIND"}) {
        // SelectAndClose is the one command here that is given a clause; the others run with an
        // empty parameter text.
        const QString params = QLatin1String(command) == QLatin1String("SelectAndClose") ? "(Customer=1)" : "";
        EXPECT_TRUE(exec(command, params)) << command;
        EXPECT_TRUE(sent->sent.isEmpty()) << command;
        EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << command;
    }
    EXPECT_TRUE(state().Initialised);
}

TEST_F(ContactsOperationsTest, AnUnknownCommandAnswersFalseAfterParsingAndStartUp)
{
    defineCommand("cmdSomethingElse", {"FixedClause"});
    // A defined command that the table lacks returns false. A name with no definition at all
    // raises 9200 instead, as the next test shows.
    EXPECT_FALSE(exec("cmdSomethingElse", "(Customer=1)"));
    EXPECT_TRUE(state().Initialised) << "the start-up step ran";
}

TEST_F(ContactsOperationsTest, AParseErrorComesOutBeforeTheStartUp)
{
    const auto raised = dbtest::raisedBy([&] { exec("NewSale", "(NoSuchField=1)"); });
    EXPECT_NE(raised.number, 0);
    EXPECT_NE(raised.number, 18500);
    // Parsing comes before start-up, so a clause that cannot be parsed leaves the library
    // uninitialised.
    EXPECT_FALSE(state().Initialised);
    EXPECT_EQ(dbtest::raisedBy([&] { exec("NoSuchCommand"); }).number, 9200);
}

TEST_F(ContactsOperationsTest, StatsViewSendsTheParametersToView)
{
    EXPECT_TRUE(exec("cmdStatsView", "get (Customer) @(), (City=\"Leeds\")"));
    ASSERT_EQ(sent->sent.size(), 1);
    // The command goes on under the name cmdView. Its start and the city value are checked, not
    // the full rendering of the clauses.
    EXPECT_TRUE(sent->sent.first().startsWith("cmdView [get (Customer)")) << sent->sent.first().toStdString();
    EXPECT_TRUE(sent->sent.first().contains("Leeds")) << sent->sent.first().toStdString();
}

TEST_F(ContactsOperationsTest, GotoPageOpensOnlyWebAndMailAddresses)
{
    struct Case {
        const char* page;
        bool opened;
    };
    // The web and mail addresses are opened. A file address, a plain path and a script address
    // raise 18789 and do not reach the desktop.
    const Case cases[] = {
        {"https://example.org/help", true},
        {"http://example.org", true},
        {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below speaks of this address alone.
        host.desktopOpen->opened.clear();
        const auto raised = dbtest::raisedBy([&] { exec("GotoPage", QStringLiteral("\"%1\"").arg(c.page)); });
        // raisedBy gives number 0 when nothing was raised, so one comparison covers both outcomes.
        EXPECT_EQ(raised.number, c.opened ? 0 : 18789) << c.page;
        EXPECT_EQ(host.desktopOpen->opened.size(), c.opened ? 1 : 0) << c.page;
    }
}

TEST_F(ContactsOperationsTest, TheLoadTestIsForDevelopersOnly)
{
    EXPECT_EQ(dbtest::raisedBy([&] { exec("Test22"); }).number, 9200) << "no command row is shipped";
    // Calling the method on the object goes round the command lookup, which would already stop
    // with 9200, and so reaches the developer check inside Test22 itself.
    const auto operationsObject = rt::ComponentRegistry::instance().create("Clientbook.clsOperations");
    const QStringList before = dbtest::column(QX_LibGlobals::QX_DB(), "SELECT Count(*) FROM Contact");
    EXPECT_FALSE(rt::CallByName(operationsObject, "Test22").toBool()) << "no developer setting";
    EXPECT_EQ(dbtest::column(QX_LibGlobals::QX_DB(), "SELECT Count(*) FROM Contact"), before);
    // With the developer setting it runs (LoadDatabaseTest drives it on the demonstration database).
}

TEST_F(ContactsOperationsTest, TheShippedCommandRowsMatchTheTable)
{
    const QStringList rows = dbtest::column(
        QX_LibGlobals::QX_DB(), "SELECT Command FROM ZuRez_Commands WHERE CommandObject = 'Clientbook.clsOperations'");
    QStringList expected = Clientbook::clsOperations::CommandNames();
    // Test22 is in the table but has no shipped row, so it is taken out before the lists are
    // compared.
    expected.removeAll("Test22");
    QStringList sortedRows = rows, sortedExpected = expected;
    // Sorting without regard to case only lines the lists up. The comparison after it is exact, so
    // the spelling of a row must match the table, and a doubled row fails too.
    sortedRows.sort(Qt::CaseInsensitive);
    sortedExpected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(sortedRows, sortedExpected);
}

}  // namespace
