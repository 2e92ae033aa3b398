/*
 * The container creates its own chart and raises an event on each setVisible or Update, even when
 * nothing changed.
 */
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChart.h"

GraphChartOle::GraphChartOle() : chart_(GraphChart::create()) {}

void GraphChartOle::setVisible(bool visible)
{
    visible_ = visible;
    VisibleChanged.raise(visible);
}

void GraphChartOle::Update()
{
    ++updates_;
    PictureChanged.raise();
}
