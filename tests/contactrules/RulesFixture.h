// The contacts query rules' test fixture: the database of fixtures/rules.sql loaded by the data engine
// (the application's rule classes made by the application's factory, the ordinary tables answered by
// described-table rules), a planner stand-in that answers every enquiry it is handed and keeps what it
// was asked, a database service that materialises objects as numbered "TEMP_T_" tables and "TEMP_V_"
// views, and an SQL writer for the items the rules render.
#pragma once

#include "contacts/rules/QX_QR_ByLeadTime.h"
#include "contacts/rules/QX_QR_ByPhone.h"
#include "contacts/rules/QX_QR_Duplicates.h"
#include "contacts/rules/QX_QR_GenTable.h"
#include "contacts/rules/QX_QR_ListOfHas.h"
#include "contacts/rules/QX_QR_NoMonth.h"
#include "contacts/rules/QX_QR_hasIt.h"
#include "datalib/DictionaryFixture.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Components.h"
#include <functional>

namespace rulestest {

using dicttest::failure;

// SQL of the items the rules write: columns by their compute expression, fixed items on a constant, a
// list (IN, a blank member as IS NULL) or a range (open ends left out).
class RulesRenderer : public OP_IToString {
public:
    // Works from the outside in: an equality writes its left side through this same method and
    // then picks a form for the right side, be it a list, a range, a blank or a single value.
    // Whatever has no form here falls back on the expression's own text.
    QString toString(const OP_ExpressionPtr& ex) override
    {
        // A column moved onto another object carries an expression such as TEMP_T_1.City, which
        // must win over the bare name for the SQL to refer to the right table.
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex))
            return v->ComputeExpr().isEmpty() ? v->Name() : v->ComputeExpr();
        if (auto c = std::dynamic_pointer_cast<OP_Constant>(ex))
            return literal(c->Value());
        // The cast gives null for a null expression too, so the next test covers both that and
        // every operator other than equality; null ends as an empty string.
        auto op = std::dynamic_pointer_cast<OP_Operation>(ex);
        if (!op || op->Operator() != OP_Equals)
            return ex ? ex->toString() : QString();
        // Arguments are counted from 1: the first is the column, the second the value it is
        // compared with.
        const QString left = toString(op->Arguments()->item(1));
        const OP_ExpressionPtr right = op->Arguments()->item(2);
        if (auto list = std::dynamic_pointer_cast<OP_List>(right)) {
            QStringList items;
            bool blank = false;
            for (const OP_ExpressionPtr& i : *list->Arguments()) {
                // Blank members are kept out of the list because in SQL a NULL inside IN matches
                // no row; they become a separate IS NULL test.
                if (modOPLib::OP_IsValueBlank(i))
                    blank = true;
                else
                    items << toString(i);
            }
            // One remaining value is written with an equals sign, several with IN: (Ann, Bob) on
            // Customer.Salesperson gives Customer.Salesperson IN ('Ann', 'Bob').
            QString in = items.size() == 1 ? left + QStringLiteral(" = ") + items[0]
                                           : left + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
            // The brackets hold the OR together when the caller joins this text to others with
            // AND. Leeds and a blank on Customer.City give (Customer.City = 'Leeds' OR
            // Customer.City IS NULL).
            if (blank)
                in = QLatin1Char('(') + in + QStringLiteral(" OR ") + left + QStringLiteral(" IS NULL)");
            return in;
        }
        if (auto range = std::dynamic_pointer_cast<OP_Range>(right)) {
            QStringList parts;
            // A bound that is not a constant casts to null and is left out just like a blank one.
            // The bounds 5 and 10 on Amount give Amount >= 5 AND Amount <= 10, and a blank lower
            // bound leaves only Amount <= 10.
            const auto low = std::dynamic_pointer_cast<OP_Constant>(range->Arguments()->item(1));
            const auto high = std::dynamic_pointer_cast<OP_Constant>(range->Arguments()->item(2));
            if (low && !QX_RuleSupport::blank(low->Value()))
                parts << left + QStringLiteral(" >= ") + literal(low->Value());
            if (high && !QX_RuleSupport::blank(high->Value()))
                parts << left + QStringLiteral(" <= ") + literal(high->Value());
            return parts.join(QStringLiteral(" AND "));
        }
        // By now the value is neither a list nor a range. A blank needs IS NULL because a
        // comparison with = NULL is never true in SQL.
        if (modOPLib::OP_IsValueBlank(right))
            return left + QStringLiteral(" IS NULL");
        return left + QStringLiteral(" = ") + toString(right);
    }
    static QString literal(const rt::Variant& v)
    {
        // This test comes first so that an empty text is written as NULL and not as a pair of
        // quotes.
        if (v.isNull() || v.isEmpty())
            return QStringLiteral("NULL");
        // The invariant form keeps the current locale's decimal sign out of the SQL.
        if (v.isNumber())
            return v.toInvariantString();
        // A quote inside the text is doubled so that it does not end the literal: O'Neil becomes
        // 'O''Neil'.
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
};

