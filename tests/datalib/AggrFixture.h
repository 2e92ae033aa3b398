// The test fixture of the rules that split enquiries: the sales database of fixtures/aggr.sql loaded by
// the data engine with its table rules and the standard rules, an SQL renderer of the file dialect's
// shape, and a database service that turns the planned objects into temporary views and tables of
// the fixture database, so that a test reads the figures an extraction delivers.
#pragma once

#include "support/DaoRows.h"
#include "datalib/DictionaryFixture.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/FN_Hist.h"
#include "datalib/engine/FN_LastYear.h"
#include "datalib/engine/FN_Sum.h"
#include "datalib/engine/QX_QR_Aggr.h"
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/modExpand.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Components.h"
#include <QDir>
#include <algorithm>

// Runs an enquiry from its text to comparable figures on a throwaway SQLite file. SetUp builds the
// file, fills a factory with the rules and installs the engine with the database, a service and a
// renderer; extract then hands a parsed enquiry to the engine and asks for a view. When a planned
// object has to become real, the service turns it into a statement, has the renderer write the
// column expressions, and creates a temporary object whose fields point at its own columns, so the
// next join can build on it. TearDown undoes the installation.
extern "C" void RtRegisterComponents(rt::ComponentRegistry& registry);

namespace aggrtest {

using dicttest::failure;

// The database name wins and the variable's own name is the fallback. The service uses this one
// rule for select aliases, for field keys and for the columns it reads back, so they agree.
inline QString nameOf(const OP_VariablePtr& v)
{
    const QString db = OP_Values::plainText(v->DBName());
    return db.isEmpty() ? v->Name() : db;
}

// SQL of the expressions the engine hands the database class: columns, literals, sums and products,
// and fixed items (a constant, a list, a range with open or closed ends).
class AggrSqlRenderer : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override
    {
        if (!ex)
            return QString();
        // A variable may carry its SQL in three places, tried in this order: the compute
        // expression, a nested expression, then the bare name.
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex)) {
            const QString text = v->ComputeExpr().isEmpty() ? (v->expr() ? toString(v->expr()) : v->Name()) : v->ComputeExpr();
            // Any arithmetic sign in the text brings brackets, so that the text keeps its meaning
            // inside a larger product: a column computed as A + B, multiplied by 2, must become
            // ((A + B) * 2).
            for (QChar ch : QStringLiteral("+-*/"))
                if (text.contains(ch))
                    return QLatin1Char('(') + text + QLatin1Char(')');
            return text;
        }
        if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
            return literal(c->Value());
        auto op = std::dynamic_pointer_cast<OP_Operation>(ex);
        if (!op)
            return ex->toString();
        const OP_ExpressionsPtr args = op->Arguments();
        QStringList parts;
        switch (op->Operator()) {
        case OP_Equals:
            // The right side is passed on unrendered, because a list or a range has to repeat the
            // column for each alternative or bound.
            return fixedItem(toString(args->item(1)), args->item(2));
        case OP_Plus:
        case OP_Multiply:
            for (const OP_ExpressionPtr& a : *args)
                parts << toString(a);
            return QLatin1Char('(') + parts.join(op->Operator() == OP_Plus ? QStringLiteral(" + ") : QStringLiteral(" * ")) +
                   QLatin1Char(')');
        case OP_Minus:
            // Only the first argument is read, so this is a sign and not a difference: a sum of A
            // and a minus over B comes out as (A + (-B)).
            return QStringLiteral("(-") + toString(args->item(1)) + QLatin1Char(')');
        case OP_Divide:
            // A reciprocal, written with 1.0 because SQLite divides whole numbers without a
            // remainder: 1 / 4 would give 0, while 1.0 / 4 gives 0.25.
            return QStringLiteral("(1.0 / ") + toString(args->item(1)) + QLatin1Char(')');
        default:
            return ex->toString();
        }
    }
    static QString literal(const rt::Variant& v)
    {
        if (v.isNull() || v.isEmpty())
            return QStringLiteral("NULL");
        // Numbers stay unquoted, since SQLite does not treat a computed number and a text such as
        // '2004' as equal.
        if (v.isNumber())
            return v.toInvariantString();
        // Quotes inside the text are doubled so that they do not end the literal: O'Hara becomes
        // 'O''Hara'.
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }

