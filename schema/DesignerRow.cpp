/*
 * Looks columns up by name in whatever record set it is given, so that rows from tables with
 * differing column sets can be read without raising for a missing column. The readers take the
 * current row and do not move it; SetType relies on TypeColumns to find where to write.
 */
#include "schema/DesignerRow.h"

#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"

namespace {

// The 0-based position of a column (any case), -1 when the record set has none.
int designerColumn(const dao::Recordset& rs, const char* name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

std::int16_t DesignerRow::TypeOf(const dao::Recordset& rs)
{
    std::int16_t type = 0;
    for (const char* column : {"dataType", "Type"}) {
        const int at = designerColumn(rs, column);
        if (at < 0)
            continue;
        const rt::Variant v = rs.value(at);
        // A Null leaves the earlier reading in place: dataType 10 with Type Null gives 10, with
        // Type 8 it gives 8.
        if (!v.isNull() && !v.isEmpty())
            type = std::int16_t(v.toInt());
    }
    return type;
}

int DesignerRow::ListModeOf(const dao::Recordset& rs)
{
    const int lov = designerColumn(rs, "LovType");
    if (lov >= 0) {
        const rt::Variant v = rs.value(lov);
        // A stored 0 is an answer too and ends here, even when hasList is true; only a Null or
        // empty LovType falls through to hasList.
        if (!v.isNull() && !v.isEmpty())
            return v.toInt();
    }
    const int has = designerColumn(rs, "hasList");
    if (has >= 0) {
        const rt::Variant v = rs.value(has);
        if (!v.isNull() && !v.isEmpty() && v.toBool())
            return 1;
    }
    return 0;
}

QStringList DesignerRow::TypeColumns(const dao::Recordset& rs)
{
    QStringList columns;
    for (const char* column : {"dataType", "Type"})
        if (const int at = designerColumn(rs, column); at >= 0)
            columns << rs.Fields()->Item(at)->Name();
    return columns;
}

void DesignerRow::SetType(dao::Recordset& rs, std::int16_t type)
{
    for (const QString& column : TypeColumns(rs))
        rs.setValue(column, rt::Variant(type));
}
