// Fixture of the structure engine's tests: the data engine's globals the engine works on, installed
// over a database (a database file made for the test, a copy of the demonstration database, or the
// canned SQL Server), with a database service that opens record sets and records every statement, a
// small SQL renderer of literals and an application that counts the engine's event checks.
#pragma once

#include "support/CannedServerBackend.h"
#include "support/DaoRows.h"
#include "support/QStringPrinter.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_IToString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/modSchemasmith.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace schematest {

// Literals as the server's dialect writes them: texts quoted with doubled quotes, numbers bare.
class SchemaSqlRenderer : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override
    {
        auto c = std::dynamic_pointer_cast<OP_Constant>(ex);
        if (!c)
            return ex ? ex->toString() : QString();
        const rt::Variant v = c->Value();
        if (v.isNull() || v.isEmpty())
            return QStringLiteral("NULL");
        if (v.isNumber())
            return v.toInvariantString();
        QString text = v.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
};

// The framework's database service as far as the engine uses it: statements and record sets over a
// dao database, each recorded.
class SchemaDatabaseService : public rt::Object, public DB_IDatabase {
public:
    explicit SchemaDatabaseService(dao::DatabasePtr database) : db(std::move(database)) {}
    void Execute(const QString& sql) override
    {
        statements << sql;
        db->Execute(sql);
    }
    long RecordsAffected() override { return db->RecordsAffected(); }
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override
    {
        auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        const QString sql = query ? query->sql() : QStringLiteral("SELECT * FROM ") + dbo->Name();
        queries << sql;
        auto rs = QX_RecordSet::create();
        rs->Initialise(db->OpenRecordset(sql, dao::dbOpenSnapshot));
        return rs;
    }
    QString className() const override { return QStringLiteral("SchemaDatabaseService"); }

    dao::DatabasePtr db;
    QStringList statements;
    QStringList queries;
};

class SchemaApplication : public QX_IApplication {
public:
    void ReportError() override {}
    void ReportStatus(const QString& statusText, bool) override { statuses << statusText; }
    void CheckEvents() override
    {
        ++eventChecks;
        if (stopAfter > 0 && eventChecks >= stopAfter)
            rt::raise(rt::errCancelled, QStringLiteral("CheckEvents"), QStringLiteral("Processing terminated at your request"));
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }

    int eventChecks = 0;
    int stopAfter = 0;  // raise 18000 at this check (0: never)
    QStringList statuses;
};

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(dir.isValid());
        // Each library keeps the log path it first wrote to: the log is one file for the whole program,
        // emptied for each test.
        QFile(logPath()).resize(0);
        qputenv("LogFileXX", QFile::encodeName(logPath()));
        app = std::make_shared<SchemaApplication>();
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_GetSQLObj(std::make_shared<SchemaSqlRenderer>());
        modSchemasmith::ResetErrors();
        clearEntries();
    }
    void TearDown() override
    {
        clearEntries();
        modSchemasmith::ResetErrors();
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        QX_LibGlobals::setDB_DatabaseType(QString());
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        service.reset();
        if (db && db->isOpen())
            db->Close();
        db.reset();
        qunsetenv("LogFileXX");
    }

    static void clearEntries()
    {
        modSchemasmith::setConfigureLegacy(nullptr);
        modSchemasmith::setConfigureCurrent(nullptr);
        modSchemasmith::setImplementSchema(nullptr);
        modSchemasmith::setReverseEngineerSchema(nullptr);
    }

    // Installs a database as the engine's, of the kind given.
    void install(const dao::DatabasePtr& database, const QString& kind)
    {
        db = database;
        service = std::make_shared<SchemaDatabaseService>(db);
        QX_LibGlobals::setQX_DB(db);
        QX_LibGlobals::setDB_DatabaseType(kind);
        QX_LibGlobals::setDB_Database(service);
    }

    // A new database file holding the parameters table with the given rows (name, value; a value of
    // Null is written as NULL).
    void installFile(const QString& kind, const QVector<QPair<QString, rt::Variant>>& parameters)
    {
        auto file = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("schema%1.mdb").arg(++files)));
        file->Execute(QStringLiteral("CREATE TABLE ZuRez_Parameters (ParamName TEXT(50), ParamValue TEXT(255))"));
        for (const auto& [name, value] : parameters)
            file->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES (?, ?)"),
                          {rt::Variant(name), value});
        install(file, kind);
    }

    // The canned SQL Server as the engine's database.
    std::shared_ptr<CannedServerBackend> installServer()
    {
        auto [database, backend] = CannedServerBackend::open();
        install(database, QStringLiteral("SQLSRV"));
        return backend;
    }

    // The log file of the engine.
    static QString logPath()
    {
        static QTemporaryDir logDir;
        return logDir.filePath(QStringLiteral("schema.log"));
    }

    QStringList errors() const
    {
        QStringList texts;
        for (const rt::Variant& v : *modSchemasmith::GetErrors())
            texts << v.toString();
        return texts;
    }

    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<SchemaDatabaseService> service;
    std::shared_ptr<SchemaApplication> app;
    int files = 0;
};

// The number of a raised error (0 when the call went through).
template <class F>
int errorNumberOf(F&& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// The description of a raised error (empty when the call went through).
template <class F>
QString errorTextOf(F&& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return e.description();
    }
    return QString();
}

}  // namespace schematest
