// The merge table on a copy of the demonstration database: the mailing's own columns, "Auto" types,
// attachments, the recipient filter, nested lists, and the two refusals before anything is made.
#include "MailMergeFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include <gtest/gtest.h>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Runs modMailMerge::PrepareDataForMerge and reads the table it makes back through SQL. A test
// calls openCustomers first, to open the database with four known customers, and then prepare,
// which parses a command's parameter text into desc, filter and settings, passes them on and
// returns the merge table. The three stay in the fixture because some tests inspect the caller's
// objects after the call. Whole columns are then compared by way of fieldNames and columnOf.
class PrepareDataForMerge : public MailMergeFixture {
protected:
    // Four customers C1..C4: C1 and C2 in Leeds, C3 and C4 in York; C1 in the North, the rest in the South.
    void openCustomers(const QStringList& more = {})
    {
        // The order matters: the first update clears every preference before the later ones set
        // some. C1 and C2 end with "Fax-out", C3 with "HTML Email" and C4 with null.
        QStringList statements{
            QStringLiteral("DELETE FROM Customer WHERE Customer > 4"),
            QStringLiteral("UPDATE Customer SET Customer_Name = 'C' || Customer, Pref_Com_Type = NULL, "
                           "City = IIf(Customer <= 2, 'Leeds', 'York'), "
                           "Region = IIf(Customer = 1, 'North', 'South')"),
            QStringLiteral("UPDATE Customer SET Pref_Com_Type = 'Fax-out' WHERE Customer IN (1, 2)"),
            QStringLiteral("UPDATE Customer SET Pref_Com_Type = 'HTML Email' WHERE Customer = 3"),
        };
        // A test's own statements come last, so they work on the finished customers.
        openDemo(statements + more);
    }
    // The enquiry, filter and settings of a "MailMerge" command's parameter text.
    std::shared_ptr<DB_Object> prepare(const QString& parameters)
    {
        // The parsed items count from 1: the enquiry, the filter and the settings, the last two as
        // bracketed lists that may be empty.
        const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(QStringLiteral("MailMerge"), parameters);
        desc = std::dynamic_pointer_cast<OP_Description>(E->item(1));
        filter = E->item(2)->Arguments();
        settings = E->item(3)->Arguments();
        return modMailMerge::PrepareDataForMerge(desc, filter, settings);
    }
    static QStringList fieldNames(const std::shared_ptr<DB_Object>& table)
    {
        QStringList names;
        // Fields count from 1, so the loop includes Count().
        for (int i = 1; i <= table->Fields()->Count(); ++i)
            names << table->Fields()->item(i)->toString();
        return names;
    }
    // One column of the merge table by customer name, a missing value as "<null>".
    static QStringList columnOf(const std::shared_ptr<DB_Object>& table, const QString& column)
    {
        // The column name goes into the query as it is, so a column the table lacks raises an
        // error. Sorting needs Customer_Name in the table, which is why the enquiries select it.
        return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT COALESCE(") + column + QStringLiteral(", '<null>') FROM ") +
                                                          table->Name() + QStringLiteral(" ORDER BY Customer_Name"));
    }

    OP_DescriptionPtr desc;
    OP_ExpressionsPtr filter;
    OP_ExpressionsPtr settings;
};

}  // namespace

