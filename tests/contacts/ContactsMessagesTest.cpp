// Messages, parameters and entity names of the contacts library on the new-database template.
#include "contacts/ContactsFixture.h"
#include "platform/runtime/HostServices.h"

namespace {

using Clientbook::modGlobals;

class ContactsMessagesTest : public ContactsFixture {
protected:
    static QStringList values(const QString& name)
    {
        return dbtest::column(QX_LibGlobals::QX_DB(),
                              QStringLiteral("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = '%1'").arg(name));
    }
};

TEST_F(ContactsMessagesTest, ACancelledMessageIsLoggedWithItsReply)
{
    openCopy("messages.mdb");
    EXPECT_TRUE(exec("NullOp"));
    clearLog();
    host.messageBox->prompts.clear();
    host.messageBox->answers.enqueue(rt::vbCancel);
    EXPECT_EQ(modGlobals::ShowMessage("Delete %s1 of %s2 rows?", rt::vbOKCancel, {rt::Variant("3"), rt::Variant(10)}),
              rt::vbCancel);
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Delete 3 of 10 rows?"});
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_EQ(logLines().last(), "Prompted: Delete 3 of 10 rows?, user's reply: 2");
}

TEST_F(ContactsMessagesTest, GetParameterGivesNullForAMissingRow)
{
    openCopy("parameters.mdb");
    EXPECT_EQ(modGlobals::GetParameter("DBVersion").toString(), "208");
    EXPECT_TRUE(modGlobals::GetParameter("NoSuchParameter").isNull());
    EXPECT_TRUE(modGlobals::GetParameter("x' OR '1'='1").isNull()) << "the name is a literal";
}

TEST_F(ContactsMessagesTest, SetParameterUpdatesEveryRowOrInsertsOne)
{
    openCopy("parameters.mdb", {"INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('Twice', 'a')",
                                "INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('Twice', 'b')"});
    modGlobals::SetParameter("Twice", "c");
    EXPECT_EQ(values("Twice"), (QStringList{"c", "c"}));
    modGlobals::SetParameter("O'Brien's", "it's \"quoted\"");
    EXPECT_EQ(values("O''Brien''s"), QStringList{"it's \"quoted\""});
    EXPECT_EQ(modGlobals::GetParameter("O'Brien's").toString(), "it's \"quoted\"");
    modGlobals::SetParameter("O'Brien's", "again");
    EXPECT_EQ(values("O''Brien''s"), QStringList{"again"});
}

TEST_F(ContactsMessagesTest, DoubledEntityRowsGiveOneName)
{
    openCopy("entities.mdb", {"DROP TABLE SetEntities", "CREATE TABLE SetEntities (Entity TEXT(64))",
                              "INSERT INTO SetEntities VALUES ('Customer')", "INSERT INTO SetEntities VALUES ('Sale')",
                              "INSERT INTO SetEntities VALUES ('customer')", "INSERT INTO SetEntities VALUES ('Sale')",
                              "INSERT INTO SetEntities VALUES ('Contact')"});
    EXPECT_TRUE(exec("NullOp"));
    ASSERT_NE(state().EntityNames, nullptr);
    QStringList names;
    for (int i = 1; i <= state().EntityNames->Count(); ++i)
        names << state().EntityNames->Item(rt::Variant(i)).toString();
    EXPECT_EQ(names, (QStringList{"Customer", "Sale", "Contact"}));
}

TEST_F(ContactsMessagesTest, AddressFieldsAreKeyedByThemselves)
{
    const auto fields = modGlobals::GetAddressFields();
    QStringList names;
    for (int i = 1; i <= fields->Count(); ++i)
        names << fields->Item(rt::Variant(i)).toString();
    EXPECT_EQ(names, (QStringList{"City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode"}));
    EXPECT_EQ(fields->Item(rt::Variant("cpostcode")).toString(), "CPostCode");
}

}  // namespace
