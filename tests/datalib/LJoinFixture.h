// The left-join rule's test fixture: the database of fixtures/table2.sql with fixtures/ljoin.sql added,
// loaded by the data engine with the described-table rules and the left-join rule, planned by the real
// rule set. Its database service runs what the rule asks for on the fixture database: a wanted table
// is made as a temporary table of the object's statement, a record set is opened over it. Statements
// are written in the file dialect's shapes (a left join nests "(A LEFT JOIN B ON ...)", a full join is
// a chain of two left joins united, the second half keeping only rows without a partner).
#pragma once

#include "support/DaoRows.h"
#include "datalib/PlannerFixture.h"
#include "datalib/Table2Fixture.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_QR_LJoin.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/modGlobals.h"
#include <QCoreApplication>
#include <QDir>

namespace ljointest {

using dicttest::failure;
using table2test::Table2Renderer;

// Turns planned query objects into SQL text and runs it, so that the left-join rule can be tested
// on real rows. StatementWriter does the translation, and both LJoinDatabase and the fixture's
// sqlOf and rowsOf go through it. LJoinDatabase answers the rule's requests while planning goes
// on, keeping a log of calls and statements that tests can read. RefusingPlanner and CannedRule
// stand in for a failing planner and for a rule with a fixed answer. LJoinTest ties these
// together: SetUp must have built the database and installed the engine before enquiry and planned
// can be used.
inline QString dbNameOf(const OP_VariablePtr& v) { return OP_Values::plainText(v->DBName()); }
inline QString keyOf(const OP_VariablePtr& v) { return dbNameOf(v).isEmpty() ? v->Name() : dbNameOf(v); }

// Statements in the file dialect's shapes.
class StatementWriter {
public:
    // Picks the shape by the object's class: a query gives its own text, full and inner joins are
    // assembled, and an object of another class becomes a plain select from its name. Null gives a
    // marker text instead of a crash, so a failed comparison shows it.
    QString sqlOf(const DB_ObjectPtr& o)
    {
        if (!o)
            return QStringLiteral("<nothing>");
        if (auto q = std::dynamic_pointer_cast<DB_Query>(o))
            return q->sql();
        if (auto full = std::dynamic_pointer_cast<DB_FullJoin>(o))
            return fullJoin(*full);
        auto j = std::dynamic_pointer_cast<DB_JoinInner>(o);
        if (!j)
            return QStringLiteral("SELECT ") + selectList(o->Fields()) + QStringLiteral(" FROM ") + o->Name();
        QString from;
        QStringList where;
        if (j->isLeftJoin()) {
            // The first item is the base, and each later one wraps the text so far. Items A, B, C
            // with conditions for both give "((A LEFT JOIN B ON (...)) LEFT JOIN C ON (...))".
            from = j->fromItems()->item(1)->Name();
            for (int i = 2; i <= j->fromItems()->Count(); ++i) {
                const QString name = j->fromItems()->item(i)->Name();
                QStringList on;
                for (const OP_ExpressionPtr& c : *j->joinItems()) {
                    auto second = std::dynamic_pointer_cast<OP_Variable>(c->Arguments()->item(2));
                    // A condition belongs to the table that its second argument is computed from,
                    // so the joined table's column has to be the second argument. The dot in the
                    // prefix keeps TEMP_T_1 from claiming a condition on TEMP_T_10.
                    if (second && second->ComputeExpr().startsWith(name + QLatin1Char('.'), Qt::CaseInsensitive))
                        on << QLatin1Char('(') + r.toString(c) + QLatin1Char(')');
                }
                // With no condition for this table there is nothing to put after ON, so it is
                // added with a comma, which pairs its rows with all those so far.
                from = on.isEmpty() ? from + QStringLiteral(", ") + name
                                    : QLatin1Char('(') + from + QStringLiteral(" LEFT JOIN ") + name + QStringLiteral(" ON ")
                                          + on.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            }
        } else {
            QStringList names;
            for (const DB_ObjectPtr& item : *j->fromItems())
                names << item->Name();
            from = names.join(QStringLiteral(", "));
            // Without a left join the conditions go into WHERE, ahead of the join's own where
            // clause, and are united with it by AND.
            for (const OP_ExpressionPtr& c : *j->joinItems())
                where << QLatin1Char('(') + r.toString(c) + QLatin1Char(')');
        }
        if (!j->whereClause().isEmpty())
            where << j->whereClause();
        QStringList items;
        for (const OP_ExpressionPtr& f : *j->Fields()) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(f);
            QString item = r.toString(v);
            // The alias is left out when the column has no database name or when the rendered text
            // already equals it, ignoring case. A field rendered as T.Amount with the database
            // name Amount becomes "T.Amount AS Amount".
            if (!dbNameOf(v).isEmpty() && dbNameOf(v).compare(item, Qt::CaseInsensitive) != 0)
                item += QStringLiteral(" AS ") + dbNameOf(v);
            items << item;
        }
        QString text = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
        if (!where.isEmpty())
            text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (!j->groupClause().isEmpty())
            text += QStringLiteral(" GROUP BY ") + j->groupClause();
        if (!j->orderClause().isEmpty())
            text += QStringLiteral(" ORDER BY ") + j->orderClause();
        return text;
    }

private:
    // Fields must be variables, since the cast result is used unchecked. A variable without a
    // compute expression is selected by its name.
    QString selectList(const OP_ExpressionsPtr& fields)
    {
        QStringList items;
        for (const OP_ExpressionPtr& f : *fields) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(f);
            const QString item = v->ComputeExpr().isEmpty() ? v->Name() : v->ComputeExpr();
            // A qualified column already comes out under its last part, so Calls.Minutes with key
            // Minutes needs no alias, while Calls.Call with key Call_ID becomes "Calls.Call AS
            // Call_ID".
            items << (item.endsWith(QLatin1Char('.') + keyOf(v), Qt::CaseInsensitive) || item == keyOf(v)
                          ? item
                          : item + QStringLiteral(" AS ") + keyOf(v));
        }
        // An object without fields still has to give a valid statement, so it selects every
        // column.
        return items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", "));
    }

    // One side of a union step: a table's name and the columns it has by key.
    struct Side {
        // Qualifies columns in select lists and ON terms. It differs from the FROM text once the
        // side is a derived table.
        QString name;
        QString from;  // the name, or a derived table of an earlier step
        // The column names this side can deliver. They are compared without regard to case, as the
        // names in SQL are.
        QStringList keys;
        bool has(const QString& key) const { return keys.contains(key, Qt::CaseInsensitive); }
    };
    // Folds the parts from left to right: each step joins the result so far with the next part,
    // and the outcome becomes the left side of the step after. Since a step with join terms names
    // its left side in both halves of the union, the text of earlier steps is repeated and grows
    // quickly with the number of parts.
    QString fullJoin(const DB_FullJoin& join)
    {
        QVector<OP_VariablePtr> fields;
        for (const OP_ExpressionPtr& f : *join.Fields())
            fields << std::static_pointer_cast<OP_Variable>(f);
        auto sideOf = [](const DB_ObjectPtr& o) {
            Side s{o->Name(), o->Name(), {}};
            for (const OP_ExpressionPtr& f : *o->Fields())
                s.keys << keyOf(std::static_pointer_cast<OP_Variable>(f));
            return s;
        };
        // Takes a column from the first side that has it. The order of the sides matters: the
        // second half of the union passes the right side first, so a customer found only there,
        // such as 4 in "4|NULL|15", keeps its number instead of the left side's NULL. Both halves
        // walk the same fields in the same order, which UNION ALL needs because it matches columns
        // by position.
        auto listOf = [&](const Side& first, const Side& second) {
            QStringList items;
            for (const OP_VariablePtr& v : fields) {
                const QString key = keyOf(v);
                if (first.has(key))
                    items << first.name + QLatin1Char('.') + key + QStringLiteral(" AS ") + key;
                else if (second.has(key))
                    items << second.name + QLatin1Char('.') + key + QStringLiteral(" AS ") + key;
                else
                    items << r.toString(v) + QStringLiteral(" AS ") + key;
            }
            return items.join(QStringLiteral(", "));
        };
        // The join items hold one list of columns per part, counted from 1 like the parts.
        // Position j in one list is matched with position j in the others.
        auto columns = [&](int i) { return join.joinItems()->Item(rt::Variant(i)).as<OP_Expressions>(); };
        Side left = sideOf(join.fromItems()->item(1));
        // The left side's column for each join position. An empty string means that no part so far
        // has a column there, which happens when a part's list holds a null entry.
        QVector<QString> leftKeys;
        for (const OP_ExpressionPtr& c : *columns(1))
            leftKeys << (c ? keyOf(std::static_pointer_cast<OP_Variable>(c)) : QString());
        // This text stands as the whole statement if there is only one part. Otherwise the first
        // step below replaces it.
        QString text = QStringLiteral("SELECT ") + listOf(left, left) + QStringLiteral(" FROM ") + left.from;
        for (int i = 2; i <= join.fromItems()->Count(); ++i) {
            const Side right = sideOf(join.fromItems()->item(i));
            const OP_ExpressionsPtr rightColumns = columns(i);
            QStringList terms;
            QString partner;
            for (int j = 1; j <= rightColumns->Count(); ++j) {
                auto rc = std::dynamic_pointer_cast<OP_Variable>(rightColumns->item(j));
                const QString lk = j <= leftKeys.size() ? leftKeys[j - 1] : QString();
                // Three cases for each position: both sides have a column and an equality is
                // written; only the right has one and it is kept for later steps; or the right has
                // none and the position is passed over.
                if (rc && !lk.isEmpty()) {
                    terms << left.name + QLatin1Char('.') + lk + QLatin1Char('=') + right.name + QLatin1Char('.') + keyOf(rc);
                    // The first joined left column serves as the test for a missing partner. A
                    // matched row cannot have NULL there, because NULL never satisfies the
                    // equality, so IS NULL in the second half keeps just the right rows that found
                    // no left row.
                    if (partner.isEmpty())
                        partner = left.name + QLatin1Char('.') + lk;
                } else if (rc) {
                    // Grows the list when the right part has more positions than the left, and
                    // never shrinks it, so keys at later positions survive. New places in between
                    // are empty strings, that is, without a column.
                    leftKeys.resize(std::max<int>(int(leftKeys.size()), j));
                    leftKeys[j - 1] = keyOf(rc);
                }
            }
            const QString on = terms.join(QStringLiteral(" AND "));
            // With no common column there is no ON text, so the step becomes a plain product of
            // the two sides and needs no second half.
            text = terms.isEmpty()
                       ? QStringLiteral("SELECT ") + listOf(left, right) + QStringLiteral(" FROM ") + left.from
                             + QStringLiteral(", ") + right.from
                       : QStringLiteral("SELECT ") + listOf(left, right) + QStringLiteral(" FROM ") + left.from
                             + QStringLiteral(" LEFT JOIN ") + right.from + QStringLiteral(" ON ") + on
                             + QStringLiteral(" UNION ALL SELECT ") + listOf(right, left) + QStringLiteral(" FROM ")
                             + right.from + QStringLiteral(" LEFT JOIN ") + left.from + QStringLiteral(" ON ") + on
                             + QStringLiteral(" WHERE ") + partner + QStringLiteral(" IS NULL");
            // A later step reads this one as a derived table whose columns are the keys chosen so far.
            Side next{QStringLiteral("J") + QString::number(i), QString(), {}};
            next.from = QLatin1Char('(') + text + QStringLiteral(") AS ") + next.name;
            // Only fields that one of the two sides has are counted as delivered, so a field that
            // belongs to a later part is still taken from that part when its turn comes. A column
            // joined on in a later step must be among the full join's fields, as the derived table
            // exposes nothing else.
            for (const OP_VariablePtr& v : fields)
                if (left.has(keyOf(v)) || right.has(keyOf(v)))
                    next.keys << keyOf(v);
            left = next;
        }
        return text;
    }

    Table2Renderer r;
};

