// The command object and the merge run on a copy of the demonstration database, through the framework's
// command road: each type to its channel with a table of its rows, "Done!" only after items were sent,
// what a run says when its rows went more than one way or to no channel at all, the errors the run
// raises and passes on, and the shipped mailing menu rows and preferred types.
#include "MailMergeFixture.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include <gtest/gtest.h>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Every test here first opens a changed copy with openCustomers or the shipped data with openDemo,
// then sends a command by road or execDirect, and reads the result from the recorded calls and the
// message box's prompts.
class MailMergeRun : public MailMergeFixture {
protected:
    // Customers C1..C4 with these preferred types.
    void openCustomers(const QStringList& types, const QStringList& more = {})
    {
        // Leaves four customers at most and clears every preference, so a customer beyond the end
        // of the types list keeps NULL.
        QStringList statements{QStringLiteral("DELETE FROM Customer WHERE Customer > 4"),
                               QStringLiteral("UPDATE Customer SET Customer_Name = 'C' || Customer, Pref_Com_Type = NULL")};
        // types[0] belongs to customer 1, hence i + 1. An empty entry is stored as an empty
        // string, not as NULL, and the text goes between the quotes as it stands, so a type must
        // not hold an apostrophe.
        for (int i = 0; i < types.size(); ++i)
            statements << QStringLiteral("UPDATE Customer SET Pref_Com_Type = '%1' WHERE Customer = %2").arg(types[i]).arg(i + 1);
        // The statements in more run last, so they can add rows or override what was set above.
        openDemo(statements + more);
    }
    // The command through the framework's command road, as a menu row sends it.
    bool road(const QString& command, const QString& parameters)
    {
        // An error raised by the command ends up here as a prompt of the framework; a test that
        // wants the error itself uses execDirect.
        return QX_LibGlobals::QX_CommandHandler()->Execute(command, parameters);
    }
    static QString autoMailing()
    {
        // The first part is the enquiry, and its empty @() selects every customer. The third holds
        // the fixed values. "Auto" is replaced by each row's Pref_Com_Type, so that field must be
        // among the enquiry's fields; otherwise the type stays "Auto" and the row is passed over.
        return QStringLiteral("get (Customer Details (Customer_Name, Pref_Com_Type)) @(), (), "
                              "(Com_Type=\"Auto\", MsgDocument=\"offer.docx\", Subject=\"News\")");
    }
    QStringList channelsCalled() const
    {
        // One entry per call in the form channel:type:rows, such as "EmailOut:HTML Email:2".
        QStringList out;
        for (const ChannelCall& c : calls)
            out << c.channel + QLatin1Char(':') + c.typeText + QLatin1Char(':') + QString::number(c.rows);
        // Sorted, so that the expected lists do not depend on the order in which the run calls the
        // channels.
        out.sort();
        return out;
    }
    bool doneShown() const
    {
        // The alert is either the bare word or the word followed by an account of the rows on new
        // lines; both forms count.
        for (const QString& prompt : host.messageBox->prompts)
            if (prompt == QLatin1String("Done!") || prompt.startsWith(QLatin1String("Done!\r\n")))
                return true;
        return false;
    }
};

}  // namespace

