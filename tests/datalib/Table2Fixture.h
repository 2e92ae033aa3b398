// The described-table rule's test fixture: the database of fixtures/table2.sql loaded by the data
// engine (its rules are QX_QR_Table2), a planner stand-in that hands sub-enquiries to one rule through
// the rule contract, a database service that materialises objects as numbered tables, and the SQL the
// file dialect writes for the translated objects, run on the fixture database.
#pragma once

#include "support/DaoRows.h"
#include "datalib/DictionaryFixture.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/modOPLib.h"
#include <algorithm>

namespace table2test {

using dicttest::failure;

// SQL of what the rule writes itself: columns, equalities of columns, and fixed items on numbers and
// texts (a constant, a list, a range).
class Table2Renderer : public OP_IToString {
public:
    // The kinds are tried in turn: variable, constant, equality. Operands come back through this
    // method, so a column inside an equality is written by the same rule as a column on its own.
    // Whatever else arrives is written by its own toString().
    QString toString(const OP_ExpressionPtr& ex) override
    {
        // A column that has been tied to a table carries its full expression, such as
        // Sale.Customer, and that goes before the bare name; without it, two joined tables that
        // both have a Customer column could not be told apart.
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex))
            return v->ComputeExpr().isEmpty() ? v->Name() : v->ComputeExpr();
        if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
            return literal(c->Value());
        // A null expression fails all three casts and ends as an empty string through the test
        // below.
        auto op = std::dynamic_pointer_cast<OP_Operation>(ex);
        if (!op || op->Operator() != OP_Equals)
            return ex ? ex->toString() : QString();
        // Arguments count from 1: the column is item 1, the value or the other column is item 2.
        const QString left = toString(op->Arguments()->item(1));
        const OP_ExpressionPtr right = op->Arguments()->item(2);
        // A list of the one item 3 gives "Sale.Sale = 3"; a list of 1 and 2 gives "Sale.Sale IN
        // (1, 2)".
        if (auto list = std::dynamic_pointer_cast<OP_List>(right)) {
            if (list->Arguments()->Count() == 1)
                return left + QStringLiteral(" = ") + toString(list->Arguments()->item(1));
            QStringList items;
            for (const OP_ExpressionPtr& i : *list->Arguments())
                items << toString(i);
            return left + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (auto range = std::dynamic_pointer_cast<OP_Range>(right))
            return left + QStringLiteral(" BETWEEN ") + toString(range->Arguments()->item(1)) + QStringLiteral(" AND ")
                   + toString(range->Arguments()->item(2));
        // The right side is a single constant or another column here; the latter is how a join
        // condition such as Sale.Customer = Customer.Customer comes out.
        return left + QStringLiteral(" = ") + toString(right);
    }
    // Numbers go out in invariant form, so the SQL does not change with the current locale. Other
    // values are quoted with inner quotes doubled: O'Brien becomes 'O''Brien'.
    static QString literal(const rt::Variant& v)
    {
        if (v.isNull() || v.isEmpty())
            return QStringLiteral("NULL");
        if (v.isNumber())
            return v.toInvariantString();
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
};

// The planner as a rule sees it: every enquiry goes to one rule; what it was asked is kept.
class FakePlanner : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return QStringLiteral("All"); }
    void setName(const QString&) override {}
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    // The enquiry is noted before a failure is raised or the rule is asked, so refused enquiries
    // are counted too. With no target the output arguments stay as the caller set them.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        assessed << desc->toString();
        // A set failure goes before the target, so a test can keep its target and only switch the
        // number.
        if (failWith)
            rt::raise(failWith, QStringLiteral("FakePlanner"), QStringLiteral("refused"));
        if (target)
            target->AssessQuery(desc, descOut, quality, cost);
    }
    // failWith plays no part here: only the assessment can be made to fail. Without a target the
    // result is null.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override
    {
        translated << desc->toString();
        return target ? target->TranslateQuery(desc) : nullptr;
    }

    QX_IQueryRulePtr target;
    // Error number to raise from AssessQuery; 0 means no failure.
    int failWith = 0;
    QStringList assessed;
    QStringList translated;
};