// Runs what the rule asks for on the fixture database and records it as "kind:wanted class".
class LJoinDatabase : public DB_IDatabase {
public:
    explicit LJoinDatabase(dao::DatabasePtr database) : db(std::move(database)) {}
    // Makes the wanted table at once and returns an object whose fields point at its columns.
    // Requests for a class other than DB_Table, or for no object, get null.
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        // Recorded before the checks below, so refused and unanswered requests are in the list
        // too. A null request is written as "Nothing:DB_Table".
        calls << (Req ? Req->className() : QStringLiteral("Nothing")) + QLatin1Char(':') + dboClassName;
        if (failTables)
            rt::raise(failTables, QStringLiteral("LJoinDatabase"), QStringLiteral("refused"));
        if (!Req || dboClassName != QLatin1String("DB_Table"))
            return nullptr;
        auto table = DB_Table::create();
        // The counter runs on for the life of the service, so names do not clash: TEMP_T_1, then
        // TEMP_T_2.
        table->setName(QStringLiteral("TEMP_T_") + QString::number(++tables));
        const QString statement = StatementWriter().sqlOf(Req);
        statements << statement;
        db->Execute(QStringLiteral("CREATE TEMP TABLE ") + table->Name() + QStringLiteral(" AS ") + statement);
        for (const OP_ExpressionPtr& f : *Req->Fields()) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(f);
            auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
            // The statement named its columns by key, so the returned field must use that key both
            // as database name and in its expression, for example TEMP_T_1.Amount. The original
            // expression would refer to tables that the new one replaces.
            copy->setDBName(rt::Variant(keyOf(v)));
            copy->setComputeExpr(table->Name() + QLatin1Char('.') + keyOf(v));
            table->Fields()->Add(copy, keyOf(v));
        }
        table->setUids(Req->Uids());
        return table;
    }
    // Needs an object, as it is used without a null check. The class name is only recorded; the
    // result is a QX_RecordSet over a snapshot whatever was asked, and failTables has no effect
    // here.
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override
    {
        calls << dbo->className() + QLatin1Char(':') + className;
        const QString statement = StatementWriter().sqlOf(dbo);
        statements << statement;
        auto rs = QX_RecordSet::create();
        rs->Initialise(db->OpenRecordset(statement, dao::dbOpenSnapshot));
        return rs;
    }

    dao::DatabasePtr db;
    QStringList calls;
    QStringList statements;
    int tables = 0;
    // Zero lets tables be made; another value is the error number raised for each table request.
    int failTables = 0;
};

