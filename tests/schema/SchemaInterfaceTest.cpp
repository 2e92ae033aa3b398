// The structure engine's entry: the version switch between the configuration paths, the error
// collection every Interface object shares, and the engine created by identifier and driven by member
// name on a copy of the demonstration database, as the contacts library calls it.
#include "SchemaFixture.h"

#include "platform/runtime/Components.h"
#include "schema/Interface.h"
#include <dlfcn.h>

namespace schematest {
namespace {

// Checks the entry object through which callers start a schema run. Most tests install a small
// database with a DBVersion row, replace the path entries in modSchemasmith with lambdas that
// record or fail, and then call a member of Interface. What ran, what was raised and what the
// error collection holds is compared afterwards. The entries and the collection are shared by all
// Interface objects, so a test has to install the entries it needs before it starts an action. The
// last test reaches the same object through the component registry and by member name.
struct VersionCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores; hence v206_9 for 206.9.
    const char* name;
    bool present;        // the DBVersion row exists
    rt::Variant value;   // its ParamValue
    const char* expected;  // "legacy", "current" or "8777"
};

// Joins the database helpers of SchemaTest with GetParam, so that each version becomes a test with
// a fixture of its own.
class SchemaVersionSwitch : public SchemaTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SchemaVersionSwitch, PicksThePathOrRefuses)
{
    const VersionCase& c = GetParam();
    // The CompanyName row is there in each case, so missingRow tests a filled table that lacks
    // just the version and not an empty one.
    QVector<QPair<QString, rt::Variant>> rows{{QStringLiteral("CompanyName"), rt::Variant(QStringLiteral("Acme"))}};
    if (c.present)
        rows.push_back({QStringLiteral("DBVersion"), c.value});
    installFile(QStringLiteral("ACCESS"), rows);
    QStringList ran;
    // Both entries write to the same list, so a wrong path, or both paths running, shows in the
    // comparison.
    modSchemasmith::setConfigureLegacy([&] { ran << QStringLiteral("legacy"); });
    modSchemasmith::setConfigureCurrent([&] { ran << QStringLiteral("current"); });

    auto engine = Interface::create();
    const int number = errorNumberOf([&] { engine->Schemasmith(); });
    if (QLatin1String(c.expected) == QLatin1String("8777")) {
        EXPECT_EQ(number, 8777);
        // Runs the action a second time to read the text. The checks after it therefore cover two
        // refused calls.
        EXPECT_EQ(errorTextOf([&] { engine->Schemasmith(); }), QStringLiteral("Version number not specified"));
        EXPECT_TRUE(ran.isEmpty());
        EXPECT_TRUE(service->statements.isEmpty()) << "nothing is changed";
    } else {
        // Zero is what errorNumberOf gives when nothing was raised.
        EXPECT_EQ(number, 0);
        EXPECT_EQ(ran, QStringList{QLatin1String(c.expected)});
    }
}

