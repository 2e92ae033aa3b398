#include "datalib/engine/QX_RuleSupport.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"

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

}  // namespace QX_RuleSupport
