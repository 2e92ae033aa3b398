// The value converter of the host: a field's value as display text (decoded through its code table
// when asked) and back.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>

class QX_IConvert {
public:
    virtual ~QX_IConvert() = default;
    virtual QString toString(const QX_FieldPtr& fld, const rt::Variant& Value, bool decode) = 0;
    virtual rt::Variant fromString(const QX_FieldPtr& fld, const QString& text) = 0;
};