private:
    // Calls itself for every list entry, so a list may mix values and ranges. Customer with the
    // list (1, 2) gives (Customer = 1 OR Customer = 2).
    QString fixedItem(const QString& column, const OP_ExpressionPtr& side)
    {
        if (auto list = std::dynamic_pointer_cast<OP_List>(side)) {
            QStringList alternatives;
            for (const OP_ExpressionPtr& item : *list->Arguments())
                alternatives << fixedItem(column, item);
            return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        if (auto range = std::dynamic_pointer_cast<OP_Range>(side)) {
            // An end that is no constant yields a null pointer here and, like a blank one, adds no
            // bound below.
            const auto low = std::dynamic_pointer_cast<OP_Constant>(range->Low());
            const auto high = std::dynamic_pointer_cast<OP_Constant>(range->High());
            QStringList bounds;
            if (low && !OP_Values::isBlank(low->Value()))
                bounds << column + QStringLiteral(" >= ") + literal(low->Value());
            if (high && !OP_Values::isBlank(high->Value()))
                bounds << column + QStringLiteral(" <= ") + literal(high->Value());
            // With both ends open the condition must still be valid SQL that can stand between AND
            // or OR, hence the always-true 1 = 1. A range from 2003 to 2004 gives (Year >= 2003
            // AND Year <= 2004).
            return bounds.isEmpty() ? QStringLiteral("1 = 1") : QLatin1Char('(') + bounds.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        return column + QStringLiteral(" = ") + toString(side);
    }
};

// Turns planned objects into statements on the fixture database: queries as texts, views and tables
// as temporary objects named "TEMP_V_<n>" and "TEMP_T_<n>" whose columns are the objects' column
// names. Records every conversion as "kind:wanted class" and every statement it runs.
class SqliteService : public rt::Object, public DB_IDatabase {
public:
    explicit SqliteService(dao::DatabasePtr database) : db(std::move(database)) {}

    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        // Recorded before any early return, so requests that create nothing are listed too. Tests
        // compare these entries in order, for example DB_JoinInner:DB_View.
        calls << (Req ? Req->className() : QStringLiteral("Nothing")) + QLatin1Char(':') + dboClassName;
        if (!Req || dboClassName == QLatin1String("Nothing"))
            return nullptr;
        // An object already of the wanted class is handed back itself, not a copy, and no
        // statement is run.
        if (Req->className() == dboClassName)
            return Req;
        if (dboClassName == QLatin1String("DB_Query"))
            return toQuery(Req);
        if (dboClassName == QLatin1String("QX_RecordSet"))
            return OpenRecordSet(Req, dboClassName);
        // From here on, a class name other than DB_View produces a table.
        const bool view = dboClassName == QLatin1String("DB_View");
        std::shared_ptr<DB_Object> made;
        if (view)
            made = DB_View::create();
        else
            made = DB_Table::create();
        // Views and tables share one counter, so the numbers show the order of creation: a view
        // followed by a table gives TEMP_V_1 and TEMP_T_2. Tests rely on these names in the
        // expected SQL.
        made->setName((view ? QStringLiteral("TEMP_V_") : QStringLiteral("TEMP_T_")) + QString::number(++objects));
        const auto query = toQuery(Req);
        // A view computes its rows whenever it is read, while a table keeps the rows found at this
        // moment.
        run(QStringLiteral("CREATE TEMP ") + (view ? QStringLiteral("VIEW ") : QStringLiteral("TABLE ")) + made->Name() +
            QStringLiteral(" AS ") + query->sql());
        for (const OP_VariablePtr& v : variables(Req->Fields())) {
            // The requested object keeps its own variables; the copies are redirected to the new
            // object. A column computed as Customer.City becomes TEMP_V_1.City, which is what a
            // later join selects and compares.
            auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
            copy->setDBName(rt::Variant(nameOf(v)));
            copy->setComputeExpr(made->Name() + QLatin1Char('.') + nameOf(v));
            made->Fields()->Add(copy, nameOf(v));
        }
        made->setUids(Req->Uids());
        return made;
    }
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString&) override
    {
        auto rs = QX_RecordSet::create();
        // Opened directly on the database and not through run, so the select does not appear in
        // the recorded statements.
        rs->Initialise(db->OpenRecordset(toQuery(dbo)->sql(), dao::dbOpenSnapshot));
        return rs;
    }

    // The statement of an object.
    std::shared_ptr<DB_Query> toQuery(const std::shared_ptr<DB_Object>& req)
    {
        if (auto q = std::dynamic_pointer_cast<DB_Query>(req))
            return q;
        auto query = DB_Query::create();
        if (auto join = std::dynamic_pointer_cast<DB_JoinInner>(req)) {
            query->setSql(joinSql(*join));
        } else if (std::dynamic_pointer_cast<DB_FullJoin>(req)) {
            // Refused by name, since a full join would otherwise fall into the plain select below,
            // which reads from a single named object.
            rt::raise(9787, QStringLiteral("SqliteService"), QStringLiteral("Full joins are not run by the test service"));
        } else {
            QStringList items;
            for (const OP_VariablePtr& v : variables(req->Fields()))
                items << column(v);
            query->setSql(QStringLiteral("SELECT ") + (items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", "))) +
                          QStringLiteral(" FROM ") + req->Name());
        }
        // The keys equal the aliases of the select list, so a field can be looked up by the column
        // name the statement delivers.
        for (const OP_VariablePtr& v : variables(req->Fields()))
            query->Fields()->Add(v, nameOf(v));
        return query;
    }

    void run(const QString& sql)
    {
        // Recorded first, so that a statement that fails is still in the list.
        statements << sql;
        db->Execute(sql);
    }

    dao::DatabasePtr db;
    QStringList calls;
    QStringList statements;
    int objects = 0;

