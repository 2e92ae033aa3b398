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
