// The chart-control host of the pivot graph: type name "MSChart". Its data grid (rows and columns from
// 1, with row labels and column labels counted apart) is drawn by the GraphChart it holds: value
// (row, column) is the chart's data-sheet cell (row + 1, column + 1), a series' legend text the cell
// (1, column + 1), and a row's labels, joined with blanks, the cell (row + 1, 1).
#pragma once

#include "platform/runtime/Object.h"
#include <QMap>
#include <QString>
#include <memory>
#include <utility>

class GraphChart;

class GraphChartControl : public rt::Object {
public:
    GraphChartControl();
    static std::shared_ptr<GraphChartControl> create() { return std::make_shared<GraphChartControl>(); }
    QString className() const override { return QStringLiteral("MSChart"); }
    const std::shared_ptr<GraphChart>& Chart() const { return chart_; }

    // The data grid's size; setting it empties the grid.
    void setSize(int rows, int columns, int rowLabelCount, int columnLabelCount);
    int RowCount() const { return rows_; }
    int ColumnCount() const { return columns_; }
    int RowLabelCount() const { return rowLabels_; }
    int ColumnLabelCount() const { return columnLabels_; }
    // Raises 380 "Invalid property value" outside the grid.
    void setData(int row, int column, double value);
    double Data(int row, int column) const;
    void setRowLabel(int row, int label, const QString& text);
    QString RowLabel(int row, int label) const;
    void setLegendText(int column, const QString& text);
    QString LegendText(int column) const;

    bool ShowLegend = false;
    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    void check(int row, int column, const char* member) const;
    void relabel(int row);

    std::shared_ptr<GraphChart> chart_;
    int rows_ = 0, columns_ = 0, rowLabels_ = 1, columnLabels_ = 1;
    QMap<std::pair<int, int>, QString> labels_;
    bool visible_ = false;
};
