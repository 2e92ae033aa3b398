// The named-object registry: publishing, finding, creating missing objects through the application's
// factory, and %%name%% references of enquiries.
#include "ExprFixture.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "platform/runtime/Components.h"

// Runs the named-object registry against a factory that logs each class name it is asked for, so a
// test can tell an object that was found from one that was created. The fixture registers the
// components and installs a new factory before each test, then takes the factory out again.
// Entries are not removed between tests here, so each test publishes and looks up names of its
// own.
extern "C" void RtRegisterComponents(rt::ComponentRegistry& registry);

namespace {
// An object factory that records what it was asked for and makes the data library's classes.
class RecordingApplication : public QX_IApplication {
public:
    QStringList asked;
    void ReportError() override {}
    void ReportStatus(const QString&, bool) override {}
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr&) override
    {
        // Logged before the lookup, so a class that cannot be made is recorded too. An empty list
        // therefore proves that the factory was not consulted.
        asked << className;
        const QString id = "Zant_Lib." + className;
        // An unregistered class gives null instead of an error from the runtime. The registry
        // turns that null into error 9767, which the RegBad case checks.
        return rt::ComponentRegistry::instance().isRegistered(id) ? rt::CreateObject(id) : nullptr;
    }
};

class RegistryTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        RtRegisterComponents(rt::ComponentRegistry::instance());
        app = std::make_shared<RecordingApplication>();
        QX_LibGlobals::setQX_Application(app);
    }
    void TearDown() override
    {
        // Later tests without this fixture must not reach this recorder through the global holder.
        QX_LibGlobals::setQX_Application(nullptr);
        ExprTest::TearDown();
    }
    std::shared_ptr<RecordingApplication> app;
};
}  // namespace

TEST_F(RegistryTest, ObjectsArePublishedAndFoundByName)
{
    auto a = OP_Pair::create("a", 1);
    auto b = OP_Pair::create("b", 2);
    QX_LibGlobals2::QX_SetGlobal("RegX", a);
    // The name differs from the first only in case, so b replaces a and REGX finds b.
    QX_LibGlobals2::QX_SetGlobal("regx", b);
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("REGX"), b);
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("RegX", "OP_Expressions"), b);

    // Nothing is a valid entry: it is found, and nothing is created in its place.
    QX_LibGlobals2::QX_SetGlobal("RegEmpty", nullptr);
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegEmpty", "OP_Expressions"));
    EXPECT_TRUE(app->asked.isEmpty());

    // Resetting the engine's holders leaves the registry alone.
    QX_LibGlobals2::QX_InitGlobals();
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("RegX"), b);
}

TEST_F(RegistryTest, MissingObjectsAreCreatedByClassName)
{
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegMissing"));
    // A class name of spaces or the blank marker counts as no class: the result is null and the
    // factory is not called.
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegMissing", "  "));
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegMissing", "**BLANK**"));
    EXPECT_TRUE(app->asked.isEmpty());

    auto g = QX_LibGlobals2::QX_GetGlobal("RegMade", "OP_Expressions");
    EXPECT_TRUE(std::dynamic_pointer_cast<OP_Expressions>(g));
    // The created object was stored under its name, so the second call finds it in any case and
    // the log keeps a single entry.
    EXPECT_EQ(QX_LibGlobals2::QX_GetGlobal("regmade", "OP_Expressions"), g);
    EXPECT_EQ(app->asked, QStringList({"OP_Expressions"}));

    auto err = failure([] { QX_LibGlobals2::QX_GetGlobal("RegBad", "NoSuchClass"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 9767);
    EXPECT_EQ(err->description, "Cannot create global object RegBad of class NoSuchClass");
    // The failed creation left no entry behind.
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegBad"));

    // The name looked up next must be unpublished, since an existing entry would be returned
    // without needing a factory.
    QX_LibGlobals::setQX_Application(nullptr);
    EXPECT_EQ(failure([] { QX_LibGlobals2::QX_GetGlobal("RegOther", "OP_Expressions"); })->number, rt::errObjectNotSet);
}

TEST_F(RegistryTest, EnquiryReferencesReadOnlyWhatIsPublished)
{
    auto read = [](const QString& text) {
        OP_Parse p;
        p.Initialise(text);
        OP_ExpressionPtr c;
        p.Constant(field("Name"), c);
        return std::dynamic_pointer_cast<OP_Constant>(c);
    };
    auto town = OP_Pair::create("RegTown", "York");
    QX_LibGlobals2::QX_SetGlobal("RegTown", town);
    auto c = read("%%RegTown%%");
    ASSERT_TRUE(c);
    // The constant holds the very object that was published, while its text stays the reference
    // and does not become York.
    EXPECT_EQ(c->Value().toObject(), town);
    EXPECT_EQ(c->toString(), "%%RegTown%%");

    // A missing name is error 12008, without asking the factory for any class.
    auto err = failure([&] { read("%%RegNotThere%%"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 12008);
    EXPECT_EQ(err->description, "Variable RegNotThere not defined in the program");
    EXPECT_TRUE(app->asked.isEmpty());
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal("RegNotThere"));

    // Objects holding secrets are not readable from an enquiry.
    QX_LibGlobals2::QX_SetGlobal("password", OP_Pair::create("password", "secret"));
    // The entry exists, yet the error number is the same as for a missing name.
    EXPECT_EQ(failure([&] { read("%%password%%"); })->number, 12008);
}
