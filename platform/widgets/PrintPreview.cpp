/*
 * Shows one page of a print document in a scrollable viewport, on a grey desk with a shadow.
 * PageDpi turns the zoom into a resolution, and both PageRect and updateScrollBars derive the
 * page's pixel size from it, so painting and scrolling agree. Page 0 stands for nothing to show.
 * Changes to document, page or zoom update the scroll bars or position first and then request a
 * repaint; pageChanged comes last.
 */
#include "platform/widgets/PrintPreview.h"

#include "platform/widgets/PrintDocument.h"
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPreviewDesk = 12;  // grey border around the page, in pixels
constexpr double kPreviewTwipsPerInch = 1440.0;

}  // namespace

PrintPreview::PrintPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("vp"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself, so a background fill beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int PrintPreview::PageCount() const { return doc_ ? doc_->PageCount() : 0; }

void PrintPreview::setDocument(const PrintDocument* doc)
{
    doc_ = doc;
    refresh();
}

void PrintPreview::refresh()
{
    const int count = PageCount();
    // Keeps the current page where it still exists: page 7 of a document now 3 pages long becomes
    // 3, and 0 becomes 1 once there are pages.
    const int page = count == 0 ? 0 : std::clamp(page_ < 1 ? 1 : page_, 1, count);
    const bool changed = page != page_;
    page_ = page;
    // Reads page_, so it must run after the assignment above.
    updateScrollBars();
    viewport()->update();
    if (changed)
        emit pageChanged(page_);
}

void PrintPreview::setPreviewPage(int page)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // Out-of-range numbers go to the nearest page. Asking for the page already shown neither
    // scrolls nor emits.
    page = std::clamp(page, 1, count);
    if (page == page_)
        return;
    page_ = page;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(page_);
}

void PrintPreview::setZoom(double percent)
{
    // Zero, or anything below it, selects fitting the page to the viewport's width.
    zoom_ = std::max(0.0, percent);
    updateScrollBars();
    viewport()->update();
}

double PrintPreview::PageDpi() const
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // At 96 dpi a zoom of 150 gives 144. Without a document there is no width to fit, so 100
    // percent is used.
    if (zoom_ > 0 || !doc_)
        return screenDpi * (zoom_ > 0 ? zoom_ : 100) / 100.0;
    // As wide as the viewport allows, less the desk on both sides.
    const double inches = doc_->PageWidth() / kPreviewTwipsPerInch;
    // A4 portrait is about 8.27 inches wide, so a viewport of 824 pixels gives 800 / 8.27, about
    // 97 dpi. The floor of 10 covers viewports narrower than the desk.
    return std::max(10.0, (viewport()->width() - 2 * kPreviewDesk) / inches);
}

double PrintPreview::EffectiveZoom() const
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return PageDpi() / screenDpi * 100.0;
}

QRect PrintPreview::PageRect() const
{
    if (!doc_ || page_ < 1)
        return QRect();
    const double dpi = PageDpi();
    const int w = int(std::ceil(doc_->PageWidth() * dpi / kPreviewTwipsPerInch));
    const int h = int(std::ceil(doc_->PageHeight() * dpi / kPreviewTwipsPerInch));
    // Centres a page that fits with its desk: 794 pixels in a viewport of 1000 start at 103. A
    // wider page starts after the desk and is moved by scrolling.
    const int x = w + 2 * kPreviewDesk < viewport()->width() ? (viewport()->width() - w) / 2 : kPreviewDesk;
    return QRect(x - horizontalScrollBar()->value(), kPreviewDesk - verticalScrollBar()->value(), w, h);
}

void PrintPreview::updateScrollBars()
{
    if (!doc_ || page_ < 1) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const double dpi = PageDpi();
    // Must use the same rounding as PageRect, plus the desk on both sides, so that scrolling to
    // the end shows the page's edge and the desk beyond it.
    const int w = int(std::ceil(doc_->PageWidth() * dpi / kPreviewTwipsPerInch)) + 2 * kPreviewDesk;
    const int h = int(std::ceil(doc_->PageHeight() * dpi / kPreviewTwipsPerInch)) + 2 * kPreviewDesk;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
}

void PrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    const QRect page = PageRect();
    // Also covers a missing document, since PageRect is empty then; doc_ is used below without
    // another test.
    if (page.isEmpty())
        return;
    painter.fillRect(page.translated(3, 3), QColor(0x40, 0x40, 0x40));
    painter.fillRect(page, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moves the origin to the page's corner, where PaintPage draws from; the clip that follows is
    // in these page coordinates.
    painter.translate(page.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), page.size()));
    doc_->PaintPage(page_, painter, PageDpi());
}

void PrintPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport size sets the scroll ranges and, when fitting the width, the page size too.
    updateScrollBars();
}

void PrintPreview::keyPressEvent(QKeyEvent* event)
{
    // These keys turn pages here, where the base class would scroll by a viewport's height.
    switch (event->key()) {
    case Qt::Key_PageUp:
        PreviousPage();
        event->accept();
        return;
    case Qt::Key_PageDown:
        NextPage();
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}
