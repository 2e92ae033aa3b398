// A statement of the editor's own asked again and again with other values (a look-up per loaded row):
// made once from the statement written with stand-in texts in place of the values, each stand-in
// becoming a "?" marker, so that each later ask binds its values to one prepared statement instead of
// planning, writing and preparing a statement of its own.
//
// A stand-in may only stand as the right side of "=" ("column='stand-in'"); a statement that writes
// one anywhere else (a pattern, a function's argument, a temporary object's text) or leaves one out
// is not kept (FromSql gives nothing) and the caller asks the way it always did. A value is bound
// where its text would have stood, so only values the statement would have written as that plain
// text may be bound (Bindable).
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

namespace dao {
class Database;
class Recordset;
}  // namespace dao

class QX_Field;

namespace Clientbook {

class BoundStatement {
public:
    // The stand-in text of the value at index (0 to 25): letters only, so that no dialect changes it.
    static QString StandIn(int index);
    // True when the value of a field goes into a statement as a plain quoted text that binding the
    // value leaves the same: a non-blank text of a text field, without the wildcard "*".
    static bool Bindable(const rt::Variant& value, const std::shared_ptr<QX_Field>& field);

    // The statement of the old dialect's text holding the stand-ins of values 0 .. count-1, on the
    // engine's open database file; nothing when it cannot be kept.
    static std::shared_ptr<BoundStatement> FromSql(const QString& jetSql, int count);

    // The rows for the values (by stand-in index), read forward. Raises the database's errors.
    std::shared_ptr<dao::Recordset> Open(const QVector<rt::Variant>& values) const;

    const QString& sql() const { return sql_; }

private:
    QString sql_;
    QVector<int> order_;  // the stand-in index of each "?" in turn
    std::weak_ptr<dao::Database> database_;
};

}  // namespace Clientbook
