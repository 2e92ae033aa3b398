/*
 * Translates a grid of values, row labels and legend texts, all counted from 1, into cells of the
 * chart's data sheet, shifted by one to leave room for the label column and the name row. The size
 * must be set first, because the setters raise 380 outside it. Single row labels are kept here, as
 * the chart holds only their joined text.
 */
#include "platform/widgets/GraphChartControl.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/GraphChart.h"
#include <QStringList>

GraphChartControl::GraphChartControl() : chart_(GraphChart::create()) {}

void GraphChartControl::setSize(int rows, int columns, int rowLabelCount, int columnLabelCount)
{
    rows_ = std::max(0, rows);
    columns_ = std::max(0, columns);
    rowLabels_ = std::max(1, rowLabelCount);
    columnLabels_ = std::max(1, columnLabelCount);
    labels_.clear();
    // This drops the series' formats along with the cells, so formatting has to be applied after
    // the size is set.
    chart_->ClearDataSheet();
}

void GraphChartControl::check(int row, int column, const char* member) const
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_)
        rt::raise(380, QStringLiteral("GraphChartControl::") + QLatin1String(member), QStringLiteral("Invalid property value"));
}

void GraphChartControl::setData(int row, int column, double value)
{
    check(row, column, "Data");
    chart_->setCell(row + 1, column + 1, value);
}

double GraphChartControl::Data(int row, int column) const
{
    check(row, column, "Data");
    return chart_->Cell(row + 1, column + 1).toDouble();
}

void GraphChartControl::setRowLabel(int row, int label, const QString& text)
{
    check(row, 1, "RowLabel");
    if (label < 1 || label > rowLabels_)
        rt::raise(380, QStringLiteral("GraphChartControl::RowLabel"), QStringLiteral("Invalid property value"));
    labels_.insert({row, label}, text);
    relabel(row);
}

// Unlike the setter this checks no range: a label that was never set reads as an empty text.
QString GraphChartControl::RowLabel(int row, int label) const { return labels_.value({row, label}); }

void GraphChartControl::relabel(int row)
{
    // The category the chart shows: the labels from the outermost level (the highest number) in.
    QString joined;
    // With label 2 "North" and label 1 "Jan" the category reads "North Jan"; an empty level is
    // skipped and leaves no extra blank. The whole text is built again each time, so labels may be
    // set in any order.
    for (int label = rowLabels_; label >= 1; --label) {
        const QString t = labels_.value({row, label});
        if (!t.isEmpty())
            joined = joined.isEmpty() ? t : joined + QLatin1Char(' ') + t;
    }
    chart_->setCell(row + 1, 1, joined);
}

void GraphChartControl::setLegendText(int column, const QString& text)
{
    if (column < 1 || column > columns_)
        rt::raise(380, QStringLiteral("GraphChartControl::LegendText"), QStringLiteral("Invalid property value"));
    chart_->setCell(1, column + 1, text);
}

QString GraphChartControl::LegendText(int column) const { return chart_->Cell(1, column + 1).toString(); }
