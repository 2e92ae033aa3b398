/*
 * Gathers the small steps the query rules have in common. Some test or copy an enquiry, some build
 * keyed variable lists, and the last group turns an object's fields into SQL text and wraps a
 * finished statement in a DB_Query. The functions hold no state. Those that alter an expression do
 * so on a copy, so a rule may use the same enquiry or object again afterwards.
 */
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"

namespace Clientbook::ContactRuleSupport {

QString rowColumn(const rt::CollectionPtr& row, const QString& column)
{
    // The column is looked for before it is read; a null row counts as a missing column and gives
    // "" too.
    if (!row || !row->Exists(column))
        return QString();
    const rt::Variant v = row->Item(rt::Variant(column));
    if (v.isNull() || v.isEmpty())
        return QString();
    return v.toString().trimmed();
}

// No enquiry gives false, but an enquiry with an empty data list gives true, because no item fails
// the test.
bool dataAreVariables(const OP_DescriptionPtr& desc)
{
    if (!desc)
        return false;
    const OP_ExpressionsPtr data = desc->Data();
    for (const OP_ExpressionPtr& item : *data)
        if (!std::dynamic_pointer_cast<OP_Variable>(item))
            return false;
    return true;
}

bool constrainedBy(const OP_DescriptionPtr& desc, const QString& name)
{
    if (!desc)
        return false;
    const OP_ExpressionsPtr constraints = desc->Constraints();
    for (const OP_ExpressionPtr& item : *constraints)
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item); v && QX_RuleSupport::same(v->Name(), name))
            return true;
    return false;
}

// Rules remove items from the result, so the work is done on a copy and the caller's fixed clause
// stays whole.
OP_DescriptionPtr withNormalisedFixed(const OP_DescriptionPtr& desc)
{
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    copy->setFixed(modOPLib::OP_NormaliseFixed(copy->Fixed()));
    return copy;
}

// A name already in the list is skipped, so the first variable under a key stays and callers may
// add the same name repeatedly.
void addVariableNamed(const rt::CollectionPtr& list, const QString& name)
{
    if (list->Exists(name))
        return;
    list->Add(rt::Variant(std::static_pointer_cast<rt::Object>(modOPLib::OP_FormVariable(name))), name);
}

rt::CollectionPtr variablesNamed(const QStringList& names)
{
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const QString& n : names)
        addVariableNamed(list, n);
    return list;
}

OP_ExpressionsPtr oneVariable(const QString& name)
{
    auto list = OP_Expressions::create();
    list->Add(modOPLib::OP_FormVariable(name), name);
    return list;
}

QStringList dataNames(const OP_DescriptionPtr& desc)
{
    QStringList names;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data()))
        names << v->Name();
    return names;
}

std::shared_ptr<DB_Query> queryOf(const QString& sql, const OP_ExpressionsPtr& fields,
                                  const std::shared_ptr<DB_Object>& object, const QString& key)
{
    auto q = DB_Query::create();
    q->setSql(sql);
    q->setFields(fields);
    auto uses = DB_Objects::create();
    uses->Add(object, key);
    q->setUses(uses);
    return q;
}

// The field is copied before its expression is set, since the original belongs to the object. With
// a blank DBName the field's Name is the column: field City of object Customer is computed as
// Customer.City.
OP_VariablePtr objectColumn(const std::shared_ptr<DB_Object>& object, const QString& name)
{
    const OP_VariablePtr field = QX_RuleSupport::fieldFor(object, modOPLib::OP_FormVariable(name));
    if (!field)
        return nullptr;
    auto copy = std::static_pointer_cast<OP_Variable>(field->Copy());
    const QString column = QX_RuleSupport::blank(field->DBName()) ? field->Name() : QX_RuleSupport::dbName(field);
    copy->setComputeExpr(objectSqlName(object) + QLatin1Char('.') + column);
    return copy;
}

// Argument 1 of a fixed item is its variable. Replacing it in a copy lets QX_QR_ByPhone render one
// phone item once for each phone column.
QString itemSqlOn(const OP_ExpressionPtr& item, const OP_VariablePtr& column)
{
    const OP_ExpressionPtr copy = item->Copy();
    copy->Arguments()->Replace(1, column);
    return modOPLib::OP_GetSQL(copy);
}

QString objectSqlName(const std::shared_ptr<DB_Object>& object)
{
    return object ? DB_Object::sqlName(object->Name()) : QString();
}

}  // namespace Clientbook::ContactRuleSupport
