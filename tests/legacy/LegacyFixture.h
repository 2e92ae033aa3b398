// Fixture of the older configuration path's tests: a copy of the demonstration database at structure
// version 206 as the back end of a session whose work database links its tables (the run opens the
// back end itself), the data engine's objects loaded from it, a database service that makes and drops
// list objects in the file as the framework's does, and a command handler that records what the run
// asks of it. A back end that fails chosen column additions stands in for a failing database layer.
#pragma once

#include "../config/ConfigFixture.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "schema/ConfigureLegacy.h"
#include "schema/LegacyRun.h"

namespace legacytest {

// The framework's command handler as far as the run uses it: every command, in order.
class LegacyCommandHandler : public QX_ICommandHandler {
public:
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        commands << cmdControl + QLatin1Char('|') + cmdTag;
        return true;
    }
    QStringList commands;
};

// A database layer back end that passes everything to another one, except that adding one chosen
// column fails as a locked table does.
class LegacyFailingBackend : public dao::Backend {
public:
    LegacyFailingBackend(std::shared_ptr<dao::Backend> inner, QString failingColumn)
        : inner_(std::move(inner)), failingColumn_(std::move(failingColumn))
    {
    }
    Kind kind() const override { return inner_->kind(); }
    QString name() const override { return inner_->name(); }
    QString connect() const override { return inner_->connect(); }
    bool isOpen() const override { return inner_->isOpen(); }
    void close() override { inner_->close(); }
    long execute(const QString& sql, const dao::Params& params) override { return inner_->execute(sql, params); }
    std::shared_ptr<dao::Cursor> openCursor(const QString& sql, const dao::Params& params, bool forUpdate) override
    {
        return inner_->openCursor(sql, params, forUpdate);
    }
    std::shared_ptr<dao::Cursor> openNativeCursor(const QString& sql, const dao::Params& params) override
    {
        return inner_->openNativeCursor(sql, params);
    }
    QString selectAllFrom(const QString& objectName) const override { return inner_->selectAllFrom(objectName); }
    QVector<dao::TableInfo> tables() override { return inner_->tables(); }
    QVector<dao::ColumnInfo> tableColumns(const dao::TableInfo& table) override { return inner_->tableColumns(table); }
    QVector<dao::IndexInfo> tableIndexes(const dao::TableInfo& table) override { return inner_->tableIndexes(table); }
    QVector<dao::QueryInfo> queries() override { return inner_->queries(); }
    std::int64_t catalogueVersion() override { return inner_->catalogueVersion(); }
    void createTable(const QString& name, const QVector<dao::ColumnInfo>& columns, const QVector<dao::IndexInfo>& indexes) override
    {
        inner_->createTable(name, columns, indexes);
    }
    void linkTable(const QString& name, const QString& connect, const QString& sourceTable) override { inner_->linkTable(name, connect, sourceTable); }
    void dropTable(const dao::TableInfo& table) override { inner_->dropTable(table); }
    void addColumn(const dao::TableInfo& table, const dao::ColumnInfo& column) override
    {
        if (column.name.compare(failingColumn_, Qt::CaseInsensitive) == 0)
            dao::DBEngine::raise(3211, QStringLiteral("Fields::Append"),
                                 QStringLiteral("The database engine could not lock table '%1' because it is already in use by another person or process.")
                                     .arg(table.name));
        inner_->addColumn(table, column);
    }
    void dropColumn(const dao::TableInfo& table, const QString& column) override { inner_->dropColumn(table, column); }
    void createIndex(const dao::TableInfo& table, const dao::IndexInfo& index) override { inner_->createIndex(table, index); }
    void dropIndex(const dao::TableInfo& table, const QString& index) override { inner_->dropIndex(table, index); }
    void createQuery(const QString& name, const QString& sql) override { inner_->createQuery(name, sql); }
    void dropQuery(const QString& name) override { inner_->dropQuery(name); }
    std::int64_t insertRow(const QString& schema, const QString& table, const QStringList& columns, const dao::Params& values) override
    {
        return inner_->insertRow(schema, table, columns, values);
    }
    void updateRow(const QString& schema, const QString& table, std::int64_t key, const QStringList& columns, const dao::Params& values) override
    {
        inner_->updateRow(schema, table, key, columns, values);
    }
    void deleteRow(const QString& schema, const QString& table, std::int64_t key) override { inner_->deleteRow(schema, table, key); }
    bool readRow(const QString& schema, const QString& table, std::int64_t key, const QVector<dao::ColumnInfo>& columns, dao::RowCache& cache,
                 int row) override
    {
        return inner_->readRow(schema, table, key, columns, cache, row);
    }
    void beginTrans() override { inner_->beginTrans(); }
    void beginTransWaiting(int lockWaitMs) override { inner_->beginTransWaiting(lockWaitMs); }
    void commitTrans() override { inner_->commitTrans(); }
    void rollback() override { inner_->rollback(); }
    int transactionDepth() const override { return inner_->transactionDepth(); }
    bool stillExecuting() const override { return inner_->stillExecuting(); }
    void cancel() override { inner_->cancel(); }
    void setProgressCallback(std::function<void()> callback) override { inner_->setProgressCallback(std::move(callback)); }
    void setQueryTimeout(int seconds) override { inner_->setQueryTimeout(seconds); }
    QString dbmsName() override { return inner_->dbmsName(); }

private:
    std::shared_ptr<dao::Backend> inner_;
    QString failingColumn_;
};

