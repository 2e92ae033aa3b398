// The pivot grid computed from the stored rows: the row and column entries (groups, their totals and
// the grand totals, in item order or ranked), and the value of every cell. Aggregates are summed from
// the source rows of each leaf cell upwards, so a total is always over the source rows it covers
// (an average of totals is the average of those rows, not of the cells).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DCubeField;
class DCubeStore;

class DCubeLayout {
public:
    struct Entry {
        std::vector<int> items;  // item index per level holding an item (-1: the field has no column)
        bool total = false;
        int totalLevel = 0;  // the level headed "Total" (1 for the grand total)
        std::shared_ptr<DCubeField> totalsBy;  // the field whose totals these are
        int first = 0, last = 0;  // leaves covered
    };
    struct FieldSource {
        std::shared_ptr<DCubeField> field;
        int column = -1;                  // in the store, -1 for none
        std::vector<int> itemOfId;        // store value number -> item index
    };
    struct Input {
        DCubeStore* store = nullptr;
        std::vector<FieldSource> rowFields, colFields, filterFields;  // visible, in position order
        std::vector<std::shared_ptr<DCubeField>> dataFields;          // visible, in position order
        std::vector<FieldSource> allFields;                           // for operands and ranking
    };

    // Raises 7 "Out of memory" when the grid would hold too many cells.
    void compute(const Input& in);
    void clear();

    const std::vector<Entry>& rows() const { return rows_; }
    const std::vector<Entry>& cols() const { return cols_; }
    const std::vector<std::shared_ptr<DCubeField>>& dataFields() const { return data_; }
    const std::vector<std::shared_ptr<DCubeField>>& rowFields() const { return rowFields_; }
    const std::vector<std::shared_ptr<DCubeField>>& colFields() const { return colFields_; }
    int dataColumns() const { return data_.empty() ? 1 : int(data_.size()); }
    // NaN for an empty cell.
    double value(int row, int colEntry, int dataIndex) const
    {
        return values_[(size_t(row) * cols_.size() + size_t(colEntry)) * data_.size() + size_t(dataIndex)];
    }

private:
    struct Work;
    std::vector<Entry> rows_, cols_;
    std::vector<std::shared_ptr<DCubeField>> data_, rowFields_, colFields_;
    std::vector<double> values_;
};
