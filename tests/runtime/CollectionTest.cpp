// The 1-based keyed collection under both duplicate-key policies.
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>

using namespace rt;

namespace {

// Checks a collection whose items sit at positions from 1 and may carry keys, which are matched
// without regard to case. The tests compare a whole collection as one string through contents(),
// and turn a thrown RuntimeError into its number through errorOf(), where 0 means that nothing was
// thrown. Each test builds its own collections, but within a test the steps build on each other,
// so the expected positions hold only in the order written.
int errorOf(const std::function<void()>& f)
{
    // Only RuntimeError becomes a number; another exception type leaves the helper and fails the
    // calling test.
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Writes "=key" behind keyed items only, so items 1 under "one" and 2 without a key give
// "1=one,2".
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
    // The arguments are item, key, before, after. The null QString leaves the item without a key,
    // and the empty Variant marks "before" as not given.
    c.Add("afterA", QString(), Variant(), "keya");  // after a key
    c.Add("beforeC", QString(), "KEYC");            // before a key
    // Count() is evaluated before the item goes in: it is 6 here, and "last" becomes item 7.
    c.Add("last", QString(), Variant(), c.Count()); // after the last
    EXPECT_EQ(contents(c), "first=F,a=KeyA,afterA,b,beforeC,c=keyC,last");
    EXPECT_EQ(c.Item("KEYA"), Variant("a"));
    EXPECT_EQ(c.Item(std::int16_t(2)), Variant("a"));
    // 2.5 becomes 2; rounding up to 3 would give "afterA".
    EXPECT_EQ(c.Item(2.5), Variant("a"));  // an index rounds half to even
    EXPECT_EQ(c.IndexOf("keyc"), 6);
    // 0 can stand for "not found" because positions start at 1.
    EXPECT_EQ(c.IndexOf("none"), 0);
    EXPECT_TRUE(c.Exists("f"));

    c.Remove("F");
    // Removing "F" has moved "a" from position 2 to 1, so this call takes "a" together with its
    // key.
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
    // Calls that the strict collection must refuse, each with its error number. The lenient
    // collection's answers differ from call to call, so they are checked singly below.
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
    // A refused Add must leave nothing behind: the count is still that of the two items added in
    // the loop.
    EXPECT_EQ(strict.Count(), 2);

    EXPECT_FALSE(lenient.Add(3, "ONE"));
    EXPECT_EQ(lenient.Item("one"), Variant(1));  // the first stays
    // Where the strict policy raises errInvalidCall, the lenient one answers a missing key or
    // position with an empty Variant.
    EXPECT_EQ(lenient.Item("two"), Variant());
    EXPECT_EQ(lenient.Item(3), Variant());
    lenient.Remove("two");
    lenient.Add(3, QString(), "two");  // a missing position appends
    // Only one 3 is there, without a key: the Add under "ONE" was dropped and took no position.
    EXPECT_EQ(contents(lenient), "1=one,2,3");
}

TEST(CollectionTest, CopiesKeepKeysUnderTheirOwnPolicy)
{
    Collection strict(Collection::Policy::Strict);
    strict.Add("a", "KeyA");
    strict.Add("b");
    strict.Add(QString::fromUtf8("ß"), QString::fromUtf8("Größe"));
    // The policy is given for the copy and need not be the source's: items and keys come from a
    // strict collection, yet the copy behaves leniently.
    const auto copy = Collection::copyOf(strict, Collection::Policy::Lenient);
    EXPECT_EQ(contents(*copy), contents(strict));
    EXPECT_EQ(copy->Item(QString::fromUtf8("GRÖßE")), Variant(QString::fromUtf8("ß")));
    EXPECT_FALSE(copy->Add("again", "keya"));  // the copy's policy: a duplicate is ignored
    EXPECT_EQ(copy->Item("missing"), Variant());

    // Replacing an item keeps its key; the original is left as it was.
    copy->SetItem(1, "z");
    copy->Add("c", "KeyC");
    // "z" has taken over position 1 and the key of "a", and the new item follows at position 4.
    EXPECT_EQ(contents(*copy), QString::fromUtf8("z=KeyA,b,ß=Größe,c=KeyC"));
    EXPECT_EQ(contents(strict), QString::fromUtf8("a=KeyA,b,ß=Größe"));
    EXPECT_FALSE(strict.Exists("keyc"));
    // Either side's changes of keys leave the other's as they were.
    const auto second = Collection::copyOf(strict, Collection::Policy::Strict);
    // In the original this moves "Größe" from position 3 to 2, while the second copy must still
    // find it at 3.
    strict.Remove("KeyA");
    EXPECT_EQ(second->IndexOf("keya"), 1);
    EXPECT_EQ(second->IndexOf(QString::fromUtf8("größe")), 3);
    EXPECT_EQ(strict.IndexOf(QString::fromUtf8("größe")), 2);
    second->Clear();
    EXPECT_EQ(strict.IndexOf(QString::fromUtf8("größe")), 2);
    EXPECT_EQ(copy->IndexOf("keyc"), 4);
    // Lenience does not extend to SetItem: the copy has four items, so 0 and 5 name nothing to
    // replace and raise the error even here.
    EXPECT_EQ(errorOf([&] { copy->SetItem(0, "x"); }), errInvalidCall);
    EXPECT_EQ(errorOf([&] { copy->SetItem(5, "x"); }), errInvalidCall);
}

TEST(CollectionTest, CallsByName)
{
    auto c = Collection::create();
    // Member names are matched without regard to case, so "add" and "COUNT" reach Add and Count.
    CallByName(c, "add", CallType::Method, {"x", "k"});
    EXPECT_EQ(CallByName(c, "COUNT", CallType::Get), Variant(1));
    EXPECT_EQ(CallByName(c, "Item", CallType::Method, {"K"}), Variant("x"));
    EXPECT_EQ(c->item("k"), Variant("x"));
}

TEST(CollectionTest, FoldedKeys)
{
    struct Case {
        QString key;
        QString folded;
    } cases[] = {
        {"plain", "plain"},
        {"MixedCase_1", "mixedcase_1"},
        {"BestRule: get (A) @()", "bestrule: get (a) @()"},
        {QString::fromUtf8("Straße"), QString::fromUtf8("straße")},
        {QString::fromUtf8("ÄRGER"), QString::fromUtf8("ärger")},
        {QString::fromUtf8("ΣΊΣΥΦΟΣ"), QString::fromUtf8("ΣΊΣΥΦΟΣ").toCaseFolded()},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The sigma row takes its expected value from Qt, so both checks ask the same of it; the
        // other rows also pin a result written out by hand.
        EXPECT_EQ(Collection::foldedKey(c.key), c.folded) << c.key.toStdString();
        EXPECT_EQ(Collection::foldedKey(c.key), c.key.toCaseFolded()) << c.key.toStdString();
    }

    Collection c(Collection::Policy::Lenient);
    c.Add(1, QString::fromUtf8("Ärger"));
    EXPECT_EQ(c.Item(QString::fromUtf8("äRGER")), Variant(1));
    EXPECT_FALSE(c.Add(2, QString::fromUtf8("ÄRGER")));

    // Keys mixing ASCII and other letters: found in any case, never by a near miss.
    c.Add(3, QString::fromUtf8("Größe"));
    // This becomes item 3, not 4, because the refused "ÄRGER" took no position.
    c.Add(4, "Grosse");
    EXPECT_EQ(c.IndexOf(QString::fromUtf8("GRÖßE")), 2);
    EXPECT_EQ(c.IndexOf("gROSSE"), 3);
    // Each near miss breaks one rule: another letter in place of ß or at the start, ß written as
    // SS, a missing last letter, a trailing blank, and O without its umlaut. "GRÖSSE" must miss
    // because folding leaves ß as it is.
    for (const char* miss : {"GRÖBE", "XRÖßE", "GRÖSSE", "größ", "grosse ", "GROßE"})
        EXPECT_EQ(c.IndexOf(QString::fromUtf8(miss)), 0) << miss;
}

// Removing and inserting in the middle keep every key on its own item, under both policies, without
// the collection being built again: checked against a plain list after each step.
TEST(CollectionTest, KeysFollowTheirItemsThroughRemovalsAndInsertions)
{
    for (auto policy : {Collection::Policy::Strict, Collection::Policy::Lenient}) {
        Collection c(policy);
        QStringList model;
        for (int i = 0; i < 40; ++i) {
            const QString key = QStringLiteral("Key%1").arg(i);
            // Every third item, from i = 2 on, has no key, so keyed and unkeyed items are shifted
            // together.
            c.Add(key, i % 3 == 2 ? QString() : key);
            model << key;
        }
        // Compares the whole collection with the model. The ASSERT leaves only this lambda when
        // the counts differ; the test itself goes on with its next step.
        auto check = [&](const char* step) {
            ASSERT_EQ(c.Count(), model.size()) << step;
            for (int i = 0; i < model.size(); ++i) {
                EXPECT_EQ(c.Item(i + 1).toString(), model[i]) << step;
                if (!c.KeyAt(i + 1).isEmpty()) {
                    // The item's text doubles as its key here, so an added item needs a key that
                    // differs from its text in case at most, as "NEW" does for "New". That does
                    // not hold for "again" under "key0", and no check follows that Add.
                    EXPECT_EQ(c.IndexOf(model[i].toUpper()), i + 1) << step << ' ' << model[i].toStdString();
                    EXPECT_EQ(c.Item(model[i].toLower()).toString(), model[i]) << step;
                }
            }
        };
        c.Remove("KEY0");  // the first
        model.removeAt(0);
        check("first removed");
        c.Remove("key39");  // the last
        model.removeLast();
        check("last removed");
        // With Key0 gone, position 10 holds Key10, which is index 9 in the zero-based model.
        c.Remove(10);  // by position, in the middle
        model.removeAt(9);
        check("middle removed");
        c.Add("New", "NEW", "key4");  // before a key in the middle
        model.insert(model.indexOf("Key4"), "New");
        check("inserted before a key");
        c.Add("After", "AFTER", Variant(), 1);
        model.insert(1, "After");
        check("inserted after the first");
        EXPECT_FALSE(c.Exists("Key0"));
        EXPECT_FALSE(c.Exists("Key39"));
        // The model now starts Key1, After, Key2, Key3, New, so "New" has index 4 there and
        // position 5 in the collection.
        EXPECT_EQ(c.IndexOf("new"), model.indexOf("New") + 1);
        // A removed key can be used again.
        EXPECT_TRUE(c.Add("again", "key0"));
        // Without a position the item goes to the end, although its key once belonged to the first
        // item.
        EXPECT_EQ(c.IndexOf("KEY0"), c.Count());
    }
}
