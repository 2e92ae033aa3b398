// Data members and their collection: keys, lookups, the row-level events and their cut-off, blanks
// in toCollection, copies and the members published by name.
#include "datalib/DictionaryFixture.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"

namespace {

// Checks data members, alone and in their collection, against fields of the fixture's loaded
// dictionary. SetUp lets the base class build and install the fixture database and then loads the
// dictionary, so that a name such as City finds its field. Members come either from a collection's
// AddNew or from create, and the event test listens on the collection while it calls the members.
class DataMemberTest : public dicttest::DictionaryTest {
protected:
    void SetUp() override
    {
        dicttest::DictionaryTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the load would go on with no database open.
        if (!HasFatalFailure())
            load();
    }
};

TEST_F(DataMemberTest, KeysAndLookups)
{
    auto members = QX_DataMembers::create();
    // Town is no field of the loaded dictionary, so the member is made without one, while City
    // below is linked to its field.
    const QX_DataMemberPtr town = members->AddNew("Town");
    EXPECT_FALSE(town->Field());
    EXPECT_EQ(members->item("town"), town);
    const QX_DataMemberPtr city = members->AddNew("City");
    EXPECT_EQ(city->Field(), field("City"));

    auto other = QX_DataMember::create();
    // The given member is returned although it was not added; TOWN differs from the present key
    // only in case.
    EXPECT_EQ(members->Add(other, "TOWN"), other);  // a present key: ignored
    EXPECT_EQ(members->Count(), 2);
    EXPECT_EQ(members->item("Town"), town);
    members->Add(other, QString());  // an empty key appends
    EXPECT_EQ(members->Count(), 3);
    EXPECT_EQ(members->item(3), other);

    EXPECT_FALSE(members->item("Nowhere"));
    // Positions count from 1, so with three members both 0 and 4 miss and give null.
    EXPECT_FALSE(members->item(0));
    EXPECT_FALSE(members->item(4));
    EXPECT_FALSE(members->itemOf(rt::Variant()));
    EXPECT_EQ(members->itemOf(rt::Variant(2)), city);
    members->Remove(rt::Variant("Nowhere"));  // ignored
    members->Remove(rt::Variant("Town"));
    EXPECT_EQ(members->Count(), 2);
    // Removing Town moves City up from position 2 to 1.
    EXPECT_EQ(members->item(1), city);
}

TEST_F(DataMemberTest, EventsReachTheCollectionUntilCut)
{
    auto members = QX_DataMembers::create();
    const QX_DataMemberPtr city = members->AddNew("City");
    const QX_DataMemberPtr phone = members->AddNew("Phone");
    QStringList seen;
    members->DataChanged.connect([&](const QX_DataMemberPtr& m) { seen << "data:" + m->Name(); });
    members->RefreshScreen.connect([&](const QX_DataMemberPtr& m) { seen << "screen:" + m->Name(); });

    // Set beforehand so that RefreshData can be seen to clear it.
    city->setIsError(true);
    city->RefreshData();
    EXPECT_FALSE(city->isError());
    phone->RefreshScreen();
    // A value set by code raises nothing.
    city->setValue(rt::Variant("Leeds"));
    EXPECT_EQ(seen, QStringList({"data:City", "screen:Phone"}));

    // A removed member, and the members of a collection that is gone, raise into nothing.
    seen.clear();
    // The local pointer keeps the member alive after its removal, so it can still raise, but the
    // collection must no longer pass the event on.
    members->Remove(rt::Variant("City"));
    city->RefreshData();
    EXPECT_TRUE(seen.isEmpty());
    // Members do not keep their collection alive. The phone member outlives it here and has to
    // cope with its absence.
    members.reset();
    phone->RefreshData();
    phone->RefreshScreen();
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(DataMemberTest, ToCollectionLeavesOutBlanksUnlessAsked)
{
    auto members = QX_DataMembers::create();
    // Null, Empty, spaces alone and the text **BLANK** all count as blank. Zero is a value and
    // stays in.
    const struct {
        const char* name;
        rt::Variant value;
        bool blank;
    } cases[] = {
        {"a", rt::Variant::null(), true},   {"b", rt::Variant(), true},        {"c", rt::Variant("   "), true},
        {"d", rt::Variant("**BLANK**"), true}, {"e", rt::Variant("x"), false}, {"f", rt::Variant(0), false},
    };
    for (const auto& c : cases)
        members->AddNew(c.name)->setValue(c.value);
    const auto some = members->toCollection(false);
    const auto all = members->toCollection(true);
    EXPECT_EQ(all->Count(), 6);
    for (const auto& c : cases)
        EXPECT_EQ(some->Exists(c.name), !c.blank) << c.name;
    EXPECT_EQ(some->Item(rt::Variant("f")).toLong(), 0);
}

TEST_F(DataMemberTest, CopyTakesTheValueAndFlagsButNotTheDisplayParts)
{
    auto m = QX_DataMember::create();
    m->setName("City");
    m->setField(field("City"));
    m->setExpr(OP_Constant::create(rt::Variant("Leeds")));
    m->setIsError(true);
    m->setIsMandatory(true);
    m->setIsUpdateable(true);
    m->setSelectDesc(OP_Description::create());
    m->setStyle("Bold");
    // Written after the error flag, which is expected to survive: setting a value does not clear
    // it, unlike RefreshData.
    m->setValue(rt::Variant("York"));

    const QX_DataMemberPtr copy = m->Copy();
    EXPECT_EQ(copy->Name(), "City");
    EXPECT_EQ(copy->Field(), m->Field());
    ASSERT_TRUE(copy->expr());
    // The expression is copied into a new object with equal content, while the field is shared
    // with the original.
    EXPECT_NE(copy->expr(), m->expr());
    EXPECT_TRUE(copy->expr()->Equals(m->expr()));
    EXPECT_TRUE(copy->isError() && copy->isMandatory() && copy->isUpdateable());
    EXPECT_FALSE(copy->SelectDesc());
    EXPECT_TRUE(copy->Style().isEmpty());
    EXPECT_EQ(copy->Value().toString(), "York");
}

TEST_F(DataMemberTest, MembersAnswerByName)
{
    auto m = QX_DataMember::create();
    m->setName("City");
    m->setField(field("City"));
    const rt::ObjectPtr obj = m;
    rt::CallByName(obj, "Value", rt::CallType::Let, {rt::Variant("Hull")});
    EXPECT_EQ(m->Value().toString(), "Hull");
    EXPECT_EQ(rt::CallByName(obj, "Name", rt::CallType::Get).toString(), "City");
    EXPECT_EQ(rt::CallByName(obj, "Field", rt::CallType::Get).as<QX_Field>(), field("City"));
    // The default value follows the current value, here the one just written by name.
    EXPECT_EQ(m->defaultValue().toString(), "Hull");
    // A value written from an object takes the object's default value.
    auto source = QX_DataMember::create();
    source->setValue(rt::Variant("Selby"));
    m->setValue(rt::Variant(rt::ObjectPtr(source)));
    EXPECT_EQ(m->Value().toString(), "Selby");
}

}  // namespace
