// The tips of one dictionary field, as rich text (RTF) for the tips window: its heading and
// description, what it may hold, how to type a value, ranges, lists, patterns and short dates, with
// sample values chosen by the field's data type unless its attributes "Sample_Low", "Sample_High"
// and "Sample_Pattern" give them.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace modHelp {

// valueKind: "OP_Constant" (one value is typed), "OP_List" (a value, a range or a list) or blank
// (nothing is typed: heading and description only). Never raises: a failure gives an empty text.
QString GetFieldTips(const QX_FieldPtr& field, const QString& valueKind, bool mandatory, bool hasListButton);
// which: "Low", "High" or "Pattern".
QString SampleValue(const QX_FieldPtr& field, const QString& which);

}  // namespace modHelp
