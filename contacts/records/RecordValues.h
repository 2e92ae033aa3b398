// Readers of record values shared by the business-record editors: Null and Empty read as blank (an
// empty text, 0), and a value that cannot convert reads as blank too, as the editors' rules expect.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include <QString>

namespace Clientbook::RecordValues {

inline bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

inline bool hasValue(const rt::Variant& v) { return !v.isNull() && !v.isEmpty(); }

inline QString text(const rt::Variant& v)
{
    if (!hasValue(v))
        return QString();
    QString out;
    rt::tryRun([&] { out = v.toString(); });
    return out;
}

inline double number(const rt::Variant& v)
{
    if (!hasValue(v))
        return 0;
    double d = 0;
    rt::tryRun([&] { d = v.toDouble(); });
    return d;
}

// A value of a loaded file that gives its member nothing (Null, Empty, a text of blanks only): a new
// record keeps the member's default, a stored record it matches keeps its column.
inline bool givesNothing(const rt::Variant& v) { return text(v).trimmed().isEmpty(); }

// The old runtime's colour number of a red, green and blue.
inline int rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

// The dictionary's database object of that name; nothing when there is none.
inline DB_ObjectPtr dbObject(const QString& name)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    return objects ? objects->item(name) : nullptr;
}

}  // namespace Clientbook::RecordValues
