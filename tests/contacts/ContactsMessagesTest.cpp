// Messages, parameters and entity names of the contacts library on the new-database template.
#include "contacts/ContactsFixture.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "platform/runtime/HostServices.h"
#include <QTemporaryDir>

namespace {

using Clientbook::modGlobals;

// Adds a direct read of the parameter table to the shared fixture, so a test can compare the
// stored rows with what SetParameter was asked to write, without going through GetParameter.
class ContactsMessagesTest : public ContactsFixture {
protected:
    // Gives one entry per matching row, which makes doubled or missing rows visible. The name is
    // placed in the SQL literal as it is, so a caller has to double its apostrophes: O'Brien's is
    // asked for as O''Brien''s.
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
    // Start-up may have logged or prompted already. The log and the prompt list are emptied so
    // that the exact comparisons below see ShowMessage alone.
    clearLog();
    host.messageBox->prompts.clear();
    // The reply must be queued before the call, because ShowMessage asks the message box and
    // returns its answer. The "2" at the end of the log line is the number of vbCancel.
    host.messageBox->answers.enqueue(rt::vbCancel);
    // %s1 and %s2 are filled by position from the list, whether the value is a text ("3") or a
    // number (10).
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
    // Pasted in without doubling its apostrophes, this name would make the condition true for all
    // rows and return some value. Null shows that it is compared as one text.
    EXPECT_TRUE(modGlobals::GetParameter("x' OR '1'='1").isNull()) << "the name is a literal";
}

TEST_F(ContactsMessagesTest, SetParameterUpdatesEveryRowOrInsertsOne)
{
    // Two rows share a name, so the update has to reach both of them and not stop at the first.
    openCopy("parameters.mdb", {"INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('Twice', 'a')",
                                "INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('Twice', 'b')"});
    modGlobals::SetParameter("Twice", "c");
    EXPECT_EQ(values("Twice"), (QStringList{"c", "c"}));
    modGlobals::SetParameter("O'Brien's", "it's \"quoted\"");
    EXPECT_EQ(values("O''Brien''s"), QStringList{"it's \"quoted\""});
    EXPECT_EQ(modGlobals::GetParameter("O'Brien's").toString(), "it's \"quoted\"");
    // The second call finds the row that the first one inserted. A single entry in the result
    // proves that it was updated and no second row was added.
    modGlobals::SetParameter("O'Brien's", "again");
    EXPECT_EQ(values("O''Brien''s"), QStringList{"again"});
}

TEST_F(ContactsMessagesTest, DoubledEntityRowsGiveOneName)
{
    // The table is made again without a key or unique index, so that it accepts the repeated
    // names.
    openCopy("entities.mdb", {"DROP TABLE SetEntities", "CREATE TABLE SetEntities (Entity TEXT(64))",
                              "INSERT INTO SetEntities VALUES ('Customer')", "INSERT INTO SetEntities VALUES ('Sale')",
                              "INSERT INTO SetEntities VALUES ('customer')", "INSERT INTO SetEntities VALUES ('Sale')",
                              "INSERT INTO SetEntities VALUES ('Contact')"});
    EXPECT_TRUE(exec("NullOp"));
    ASSERT_NE(state().EntityNames, nullptr);
    QStringList names;
    for (int i = 1; i <= state().EntityNames->Count(); ++i)
        names << state().EntityNames->Item(rt::Variant(i)).toString();
    // Names are compared without regard to case, and the first spelling and position win:
    // "customer" falls to "Customer" and the second "Sale" is dropped, so five rows give three
    // names.
    EXPECT_EQ(names, (QStringList{"Customer", "Sale", "Contact"}));
}

TEST_F(ContactsMessagesTest, AddressFieldsAreKeyedByThemselves)
{
    const auto fields = modGlobals::GetAddressFields();
    QStringList names;
    for (int i = 1; i <= fields->Count(); ++i)
        names << fields->Item(rt::Variant(i)).toString();
    EXPECT_EQ(names, (QStringList{"City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode"}));
    // The key is found in small letters, while the item keeps its own spelling.
    EXPECT_EQ(fields->Item(rt::Variant("cpostcode")).toString(), "CPostCode");
}

}  // namespace

namespace {

// Records status texts; a stop request after the given number of them.
class StatusRecorder : public QX_IApplication {
public:
    QStringList statuses;
    // 0 means no stop at all. With 2, CheckEvents raises as soon as two statuses are recorded.
    int stopAfter = 0;
    void ReportError() override {}
    // The flag is folded into the text, so one list comparison checks both the wording and whether
    // a stop was offered.
    void ReportStatus(const QString& text, bool canCancel) override { statuses << text + (canCancel ? " [stop]" : ""); }
    void CheckEvents() override
    {
        if (stopAfter && statuses.size() >= stopAfter)
            rt::raise(rt::errCancelled, "test", "Processing terminated at your request");
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

class ContactsServicesTest : public ContactsMessagesTest {};

TEST_F(ContactsServicesTest, LookupValueReadsTheFirstRow)
{
    openCopy("lookup.mdb");
    const auto db = QX_LibGlobals::QX_DB();
    EXPECT_EQ(modGlobals::LookupValue(db, "ParamValue", "ZuRez_Parameters", "ParamName='DBVersion'").toString(), "208");
    EXPECT_TRUE(modGlobals::LookupValue(db, "ParamValue", "ZuRez_Parameters", "ParamName='None'").isNull());
    const QStringList all = dbtest::column(db, "SELECT Count(*) FROM ZuRez_Parameters");
    // A condition of blanks counts as none. A bare "where" at the end of the statement would be an
    // SQL error instead.
    EXPECT_FALSE(modGlobals::LookupValue(db, "Count(*)", "ZuRez_Parameters", " ").isNull()) << "no condition";
    EXPECT_EQ(modGlobals::LookupValue(db, "Count(*)", "ZuRez_Parameters", "").toString(), all.value(0));
}

TEST_F(ContactsServicesTest, ACopyReportsItsProgressAndStops)
{
    QTemporaryDir files;
    const QString source = files.filePath("big.mdb"), target = files.filePath("copy.mdb");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 40000 bytes reach the four expected reports at 10000, 20000, 30000 and 40000, which are 25,
    // 50, 75 and 100 percent.
    f.write(QByteArray(40000, 'x'));
    f.close();
    auto recorder = std::make_shared<StatusRecorder>();
    // The application object is global. It is kept here and put back at the end, so that later
    // tests do not report to the recorder.
    const auto saved = QX_LibGlobals::QX_Application();
    QX_LibGlobals::setQX_Application(recorder);
    Proc::CopyFileWithProgress(source, target, modGlobals::CopyStatus(source));
    EXPECT_EQ(recorder->statuses, (QStringList{"Copied 25% of " + source + " [stop]", "Copied 50% of " + source + " [stop]",
                                               "Copied 75% of " + source + " [stop]", "Copied 100% of " + source + " [stop]"}));
    // Without this the finished first copy would still be there, and the check that a stopped copy
    // leaves no target would fail.
    QFile::remove(target);
    recorder->statuses.clear();
    recorder->stopAfter = 2;
    EXPECT_EQ(dbtest::raisedBy([&] { Proc::CopyFileWithProgress(source, target, modGlobals::CopyStatus(source)); }).number,
              rt::errCancelled);
    EXPECT_FALSE(QFile::exists(target));
    // Listing the whole folder also catches a partial file under some other name than the
    // target's.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{"big.mdb"}) << "no partial file left";
    QX_LibGlobals::setQX_Application(saved);
}

}  // namespace
