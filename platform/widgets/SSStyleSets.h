// The named style sets of a grid, found by name without regard to case.
#pragma once

#include "platform/widgets/SSStyleSet.h"
#include <memory>
#include <vector>

class SSStyleSets {
public:
    explicit SSStyleSets(SSGridHost* host) : host_(host) {}
    ~SSStyleSets();
    SSStyleSets(const SSStyleSets&) = delete;
    SSStyleSets& operator=(const SSStyleSets&) = delete;

    int Count() const { return int(items_.size()); }
    // Adds a style set; raises 457 when a set of that name exists.
    SSStyleSet& Add(const QString& name);
    // By name; raises 9 when there is none.
    SSStyleSet& Item(const QString& name);
    SSStyleSet& Item(int index);
    SSStyleSet& operator()(const QString& name) { return Item(name); }
    // The set of that name, or nullptr.
    const SSStyleSet* find(const QString& name) const;
    bool Exists(const QString& name) const { return find(name) != nullptr; }
    void Remove(const QString& name);
    void RemoveAll();

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void detach();

private:
    SSGridHost* host_;
    std::vector<std::unique_ptr<SSStyleSet>> items_;
};
