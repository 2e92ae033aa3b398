// The spreadsheet-chart host of the pivot graph: type name "Excel.Sheet". An embedded spreadsheet's
// data sheet (cells from (1, 1), held by a GraphChart's data sheet) with a chart over its used range,
// plotted by columns; the pivot handler saves it as a spreadsheet file with a native chart at Path.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class GraphChart;

class GraphChartSheet : public rt::Object {
public:
    GraphChartSheet();
    static std::shared_ptr<GraphChartSheet> create() { return std::make_shared<GraphChartSheet>(); }
    QString className() const override { return QStringLiteral("Excel.Sheet"); }
    // The sheet's cells (only the data sheet of the chart is used).
    const std::shared_ptr<GraphChart>& Sheet() const { return sheet_; }

    QString Path;           // the spreadsheet file the sheet and its chart are saved to
    bool HasLegend = false;
    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    std::shared_ptr<GraphChart> sheet_;
    bool visible_ = false;
};
