// Finds the rows of a record set that meet a criterion of the "ACCESS" dialect ("Name = 'x' AND
// Qty > 2"), for FindFirst and its kin. The rows are copied into a private in-memory SQLite table
// whose columns have the record set's names and types (text without case), and the criterion runs
// there through the Jet rewriter and functions, so it judges values exactly as a query would.
#pragma once

#include "platform/dao/Cursor.h"
#include "platform/dao/RowCache.h"
#include <QString>
#include <QVector>

struct sqlite3;

namespace dao {

class CriterionMatcher {
public:
    // tableName: the name the criterion may qualify columns with (the record set's table), or empty.
    CriterionMatcher(const QVector<ColumnInfo>& columns, const QString& tableName, const QString& criterion,
                     const RowCache& rows, int visibleColumns);
    ~CriterionMatcher();
    CriterionMatcher(const CriterionMatcher&) = delete;
    CriterionMatcher& operator=(const CriterionMatcher&) = delete;

    const QString& criterion() const { return criterion_; }
    // 0-based rows that meet the criterion, in order.
    const QVector<int>& matches() const { return matches_; }

private:
    void build(const QVector<ColumnInfo>& columns, const QString& tableName, const RowCache& rows, int visibleColumns);

    QString criterion_;
    QVector<int> matches_;
    sqlite3* db_ = nullptr;
};

}  // namespace dao
