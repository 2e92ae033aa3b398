// Bulk update and delete, duplicate-matching fields and the duplicates list, merging duplicates and
// inserting and removing field definitions, run as the command road runs them on a copy of the
// demonstration database with a few known rows added; what the commands send is recorded.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/app/modMerge.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/runtime/RuntimeError.h"
#include <QRegularExpression>
#include <optional>

namespace {

// The database service with the statements it runs recorded.
class StatementRecorder : public DB_IDatabase {
public:
    // Takes shared ownership of the service it wraps, and each override forwards to it, so
    // commands run for real while they are being recorded.
    explicit StatementRecorder(std::shared_ptr<DB_IDatabase> inner) : inner_(std::move(inner)) {}
    QStringList statements;
    // The statement is noted before it is forwarded, so one that raises an error in the inner
    // service still appears in the list. Queries opened through OpenRecordSet are not noted, so a
    // count of statements is a count of Execute calls alone.
    void Execute(const QString& sql) override
    {
        statements << sql;
        inner_->Execute(sql);
    }
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override
    {
        return inner_->OpenRecordSet(dbo, className);
    }
    // Has to ask the inner service, since that is where the statements ran; the recorder keeps no
    // count of its own.
    long RecordsAffected() override { return inner_->RecordsAffected(); }
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString& dboObjName) override
    {
        return inner_->toDBObject(Req, dboClassName, dboObjName);
    }

private:
    std::shared_ptr<DB_IDatabase> inner_;
};

}  // namespace

