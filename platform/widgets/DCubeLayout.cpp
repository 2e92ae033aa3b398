/*
 * Turns the stored source rows into a pivot grid. The fields' items first give each kept row a
 * leaf on the row axis and one on the column axis, and the measures are summed into the cell where
 * the two leaves meet. The leaves are then put in item or ranked order and listed as entries that
 * cover ranges of leaves. The leaf sums are added up over those ranges, and only then are
 * averages, counts, formulas and shares worked out. The order matters: the measures must all be
 * registered before the cell width is fixed, and the leaf order must be final before entries'
 * ranges are used.
 */
#include "platform/widgets/DCubeLayout.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCubeField.h"
#include "platform/widgets/DCubeFormula.h"
#include "platform/widgets/DCubeStore.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace {

// Marks a value that is empty. NaN compares unequal to itself, so tests for it must use
// std::isnan.
constexpr double kLayoutNaN = std::numeric_limits<double>::quiet_NaN();
// Most doubles the cells' aggregates may take (256 MiB).
constexpr double kLayoutMaxCells = 32.0 * 1024 * 1024;

[[noreturn]] void layoutTooBig()
{
    rt::raise(7, QStringLiteral("DCube::Recalc"), QStringLiteral("Out of memory"));
}

// Leaves of one axis: the distinct combinations of its fields' items among the rows kept.
struct LayoutAxis {
    std::vector<int> leafOfRow;          // per source row, -1 for a row filtered out
    std::vector<std::vector<int>> tuples;  // item index per level, per leaf
};

// Packs a row's item indexes into one mixed-radix number and numbers the leaves in the order their
// combinations are first met. With two fields of 3 and 4 values the multipliers are 1 and 3, so
// items (2, 1) give key 2 + 1 * 3 = 5 out of a span of 12. With no fields each key is 0, so all
// kept rows share one leaf with an empty tuple; with no kept rows there are no leaves.
LayoutAxis layoutAssignLeaves(DCubeStore& store, const std::vector<DCubeLayout::FieldSource>& fields,
                              const std::vector<char>& keep)
{
    LayoutAxis axis;
    const size_t n = size_t(store.rows());
    axis.leafOfRow.assign(n, -1);
    std::vector<const std::vector<std::uint32_t>*> ids;
    std::vector<std::uint64_t> mult;
    std::uint64_t span = 1;
    for (const auto& f : fields) {
        // A field without a column adds nothing to the key and keeps -1 in the tuple, so it never
        // splits leaves.
        ids.push_back(f.column >= 0 ? &store.ids(f.column) : nullptr);
        mult.push_back(span);
        // At least 1, because a count of zero would make the span zero and the division below
        // invalid.
        const std::uint64_t count = std::max<std::uint64_t>(1, f.itemOfId.size());
        // Tested by division before multiplying, so the span stays within 2^62 and the 64-bit
        // product cannot wrap.
        if (span > (std::uint64_t(1) << 62) / count)
            layoutTooBig();
        span *= count;
    }
    auto keyOf = [&](size_t r) {
        std::uint64_t key = 0;
        for (size_t j = 0; j < fields.size(); ++j)
            if (ids[j])
                key += std::uint64_t(fields[j].itemOfId[(*ids[j])[r]]) * mult[j];
        return key;
    };
    // The new leaf's number is its position in tuples, which keeps leafOfRow and tuples in step.
    auto newLeaf = [&](size_t r) {
        std::vector<int> t(fields.size(), -1);
        for (size_t j = 0; j < fields.size(); ++j)
            if (ids[j])
                t[j] = fields[j].itemOfId[(*ids[j])[r]];
        axis.tuples.push_back(std::move(t));
        return int(axis.tuples.size() - 1);
    };
    // Up to 4,194,304 possible keys, a plain array indexed by key is used; beyond that a hash map
    // holds just the combinations that occur. Both number the leaves alike.
    if (span <= (std::uint64_t(1) << 22)) {
        std::vector<int> table(size_t(span), -1);
        for (size_t r = 0; r < n; ++r) {
            if (!keep[r])
                continue;
            int& leaf = table[size_t(keyOf(r))];
            if (leaf < 0)
                leaf = newLeaf(r);
            axis.leafOfRow[r] = leaf;
        }
    } else {
        std::unordered_map<std::uint64_t, int> table;
        for (size_t r = 0; r < n; ++r) {
            if (!keep[r])
                continue;
            // The -1 is a placeholder, replaced at once when the key is new. newLeaf does not
            // touch the table, so the iterator stays valid across the call.
            auto [it, added] = table.try_emplace(keyOf(r), -1);
            if (added)
                it->second = newLeaf(r);
            axis.leafOfRow[r] = it->second;
        }
    }
    return axis;
}

}  // namespace

