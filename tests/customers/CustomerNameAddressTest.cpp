// The customer editor's change rules on copies of the template: the display name kept from the name
// parts, blank address fields completed from the addresses stored, and a "Whom" companion filled from
// its enquiry.
#include "customers/CustomerEditorFixture.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include <cmath>

namespace {

using Clientbook::clsEditCustomer;

class CustomerNameAddressTest : public CustomerEditorFixture {};

TEST_F(CustomerNameAddressTest, JoinNameSkipsBlankParts)
{
    struct Case {
        const char *salutation, *first, *last, *patronymic, *name;
    } const cases[] = {
        {"Mr", "John", "Smith", "", "Mr John Smith"},
        {"Mr", "", "Smith", "", "Mr Smith"},
        {"", "", "", "", ""},
        {" Ms ", " Ann", "Lee ", "", "Ms Ann Lee"},
        {"", "Ivan", "Petrov", "Sergeyevich", "Ivan Petrov Sergeyevich"},
        {"Dr", "", "", "", "Dr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clsEditCustomer::JoinName(c.salutation, c.first, c.last, c.patronymic), QLatin1String(c.name))
            << c.salutation << "|" << c.first << "|" << c.last;
}

// Each case types into a new customer, step by step, and checks the display name after every step.
TEST_F(CustomerNameAddressTest, TheDisplayNameFollowsTheNamePartsUntilTheUserTypesOne)
{
    struct Step {
        const char* field;
        const char* value;
        const char* expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"salutation, first and last name", {{"CNSalutation", "Mr", "Mr"}, {"CNFirstName", "John", "Mr John"}, {"CNLastName", "Smith", "Mr John Smith"}}},
        {"no double blank", {{"CNSalutation", "Mr", "Mr"}, {"CNLastName", "Smith", "Mr Smith"}}},
        {"all parts blank again", {{"CNFirstName", "John", "John"}, {"CNLastName", "Smith", "John Smith"}, {"CNFirstName", "", "Smith"}, {"CNLastName", "", ""}}},
        {"patronymic after the last name, kept up",
         {{"CNFirstName", "Ivan", "Ivan"}, {"CNLastName", "Petrov", "Ivan Petrov"}, {"CPatronymic", "Sergeyevich", "Ivan Petrov Sergeyevich"},
          {"CNFirstName", "Pyotr", "Pyotr Petrov Sergeyevich"}, {"CNSalutation", "Mr", "Mr Pyotr Petrov Sergeyevich"}}},
        {"a typed name is left alone",
         {{"CNFirstName", "John", "John"}, {"Customer_Name", "Smith's Garden Centre", "Smith's Garden Centre"}, {"CNLastName", "Smith", "Smith's Garden Centre"}, {"CNSalutation", "Mr", "Smith's Garden Centre"}}},
        {"a name typed back to the parts' name is followed again",
         {{"CNFirstName", "John", "John"}, {"Customer_Name", "JOHN", "JOHN"}, {"CNLastName", "Smith", "John Smith"}}},
    };
    open({"ALTER TABLE Customer ADD COLUMN CPatronymic TEXT(50)"});
    for (const Case& c : cases) {
        auto ed = editor();
        ed->AddNew(nullptr);
        EXPECT_EQ(text(ed, "Customer_Name"), "") << c.name;
        for (const Step& s : c.steps) {
            type(ed, s.field, s.value);
            EXPECT_EQ(text(ed, "Customer_Name"), QLatin1String(s.expected)) << c.name << ": " << s.field << "=" << s.value;
        }
    }
}

// A designed default salutation starts the name of a new record, and the name parts typed next build on
// it (the parts the name was made from are those of the new record, not of the record edited before).
TEST_F(CustomerNameAddressTest, ADefaultSalutationStartsTheNameAndTheTypedPartsFollow)
{
    open({"UPDATE SetFields SET DefValue='Mr' WHERE Entity='Customer' AND Field='CNSalutation'"});
    auto ed = editor();
    for (int round = 1; round <= 2; ++round) {
        ed->AddNew(nullptr);
        EXPECT_EQ(text(ed, "CNSalutation"), "Mr") << round;
        EXPECT_EQ(text(ed, "Customer_Name"), "Mr") << round;
        type(ed, "CNFirstName", "John");
        type(ed, "CNLastName", round == 1 ? "Smith" : "Brown");
        EXPECT_EQ(text(ed, "Customer_Name"), round == 1 ? "Mr John Smith" : "Mr John Brown") << round;
    }
}

TEST_F(CustomerNameAddressTest, EditingAStoredRecordKeepsItsNameWhenItIsThePartsName)
{
    open({"INSERT INTO Customer (Customer, Customer_Name, CNSalutation, CNFirstName, CNLastName) VALUES "
          "(1, 'Ms Ann Lee', 'Ms', 'Ann', 'Lee'), (2, 'Lee Florists', 'Ms', 'Ann', 'Lee')"});
    auto ed = editor("Customer", " WHERE Customer IN (1, 2) ORDER BY Customer");
    ed->Edit();
    type(ed, "CNLastName", "Leigh");
    EXPECT_EQ(text(ed, "Customer_Name"), "Ms Ann Leigh");
    sets.back()->MoveNext();
    ed->Edit();
    type(ed, "CNLastName", "Leigh");
    EXPECT_EQ(text(ed, "Customer_Name"), "Lee Florists") << "a firm's name is not the parts' name";
}

TEST_F(CustomerNameAddressTest, ABlankAddressFieldTakesTheOneValueTheOtherAddressesAllow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> typed;
        const char *city, *region, *country;
    } const cases[] = {
        {"one city and region share the postcode", {{"CPostCode", "LF1 4AB"}}, "Larkspur", "Westmarch", "England"},
        {"two cities: nothing filled", {{"CPostCode", "TW2 9ZZ"}}, "", "", ""},
        {"the city narrows the second postcode", {{"City", "Ashby"}, {"CPostCode", "TW2 9ZZ"}}, "Ashby", "Eastvale", "England"},
        {"a typed city is kept, and no stored address has both", {{"City", "Elsewhere"}, {"CPostCode", "LF1 4AB"}}, "Elsewhere", "", ""},
        {"a country alone leaves two cities", {{"Country", "England"}}, "", "", "England"},
        {"an unknown postcode fills nothing", {{"CPostCode", "ZZ9 9ZZ"}}, "", "", ""},
    };
    open({"INSERT INTO Customer (Customer, Customer_Name, City, Region, CPostCode, Country) VALUES "
          "(1, 'A', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England'), (2, 'B', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England'), "
          "(3, 'C', 'Ashby', 'Eastvale', 'TW2 9ZZ', 'England'), (4, 'D', 'Brooke', 'Northfold', 'TW2 9ZZ', 'Scotland')"});
    for (const Case& c : cases) {
        auto ed = editor();
        ed->AddNew(nullptr);
        for (const auto& [field, value] : c.typed)
            type(ed, field, value);
        EXPECT_EQ(text(ed, "City"), QLatin1String(c.city)) << c.name;
        EXPECT_EQ(text(ed, "Region"), QLatin1String(c.region)) << c.name;
        EXPECT_EQ(text(ed, "Country"), QLatin1String(c.country)) << c.name;
    }
}

// A bulk load keeps the completion answers between rows; each row it writes must still count, so that
// a later row completes exactly as an editor would that asked the stored rows afresh.
TEST_F(CustomerNameAddressTest, ABulkLoadCompletesFromTheRowsItHasWritten)
{
    struct Row {
        const char *postcode, *city, *region;  // written; nullptr: left blank
        const char *expectCity, *expectRegion;  // after typing the postcode alone
    } const rows[] = {
        {"LF1 4AB", nullptr, nullptr, "Larkspur", "Westmarch"},
        {"NEW 1", "Thornby", nullptr, "", ""},          // nothing stored yet under the new postcode
        {"NEW 1", nullptr, nullptr, "Thornby", ""},     // the row before is counted
        {"NEW 1", nullptr, "Eastvale", "Thornby", ""},  // a region arrives
        {"NEW 1", nullptr, nullptr, "Thornby", "Eastvale"},
        {"NEW 1", "Ashby", nullptr, "Thornby", "Eastvale"},  // a second city for the postcode
        {"NEW 1", nullptr, nullptr, "", "Eastvale"},
        {"LF1 4AB", nullptr, nullptr, "Larkspur", "Westmarch"},
    };
    open({"INSERT INTO Customer (Customer, Customer_Name, City, Region, CPostCode, Country) VALUES "
          "(1, 'A', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England'), (2, 'B', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England')"});
    auto bulk = editor();
    bulk->BulkOperation = true;
    bulk->TreatDuplicates = 1;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << ++n);
        // What an editor of its own, asking the stored rows afresh, completes from the postcode alone.
        auto fresh = editor();
        fresh->AddNew(nullptr);
        type(fresh, "CPostCode", r.postcode);
        EXPECT_EQ(text(fresh, "City"), QLatin1String(r.expectCity));
        EXPECT_EQ(text(fresh, "Region"), QLatin1String(r.expectRegion));