// Common ground of the tests here: customers 9001 to 9003 in Zedtown are the usual selection, and
// 9004 in Yewbury is the one that must stay untouched. 9002 has no phone, so a test can tell a
// NULL that was kept from a value that was written. Commands run through exec or errorOf; their
// effects are then read back from the database, from the message boxes and from the commands sent.
class BulkAndMergeTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        QStringList statements{
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9001, 'Zed One', 'Zedtown', '111')"),
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9002, 'Zed Two', 'Zedtown', NULL)"),
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9003, 'Zed Three', 'Zedtown', '333')"),
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (9004, 'Yew Lone', 'Yewbury', '444')")};
        // The added statements run after the four customers exist, so an override may add rows
        // that refer to 9001 or 9002. The virtual call reaches the derived class because it is
        // made from SetUp and not from a constructor.
        statements << extraStatements();
        open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        // Recording starts once the database is open, and the boxes are emptied after that, so a
        // test sees only what its own commands send and ask.
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
    }
    // Further changes of the copy before it opens.
    virtual QStringList extraStatements() const { return {}; }
    void TearDown() override
    {
        // The chooser installed by keep captures this fixture. It is global to modMerge, so it
        // must be taken out before the fixture is destroyed, or a later merge would call into a
        // dead object.
        Clientbook::modMerge::InstallChooser({});
        RecordEditorFixture::TearDown();
    }
    // The error number a command raises (0: none), its text in lastError.
    int errorOf(const QString& command, const QString& parameters)
    {
        // Cleared first, so that after a command that succeeds the text of an earlier failure is
        // not mistaken for its own.
        lastError.clear();
        try {
            // The result of exec is dropped here: 0 means only that no RuntimeError was raised.
            // Tests that need the command to report success call exec directly. Exceptions of
            // other types pass through to the test framework.
            exec(command, parameters);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    // Returns the recorded commands of one name in the order they were sent. The " [" after the
    // name makes the match whole, so "cmdExec" does not also find a longer name that begins with
    // it. The record grows from SetUp on; a test that wants the commands of one step clears
    // sent->sent before it.
    QStringList sentLike(const QString& command) const
    {
        QStringList out;
        for (const QString& s : sent->sent)
            if (s.startsWith(command + QStringLiteral(" [")))
                out << s;
        return out;
    }
    // Reads a single value as text. A null and an empty Variant both come back as "<null>", so a
    // missing value can be compared like any other text.
    static QString text(const QString& sql)
    {
        const rt::Variant v = scalar(sql);
        return v.isNull() || v.isEmpty() ? QStringLiteral("<null>") : v.toInvariantString();
    }
    // The chooser keeps the given key.
    void keep(qint64 key)
    {
        // Stands in for the user's choice: it notes the keys offered, in recordset order, and
        // answers with the fixed key whether or not that key was among them. The key is captured
        // by value because the lambda outlives this call.
        Clientbook::modMerge::InstallChooser([this, key](const std::shared_ptr<QX_IRecordset>& rs, const QString& field) {
            offered.clear();
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                offered << rs->Fields()->item(field)->Value().toLong();
            // The loop leaves the recordset at its end; it is put back on the first record so that
            // the caller gets it on a row.
            rs->MoveFirst();
            return int(key);
        });
    }

    std::shared_ptr<SentCommands> sent;
    QString lastError;
    // Keys the chooser was last shown; emptied on each call of the chooser, so it describes one
    // merge only.
    QList<long> offered;
};

// ---- Bulk update and delete

TEST_F(BulkAndMergeTest, BulkUpdateAsksWithTheCountAndChangesOnlyTheSelectedRecords)
{
    // The real service is kept so that it can be put back after the command.
    const auto service = QX_LibGlobals::DB_Database();
    const auto recorder = std::make_shared<StatementRecorder>(service);
    QX_LibGlobals::setDB_Database(recorder);
    const bool ran = exec(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (City=\"Zedtown\"), (Phone=\"999\")"));
    // Restored before the first ASSERT: a failed ASSERT leaves the test at once, and the recorder
    // would then stay installed as the global service for whatever runs next.
    QX_LibGlobals::setDB_Database(service);
    ASSERT_TRUE(ran);
    // One statement over the work table's keys.
    ASSERT_EQ(recorder->statements.size(), 1) << recorder->statements.join(QStringLiteral(" | ")).toStdString();
    // The work table's name is matched as any word, since only the form of the statement matters.
    // The anchors at both ends rule out a further condition or a second statement in the same
    // text.
    static const QRegularExpression update(
        QStringLiteral("^UPDATE Customer SET Phone='999' WHERE Customer IN \\(SELECT Customer FROM \\w+\\)$"));
    EXPECT_TRUE(update.match(recorder->statements[0]).hasMatch()) << recorder->statements[0].toStdString();
    // No answer was queued, and the update still goes through: a question without a queued answer
    // counts as agreed to. The two prompts are the question and the closing message.
    ASSERT_EQ(boxes().prompts.size(), 2) << boxes().prompts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(boxes().prompts[0], QStringLiteral("You are about to update 3 customers\r\nDo you wish to proceed ?"));
    EXPECT_EQ(boxes().prompts[1], QStringLiteral("Done!"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Phone='999'"), 3);
    // 9004 lies outside the selection, so its old number shows that the key condition held.
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9004"), QStringLiteral("444"));
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [Customer]")});

    // One record: no plural; Cancel changes nothing.
    boxes().prompts.clear();
    // A queued answer is used by the next question. After Cancel the list holds the question
    // alone, without the closing "Done!", and the phone keeps its value.
    boxes().answers.enqueue(rt::vbCancel);
    ASSERT_TRUE(exec(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (Customer=9004), (Phone=\"000\")")));
    EXPECT_EQ(boxes().prompts, QStringList{QStringLiteral("You are about to update 1 customer\r\nDo you wish to proceed ?")});
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9004"), QStringLiteral("444"));
}

TEST_F(BulkAndMergeTest, BulkCommandsRefuseBeforeAnyQuestion)
{
    struct Case {
        const char* command;
        const char* parameters;
        int error;
        const char* text;  // the start of the error's text
    };
    // Each row pairs a parameter text with the error number and the beginning of the message. The
    // selections that find nothing and those that name a wrong table or field differ in number, so
    // a refusal for the wrong reason fails the test. The row with City and Phone together shows
    // that one bad value refuses the whole update, although City by itself would be accepted.
    const Case cases[] = {
        {"BulkUpdate", "NoSuchTable, (City=\"Zedtown\"), (Phone=\"1\")", 14555, "Database does not have table NoSuchTable"},
        {"BulkUpdate", "Customer, (City=\"Zedtown\"), ()", 18766, "Please specify new values"},
        {"BulkUpdate", "Customer, (City=\"Zedtown\"), (Subject=\"x\")", 15558, "Field "},
        {"BulkUpdate", "Customer, (City=\"Nowhere\"), (Phone=\"1\")", 18500, "There is nothing to update"},
        // Phone holds 30 characters: one more is refused with the field's message before anything is
        // asked or changed.
        {"BulkUpdate", "Customer, (City=\"Zedtown\"), (City=\"Zedtown\", Phone=\"1234567890123456789012345678901\")", 18600,
         "Invalid value in field Phone\r\nThis field may contain text up to 30 characters."},
        {"BulkDelete", "ListToContact, (List=1)", 14556, "Table ListToContact does not have a single-field Uid"},
        {"BulkDelete", "Customer, (City=\"Nowhere\")", 18500, "There is nothing to delete"},
        {"BulkDelete", "\"Customer; DROP TABLE Sale\", (City=\"Zedtown\")", 14555, "Database does not have table"},
    };
    // The prompts are emptied for each case, so the last check says that this very command was
    // refused before it asked anything. EXPECT is used so that one failing case does not hide the
    // ones after it.
    for (const Case& c : cases) {
        boxes().prompts.clear();
        EXPECT_EQ(errorOf(QLatin1String(c.command), QString::fromUtf8(c.parameters)), c.error) << c.parameters << " " << lastError.toStdString();
        EXPECT_TRUE(lastError.startsWith(QString::fromUtf8(c.text))) << lastError.toStdString();
        EXPECT_TRUE(boxes().prompts.isEmpty()) << c.parameters;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE City='Zedtown' AND Phone='1'"), 0);
    // The phones are compared one by one with the values from SetUp, including the NULL of 9002,
    // so a partial or a different change would show as well.
    for (const auto& [customer, phone] : {std::pair{9001, "111"}, std::pair{9002, "<null>"}, std::pair{9003, "333"}})
        EXPECT_EQ(text(QStringLiteral("SELECT Phone FROM Customer WHERE Customer=%1").arg(customer)), QString::fromLatin1(phone));
    // The last case passes a quoted text with a semicolon as the table name. It is looked up as
    // one name and not found; the Sale table must still be there with its rows.
    EXPECT_GT(count("SELECT COUNT(*) FROM Sale"), 0);

    // Thirty characters fit.
    ASSERT_EQ(errorOf(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (Customer=9004), (Phone=\"123456789012345678901234567890\")")), 0)
        << lastError.toStdString();
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9004"), QStringLiteral("123456789012345678901234567890"));
}

// The customers with a field of the staff's codes, as a field designed with a list of values has it.
class BulkCodeFieldTest : public BulkAndMergeTest {
protected:
    // The column is added to the table and its name to the stored field list of Customer, so that
    // the table and its description agree. Both changes are made before the database opens.
    QStringList extraStatements() const override
    {
        return {QStringLiteral("ALTER TABLE Customer ADD COLUMN Staff TEXT(20)"),
                QStringLiteral("UPDATE ZuRez_DBObjects SET fieldsList = fieldsList || ', Staff' WHERE dbObject = 'Customer'")};
    }
};

// New values the record window would not take get the field's own message and change nothing: a
// name that is no code of its field, a text longer than its field; a code of the field updates exactly
// the customers selected.
TEST_F(BulkCodeFieldTest, UpdateSelectedTakesWhatTheFieldTakes)
{
    // The first value is no code of the Staff field. The second has 21 characters where
    // Salesperson takes 20, one past the limit.
    const struct {
        const char* newValues;
        int error;
        const char* text;
    } refused[] = {
        {"(Staff=\"ZZZZ\")", 17655, "Unknown value for field Staff"},
        {"(Salesperson=\"123456789012345678901\")", 18600,
         "Invalid value in field Salesperson\r\nThis field may contain text up to 20 characters."},
    };
    for (const auto& r : refused) {
        boxes().prompts.clear();
        EXPECT_EQ(errorOf(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (City=\"Zedtown\"), ") + QLatin1String(r.newValues)),
                  r.error)
            << r.newValues;
        // The whole message is compared here, not just its beginning, because these are the texts
        // the user reads for the field.
        EXPECT_EQ(lastError, QString::fromUtf8(r.text));
        EXPECT_TRUE(boxes().prompts.isEmpty()) << r.newValues;
    }
    // Staff was added without values, so any value in it must come from a refused update. The LIKE
    // also catches a long text that had been cut to fit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Staff IS NOT NULL OR Salesperson LIKE '1234%'"), 0);

    ASSERT_EQ(errorOf(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (City=\"Zedtown\"), (Staff=\"BRAMO\")")), 0)
        << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Staff = 'BRAMO'"), 3);
    // The first count covers all customers and the second only Zedtown. Both being 3 means that
    // the three selected customers got the code and nobody else did.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Staff = 'BRAMO' AND City = 'Zedtown'"), 3);
}

// Records other tables point at are not deleted, nothing of the selection is, and the message names a
// table that holds them: customers with a communication, on a contact list (whose Contact column holds
// the customer's key) or with sales, a product on sale items, a staff code on communications. What
// nobody points at goes.
TEST_F(BulkAndMergeTest, BulkDeleteRefusesRecordsThatOtherTablesStillHold)
{
    // These rows decide the cases below: 9001 is held by a communication, 9003 by a contact list,
    // and 9002 by nothing. Product 990 is new and on no sale item, so it can go.
    run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject) VALUES (990001, 9001, 'Call back')"));
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (1, 9003)"));
    run(QStringLiteral("INSERT INTO Product (Product, Product_Name) VALUES (990, 'Never sold')"));
    // The staff code, product and customer are read from the referring tables themselves, so each
    // is sure to be in use whatever rows the demonstration data holds. The count helper serves
    // here to fetch a number, not to count.
    const QString staff = text("SELECT MIN(Staff) FROM Communication");
    const int sold = count("SELECT MIN(Product) FROM SaleItem");
    const int buyer = count("SELECT MIN(Customer) FROM Sale");
    struct Case {
        QString parameters;
        QString rows;  // the rows the selection names
        QStringList holders;  // the tables the message may name; empty: deleted
    };
    // For the Zedtown selection both Communication (9001) and ListToContact (9003) hold records,
    // yet only Communication is accepted: it must be the table that is reported first. For the
    // buyer taken from Sale, several tables may hold records, so any of those listed will do.
    // Changing the order in which tables are examined can therefore fail the first case.
    const Case cases[] = {
        {QStringLiteral("Customer, (City=\"Zedtown\")"), QStringLiteral("Customer WHERE City='Zedtown'"), {QStringLiteral("Communication")}},
        {QStringLiteral("Customer, (Customer=9003)"), QStringLiteral("Customer WHERE Customer=9003"), {QStringLiteral("ListToContact")}},
        {QStringLiteral("Customer, (Customer=%1)").arg(buyer), QStringLiteral("Customer WHERE Customer=%1").arg(buyer),
         {QStringLiteral("Contact"), QStringLiteral("Communication"), QStringLiteral("Sale"), QStringLiteral("Equipment"),
          QStringLiteral("ListToContact")}},
        {QStringLiteral("Product, (Product=%1)").arg(sold), QStringLiteral("Product WHERE Product=%1").arg(sold), {QStringLiteral("SaleItem")}},
        {QStringLiteral("Staff, (Staff=\"%1\")").arg(staff), QStringLiteral("Staff WHERE Staff='%1'").arg(staff),
         {QStringLiteral("Communication"), QStringLiteral("Sale")}},
        {QStringLiteral("Customer, (Customer=9002)"), QStringLiteral("Customer WHERE Customer=9002"), {}},
        {QStringLiteral("Product, (Product=990)"), QStringLiteral("Product WHERE Product=990"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.toStdString());
        // The number of rows before the command must be above zero; otherwise "unchanged" or
        // "gone" would hold for an empty selection and prove nothing.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows);
        ASSERT_GT(before, 0);
        boxes().prompts.clear();
        // Cleared for each case, so that the single refresh expected after a deletion belongs to
        // this command.
        sent->sent.clear();
        const int error = errorOf(QStringLiteral("BulkDelete"), c.parameters);
        if (c.holders.isEmpty()) {
            ASSERT_EQ(error, 0) << lastError.toStdString();
            // Only the question is shown; unlike the bulk update, a deletion has no closing
            // message.
            EXPECT_EQ(boxes().prompts.size(), 1);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows), 0);
            EXPECT_EQ(sentLike("cmdRefreshEntity").size(), 1);
            continue;
        }
        EXPECT_EQ(error, 18500);
        static const QRegularExpression refusal(QStringLiteral("^The records cannot be deleted: table (\\w+) holds related records$"));
        const QRegularExpressionMatch m = refusal.match(lastError);
        // An ASSERT, because the next line reads the captured table name, which exists only when
        // the pattern matched.
        ASSERT_TRUE(m.hasMatch()) << lastError.toStdString();
        EXPECT_TRUE(c.holders.contains(m.captured(1))) << lastError.toStdString();
        EXPECT_TRUE(boxes().prompts.isEmpty()) << "refused before the question";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + c.rows), before);
    }
    // The prompts left over are those of the last case, so this depends on Product 990 staying at
    // the end of the list. It also checks the singular form for one record.
    EXPECT_EQ(boxes().prompts, QStringList{QStringLiteral("You are about to delete 1 product\r\nDo you wish to proceed ?")});
}

