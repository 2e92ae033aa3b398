/*
 * Settles series colours and value texts here, and forwards the drawing to functions that
 * RT_WIDGETS_ON_DEMAND finds in the library opened on first use. That keeps colours and number
 * texts available to callers that draw nothing.
 */
#include "platform/widgets/GraphChartRender.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/SSColour.h"
#include "platform/widgets/WidgetsOnDemand.h"
#include "platform/dao/JetFormat.h"
#include <QImage>
#include <QPalette>
#include <QPicture>

namespace {

// The colours the chart gives series without a colour of their own.
QColor graphRenderAutoColour(int k)
{
    // Written as 0xRRGGBB, unlike the old colour numbers of InteriorColor. The list repeats after
    // its eight entries: series 9 gives index 8 % 8 = 0, the colour of series 1.
    static const QRgb colours[] = {0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF};
    return QColor::fromRgb(colours[size_t(k - 1) % (sizeof colours / sizeof colours[0])]);
}

}  // namespace

QColor GraphChartRender::SeriesColour(const GraphChart& chart, int k, const QPalette& palette)
{
    // Series raises 1004 for a k outside the data sheet's series, so the automatic colour is
    // reached only for a series that exists.
    const GraphSeries& s = chart.Series(k);
    return s.InteriorColor ? SSColour::toQColor(*s.InteriorColor, palette) : graphRenderAutoColour(k);
}

QString GraphChartRender::ValueText(double value, const QString& format)
{
    // A format of blanks alone counts as no format.
    return format.trimmed().isEmpty() ? dao::JetFormat::generalNumber(value) : dao::JetFormat::formatNumber(value, format);
}

// The drawing itself needs Qt Charts: it is done by the library opened on first use.
QChart* GraphChartRender::BuildChart(const GraphChart& chart, const QPalette& palette)
{
    return RT_WIDGETS_ON_DEMAND(CbBuildChart)(chart, palette);
}

QImage GraphChartRender::Render(const GraphChart& chart, QSize size)
{
    QImage image;
    // The result comes back through the pointer, so the image stays null unless the library's
    // function fills it.
    RT_WIDGETS_ON_DEMAND(CbRenderChart)(chart, size.width(), size.height(), &image);
    return image;
}

QPicture GraphChartRender::Picture(const GraphChart& chart, QSize size)
{
    QPicture picture;
    RT_WIDGETS_ON_DEMAND(CbChartPicture)(chart, size.width(), size.height(), &picture);
    return picture;
}