TEST_F(MailMergeRun, EachTypeReachesItsChannelWithATableOfItsRows)
{
    // Of five recipients three can be sent: one envelope and two e-mails. Customer 4 has an empty
    // type, which counts as none. Customer 5 has to be inserted because openCustomers removes
    // everyone above 4.
    openCustomers({"envelope", "HTML Email", "HTML Email", ""}, {QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, Pref_Com_Type) VALUES (5, 'C5', 'Carrier Pigeon')")});
    // The recorders add their rows to ItemsSent only for these types, here 1 + 2 = 3. With nothing
    // counted the run would not show "Done!".
    countedTypes = QStringList{"envelope", "HTML Email"};
    road(QStringLiteral("mailmerge"), autoMailing());
    // The run reports its errors as prompts, so they are printed when the channels differ. The
    // check is an ASSERT because calls[0] and calls[1] are read below.
    ASSERT_EQ(channelsCalled(), (QStringList{"EmailOut:HTML Email:2", "MailOut:envelope:1"}))
        << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
    for (const ChannelCall& c : calls) {
        // The expected list repeats the type once per row, so a row of another type in the table
        // would show as a differing entry.
        EXPECT_EQ(c.types, QStringList(c.rows, c.typeText)) << c.channel;  // only rows of its own type
        // The fax recorder is handed no enquiry and always records false, so that channel is
        // exempt.
        EXPECT_TRUE(c.hadEnquiry || c.channel == QLatin1String("FaxOut"));
        EXPECT_TRUE(c.hadEditor) << "the demonstration database has communications";
        EXPECT_FALSE(c.hadSort) << "no current enquiry: no sort";
    }
    EXPECT_EQ(calls.size(), 2);
    // Each type gets a type table of its own, even within one run.
    EXPECT_NE(calls[0].tableName, calls[1].tableName);
    // Where each row went, and why the others went nowhere, in the closing alert.
    const QString done = host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last();
    EXPECT_TRUE(done.startsWith(QStringLiteral("Done!\r\n"))) << done.toStdString();
    // The noun follows the number: "1 recipient" but "2 recipients".
    EXPECT_TRUE(done.contains(QStringLiteral("\r\nenvelope: 1 recipient\r\n"))) << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("\r\nHTML Email: 2 recipients\r\n"))) << done.toStdString();
    EXPECT_TRUE(done.endsWith(QStringLiteral("\r\nPassed over: 1 recipient has no communication type ('Auto' takes each one's "
                                             "preferred type); 1 recipient has the type 'Carrier Pigeon', which no mailing sends")))
        << done.toStdString();
    // The editor existed while the channels were called, as hadEditor recorded, and is released by
    // the time the run ends.
    EXPECT_EQ(modMailMerge::Run().CommEditor, nullptr);
    EXPECT_EQ(modMailMerge::Run().RecipientsEntity, QStringLiteral("Customer"));
}

TEST_F(MailMergeRun, EveryChannelOfTheTypeTable)
{
    // The two lists run in parallel: types[i] must reach channels[i], and an empty channel means
    // that none may be called. Customer 1 prefers "Auto" itself in the last case, so replacing
    // "Auto" by the preference gives "Auto" again.
    const QStringList types{"Envelope", "Label", "Mail-Out", "Word Preview", "Fax-out", "Plain-text Email", "HTML Email", "Auto"};
    const QStringList channels{"MailOut", "MailOut", "MailOut", "MailOut", "FaxOut", "EmailOut", "EmailOut", ""};
    for (int i = 0; i < types.size(); ++i) {
        calls.clear();
        openCustomers({types[i]});
        // The filter keeps out customers 2 to 4, which have no type here, so each call carries
        // exactly one row.
        road(QStringLiteral("MailMerge"), QStringLiteral("get (Customer Details (Customer_Name, Pref_Com_Type)) @(Customer=1), (), "
                                                         "(Com_Type=\"Auto\", MsgDocument=\"offer.docx\")"));
        if (channels[i].isEmpty())
            EXPECT_TRUE(calls.isEmpty()) << "\"Auto\" left without a preference is skipped";
        else
            EXPECT_EQ(channelsCalled(), QStringList{channels[i] + QLatin1Char(':') + types[i] + QStringLiteral(":1")});
        // countedTypes is left empty, so ItemsSent gets nothing from the recorders although a
        // channel was called.
        EXPECT_FALSE(doneShown()) << "nothing counted";
        // The next round deletes and copies the same database file again, so the session has to
        // let go of it first.
        session->CloseSession();
    }
}

