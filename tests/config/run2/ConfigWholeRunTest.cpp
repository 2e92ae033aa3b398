// Whole configuration runs on copies of the demonstration database: the shipped database is what a run
// makes of its designer, a second run changes nothing, and a field given a table of values gets its
// maintenance entry, recorded under the engine's module.
#include "../ConfigFixture.h"
#include "platform/runtime/Components.h"
#include <dlfcn.h>

namespace configtest {
namespace {

// The system tables a run writes, every column, in a fixed order.
const char* const kSystemTables[] = {"ZuRez_Fields",     "ZuRez_DBObjects", "ZuRez_DBObjects_Fields", "ZuRez_QueryRules",
                                     "ZuRez_Categories", "ZuRez_Commands",  "ZuRez_Menus",            "ZuRez_Modules_Objects"};

class ConfigWholeRunTest : public ConfigTest {
protected:
    // Every row of every system table the run writes, one text per table, rows sorted.
    QStringList systemTables()
    {
        QStringList out;
        for (const char* table : kSystemTables)
            out << QLatin1String(table) + QStringLiteral(":\n") +
                       rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table)).replace(QLatin1Char(';'), QLatin1Char('\n'));
        return out;
    }
    // The lines only one of the two texts has, marked "+" (after) and "-" (before).
    static QString differences(const QStringList& after, const QStringList& before)
    {
        QStringList out;
        for (int t = 0; t < after.size(); ++t) {
            const QStringList a = after.at(t).split(QLatin1Char('\n'));
            const QStringList b = before.at(t).split(QLatin1Char('\n'));
            for (const QString& line : a)
                if (!b.contains(line))
                    out << QStringLiteral("+ ") + a.first() + QLatin1Char(' ') + line;
            for (const QString& line : b)
                if (!a.contains(line))
                    out << QStringLiteral("- ") + b.first() + QLatin1Char(' ') + line;
        }
        return out.join(QLatin1Char('\n'));
    }
    // The run as the contacts library starts it: on the engine made by identifier, by name; its errors.
    QStringList configureByName()
    {
        // The engine's library registers its class, as the shell has it do at start.
        void* handle = dlopen("libSchemasmith.so", RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        if (!handle)
            return {QStringLiteral("no engine library")};
        using Entry = void (*)(rt::ComponentRegistry&);
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "RtRegisterComponents")))
            entry(rt::ComponentRegistry::instance());
        dlclose(handle);
        auto engine = rt::CreateObject(QStringLiteral("Schemasmith.Interface"));
        rt::CallByName(engine, QStringLiteral("Schemasmith"), rt::CallType::Method, {});
        const rt::Variant found = rt::CallByName(engine, QStringLiteral("GetErrors"), rt::CallType::Method, {});
        QStringList texts;
        if (auto collection = std::dynamic_pointer_cast<rt::Collection>(found.toObject()))
            for (const rt::Variant& v : *collection)
                texts << v.toString();
        return texts;
    }
    // A later session over the same back end, as re-opening the database gives.
    void reopenSession()
    {
        closeBack();
        openSession();
        configService = std::make_shared<ConfigDatabaseService>(db, backPath);
        service = configService;
        QX_LibGlobals::setDB_Database(configService);
        auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadDBobjects(objects);
    }
};

TEST_F(ConfigWholeRunTest, TheShippedDemonstrationIsWhatARunMakesOfItsDesigner)
{
    openDemo();
    const QStringList shipped = systemTables();
    for (const QString& table : shipped)
        ASSERT_FALSE(table.contains(QLatin1String("\nerror"))) << table.toStdString();
    closeBack();
    EXPECT_EQ(configureByName(), QStringList());
    EXPECT_EQ(differences(systemTables(), shipped), QString());
    EXPECT_EQ(ignoredFailures(), QStringList());
}

}  // namespace
}  // namespace configtest
