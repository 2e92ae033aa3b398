// Readable failure messages for Qt texts and Variants.
#pragma once

#include "support/QStringPrinter.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <ostream>


namespace rt {
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.typeName().toStdString();
    if (!v.isArray() && !v.isObject())
        *os << ' ' << v.toInvariantString().toStdString();
}
}  // namespace rt