// A run that hands no row to any channel makes nothing; it says so, and why.
TEST_F(MailMergeRun, ARunThatHandsNoRowToAChannelSaysWhy)
{
    // Each said is the whole prompt, with the counts following from the data. With "Carrier
    // Pigeon" for customer 1 and NULL for the other three, the third case gives 3 without a type
    // and 1 with a type that is not sent, 4 in all.
    const struct {
        const char* what;
        QStringList types;  // of customers 1 to 4; NULL beyond the list
        QString parameters;
        QString said;
    } cases[] = {
        {"\"Auto\" and no preferred types", {}, autoMailing(),
         "No document was made: 4 recipients have no communication type ('Auto' takes each one's preferred type)"},
        {"\"Auto\" without the preferred type in the enquiry", {"Mail-Out"},
         "get (Customer Details (Customer_Name)) @(Customer=1), (), (Com_Type=\"Auto\", MsgDocument=\"offer.docx\")",
         "No document was made: 1 recipient has the type 'Auto' and no preferred type to take its place"},
        {"a type no mailing sends, and none", {"Carrier Pigeon"}, autoMailing(),
         "No document was made: 3 recipients have no communication type ('Auto' takes each one's preferred type); "
         "1 recipient has the type 'Carrier Pigeon', which no mailing sends"},
        {"communications without a type", {"Mail-Out"},
         "get (Communication Details (Subject, Com_Type)) @(Communication<=2), (), (MsgDocument=\"offer.docx\")",
         "No document was made: 2 recipients have no communication type"},
        {"no recipient", {"Mail-Out"},
         "get (Customer Details (Customer_Name, Pref_Com_Type)) @(Customer=999), (), (Com_Type=\"Auto\", MsgDocument=\"offer.docx\")",
         "No document was made: no recipient meets the mailing's conditions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // Communications 1 and 2 lose their type for the case that mails communications; the
        // customer enquiries do not read them.
        openCustomers(c.types, {QStringLiteral("UPDATE Communication SET Com_Type = NULL WHERE Communication <= 2")});
        host.messageBox->prompts.clear();
        road(QStringLiteral("MailMerge"), c.parameters);
        EXPECT_TRUE(calls.isEmpty());
        // Comparing the whole list also proves that no second prompt, such as "Done!", follows.
        EXPECT_EQ(host.messageBox->prompts, QStringList{c.said});
        // The same sentence goes to the log behind "Mailing: ".
        EXPECT_TRUE(logText().contains(QStringLiteral("Mailing: ") + c.said)) << logText().toStdString();
        session->CloseSession();
    }
}

TEST_F(MailMergeRun, PreviewsAloneEndWithoutDone)
{
    // Customers 3 and 4 have no type and are passed over. The two previews reach their channel,
    // but the recorder counts no items for them, so the closing alert stays away.
    openCustomers({"Word Preview", "Word Preview"});
    road(QStringLiteral("MailMerge"), autoMailing());
    EXPECT_EQ(channelsCalled(), QStringList{"MailOut:Word Preview:2"});
    EXPECT_FALSE(doneShown());
}

TEST_F(MailMergeRun, NotADetailsEnquiryIsRefusedByName)
{
    // With an empty filter the message names the function it found; without a filter it quotes the
    // whole text of the enquiry.
    openCustomers({"Mail-Out"});
    // With its filter or without one (then it is no enquiry the run can take at all).
    const std::pair<const char*, const char*> cases[] = {
        {"get (Customer_Name) @(), (), (Com_Type=\"Auto\", MsgDocument=\"a.docx\")", "Customer_Name"},
        {"get (Contact_Name, Email), (), (Com_Type=\"Auto\", MsgDocument=\"a.docx\")", "get (Contact_Name, Email) is not a Details enquiry"},
    };
    for (const auto& [parameters, named] : cases) {
        try {
            // Called directly, because the command road would turn the error into a prompt and
            // there would be no number or source to check.
            execDirect(QStringLiteral("MailMerge"), QString::fromUtf8(parameters));
            ADD_FAILURE() << "no error: " << parameters;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 13237) << parameters << ": " << e.description();
            EXPECT_EQ(e.source(), QStringLiteral("CBkMailMerge"));
            EXPECT_TRUE(e.description().endsWith(QStringLiteral(" is not a Details enquiry"))) << e.description();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(named))) << e.description();
        }
    }
    // The enquiry is refused before any row is handed to a channel.
    EXPECT_TRUE(calls.isEmpty());
    // Through the road the framework reports it.
    road(QStringLiteral("MailMerge"), QStringLiteral("get (Customer_Name) @(), (), (Com_Type=\"Auto\", MsgDocument=\"a.docx\")"));
    EXPECT_TRUE(host.messageBox->prompts.join(QLatin1Char('\n')).contains(QStringLiteral("is not a Details enquiry")));
    EXPECT_EQ(modMailMerge::Run().CommEditor, nullptr);
}