TEST_F(BulkAndMergeTest, AReplicaMayUpdateButNeitherDeleteNorMerge)
{
    state().ReplicaMode = Clientbook::LibraryState::Replica::Yes;
    // A chooser is installed so that the merge would have a record to keep; the refusal is then
    // due to the replica mode alone.
    keep(9001);
    // 9002 has no related records and can be deleted in an ordinary database, so nothing but the
    // replica mode stands in the way.
    EXPECT_EQ(errorOf(QStringLiteral("BulkDelete"), QStringLiteral("Customer, (Customer=9002)")), 18503);
    EXPECT_EQ(lastError, QStringLiteral("Record deletion is not allowed"));
    EXPECT_EQ(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, (Customer=(9001, 9002))")), 18503);
    // The text is checked along with the number because MergeContacts also raises 18503 when just
    // one record is selected.
    EXPECT_EQ(lastError, QStringLiteral("Record deletion is not allowed"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE City='Zedtown'"), 3);
    EXPECT_EQ(errorOf(QStringLiteral("BulkUpdate"), QStringLiteral("Customer, (Customer=9002), (Phone=\"222\")")), 0) << lastError.toStdString();
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9002"), QStringLiteral("222"));
}

// The quick search bar's command opens the bar and nothing else: it used to fall through into a new sale.
TEST_F(BulkAndMergeTest, TheQuickSearchCommandMakesNoSale)
{
    // The demonstration data has sales of its own, so the count is compared with the one taken
    // before the command and not with zero.
    const int sales = count("SELECT COUNT(*) FROM Sale");
    ASSERT_TRUE(exec(QStringLiteral("ShowQuickSearch")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), sales);
    EXPECT_TRUE(sentLike("cmdExec").isEmpty());
}

// ---- Duplicate-matching fields and the duplicates list

TEST_F(BulkAndMergeTest, MatchingFieldsArePromptedStoredAndLeaveOtherEntitiesAlone)
{
    // All marks are removed first, so the first prompt must come without preset fields, as
    // "DuplField=?". One Contact field is then marked again, to show later that setting up
    // Customer does not touch it.
    run(QStringLiteral("UPDATE SetFields SET IncInUID=0"));
    run(QStringLiteral("UPDATE SetFields SET IncInUID=-1 WHERE Entity='Contact' AND Field='Contact_Name'"));
    ASSERT_TRUE(exec(QStringLiteral("SetupDuplicatesParam"), QStringLiteral("Customer, MnuSetupDuplFields")));
    EXPECT_EQ(sentLike("ExecPromptParam"), QStringList{QStringLiteral("ExecPromptParam [MnuSetupDuplFields, (DuplField=?)]")});

    ASSERT_TRUE(exec(QStringLiteral("SetupDuplicatesEntry"), QStringLiteral("Customer, (DuplField=(\"Customer_Name\", \"City\"))")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields WHERE Entity='Customer' AND IncInUID<>0"), 2);
    // Together with the count before it: exactly two Customer fields are marked, they are the two
    // that were named, and the mark is stored as -1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields WHERE Entity='Customer' AND Field IN ('Customer_Name', 'City') AND IncInUID=-1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields WHERE Entity='Contact' AND Field='Contact_Name' AND IncInUID<>0"), 1);
    const QStringList alerts = sentLike("cmdAlert");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("matched to the database by these fields: \r\n"))) << alerts[0].toStdString();

    // The earlier prompt must be dropped from the record, or two would be found below.
    sent->sent.clear();
    ASSERT_TRUE(exec(QStringLiteral("SetupDuplicatesParam"), QStringLiteral("Customer, MnuSetupDuplFields")));
    const QStringList prompt = sentLike("ExecPromptParam");
    ASSERT_EQ(prompt.size(), 1);
    EXPECT_TRUE(prompt[0].startsWith(QStringLiteral("ExecPromptParam [MnuSetupDuplFields, (DuplField=("))) << prompt[0].toStdString();
    // Now the prompt carries the stored fields as its preset. Their order is not fixed by the
    // test, only that both are there.
    EXPECT_TRUE(prompt[0].contains(QStringLiteral("Customer_Name")) && prompt[0].contains(QStringLiteral("City")));

    EXPECT_EQ(errorOf(QStringLiteral("SetupDuplicatesEntry"), QStringLiteral("Customer, (City=\"x\")")), 9433);
    // Commas and parentheses separate parameters, so a menu name that contains them is refused
    // with error 5 even though it is quoted.
    EXPECT_EQ(errorOf(QStringLiteral("SetupDuplicatesParam"), QStringLiteral("Customer, \"Mnu, (x)\"")), 5);
}

TEST_F(BulkAndMergeTest, TheDuplicatesListSortsByTheChosenFieldsAndRemembersThem)
{
    // Without a remembered choice the prompt has to come up bare; otherwise one left in the
    // demonstration data would appear in it.
    run(QStringLiteral("DELETE FROM ZuRez_Parameters WHERE ParamName='LastDeduplication'"));
    ASSERT_TRUE(exec(QStringLiteral("ShowDuplicatesParam"), QStringLiteral("get (Customer) @()")));
    EXPECT_EQ(sentLike("ExecPromptParam"), QStringList{QStringLiteral("ExecPromptParam [MnuListDuplContacts, (DuplField=?)]")});

    ASSERT_TRUE(exec(QStringLiteral("ShowDuplicates"),
                     QStringLiteral("get (Customer_Name, City) @() by (Customer), (DuplField=\"City\")")));
    const QStringList lists = sentLike("cmdListView");
    ASSERT_EQ(lists.size(), 1);
    // The chosen field reaches the list twice: as the sort order added to the enquiry and as the
    // DuplField parameter passed on beside it.
    EXPECT_TRUE(lists[0].contains(QStringLiteral("Sort by (City ASC), (DuplField=\"City\")"))) << lists[0].toStdString();
    const QString stored = text("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName='LastDeduplication'");
    // The choice is stored in the form of a prompt parameter with its default, so that it can be
    // put into the next prompt as it stands.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("DuplField=?(MN Default=("))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("City"))) << stored.toStdString();

    struct Case {
        const char* fixed;
        int error;
    };
    // A selection without DuplField and one with an unknown field have different numbers. In a
    // list, one unknown name is enough to refuse the whole.
    const Case cases[] = {
        {"(City=\"x\")", 19433},
        {"(DuplField=\"NoSuchField\")", 19436},
        {"(DuplField=(\"City\", \"NoSuchField\"))", 19436},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(QStringLiteral("ShowDuplicates"), QStringLiteral("get (Customer_Name) @() by (Customer), ") + QString::fromUtf8(c.fixed)),
                  c.error)
            << c.fixed;
    // The refused commands must leave the remembered choice as it was; the stored text is compared
    // in full.
    EXPECT_EQ(text("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName='LastDeduplication'"), stored);

    sent->sent.clear();
    ASSERT_TRUE(exec(QStringLiteral("ShowDuplicatesParam"), QStringLiteral("get (Customer) @()")));
    // The stored text appears in the prompt unchanged, so its form must stay one that the prompt
    // understands.
    EXPECT_EQ(sentLike("ExecPromptParam"), QStringList{QStringLiteral("ExecPromptParam [MnuListDuplContacts, (") + stored + QStringLiteral(")]")});
}

// The duplicates list shows the fields it is sorted by: those it does not show yet stand first (after
// the record in a "Details" item), in the order of the sort; those it shows stay where they are.
TEST_F(BulkAndMergeTest, TheDuplicatesListShowsTheFieldsItIsSortedBy)
{
    // In the third case CreatedBy and CPostCode are not shown yet, so they go in front in that
    // order, while Customer_Name keeps its place behind them. The sort still follows the choice,
    // with Customer_Name in the middle: columns and sort order may differ. In the first case only
    // CNLastName is new, and it goes inside the parentheses of the Details item.
    const struct Case {
        const char* enquiry;
        const char* fields;
        const char* shown;
    } cases[] = {
        {"get (Customer Details (Customer_Name, City)) @() by (Customer)", "(\"CNLastName\", \"City\")",
         "get (Customer Details (CNLastName, Customer_Name, City)) @() by (Customer) Sort by (CNLastName ASC, City ASC)"},
        {"get (Customer_Name, City) @() by (Customer)", "\"City\"", "get (Customer_Name, City) @() by (Customer) Sort by (City ASC)"},
        {"get (Customer_Name) @() by (Customer)", "(\"CreatedBy\", \"Customer_Name\", \"CPostCode\")",
         "get (CreatedBy, CPostCode, Customer_Name) @() by (Customer) Sort by (CreatedBy ASC, Customer_Name ASC, CPostCode ASC)"},
    };
    for (const Case& c : cases) {
        sent->sent.clear();
        ASSERT_TRUE(exec(QStringLiteral("ShowDuplicates"),
                         QString::fromUtf8(c.enquiry) + QStringLiteral(", (DuplField=") + QString::fromUtf8(c.fields) + QLatin1Char(')')));
        const QStringList lists = sentLike("cmdListView");
        ASSERT_EQ(lists.size(), 1) << c.enquiry;
        // The comparison runs up to the start of the next parameter, so nothing may follow the
        // sort order in the enquiry.
        EXPECT_TRUE(lists[0].startsWith(QStringLiteral("cmdListView [") + QString::fromUtf8(c.shown) + QStringLiteral(", ("))) << lists[0].toStdString();
    }
}

// ---- Merging

TEST_F(BulkAndMergeTest, MergingFillsBlanksMovesChildrenAndDeletesTheOthers)
{
    // The two blanks test opposite directions: 9001, which is kept, lacks a phone and must take
    // 333 from 9003, while 9003 lacks a city and must not blank out Zedtown in 9001.
    run(QStringLiteral("UPDATE Customer SET Phone=NULL WHERE Customer=9001"));
    run(QStringLiteral("UPDATE Customer SET City=NULL WHERE Customer=9003"));
    run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject) VALUES (990001, 9003, 'Call back')"));
    run(QStringLiteral("INSERT INTO Sale (Sale, Customer) VALUES (990002, 9003)"));
    // Both customers are on list 1 and only 9003 is on list 2. Simply changing the key would put
    // 9001 on list 1 twice; the merge must end with one row for each list.
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (1, 9001)"));
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (1, 9003)"));
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (2, 9003)"));
    keep(9001);
    // DuplField may stand beside the keys, as it does when the selection comes from the duplicates
    // list; it does not take part in choosing the records.
    ASSERT_EQ(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, (Customer=(9001, 9003), DuplField=\"City\")")), 0)
        << lastError.toStdString();
    EXPECT_EQ(offered, (QList<long>{9001, 9003}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer=9003"), 0);
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9001"), QStringLiteral("333")) << "a blank is filled";
    EXPECT_EQ(text("SELECT Customer_Name FROM Customer WHERE Customer=9001"), QStringLiteral("Zed One")) << "a value stays";
    EXPECT_EQ(text("SELECT City FROM Customer WHERE Customer=9001"), QStringLiteral("Zedtown"));
    EXPECT_EQ(text("SELECT Customer FROM Communication WHERE Communication=990001"), QStringLiteral("9001"));
    EXPECT_EQ(text("SELECT Customer FROM Sale WHERE Sale=990002"), QStringLiteral("9001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListToContact WHERE Contact=9001 AND List=1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListToContact WHERE Contact=9001 AND List=2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListToContact WHERE Contact=9003"), 0);
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [Customer]")});
}

TEST_F(BulkAndMergeTest, MergingNeedsTwoToTenRecords)
{
    keep(9001);
    // Makes customers 9100 to 9110, eleven in all, which is one more than a merge takes.
    for (int k = 0; k < 11; ++k)
        run(QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (%1, 'Many')").arg(9100 + k));
    struct Case {
        const char* fixed;
        int error;
    };
    // In order: one record is too few; the range 9100-9110 gives eleven, too many; a selection by
    // city, or by DuplField alone, names no keys; and keys that do not exist find nothing. Each
    // has its own error, though the city would select three customers, a number that is allowed.
    const Case cases[] = {
        {"(Customer=9001)", 18503},
        {"(Customer=(9100-9110))", 18504},
        {"(City=\"Zedtown\")", 18501},
        {"(DuplField=\"City\")", 18501},
        {"(Customer=(8999990, 8999991))", 18500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, ") + QString::fromUtf8(c.fixed)), c.error) << c.fixed;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name='Many'"), 11);

    // Cancelling the chooser changes nothing.
    Clientbook::modMerge::InstallChooser([](const std::shared_ptr<QX_IRecordset>&, const QString&) -> int {
        // The return type is written out because the lambda has no return statement: raising the
        // error is how a chooser reports that the user gave up. The number must come out of the
        // command unchanged.
        rt::raise(18000, QStringLiteral("chooser"), QStringLiteral("Request cancelled"));
    });
    EXPECT_EQ(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, (Customer=(9001, 9002))")), 18000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE City='Zedtown'"), 3);
}

// Both customers have a contact of one name, which a unique index (over the added contacts) allows once
// per customer: moving the second customer's contacts fails, whatever was moved before.
class MergeFailureTest : public BulkAndMergeTest {
protected:
    // The index is limited to contacts above 990000, so repeated names in the demonstration rows
    // cannot keep it from being created. The two rows are allowed as (9001, Same Name) and (9002,
    // Same Name); once the second is moved to 9001 they are equal and the statement fails.
    QStringList extraStatements() const override
    {
        return {QStringLiteral("INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (990011, 9001, 'Same Name')"),
                QStringLiteral("INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (990012, 9002, 'Same Name')"),
                QStringLiteral("CREATE UNIQUE INDEX ContactNamePerCustomer ON Contact (Customer, Contact_Name) WHERE Contact > 990000")};
    }
};

TEST_F(MergeFailureTest, AFailingStatementLeavesTheDatabaseAsItWas)
{
    run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject) VALUES (990001, 9002, 'Call back')"));
    run(QStringLiteral("INSERT INTO Sale (Sale, Customer) VALUES (990002, 9002)"));
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (1, 9001)"));
    run(QStringLiteral("INSERT INTO ListToContact (List, Contact) VALUES (1, 9002)"));
    keep(9001);
    // Any error will do, since the failure comes from the index and not from a check of the merge
    // itself.
    EXPECT_NE(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, (Customer=(9001, 9002))")), 0);
    // Each kind of row a merge moves or removes is looked at separately, because the test does not
    // know which statements ran before the one that failed. A merge that did not undo its earlier
    // steps would show in at least one of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer=9002"), 1);
    EXPECT_EQ(text("SELECT Customer FROM Communication WHERE Communication=990001"), QStringLiteral("9002"));
    EXPECT_EQ(text("SELECT Customer FROM Sale WHERE Sale=990002"), QStringLiteral("9002"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListToContact WHERE Contact=9002"), 1);
    EXPECT_EQ(text("SELECT Customer FROM Contact WHERE Contact=990012"), QStringLiteral("9002"));
    EXPECT_EQ(text("SELECT Phone FROM Customer WHERE Customer=9002"), QStringLiteral("<null>"));
    // No refresh may be sent, since there is no change for the windows to show.
    EXPECT_TRUE(sentLike("cmdRefreshEntity").isEmpty());

    // Without the clash the same merge goes through.
    run(QStringLiteral("UPDATE Contact SET Contact_Name='Other Name' WHERE Contact=990012"));
    // The chooser from keep is still installed and the data is as it was, so the same command can
    // be repeated. That it now succeeds also shows that the failed merge left nothing behind that
    // blocks the next one.
    ASSERT_EQ(errorOf(QStringLiteral("MergeContacts"), QStringLiteral("Customer, (Customer=(9001, 9002))")), 0) << lastError.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer=9002"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListToContact WHERE Contact=9001"), 1);
    EXPECT_EQ(text("SELECT Customer FROM Contact WHERE Contact=990012"), QStringLiteral("9001"));
}

TEST_F(BulkAndMergeTest, KeysThatAreNoWholeNumbersAreRefused)
{
    struct Case {
        rt::Variant value;
        bool accepted;
        qint64 key;
    };
    // A key is accepted by its value and not by its type: 42 as an integer, a double or a text. A
    // fraction is not rounded, a text must be a number to its end, and null is not taken as 0.
    const Case cases[] = {
        {rt::Variant(qint32(42)), true, 42},
        {rt::Variant(42.0), true, 42},
        {rt::Variant(QStringLiteral("42")), true, 42},
        {rt::Variant(42.5), false, 0},
        {rt::Variant(QStringLiteral("42 OR 1=1")), false, 0},
        {rt::Variant::null(), false, 0},
    };
    for (const Case& c : cases) {
        qint64 key = 0;
        // Assumed accepted until an error arrives; refusals must carry number 13, the type
        // mismatch of Visual Basic.
        bool accepted = true;
        try {
            key = Clientbook::modMerge::WholeKey(c.value);
        } catch (const rt::RuntimeError& e) {
            accepted = false;
            EXPECT_EQ(e.number(), 13);
        }
        EXPECT_EQ(accepted, c.accepted) << c.value.toInvariantString().toStdString();
        if (c.accepted) {
            EXPECT_EQ(key, c.key);
        }
    }
}

// ---- Field definitions

class FieldDefinitionsTest : public BulkAndMergeTest {
protected:
    // Adds an entity of its own, Zed, with three fields numbered 100, 200 and 300, so that the
    // tests can state the complete order after each command.
    void SetUp() override
    {
        BulkAndMergeTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        // Free names are sought across all entities, so any such row in the demonstration data
        // would shift the numbers the tests expect.
        run(QStringLiteral("DELETE FROM SetFields WHERE Field LIKE 'NewField%'"));
        for (const char* row : {"('Zed', 'Alpha', 100)", "('Zed', 'Beta', 200)", "('Zed', 'Gamma', 300)"})
            run(QStringLiteral("INSERT INTO SetFields (Entity, Field, Seq_No) VALUES ") + QLatin1String(row));
    }
    // Gives the fields of Zed as one text, such as "Alpha 100, Beta 200, Gamma 300", so a single
    // comparison checks names, order, numbering and that no field is extra or missing.
    static QString orders()
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Field, Seq_No FROM SetFields WHERE Entity='Zed' ORDER BY Seq_No"),
                                                            dao::dbOpenSnapshot);
        QStringList out;
        for (; !r->Eof(); r->MoveNext())
            out << r->value(0).toString() + QLatin1Char(' ') + r->value(1).toInvariantString();
        return out.join(QStringLiteral(", "));
    }
};

TEST_F(FieldDefinitionsTest, ANewFieldGoesRightAfterTheHighlightedOne)
{
    // The first free "NewField" name, asked of nobody: the field editor renames it.
    host.inputBox->prompts.clear();
    ASSERT_TRUE(exec(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\", Field=\"Beta\")")));
    EXPECT_TRUE(host.inputBox->prompts.isEmpty());
    // Beta has 200, so the new field takes 300 and Gamma moves from 300 to 400.
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, Beta 200, NewField0 300, Gamma 400"));
    EXPECT_TRUE(scalar("SELECT Visible FROM SetFields WHERE Field='NewField0'").toBool());
    EXPECT_EQ(text("SELECT Width FROM SetFields WHERE Field='NewField0'"), QStringLiteral("40"));
    EXPECT_EQ(text("SELECT Type FROM SetFields WHERE Field='NewField0'"), QStringLiteral("10"));
    EXPECT_EQ(text("SELECT Field_Name FROM SetFields WHERE Field='NewField0'"), QStringLiteral("NewField0"));
    // Checked before the next insertion, because the record of commands is not cleared in this
    // test and would then hold more than one refresh.
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [Field]")});

    // The entity is looked up when the selection does not name it; a name another entity holds is
    // taken too, and the gap it leaves is filled first.
    run(QStringLiteral("INSERT INTO SetFields (Entity, Field, Seq_No) VALUES ('Other', 'NewField1', 100)"));
    ASSERT_TRUE(exec(QStringLiteral("InsertField"), QStringLiteral("(Field=\"Alpha\")")));
    // NewField0 belongs to Zed and NewField1 to Other, so the next free name is NewField2. It goes
    // after Alpha and the fields behind it move up by 100.
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, NewField2 200, Beta 300, NewField0 400, Gamma 500"));
    run(QStringLiteral("DELETE FROM SetFields WHERE Entity='Other'"));
    // With the row of Other gone, NewField1 is free again and is used before NewField3. Gamma is
    // the last field, so the new one simply gets the next number, 600.
    ASSERT_TRUE(exec(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\", Field=\"Gamma\")")));
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, NewField2 200, Beta 300, NewField0 400, Gamma 500, NewField1 600"));

    // A missing highlight changes nothing.
    EXPECT_EQ(errorOf(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\")")), 18788);
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, NewField2 200, Beta 300, NewField0 400, Gamma 500, NewField1 600"));
}

