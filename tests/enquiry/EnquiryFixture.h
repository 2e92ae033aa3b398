// Fixture of the enquiry tests: the multi-tab details fixture's copy of the demonstration database,
// opened by the framework's session with its real dictionary and query rules, plus helpers to read
// enquiries and to count the planner's assessments.
#pragma once

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/modOPLib.h"
#include "detailtabs/Details2Fixture.h"

namespace enquirytest {

// Stands in front of the rule set and counts its assessments and translations.
class CountingRule : public rt::Object, public QX_IQueryRule {
public:
    explicit CountingRule(std::shared_ptr<QX_IQueryRule> inner) : inner(std::move(inner)) {}
    QString Name() const override { return inner->Name(); }
    void setName(const QString& v) override { inner->setName(v); }
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override
    {
        ++calls;
        inner->AssessQuery(desc, descOut, quality, cost);
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override
    {
        ++translations;
        return inner->TranslateQuery(desc);
    }
    void Initialise(const rt::CollectionPtr& attr) override { inner->Initialise(attr); }
    OP_ExpressionsPtr Vars() const override { return inner->Vars(); }
    QString className() const override { return QStringLiteral("CountingRule"); }

    std::shared_ptr<QX_IQueryRule> inner;
    int calls = 0;         // assessments
    int translations = 0;  // extractions planned
};

class EnquiryTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QX_LibGlobals::QX_Rule()) << "the demonstration database's rules are loaded";
        ASSERT_TRUE(QX_LibGlobals::QX_Fields());
    }
    void TearDown() override
    {
        for (auto& [field, formula] : savedFormulas)
            field->setFormula(formula);
        savedFormulas.clear();
        if (counter)
            QX_LibGlobals::setQX_Rule(counter->inner);
        counter.reset();
        Details2Test::TearDown();
    }

    // Puts a counter in front of the loaded rules.
    CountingRule& countPlanner()
    {
        counter = std::make_shared<CountingRule>(QX_LibGlobals::QX_Rule());
        QX_LibGlobals::setQX_Rule(counter);
        return *counter;
    }

    static QX_FieldPtr field(const QString& name) { return QX_LibGlobals::QX_Fields()->item(name); }

    // Gives a dictionary field a formula for the test (restored afterwards).
    void setFormula(const QString& name, const QString& text)
    {
        const QX_FieldPtr f = field(name);
        ASSERT_TRUE(f) << name.toStdString();
        savedFormulas.emplace_back(f, f->formula());
        auto parser = OP_Parse::create();
        parser->Initialise(text);
        OP_ExpressionPtr formula;
        ASSERT_TRUE(parser->OP_Expression(2, formula)) << text.toStdString();
        f->setFormula(formula);
    }

    static QStringList names(const OP_ExpressionsPtr& list)
    {
        QStringList out;
        if (list)
            for (const OP_ExpressionPtr& item : *list)
                out << item->toString();
        return out;
    }

    std::shared_ptr<CountingRule> counter;
    std::vector<std::pair<QX_FieldPtr, OP_ExpressionPtr>> savedFormulas;
};

}  // namespace enquirytest
