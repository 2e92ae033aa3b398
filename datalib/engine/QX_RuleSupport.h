// Small helpers the table query rules share: name comparison, blank test, the arguments of fixed
// items, the variables of a list, and the field of a database object that stands for a variable.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

class DB_Object;

namespace QX_RuleSupport {

template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& ex)
{
    return std::dynamic_pointer_cast<T>(ex);
}

bool same(const QString& a, const QString& b);
bool blank(const rt::Variant& v);
QString fold(const QString& s);
// The i-th (1-based) argument of an operation, or nothing.
OP_ExpressionPtr argument(const OP_ExpressionPtr& ex, int i);
// The variable a fixed item constrains (its first argument).
OP_VariablePtr fixedVariable(const OP_ExpressionPtr& item);
bool isEntityVariable(const OP_VariablePtr& v);
// The items of a list that are plain variables, in order; none for no list.
QVector<OP_VariablePtr> plainVariables(const OP_ExpressionsPtr& list);
QString dbName(const OP_VariablePtr& v);
// The field of a database object standing for a variable: under the variable's column name, else the
// first field of the same name.
OP_VariablePtr fieldFor(const std::shared_ptr<DB_Object>& object, const OP_VariablePtr& v);
// The relation held by a global, created and installed when there is none yet.
QX_RelatedPtr related(QX_RelatedPtr (*get)(), void (*set)(const QX_RelatedPtr&));

}  // namespace QX_RuleSupport
