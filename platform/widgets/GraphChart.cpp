/*
 * Keeps a sparse data sheet and derives the chart's series, points, labels and value ranges from
 * it on demand. Cells are written through setCell, which maintains a cached extent; SheetRows
 * counts it again after a cell was emptied, and the series and point counts rest on it. Series
 * formats are made on first access and last until the sheet is cleared. Neither the setters nor
 * Reset raise Updated, so a caller makes its changes and then calls Update.
 */
#include "platform/widgets/GraphChart.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>
#include <cmath>
#include <limits>

void GraphChart::ClearDataSheet()
{
    cells_.clear();
    series_.clear();
    rows_ = cols_ = 0;
}

void GraphChart::setCell(int row, int col, const rt::Variant& value)
{
    if (row < 1 || col < 1)
        rt::raise(1004, QStringLiteral("GraphChart::Cell"), QStringLiteral("Application-defined or object-defined error"));
    if (value.isEmpty()) {
        // The emptied cell may have been the outermost one: with cells (2, 2) and (5, 2), emptying
        // the second must bring the rows from 5 back to 2, which only a recount finds.
        if (cells_.remove({row, col}))
            rows_ = cols_ = -1;
        return;
    }
    cells_.insert({row, col}, value);
    // While a recount is due the extent stays at -1, since growing it from there would miss the
    // other cells.
    if (rows_ >= 0) {
        rows_ = std::max(rows_, row);
        cols_ = std::max(cols_, col);
    }
}

rt::Variant GraphChart::Cell(int row, int col) const { return cells_.value({row, col}); }

int GraphChart::SheetRows() const
{
    if (rows_ < 0) {
        rows_ = cols_ = 0;
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            rows_ = std::max(rows_, it.key().first);
            cols_ = std::max(cols_, it.key().second);
        }
    }
    return rows_;
}

int GraphChart::SheetCols() const
{
    // Called for its side effect: a stale extent is recounted for rows and columns together.
    SheetRows();
    return cols_;
}

// Column 1 holds the labels, so 3 columns give 2 series; an empty sheet gives 0, not -1.
int GraphChart::SeriesCount() const { return std::max(0, SheetCols() - 1); }

const GraphSeries& GraphChart::Series(int k) const
{
    if (k < 1 || k > SeriesCount())
        rt::raise(1004, QStringLiteral("GraphChart::SeriesCollection"), QStringLiteral("Unable to get the Series property"));
    // Missing formats up to k take the ChartType of this moment, and a later change of ChartType
    // leaves them alone. Growing the vector can move its elements, so a reference from an earlier
    // call may dangle afterwards.
    if (series_.size() < size_t(k)) {
        GraphSeries fresh;
        fresh.ChartType = ChartType;
        series_.resize(size_t(k), fresh);
    }
    return series_[size_t(k - 1)];
}

GraphSeries& GraphChart::Series(int k) { return const_cast<GraphSeries&>(std::as_const(*this).Series(k)); }

QString GraphChart::SeriesName(int k) const { return Cell(1, k + 1).toString(); }

int GraphChart::PointCount(int) const { return std::max(0, SheetRows() - 1); }

std::optional<double> GraphChart::PointValue(int k, int p) const
{
    const rt::Variant v = Cell(p + 1, k + 1);
    if (v.isEmpty() || v.isNull() || !v.isNumeric())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

QString GraphChart::CategoryName(int p) const { return Cell(p + 1, 1).toString(); }

double GraphChart::MinimumScale(int axisGroup) const
{
    if (const auto set = ValueAxisOf(axisGroup).MinimumScale)
        return *set;
    // Infinity stands for "no value found" and becomes 0 at the end. A series whose AxisGroup is
    // not 2 counts as primary.
    double low = std::numeric_limits<double>::infinity();
    for (int k = 1; k <= SeriesCount(); ++k)
        if ((Series(k).AxisGroup == 2 ? 2 : 1) == axisGroup)
            for (int p = 1; p <= PointCount(k); ++p)
                if (const auto v = PointValue(k, p))
                    low = std::min(low, *v);
    return std::isfinite(low) ? low : 0.0;
}

double GraphChart::MaximumScale(int axisGroup) const
{
    if (const auto set = ValueAxisOf(axisGroup).MaximumScale)
        return *set;
    double high = -std::numeric_limits<double>::infinity();
    for (int k = 1; k <= SeriesCount(); ++k)
        if ((Series(k).AxisGroup == 2 ? 2 : 1) == axisGroup)
            for (int p = 1; p <= PointCount(k); ++p)
                if (const auto v = PointValue(k, p))
                    high = std::max(high, *v);
    return std::isfinite(high) ? high : 0.0;
}

bool GraphChart::HasSecondaryAxis() const
{
    for (int k = 1; k <= SeriesCount(); ++k)
        if (Series(k).AxisGroup == 2)
            return true;
    return false;
}

void GraphChart::Reset()
{
    ClearDataSheet();
    ChartType = xlColumnClustered;
    PlotBy = xlColumns;
    ChartAreaFont = GraphFont();
    CategoryAxis = GraphAxis();
    ValueAxis = GraphAxis();
    SecondaryValueAxis = GraphAxis();
    HasLegend = false;
    LegendPosition = xlLegendTop;
    PlotAreaBorderLineStyle = 1;
    Highlighted.clear();
}