TEST_F(PrepareDataForMerge, TheTypeIsTheSettingOrForAutoTheRecipientsPreference)
{
    openCustomers();
    // "Auto" takes each customer's Pref_Com_Type, and C4's missing preference stays null. A fixed
    // type overrides the preferences. When the enquiry does not select Pref_Com_Type, as in the
    // third case, the word "Auto" itself is stored.
    const struct {
        const char* enquiry;
        const char* type;
        QStringList types;
    } cases[] = {
        {"get (Customer Details (Customer_Name, Pref_Com_Type)) @()", "Auto", {"Fax-out", "Fax-out", "HTML Email", "<null>"}},
        {"get (Customer Details (Customer_Name, Pref_Com_Type)) @()", "Mail-Out", {"Mail-Out", "Mail-Out", "Mail-Out", "Mail-Out"}},
        {"get (Customer Details (Customer_Name)) @()", "Auto", {"Auto", "Auto", "Auto", "Auto"}},
    };
    for (const auto& c : cases) {
        const auto merge = prepare(QLatin1String(c.enquiry) + QStringLiteral(", (), (Com_Type=\"") + QLatin1String(c.type) +
                                   QStringLiteral("\", MsgDocument=\"offer.docx\", Subject=\"News\")"));
        ASSERT_TRUE(merge);
        EXPECT_EQ(columnOf(merge, QStringLiteral("Com_Type")), c.types) << c.enquiry << " " << c.type;
        // A setting is a constant of the mailing, so all four rows carry the same value.
        EXPECT_EQ(columnOf(merge, QStringLiteral("MsgDocument")), QStringList(4, QStringLiteral("offer.docx")));
        EXPECT_EQ(columnOf(merge, QStringLiteral("Subject")), QStringList(4, QStringLiteral("News")));
        const QStringList names = fieldNames(merge);
        // Three setting columns and at least one from the enquiry; the test stops here if there
        // are fewer.
        ASSERT_GE(names.size(), 4);
        // The settings come ahead of the enquiry's fields, in the order they were given.
        EXPECT_EQ(names.mid(0, 3), (QStringList{"Com_Type", "MsgDocument", "Subject"}));
        EXPECT_TRUE(names.contains(QStringLiteral("Customer_Name")));
        // The caller's settings are now their normalised form, keyed by variable.
        EXPECT_TRUE(settings->Contains(rt::Variant(QStringLiteral("Com_Type"))));
    }
}

TEST_F(PrepareDataForMerge, ThreeAttachmentsWithTwoDictionaryFields)
{
    // This leaves dictionary fields for the first two attachments only, while the setting below
    // names three files.
    openCustomers({QStringLiteral("DELETE FROM ZuRez_Fields WHERE Field = 'Attachment_c3'")});
    // The files are numbered from 1 in list order: x.pdf goes to Attachment_c1, y.pdf to
    // Attachment_c2 and z.pdf would be Attachment_c3.
    const auto merge = prepare(QStringLiteral("get (Customer Details (Customer_Name)) @(), (), "
                                              "(Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\", Attachment=(\"x.pdf\", \"y.pdf\", \"z.pdf\"))"));
    const QStringList names = fieldNames(merge);
    EXPECT_TRUE(names.contains(QStringLiteral("Attachment_c1")));
    EXPECT_TRUE(names.contains(QStringLiteral("Attachment_c2")));
    EXPECT_FALSE(names.contains(QStringLiteral("Attachment_c3")));
    EXPECT_EQ(columnOf(merge, QStringLiteral("Attachment_c1")), QStringList(4, QStringLiteral("x.pdf")));
    EXPECT_EQ(columnOf(merge, QStringLiteral("Attachment_c2")), QStringList(4, QStringLiteral("y.pdf")));
    // The table keeps the query's fields: the third file, selected but without a field, is not stored.
    EXPECT_NE(dbtest::raisedBy([&] { columnOf(merge, QStringLiteral("Attachment_c3")); }).number, 0);
}

