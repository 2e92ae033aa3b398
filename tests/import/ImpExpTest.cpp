// The field-map proxy: the call goes to "Clientbook.ImpExp" by name, and what the callee leaves in the
// by-reference arguments comes back to the caller.
#include "ImportRecords.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "import/ImpExp.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include <functional>
#include <gtest/gtest.h>

using Zant_Import::ImpExp;

namespace {

// The contacts library's class as the proxy sees it: LaunchFieldMap by name, with what a test asks.
class FakeContactsImpExp : public rt::Object {
public:
    // The registry's factory creates the callee, so a test has no instance to set up. The hook and
    // the counter are therefore static, and SetUp resets them before each test.
    static inline std::function<void(rt::Args&)> onCall;
    static inline int calls = 0;
    const rt::MemberTable* memberTable() const override
    {
        // Built on the first call and shared by all instances, so the returned address stays valid
        // after any one of them is gone.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.method<FakeContactsImpExp>("LaunchFieldMap", [](FakeContactsImpExp&, rt::Args& a) {
                // Counted before the hook runs, so a call that ends in an error counts too.
                ++calls;
                // Calling an empty std::function throws, so a test that sets no hook gets a callee
                // that does nothing.
                if (onCall)
                    onCall(a);
                return rt::Variant();
            });
            return t;
        }();
        return &table;
    }
};

class ImpExpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeContactsImpExp::calls = 0;
        FakeContactsImpExp::onCall = nullptr;
        headings = rt::Collection::create();
        headings->Add(rt::Variant("Name"), "Name");
        optns = OP_Expressions::create();
        optns->Add(OP_Variable::create(QStringLiteral("Map")));
        params = OP_Expressions::create();
        sourceClass = QStringLiteral("Zant_Import.RS_Files");
        // Second references to the same objects. They let a test compare identity after the call,
        // and keep the originals alive so that a new object cannot turn up at an old address.
        passed = {headings, optns, params};
    }
    // Removes the class again, so that the test that needs the library to be absent does not
    // depend on the order of the tests.
    void TearDown() override { rt::ComponentRegistry::instance().unregisterLibrary(QStringLiteral("Clientbook")); }
    // Not part of SetUp, because one test runs without the callee.
    static void registerCallee()
    {
        rt::ComponentRegistry::instance().registerClass(QStringLiteral("Clientbook.ImpExp"),
                                                        [] { return rt::ObjectPtr(std::make_shared<FakeContactsImpExp>()); });
    }
    // Compares the pointers, not what the objects hold: an item added to optns in place would not
    // be noticed here.
    bool argumentsUnchanged() const
    {
        return headings == std::get<0>(passed) && optns == std::get<1>(passed) && params == std::get<2>(passed) &&
               sourceClass == QLatin1String("Zant_Import.RS_Files");
    }

    rt::CollectionPtr headings;
    OP_ExpressionsPtr optns;
    OP_ExpressionsPtr params;
    QString sourceClass;
    std::tuple<rt::CollectionPtr, OP_ExpressionsPtr, OP_ExpressionsPtr> passed;
};

}  // namespace

TEST_F(ImpExpTest, ACalleeThatLeavesItsArgumentsAloneGivesBackTheVeryObjects)
{
    registerCallee();
    QStringList seen;
    // Records the four type names first and then the text of the third argument, which makes five
    // entries.
    FakeContactsImpExp::onCall = [&](rt::Args& a) {
        for (const rt::Variant& v : a)
            seen << v.typeName();
        seen << a.value(2).toString();
    };
    ImpExp::create()->LaunchFieldMap(headings, optns, sourceClass, params);
    EXPECT_EQ(FakeContactsImpExp::calls, 1);
    EXPECT_EQ(seen, (QStringList{"Collection", "OP_Expressions", "String", "OP_Expressions", "Zant_Import.RS_Files"}));
    EXPECT_TRUE(argumentsUnchanged());
}

TEST_F(ImpExpTest, TheCalleesChangesComeBack)
{
    registerCallee();
    auto newHeadings = rt::Collection::create();
    auto newParams = OP_Expressions::create();
    // Covers both ways of changing an argument: three are replaced in the array, while the second
    // keeps its object and gets a new item inside it.
    FakeContactsImpExp::onCall = [&](rt::Args& a) {
        a[0] = rt::Variant(newHeadings);
        a[1].as<OP_Expressions>()->Add(OP_Variable::create(QStringLiteral("Added")));
        a[2] = rt::Variant("Zant_Import.RS_Excel");
        a[3] = rt::Variant(newParams);
    };
    ImpExp::create()->LaunchFieldMap(headings, optns, sourceClass, params);
    EXPECT_EQ(headings, newHeadings);
    EXPECT_EQ(optns, std::get<1>(passed));
    // "Map" from SetUp and "Added" from the callee, both in the object the caller passed.
    EXPECT_EQ(optns->Count(), 2);
    EXPECT_EQ(sourceClass, "Zant_Import.RS_Excel");
    EXPECT_EQ(params, newParams);

    // Nothing handed back is nothing.
    FakeContactsImpExp::onCall = [](rt::Args& a) { a[3] = rt::Variant::nothing(); };
    // The arguments are now those left by the first call, so params goes in as newParams and comes
    // back null.
    ImpExp::create()->LaunchFieldMap(headings, optns, sourceClass, params);
    EXPECT_EQ(params, nullptr);
}

TEST_F(ImpExpTest, WithoutTheContactsLibraryTheRegistrysErrorReachesTheCallerAndNothingChanges)
{
    // A try block in place of EXPECT_THROW, because the error's number is checked as well as its
    // type.
    try {
        ImpExp::create()->LaunchFieldMap(headings, optns, sourceClass, params);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errCannotCreate);
    }
    EXPECT_TRUE(argumentsUnchanged());
}

TEST_F(ImpExpTest, AFailingCalleeLeavesTheCallersArguments)
{
    registerCallee();
    // Two arguments are overwritten before the error is raised, so copying them back in spite of
    // the error would show in argumentsUnchanged.
    FakeContactsImpExp::onCall = [](rt::Args& a) {
        a[0] = rt::Variant::nothing();
        a[2] = rt::Variant("changed");
        rt::raise(9555, "ImpExp::LaunchFieldMap", "Query Rule \"ExtFieldList\" not found or is not a QX_QR_Table2");
    };
    try {
        ImpExp::create()->LaunchFieldMap(headings, optns, sourceClass, params);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9555);
    }
    EXPECT_TRUE(argumentsUnchanged());
}

TEST_F(ImpExpTest, LaunchFieldMapIsPublishedByName)
{
    registerCallee();
    FakeContactsImpExp::onCall = [](rt::Args& a) { a[2] = rt::Variant("Other.Source"); };
    rt::Args args{rt::Variant(headings), rt::Variant(optns), rt::Variant(sourceClass), rt::Variant(params)};
    // The proxy itself is called by name here, so the new value has to pass through two by-name
    // calls to reach args.
    rt::CallByNameRef(ImpExp::create(), QStringLiteral("LaunchFieldMap"), rt::CallType::Method, args);
    EXPECT_EQ(args[2].toString(), "Other.Source");
    // An argument the callee did not touch still holds the same object, not a copy.
    EXPECT_EQ(args[0].as<rt::Collection>(), headings);
}