// Versions below 207 take the legacy path, 207 and above the current one. The fraction is cut and
// not rounded: 206.9 counts as 206 and stays legacy, and 0.7 counts as 0. Zero means no version,
// and so does whatever cannot be read as a number, but a negative number is a version and goes to
// legacy.
INSTANTIATE_TEST_SUITE_P(
    Versions, SchemaVersionSwitch,
    ::testing::Values(VersionCase{"v206", true, rt::Variant(QStringLiteral("206")), "legacy"},
                      VersionCase{"v206_9", true, rt::Variant(QStringLiteral("206.9")), "legacy"},
                      VersionCase{"v207", true, rt::Variant(QStringLiteral("207")), "current"},
                      VersionCase{"v208", true, rt::Variant(QStringLiteral("208")), "current"},
                      VersionCase{"blanksAround", true, rt::Variant(QStringLiteral(" 207 ")), "current"},
                      VersionCase{"negative", true, rt::Variant(QStringLiteral("-3")), "legacy"},
                      VersionCase{"zero", true, rt::Variant(QStringLiteral("0")), "8777"},
                      VersionCase{"fractionBelowOne", true, rt::Variant(QStringLiteral("0.7")), "8777"},
                      VersionCase{"blank", true, rt::Variant(QStringLiteral("")), "8777"},
                      VersionCase{"null", true, rt::Variant::null(), "8777"},
                      VersionCase{"text", true, rt::Variant(QStringLiteral("two hundred")), "8777"},
                      VersionCase{"missingRow", false, rt::Variant(), "8777"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// The new file has no tables at all. Reading the version must end in the same 8777 as a missing
// row, not in a database error about the table.
TEST_F(SchemaTest, AMissingParametersTableCountsAsNoVersion)
{
    auto file = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("empty.mdb")));
    install(file, QStringLiteral("ACCESS"));
    EXPECT_EQ(errorNumberOf([] { modSchemasmith::ConfigureDatabase(); }), 8777);
}

// No entry is set here. Version 208 gets Schemasmith past the version check, so that the error
// comes from the absent path and not from the version.
TEST_F(SchemaTest, APathEntryNotInstalledRefusesInsteadOfReportingSuccess)
{
    installFile(QStringLiteral("ACCESS"), {{QStringLiteral("DBVersion"), rt::Variant(QStringLiteral("208"))}});
    EXPECT_EQ(errorNumberOf([] { Interface::create()->Schemasmith(); }), rt::errInvalidCall);
    EXPECT_EQ(errorNumberOf([] { Interface::create()->ImplementDB(); }), rt::errInvalidCall);
    EXPECT_EQ(errorNumberOf([] { Interface::create()->ReverseEngineer(); }), rt::errInvalidCall);
}

// The objects are compared by pointer, so a second collection with equal content would not pass.
TEST_F(SchemaTest, GetErrorsIsEmptyBeforeAnyActionAndTheSameCollectionTwice)
{
    auto engine = Interface::create();
    const auto first = engine->GetErrors();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Count(), 0);
    EXPECT_EQ(engine->GetErrors(), first);
    EXPECT_EQ(Interface::create()->GetErrors(), first) << "one collection per process";
}

// DiscardMessage records a failure without raising it. The entry returns normally, Schemasmith
// does too, and the caller learns of the failures from the collection alone. A message with a line
// break in it stays one entry.
TEST_F(SchemaTest, FailuresARunContinuesPastReachTheCallerAndTheLog)
{
    installFile(QStringLiteral("ACCESS"), {{QStringLiteral("DBVersion"), rt::Variant(QStringLiteral("208"))}});
    modSchemasmith::setConfigureCurrent([] {
        modSchemasmith::DiscardMessage(QStringLiteral("Error in view Q_ListOf_City: \r\nno such column"));
        modSchemasmith::DiscardMessage(QStringLiteral("ALTER TABLE Customer ADD Fax varchar (20) failed"));
    });
    auto engine = Interface::create();
    engine->Schemasmith();
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Error in view Q_ListOf_City: \r\nno such column"),
                                     QStringLiteral("ALTER TABLE Customer ADD Fax varchar (20) failed")}));
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("ALTER TABLE Customer ADD Fax varchar (20) failed")));
}

// The collection is emptied at the start of an action, whichever object runs it. An action on the
// second object thus clears what the first one collected.
TEST_F(SchemaTest, EveryActionOfAnyObjectResetsTheSharedCollection)
{
    installFile(QStringLiteral("ACCESS"), {{QStringLiteral("DBVersion"), rt::Variant(QStringLiteral("208"))}});
    const auto fail = [] { modSchemasmith::DiscardMessage(QStringLiteral("failed")); };
    modSchemasmith::setConfigureCurrent(fail);
    // These two entries do nothing, but must be installed, or ImplementDB and ReverseEngineer
    // would raise an error.
    modSchemasmith::setImplementSchema([] {});
    modSchemasmith::setReverseEngineerSchema([] {});
    auto first = Interface::create();
    auto second = Interface::create();

    const std::vector<std::function<void()>> actions = {[&] { second->Schemasmith(); }, [&] { second->ImplementDB(); },
                                                        [&] { second->ReverseEngineer(); }};
    for (const auto& action : actions) {
        // Puts one failure into the collection in each round, so that the zero below proves a
        // reset.
        first->Schemasmith();
        ASSERT_EQ(first->GetErrors()->Count(), 1);
        // Takes the failing entry out before the action, because Schemasmith is one of the actions
        // and would otherwise add a new failure after the reset.
        modSchemasmith::setConfigureCurrent([] {});
        action();
        EXPECT_EQ(first->GetErrors()->Count(), 0);
        modSchemasmith::setConfigureCurrent(fail);
    }
}