TEST_F(MailMergeRun, AChannelsErrorIsRenumberedOnlyWithACommunicationObject)
{
    // With a communication object 4605 arrives as 4605 + 10000 = 14605, and without one it arrives
    // unchanged. 18000, the number of a stop asked for by the user, and 9500 keep their value even
    // with the object.
    const struct {
        bool withCommunication;
        int raised;
        int reaches;
    } cases[] = {{true, 4605, 14605}, {false, 4605, 4605}, {true, 18000, 18000}, {true, 9500, 9500}};
    for (const auto& c : cases) {
        calls.clear();
        QStringList more;
        // Without the Communication object in the dictionary the run creates no editor, which
        // hadEditor confirms below. The query rules for that object are removed along with it.
        if (!c.withCommunication)
            more << QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'Communication'")
                 << QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE DBObject = 'Communication'");
        openCustomers({"Mail-Out"}, more);
        // The recorder stores the call before it raises, so the call and the state of the editor
        // at that moment can still be checked.
        failWith = c.raised;
        const auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), autoMailing()); });
        EXPECT_EQ(raised.number, c.reaches) << c.withCommunication << " " << c.raised;
        EXPECT_EQ(raised.description, QStringLiteral("channel failed"));
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].hadEditor, c.withCommunication);
        EXPECT_EQ(modMailMerge::Run().CommEditor, nullptr) << "released on the error";
        session->CloseSession();
    }
}

TEST_F(MailMergeRun, OtherCommandsDoNothingAndEveryAnswerIsFalse)
{
    openCustomers({"Mail-Out"});
    countedTypes = QStringList{"Mail-Out"};
    // The name is matched without regard to case. The answer is false although the mailing ran, so
    // the result must not be read as success or failure; the recorded call is the proof.
    EXPECT_FALSE(execDirect(QStringLiteral("MAILMERGE"), autoMailing()));
    EXPECT_EQ(calls.size(), 1);
    calls.clear();
    EXPECT_FALSE(execDirect(QStringLiteral("cmdAlert"), QString()));
    EXPECT_TRUE(calls.isEmpty());
    // The template set-ups reach their own entries: the unanswered save dialog is a cancel.
    EXPECT_EQ(dbtest::raisedBy([&] {
                  execDirect(QStringLiteral("SetupMailingLabels"), QStringLiteral("get (Customer Details (Customer_Name)) @()"));
              }).number,
              32755);
}

