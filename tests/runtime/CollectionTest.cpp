// The 1-based keyed collection under both duplicate-key policies.
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>

using namespace rt;

namespace {

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

QString contents(const Collection& c)
{
    QStringList parts;
    for (int i = 1; i <= c.Count(); ++i)
        parts << c.Item(i).toString() + (c.KeyAt(i).isEmpty() ? QString() : u'=' + c.KeyAt(i));
    return parts.join(u',');
}

}  // namespace

TEST(CollectionTest, PositionsAndKeys)
{
    Collection c;
    EXPECT_TRUE(c.Add("a", "KeyA"));
    c.Add("b");
    c.Add("c", "keyC");
    c.Add("first", "F", 1);          // before position 1
    c.Add("afterA", QString(), Variant(), "keya");  // after a key
    c.Add("beforeC", QString(), "KEYC");            // before a key
    c.Add("last", QString(), Variant(), c.Count()); // after the last
    EXPECT_EQ(contents(c), "first=F,a=KeyA,afterA,b,beforeC,c=keyC,last");
    EXPECT_EQ(c.Item("KEYA"), Variant("a"));
    EXPECT_EQ(c.Item(std::int16_t(2)), Variant("a"));
    EXPECT_EQ(c.Item(2.5), Variant("a"));  // an index rounds half to even
    EXPECT_EQ(c.IndexOf("keyc"), 6);
    EXPECT_EQ(c.IndexOf("none"), 0);
    EXPECT_TRUE(c.Exists("f"));

    c.Remove("F");
    c.Remove(1);
    EXPECT_EQ(contents(c), "afterA,b,beforeC,c=keyC,last");
    EXPECT_EQ(c.Item("keyC"), Variant("c"));  // keys follow their items after removals
    EXPECT_FALSE(c.Exists("KeyA"));
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Exists("keyC"));
}

TEST(CollectionTest, StrictAndLenientPolicies)
{
    Collection strict(Collection::Policy::Strict);
    Collection lenient(Collection::Policy::Lenient);
    for (Collection* c : {&strict, &lenient}) {
        c->Add(1, "one");
        c->Add(2);
    }
    struct Case {
        const char* name;
        std::function<void(Collection&)> call;
        int strictError;
    } cases[] = {
        {"duplicate key", [](Collection& c) { c.Add(3, "ONE"); }, errDuplicateKey},
        {"missing key", [](Collection& c) { c.Item("two"); }, errInvalidCall},
        {"index 0", [](Collection& c) { c.Item(0); }, errInvalidCall},
        {"index past the end", [](Collection& c) { c.Item(3); }, errInvalidCall},
        {"remove a missing key", [](Collection& c) { c.Remove("two"); }, errInvalidCall},
        {"before a missing key", [](Collection& c) { c.Add(3, QString(), "two"); }, errInvalidCall},
        {"both before and after", [](Collection& c) { c.Add(3, QString(), 1, 1); }, errInvalidCall},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { c.call(strict); }), c.strictError) << c.name;
    }
    EXPECT_EQ(strict.Count(), 2);

    EXPECT_FALSE(lenient.Add(3, "ONE"));
    EXPECT_EQ(lenient.Item("one"), Variant(1));  // the first stays
    EXPECT_EQ(lenient.Item("two"), Variant());
    EXPECT_EQ(lenient.Item(3), Variant());
    lenient.Remove("two");
    lenient.Add(3, QString(), "two");  // a missing position appends
    EXPECT_EQ(contents(lenient), "1=one,2,3");
}

TEST(CollectionTest, CallsByName)
{
    auto c = Collection::create();
    CallByName(c, "add", CallType::Method, {"x", "k"});
    EXPECT_EQ(CallByName(c, "COUNT", CallType::Get), Variant(1));
    EXPECT_EQ(CallByName(c, "Item", CallType::Method, {"K"}), Variant("x"));
    EXPECT_EQ(c->item("k"), Variant("x"));
}