class LegacyTest : public configtest::ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        ConfigureLegacy::Install();
        handler = std::make_shared<LegacyCommandHandler>();
        QX_LibGlobals::setQX_CommandHandler(handler);
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        handler.reset();
        ConfigTest::TearDown();
        if (file && file->isOpen())
            file->Close();
        file.reset();
    }

    // The copy of the demonstration database at version 206, changed by the statements, as a server's
    // database (the run works on the session's own database), whose layer fails to add the named column.
    void openAsServer(const QStringList& statements, const QString& failingColumn = QString())
    {
        QStringList all{QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue='206' WHERE ParamName='DBVersion'")};
        all << statements;
        closeBack();
        QFile::remove(dir.filePath(QStringLiteral("back.mdb")));
        makeBackEnd(all);
        closeBack();
        file = dao::DBEngine::instance().OpenDatabase(backPath);
        auto failing = std::make_shared<dao::Database>(std::make_shared<LegacyFailingBackend>(file->backend(), failingColumn),
                                                       std::weak_ptr<dao::Workspace>(), QStringLiteral("Failing"));
        install(failing, QStringLiteral("SQLSRV"));
        loadDictionary();
        configService = std::make_shared<configtest::ConfigDatabaseService>(db, backPath);
        service = configService;
        QX_LibGlobals::setDB_Database(configService);
        auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadDBobjects(objects);
    }
    // The entities in the order the run meets them.
    QStringList entityOrder()
    {
        QStringList out;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(QStringLiteral("Entity")).toString();
        rs->Close();
        return out;
    }
    // A designed text field of 30 characters with the list mode, at the end of its entity.
    static QString newField(const QString& entity, const QString& field, int lov)
    {
        return QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, LovType) VALUES ('%1', '%2', '%2', 10, 30, 900, %3)")
            .arg(entity, field)
            .arg(lov);
    }

    // The session over a copy of the demonstration database at version 206, changed by the statements.
    void openLegacy(const QStringList& statements = {})
    {
        QStringList all{QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue='206' WHERE ParamName='DBVersion'")};
        all << statements;
        openDemo(all);
    }
    // A later session over the same back end, as re-opening the database gives.
    void reopenSession()
    {
        reopen();  // the session is made from the back end as it is now
        openSession();
        configService = std::make_shared<configtest::ConfigDatabaseService>(db, backPath);
        service = configService;
        QX_LibGlobals::setDB_Database(configService);
        auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadDBobjects(objects);
    }
    // The run as the contacts library starts it: on the engine made by identifier, by name.
    void runLegacy()
    {
        closeBack();
        configure();
    }

    // One value of the back end (empty text for Null or no row).
    QString valueOf(const QString& sql)
    {
        auto rs = reopen()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString text = rs->Eof() || rs->value(0).isNull() ? QString() : rs->value(0).toString();
        rs->Close();
        return text;
    }

    std::shared_ptr<LegacyCommandHandler> handler;
    dao::DatabasePtr file;  // the server's database under the failing layer
};

}  // namespace legacytest
