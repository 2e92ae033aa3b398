// The planner's test fixture: the fixture dictionary loaded with its query rules made table rules, a
// plain SQL renderer for where texts, and a database service that hands back the planned object (or a
// named table for a materialised sub-result) and records what it was asked.
#pragma once

#include "support/QStringPrinter.h"
#include "DictionaryFixture.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/modOPLib.h"
#include <QDir>


namespace plannertest {

using namespace dicttest;

// Where texts in a plain form: a variable by its SQL expression, a fixed item as "column = value".
class PlainSqlRenderer : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override
    {
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex))
            return v->ComputeExpr().isEmpty() ? v->Name() : v->ComputeExpr();
        if (auto op = std::dynamic_pointer_cast<OP_Operation>(ex); op && op->Operator() == OP_Equals)
            return toString(op->Arguments()->item(1)) + QStringLiteral(" = ") + op->Arguments()->item(2)->toString();
        return ex ? ex->toString() : QString();
    }
};

// Gives the planned object back as the converted one; a wanted table is a new table named
// "TEMP_T_<n>" with copies of the object's fields.
class PlannerDatabase : public DB_IDatabase {
public:
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        calls << (Req ? Req->className() : QStringLiteral("Nothing")) + QLatin1Char(':') + dboClassName;
        last = Req;
        if (!Req || dboClassName == QLatin1String("Nothing"))
            return nullptr;
        if (dboClassName == QLatin1String("DB_Table")) {
            auto table = DB_Table::create();
            table->setName(QStringLiteral("TEMP_T_") + QString::number(++tables));
            table->setFields(Req->Fields()->Copy());
            table->setUids(Req->Uids());
            return table;
        }
        return Req;
    }
    QStringList calls;
    DB_ObjectPtr last;
    int tables = 0;
};

class PlannerTest : public DictionaryTest {
protected:
    void SetUp() override
    {
        DictionaryTest::SetUp();
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/datalib_tests_planner.log")));
        app->add(QStringLiteral("QX_QR_Table"), [] { return QX_QR_Table::create(); });
        runSql(db, QStringLiteral("UPDATE ZuRez_QueryRules SET Class = 'QX_QR_Table'"));
        service = std::make_shared<PlannerDatabase>();
        QX_LibGlobals::setDB_Database(service);
        QX_LibGlobals::setQX_GetSQLObj(std::make_shared<PlainSqlRenderer>());
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), nullptr);
        DictionaryTest::TearDown();
    }

    // Loads the dictionary after running extra statements on the fixture database.
    void loadWith(const QString& sql = QString())
    {
        if (!sql.isEmpty())
            runSql(db, sql);
        load();
    }
    static QX_QueryRulesPtr rules() { return QX_LibGlobals::QX_QueryRules(); }
    static std::shared_ptr<QX_QR_Table> rule(const char* name)
    {
        return std::dynamic_pointer_cast<QX_QR_Table>(rules()->item(QString::fromLatin1(name)));
    }
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
    }
    // An enquiry with its column names given, as the planner receives it.
    static OP_DescriptionPtr named(const QString& text)
    {
        auto d = enquiry(text);
        modOPLib::OP_AssignFieldNames(d);
        return d;
    }
    struct Assessment {
        OP_DescriptionPtr out;
        std::int32_t quality = QX_CANNOT_DO;
        std::int32_t cost = QX_COST_MAX;
    };
    static Assessment assess(const QX_IQueryRulePtr& r, const OP_DescriptionPtr& d)
    {
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        Assessment a;
        r->AssessQuery(d, a.out, a.quality, a.cost);
        return a;
    }
    // The planned join of an enquiry through the rule set, in a fresh extraction.
    static std::shared_ptr<DB_JoinInner> plan(const QString& text)
    {
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        return std::dynamic_pointer_cast<DB_JoinInner>(QX_LibGlobals::QX_Rule()->TranslateQuery(named(text)));
    }
    // "DBName=ComputeExpr" of each field, in order.
    static QStringList columns(const DB_ObjectPtr& dbo)
    {
        QStringList out;
        for (const OP_ExpressionPtr& e : *dbo->Fields()) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(e);
            out << (v ? OP_Values::plainText(v->DBName()) + QLatin1Char('=') + v->ComputeExpr() : OP_Expression::textOf(e));
        }
        return out;
    }
    static QStringList fromNames(const std::shared_ptr<DB_JoinInner>& join)
    {
        QStringList out;
        for (const DB_ObjectPtr& o : *join->fromItems())
            out << o->Name();
        return out;
    }
    // The join conditions as SQL of the plain renderer.
    static QStringList conditions(const std::shared_ptr<DB_JoinInner>& join)
    {
        PlainSqlRenderer r;
        QStringList out;
        for (const OP_ExpressionPtr& c : *join->joinItems())
            out << r.toString(c->Arguments()->item(1)) + QStringLiteral(" = ") + r.toString(c->Arguments()->item(2));
        return out;
    }
    // The names of the variables of a database object's unique keys, one text per key.
    static QStringList keys(const DB_ObjectPtr& dbo)
    {
        QStringList out;
        for (const rt::Variant& k : *dbo->Uids())
            out << names(k.as<OP_Expressions>()).join(QLatin1Char(','));
        return out;
    }
    static void setUserFilter(const QString& clause)
    {
        auto d = enquiry(QStringLiteral("get (Customer) @") + clause);
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), d->Fixed());
    }

    std::shared_ptr<PlannerDatabase> service;
};

}  // namespace plannertest
