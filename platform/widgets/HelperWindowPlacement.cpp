#include "platform/widgets/HelperWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

constexpr int kHelperGap = 6;  // pixels between a helper window and what it keeps clear of
constexpr char kHelperProperty[] = "HelperWindow";

bool coversAny(const QRect& r, const QList<QRect>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(r); });
}

// Keeps a marked helper window inside the screen whenever it is shown, moved or resized (the frame's
// borders are known only once the window manager has framed it), and, when it is shown, clear of the
// helper windows shown before it.
class HelperWindowKeeper : public QObject {
public:
    explicit HelperWindowKeeper(QWidget* helper) : QObject(helper), helper_(helper) { helper->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != helper_)
            return false;
        const bool shown = event->type() == QEvent::Show;
        if (shown || event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            clear_ = clear_ || shown;
            // Until the window manager has framed a window just shown, it places the window from
            // where it was asked to show, whatever it is told meanwhile.
            unframed_ = shown;
            if (!pending_) {
                pending_ = true;
                QTimer::singleShot(0, this, [this] {
                    pending_ = false;
                    keep(std::exchange(clear_, false));
                });
            }
        }
        return false;
    }

private:
    void keep(bool clearOfOthers)
    {
        if (!helper_ || !helper_->isVisible())
            return;
        const QRect frame = helper_->frameGeometry();
        if (unframed_ && frame == helper_->geometry()) {
            clear_ = clear_ || clearOfOthers;  // at the next move or resize, the framing's
            return;
        }
        const QRect available = HelperWindowPlacement::AvailableAt(frame.center());
        const QRect placed = clearOfOthers ? HelperWindowPlacement::Clear(frame, available, HelperWindowPlacement::OtherHelpers(helper_))
                                           : HelperWindowPlacement::Inside(frame, available);
        if (placed.topLeft() != frame.topLeft())
            helper_->move(placed.topLeft());
    }

    QPointer<QWidget> helper_;
    bool pending_ = false;
    bool clear_ = false;
    bool unframed_ = false;
};

}  // namespace

QRect HelperWindowPlacement::Inside(const QRect& frame, const QRect& available)
{
    if (!available.isValid())
        return frame;
    const int w = std::min(frame.width(), available.width());
    const int h = std::min(frame.height(), available.height());
    const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - h);
    return QRect(x, y, w, h);
}

QRect HelperWindowPlacement::Clear(const QRect& wanted, const QRect& available, const QList<QRect>& others)
{
    const QRect start = Inside(wanted, available);
    if (!coversAny(start, others))
        return start;
    // Beside each window it covers, nearest first.
    QList<QRect> candidates;
    for (const QRect& o : others) {
        if (!o.intersects(start))
            continue;
        QRect r = start;
        r.moveRight(o.left() - kHelperGap);
        candidates << r;
        r = start;
        r.moveBottom(o.top() - kHelperGap);
        candidates << r;
        r = start;
        r.moveLeft(o.right() + kHelperGap);
        candidates << r;
        r = start;
        r.moveTop(o.bottom() + kHelperGap);
        candidates << r;
    }
    const auto distance = [&](const QRect& r) { return (r.topLeft() - start.topLeft()).manhattanLength(); };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    for (const QRect& c : candidates) {
        const QRect r = Inside(c, available);
        if (r == c && !coversAny(r, others))
            return r;
    }
    return start;
}

QRect HelperWindowPlacement::Beside(const QSize& size, const QRect& explained, const QRect& outer, const QRect& available,
                                    const QList<QRect>& others)
{
    const auto fits = [&](const QRect& r) { return available.contains(r) && !coversAny(r, others); };
    // Along each side of the window, slid along that side into the screen where needed.
    const QRect right(outer.right() + 1 + kHelperGap, outer.top(), size.width(), size.height());
    const QRect left(outer.left() - kHelperGap - size.width(), outer.top(), size.width(), size.height());
    const QRect below(outer.left(), outer.bottom() + 1 + kHelperGap, size.width(), size.height());
    const QRect above(outer.left(), outer.top() - kHelperGap - size.height(), size.width(), size.height());
    for (const QRect& side : {right, left}) {
        QRect r = side;
        r.moveTop(std::clamp(r.top(), available.top(), available.top() + available.height() - r.height()));
        if (fits(r))
            return r;
    }
    for (const QRect& side : {below, above}) {
        QRect r = side;
        r.moveLeft(std::clamp(r.left(), available.left(), available.left() + available.width() - r.width()));
        if (fits(r))
            return r;
    }
    // No room beside it: in a corner of it, the bottom right first, where it covers the least.
    const QRect room = explained.intersected(available).marginsRemoved(QMargins(kHelperGap, kHelperGap, kHelperGap, kHelperGap));
    const QRect area = room.isValid() ? room : available;
    const QPoint corners[] = {area.bottomRight() - QPoint(size.width() - 1, size.height() - 1),
                              QPoint(area.left(), area.bottom() - size.height() + 1),
                              QPoint(area.right() - size.width() + 1, area.top()), area.topLeft()};
    for (const QPoint& corner : corners) {
        const QRect r = Inside(QRect(corner, size), available);
        if (!coversAny(r, others))
            return r;
    }
    return Clear(QRect(corners[0], size), available, others);
}

QList<QRect> HelperWindowPlacement::OtherHelpers(const QWidget* except)
{
    QList<QRect> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && w->property(kHelperProperty).toBool())
            out << w->frameGeometry();
    return out;
}

void HelperWindowPlacement::Mark(QWidget* helper)
{
    if (!helper || helper->property(kHelperProperty).toBool())
        return;
    helper->setProperty(kHelperProperty, true);
    new HelperWindowKeeper(helper);
}

void HelperWindowPlacement::PlaceBeside(QWidget* helper, const QWidget* explained)
{
    if (!helper)
        return;
    const QRect frame = FrameOf(helper);
    const QRect target = explained ? FrameOf(explained) : frame;
    const QRect outer = explained ? FrameOf(explained->window()) : frame;
    const QRect placed = Beside(frame.size(), target, outer, AvailableAt(target.center()), OtherHelpers(helper));
    helper->move(placed.topLeft());
}

void HelperWindowPlacement::PlaceAt(QWidget* helper, const QPoint& frameTopLeft)
{
    if (!helper)
        return;
    const QRect frame(frameTopLeft, FrameOf(helper).size());
    const QRect placed = Clear(frame, AvailableAt(frame.center()), OtherHelpers(helper));
    helper->move(placed.topLeft());
}

QRect HelperWindowPlacement::AvailableAt(const QPoint& point)
{
    if (const QScreen* screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect();
}

QMargins HelperWindowPlacement::FrameMargins(const QWidget* window)
{
    const auto marginsOf = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    if (window && window->isVisible() && window->frameGeometry() != window->geometry())
        return marginsOf(window);
    // Not framed yet: the borders of a framed window of the program, the active one first.
    QList<QWidget*> framed{QApplication::activeWindow()};
    framed << QApplication::topLevelWidgets();
    for (const QWidget* w : framed)
        if (w && w != window && w->isVisible() && w->frameGeometry() != w->geometry())
            return marginsOf(w);
    return QMargins();
}

QRect HelperWindowPlacement::FrameOf(const QWidget* window)
{
    if (!window)
        return QRect();
    if (!window->isWindow()) {
        // A window inside another (a child of the document area): where it is on the screen.
        const QWidget* frame = window;
        return QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    }
    if (window->isVisible())
        return window->frameGeometry();
    // Before its first showing a window's position is its frame's, its size its inside's.
    return QRect(window->pos(), window->size().grownBy(FrameMargins(window)));
}
