// The one reader of designer and dictionary rows that both configuration paths share: a row's type
// code (from dataType, then Type, the later read winning; a database has one of the two) and its
// list-of-values mode (LovType, or the older hasList), and the writer of a type code into whichever
// of the two type columns a table has.
#pragma once

#include <QStringList>
#include <cstdint>

namespace dao {
class Recordset;
}

class DesignerRow {
public:
    // The current row's type code: dataType, then Type when the row has it and it is not Null; 0 when
    // the row has neither.
    static std::int16_t TypeOf(const dao::Recordset& rs);
    // The current row's list mode: LovType when the row has it and it is not Null, else 1 for a true
    // hasList, else 0 (0 no list, 1 a view of the values in use, 2 a table of values with
    // maintenance menus, 3 or more a list without a list object).
    static int ListModeOf(const dao::Recordset& rs);
    // The type columns of the record set, of "dataType" and "Type", as the table spells them.
    static QStringList TypeColumns(const dao::Recordset& rs);
    // Writes the type code into every type column the record set has (between AddNew or Edit and
    // Update); a table without either is left as it is.
    static void SetType(dao::Recordset& rs, std::int16_t type);
};