TEST_F(FieldDefinitionsTest, TenNewFieldsAreTheMost)
{
    // Each field is put directly after Alpha and pushes the earlier ones back, so the newest
    // stands first: NewField9 at 200, NewField8 at 300.
    for (int d = 0; d <= 9; ++d)
        ASSERT_TRUE(exec(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\", Field=\"Alpha\")"))) << d;
    const QString ten = orders();
    EXPECT_TRUE(ten.startsWith(QStringLiteral("Alpha 100, NewField9 200, NewField8 300"))) << ten.toStdString();
    boxes().prompts.clear();
    EXPECT_EQ(errorOf(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\", Field=\"Alpha\")")), 18787);
    EXPECT_EQ(lastError, QStringLiteral("You already have 10 fields 'NewField'. Please remove or rename them before proceeding"));
    // The refused insertion must not have moved any field to make room before it failed.
    EXPECT_EQ(orders(), ten);
    // The highlight is not even looked at: the names run out first.
    EXPECT_EQ(errorOf(QStringLiteral("InsertField"), QStringLiteral("(Entity=\"Zed\")")), 18787);
}

TEST_F(FieldDefinitionsTest, RemovingClosesUpTheOrder)
{
    boxes().prompts.clear();
    ASSERT_TRUE(exec(QStringLiteral("RemoveField"), QStringLiteral("(Entity=\"Zed\", Field=\"Alpha\")")));
    EXPECT_EQ(boxes().prompts, QStringList{QStringLiteral("You are about to delete 1 field(s). would you like to proceed?")});
    // The remaining fields are numbered again from 100: Beta goes from 200 to 100 and Gamma from
    // 300 to 200.
    EXPECT_EQ(orders(), QStringLiteral("Beta 100, Gamma 200"));
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [Field]")});

    // Without an entity nothing happens and nothing is shown; without fields the command refuses.
    boxes().prompts.clear();
    // The command reports success although it did nothing, so callers cannot tell this case by its
    // result.
    ASSERT_TRUE(exec(QStringLiteral("RemoveField"), QStringLiteral("(Field=\"Beta\")")));
    EXPECT_TRUE(boxes().prompts.isEmpty());
    EXPECT_EQ(orders(), QStringLiteral("Beta 100, Gamma 200"));
    EXPECT_EQ(errorOf(QStringLiteral("RemoveField"), QStringLiteral("(Entity=\"Zed\")")), 18788);
}