// The rule set as a rule sees it: answers every enquiry whole (quality and cost as set), unless told
// to refuse; a translation is a table "Inner" with a column per output variable. Keeps what it was
// asked; onAssess runs inside the next assessment, once.
class ScriptedPlanner : public rt::Object, public QX_IQueryRule {
public:
    QString Name() const override { return QStringLiteral("All"); }
    void setName(const QString&) override {}
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
    // Notes the enquiry, runs the hook if one is set, then refuses or answers with a copy of the
    // whole enquiry and the preset figures. A refusal sets the quality alone and leaves the answer
    // and the cost as they came in.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        // Noted before the hook runs, so an assessment made inside the hook is listed after the
        // one that set it off.
        assessed << desc->toString();
        if (onAssess) {
            // The hook is taken out and cleared before it is called. If it leads to another
            // assessment by this planner, that one finds no hook, which prevents endless
            // recursion.
            const std::function<void()> once = std::move(onAssess);
            onAssess = nullptr;
            once();
        }
        if (refuse) {
            quality = QX_CANNOT_DO;
            return;
        }
        // The rule gets a copy, so changes it makes to the answer do not reach the enquiry it
        // asked with.
        descOut = std::static_pointer_cast<OP_Description>(desc->Copy());
        quality = answerQuality;
        cost = answerCost;
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override
    {
        translated << desc->toString();
        // The columns have to be named before the loop below reads each variable's database name.
        modOPLib::OP_AssignFieldNames(desc);
        auto table = DB_Table::create();
        table->setName(QStringLiteral("Inner"));
        auto outputs = OP_Expressions::create();
        // Break-by variables are gathered before the data, and the table's columns follow that
        // order.
        modOPLib::OP_GetListOfVariablesM(desc->BreakBy(), outputs, true, false);
        modOPLib::OP_GetListOfVariablesM(desc->Data(), outputs, true, false);
        for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(outputs)) {
            const QString db = QX_RuleSupport::dbName(v);
            // A variable whose database name is already a column is passed over, as one column per
            // name is enough. Names in omitted are matched in any case and let a test hand a rule
            // a table that lacks an expected column.
            if (table->Fields()->ContainsKey(db) || omitted.contains(v->Name(), Qt::CaseInsensitive))
                continue;
            // The copy is pointed at the table, for example Inner.City, while the enquiry's own
            // variable keeps its expression.
            auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
            copy->setComputeExpr(QStringLiteral("Inner.") + db);
            table->Fields()->Add(copy, db);
        }
        return table;
    }

    bool refuse = false;
    std::int32_t answerQuality = 0;
    std::int32_t answerCost = 10;
    std::function<void()> onAssess;
    QStringList omitted;  // variables the translation has no column for
    QStringList assessed;
    QStringList translated;
};

// Tables and views are made with re-based copies of the object's columns; a query selects all of a
// view. Every conversion is recorded as "kind:wanted class".
class RulesDatabase : public DB_IDatabase {
public:
    // Makes an empty object of the wanted class and then fills in its columns from the source. A
    // null source or a class other than these three gives null, but the request has been recorded
    // by then.
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString&) override
    {
        // A request without an object is recorded too, for example as Nothing:DB_Table.
        calls << (Req ? Req->className() : QStringLiteral("Nothing")) + QLatin1Char(':') + dboClassName;
        if (!Req)
            return nullptr;
        std::shared_ptr<DB_Object> out;
        if (dboClassName == QLatin1String("DB_Table")) {
            out = DB_Table::create();
            // The counter goes up before use, so the first table is TEMP_T_1; views count
            // separately from TEMP_V_1.
            out->setName(QStringLiteral("TEMP_T_") + QString::number(++tables));
        } else if (dboClassName == QLatin1String("DB_View")) {
            out = DB_View::create();
            out->setName(QStringLiteral("TEMP_V_") + QString::number(++views));
        } else if (dboClassName == QLatin1String("DB_Query")) {
            auto q = DB_Query::create();
            q->setSql(QStringLiteral("SELECT * FROM ") + Req->Name());
            out = q;
        } else {
            return nullptr;
        }
        for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(Req->Fields())) {
            auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
            // A variable without a database name lends its own name to the column.
            const QString name = QX_RuleSupport::blank(v->DBName()) ? v->Name() : QX_RuleSupport::dbName(v);
            copy->setDBName(rt::Variant(name));
            // Columns of a table or view are moved onto it, as in TEMP_T_1.City. Those of a query
            // keep the expression they had in the source.
            if (!std::dynamic_pointer_cast<DB_Query>(out))
                copy->setComputeExpr(out->Name() + QLatin1Char('.') + name);
            out->Fields()->Add(copy, name);
        }
        return out;
    }
    QStringList calls;
    int tables = 0;
    int views = 0;
};

