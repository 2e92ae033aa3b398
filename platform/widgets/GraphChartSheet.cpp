/*
 * Gives each sheet host a GraphChart of its own for cells.
 */
#include "platform/widgets/GraphChartSheet.h"
#include "platform/widgets/GraphChart.h"

GraphChartSheet::GraphChartSheet() : sheet_(GraphChart::create()) {}