TEST_F(FieldDefinitionsTest, AFieldTheEditorRefusesIsReportedAndTheOthersGo)
{
    // A field listed in SysFields is one the editor will not delete; this makes Alpha such a
    // field.
    run(QStringLiteral("INSERT INTO SysFields (Field) VALUES ('Alpha')"));
    boxes().prompts.clear();
    ASSERT_TRUE(exec(QStringLiteral("RemoveField"), QStringLiteral("(Entity=\"Zed\", Field=(\"Alpha\", \"Gamma\"))")));
    // At least the question and the report about Alpha are needed; the ASSERT also guards the
    // access to the first prompt below.
    ASSERT_GE(boxes().prompts.size(), 2) << boxes().prompts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(boxes().prompts[0], QStringLiteral("You are about to delete 2 field(s). would you like to proceed?"));
    EXPECT_TRUE(boxes().prompts.join(QStringLiteral(" | ")).contains(QStringLiteral("Alpha is required by the system")))
        << boxes().prompts.join(QStringLiteral(" | ")).toStdString();
    // Gamma was removed although Alpha, named before it, was refused. The question had counted
    // both, since the refusal comes only when each field is deleted.
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, Beta 200"));

    // Cancel deletes nothing.
    boxes().prompts.clear();
    boxes().answers.enqueue(rt::vbCancel);
    ASSERT_TRUE(exec(QStringLiteral("RemoveField"), QStringLiteral("(Entity=\"Zed\", Field=\"Beta\")")));
    EXPECT_EQ(orders(), QStringLiteral("Alpha 100, Beta 200"));
}
