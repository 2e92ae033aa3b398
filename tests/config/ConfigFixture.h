// Fixture of the configuration run's tests: a copy of the demonstration database as the back end of a
// session whose work database links its tables, the data engine's objects loaded from it, and a
// database service that also makes and drops views and tables on the back end as the framework's
// does (a view as a stored query of the file and of the session, a table made in the file).
// The phases after the list objects are recorded as they run.
#pragma once

#include "../schema/SchemaBackEndFixture.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "schema/CategoriesPass.h"
#include "schema/ConfigureRun.h"
#include "schema/ListObjectPass.h"
#include "schema/MaintenanceMenuPass.h"
#include "schema/ViewReviewPass.h"
#include "schema/modConfigure.h"

namespace configtest {

class ConfigDatabaseService : public schematest::SchemaDatabaseService {
public:
    ConfigDatabaseService(dao::DatabasePtr work, QString backEndPath)
        : SchemaDatabaseService(std::move(work)), backPath(std::move(backEndPath))
    {
    }
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString& dboObjName) override
    {
        conversions << dboClassName + QLatin1Char(' ') + (dboObjName.isEmpty() && Req ? Req->Name() : dboObjName);
        auto file = dao::DBEngine::instance().OpenDatabase(backPath);
        auto closeFile = qScopeGuard([&] { rt::tryRun([&] { file->Close(); }); });
        if (dboClassName == QLatin1String("Nothing")) {
            const QString name = Req->Name();
            if (std::dynamic_pointer_cast<DB_View>(Req)) {
                rt::tryRun([&] { db->QueryDefs()->Delete(name); });
                file->QueryDefs()->Delete(name);
            } else {
                rt::tryRun([&] { db->TableDefs()->Delete(name); });
                file->TableDefs()->Delete(name);
            }
            return nullptr;
        }
        const QString sql = std::dynamic_pointer_cast<DB_Query>(Req)->sql();
        if (dboClassName == QLatin1String("DB_View")) {
            file->CreateQueryDef(dboObjName, sql);
            db->CreateQueryDef(dboObjName, sql);
            auto view = DB_View::create();
            view->setName(dboObjName);
            return view;
        }
        // Made in the file, as SELECT ... INTO ... IN the file does; the session sees it when reopened.
        file->Execute(QStringLiteral("CREATE TABLE [") + dboObjName + QStringLiteral("] AS ") + sql);
        auto table = DB_Table::create();
        table->setName(dboObjName);
        return table;
    }

    QString backPath;
    QStringList conversions;
};

// The shell's command string as the framework publishes it: an object whose default value is the text.
class ConfigCommandString : public rt::Object {
public:
    explicit ConfigCommandString(QString text) : text_(std::move(text)) {}
    rt::Variant defaultValue() const override { return rt::Variant(text_); }
    QString className() const override { return QStringLiteral("ConfigCommandString"); }

private:
    QString text_;
};

class ConfigTest : public schematest::SchemaBackEndTest {
protected:
    void SetUp() override
    {
        SchemaBackEndTest::SetUp();
        modConfigure::Install();
        // Each phase is recorded, then runs; the sets are taken as the list-object pass leaves them.
        modConfigure::setCategoriesPhase([this](ConfigureRun& run) {
            phases << QStringLiteral("categories");
            tableList = namesOf(run.tableListSet);
            menuRemoval = namesOf(run.menuRemovalSet);
            CategoriesPass::Run(run);
            lastRun = run;
        });
        modConfigure::setMaintenanceMenusPhase([this](ConfigureRun& run) {
            phases << QStringLiteral("menus");
            MaintenanceMenuPass::Run(run);
        });
        modConfigure::setViewReviewPhase([this](ConfigureRun& run) {
            phases << QStringLiteral("views");
            ViewReviewPass::Run(run);
        });
    }
    void TearDown() override
    {
        modConfigure::setCategoriesPhase(nullptr);
        modConfigure::setMaintenanceMenusPhase(nullptr);
        modConfigure::setViewReviewPhase(nullptr);
        modConfigure::setModuleObjectsPhase(nullptr);
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"), nullptr);
        QX_LibGlobals::setDB_Objects(nullptr);
        configService.reset();
        SchemaBackEndTest::TearDown();
    }

    // The session over a copy of the demonstration database changed by the statements, with the data
    // engine's dictionary and objects loaded as when the database opens.
    void openDemo(const QStringList& statements = {})
    {
        QFile::remove(dir.filePath(QStringLiteral("back.mdb")));  // a table of cases opens one copy per case
        makeBackEnd(statements);
        openSession();
        configService = std::make_shared<ConfigDatabaseService>(db, backPath);
        service = configService;
        QX_LibGlobals::setDB_Database(configService);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadDBobjects(rs);
    }

    // The configuration as the contacts library starts it: on the engine made by identifier, by name.
    static void configure() { callEngine("Schemasmith"); }

    // Texts of a collection, items with their key where they have one ("City" or "=City" unkeyed).
    static QStringList namesOf(const rt::CollectionPtr& names)
    {
        QStringList out;
        for (int i = 1; i <= names->Count(); ++i) {
            const QString text = names->Item(rt::Variant(i)).toString();
            out << (names->Exists(text) ? text : QStringLiteral("=") + text);
        }
        return out;
    }

    // The back end's views (stored queries) and tables, by name.
    QStringList fileViews()
    {
        QStringList out;
        auto file = reopen();
        for (int i = 0; i < file->QueryDefs()->Count(); ++i)
            out << file->QueryDefs()->Item(i)->Name();
        out.sort(Qt::CaseInsensitive);
        return out;
    }
    // Lets go of the back end opened for checking, before the run opens it.
    void closeBack()
    {
        if (back && back->isOpen())
            back->Close();
        back.reset();
    }
    bool fileHasTable(const QString& name) { return reopen()->TableDefs()->Exists(name); }
    QString fileQuerySql(const QString& name)
    {
        auto file = reopen();
        return file->QueryDefs()->Exists(name) ? file->QueryDefs()->Item(name)->SQL() : QString();
    }

    // Rows of the back end (the session's tables are its links).
    QString rows(const QString& sql) { return DaoRows(reopen(), sql); }

    // Ignored failures written to the log.
    QStringList ignoredFailures() const { return logLinesStarting(QStringLiteral("Configuration continues past a failure")); }

    std::shared_ptr<ConfigDatabaseService> configService;
    QStringList phases;
    QStringList tableList;
    QStringList menuRemoval;
    ConfigureRun lastRun;  // the run's state after the categories pass (its lists)
};

}  // namespace configtest
