// What the contacts library's query rules share: reading their row, the tests they make of an
// enquiry, the lists the rule set's OP_FormAvailable takes, and the query objects they build.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <QStringList>
#include <memory>

class DB_Object;
class DB_Query;

namespace Clientbook::ContactRuleSupport {

// A column of the rule's row as trimmed text; Null, Empty and a missing column give "".
QString rowColumn(const rt::CollectionPtr& row, const QString& column);
// True when every data item of desc is a plain variable (a "Details" call or a constant is not).
bool dataAreVariables(const OP_DescriptionPtr& desc);
// True when a fixed or break-by variable of desc has that name.
bool constrainedBy(const OP_DescriptionPtr& desc, const QString& name);
// A copy of desc with its fixed clause normalised (one item per variable, keyed by its name).
OP_DescriptionPtr withNormalisedFixed(const OP_DescriptionPtr& desc);
// A keyed list of variables of those names, as OP_FormAvailable takes it.
rt::CollectionPtr variablesNamed(const QStringList& names);
void addVariableNamed(const rt::CollectionPtr& list, const QString& name);
// A one-item list of the variable of that name.
OP_ExpressionsPtr oneVariable(const QString& name);
// The data variables of desc, in order.
QStringList dataNames(const OP_DescriptionPtr& desc);
// A query over its statement, reading from object (keyed by key, unkeyed when key is empty).
std::shared_ptr<DB_Query> queryOf(const QString& sql, const OP_ExpressionsPtr& fields,
                                  const std::shared_ptr<DB_Object>& object, const QString& key);
// The object's column standing for a variable of that name, as a variable computed as "object.column";
// nothing when the object has no such column.
OP_VariablePtr objectColumn(const std::shared_ptr<DB_Object>& object, const QString& name);
// A fixed item with its variable replaced by a column, as SQL.
QString itemSqlOn(const OP_ExpressionPtr& item, const OP_VariablePtr& column);
// The name of an object as it stands in a statement.
QString objectSqlName(const std::shared_ptr<DB_Object>& object);

}  // namespace Clientbook::ContactRuleSupport
