// The on-screen view of a chart host (GraphChartOle): draws its chart whenever the container's picture
// is updated, follows its visibility, and opens the object (the series-format dialog) on a double
// click.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class GraphChartOle;
class QGraphicsView;
namespace rt {
class Connection;
}

class GraphChartWidget : public QWidget {
    Q_OBJECT
public:
    GraphChartWidget(std::shared_ptr<GraphChartOle> ole, QWidget* parent = nullptr);
    ~GraphChartWidget() override;
    const std::shared_ptr<GraphChartOle>& Ole() const { return ole_; }
    // Draws the chart again from its state: once for a burst of changes, when the view is shown.
    void Redraw();
    // Draws it now.
    void RedrawNow();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<GraphChartOle> ole_;
    QGraphicsView* view_;  // a chart view of the library opened on first use
    std::vector<rt::Connection> links_;
    bool pending_ = false;
    bool dirty_ = true;
};