TEST_F(PrepareDataForMerge, ANonConstantListMemberTakesNoNumber)
{
    openCustomers();
    // The steps of prepare are repeated here so that the Attachment item can be added between the
    // parsing and the call.
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(
        QStringLiteral("MailMerge"), QStringLiteral("get (Customer Details (Customer_Name)) @(), (), (Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\")"));
    desc = std::dynamic_pointer_cast<OP_Description>(E->item(1));
    filter = E->item(2)->Arguments();
    settings = E->item(3)->Arguments();
    auto files = OP_List::create();
    files->Arguments()->Add(OP_Constant::create(rt::Variant(QStringLiteral("first.pdf"))));
    // The variable stands between two constants. It is passed over without using up a number, so
    // second.pdf becomes Attachment_c2 and not Attachment_c3.
    files->Arguments()->Add(OP_Lib::OP_FormVariable(QStringLiteral("City")));
    files->Arguments()->Add(OP_Constant::create(rt::Variant(QStringLiteral("second.pdf"))));
    // Forms the item Attachment=(...) and adds it to the settings already parsed.
    settings->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Attachment")), files));
    const auto merge = modMailMerge::PrepareDataForMerge(desc, filter, settings);
    EXPECT_EQ(columnOf(merge, QStringLiteral("Attachment_c1")), QStringList(4, QStringLiteral("first.pdf")));
    EXPECT_EQ(columnOf(merge, QStringLiteral("Attachment_c2")), QStringList(4, QStringLiteral("second.pdf")));
    EXPECT_FALSE(fieldNames(merge).contains(QStringLiteral("Attachment_c3")));
    // A single file is the first attachment.
    const auto single = prepare(QStringLiteral("get (Customer Details (Customer_Name)) @(), (), "
                                               "(Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\", Attachment=\"only.pdf\")"));
    EXPECT_EQ(columnOf(single, QStringLiteral("Attachment_c1")), QStringList(4, QStringLiteral("only.pdf")));
}

TEST_F(PrepareDataForMerge, TheFilterIsAddedToTheUsersClause)
{
    openCustomers();
    const auto merge = prepare(QStringLiteral("get (Customer Details (Customer_Name)) @(City=\"Leeds\"), (Region=\"South\"), "
                                              "(Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\")"));
    // Leeds alone would give C1 and C2, and South alone C2, C3 and C4; only C2 meets both
    // conditions.
    EXPECT_EQ(columnOf(merge, QStringLiteral("Customer_Name")), QStringList{"C2"});
    // The caller's enquiry keeps its own clause only.
    EXPECT_EQ(desc->Fixed()->Count(), 1);
}

TEST_F(PrepareDataForMerge, ANestedListIsNotExtracted)
{
    openCustomers();
    // The inner enquiry stands among the selected fields, as a list of contacts for each customer.
    const auto merge = prepare(QStringLiteral("get (Customer Details (Customer_Name, get (Contact Details (Contact_Name)) @())) @(), (), "
                                              "(Com_Type=\"Mail-Out\", MsgDocument=\"a.docx\")"));
    // There is still one row per customer: the contacts neither multiply nor remove rows.
    EXPECT_EQ(columnOf(merge, QStringLiteral("Customer_Name")), (QStringList{"C1", "C2", "C3", "C4"}));
    EXPECT_FALSE(fieldNames(merge).contains(QStringLiteral("Contact_Name")));
}

TEST_F(PrepareDataForMerge, MissingTypeOrDocumentIsRefusedBeforeAnyTableIsMade)
{
    openCustomers();
    // Counted after the database is open, so that only tables made by the refused calls could
    // change the number.
    const long long before = tempTables();
    // The second case has a type, so it gets as far as the document check. The third lacks both,
    // and the type is reported because it is checked first.
    const struct {
        const char* parameters;
        int number;
        const char* text;
    } cases[] = {
        {"get (Customer Details (Customer_Name)) @(), (), (MsgDocument=\"a.docx\")", 18701, "Please specify Type"},
        {"get (Customer Details (Customer_Name, Pref_Com_Type)) @(), (), (Com_Type=\"Auto\")", 18702, "Please specify Document"},
        {"get (Customer Details (Customer_Name)) @(), (), ()", 18701, "Please specify Type"},
    };
    for (const auto& c : cases) {
        try {
            prepare(QLatin1String(c.parameters));
            // Reached only when prepare returns without an error, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE() << c.parameters;
        } catch (const rt::RuntimeError& e) {
            // Number, text and source are each compared, so an unrelated runtime error cannot pass
            // for the refusal.
            EXPECT_EQ(e.number(), c.number) << c.parameters;
            EXPECT_EQ(e.description(), QLatin1String(c.text));
            EXPECT_EQ(e.source(), QStringLiteral("CBkMailMerge"));
        }
    }
    // Compared once after all three refusals, so a table left by any one of them shows here.
    EXPECT_EQ(tempTables(), before);
}
