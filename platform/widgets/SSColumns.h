// The columns of a grid or combo, from 0. Column 0 of the list view is its hidden key column.
#pragma once

#include "platform/widgets/SSColumn.h"
#include <memory>
#include <vector>

class SSColumns {
public:
    explicit SSColumns(SSGridHost* host) : host_(host) {}
    ~SSColumns();
    SSColumns(const SSColumns&) = delete;
    SSColumns& operator=(const SSColumns&) = delete;

    int Count() const { return int(items_.size()); }
    // Adds a column at a position (the end when index is below 0 or beyond the last); raises 9 for
    // nothing else.
    SSColumn& Add(int index = -1);
    // By position from 0; raises 9 "Subscript out of range" for a position that does not exist.
    SSColumn& Item(int index);
    const SSColumn& Item(int index) const;
    // By name without regard to case; raises 9 when no column has it.
    SSColumn& Item(const QString& name);
    SSColumn& operator()(int index) { return Item(index); }
    SSColumn& operator()(const QString& name) { return Item(name); }
    // Position of the column with this name, -1 for none.
    int IndexOf(const QString& name) const;
    void Remove(int index);
    void RemoveAll();

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void detach();

private:
    void renumber();

    SSGridHost* host_;
    std::vector<std::unique_ptr<SSColumn>> items_;
};
