// The delivery record on a copy of the demonstration database: a printing channel that records
// every row it is handed, as the letter run does, over customers (new communications) and over
// communications (updated in place).
#include "MailMergeFixture.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include <gtest/gtest.h>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Drives the mailmerge command with its MailOut entry replaced by a handler that walks the
// recordset and hands each row to TrackComms, so nothing is printed. The tests then compare
// ItemsSent in the shared Run() state with row counts taken from the Communication table before
// and after. The last test skips the command and calls TrackComms directly with rows it builds.
class TrackCommsRun : public MailMergeFixture {
protected:
    void SetUp() override
    {
        MailMergeFixture::SetUp();
        // Run() outlives a test, so it is emptied here; a leftover ItemsSent would upset the exact
        // counts expected below.
        modMailMerge::Run() = {};
        // The handler captures the fixture and reads blankSubjects when it runs, so a test can set
        // the flag after SetUp, as long as it does so before road().
        modMailMerge::entries().MailOut = [this](const std::shared_ptr<DB_Object>& table, const QString&, const auto&, const auto&) {
            const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals::DB_Database()->OpenRecordSet(table, QStringLiteral("QX_RecordSet")));
            // A failed assertion leaves only this lambda; the test itself carries on and its
            // counts then fail as well.
            ASSERT_TRUE(rs);
            while (!rs->Eof()) {
                auto row = rs->Fields();
                // The subject is nulled before TrackComms sees the row; a row without that member
                // goes through unchanged.
                if (blankSubjects)
                    if (auto subject = row->item("subject"))
                        subject->setValue(rt::Variant::null());
                modMailMerge::TrackComms(row);
                rs->MoveNext();
            }
        };
    }
    long long scalar(const QString& sql) const
    {
        // No result row gives an empty value and so 0, the same as a count of zero.
        return dbtest::column(QX_LibGlobals::QX_DB(), sql).value(0).toLongLong();
    }
    bool road(const QString& parameters) { return QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("mailmerge"), parameters); }
    bool blankSubjects = false;
};

}  // namespace

TEST_F(TrackCommsRun, AMergeOverCustomersAddsADoneCommunicationPerItem)
{
    openDemo({QStringLiteral("DELETE FROM Customer WHERE Customer > 3")});
    // The demonstration data may already hold rows like these, so the test compares the rise in
    // this count, not its value.
    const QString stamped = QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE' AND Com_Date IS NOT NULL "
                                           "AND Com_Start IS NOT NULL AND Com_End IS NOT NULL AND Customer IN (1, 2, 3)");
    const long long before = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication"));
    const long long stampedBefore = scalar(stamped);
    road(QStringLiteral("get (Customer Details (Customer_Name)) @(), (), (Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\", Subject=\"News\")"));
    EXPECT_EQ(modMailMerge::Run().ItemsSent, 3) << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication")), before + 3);
    // With the total also up by exactly 3, this shows that the added rows are the ones marked
    // DONE, with date and times set, for customers 1 to 3.
    EXPECT_EQ(scalar(stamped), stampedBefore + 3);
}

TEST_F(TrackCommsRun, ABlankSubjectIsCountedButNotRecorded)
{
    openDemo({QStringLiteral("DELETE FROM Customer WHERE Customer > 2")});
    blankSubjects = true;
    const long long before = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication"));
    road(QStringLiteral("get (Customer Details (Customer_Name)) @(), (), (Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\", Subject=\"News\")"));
    EXPECT_EQ(modMailMerge::Run().ItemsSent, 2);
    // ItemsSent reached 2 while the table did not grow: the count and the record are separate
    // results of TrackComms.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication")), before);
}

TEST_F(TrackCommsRun, AMergeOverCommunicationsUpdatesThemInPlace)
{
    // Everything starts as OPEN, so any DONE row found at the end comes from this run.
    openDemo({QStringLiteral("DELETE FROM Communication WHERE Communication > 3"), QStringLiteral("UPDATE Communication SET Com_Status = 'OPEN'")});
    const long long before = scalar(QStringLiteral("SELECT COUNT(*) FROM Communication"));
    // With no communications, the equalities below would hold as 0 = 0 and prove nothing.
    ASSERT_GT(before, 0);
    road(QStringLiteral("get (Communication Details (Com_Type, Subject)) @(), (), (Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\", Subject=\"News\")"));
    EXPECT_EQ(modMailMerge::Run().ItemsSent, before) << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication")), before);
    // An unchanged total with every row DONE means updates, not inserts.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE'")), before);
}

TEST_F(TrackCommsRun, TheCommunicationKeyIsWrittenAsALiteralOfItsType)
{
    openDemo({QStringLiteral("DELETE FROM Communication WHERE Communication > 3"), QStringLiteral("UPDATE Communication SET Com_Status = 'OPEN'")});
    // No command runs in this test, so the recipients' entity is set by hand before TrackComms is
    // called.
    modMailMerge::Run().RecipientsEntity = QStringLiteral("Communication");
    // Builds a row of just a subject and a key, leaving the key's variant type to the caller,
    // since that type is what the test varies.
    const auto rowWithKey = [](const rt::Variant& key) {
        auto row = QX_DataMembers::create();
        for (const auto& [name, value] : {std::pair<const char*, rt::Variant>{"subject", rt::Variant(QStringLiteral("News"))},
                                          std::pair<const char*, rt::Variant>{"Communication", key}}) {
            auto member = QX_DataMember::create();
            member->setName(QString::fromUtf8(name));
            member->setValue(value);
            row->Add(member, member->Name());
        }
        return row;
    };
    const QString done = QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Com_Status = 'DONE'");
    // A text that would widen the statement stays one quoted value and matches nothing.
    rt::tryRun([&] { modMailMerge::TrackComms(rowWithKey(rt::Variant(QStringLiteral("1 OR 1=1")))); });
    // Unquoted, the condition would read 1 OR 1=1, true for every row, and the count would be the
    // whole table instead of 0.
    EXPECT_EQ(scalar(done), 0);
    modMailMerge::TrackComms(rowWithKey(rt::Variant(std::int32_t(2))));
    EXPECT_EQ(scalar(done), 1);
    // The count of 1 does not say which row changed; this confirms it is the one with key 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Communication FROM Communication WHERE Com_Status = 'DONE'")), 2);
    // Both calls are counted, including the one whose text key matched no row.
    EXPECT_EQ(modMailMerge::Run().ItemsSent, 2);
    modMailMerge::Run().RecipientsEntity.clear();
}
