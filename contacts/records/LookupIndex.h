// The index a load's look-up of stored records needs so that each look-up reads the rows it may find,
// not a growing part of the table: a load that finds its records by e-mail address in any of several
// columns, or by a natural key of a name and a parent's key (a contact by its name and its customer),
// would otherwise read, for every record, every row of the table or of that parent. The index is made
// on the table itself, on a database file only (a linked table's in the file its rows are in, through
// a connection of its own); a failure (a file that may not be written) only leaves the look-ups slower.
#pragma once

#include <QString>
#include <QStringList>

namespace Clientbook {

class LookupIndex {
public:
    // Makes an index on the columns of table that a look-up compares, when no index of the table leads
    // with one of them other than parentKeys (the keys of parent records, shared by many rows): the
    // other columns first, then the parent keys, at most four columns. Nothing when only parent keys
    // are compared.
    static void Ensure(const QString& table, const QStringList& columns, const QStringList& parentKeys = {});
};

}  // namespace Clientbook
