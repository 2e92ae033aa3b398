// New sales, communications and contacts made from a window's selection by the library's commands, on a
// copy of the new-database template with the real editors; what the commands send to the framework is
// recorded.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/app/ISelectContact.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IMenus.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// A contact picker that answers as scripted: the chosen record's items, or none (a picker that lets
// the user leave without a record).
class ScriptedPicker : public Clientbook::ISelectContact {
public:
    // Shared with the test because the installed factory makes the picker out of the test's reach,
    // and the log outlives it. Each ShowList adds one entry, so the size tells how often a picker
    // was shown.
    struct Log {
        QStringList shown;  // the criteria
    };
    ScriptedPicker(std::shared_ptr<Log> log, QString answer) : log_(std::move(log)), answer_(std::move(answer)) {}
    // Logs before raising, so a cancelled picker still counts as shown.
    void ShowList(const OP_ExpressionsPtr& Fixed) override
    {
        log_->shown << (Fixed ? Fixed->toString() : QString());
        if (answer_ == QLatin1String("cancel"))
            rt::raise(18000, QStringLiteral("ScriptedPicker"), QStringLiteral("Request cancelled"));
    }
    // Turns the scripted answer into items by parsing it as the fixed part of a description:
    // "Customer=12" becomes "get (Customer) @(Customer=12)", whose Fixed() holds that one item. An
    // empty answer gives null, a picker left without a choice.
    OP_ExpressionsPtr Fixed() const override
    {
        if (answer_.isEmpty() || answer_ == QLatin1String("cancel"))
            return nullptr;
        auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer) @(") + answer_ + QStringLiteral(")")));
        return desc->Fixed();
    }

private:
    std::shared_ptr<Log> log_;
    QString answer_;
};

}  // namespace

// Runs the commands by name on seeded data and compares the rows written, the questions asked and
// the commands sent on. A test calls exec, or errorOf when an error number matters; the recorder
// keeps what is sent as "name [parameters]", and sentLike picks out the entries of one command.
// Keys are predictable because SetUp puts EntityMaxId at 40, so the first new record is 41. Box
// answers and the picker have to be in place before the command runs.
class NewRecordsTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        // Two customers share Ashby, so that city finds more than one record, while the name Brook
        // Mill finds just one.
        open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (12, 'Hollow Oak Ltd', 'Ashby')"),
              QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (13, 'Brook Mill', 'Ashby')"),
              QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (14, 'Cinder Lane', 'Thorne')"),
              QStringLiteral("INSERT INTO Contact (Contact, Customer, Contact_Name) VALUES (5, 12, 'Ivy Hollow')"),
              QStringLiteral("UPDATE EntityMaxId SET MaxId=40 WHERE Entity IN ('Communication', 'Sale', 'Contact')")});
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
    }
    void TearDown() override
    {
        // The factory is installed outside the fixture object, so it would carry over into the
        // next test unless removed here.
        Clientbook::ISelectContact::Install(nullptr);
        RecordEditorFixture::TearDown();
    }
    // The log is copied to a local so that the factory holds the shared pointer itself and not the
    // test object. Each call of the factory makes a new picker with the same answer.
    void pickerAnswers(const QString& answer)
    {
        auto log = pickerLog;
        Clientbook::ISelectContact::Install([log, answer] { return std::make_shared<ScriptedPicker>(log, answer); });
    }
    // The error number a command raises (0: none).
    int errorOf(const QString& command, const QString& parameters)
    {
        // Only a RuntimeError becomes a number; another exception escapes and fails the test.
        // lastError is set only on an error, so after a 0 it still holds the previous text.
        try {
            exec(command, parameters);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    // The space and bracket belong to the match, which keeps out longer command names that begin
    // the same way.
    QStringList sentLike(const QString& command) const
    {
        QStringList out;
        for (const QString& s : sent->sent)
            if (s.startsWith(command + QStringLiteral(" [")))
                out << s;
        return out;
    }

    std::shared_ptr<SentCommands> sent;
    std::shared_ptr<ScriptedPicker::Log> pickerLog = std::make_shared<ScriptedPicker::Log>();
    QString lastError;
};

TEST_F(NewRecordsTest, NewSaleOfTheSelectedCustomerIsDatedTodayAndOpensItsDetails)
{
    ASSERT_TRUE(exec(QStringLiteral("newsale"), QStringLiteral("(Customer=12)")));
    ASSERT_EQ(count("SELECT COUNT(*) FROM Sale"), 1);
    EXPECT_EQ(scalar("SELECT Customer FROM Sale").toLong(), 12);
    // The fraction of the clock's serial is the time of day; floor drops it, so the sale is
    // expected to carry the date alone.
    EXPECT_EQ(dateText(scalar("SELECT Sale_Date FROM Sale")), dao::JetDate::toCanonical(std::floor(host.clock->current.serial)));
    EXPECT_EQ(scalar("SELECT Sale FROM Sale").toLong(), 41) << "the key comes from EntityMaxId";
    EXPECT_EQ(sentLike("cmdExec"), QStringList{QStringLiteral("cmdExec [MnuViewSaleDetails, (Sale=41)]")});
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [SaleItem]")});
}

TEST_F(NewRecordsTest, OnlySelectionItemsOfOneValueBecomeValuesOfTheNewSale)
{
    struct Case {
        const char* selection;
        const char* customer;  // the new sale's Customer, "<null>" when none
    };
    // A sale is made in each case, with or without a customer. A range or a list names no single
    // customer, so the column stays NULL instead of taking one of the values.
    const Case cases[] = {
        {"(Customer=(12-14))", "<null>"},          // a range
        {"(Customer=(12, 13))", "<null>"},         // a list
        {"(Customer=13, City=\"Ashby\")", "13"},  // City is no column of a sale
        {"()", "<null>"},
    };
    int made = 0;
    for (const Case& c : cases) {
        sent->sent.clear();
        ASSERT_TRUE(exec(QStringLiteral("NewSale"), QString::fromUtf8(c.selection))) << c.selection;
        ++made;
        // The sales of this loop take the keys 41 to 44, so the count of sales made gives the key.
        const QString key = QString::number(40 + made);
        EXPECT_EQ(sentLike("cmdExec"), QStringList{QStringLiteral("cmdExec [MnuViewSaleDetails, (Sale=") + key + QStringLiteral(")]")})
            << c.selection;
        const rt::Variant customer = scalar("SELECT Customer FROM Sale WHERE Sale=" + key);
        EXPECT_EQ(customer.isNull() ? QStringLiteral("<null>") : customer.toString(), QString::fromUtf8(c.customer)) << c.selection;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), made);
}

