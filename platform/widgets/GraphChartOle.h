// The container a pivot window gives the pivot handler as its chart host: type name "OLE", holding an
// object of type "Chart" (GraphChart), so the handler plots into the embedded chart. Its visibility
// and picture updates are what the window's view follows; "open" (a double click on the chart) asks
// for the series-format dialog instead of editing the chart in place.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <memory>

class GraphChart;

class GraphChartOle : public rt::Object {
public:
    GraphChartOle();
    static std::shared_ptr<GraphChartOle> create() { return std::make_shared<GraphChartOle>(); }
    QString className() const override { return QStringLiteral("OLE"); }

    // The embedded object (its class name is "Chart").
    const std::shared_ptr<GraphChart>& Object() const { return chart_; }

    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    // Draws the container's picture of the chart again.
    void Update();
    int PictureUpdates() const { return updates_; }

    rt::Event<bool> VisibleChanged;
    rt::Event<> PictureChanged;
    // The user opened the object (verb "open").
    rt::Event<> Opened;

private:
    std::shared_ptr<GraphChart> chart_;
    bool visible_ = false;
    int updates_ = 0;
};
