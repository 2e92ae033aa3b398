// Add-on modules on a copy of the demonstration database: the list, and the un-install of a fixture
// add-on that removes only the rows it alone registered.
#include "salesandcomms/RecordEditorFixture.h"

#include "platform/runtime/RuntimeError.h"

// Un-installs a made-up add-on from a copy of the demonstration database and checks which rows
// survive. SetUp inserts two modules, 7 and 8, with rows that are registered by one module, by
// both, by none, or belong to the application, so each ownership case has its own row. The
// commands are run through errorOf, which turns a runtime error into its number; the results are
// then read from the tables, the recorded commands and the message boxes. A derived fixture turns
// the inserts off to test the database as shipped.
class AddOnsTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        QStringList statements;
        // Without add-ons the list stays empty and the database is opened as shipped. The flag is
        // read here, so a derived fixture has to set it before calling this method.
        if (withAddOns)
            statements = {
                "INSERT INTO ZuRez_Modules (Module, Module_Name, IsInstalled, IsReversible, IsApplication) VALUES (7, 'Extras', -1, -1, 0)",
                "INSERT INTO ZuRez_Modules (Module, Module_Name, IsInstalled, IsReversible, IsApplication) VALUES (8, 'Ledger', -1, 0, 0)",
                // Extras' own rows, one shared with Ledger, and the user's own report registered by no module.
                "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('XtrMenu', 'Menu_Setup', 90, 'Extras', 'NullOp')",
                "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('XtrShared', 'Menu_Setup', 91, 'Shared', 'NullOp')",
                "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('MyOwnReport', 'Menu_Setup', 92, 'Mine', 'NullOp')",
                "INSERT INTO ZuRez_Commands (Command, Command_Desc, CommandObject, IsRemote) VALUES ('XtrCommand', 'Extras', 'Clientbook.clsOperations', 0)",
                "INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (7, 'XtrMenu')",
                "INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (7, 'XtrShared')",
                "INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (8, 'XtrShared')",
                "INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (7, 'XtrCommand')",
                // The application's own row, also registered by Extras.
                "INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (7, 'MnuCustList')",
            };
        open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        // Recording starts after the database is open, and the boxes are cleared next, so the
        // tests see only what their own command causes.
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
    }
    // Gives 0 for success and otherwise the number of the runtime error. Other exception types
    // pass through and fail the test.
    int errorOf(const QString& command, const QString& parameters = QString())
    {
        try {
            exec(command, parameters);
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    static int menuRows(const char* item)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = '") + QLatin1String(item) + QLatin1Char('\''));
    }

    bool withAddOns = true;
    std::shared_ptr<SentCommands> sent;
};

class OnlyApplicationTest : public AddOnsTest {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which decides by this flag whether to insert the add-on
        // rows.
        withAddOns = false;
        AddOnsTest::SetUp();
    }
};

TEST_F(OnlyApplicationTest, ListAddOnsSaysThereAreNone)
{
    // The application's own module doesn't count as an add-on, so the list would be empty; the
    // command then reports an error and sends nothing.
    EXPECT_EQ(errorOf("ListAddOns"), 18500);
    EXPECT_TRUE(sent->sent.isEmpty());
}

TEST_F(AddOnsTest, ListAddOnsOpensTheListOfAddOns)
{
    ASSERT_EQ(errorOf("ListAddOns"), 0);
    ASSERT_EQ(sent->sent.size(), 1);
    // Only the start of the command is compared: the listed columns and the filter
    // IsApplication=0, which leaves the application out.
    EXPECT_TRUE(sent->sent.first().startsWith("cmdListView [get (Module Details (Module_Name, IsInstalled, IsReversible)) @(IsApplication=0)"))
        << sent->sent.first().toStdString();
}

TEST_F(AddOnsTest, DeleteModuleRemovesOnlyWhatTheModuleAloneRegistered)
{
    const int menusBefore = count("SELECT COUNT(*) FROM ZuRez_Menus");
    // No answer is queued, so the confirmation gets the fake box's default reply, with which the
    // command goes ahead.
    ASSERT_EQ(errorOf("DeleteModule", "(Module=7)"), 0);
    EXPECT_EQ(menuRows("XtrMenu"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Commands WHERE Command = 'XtrCommand'"), 0);
    EXPECT_EQ(menuRows("XtrShared"), 1);    // Ledger registered it too
    EXPECT_EQ(menuRows("MyOwnReport"), 1);  // no module registered it: the user's own
    EXPECT_EQ(menuRows("MnuCustList"), 1);  // the application's
    // Module 7 registered three menu rows, XtrMenu, XtrShared and MnuCustList. Only the first
    // goes, so the total falls by exactly one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus"), menusBefore - 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Modules_Objects WHERE Module = 7"), 0);
    // The module's row is kept with both flags cleared, while its registrations are deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Modules WHERE Module = 7 AND IsInstalled = 0 AND IsReversible = 0"), 1);
    // The order counts: the module list is refreshed first, then the database is reopened.
    EXPECT_EQ(sent->sent, (QStringList{"cmdRefreshEntity [Module]", "cmdReopenDatabase []"}));
    EXPECT_EQ(boxes().prompts, (QStringList{"Are you sure you want to un-install Extras?", "Done!"}));
}

TEST_F(AddOnsTest, DeleteModuleRefusals)
{
    struct Case {
        const char* items;
        int answer;
        int error;
    };
    // Exactly one module must be given, so none and two fail alike. Module 8 has IsReversible 0
    // and is refused even with OK queued; module 7 could be removed but the user cancels.
    const Case cases[] = {
        {"()", rt::vbOK, 18501},
        {"(Module=7, Module=8)", rt::vbOK, 18501},
        {"(Module=8)", rt::vbOK, 18700},
        {"(Module=7)", rt::vbCancel, 18000},
    };
    for (const Case& c : cases) {
        // A case refused before the question leaves its answer in the queue; without the clearing,
        // the next case would receive it.
        boxes().answers.clear();
        boxes().answers.enqueue(c.answer);
        EXPECT_EQ(errorOf("DeleteModule", c.items), c.error) << c.items;
        EXPECT_EQ(menuRows("XtrMenu"), 1) << c.items;
        // Five is the full set: four registrations of module 7 and one of module 8. A refusal must
        // not remove part of them.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Modules_Objects WHERE Module IN (7, 8)"), 5) << c.items;
        EXPECT_TRUE(sent->sent.isEmpty()) << c.items;
    }
}

TEST_F(OnlyApplicationTest, ShippedRowsOfferTheCommands)
{
    struct Case {
        const char* menu;
        const char* command;
    };
    // This fixture adds no rows, so the counts are those of the shipped menus. Requiring exactly 1
    // catches a duplicated entry as well as a missing one.
    const Case cases[] = {
        {"Menu_Setup", "EnterPassword"}, {"Menu_Setup", "EditUser"},   {"Menu_Setup", "CreateDB"},
        {"Menu_Setup", "AttachToDB"},    {"Menu_Setup", "OpenDemo"},   {"Menu_Setup", "EnableSecurity"},
        {"Menu_Setup", "ListAddOns"},    {"Sub_SwbAddOns", "DeleteModule"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = '") + QLatin1String(c.menu) +
                        QStringLiteral("' AND Command = '") + QLatin1String(c.command) + QLatin1Char('\'')),
                  1)
            << c.command;
}