TEST_F(NewRecordsTest, NewCommunicationWithoutACustomerAsksWhetherToLinkOne)
{
    // No: an unlinked item, no details window.
    boxes().answers.enqueue(rt::vbNo);
    ASSERT_TRUE(exec(QStringLiteral("NewComm"), QStringLiteral("()")));
    ASSERT_EQ(boxes().prompts.size(), 1);
    EXPECT_EQ(boxes().prompts[0], QStringLiteral("Would you like to link this communication to a Customer?"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_TRUE(scalar("SELECT Customer FROM Communication").isNull());
    EXPECT_EQ(sentLike("cmdCloseParamScreen"), QStringList{QStringLiteral("cmdCloseParamScreen []")});
    EXPECT_TRUE(sentLike("cmdExec").isEmpty());
    EXPECT_EQ(sentLike("cmdRefreshEntity"), QStringList{QStringLiteral("cmdRefreshEntity [Communication]")});

    // Yes: nothing made, the customer prompt runs.
    sent->sent.clear();
    boxes().answers.enqueue(rt::vbYes);
    ASSERT_TRUE(exec(QStringLiteral("NewComm"), QStringLiteral("()")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_EQ(sent->sent, QStringList{QStringLiteral("ExecModalParam [MnuSelectContact]")});

    // Cancel: 18000, nothing made or sent.
    sent->sent.clear();
    boxes().answers.enqueue(rt::vbCancel);
    // Cancel is not the same as No: No still makes an unlinked item, while Cancel abandons the
    // command with an error.
    EXPECT_EQ(errorOf(QStringLiteral("NewComm"), QStringLiteral("()")), 18000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), 1);
    EXPECT_TRUE(sent->sent.isEmpty());
}

TEST_F(NewRecordsTest, NewCommunicationOfACustomerOpensItsDetails)
{
    ASSERT_TRUE(exec(QStringLiteral("NewComm"), QStringLiteral("(Customer=12)")));
    EXPECT_TRUE(boxes().prompts.isEmpty()) << "no question with a customer";
    EXPECT_EQ(scalar("SELECT Customer FROM Communication WHERE Communication=41").toLong(), 12);
    // A new item has no status: the general details.
    EXPECT_EQ(sentLike("cmdExec"), QStringList{QStringLiteral("cmdExec [MnuGenCommDetails, (Communication=41, Customer=12)]")});
}

TEST_F(NewRecordsTest, FurtherValuesReachTheNewItem)
{
    // The first list is the selection, the second the further values. City does not reach the
    // window's items, and the status "TO DO" picks the reminder window.
    ASSERT_TRUE(exec(QStringLiteral("NewCommA"), QStringLiteral("(Customer=12), (Com_Status=\"TO DO\", Subject=\"Ring back\", City=\"Ashby\")")));
    const QString where = QStringLiteral(" FROM Communication WHERE Communication=41");
    EXPECT_EQ(scalar("SELECT Com_Status" + where).toString(), QStringLiteral("TO DO"));
    EXPECT_EQ(scalar("SELECT Subject" + where).toString(), QStringLiteral("Ring back"));
    EXPECT_EQ(scalar("SELECT Customer" + where).toLong(), 12);
    // The status decides the window and is not passed on.
    EXPECT_EQ(sentLike("cmdExec"),
              QStringList{QStringLiteral("cmdExec [MnuReminderDetails, (Subject=\"Ring back\", Communication=41, Customer=12)]")});
}

TEST_F(NewRecordsTest, ACommunicationForOneChosenRecord)
{
    struct Case {
        const char* criteria;
        const char* picked;   // the picker's answer ("" none), or nullptr: the picker must not show
        int error;
        const char* customer; // the new item's Customer
    };
    // The number of matches decides the path: none raises 18500 and one is used directly, both
    // without a picker, while the two customers of Ashby bring it up. Leaving the picker without a
    // record ends in 18000, just as cancelling does.
    const Case cases[] = {
        {"(Customer_Name=\"Nobody\")", nullptr, 18500, nullptr},
        {"(Customer_Name=\"Brook Mill\")", nullptr, 0, "13"},
        {"(City=\"Ashby\")", "Customer=12", 0, "12"},
        // No record chosen: nothing is saved, least of all a communication of no record.
        {"(City=\"Ashby\")", "", 18000, nullptr},
        {"(City=\"Ashby\")", "cancel", 18000, nullptr},
    };
    int made = 0;
    for (const Case& c : cases) {
        pickerLog->shown.clear();
        sent->sent.clear();
        // A picker is installed even where none should show, so an unwanted showing lands in the
        // log and fails the size check.
        pickerAnswers(c.picked ? QString::fromUtf8(c.picked) : QStringLiteral("<not expected>"));
        const int error = errorOf(QStringLiteral("NewComm2"), QStringLiteral("(), ") + QString::fromUtf8(c.criteria));
        EXPECT_EQ(error, c.error) << c.criteria << " " << lastError.toStdString();
        EXPECT_EQ(pickerLog->shown.size(), c.picked ? 1 : 0) << c.criteria;
        if (c.error == 18500) {
            EXPECT_EQ(lastError, QStringLiteral("Customer not found"));
        }
        if (c.error) {
            // A failed case must leave no row, so the count still equals the successes so far. The
            // continue also keeps the null customer of these cases from being read.
            EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), made) << c.criteria;
            continue;
        }
        ++made;
        // The 18500 case comes first and uses up no key, so the two successes get 41 and 42.
        const rt::Variant customer = scalar("SELECT Customer FROM Communication WHERE Communication=" + QString::number(40 + made));
        EXPECT_EQ(customer.isNull() ? QStringLiteral("<null>") : customer.toString(), QString::fromUtf8(c.customer)) << c.criteria;
        // The new communication opens for its details.
        const QString key = QStringLiteral("Communication=") + QString::number(40 + made);
        const QString opened = customer.isNull() ? QStringLiteral("cmdExec [MnuReminderDetails, (%1)]").arg(key)
                                                 : QStringLiteral("cmdExec [MnuReminderDetails, (%1, Customer=%2)]").arg(key, customer.toString());
        // Comparing the whole list fixes the order: the parameter screen closes, the reminder
        // window opens, and then the communications are refreshed. For a new contact the refresh
        // comes before the window.
        EXPECT_EQ(sent->sent, (QStringList{QStringLiteral("cmdCloseParamScreen []"), opened, QStringLiteral("cmdRefreshEntity [Communication]")}))
            << c.criteria;
    }
}

TEST_F(NewRecordsTest, NewContactOfTheSelectedCustomerOpensItsDetails)
{
    ASSERT_TRUE(exec(QStringLiteral("NewContact"), QStringLiteral("(Customer=12), (Contact_Name=\"Rowan Ash\")")));
    // The table already holds contact 5, yet the new one is 41: the key comes from EntityMaxId,
    // not from the highest key in the table.
    EXPECT_EQ(scalar("SELECT Customer FROM Contact WHERE Contact=41").toLong(), 12);
    EXPECT_EQ(scalar("SELECT Contact_Name FROM Contact WHERE Contact=41").toString(), QStringLiteral("Rowan Ash"));
    // The contacts are refreshed before the window that names the new one opens.
    EXPECT_EQ(sent->sent, (QStringList{QStringLiteral("cmdRefreshEntity [Contact]"),
                                       QStringLiteral("cmdExec [MnuContDetails, (Contact=41)]")}));
}

TEST_F(NewRecordsTest, CommunicationDetailsByStatus)
{
    struct Case {
        const char* items;
        const char* command;
    };
    // "to do" is matched without regard to case and picks the reminder window; "Done" or no status
    // gives the general one. Com_Status is taken out of the items whether it stands first or last.
    const Case cases[] = {
        {"(Communication=7, Com_Status=\"to do\")", "MnuReminderDetails, (Communication=7)"},
        {"(Com_Status=\"Done\", Communication=7)", "MnuGenCommDetails, (Communication=7)"},
        {"(Communication=7)", "MnuGenCommDetails, (Communication=7)"},
    };
    for (const Case& c : cases) {
        sent->sent.clear();
        ASSERT_TRUE(exec(QStringLiteral("CommDetails"), QString::fromUtf8(c.items)));
        EXPECT_EQ(sent->sent, QStringList{QStringLiteral("cmdExec [") + QString::fromUtf8(c.command) + QStringLiteral("]")}) << c.items;
    }
}

TEST_F(NewRecordsTest, WithoutTheReminderRowTheStatusStaysInTheItems)
{
    run(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem='MnuReminderDetails'"));
    // The commands look in the loaded menu rows, so the deletion has to be followed by a reload to
    // be seen. CommDetails then falls back to MnuViewCommDetails and passes the status on.
    KGUI_IMenus::Current()->LoadMenuRecordSet();
    ASSERT_TRUE(exec(QStringLiteral("CommDetails"), QStringLiteral("(Communication=7, Com_Status=\"to do\")")));
    EXPECT_EQ(sent->sent, QStringList{QStringLiteral("cmdExec [MnuViewCommDetails, (Communication=7, Com_Status=\"to do\")]")});
}

TEST_F(NewRecordsTest, WithoutMenuRowsCommunicationDetailsDoNothing)
{
    // With no menu rows to look in, the command still reports success and raises nothing.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr);
    ASSERT_TRUE(exec(QStringLiteral("CommDetails"), QStringLiteral("(Communication=7)")));
    EXPECT_TRUE(sent->sent.isEmpty());
}

TEST_F(NewRecordsTest, EachCommandNeedsItsDatabaseObject)
{
    struct Case {
        const char* command;
        const char* parameters;
        const char* object;
    };
    const Case cases[] = {
        {"NewSale", "(Customer=12)", "Sale"},
        {"NewComm", "(Customer=12)", "Communication"},
        {"NewCommA", "(Customer=12), ()", "Communication"},
        {"NewComm2", "(Customer=12), ()", "Communication"},
        {"NewContact", "(Customer=12), ()", "Contact"},
    };
    for (const Case& c : cases) {
        const auto objects = QX_LibGlobals::DB_Objects();
        // Holds the object while it is out of the collection, so it can be put back under its
        // name. Later cases rely on that: Communication is removed three times, and the check
        // below would stop the test if it had stayed out.
        const DB_ObjectPtr kept = objects->item(QString::fromUtf8(c.object));
        ASSERT_NE(kept, nullptr);
        objects->Remove(rt::Variant(QString::fromUtf8(c.object)));
        EXPECT_EQ(errorOf(QString::fromUtf8(c.command), QString::fromUtf8(c.parameters)), 9899) << c.command;
        EXPECT_EQ(lastError, QStringLiteral("DB_Object ") + QString::fromUtf8(c.object) + QStringLiteral(" not found")) << c.command;
        objects->Add(kept, QString::fromUtf8(c.object));
    }
    // The missing object is noticed before anything is saved, so the refused commands leave no
    // sale and no communication.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale") + count("SELECT COUNT(*) FROM Communication"), 0);
}
