// The data engine's test fixture: a small application database built from fixtures/dictionary.sql in a
// private folder, an application object whose factory makes the test classes by name, a query rule
// class for the rules table, and a database service that records what it is asked.
#pragma once

#include "support/QStringPrinter.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>


namespace dicttest {

struct Failure {
    int number = 0;
    QString source;
    QString description;
};
// The error a call raises, if any.
inline std::optional<Failure> failure(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const rt::RuntimeError& e) {
        return Failure{e.number(), e.source(), e.description()};
    }
    return std::nullopt;
}

// Runs statements separated by ";" (outside quotes) through the database layer, in its SQL; lines
// beginning "--" are comments.
inline void runSql(const dao::DatabasePtr& db, const QString& script)
{
    QString statement;
    bool quoted = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!quoted && line.trimmed().startsWith(QLatin1String("--")))
            continue;
        for (QChar c : line) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            if (c == QLatin1Char(';') && !quoted) {
                if (!statement.trimmed().isEmpty())
                    db->Execute(statement);
                statement.clear();
            } else {
                statement += c;
            }
        }
        statement += QLatin1Char('\n');
    }
    if (!statement.trimmed().isEmpty())
        db->Execute(statement);
}

// A table a test made, known to the loaded dictionary as the loader would know it: its columns that
// are no dictionary field yet as fields of the given types (name and type pairs), then the object
// with its field list and unique keys ("(Id)").
inline void registerTable(const QString& name, const QList<std::pair<QString, int>>& newFields, const QString& fieldsList,
                          const QString& uids)
{
    for (const auto& [field, dataType] : newFields) {
        auto f = QX_Field::create();
        f->setName(field);
        f->setCaption(field);
        f->setDataType(dataType);
        QX_LibGlobals::QX_Fields()->Add(f, field);
    }
    auto attributes = rt::Collection::create(rt::Collection::Policy::Lenient);
    attributes->Add(rt::Variant(fieldsList), QStringLiteral("fieldsList"));
    attributes->Add(rt::Variant(uids), QStringLiteral("Uids"));
    auto table = DB_Table::create();
    table->setName(name);
    table->Initialise(attributes);
    QX_LibGlobals::DB_Objects()->Add(table, name);
}

// The fixtures folder comes from the build: __FILE__ can be a relative path (compiler caches rewrite it).
inline QString fixturePath(const char* name)
{
    return QStringLiteral(CB_TESTS_DIR "/datalib/fixtures/") + QLatin1String(name);
}

// Builds a database file from SQL scripts, run in order, with SQLite itself, as the shipped databases
// are built.
inline QString buildDatabase(const QString& path, const QStringList& scriptPaths)
{
    QByteArray text;
    for (const QString& scriptPath : scriptPaths) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + scriptPath;
        text += script.readAll() + '\n';
    }
    QFile::remove(path);
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return QStringLiteral("cannot create ") + path;
    }
    // One transaction: the file is written once.
    const QByteArray sql = "BEGIN;\n" + text + "\nCOMMIT;\n";
    char* message = nullptr;
    const int rc = sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &message);
    const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(raw);
    return error;
}
inline QString buildDatabase(const QString& path, const QString& scriptPath)
{
    return buildDatabase(path, QStringList{scriptPath});
}

// Builds a fixture database whose script fills the dictionary's own tables (made first, from
// tests/support/fixtures/dictionary-tables.sql) and adds its business tables.
inline QString buildDictionaryDatabase(const QString& path, const QString& scriptPath)
{
    return buildDatabase(path, {QStringLiteral(CB_TESTS_DIR "/support/fixtures/dictionary-tables.sql"), scriptPath});
}

// Installs a fixture database in the data engine: the application (the object factory), the database
// and its kind, fresh module state, and when given the database service and the SQL writer.
inline void installEngine(const dao::DatabasePtr& db, const std::shared_ptr<QX_IApplication>& app,
                          const std::shared_ptr<DB_IDatabase>& service = nullptr,
                          const std::shared_ptr<OP_IToString>& renderer = nullptr)
{
    QX_LibGlobals::setQX_Application(app);
    QX_LibGlobals::setQX_DB(db);
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ACCESS"));
    modGlobals::InitGlobals();
    if (service)
        QX_LibGlobals::setDB_Database(service);
    if (renderer)
        QX_LibGlobals::setQX_GetSQLObj(renderer);
}

// Takes a fixture database out of the data engine again and closes it.
inline void resetEngine(dao::DatabasePtr& db)
{
    modGlobals::InitGlobals();
    QX_LibGlobals::setQX_Rule(nullptr);
    QX_LibGlobals::setQX_DB(nullptr);
    QX_LibGlobals::setDB_Database(nullptr);
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
    QX_LibGlobals::setQX_Application(nullptr);
    QX_LibGlobals::setQX_Resources(nullptr);
    QX_LibGlobals::setDB_DatabaseType(QString());
    if (db)
        db->Close();
    db.reset();
}

// A tracer that writes "Class.Procedure(args)" when made and "  action" for every action.
class TestTracer : public rt::Object, public QX_ITracer {
public:
    explicit TestTracer(QStringList* log) : log_(log) {}
    QString Action() const override { return action_; }
    void setAction(const QString& text) override
    {
        action_ = text;
        log_->append(QStringLiteral("  ") + text);
    }

private:
    QStringList* log_;
    QString action_;
};