// A planner in front of the rule set that refuses to translate one enquiry text (every one when no
// text is given) with an error.
class RefusingPlanner : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return QStringLiteral("All"); }
    void setName(const QString&) override {}
    void Initialise(const rt::CollectionPtr&) override {}
    // Returns null rather than an empty list, so the variables have to be read from the rule set
    // itself.
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        // Assessment is passed on even when a refusal is set, so the enquiry still looks feasible
        // and the error comes only when it is translated.
        rules->AssessQuery(desc, descOut, quality, cost);
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override
    {
        // A number of zero switches the refusal off. The text must equal the description's
        // toString exactly. For calls that are passed on, rules must have been set first.
        if (number && (refused.isEmpty() || desc->toString() == refused))
            rt::raise(number, QStringLiteral("RefusingPlanner"), QStringLiteral("refused"));
        return rules->TranslateQuery(desc);
    }
    QX_QueryRulesPtr rules;
    QString refused;
    int number = 0;
};

// A rule that answers some variables of an enquiry, broken down as asked, from an object of its own.
class CannedRule : public rt::Object, public QX_IQueryRule {
public:
    CannedRule(QString name, QStringList vars, DB_ObjectPtr object)
        : name_(std::move(name)), vars_(std::move(vars)), object_(std::move(object))
    {
    }
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override
    {
        auto out = OP_Expressions::create();
        for (const QString& v : vars_)
            out->Add(OP_Variable::create(v), v);
        return out;
    }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        // Claims the asked columns whose names are in the rule's list, ignoring case.
        auto data = OP_Expressions::create();
        for (const OP_ExpressionPtr& item : *desc->Data())
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(item); v && vars_.contains(v->Name(), Qt::CaseInsensitive))
                data->AddFast(item);
        // Each asked column that the rule lacks costs 1000. Asked for Amount and Minutes while
        // knowing only Minutes, it gives 1000 * (1 - 2) = -1000; knowing both would give 0.
        quality = data->Count() == 0 ? QX_CANNOT_DO : 1000 * (data->Count() - desc->Data()->Count());
        cost = 10;
        // Without a claimed column descOut is left as it was. Otherwise the break-down is repeated
        // as asked, whether or not the object carries it, which lets a test promise a break-down
        // that the object does not deliver.
        if (data->Count() > 0)
            descOut = modOPLib::OP_FormDescription(data, nullptr, desc->BreakBy(), nullptr);
    }
    // The same object is handed out for every enquiry, so changes made to it by one planning are
    // seen by the next.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return object_; }
    QString className() const override { return QStringLiteral("CannedRule"); }