// Materialises a wanted table as "TEMP_T_<n>" with re-based copies of the object's fields; records
// every conversion as "kind:wanted class".
class Table2Database : public DB_IDatabase {
public:
    // The call is recorded before it is judged, so conversions answered with null appear in calls
    // as well. Only a request for a DB_Table from an existing object is met.
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        calls << (Req ? Req->className() : QStringLiteral("Nothing")) + QLatin1Char(':') + dboClassName;
        if (!Req || dboClassName != QLatin1String("DB_Table"))
            return nullptr;
        auto table = DB_Table::create();
        // The counter goes up before use, so the first table is TEMP_T_1, the name the tests
        // expect in their SQL.
        table->setName(QStringLiteral("TEMP_T_") + QString::number(++tables));
        for (const OP_ExpressionPtr& f : *Req->Fields()) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(f);
            if (!v)
                continue;
            // The changes below are made on a copy because the source object goes on using its own
            // names and expressions.
            auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
            // The new column takes the database name if there is one, otherwise the variable's
            // name. A field City computed as Customer.City thus becomes TEMP_T_1.City, and the
            // outer statement no longer mentions Customer.
            const QString name = OP_Values::plainText(v->DBName()).isEmpty() ? v->Name() : OP_Values::plainText(v->DBName());
            copy->setDBName(rt::Variant(name));
            copy->setComputeExpr(table->Name() + QLatin1Char('.') + name);
            table->Fields()->Add(copy, name);
        }
        // The keys of the source go with the table, so a caller finds the same unique columns on
        // it as on the join it was made from.
        table->setUids(Req->Uids());
        return table;
    }
    QStringList calls;
    // Belongs to the service, which SetUp makes anew, so the numbering starts at 1 in each test.
    int tables = 0;
};

