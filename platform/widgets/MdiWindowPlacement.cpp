#include "platform/widgets/MdiWindowPlacement.h"
#include "platform/widgets/HelperWindowPlacement.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

// A window smaller than this shows no useful part of a list or of a record's fields: a title bar, a
// button bar, a header and a few rows.
constexpr int kLeastUsableWidth = 320;
constexpr int kLeastUsableHeight = 160;
// The frame a tiling gave a child window (a QRect property of the child window).
constexpr const char* kTiledFrame = "cbTiledFrame";
// A list is usable with its header, a few rows and the beginning of its first columns.
constexpr int kLeastListRows = 4;
constexpr int kLeastListChars = 28;
// A list whose edge lies this close to its form's edge is taken to follow that edge.
constexpr int kListAnchor = 60;

// What a list needs to be usable: its frame, header, a few rows, room for a horizontal scroll bar
// and for the beginning of its first columns beside its row selectors and vertical scroll bar.
QSize listNeed(const QAbstractItemView* view)
{
    const QFontMetrics metrics = view->fontMetrics();
    int header = 0;
    int selectors = 0;
    int row = metrics.height() + 4;
    if (const auto* table = qobject_cast<const QTableView*>(view)) {
        row = std::max(row, table->verticalHeader()->defaultSectionSize());
        if (!table->horizontalHeader()->isHidden())
            header = std::max(table->horizontalHeader()->height(), table->horizontalHeader()->sizeHint().height());
        if (!table->verticalHeader()->isHidden())
            selectors = table->verticalHeader()->width();
    } else if (const auto* tree = qobject_cast<const QTreeView*>(view)) {
        if (!tree->header()->isHidden())
            header = tree->header()->sizeHint().height();
    }
    const int frame = 2 * view->frameWidth();
    const int scroll = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int bar = view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : scroll;
    return QSize(frame + selectors + kLeastListChars * metrics.averageCharWidth() + scroll,
                 frame + header + kLeastListRows * row + bar);
}

QSize mdiLargest(const QVector<QSize>& sizes)
{
    QSize out(1, 1);
    for (const QSize& s : sizes)
        out = out.expandedTo(s);
    return out;
}

// `count` cells of a row (or column) of `length`, the last taking what the division leaves.
QVector<int> mdiSplit(int start, int length, int count)
{
    QVector<int> edges;
    for (int k = 0; k <= count; ++k)
        edges << start + int(qint64(length) * k / count);
    return edges;
}

// Watches the child windows of an area: one that is shown, or whose state changes, is looked at once
// the change has settled (Qt gives a restored window its old frame after the state's event).
class MdiAreaKeeper : public QObject {
public:
    explicit MdiAreaKeeper(QMdiArea* area) : QObject(area), area_(area)
    {
        setObjectName(QStringLiteral("MdiAreaKeeper"));
        area->viewport()->installEventFilter(this);
        for (QMdiSubWindow* sub : area->subWindowList())
            watch(sub);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child window is polished before it is first shown (when it is added it is not made yet).
        if (event->type() == QEvent::ChildPolished && watched == area_->viewport()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child())) {
                if (!watched_.contains(sub))
                    later(sub);
                watch(sub);
            }
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
            if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)
                later(sub);
        }
        return false;
    }

private:
    void watch(QMdiSubWindow* sub)
    {
        if (!watched_.contains(sub)) {
            watched_ << sub;
            sub->installEventFilter(this);
            connect(sub, &QObject::destroyed, this, [this, sub] { watched_.removeAll(sub); });
        }
    }
    void later(QMdiSubWindow* sub)
    {
        QPointer<QMdiSubWindow> guard(sub);
        QTimer::singleShot(0, this, [guard] {
            if (!guard || !guard->isVisible() || guard->isMaximized() || guard->isMinimized() || MdiWindowPlacement::IsTiled(guard))
                return;
            const QSize least = MdiWindowPlacement::UsableSize(guard);
            if (guard->width() < least.width() || guard->height() < least.height())
                guard->setGeometry(MdiWindowPlacement::NormalFrame(guard));
            else
                MdiWindowPlacement::KeepInside(guard);
        });
    }

    QMdiArea* area_;
    QList<QObject*> watched_;
};

}  // namespace

QSize MdiWindowPlacement::UsableSize(const QMdiSubWindow* sub)
{
    QSize least(kLeastUsableWidth, kLeastUsableHeight);
    if (!sub)
        return least;
    if (const QWidget* form = sub->widget()) {
        QSize own = form->minimumSizeHint().expandedTo(form->minimumSize()).expandedTo(QSize(0, 0));
        // A list that reaches to the form's right or bottom edge grows and shrinks with the form that
        // way: the form needs what it has less what the list has, plus what the list needs. (Headers
        // and the views inside Qt's own widgets, such as a calendar's days, are no lists.)
        for (const QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
            if (qobject_cast<const QHeaderView*>(view) || view->objectName().startsWith(QLatin1String("qt_")) ||
                !view->isVisibleTo(form) || view->isWindow() || view->width() <= 0 || view->height() <= 0)
                continue;
            const QRect inForm(view->mapTo(form, QPoint(0, 0)), view->size());
            const QSize need = form->size() - view->size() + listNeed(view);
            if (form->width() - inForm.right() <= kListAnchor)
                own.setWidth(std::max(own.width(), need.width()));
            if (form->height() - inForm.bottom() <= kListAnchor)
                own.setHeight(std::max(own.height(), need.height()));
        }
        // The frame around the form: the sub-window's borders and title bar.
        const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
        const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        least = least.expandedTo(own + QSize(2 * border, title + border));
    }
    return least;
}