TEST_F(MailMergeRun, TheShippedMailingRowsParseAgainstTheDictionary)
{
    openDemo();
    // The three columns are joined into one text because the helper reads a single column.
    const auto rows = dbtest::column(QX_LibGlobals::QX_DB(),
                                     QStringLiteral("SELECT MenuItem || '|' || Command || '|' || Params FROM ZuRez_Menus "
                                                    "WHERE Command IN ('MailMerge', 'SetupMailMerge', 'SetupMailMerge2', 'SetupMailingLabels') "
                                                    "ORDER BY MenuItem"));
    ASSERT_GE(rows.size(), 3);
    int mailings = 0;
    for (const QString& row : rows) {
        SCOPED_TRACE(row);
        const QStringList parts = row.split(QLatin1Char('|'));
        // The parameters may contain the separator themselves, so everything after the second one
        // is joined again: "a|b|c|d" gives "c|d" as parameters.
        const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(parts[1], parts.mid(2).join(QLatin1Char('|')));
        const auto desc = std::dynamic_pointer_cast<OP_Description>(E->item(1));
        ASSERT_TRUE(desc);
        EXPECT_EQ(OP_Lib::OP_FunctionName(desc->Data()->item(1)), QStringLiteral("Details"));
        // The set-up commands need only a Details enquiry; the checks below concern the fixed
        // values of a mailing.
        if (parts[1] != QLatin1String("MailMerge"))
            continue;
        ++mailings;
        // The type, the document and the subject are asked for.
        const OP_ExpressionsPtr asked = OP_Lib::OP_NormaliseFixed(E->item(3)->Arguments());
        // The fixed values are brought into a form that can be looked up by name, so their order
        // in the row does not matter.
        for (const char* name : {"Com_Type", "MsgDocument", "Subject"})
            EXPECT_TRUE(asked->Contains(rt::Variant(QLatin1String(name)))) << name;
        EXPECT_TRUE(E->item(3)->toString().contains(QLatin1Char('?')));
    }
    // The number is exact: a mailing row added to or removed from the shipped menus has to be
    // matched here.
    EXPECT_EQ(mailings, 11);
    // The home screen's mailings department runs those rows.
    EXPECT_EQ(dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE Menu = 'Menu_Mailings' ORDER BY Seq_No")),
              (QStringList{"MnuMailCustomers", "MnuMailContacts", "MnuMailTemplate", "MnuMailTemplateEdit", "MnuMailLabels", "MnuMailPreview",
                           "MnuMailLetters", "MnuMailEnvelopes", "MnuMailPrintLabels", "MnuMailSalesLetters", "MnuMailHtmlEmail",
                           "MnuMailTextEmail", "MnuMailFax"}));
    // The commands go to the library's command object; the preferred type offers the mailing's types.
    EXPECT_EQ(dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT DISTINCT CommandObject FROM ZuRez_Commands WHERE Command IN "
                                                                     "('MailMerge', 'SetupMailMerge', 'SetupMailMerge2', 'SetupMailingLabels')")),
              QStringList{"CBkMailMerge.MailMerge"});
    // Eight entries, as many as the type list of EveryChannelOfTheTypeTable has with "Auto"
    // included. Only the number is compared here.
    EXPECT_EQ(dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Pref_Com_Type FROM Q_ListOf_Pref_Com_Type")).size(), 8);
    for (const char* field : {"MsgDocument", "Attachment_c1", "Attachment_c2", "Attachment_c3", "Pref_Com_Type"})
        EXPECT_TRUE(QX_LibGlobals::QX_Fields()->item(QLatin1String(field))) << field;
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item("MsgDocument")->subType(), QStringLiteral("FileRef"));
}

// The demonstration customers and contacts each prefer a type a mailing sends: most of them letters by
// post, some of those with an address e-mail, so that a mailing with "Auto" reaches every one of them.
TEST_F(MailMergeRun, TheDemonstrationCustomersAndContactsPreferPostOrEmail)
{
    // Opened without openCustomers, which would clear the very preferences this test reads.
    openDemo();
    for (const char* table : {"Customer", "Contact"}) {
        SCOPED_TRACE(table);
        const auto count = [&](const QString& condition) {
            return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(table), condition))
                .value(0)
                .toInt();
        };
        const int all = count(QStringLiteral("1 = 1"));
        // An empty table would pass the checks for zero rows below, so a fair number of rows is
        // required first.
        ASSERT_GT(all, 20);
        EXPECT_EQ(count(QStringLiteral("Pref_Com_Type IS NULL OR Pref_Com_Type NOT IN ('Mail-Out', 'HTML Email', 'Plain-text Email')")), 0);
        // The division drops the half, yet the check still demands a true majority: of 25 rows, 25
        // / 2 is 12, so at least 13 must prefer post.
        EXPECT_GT(count(QStringLiteral("Pref_Com_Type = 'Mail-Out'")), all / 2);
        EXPECT_GT(count(QStringLiteral("Pref_Com_Type = 'HTML Email'")), 0);
        EXPECT_GT(count(QStringLiteral("Pref_Com_Type = 'Plain-text Email'")), 0);
        // An address of blanks only counts as missing.
        EXPECT_EQ(count(QStringLiteral("Pref_Com_Type LIKE '%Email' AND (email IS NULL OR TRIM(email) = '')")), 0);
    }
}