// Gives each test its own database file, engine, service and planner. Tests pick a rule with
// loaded() or build one with rule(), then go through assess() and sqlOf(), or translated() for
// both, and may run the SQL with rows().
class Table2Test : public ::testing::Test {
protected:
    // The order matters: the file must be built before it is opened, and the application, with its
    // maker for QX_QR_Table2, and the service are installed before QX_Initialise runs on the
    // database.
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("table2.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, dicttest::fixturePath("table2.sql"));
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);
        app = std::make_shared<dicttest::FakeApplication>();
        app->add(QStringLiteral("QX_QR_Table2"), [] { return QX_QR_Table2::create(); });
        service = std::make_shared<Table2Database>();
        dicttest::installEngine(db, app, service, std::make_shared<Table2Renderer>());
        QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
        planner = std::make_shared<FakePlanner>();
        QX_LibGlobals::setQX_Rule(planner);
    }
    void TearDown() override { dicttest::resetEngine(db); }

    // A rule loaded from the fixture's rules table.
    static std::shared_ptr<QX_QR_Table2> loaded(const char* name)
    {
        // Null if the named rule is of another class.
        return std::dynamic_pointer_cast<QX_QR_Table2>(QX_LibGlobals::QX_QueryRules()->item(name));
    }
    // A rule made from a row of the rules table.
    static std::shared_ptr<QX_QR_Table2> rule(const QString& object, const QString& entity, const QString& descript,
                                              const QString& name = QStringLiteral("R"))
    {
        // The rule is not added to the rule set, so only a test that holds it, or makes it the
        // planner's target, can reach it.
        auto r = QX_QR_Table2::create();
        r->setName(name);
        r->Initialise(row(object, entity, descript));
        return r;
    }
    // Collection entries are added as value, then key. Empty texts become null, as a blank cell of
    // the rules table would be.
    static rt::CollectionPtr row(const QString& object, const QString& entity, const QString& descript)
    {
        auto attributes = rt::Collection::create();
        attributes->Add(rt::Variant(object), QStringLiteral("DBObject"));
        attributes->Add(entity.isEmpty() ? rt::Variant::null() : rt::Variant(entity), QStringLiteral("Entity"));
        attributes->Add(rt::Variant::null(), QStringLiteral("Cost0"));
        attributes->Add(rt::Variant(false), QStringLiteral("PCLink"));
        attributes->Add(descript.isEmpty() ? rt::Variant::null() : rt::Variant(descript), QStringLiteral("Descript"));
        return attributes;
    }

    // An enquiry as the planner hands it on: read, its columns named within a fresh extraction.
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        // Reading gives a plain expression; the cast fails if the text is not a whole enquiry. The
        // check below is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
        EXPECT_TRUE(desc) << text.toStdString();
        modOPLib::OP_AssignFieldNames(desc);
        return desc;
    }
    // Replaces the resources kept for an extraction with an empty collection. Call it before
    // enquiry(), so that naming the columns does not meet what an earlier enquiry left.
    void freshExtraction() { QX_LibGlobals::setQX_Resources(rt::Collection::create()); }

    // An out that is still null after assess() means the rule gave no answer.
    struct Assessment {
        std::int32_t quality = 0;
        std::int32_t cost = 0;
        OP_DescriptionPtr out;
    };
    Assessment assess(const QX_IQueryRulePtr& r, const QString& text)
    {
        freshExtraction();
        Assessment a;
        r->AssessQuery(enquiry(text), a.out, a.quality, a.cost);
        return a;
    }
    // The rule's translation of its own answer to the enquiry, as the file dialect's SQL.
    QString translated(const QX_IQueryRulePtr& r, const QString& text)
    {
        // What gets translated is the description the rule handed back, not the enquiry as typed:
        // the rule may answer in a changed form.
        const Assessment a = assess(r, text);
        // A marker text instead of a null lets the caller's comparison fail with a readable
        // message.
        if (!a.out)
            return QStringLiteral("<no answer>");
        return sqlOf(r->TranslateQuery(a.out));
    }

    // The statement the database class writes for a table or an inner join in the file dialect.
    static QString sqlOf(const DB_ObjectPtr& o)
    {
        Table2Renderer r;
        if (!o)
            return QStringLiteral("<nothing>");
        if (std::dynamic_pointer_cast<DB_Table>(o)) {
            QStringList items;
            for (const OP_ExpressionPtr& f : *o->Fields()) {
                auto v = std::dynamic_pointer_cast<OP_Variable>(f);
                QString item = r.toString(v);
                const QString dbName = OP_Values::plainText(v->DBName());
                // In a plain table an alias is written only where the name differs from the
                // column: Sale.Amount named Amount stays as it is, named Total it becomes
                // "Sale.Amount AS Total". Names of one character get no alias.
                if (dbName.size() > 1 && v->ComputeExpr().size() > 1 &&
                    !v->ComputeExpr().endsWith(QLatin1Char('.') + dbName, Qt::CaseInsensitive))
                    item += QStringLiteral(" AS ") + dbName;
                items << item;
            }
            return QStringLiteral("SELECT ") + (items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", ")))
                   + QStringLiteral(" FROM ") + o->Name();
        }
        // Objects other than a table or an inner join are shown by their class name in angle
        // brackets.
        auto j = std::dynamic_pointer_cast<DB_JoinInner>(o);
        if (!j)
            return QStringLiteral("<") + o->className() + QLatin1Char('>');
        QStringList items;
        for (const OP_ExpressionPtr& f : *j->Fields()) {
            auto v = std::dynamic_pointer_cast<OP_Variable>(f);
            QString item = r.toString(v);
            const QString dbName = OP_Values::plainText(v->DBName());
            // A join compares the name with the whole item, so Sale.Customer named Customer does
            // get "AS Customer", unlike in the plain table above.
            if (!dbName.isEmpty() && dbName.compare(item, Qt::CaseInsensitive) != 0)
                item += QStringLiteral(" AS ") + dbName;
            items << item;
        }
        // Tables are only listed by name; what ties them together is written in the WHERE clause.
        QStringList from;
        for (const DB_ObjectPtr& item : *j->fromItems())
            from << item->Name();
        QStringList where;
        // Join conditions come first, each in brackets; the object's own where clause follows as
        // it stands, and all are tied by AND.
        for (const OP_ExpressionPtr& c : *j->joinItems())
            where << QLatin1Char('(') + r.toString(c) + QLatin1Char(')');
        if (!j->whereClause().isEmpty())
            where << j->whereClause();
        QString text = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
        if (!where.isEmpty())
            text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (!j->groupClause().isEmpty())
            text += QStringLiteral(" GROUP BY ") + j->groupClause();
        if (!j->orderClause().isEmpty())
            text += QStringLiteral(" ORDER BY ") + j->orderClause();
        return text;
    }

    // The rows of a statement on the fixture database, sorted: cells joined by "|", rows by ";".
    QString rows(const QString& sql)
    {
        // Because the rows are sorted here, this cannot show the effect of an ORDER BY; a test of
        // the order must read its own recordset.
        return DaoRows(db, sql);
    }

    // Declared before db, so it is destroyed after it: the fixture lets go of the database before
    // its folder is removed.
    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<Table2Database> service;
    std::shared_ptr<FakePlanner> planner;
};

}  // namespace table2test
