// The rows of the pivot control's record source, kept by column: a dimension column as one small
// number per row naming its distinct value (texts grouped without case, as the NOCASE columns
// compare), a measure column as one double per row (NaN for Null). Either form is derived from the
// other when a field changes area. Rows stream through the database layer's forward cursor and are
// not kept as rows.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dao {
class Database;
struct ColumnInfo;
}

class DCubeStore {
public:
    DCubeStore();
    ~DCubeStore();
    DCubeStore(const DCubeStore&) = delete;
    DCubeStore& operator=(const DCubeStore&) = delete;

    // Reads every row of the statement. measures is told the result columns' names and answers, per
    // column, whether it is kept as doubles (true) or as distinct values.
    void read(dao::Database& db, const QString& sql,
              const std::function<std::vector<bool>(const QStringList&)>& measures);
    void clear();

    long rows() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    QString columnName(int col) const;
    // The column of a name (compared without case), -1 for none.
    int columnOf(const QString& name) const;

    // Distinct-value numbers per row, and the values they name.
    const std::vector<std::uint32_t>& ids(int col);
    int distinctCount(int col);
    const rt::Variant& value(int col, std::uint32_t id);
    const QString& valueText(int col, std::uint32_t id);
    // The distinct values in item order: Null first, then numbers ascending, then texts without case.
    std::vector<std::uint32_t> sortedIds(int col);
    // Values per row as doubles (NaN for Null and for texts that are not numbers).
    const std::vector<double>& nums(int col);

    // Bytes held, for the benchmark's figures.
    std::size_t bytes() const;

private:
    struct Column;
    void buildIds(Column& c);
    void buildNums(Column& c);
    std::vector<std::unique_ptr<Column>> columns_;
    long rows_ = 0;
};