private:
    static QVector<OP_VariablePtr> variables(const OP_ExpressionsPtr& list)
    {
        QVector<OP_VariablePtr> out;
        for (const OP_ExpressionPtr& e : *list)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(e))
                out << v;
        return out;
    }
    QString column(const OP_VariablePtr& v)
    {
        const QString sql = renderer.toString(v);
        // An alias is added only where the SQL differs from the column name, ignoring case:
        // Customer.City becomes Customer.City AS City, while City stays as it is. The alias also
        // names the column of the temporary object.
        return sql.compare(nameOf(v), Qt::CaseInsensitive) == 0 ? sql : sql + QStringLiteral(" AS ") + nameOf(v);
    }
    // An inner join lists its objects and puts its conditions into the where clause; a left join
    // nests "LEFT JOIN ... ON" in the order of its objects, each joined by the conditions on its columns.
    QString joinSql(const DB_JoinInner& join)
    {
        QStringList items;
        for (const OP_VariablePtr& v : variables(join.Fields()))
            items << column(v);
        QStringList where;
        QString from;
        if (!join.isLeftJoin()) {
            QStringList names;
            for (const DB_ObjectPtr& o : *join.fromItems())
                names << o->Name();
            // Objects separated by commas combine every row with every other; the conditions
            // collected into the where clause reduce that to the matching pairs.
            from = names.join(QStringLiteral(", "));
            for (const OP_ExpressionPtr& c : *join.joinItems())
                where << QLatin1Char('(') + renderer.toString(c) + QLatin1Char(')');
        } else {
            for (const DB_ObjectPtr& o : *join.fromItems()) {
                // The first object starts the chain and has no condition of its own; its rows are
                // the ones a left join preserves.
                if (from.isEmpty()) {
                    from = o->Name();
                    continue;
                }
                QStringList on;
                for (const OP_ExpressionPtr& c : *join.joinItems()) {
                    // A condition belongs to the object that its second argument is computed from:
                    // TEMP_V_1.City = TEMP_T_2.City is used when TEMP_T_2 is added. The dot in the
                    // compared prefix keeps TEMP_T_1 from also claiming columns of TEMP_T_12.
                    auto second = std::dynamic_pointer_cast<OP_Variable>(c->Arguments()->item(2));
                    if (second && second->ComputeExpr().startsWith(o->Name() + QLatin1Char('.'), Qt::CaseInsensitive))
                        on << QLatin1Char('(') + renderer.toString(c) + QLatin1Char(')');
                }
                // Each step wraps what was built so far, giving ((A LEFT JOIN B ON ...) LEFT JOIN
                // C ON ...). An object without conditions is appended with a comma instead, as
                // there is nothing to put after ON.
                from = on.isEmpty() ? from + QStringLiteral(", ") + o->Name()
                                    : QLatin1Char('(') + from + QStringLiteral(" LEFT JOIN ") + o->Name() + QStringLiteral(" ON ") +
                                          on.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            }
        }
        // Blank clauses are skipped, because a keyword with nothing after it is a syntax error.
        // SQL also fixes the order: where, group by, order by.
        if (!join.whereClause().trimmed().isEmpty())
            where << join.whereClause();
        QString sql = QStringLiteral("SELECT ") + (items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", "))) +
                      QStringLiteral(" FROM ") + from;
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (!join.groupClause().trimmed().isEmpty())
            sql += QStringLiteral(" GROUP BY ") + join.groupClause();
        if (!join.orderClause().trimmed().isEmpty())
            sql += QStringLiteral(" ORDER BY ") + join.orderClause();
        return sql;
    }

    AggrSqlRenderer renderer;
};