private:
    QString name_;
    QStringList vars_;
    DB_ObjectPtr object_;
};

// Each test gets its own database, engine and service, built in SetUp and released in TearDown.
class LJoinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(dir.isValid());
        // A log file already chosen in the environment is kept. Otherwise the process number goes
        // into the name, so test processes running side by side do not write to one file.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/datalib_tests_%1.log")
                                                                      .arg(QCoreApplication::applicationPid())));
        logFile = qEnvironmentVariable("LogFileXX");
        // The log is shared by the tests of a process, so its present size marks where this test's
        // entries begin. A file that does not exist yet has size 0.
        logStart = QFile(logFile).size();

        // The described-table fixture with this rule's additions, built as one script.
        const QString script = dir.filePath(QStringLiteral("ljoin-all.sql"));
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The order matters, because the second script adds to what the first one creates. The
        // line break keeps the last line of one from running into the next.
        for (const char* name : {"table2.sql", "ljoin.sql"}) {
            QFile in(dicttest::fixturePath(name));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << name;
            out.write(in.readAll() + "\n");
        }
        // Closing flushes the script to disk before the database is built from its path.
        out.close();
        const QString path = dir.filePath(QStringLiteral("ljoin.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, script);
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);

        app = std::make_shared<dicttest::FakeApplication>();
        // The rule classes are registered by name and the engine installed before QX_Initialise
        // runs, and the rule set is read only after it.
        app->add(QStringLiteral("QX_QR_Table2"), [] { return QX_QR_Table2::create(); });
        app->add(QStringLiteral("QX_QR_LJoin"), [] { return QX_QR_LJoin::create(); });
        service = std::make_shared<LJoinDatabase>(db);
        dicttest::installEngine(db, app, service, std::make_shared<Table2Renderer>());
        QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
        // Makes the rule set itself the planner. A test may put another in its place afterwards,
        // and planned will then ask that one.
        QX_LibGlobals::setQX_Rule(rules());
    }
    void TearDown() override
    {
        service.reset();
        dicttest::resetEngine(db);
    }

    static QX_QueryRulesPtr rules() { return QX_LibGlobals::QX_QueryRules(); }
    // Gives null when the rule set's item of that name is of another class.
    static std::shared_ptr<QX_QR_LJoin> ljoin()
    {
        return std::dynamic_pointer_cast<QX_QR_LJoin>(rules()->item(QStringLiteral("QX_QR_LJoin")));
    }
    // An enquiry as the planner hands it on: read, its columns named within a fresh extraction.
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        // Each enquiry starts with an empty resource collection, so nothing stored for an earlier
        // one carries over. A test that puts in an entry of its own has to do so after this call.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
        EXPECT_TRUE(desc) << text.toStdString();
        modOPLib::OP_AssignFieldNames(desc);
        return desc;
    }
    // The whole planning of an enquiry, as the extraction asks the rule set.
    static DB_ObjectPtr planned(const QString& text) { return QX_LibGlobals::QX_Rule()->TranslateQuery(enquiry(text)); }

    static QString sqlOf(const DB_ObjectPtr& o) { return StatementWriter().sqlOf(o); }
    // "DBName=ComputeExpr" of each field, in order.
    static QStringList columns(const DB_ObjectPtr& dbo)
    {
        QStringList out;
        for (const OP_ExpressionPtr& e : *dbo->Fields()) {
            auto v = std::static_pointer_cast<OP_Variable>(e);
            out << dbNameOf(v) + QLatin1Char('=') + v->ComputeExpr();
        }
        return out;
    }
    static QStringList fromNames(const DB_ObjectsPtr& items)
    {
        QStringList out;
        for (const DB_ObjectPtr& o : *items)
            out << o->Name();
        return out;
    }
    static QStringList conditions(const std::shared_ptr<DB_JoinInner>& join)
    {
        Table2Renderer r;
        QStringList out;
        for (const OP_ExpressionPtr& c : *join->joinItems())
            out << r.toString(c);
        return out;
    }

    // The rows of a statement on the fixture database, sorted: cells joined by "|", rows by ";".
    QString rows(const QString& sql)
    {
        return DaoRows(db, sql);
    }
    // Works on the connection that the service used, so the temporary tables named in a planned
    // join can be read here.
    QString rowsOf(const DB_ObjectPtr& o) { return rows(sqlOf(o)); }
    // What the data library added to the log since the test began.
    QString logged() const
    {
        QFile f(logFile);
        // A log that cannot be opened counts as empty, so a check that some text is absent passes
        // in that case as well.
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(logStart);
        return QString::fromUtf8(f.readAll());
    }

    // Declared before db and so destroyed after it: the directory is removed only once the fixture
    // has let go of the database file inside it.
    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<LJoinDatabase> service;
    QString logFile;
    // A test may move this forward to the log's current end, so that logged() covers only its next
    // step.
    qint64 logStart = 0;
};

}  // namespace ljointest
