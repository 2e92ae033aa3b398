#include "datalib/engine/QX_RuleSupport.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/RuntimeError.h"

namespace QX_RuleSupport {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }
QString fold(const QString& s) { return s.toCaseFolded(); }

OP_ExpressionPtr argument(const OP_ExpressionPtr& ex, int i)
{
    const OP_ExpressionsPtr args = ex ? ex->Arguments() : nullptr;
    return args ? args->item(i) : nullptr;
}

OP_VariablePtr fixedVariable(const OP_ExpressionPtr& item) { return as<OP_Variable>(argument(item, 1)); }

bool isEntityVariable(const OP_VariablePtr& v)
{
    const QX_FieldPtr f = v ? v->Field() : nullptr;
    return f && f->IsEntity();
}

QVector<OP_VariablePtr> plainVariables(const OP_ExpressionsPtr& list)
{
    QVector<OP_VariablePtr> out;
    if (list)
        for (const OP_ExpressionPtr& item : *list)
            if (auto v = as<OP_Variable>(item))
                out << v;
    return out;
}

QString dbName(const OP_VariablePtr& v) { return OP_Values::plainText(v->DBName()); }

OP_VariablePtr fieldFor(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v)
{
    const OP_ExpressionsPtr fields = object ? object->Fields() : nullptr;
    if (!fields || !v)
        return nullptr;
    if (!blank(v->DBName()))
        if (auto f = as<OP_Variable>(fields->item(dbName(v))))
            return f;
    for (const OP_ExpressionPtr& item : *fields)
        if (auto f = as<OP_Variable>(item); f && same(f->Name(), v->Name()))
            return f;
    return nullptr;
}

QX_RelatedPtr related(QX_RelatedPtr (*get)(), void (*set)(const QX_RelatedPtr&))
{
    QX_RelatedPtr r = get();
    if (!r) {
        r = QX_Related::create();
        set(r);
    }
    return r;
}

OP_ExpressionPtr formulaBehind(const OP_ExpressionPtr& item)
{
    if (auto v = as<OP_Variable>(item))
        return v->expr();
    return item;
}

bool isFunctionCall(const OP_ExpressionPtr& ex, const QString& name)
{
    auto op = as<OP_Operation>(ex);
    return op && op->Operator() == OP_Function && same(op->FunctionName(), name);
}

rt::CollectionPtr coveredConstraints(const OP_DescriptionPtr& desc)
{
    auto out = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!desc)
        return out;
    const OP_ExpressionsPtr vars = desc->Constraints();
    for (const OP_ExpressionPtr& item : *vars) {
        const QString key = OP_Expression::textOf(item);
        if (!out->Exists(key))
            out->Add(rt::Variant(std::static_pointer_cast<rt::Object>(item->Copy())), key);
    }
    return out;
}

OP_DescriptionPtr copyWithData(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& data)
{
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    copy->setData(data ? data->Copy() : OP_Expressions::create());
    return copy;
}

std::shared_ptr<QX_IQueryRule> wholeRuleSet(const QString& source)
{
    const std::shared_ptr<QX_IQueryRule> all = QX_LibGlobals::QX_Rule();
    if (!all)
        rt::raise(rt::errObjectNotSet, source);
    return all;
}

PlannerAnswer plannerAssess(const OP_DescriptionPtr& desc, const QString& source)
{
    PlannerAnswer a;
    wholeRuleSet(source)->AssessQuery(desc, a.out, a.quality, a.cost);
    if (!a.usable()) {
        a.out.reset();
        a.quality = -100000;
    }
    return a;
}

std::shared_ptr<DB_Object> convertedAs(const std::shared_ptr<DB_Object>& object, const QString& className, const QString& source)
{
    const DB_IDatabasePtr db = QX_LibGlobals::DB_Database();
    if (!db || !object)
        rt::raise(rt::errObjectNotSet, source);
    std::shared_ptr<DB_Object> converted = db->toDBObject(object, className, QString());
    if (!converted)
        rt::raise(rt::errObjectNotSet, source);
    return converted;
}

std::shared_ptr<DB_Object> plannedAs(const OP_DescriptionPtr& desc, const QString& className, const QString& source)
{
    return convertedAs(wholeRuleSet(source)->TranslateQuery(desc), className, source);
}

QString qualifiedColumn(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v)
{
    const OP_VariablePtr f = fieldFor(object, v);
    if (!f)
        return QString();
    const QString name = blank(f->DBName()) ? f->Name() : dbName(f);
    return object->Name().isEmpty() ? name : object->Name() + QLatin1Char('.') + name;
}

void traceStep(const std::shared_ptr<QX_ITracer>& tracer, const QString& action)
{
    if (tracer)
        tracer->setAction(action);
}

}  // namespace QX_RuleSupport