// Every test gets its own folder, database file, factory and service, so the object numbers start
// at 1 again. The component registry and the log variable are shared by the whole process.
class AggrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        // A log file chosen in the environment is respected. Once set here, the value stays for
        // the later tests of the process.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/datalib_tests_aggr.log")));
        // A fatal failure in SetUp skips the test body, but GoogleTest still calls TearDown, so
        // that method can meet a half-built fixture.
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("aggr.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, dicttest::fixturePath("aggr.sql"));
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);
        // The nested-enquiry and value-at rules are made from the library's registry, the others by
        // the application's factory. The registry is left as it was found.
        registeredHere = !rt::ComponentRegistry::instance().isRegistered(QStringLiteral("Zant_Lib.QX_QR_DoubleDesc"));
        if (registeredHere)
            RtRegisterComponents(rt::ComponentRegistry::instance());
        app = std::make_shared<dicttest::FakeApplication>();
        app->add(QStringLiteral("QX_QR_Table"), [] { return QX_QR_Table::create(); });
        app->add(QStringLiteral("QX_QR_Aggr"), [] { return QX_QR_Aggr::create(); });
        app->add(QStringLiteral("FN_Sum"), [] { return std::make_shared<FN_Sum>(); });
        app->add(QStringLiteral("FN_LastYear"), [] { return std::make_shared<FN_LastYear>(); });
        app->add(QStringLiteral("FN_Hist"), [] { return std::make_shared<FN_Hist>(); });
        // The left-join rule combines columns that different rules answer (shares need it); only the
        // tests that ask for it load it.
        if (withLeftJoin())
            app->add(QStringLiteral("QX_QR_LJoin"), [] { return rt::ComponentRegistry::instance().create(QStringLiteral("Zant_Lib.QX_QR_LJoin")); });
        service = std::make_shared<SqliteService>(db);
        // The engine gets a renderer of its own beside the one inside the service. The class keeps
        // no state, so both write the same SQL.
        dicttest::installEngine(db, app, service, std::make_shared<AggrSqlRenderer>());
        // Comes last, when the database, the factory, the service and the renderer are already
        // installed.
        QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
    }
    void TearDown() override
    {
        // Gives up the fixture's hold on the service, which has its own pointer to the database,
        // before the engine is reset.
        service.reset();
        dicttest::resetEngine(db);
        if (registeredHere)
            rt::ComponentRegistry::instance().unregisterLibrary(QStringLiteral("Zant_Lib"));
    }

    // SetUp asks this after the library's components are registered, so an override may consult
    // leftJoinAvailable. A call from the constructor would not reach the override.
    virtual bool withLeftJoin() const { return false; }
    static bool leftJoinAvailable() { return rt::ComponentRegistry::instance().isRegistered(QStringLiteral("Zant_Lib.QX_QR_LJoin")); }
    static QX_QueryRulesPtr rules() { return QX_LibGlobals::QX_QueryRules(); }
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        auto d = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
        // A non-fatal check, because the ASSERT macros cannot be used in a function that returns a
        // value. After a failure the caller receives a null pointer.
        EXPECT_TRUE(d) << text.toStdString();
        return d;
    }

    struct Extraction {
        OP_ExpressionsPtr fields = OP_Expressions::create();
        DB_ObjectPtr dbo;
        // The column names of the output variables, in order.
        QStringList names() const
        {
            QStringList out;
            for (const OP_ExpressionPtr& e : *fields)
                if (auto v = std::dynamic_pointer_cast<OP_Variable>(e))
                    out << nameOf(v);
            return out;
        }
    };
    static Extraction extract(const QString& text)
    {
        Extraction e;
        // A view is requested so that the result has a name that figures can select from.
        QX_Lib::QX_ExtractData(enquiry(text), QStringLiteral("DB_View"), e.fields, e.dbo, false);
        return e;
    }
    // The rows of the output columns of an extraction, sorted: cells joined by "|", rows by "; ".
    QString figures(const Extraction& e) { return rows(QStringLiteral("SELECT ") + e.names().join(QStringLiteral(", ")) +
                                                       QStringLiteral(" FROM ") + e.dbo->Name()); }
    // The figures of an enquiry, or the error it raised.
    QString figures(const QString& text)
    {
        try {
            return figures(extract(text));
        } catch (const rt::RuntimeError& e) {
            // The error becomes part of the compared text, so a failing enquiry shows its number
            // and description in the test output and the remaining cases still run.
            return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
    }
    QString rows(const QString& sql)
    {
        return DaoRows(db, sql, {true, QStringLiteral("; "), true});
    }

    // The enquiry as the planner receives it in an extraction: expanded, its columns named.
    static OP_DescriptionPtr expanded(const QString& text)
    {
        // An empty collection for each expansion, so that entries from an earlier one are not
        // carried over.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        OP_ExpressionsPtr outputs;
        OP_ExpressionsPtr breakBy;
        OP_DescriptionPtr d;
        modExpand::KGUI_ExpandDesc(enquiry(text), outputs, breakBy, d);
        return d;
    }
    struct Answer {
        OP_DescriptionPtr out;
        // Starts as a refusal, so a rule that leaves the quality untouched counts as unable to
        // answer.
        std::int32_t quality = QX_CANNOT_DO;
        std::int32_t cost = 0;
    };
    static Answer assess(const QString& ruleName, const OP_DescriptionPtr& d)
    {
        Answer a;
        // Asks one rule by name, past the planner's own choice, so a test sees exactly what that
        // rule claims and at what cost.
        rules()->item(ruleName)->AssessQuery(d, a.out, a.quality, a.cost);
        return a;
    }

    // Declared before the database pointer and therefore destroyed after it: members go in reverse
    // order, and the folder is removed only once the fixture has let go of the file.
    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<SqliteService> service;
    bool registeredHere = false;
};

}  // namespace aggrtest
