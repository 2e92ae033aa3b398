// Through the framework's session on real database files: the library's application object goes in
// front at every opening, and the library state follows each database opened in the same process.
#include "contacts/ContactsFixture.h"
#include "contacts/app/clsApplication.h"

namespace {

class ContactsSessionTest : public ContactsFixture {};

TEST_F(ContactsSessionTest, TheTemplateOpensWithTheLibraryInFront)
{
    openCopy("first.mdb");
    const auto installed = std::dynamic_pointer_cast<Clientbook::clsApplication>(QX_LibGlobals::QX_Application());
    ASSERT_NE(installed, nullptr) << host.messageBox->prompts.join("|").toStdString() << logLines().join("\n").toStdString();
    EXPECT_EQ(installed->PreviousApplication(), std::static_pointer_cast<QX_IApplication>(app));
    EXPECT_TRUE(exec("NullOp"));
    EXPECT_EQ(state().ApplicationName, "Clientbook");
    EXPECT_EQ(state().MainEntity, "Customer");
    EXPECT_TRUE(state().Initialised);
}

}  // namespace

namespace {

class ContactsFilesTest : public ContactsFixture {};

// The demonstration database runs a menu row of the command object; then two other files in the same
// process: the state follows each file.
TEST_F(ContactsFilesTest, TheStateFollowsEachDatabaseOpened)
{
    openCopy("demo.mdb", {}, "Database/VurAvazeDevu.mdb");
    EXPECT_TRUE(app->Execute("Customers", QString())) << "the menu row runs NullOp";
    EXPECT_TRUE(state().Initialised);
    EXPECT_EQ(state().ApplicationName, "Clientbook");
    EXPECT_EQ(state().MainEntity, "Customer");
    EXPECT_EQ(state().StationCount, 1);
    ASSERT_NE(state().EntityNames, nullptr);
    EXPECT_TRUE(state().EntityNames->Exists("Customer"));

    openCopy("lkr.mdb", {"UPDATE ZuRez_Parameters SET ParamValue = 'LKR test' WHERE ParamName = 'DBName'",
                         "UPDATE ZuRez_Parameters SET ParamValue = '3' WHERE ParamName = 'StationCount'",
                         "INSERT INTO SetEntities (Entity) VALUES ('Prospect')"});
    EXPECT_FALSE(state().Initialised) << "reset by the opening";
    EXPECT_EQ(state().EntityNames, nullptr);
    EXPECT_TRUE(exec("NullOp"));
    EXPECT_EQ(state().ApplicationName, "LKR");
    EXPECT_EQ(state().MainEntity, "Prospect");
    EXPECT_EQ(state().StationCount, 3);
    ASSERT_NE(state().EntityNames, nullptr);
    EXPECT_TRUE(state().EntityNames->Exists("Prospect"));

    openCopy("contacts.mdb", {"DELETE FROM ZuRez_DBObjects WHERE dbObject = 'Customer'",
                              "DELETE FROM SetEntities WHERE Entity = 'Customer'"});
    EXPECT_TRUE(exec("NullOp"));
    EXPECT_EQ(state().ApplicationName, "Clientbook");
    EXPECT_EQ(state().MainEntity, "Contact");
    EXPECT_EQ(state().StationCount, 1);
    ASSERT_NE(state().EntityNames, nullptr);
    EXPECT_FALSE(state().EntityNames->Exists("Customer"));
    EXPECT_FALSE(state().EntityNames->Exists("Prospect"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Clientbook::clsApplication>(QX_LibGlobals::QX_Application()));
}

}  // namespace
