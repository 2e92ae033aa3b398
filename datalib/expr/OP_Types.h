// Forward declarations and shared-reference names of the expression and dictionary classes, so that
// headers can name each other without including each other.
#pragma once

#include <memory>

// These incomplete types are enough for the pointer names below. Code that uses a member, or
// converts one pointer to another such as OP_RangePtr to OP_ExpressionPtr, needs the full class
// from its own header.
class OP_Expression;
class OP_Expressions;
class OP_Descriptions;
class OP_Variable;
class OP_Constant;
class OP_Operation;
class OP_Range;
class OP_List;
class OP_Parameter;
class OP_FileSpec;
class OP_ProgObject;
class OP_Description;
class OP_Pair;
class OP_Parse;
// Declared for use by name only; it gets no shared pointer name below.
class OP_IToString;
// A shared_ptr to an incomplete class may still be copied and destroyed, because its deleter was
// fixed when the object was created.
class QX_Field;
class QX_Fields;
class QX_Related;

using OP_ExpressionPtr = std::shared_ptr<OP_Expression>;
using OP_ExpressionsPtr = std::shared_ptr<OP_Expressions>;
using OP_DescriptionsPtr = std::shared_ptr<OP_Descriptions>;
using OP_VariablePtr = std::shared_ptr<OP_Variable>;
using OP_ConstantPtr = std::shared_ptr<OP_Constant>;
using OP_OperationPtr = std::shared_ptr<OP_Operation>;
using OP_RangePtr = std::shared_ptr<OP_Range>;
using OP_ListPtr = std::shared_ptr<OP_List>;
using OP_ParameterPtr = std::shared_ptr<OP_Parameter>;
using OP_FileSpecPtr = std::shared_ptr<OP_FileSpec>;
using OP_ProgObjectPtr = std::shared_ptr<OP_ProgObject>;
using OP_DescriptionPtr = std::shared_ptr<OP_Description>;
using OP_PairPtr = std::shared_ptr<OP_Pair>;
using OP_ParsePtr = std::shared_ptr<OP_Parse>;
using QX_FieldPtr = std::shared_ptr<QX_Field>;
using QX_FieldsPtr = std::shared_ptr<QX_Fields>;
using QX_RelatedPtr = std::shared_ptr<QX_Related>;