        bulk->AddNew(nullptr);
        type(bulk, "Customer_Name", QStringLiteral("Loaded %1").arg(n));
        type(bulk, "CPostCode", r.postcode);
        EXPECT_EQ(text(bulk, "City"), QLatin1String(r.expectCity));
        EXPECT_EQ(text(bulk, "Region"), QLatin1String(r.expectRegion));
        // The row's own values replace what was completed, as a sheet's later columns do.
        if (r.city)
            type(bulk, "City", r.city);
        else if (!text(bulk, "City").isEmpty())
            member(bulk, "City")->setValue(rt::Variant::null());
        if (r.region)
            type(bulk, "Region", r.region);
        else if (!text(bulk, "Region").isEmpty())
            member(bulk, "Region")->setValue(rt::Variant::null());
        bulk->Update();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Loaded *'"), int(std::size(rows)));
}

// A bulk load like a workbook's, where every row gives the postcode and then the city: after each
// typed value the loading editor shows the same address as an editor of its own typing the same values
// into a new record, which asks the stored rows afresh. The rows add new values to kept answers, repeat
// them, differ from them only in case or spacing, and give values with pattern characters.
TEST_F(CustomerNameAddressTest, ABulkLoadGivingEveryFieldCompletesAsAFreshEditorWould)
{
    struct Row {
        std::vector<std::pair<const char*, const char*>> typed;
    } const rows[] = {
        {{{"CPostCode", "LF1 4AB"}, {"City", "Larkspur"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Thornby"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Thornby"}, {"Region", "Eastvale"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Thornby"}}},
        {{{"CPostCode", "new 1"}, {"City", "THORNBY"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Thornby "}, {"Country", "England"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Thornby"}}},
        {{{"CPostCode", "NEW 2"}, {"City", "Ashby"}, {"Region", "Eastvale"}}},
        {{{"CPostCode", "NEW 2"}, {"City", "Ashby"}}},
        {{{"City", "Ashby"}, {"CPostCode", "NEW 3"}}},
        {{{"CPostCode", "NEW 2"}, {"City", "Brooke"}, {"Region", "Northfold"}}},
        {{{"CPostCode", "NEW 2"}, {"City", "Ashby"}}},
        {{{"CPostCode", "NEW 2"}, {"City", "Brooke"}}},
        {{{"CPostCode", "N_W 1"}, {"City", "Wild*"}}},
        {{{"CPostCode", "NEW 1"}, {"City", "Wild*"}}},
        {{{"CPostCode", "N_W 1"}, {"City", "Wild*"}}},
        {{{"CPostCode", "NXW 1"}, {"City", "Wildly"}}},
        {{{"CPostCode", "N_W 1"}, {"City", "Wild*"}}},
        {{{"CPostCode", "LF1 4AB"}, {"City", "Larkspur"}}},
    };
    open({"INSERT INTO Customer (Customer, Customer_Name, City, Region, CPostCode, Country) VALUES "
          "(1, 'A', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England'), (2, 'B', 'Larkspur', 'Westmarch', 'LF1 4AB', 'England')"});
    const auto address = [&](const std::shared_ptr<clsEditCustomer>& ed) {
        QStringList values;
        for (const char* field : {"CPostCode", "City", "Region", "Country"})
            values << text(ed, field);
        return values.join(QLatin1Char('|'));
    };
    auto bulk = editor();
    bulk->BulkOperation = true;
    bulk->TreatDuplicates = 1;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << ++n);
        auto fresh = editor();
        fresh->AddNew(nullptr);
        bulk->AddNew(nullptr);
        type(bulk, "Customer_Name", QStringLiteral("Loaded %1").arg(n));
        for (const auto& [field, value] : r.typed) {
            type(fresh, field, value);
            type(bulk, field, value);
            EXPECT_EQ(address(bulk), address(fresh)) << field << "=" << value;
        }
        bulk->Update();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Loaded *'"), int(std::size(rows)));
}

TEST_F(CustomerNameAddressTest, AddressDropDownsAreNarrowedByTheOtherAddressValues)
{
    open();
    auto ed = editor();
    ed->AddNew(nullptr);
    for (const char* field : {"City", "Region", "CPostCode", "Country"})
        ASSERT_NE(member(ed, field)->SelectDesc(), nullptr) << field;
    EXPECT_EQ(member(ed, "City")->SelectDesc()->toString().simplified(),
              OP_Lib::OP_ReadDescription("get (City) @(City=Nonblank) by (City)")->toString().simplified());
    type(ed, "Country", "Wales");
    const QString city = member(ed, "City")->SelectDesc()->toString();
    EXPECT_TRUE(city.contains("Wales")) << city.toStdString();
    const QString country = member(ed, "Country")->SelectDesc()->toString();
    EXPECT_FALSE(country.contains("Wales")) << "a field's own list is not narrowed by itself: " << country.toStdString();
}

// A member "Whom" + field takes the value its enquiry gives for the changed field's value.
TEST_F(CustomerNameAddressTest, AWhomCompanionIsFilledFromItsEnquiry)
{
    open({"CREATE TABLE SalesTeam (Salesperson TEXT(20) PRIMARY KEY, WhomSalesperson TEXT(50))",
          "INSERT INTO SalesTeam VALUES ('ADAQ', 'Ada Quillfeather'), ('BRAMO', 'Bram Oakhollow')",
          "ALTER TABLE Customer ADD COLUMN WhomSalesperson TEXT(50)",
          "INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, Visible, Selectable, InsCaption, FreeForm, WithLike, RangeAble) "
          "VALUES ('WhomSalesperson', 'Account Manager', 10, 50, -1, -1, -1, 0, -1, -1, 0)",
          "INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, IsSystem) "
          "VALUES ('SalesTeam', 'Table', 'Salesperson, WhomSalesperson', '(Salesperson) ', 0)",
          "INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No, TBDeleted) VALUES "
          "('SalesTeam', 'Salesperson', 100, 0), ('SalesTeam', 'WhomSalesperson', 200, 0)",
          "INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) "
          "VALUES ('SalesTeam', 'QX_QR_Table2', 'SalesTeam', 'Salesperson', NULL, 0, NULL)"});
    auto ed = editor();
    ed->AddNew(nullptr);
    EXPECT_EQ(text(ed, "Salesperson"), "anne") << "a new record's salesperson is the user";
    type(ed, "Salesperson", "BRAMO");
    EXPECT_EQ(text(ed, "WhomSalesperson"), "Bram Oakhollow");
    type(ed, "Salesperson", "adaq");
    EXPECT_EQ(text(ed, "WhomSalesperson"), "Ada Quillfeather");
    type(ed, "Salesperson", "NOBODY");
    EXPECT_EQ(text(ed, "WhomSalesperson"), "Ada Quillfeather") << "no row: the companion stays";
}

TEST_F(CustomerNameAddressTest, ANewRecordIsStampedWithTodayAndTheUser)
{
    open();
    auto ed = editor();
    ed->AddNew(nullptr);
    EXPECT_EQ(member(ed, "CRDate")->Value().toDate().serial, std::floor(host.clock->current.serial));
    EXPECT_TRUE(member(ed, "CRDate")->isMandatory());
    EXPECT_EQ(text(ed, "CreatedBy"), "anne");
    EXPECT_FALSE(member(ed, "Customer")->isUpdateable()) << "the key is never typed";
    EXPECT_TRUE(member(ed, "Customer_Name")->isUpdateable());
}

}  // namespace
