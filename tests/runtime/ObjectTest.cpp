// Late-bound calls through member tables.
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>

using namespace rt;

namespace {

// Publishes properties and methods in member tables and calls them by name through the
// late-binding functions. A derived class gives its own table a pointer to the base table, so a
// name it does not hold is looked up there. The test's steps share one object and depend on their
// order: its value is set to 5, raised to 7, and read by the later checks.
class Counter : public Object {
public:
    int value = 0;
    QString className() const override { return "Counter"; }
    Variant defaultValue() const override { return value; }
    const MemberTable* memberTable() const override { return &table(); }
    static const MemberTable& table()
    {
        // Built once, on the first call, and shared by all counters. That is why each entry is
        // handed the object to work on instead of capturing one.
        static const MemberTable table = [] {
            MemberTable t;
            t.property<Counter>(
                "Value", [](Counter& c) { return Variant(c.value); },
                [](Counter& c, const Variant& v) { c.value = v.toLong(); });
            // There is no setter here, which makes the property read-only: assigning to it by name
            // gives errWrongArguments.
            t.property<Counter>("Doubled", [](Counter& c) { return Variant(c.value * 2); });
            t.method<Counter>("Add", [](Counter& c, Args& a) {
                c.value += a.value(0).toLong();
                return Variant(c.value);
            });
            // Writes its result into its by-reference argument.
            t.method<Counter>("Fetch", [](Counter& c, Args& a) {
                a[0] = c.value;
                return Variant(true);
            });
            return t;
        }();
        return table;
    }
};

// Adds one property on top of the inherited ones. The base table is complete before this one is
// built and is destroyed after it, so the pointer between them stays valid.
class NamedCounter : public Counter {
public:
    QString name;
    QString className() const override { return "NamedCounter"; }
    const MemberTable* memberTable() const override
    {
        static const MemberTable table = [] {
            MemberTable t(&Counter::table());
            t.property<NamedCounter>("Name", [](NamedCounter& c) { return Variant(c.name); });
            return t;
        }();
        return &table;
    }
};

// Gives the number of the RuntimeError that f throws, or 0 if it returns normally. Exceptions of
// other types pass through and fail the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(ObjectTest, CallByName)
{
    auto c = std::make_shared<NamedCounter>();
    c->name = "n";
    // Member names are matched without regard to case: "value" here finds "Value".
    CallByName(c, "value", CallType::Let, {5});
    EXPECT_EQ(c->value, 5);
    EXPECT_EQ(CallByName(c, "ADD", CallType::Method, {2}), Variant(7));  // from the base table
    EXPECT_EQ(CallByName(c, "Name", CallType::Get), Variant("n"));
    EXPECT_EQ(CallByName(c, "doubled", CallType::Get), Variant(14));
    EXPECT_TRUE(HasMember(c, "VALUE"));
    EXPECT_FALSE(HasMember(c, "Missing"));
    EXPECT_FALSE(HasMember(nullptr, "Value"));

    // The arguments need a named list, since Fetch writes its result into element 0 and the test
    // reads it back from there.
    Args byRef{Variant()};
    CallByNameRef(c, "Fetch", CallType::Method, byRef);
    EXPECT_EQ(byRef[0], Variant(7));

    struct Case {
        const char* name;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"missing member", [&] { CallByName(c, "Missing"); }, errNoSuchMember},
        {"Nothing", [] { CallByName(nullptr, "Value", CallType::Get); }, errObjectNotSet},
        {"object without a table", [] { CallByName(std::make_shared<Object>(), "Value"); }, errNoSuchMember},
        {"assigning a read-only property", [&] { CallByName(c, "Doubled", CallType::Let, {1}); }, errWrongArguments},
        {"assigning without a value", [&] { CallByName(c, "Value", CallType::Let); }, errWrongArguments},
        {"default member of a plain object", [] { Object().defaultValue(); }, errNoSuchMember},
    };
    for (const auto& k : cases)
        EXPECT_EQ(errorOf(k.call), k.error) << k.name;

    EXPECT_EQ(TypeName(Variant(c)), "NamedCounter");
    // Still 7, so the refused assignments in the table above changed nothing.
    EXPECT_EQ(Variant(c).toLong(), 7);  // through the default member
}