// What one computation works with.
struct DCubeLayout::Work {
    const Input& in;
    DCubeLayout& out;
    // The index of a field in sources sets where its pair of doubles lies in a cell: sum at 2 * i,
    // count at 2 * i + 1.
    std::vector<DCubeField*> sources;  // fields whose values are summed (measures)
    std::unordered_map<const DCubeField*, int> sourceOf;
    std::vector<const std::vector<double>*> sourceNums;
    // Kept apart from sources because these are not summed from rows; their index sets the place
    // of their pair in the calcAgg arrays.
    std::vector<DCubeField*> calcs;  // calculated data fields
    std::unordered_map<const DCubeField*, int> calcOf;
    int S = 0;
    // With two measures a cell is sum, count, sum, count, rows: W is 5 and the row count sits at
    // index 2 * S = 4.
    int W = 1;  // doubles per cell: sum and count per measure, then the row count

    Work(const Input& i, DCubeLayout& o) : in(i), out(o) {}

    DCubeField* byName(const QString& name) const
    {
        for (const auto& f : in.allFields)
            if (f.field->Name().compare(name, Qt::CaseInsensitive) == 0)
                return f.field.get();
        return nullptr;
    }
    int columnOf(const DCubeField* field) const
    {
        for (const auto& f : in.allFields)
            if (f.field.get() == field)
                return f.column;
        return -1;
    }
    // Registers what a field needs to be evaluated: itself if it holds values, or its formula's
    // operands, recursively, if it is calculated. The depth limit ends formulas that refer to
    // themselves, and evaluate stops at the same depth.
    void addSource(DCubeField* f, int depth)
    {
        if (!f || depth > 8)
            return;
        if (f->Calculated() && f->Formula()) {
            if (!calcOf.count(f)) {
                calcOf[f] = int(calcs.size());
                calcs.push_back(f);
            }
            for (const QString& name : f->Formula()->Operands())
                addSource(byName(name), depth + 1);
            return;
        }
        if (sourceOf.count(f))
            return;
        sourceOf[f] = int(sources.size());
        sources.push_back(f);
    }
    // Null when no data field has that position. addSource ignores a null, and evaluate turns it
    // into NaN for each group, which leaves the groups in item order.
    DCubeField* rankedField(int dataPos) const
    {
        for (const auto& f : in.allFields)
            if (f.field->Orientation() == dcData && f.field->position() == dataPos)
                return f.field.get();
        return nullptr;
    }

    // The context a value is computed in: the cell's aggregates, the sums of the calculated fields'
    // leaf values (totals only), and the entries (none for a leaf cell or a ranking total).
    struct Ctx {
        const double* agg = nullptr;
        const double* calcAgg = nullptr;
        // True for a leaf cell, where a calculated field is its formula whatever its totals
        // setting says.
        bool plain = true;
        const Entry* re = nullptr;
        const Entry* ce = nullptr;
    };