class RulesTest : public ::testing::Test {
protected:
    // The order matters: the database is open and the factory knows its classes before the engine
    // is installed, and the engine is installed before QX_Initialise reads the dictionary and
    // makes the rules.
    void SetUp() override
    {
        // A fixed locale keeps results that depend on it the same on every machine.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("rules.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, QStringLiteral(CB_TESTS_DIR "/contactrules/fixtures/rules.sql"));
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);
        // The lead-time rule makes its inner rule from the engine's registry.
        auto& registry = rt::ComponentRegistry::instance();
        // The registry is shared by the whole process, so the class is added only if absent, and
        // the flag tells TearDown whether it has anything to take away.
        registeredHere = !registry.isRegistered(QStringLiteral("Zant_Lib.QX_QR_Table2"));
        if (registeredHere)
            registry.registerClass(QStringLiteral("Zant_Lib.QX_QR_Table2"), [] { return rt::ObjectPtr(QX_QR_Table2::create()); });
        app = std::make_shared<dicttest::FakeApplication>();
        app->add(QStringLiteral("QX_QR_Table2"), [] { return QX_QR_Table2::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_Duplicates"), [] { return Clientbook::QX_QR_Duplicates::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_NoMonth"), [] { return Clientbook::QX_QR_NoMonth::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_GenTable"), [] { return Clientbook::QX_QR_GenTable::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_ByPhone"), [] { return Clientbook::QX_QR_ByPhone::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_ListOfHas"), [] { return Clientbook::QX_QR_ListOfHas::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_hasIt"), [] { return Clientbook::QX_QR_hasIt::create(); });
        app->add(QStringLiteral("Clientbook.QX_QR_ByLeadTime"), [] { return Clientbook::QX_QR_ByLeadTime::create(); });
        service = std::make_shared<RulesDatabase>();
        dicttest::installEngine(db, app, service, std::make_shared<RulesRenderer>());
        QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
        planner = std::make_shared<ScriptedPlanner>();
        QX_LibGlobals::setQX_Rule(planner);
        freshExtraction();
    }
    void TearDown() override
    {
        dicttest::resetEngine(db);
        // This removes every class registered under Zant_Lib, so it is done only when this fixture
        // made the registration.
        if (registeredHere)
            rt::ComponentRegistry::instance().unregisterLibrary(QStringLiteral("Zant_Lib"));
    }

    template <class R>
    static std::shared_ptr<R> loaded(const char* name)
    {
        // The cast gives null if the rule loaded under this name is of another class.
        return std::dynamic_pointer_cast<R>(QX_LibGlobals::QX_QueryRules()->item(name));
    }

    // An enquiry as the planner hands it on: read, its columns named within the extraction.
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        // Text that reads as something other than a description gives null. EXPECT records the
        // failure but does not stop, hence the test before the naming.
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
        EXPECT_TRUE(desc) << text.toStdString();
        if (desc)
            modOPLib::OP_AssignFieldNames(desc);
        return desc;
    }
    // Replacing the collection forgets the names that earlier enquiries and guards left in it.
    static void freshExtraction() { QX_LibGlobals::setQX_Resources(rt::Collection::create(rt::Collection::Policy::Lenient)); }

    struct Assessment {
        std::int32_t quality = 0;
        std::int32_t cost = 0;
        OP_DescriptionPtr out;
    };
    // The fresh extraction comes before the enquiry is read, because the columns are named within
    // it. costIn is the cost the rule finds on entry, so a test can see whether it is overwritten.
    static Assessment assess(const QX_IQueryRulePtr& r, const QString& text, std::int32_t costIn = 0)
    {
        freshExtraction();
        Assessment a;
        a.cost = costIn;
        r->AssessQuery(enquiry(text), a.out, a.quality, a.cost);
        return a;
    }
    // The statement of a query, the name of any other object.
    static QString sqlOf(const DB_ObjectPtr& o)
    {
        if (!o)
            return QStringLiteral("<nothing>");
        if (auto q = std::dynamic_pointer_cast<DB_Query>(o))
            return q->sql();
        return QLatin1Char('<') + o->className() + QLatin1Char(' ') + o->Name() + QLatin1Char('>');
    }
    // The rule's translation of its own answer to the enquiry.
    QString translated(const QX_IQueryRulePtr& r, const QString& text)
    {
        // The answer, not the quality, decides whether there is something to translate. The
        // translation then gets an extraction of its own, so nothing the assessment left in the
        // resources can affect it.
        const Assessment a = assess(r, text);
        if (!a.out)
            return QStringLiteral("<no answer>");
        freshExtraction();
        return sqlOf(r->TranslateQuery(a.out));
    }
    static QStringList fieldNames(const DB_ObjectPtr& o)
    {
        QStringList names;
        // Each entry pairs the two names, as in City=City, so a column stored under a different
        // database name shows up.
        for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(o ? o->Fields() : nullptr))
            names << v->Name() + QLatin1Char('=') + QX_RuleSupport::dbName(v);
        return names;
    }

    // Members are destroyed in reverse order of declaration, so the folder declared first is
    // deleted last, after the fixture has let go of the database inside it.
    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<RulesDatabase> service;
    std::shared_ptr<ScriptedPlanner> planner;
    bool registeredHere = false;
};

}  // namespace rulestest