// A table rule over one dictionary object: it provides the object's fields, makes the entity fields of
// its object parents of its entity, and answers the break-downs by its own fields.
class TestTableRule : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr& attr) override
    {
        ++initialised;
        attributes = attr;
        if (!attr || !attr->Exists(QStringLiteral("DBObject")))
            return;
        const DB_ObjectPtr object = QX_LibGlobals::DB_Objects()->item(attr->Item(QStringLiteral("DBObject")).toString());
        if (!object)
            rt::raise(10100, QStringLiteral("QX_QR_Test::Initialise"), QStringLiteral("DBObject not found"));
        vars_ = object->Fields();
        const QString entity = rt::Nz(attr->Item(QStringLiteral("Entity"))).toString();
        const QX_FieldsPtr parents = QX_LibGlobals::QX_Parents()->AddNew(entity);
        for (const OP_ExpressionPtr& item : *vars_) {
            auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            if (var && var->Field() && var->Field()->IsEntity())
                parents->Add(var->Field(), var->Field()->Name());
        }
    }
    OP_ExpressionsPtr Vars() const override { return vars_; }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        ++assessed;
        if (failAssessing) {
            QX_LibGlobals::QX_Resources()->Add(rt::Variant(true), QStringLiteral("scratch of a failing rule"));
            rt::raise(10101, QStringLiteral("QX_QR_Test::AssessQuery"), QStringLiteral("Assessing failed"));
        }
        auto by = OP_Expressions::create();
        for (const OP_ExpressionPtr& item : *desc->BreakBy())
            if (vars_ && vars_->ContainsKey(OP_Expression::textOf(item)))
                by->Add(item->Copy(), OP_Expression::textOf(item));
        descOut = OP_Description::create();
        descOut->setData(desc->Data()->Copy());
        descOut->setBreakBy(by);
        quality = 0;
        cost = 10;
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return nullptr; }

    int initialised = 0;
    int assessed = 0;
    rt::CollectionPtr attributes;
    // Every rule's assessment raises while set (after writing into the scratch it was given).
    static inline bool failAssessing = false;

private:
    QString name_;
    OP_ExpressionsPtr vars_;
};

// Application services: counts event checks, keeps the status texts and the trace, and makes objects
// from the factories registered by class name (names compared without case).
class FakeApplication : public QX_IApplication {
public:
    FakeApplication()
    {
        add("QX_QR_Test", [] { return std::make_shared<TestTableRule>(); });
        add("TestCommands", [this] {
            ++commandObjectsMade;
            return std::make_shared<rt::Collection>();
        });
        add("NotARule", [] { return std::make_shared<rt::Collection>(); });
    }
    void add(const QString& className, std::function<rt::ObjectPtr()> factory)
    {
        factories.insert(className.toCaseFolded(), std::move(factory));
    }
    void ReportError() override {}
    void ReportStatus(const QString& statusText, bool) override { statuses << statusText; }
    void CheckEvents() override { ++events; }
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override
    {
        requested << className;
        if (className == QLatin1String("QX_ITracer")) {
            auto args = std::dynamic_pointer_cast<rt::Collection>(Parameters);
            QStringList parts;
            for (int i = 1; args && i <= args->Count(); ++i)
                parts << args->Item(i).toString();
            trace << parts.value(0) + QLatin1Char('.') + parts.value(1) + QLatin1Char('(') + parts.value(2) + QLatin1Char(')');
            return std::make_shared<TestTracer>(&trace);
        }
        auto it = factories.constFind(className.toCaseFolded());
        return it == factories.constEnd() ? nullptr : it.value()();
    }

    int events = 0;
    int commandObjectsMade = 0;
    QStringList statuses;
    QStringList requested;
    QStringList trace;
    QHash<QString, std::function<rt::ObjectPtr()>> factories;
};

// A database service that records its conversions as "class name:object name:wanted class", with
// ":temporary" for a temporary object. The log may outlive the service.
class RecordingDatabase : public DB_IDatabase {
public:
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        QString line = Req ? Req->className() + QLatin1Char(':') + Req->Name() : QStringLiteral("Nothing:");
        line += QLatin1Char(':') + dboClassName;
        if (Req && rt::HasMember(Req, QStringLiteral("isTemporary")) &&
            rt::CallByName(Req, QStringLiteral("isTemporary"), rt::CallType::Get).toBool())
            line += QStringLiteral(":temporary");
        *calls << line;
        if (failDrops)
            rt::raise(3011, QStringLiteral("RecordingDatabase"), QStringLiteral("no such table"));
        return nullptr;
    }
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    bool failDrops = false;
};

// Each test starts with the fixture database installed as the engine's database and an empty
// dictionary; nothing is loaded yet.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("fixture.mdb"));
        const QString error = buildDictionaryDatabase(path, fixturePath("dictionary.sql"));
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);
        app = std::make_shared<FakeApplication>();
        installEngine(db, app);
    }
    void TearDown() override { resetEngine(db); }

    void load() { QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_")); }
    dao::RecordsetPtr open(const QString& sql) { return db->OpenRecordset(sql, dao::dbOpenSnapshot); }
    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(name); }
    // The names of a field set, in order.
    static QStringList names(const QX_FieldsPtr& set)
    {
        QStringList out;
        if (set)
            for (const QX_FieldPtr& f : *set)
                out << (f ? f->Name() : QStringLiteral("<none>"));
        return out;
    }
    static QStringList names(const OP_ExpressionsPtr& list)
    {
        QStringList out;
        if (list)
            for (const OP_ExpressionPtr& e : *list)
                out << OP_Expression::textOf(e);
        return out;
    }

    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<FakeApplication> app;
};

}  // namespace dicttest