QVector<QRect> MdiWindowPlacement::TileRects(const QRect& area, const QVector<QSize>& least, bool horizontal)
{
    const int n = int(least.size());
    QVector<QRect> out;
    if (n == 0 || area.isEmpty())
        return out;
    const QSize need = mdiLargest(least).boundedTo(area.size());
    // The windows lie in lines across the area, one line of windows beside each other after
    // another: horizontal makes the lines rows (one above the other), vertical columns. The lines
    // never hold more windows than there are lines, so that the two ways stay two shapes.
    const int thickness = horizontal ? area.height() : area.width();
    const int length = horizontal ? area.width() : area.height();
    const int needThickness = horizontal ? need.height() : need.width();
    const int needLength = horizontal ? need.width() : need.height();
    // The most lines whose every window gets its usable size; where none does, the lines whose
    // windows come closest to it. Tiles never overlap: a window smaller than its usable size
    // scrolls, one hidden behind another cannot be used at all.
    int lines = n;
    double bestFit = -1;
    for (int l = n; l >= 1; --l) {
        const int perLine = (n + l - 1) / l;
        if (l < perLine)
            break;
        if ((n + perLine - 1) / perLine != l)
            continue;  // the same lines as a count tried before
        const double fit = std::min(double(thickness / l) / needThickness, double(length / perLine) / needLength);
        if (fit > bestFit) {
            bestFit = fit;
            lines = l;
        }
        if (fit >= 1.0)
            break;
    }
    // The last line's windows share its whole length.
    const int perLine = (n + lines - 1) / lines;
    const QVector<int> lineEdges = mdiSplit(horizontal ? area.top() : area.left(), thickness, lines);
    for (int i = 0; i < n; ++i) {
        const int line = i / perLine;
        const int inLine = line == lines - 1 ? n - line * perLine : perLine;
        const QVector<int> cellEdges = mdiSplit(horizontal ? area.left() : area.top(), length, inLine);
        const int k = i % perLine;
        if (horizontal)
            out << QRect(QPoint(cellEdges[k], lineEdges[line]), QPoint(cellEdges[k + 1] - 1, lineEdges[line + 1] - 1));
        else
            out << QRect(QPoint(lineEdges[line], cellEdges[k]), QPoint(lineEdges[line + 1] - 1, cellEdges[k + 1] - 1));
    }
    return out;
}

void MdiWindowPlacement::Tile(QMdiArea* area, const QList<QMdiSubWindow*>& windows, bool horizontal)
{
    if (!area || windows.isEmpty())
        return;
    QVector<QSize> least;
    for (QMdiSubWindow* sub : windows)
        least << UsableSize(sub);
    const QVector<QRect> rects = TileRects(area->viewport()->rect(), least, horizontal);
    for (int i = 0; i < windows.size() && i < rects.size(); ++i) {
        QMdiSubWindow* sub = windows.at(i);
        // The tile is where the window stays, also below its usable size: the area's keeper
        // leaves a window alone while it has its tile.
        sub->setProperty(kTiledFrame, rects.at(i));
        if (sub->isMaximized() || sub->isMinimized())
            sub->showNormal();
        sub->setGeometry(rects.at(i));
    }
}

bool MdiWindowPlacement::IsTiled(const QMdiSubWindow* sub)
{
    return sub && !sub->isMaximized() && !sub->isMinimized() && sub->geometry() == sub->property(kTiledFrame).toRect();
}

void MdiWindowPlacement::KeepInside(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    Resize(sub, sub->size());
}

void MdiWindowPlacement::Resize(QMdiSubWindow* sub, const QSize& size)
{
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect room = area->viewport()->rect();
    const QRect wanted(sub->pos(), size.expandedTo(UsableSize(sub)));
    const QRect placed = HelperWindowPlacement::Inside(wanted, room);
    if (placed != sub->geometry())
        sub->setGeometry(placed);
}

QRect MdiWindowPlacement::NormalFrame(QMdiSubWindow* sub)
{
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return sub ? sub->geometry() : QRect();
    const QRect room = area->viewport()->rect();
    const QSize size = QSize(room.width() * 2 / 3, room.height() * 2 / 3).expandedTo(UsableSize(sub)).boundedTo(room.size());
    // One title bar lower and to the right of each window shown before it, back at the top left
    // where the next step would not fit.
    const int step = std::max(20, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + 4);
    int others = 0;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w != sub && w->isVisible() && !w->isMinimized())
            ++others;
    const int fits = std::max(1, std::min((room.width() - size.width()) / step, (room.height() - size.height()) / step) + 1);
    const int k = others % fits;
    return HelperWindowPlacement::Inside(QRect(room.topLeft() + QPoint(k * step, k * step), size), room);
}

void MdiWindowPlacement::Manage(QMdiArea* area)
{
    if (area && !area->findChild<QObject*>(QStringLiteral("MdiAreaKeeper"), Qt::FindDirectChildrenOnly))
        new MdiAreaKeeper(area);
}
