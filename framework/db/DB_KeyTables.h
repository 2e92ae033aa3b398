// The work tables that long lists of values become in conditions. A condition naming each value of a
// list ("Customer=1 OR Customer=2 OR ...") grows with the list, and the databases refuse it long before
// the lists users make (SQLite a tree of more than a thousand terms, Oracle an IN list of more than a
// thousand values, SQL Server runs out of resources): the values go into a table of one column instead,
// and the condition reads "column IN (SELECT KeyValue FROM TEMP_T_...)", whatever the list's length.
//
// The values go in as bound parameters, a few hundred rows to a statement. A table is made once per
// list of values (the same values again find it, after a look that it is still there: a transaction
// rolled back takes it away) and lives while a query whose text names it lives (the object converter
// puts it in the query's uses) or while it is among the last few made; then it is dropped as every
// temporary table is. Its name is that of the connection's temporary tables, so that the clean-up of
// a server connection takes away what is left.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "platform/runtime/Variant.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <deque>
#include <memory>

class DB_IConnectionState;
class DB_Table;

class DB_KeyTables {
public:
    // A list of at least this many values of one type becomes a table.
    static constexpr int kLongList = 100;
    // Tables kept alive after their last use, for the same list asked again.
    static constexpr int kKeptTables = 8;
    // Rows given to one INSERT.
    static constexpr int kRowsPerStatement = 500;
    // The longest text a table takes (the servers' longest plain text column).
    static constexpr int kLongestText = 4000;

    // Belongs to the connection, which outlives it.
    explicit DB_KeyTables(DB_IConnectionState& connection);
    ~DB_KeyTables();
    DB_KeyTables(const DB_KeyTables&) = delete;
    DB_KeyTables& operator=(const DB_KeyTables&) = delete;

    // The name of a table whose one column, KeyValue, holds exactly the values (each of the dictionary
    // type dataType, texts at most width characters), made when no table of these values lives.
    // Nothing (an empty name) for values no table of this kind can hold: the caller names them.
    QString tableFor(int dataType, int width, const QVector<rt::Variant>& values);
    static QString column() { return QStringLiteral("KeyValue"); }

    // The living tables whose names the statement holds (as whole names), for the objects that must
    // keep them alive.
    QVector<DB_ObjectPtr> namedIn(const QString& sql) const;

    // Forgets every table: the connection closed, and its temporary objects went with it.
    void clear();

private:
    std::shared_ptr<DB_Table> make(int dataType, int width, const QVector<rt::Variant>& values);
    bool stillThere(const DB_Table& table) const;
    void keep(const std::shared_ptr<DB_Table>& table);

    DB_IConnectionState& connection_;
    QHash<QByteArray, std::weak_ptr<DB_Table>> byValues_;
    std::deque<std::shared_ptr<DB_Table>> recent_;
};
