// The statement of one auto-completion value list on a database file, planned once and opened again
// for every typed pattern. The value list is extracted with a stand-in pattern; in the statement that
// pattern's literal becomes a "?" marker of SQLite's LIKE, so each completion binds what the user typed
// (its "*" the wildcard, every other character literal) and SQLite can read the field's index. No
// temporary view is made: the extraction's query is the statement's common table expression.
//
// A value list whose plan reads temporary objects, or whose stand-in pattern does not come out as a
// LIKE literal of its own, cannot be prepared (Prepare gives nothing) and is extracted at each call.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <memory>

namespace dao {
class Database;
}
class DB_Query;
class QX_IRecordset;

class KGUI_ValueListStatement {
public:
    // The stand-in pattern's text (before its "*"): letters only, so that no dialect escapes it.
    static QString Marker();

    // The statement of the value list description (fixed clause final, its typed item, if any, set to
    // Marker() + "*", sort set) on the engine's open database file; nothing when it cannot be prepared.
    // Raises what the extraction raises.
    static std::shared_ptr<KGUI_ValueListStatement> Prepare(const OP_DescriptionPtr& description);

    // True while the database it was prepared on is the engine's open database.
    bool IsCurrent() const;
    // Opens the rows for the typed text (bound to every pattern marker); fieldsList receives copies
    // of the output columns. Raises the database's errors.
    std::shared_ptr<QX_IRecordset> Open(const QString& typed, const OP_ExpressionsPtr& fieldsList) const;

    // The typed text as a pattern of SQLite's LIKE with "\" as its escape character.
    static QString LikePattern(const QString& typed);

    const QString& sql() const { return sql_; }
    int patternCount() const { return patterns_; }

private:
    QString sql_;
    int patterns_ = 0;
    std::shared_ptr<DB_Query> query_;  // the outer query: its columns and, through its uses, what it reads
    std::shared_ptr<DB_Query> inner_;  // the extraction's query and the objects it reads
    OP_ExpressionsPtr outputs_;
    std::weak_ptr<dao::Database> database_;
};