// An error raised within a path, unlike a discarded message, ends the action and arrives with its
// own number and description.
TEST_F(SchemaTest, AFailureInsideAnActionReachesTheCallerUnchanged)
{
    installFile(QStringLiteral("ACCESS"), {{QStringLiteral("DBVersion"), rt::Variant(QStringLiteral("208"))}});
    modSchemasmith::setConfigureCurrent([] { rt::raise(18901, QStringLiteral("Schemasmith"), QStringLiteral("Table X does not have any fields")); });
    try {
        Interface::create()->Schemasmith();
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18901);
        EXPECT_EQ(e.description(), QStringLiteral("Table X does not have any fields"));
    }
}

// ---- By identifier and member name, on the demonstration database ------------------------------------

void runSchemasmithRegistration()
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process. The registration
    // thus runs in the copy the test is linked with, whose entries the test sets, and not in a
    // freshly loaded one.
    void* handle = dlopen("libSchemasmith.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    using Entry = void (*)(rt::ComponentRegistry&);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr);
    entry(rt::ComponentRegistry::instance());
    // Gives back the reference dlopen took; the library stays loaded, as it was before.
    dlclose(handle);
}

// Follows the whole way a caller without the class at hand would take: registration, creation by
// identifier, then calls by member name.
TEST_F(SchemaTest, TheContactsLibrarysCallTakesTheCurrentPathOnTheDemonstrationDatabase)
{
    const QString shipped = QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb");
    ASSERT_TRUE(QFile::exists(shipped));
    const QString copy = dir.filePath(QStringLiteral("demo.mdb"));
    ASSERT_TRUE(QFile::copy(shipped, copy));
    // The copy inherits the permissions of the shipped file, which may be read-only, while the
    // test opens it for writing.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    install(dao::DBEngine::instance().OpenDatabase(copy), QStringLiteral("ACCESS"));
    runSchemasmithRegistration();
    // A failed ASSERT in the helper leaves only the helper, so the test has to stop by itself.
    if (HasFatalFailure())
        return;

    QStringList ran;
    modSchemasmith::setConfigureLegacy([&] { ran << QStringLiteral("legacy"); });
    modSchemasmith::setConfigureCurrent([&] { ran << QStringLiteral("current"); });
    const rt::ObjectPtr engine = rt::CreateObject(QStringLiteral("Schemasmith.Interface"));
    ASSERT_TRUE(engine);
    rt::CallByName(engine, QStringLiteral("Schemasmith"));
    // The result comes back as a variant and must be turned into the collection type before it can
    // be counted.
    const auto found = rt::CallByName(engine, QStringLiteral("GetErrors")).as<rt::Collection>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Count(), 0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("current")}) << "DBVersion 208";

    // The members take no argument and are found without regard to case.
    EXPECT_EQ(errorNumberOf([&] { rt::CallByName(engine, QStringLiteral("Schemasmith"), rt::CallType::Method, {rt::Variant(1)}); }),
              rt::errWrongArguments);
    EXPECT_NO_THROW(rt::CallByName(engine, QStringLiteral("getErrors")));
    EXPECT_EQ(errorNumberOf([&] { rt::CallByName(engine, QStringLiteral("Configure")); }), rt::errNoSuchMember);
}

}  // namespace
}  // namespace schematest