    // Gives a field's value from aggregates already summed for the cell, or NaN when there is
    // none. A cell that no source row falls in is empty for each field, counts included, so it
    // does not show 0.
    double evaluate(const DCubeField* f, const Ctx& c, int depth) const
    {
        if (!f || depth > 8 || c.agg[2 * S] <= 0)
            return kLayoutNaN;
        double v;
        if (f->Calculated() && f->Formula()) {
            int code = dcTotalsOn;
            // A ranking total has no calcAgg, so it falls back to applying the formula to the
            // summed operands.
            if (!c.plain)
                code = c.calcAgg ? f->Totals() : dcTotalsOn;
            // Take leaf cells 1/2 and 3/4 of a quotient of two summed fields. The sum of cells is
            // 0.5 + 0.75 = 1.25 and the average of cells 0.625, while dcTotalsOn divides the sums:
            // 4/6, about 0.667.
            if (code == dcTotalsSumOfCells || code == dcTotalsAverageOfCells) {
                // The lookup succeeds because addSource walked the same formulas to the same depth
                // before anything was evaluated.
                const int q = calcOf.at(f);
                const double sum = c.calcAgg[2 * q], count = c.calcAgg[2 * q + 1];
                if (count <= 0)
                    return kLayoutNaN;
                v = code == dcTotalsSumOfCells ? sum : sum / count;
            } else if (code == dcTotalsOn) {
                // Operands are evaluated in the same context, so each follows its own aggregate
                // function or totals setting. One empty operand makes the whole result empty.
                std::vector<double> operands;
                for (const QString& name : f->Formula()->Operands()) {
                    const double o = evaluate(byName(name), c, depth + 1);
                    if (std::isnan(o))
                        return kLayoutNaN;
                    operands.push_back(o);
                }
                const std::optional<double> r = f->Formula()->Evaluate(operands);
                if (!r)
                    return kLayoutNaN;
                v = *r;
            } else {
                return kLayoutNaN;
            }
        } else {
            auto it = sourceOf.find(f);
            if (it == sourceOf.end())
                return kLayoutNaN;
            const double sum = c.agg[2 * it->second], count = c.agg[2 * it->second + 1], rows = c.agg[2 * S];
            int level = -1;
            // A total may override the measure's own function. The row entry's field is asked
            // first, and the column entry's only when the row gives a negative answer, so the row
            // wins where two totals cross. Calculated fields do not come through here.
            if (c.re && c.re->total && c.re->totalsBy)
                level = c.re->totalsBy->LevelAggregate(f->Name());
            if (level < 0 && c.ce && c.ce->total && c.ce->totalsBy)
                level = c.ce->totalsBy->LevelAggregate(f->Name());
            if (level >= 0) {
                if (level == dcLevelSum)
                    v = count > 0 ? sum : kLayoutNaN;
                else if (level == dcLevelAverage)
                    v = count > 0 ? sum / count : kLayoutNaN;
                else
                    return kLayoutNaN;
            } else if (f->AggregateFunc() == dcCount) {
                // Counts source rows, including those where this measure has no number, while the
                // average divides by the numbers present. Rows holding 10, nothing and 20 give a
                // count of 3 and an average of 15.
                v = rows;
            } else if (f->AggregateFunc() == dcAverage) {
                v = count > 0 ? sum / count : kLayoutNaN;
            } else {
                v = count > 0 ? sum : kLayoutNaN;
            }
        }
        // Infinities, such as those from an overflowing sum, become empty too, so callers have a
        // single case to test.
        return std::isfinite(v) ? v : kLayoutNaN;
    }

