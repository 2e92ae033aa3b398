/*
 * Shows the container's chart in a view and follows its events: a picture or chart update asks for
 * a redraw, and a visibility change shows or hides the widget. Requests are gathered into one
 * drawing on the next turn of the event loop, and a hidden widget puts it off until it is shown.
 * Double clicks go back to the container as Opened.
 */
#include "platform/widgets/GraphChartWidget.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/WidgetsOnDemand.h"
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

GraphChartWidget::GraphChartWidget(std::shared_ptr<GraphChartOle> ole, QWidget* parent) : QWidget(parent), ole_(std::move(ole))
{
    setObjectName(QStringLiteral("Graph"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = RT_WIDGETS_ON_DEMAND(CbNewChartView)(this);
    view_->setRenderHint(QPainter::Antialiasing);
    // Mouse events of a graphics view arrive at its viewport, so the filter has to sit there and
    // not on the view.
    view_->viewport()->installEventFilter(this);
    layout->addWidget(view_);
    links_.push_back(ole_->PictureChanged.connect([this] { Redraw(); }));
    links_.push_back(ole_->Object()->Updated.connect([this] { Redraw(); }));
    links_.push_back(ole_->VisibleChanged.connect([this](bool visible) { setVisible(visible); }));
    setVisible(ole_->Visible());
    Redraw();
}

void GraphChartWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (dirty_)
        RedrawNow();
}

GraphChartWidget::~GraphChartWidget()
{
    // The container is shared and may outlive the widget; its events would otherwise call handlers
    // holding a dead pointer.
    for (auto& link : links_)
        link.disconnect();
}

void GraphChartWidget::Redraw()
{
    dirty_ = true;
    // A timer already under way will draw the latest state, so ten changes in a row cost one
    // drawing.
    if (pending_)
        return;
    pending_ = true;
    // Passing this as the context drops the call if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        // If showEvent has drawn in the meantime, dirty_ is false and nothing is drawn twice; if
        // the widget is hidden, dirty_ stays set for showEvent.
        if (dirty_ && isVisible())
            RedrawNow();
    });
}

void GraphChartWidget::RedrawNow()
{
    dirty_ = false;
    RT_WIDGETS_ON_DEMAND(CbShowChart)(view_, *ole_->Object(), palette());
}

void GraphChartWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    ole_->Opened.raise();
}

bool GraphChartWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        ole_->Opened.raise();
        // Consuming the event keeps it from travelling on to mouseDoubleClickEvent, which would
        // raise Opened a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
