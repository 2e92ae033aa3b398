// Fixture of the SQL renderer and object-conversion tests: a small dictionary, the renderer and the
// converter installed in the engine's globals over a test database service whose kind, connection
// suffix and counter a test sets, and helpers that form expression nodes.
#pragma once

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/FrameworkFakes.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_IConnectionState.h"
#include "framework/db/DB_KeyTables.h"
#include "framework/db/DB_ObjectConverter.h"
#include "framework/db/DB_SQLRenderer.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// The engine's database service as the tests need it: statements are recorded, and run on the work
// database when there is one; conversions go to the converter under test.
class SqlTestDatabase : public rt::Object, public DB_IDatabase, public DB_IConnectionState {
public:
    QString type = QStringLiteral("ACCESS");
    bool international = false;
    QString connect = QStringLiteral("FILE");
    QString connectText;
    QString suffix;
    long counter = 0;
    dao::DatabasePtr work;
    QStringList statements;
    std::shared_ptr<DB_ObjectConverter> converter;
    // What OpenRecordSet hands out.
    std::function<DB_ObjectPtr(const DB_ObjectPtr&, const QString&)> recordSets;

    QString databaseType() const override { return type; }
    bool isInternational() const override { return international; }
    QString connectType() const override { return connect; }
    QString connectString() const override { return connectText; }
    QString connectionSuffix() const override { return suffix; }
    long nextTempNumber() override { return ++counter; }
    std::shared_ptr<dao::Database> workDatabase() const override { return work; }
    // Statements of the file dialect run on the work database; those of a server are only recorded.
    void executeStatement(const QString& sql) override
    {
        statements << sql;
        if (work && connect == QLatin1String("FILE"))
            work->Execute(sql);
    }
    // The values bound are recorded with their statement, each after a tab.
    void executeBound(const QString& sql, const QVector<rt::Variant>& values) override
    {
        QString recorded = sql;
        for (const rt::Variant& v : values)
            recorded += QLatin1Char('\t') + v.toInvariantString();
        statements << recorded;
        if (work && connect == QLatin1String("FILE"))
            work->Execute(sql, values);
    }
    // Work tables of long lists once a test makes them.
    std::unique_ptr<DB_KeyTables> keys;
    DB_KeyTables* keyTables() override { return keys.get(); }

    void Execute(const QString& sql) override { executeStatement(sql); }
    DB_ObjectPtr OpenRecordSet(const DB_ObjectPtr& dbo, const QString& className) override
    {
        return recordSets ? recordSets(dbo, className) : nullptr;
    }
    DB_ObjectPtr toDBObject(const DB_ObjectPtr& Req, const QString& dboClassName, const QString& dboObjName) override
    {
        return converter->toDBObject(Req, dboClassName, dboObjName);
    }
    QString className() const override { return QStringLiteral("SqlTestDatabase"); }
};

// A record set as a database object: only its kind and name matter here.
class SqlFakeRecordSet : public DB_Object {
public:
    QString className() const override { return QStringLiteral("QX_RecordSet"); }
};

struct SqlRaised {
    int number = 0;
    QString source;
    QString description;
};

class SqlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/framework_tests_%1.log")
                                                                          .arg(QCoreApplication::applicationPid())));
        logStart = QFile(qEnvironmentVariable("LogFileXX")).size();
        modGlobals::InitGlobals();
        struct F {
            const char* name;
            int type;
        } defs[] = {
            {"Town", 10}, {"Name", 10}, {"Flag", 1},   {"Amount", 4}, {"Qty", 3},    {"Price", 7},
            {"Ratio", 6}, {"Cost", 5},  {"Sold", 8},   {"Stamp", 25}, {"Start", 22}, {"Notes", 12},
            {"Code", 11}, {"Id", 4},    {"a", 7},      {"b", 7},      {"c", 7},
        };
        for (const auto& d : defs) {
            auto f = QX_Field::create();
            f->setName(QString::fromLatin1(d.name));
            f->setCaption(f->Name());
            f->setDataType(std::int16_t(d.type));
            f->setVisible(true);
            QX_LibGlobals::QX_Fields()->Add(f, f->Name());
        }
        field("Name")->setWithLike(true);
        field("Id")->setSubType(QStringLiteral("Auto"));

        ASSERT_TRUE(dir.isValid());
        db = std::make_shared<SqlTestDatabase>();
        db->work = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("work.db")));
        db->converter = std::make_shared<DB_ObjectConverter>(db);
        renderer = std::make_shared<DB_SQLRenderer>(std::weak_ptr<DB_IConnectionState>(db));
        QX_LibGlobals::setQX_GetSQLObj(renderer);
        QX_LibGlobals::setDB_Database(db);
        QX_LibGlobals::setDB_DatabaseType(db->type);
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setDB_DatabaseType(QString());
        modGlobals::InitGlobals();
        if (db && db->work)
            db->work->Close();
    }

    void useDialect(const QString& type, bool international = false)
    {
        db->type = type;
        db->international = international;
        db->connect = type == QLatin1String("ACCESS") ? QStringLiteral("FILE") : QStringLiteral("ODBC");
        QX_LibGlobals::setDB_DatabaseType(type);
    }

    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(QString::fromLatin1(name)); }

    QString sqlOf(const OP_ExpressionPtr& ex) { return renderer->toString(ex); }

    // A variable bound to the dictionary field of its name (when there is one).
    static OP_VariablePtr var(const QString& name, const QString& compute = QString(), const QString& dbName = QString())
    {
        auto v = OP_Variable::create(name);
        v->setField(QX_LibGlobals::QX_Fields()->item(name));
        v->setComputeExpr(compute);
        if (!dbName.isEmpty())
            v->setDBName(rt::Variant(dbName));
        return v;
    }
    static OP_ConstantPtr cn(const char* fieldName, const rt::Variant& value) { return OP_Constant::create(value, field(fieldName)); }
    static OP_ConstantPtr blankMarker(const char* fieldName)
    {
        return OP_Constant::create(rt::Variant(OP_Pair::create(QString(), rt::Variant())), field(fieldName));
    }
    static OP_ConstantPtr nonBlankMarker(const char* fieldName)
    {
        return OP_Constant::create(rt::Variant(OP_Pair::create(QString(), rt::Variant(QStringLiteral("Nonblank")))), field(fieldName));
    }
    static OP_ExpressionPtr list(std::initializer_list<OP_ExpressionPtr> items)
    {
        auto l = OP_Expressions::create();
        for (const auto& i : items)
            l->AddFast(i);
        return OP_List::create(l);
    }
    static OP_ExpressionPtr range(const char* fieldName, const rt::Variant& low, const rt::Variant& high)
    {
        return OP_Range::create(cn(fieldName, low), cn(fieldName, high));
    }
    static OP_ExpressionPtr op(int code, std::initializer_list<OP_ExpressionPtr> args) { return OP_Operation::create(code, args); }
    // A fixed item on the dictionary field of that name.
    static OP_ExpressionPtr item(const QString& name, const OP_ExpressionPtr& values) { return op(OP_Equals, {var(name), values}); }

    // An expression of the enquiry language (a fixed item when it reads as one).
    static OP_ExpressionPtr parse(const QString& text)
    {
        for (auto rule : {&OP_Parse::Expression, &OP_Parse::FixedItem}) {
            try {
                OP_Parse p;
                p.Initialise(text);
                OP_ExpressionPtr result;
                if ((p.*rule)(result) && p.NextItem(QString()))
                    return result;
            } catch (const rt::RuntimeError&) {
            }
        }
        ADD_FAILURE() << "cannot read " << text.toStdString();
        return nullptr;
    }

    // A table or view of the database whose columns are its own: ComputeExpr name.column, DBName column.
    template <class T = DB_Table>
    static std::shared_ptr<T> table(const QString& name, const QStringList& columns)
    {
        auto t = T::create();
        t->setName(name);
        for (const QString& c : columns) {
            auto v = var(c, name + QLatin1Char('.') + c, c);
            t->Fields()->Add(v, c);
        }
        return t;
    }
    // An Equals condition of two columns: left.column = right.column.
    static OP_ExpressionPtr on(const QString& left, const QString& right)
    {
        auto column = [](const QString& ref) { return var(ref.section(QLatin1Char('.'), 1), ref); };
        return op(OP_Equals, {column(left), column(right)});
    }
    // A join of the objects with conditions; the fields are given as "ComputeExpr AS DBName" or a
    // column "Item.Column" (DBName Column).
    static std::shared_ptr<DB_JoinInner> join(const QList<DB_ObjectPtr>& items, const QList<OP_ExpressionPtr>& conditions,
                                              const QStringList& fields, bool left = false)
    {
        auto j = DB_JoinInner::create();
        j->setIsLeftJoin(left);
        for (const auto& i : items)
            j->fromItems()->Add(i, i->Name());
        for (const auto& c : conditions)
            j->joinItems()->AddFast(c);
        for (const QString& f : fields) {
            const QString compute = f.section(QStringLiteral(" AS "), 0, 0);
            const QString dbName = f.contains(QStringLiteral(" AS ")) ? f.section(QStringLiteral(" AS "), 1) : compute.section(QLatin1Char('.'), 1);
            j->Fields()->Add(var(dbName, compute, dbName), dbName);
        }
        return j;
    }

    static rt::Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
    {
        return rt::Variant::date(rt::DateSerial(y, m, d).serial + rt::TimeSerial(h, n, s).serial);
    }

    static SqlRaised raised(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const rt::RuntimeError& e) {
            return {e.number(), e.source(), e.description()};
        }
        return {};
    }

    // The log lines written since the test began.
    QStringList logLines() const
    {
        QFile f(qEnvironmentVariable("LogFileXX"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(logStart);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    std::shared_ptr<SqlTestDatabase> db;
    std::shared_ptr<DB_SQLRenderer> renderer;
    qint64 logStart = 0;
};