    // Orders an axis's leaves (item order, siblings ranked where their field asks) and lists its
    // entries. leafAgg: per leaf, the aggregates over the whole other axis (for ranking).
    void order(const std::vector<FieldSource>& fields, const LayoutAxis& axis, const std::vector<double>& leafAgg,
               std::vector<int>& finalOrder, std::vector<Entry>& entries)
    {
        const int leaves = int(axis.tuples.size());
        std::vector<int> sorted(static_cast<size_t>(leaves));
        for (int i = 0; i < leaves; ++i)
            sorted[size_t(i)] = i;
        // Comparing whole tuples puts leaves that share their first items next to each other,
        // which the grouping scan below relies on. The tuples are distinct, so the order is fully
        // determined.
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return axis.tuples[a] < axis.tuples[b]; });
        const int k = int(fields.size());
        // Without fields the axis is one ordinary entry, not a total, over its single leaf, or
        // over none when no row was kept.
        if (k == 0) {
            finalOrder = sorted;
            Entry e;
            e.first = 0;
            e.last = leaves;
            entries.push_back(e);
            return;
        }
        std::vector<int> prefix;
        // Handles the leaves sorted[a..b), which share their items above this level, and writes
        // the children before their total. With A holding x and y, B holding x and totals on at
        // both levels, the entries are Ax, Ay, A total, Bx, B total, grand total. Their ranges are
        // 0-1, 1-2, 0-2, 2-3, 2-3 and 0-3, the end excluded.
        std::function<void(int, int, int)> emitLevel = [&](int level, int a, int b) {
            if (level == k) {
                for (int i = a; i < b; ++i) {
                    Entry e;
                    e.items = axis.tuples[sorted[size_t(i)]];
                    // Entry ranges count positions in finalOrder, not in sorted; the two differ as
                    // soon as a level is ranked.
                    e.first = int(finalOrder.size());
                    finalOrder.push_back(sorted[size_t(i)]);
                    e.last = int(finalOrder.size());
                    entries.push_back(std::move(e));
                }
                return;
            }
            struct Group {
                int a, b;
                double rank;
            };
            std::vector<Group> groups;
            for (int i = a; i < b;) {
                int j = i + 1;
                while (j < b && axis.tuples[sorted[size_t(j)]][size_t(level)] == axis.tuples[sorted[size_t(i)]][size_t(level)])
                    ++j;
                groups.push_back({i, j, 0});
                i = j;
            }
            // The field of this level decides how its own items are ranked and whether a total
            // closes them.
            DCubeField* f = fields[size_t(level)].field.get();
            const int mode = f->RankingMode();
            if (mode == dcRankDescending || mode == dcRankAscending) {
                DCubeField* by = rankedField(f->RankingDataPos());
                std::vector<double> sum(static_cast<size_t>(W));
                for (Group& g : groups) {
                    // Adds up the raw sums and counts of the group's leaves before evaluating, so
                    // an average is ranked by the average of its rows and not by an average of
                    // averages.
                    std::fill(sum.begin(), sum.end(), 0.0);
                    for (int i = g.a; i < g.b; ++i) {
                        const double* p = &leafAgg[size_t(sorted[size_t(i)]) * size_t(W)];
                        for (int w = 0; w < W; ++w)
                            sum[size_t(w)] += p[w];
                    }
                    Ctx c;
                    c.agg = sum.data();
                    c.plain = false;
                    g.rank = evaluate(by, c, 0);
                }
                // Reorders the groups but not sorted, so each group's range stays valid. Ranks 5,
                // empty, 9 become 9, 5, empty when descending and 5, 9, empty when ascending. NaN
                // has to be handled before the comparison, since it would break the ordering the
                // sort requires; equal ranks keep item order.
                std::stable_sort(groups.begin(), groups.end(), [mode](const Group& x, const Group& y) {
                    if (std::isnan(x.rank) || std::isnan(y.rank))
                        return !std::isnan(x.rank) && std::isnan(y.rank);  // empty ones last
                    return mode == dcRankAscending ? x.rank < y.rank : x.rank > y.rank;
                });
            }
            // Taken before the children are written, so the total below covers exactly the leaves
            // they add.
            const int start = int(finalOrder.size());
            for (const Group& g : groups) {
                prefix.push_back(axis.tuples[sorted[size_t(g.a)]][size_t(level)]);
                emitLevel(level + 1, g.a, g.b);
                prefix.pop_back();
            }
            // The total belongs to the parent group: prefix holds the items above this level, so
            // at level 0 it is empty and the entry is the grand total.
            if (f->Totals() == dcTotalsOn) {
                Entry e;
                e.items = prefix;
                e.total = true;
                e.totalLevel = level + 1;
                e.totalsBy = fields[size_t(level)].field;
                e.first = start;
                e.last = int(finalOrder.size());
                entries.push_back(std::move(e));
            }
        };
        emitLevel(0, 0, leaves);
    }
};

void DCubeLayout::clear()
{
    rows_.clear();
    cols_.clear();
    data_.clear();
    rowFields_.clear();
    colFields_.clear();
    values_.clear();
}

// Replaces the previous result. The store must already be read, and the fields' itemOfId lists
// must cover its value numbers.
void DCubeLayout::compute(const Input& in)
{
    clear();
    Work w(in, *this);
    DCubeStore& store = *in.store;
    data_ = in.dataFields;
    for (const auto& f : in.rowFields)
        rowFields_.push_back(f.field);
    for (const auto& f : in.colFields)
        colFields_.push_back(f.field);

    // Measures: the data fields, the operands of calculated ones and the fields ranked by.
    for (const auto& f : in.allFields)
        if (f.field->Orientation() == dcData)
            w.addSource(f.field.get(), 0);
    // Ranking may use any data field, so those fields are registered here as well, before the cell
    // width is set.
    for (const auto* axis : {&in.rowFields, &in.colFields})
        for (const auto& f : *axis)
            if (f.field->RankingMode() != dcRankNone)
                w.addSource(w.rankedField(f.field->RankingDataPos()), 0);
    w.S = int(w.sources.size());
    w.W = 2 * w.S + 1;
    for (DCubeField* f : w.sources) {
        const int col = w.columnOf(f);
        // The store builds a column's numbers once and keeps them, so these pointers hold for the
        // rest of the computation. A measure without a column contributes no sums.
        w.sourceNums.push_back(col >= 0 ? &store.nums(col) : nullptr);
    }

    // Rows kept by the item filters.
    const size_t n = size_t(store.rows());
    std::vector<char> keep(n, 1);
    for (const auto& f : in.filterFields) {
        if (f.column < 0)
            continue;
        // The scan over all rows is skipped when the field hides nothing.
        bool hidden = false;
        for (const DCubeItem& item : f.field->items())
            hidden = hidden || !item.Visible();
        if (!hidden)
            continue;
        const auto& ids = store.ids(f.column);
        std::vector<char> shown(f.itemOfId.size());
        for (size_t id = 0; id < f.itemOfId.size(); ++id) {
            const int item = f.itemOfId[id];
            // Once some item is hidden, a value that maps to no item is dropped as well.
            shown[id] = item >= 0 && item < f.field->ItemCount() && f.field->Item(item).Visible();
        }
        // Filters combine by "and": a row dropped by one field is not brought back by another.
        for (size_t r = 0; r < n; ++r)
            keep[r] = keep[r] && shown[ids[r]];
    }

    const LayoutAxis rowAxis = layoutAssignLeaves(store, in.rowFields, keep);
    const LayoutAxis colAxis = layoutAssignLeaves(store, in.colFields, keep);
    size_t R = rowAxis.tuples.size(), C = colAxis.tuples.size();
    const size_t W = size_t(w.W);
    // Multiplied as doubles so that the test itself cannot overflow. With 10,000 by 1,000 leaves,
    // one measure (3 doubles) needs 30,000,000 and passes; two measures (5 doubles) need
    // 50,000,000 and raise.
    if (double(R) * double(C) * double(W) > kLayoutMaxCells)
        layoutTooBig();

    // Aggregates of each leaf cell, in the leaves' first-seen numbering.
    std::vector<double> acc(R * C * W, 0.0);
    for (size_t r = 0; r < n; ++r) {
        if (!keep[r])
            continue;
        // Dropped rows have leaf -1, so the keep test must come before this index is formed.
        double* a = &acc[(size_t(rowAxis.leafOfRow[r]) * C + size_t(colAxis.leafOfRow[r])) * W];
        for (int s = 0; s < w.S; ++s) {
            if (!w.sourceNums[size_t(s)])
                continue;
            const double v = (*w.sourceNums[size_t(s)])[r];
            // A missing number is left out of both sum and count, yet the row still counts in the
            // last slot. Rows 10 and NaN give sum 10, count 1, rows 2.
            if (!std::isnan(v)) {
                a[2 * s] += v;
                a[2 * s + 1] += 1;
            }
        }
        a[W - 1] += 1;
    }

    // Per leaf of one axis, the aggregates over the other (for ranking).
    auto leafTotals = [&](bool rowsAxis) {
        std::vector<double> t((rowsAxis ? R : C) * W, 0.0);
        for (size_t r = 0; r < R; ++r)
            for (size_t c = 0; c < C; ++c) {
                const double* a = &acc[(r * C + c) * W];
                double* to = &t[(rowsAxis ? r : c) * W];
                for (size_t x = 0; x < W; ++x)
                    to[x] += a[x];
            }
        return t;
    };
    auto ranks = [](const std::vector<FieldSource>& fs) {
        for (const auto& f : fs)
            if (f.field->RankingMode() != dcRankNone)
                return true;
        return false;
    };
    std::vector<int> rowOrder, colOrder;
    // An empty vector is enough without ranking, because order reads the leaf totals only for a
    // ranked field.
    w.order(in.rowFields, rowAxis, ranks(in.rowFields) ? leafTotals(true) : std::vector<double>(), rowOrder, rows_);
    w.order(in.colFields, colAxis, ranks(in.colFields) ? leafTotals(false) : std::vector<double>(), colOrder, cols_);
    // The order calls may still have listed a grand total, or the single entry of an axis without
    // fields, so both lists are emptied here.
    if (R == 0 || C == 0) {  // no row kept: an empty grid
        rows_.clear();
        cols_.clear();
        return;
    }
    // Leaf cells in the final order.
    std::vector<double> leaf(R * C * W);
    // rowOrder and colOrder map a final position to its first-seen leaf number. After this copy an
    // entry's first and last index the cells directly.
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c < C; ++c)
            std::copy_n(&acc[(size_t(rowOrder[r]) * C + size_t(colOrder[c])) * W], W, &leaf[(r * C + c) * W]);
    acc = {};

    // Calculated fields' values per leaf cell (for their sum or average of cells).
    const size_t Q = w.calcs.size(), QW = 2 * Q;
    std::vector<double> leafCalc;
    if (Q) {
        leafCalc.assign(R * C * QW, 0.0);
        for (size_t cell = 0; cell < R * C; ++cell) {
            Work::Ctx ctx;
            // The context stays plain, so the formula is applied whatever the field's totals
            // setting is.
            ctx.agg = &leaf[cell * W];
            for (size_t q = 0; q < Q; ++q) {
                const double v = w.evaluate(w.calcs[q], ctx, 0);
                if (!std::isnan(v)) {
                    // The 1 beside the value counts cells that have one, so an average of cells
                    // divides by those and ignores the empty ones.
                    leafCalc[cell * QW + 2 * q] = v;
                    leafCalc[cell * QW + 2 * q + 1] = 1;
                }
            }
        }
    }

    // Entries plus the whole axis (for shares), and the sums over each pair of them.
    Entry rowRoot, colRoot;
    rowRoot.total = colRoot.total = true;
    rowRoot.first = colRoot.first = 0;
    rowRoot.last = int(R);
    colRoot.last = int(C);
    // These point into rows_ and cols_, which must not change size until the values are done.
    std::vector<const Entry*> re, ce;
    for (const Entry& e : rows_)
        re.push_back(&e);
    re.push_back(&rowRoot);
    for (const Entry& e : cols_)
        ce.push_back(&e);
    ce.push_back(&colRoot);
    // The second test covers the intermediate array of rectSums, which has one column per leaf and
    // can be larger than the result.
    if (double(re.size()) * double(ce.size()) * double(W + QW) > kLayoutMaxCells ||
        double(re.size()) * double(C) * double(W + QW) > kLayoutMaxCells)
        layoutTooBig();
    // Sums in two passes, first down the leaves of each row entry and then across those of each
    // column entry. For leaf cells 1, 2 over 3, 4 the whole row axis gives 4, 6 and then the whole
    // grid 10. Totals are built from leaves and not from other entries, so nested totals are not
    // counted twice.
    auto rectSums = [&](const std::vector<double>& src, size_t width) {
        std::vector<double> byRow(re.size() * C * width, 0.0);
        for (size_t e = 0; e < re.size(); ++e)
            for (int r = re[e]->first; r < re[e]->last; ++r)
                for (size_t c = 0; c < C; ++c) {
                    const double* from = &src[(size_t(r) * C + c) * width];
                    double* to = &byRow[(e * C + c) * width];
                    for (size_t x = 0; x < width; ++x)
                        to[x] += from[x];
                }
        std::vector<double> out(re.size() * ce.size() * width, 0.0);
        for (size_t e = 0; e < re.size(); ++e)
            for (size_t g = 0; g < ce.size(); ++g) {
                double* to = &out[(e * ce.size() + g) * width];
                for (int c = ce[g]->first; c < ce[g]->last; ++c) {
                    const double* from = &byRow[(e * C + size_t(c)) * width];
                    for (size_t x = 0; x < width; ++x)
                        to[x] += from[x];
                }
            }
        return out;
    };
    const std::vector<double> cellAgg = rectSums(leaf, W);
    const std::vector<double> calcAgg = Q ? rectSums(leafCalc, QW) : std::vector<double>();

    const size_t D = data_.size(), ER = re.size(), EC = ce.size();
    // Holds the roots' values as well, and keeps the values before shares, so that a share is not
    // divided by another share.
    std::vector<double> raw(ER * EC * D, kLayoutNaN);
    for (size_t e = 0; e < ER; ++e)
        for (size_t g = 0; g < EC; ++g) {
            Work::Ctx ctx;
            ctx.agg = &cellAgg[(e * EC + g) * W];
            ctx.calcAgg = Q ? &calcAgg[(e * EC + g) * QW] : nullptr;
            // One total on either axis is enough to make the cell a total.
            ctx.plain = !re[e]->total && !ce[g]->total;
            ctx.re = re[e];
            ctx.ce = ce[g];
            for (size_t k = 0; k < D; ++k)
                raw[(e * EC + g) * D + k] = w.evaluate(data_[k].get(), ctx, 0);
        }

    values_.assign(rows_.size() * cols_.size() * D, kLayoutNaN);
    // Stopping one short leaves the roots out of the values that are kept.
    for (size_t e = 0; e + 1 < ER; ++e)
        for (size_t g = 0; g + 1 < EC; ++g)
            for (size_t k = 0; k < D; ++k) {
                double v = raw[(e * EC + g) * D + k];
                const int mode = data_[k]->DisplayMode();
                if (mode == dcDisplayShareOfColumn || mode == dcDisplayShareOfRow) {
                    // The whole is the field evaluated over the full axis: the root row in the
                    // same column, or the root column in the same row. A cell of 30 under a whole
                    // of 120 gives 0.25, a fraction and not a percentage. An empty or zero whole
                    // gives an empty cell.
                    const double whole = mode == dcDisplayShareOfColumn ? raw[((ER - 1) * EC + g) * D + k]
                                                                        : raw[(e * EC + (EC - 1)) * D + k];
                    v = (std::isnan(whole) || whole == 0) ? kLayoutNaN : v / whole;
                    if (!std::isfinite(v))
                        v = kLayoutNaN;
                }
                values_[(e * cols_.size() + g) * D + k] = v;
            }
}
