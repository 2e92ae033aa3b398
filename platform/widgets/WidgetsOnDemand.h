// The widgets that need Qt Charts, Qt Print Support or Qt Serial Port live in a library of their own,
// widgets_ondemand.so in this library's folder, opened the first time a chart is drawn, a printer
// dialog or printer is used or a modem is dialled. Those Qt modules (with Qt OpenGL and libudev) and
// their relocations then cost a start nothing. The library's file has no "lib" prefix, so the shell's
// loading of its folder's application libraries passes it by.
//
// Its entries are declared here and called only through RT_WIDGETS_ON_DEMAND(entry)(arguments); a
// direct call would link the library at start again (WidgetsOnDemandTest checks for that).
#pragma once

#include "platform/runtime/LazyLibrary.h"
#include <QtGlobal>

class GraphChart;
class PrintDocument;
class QChart;
class QGraphicsView;
class QIODevice;
class QImage;
class QPageLayout;
class QPalette;
class QPicture;
class QString;
class QWidget;
namespace rt {
class IPrintDialogs;
struct PrintJob;
}  // namespace rt

class WidgetsOnDemand {
public:
    // The library, opened on the first call of one of its entries; raises 48 when it cannot be.
    static const rt::LazyLibrary& library();
};

#define RT_WIDGETS_ON_DEMAND(entry) RT_LAZY_FUNCTION(WidgetsOnDemand::library(), entry)

extern "C" {
// A new chart (owned by the caller) showing the chart's state.
QChart* CbBuildChart(const GraphChart& chart, const QPalette& palette);
// The chart drawn into *image (width x height pixels) on white.
void CbRenderChart(const GraphChart& chart, int width, int height, QImage* image);
// The chart drawn as a vector picture laid out at width x height pixels, on white.
void CbChartPicture(const GraphChart& chart, int width, int height, QPicture* picture);
// A chart view (a QChartView) for a window; it shows no chart yet.
QGraphicsView* CbNewChartView(QWidget* parent);
// Shows a new chart of the chart's state in a view made by CbNewChartView, deleting the one before.
void CbShowChart(QGraphicsView* view, const GraphChart& chart, const QPalette& palette);
// Qt's page set-up, printer and print dialogs.
rt::IPrintDialogs* CbPrintDialogs();
// Prints the document's pages on the job's printer.
bool CbPrintOnPrinter(const PrintDocument& document, const rt::PrintJob& job, const QPageLayout& layout);
// The serial device opened for reading and writing with the line settings (parity N, E, O, M or S),
// owned by the caller; nullptr with *error set when it cannot be opened or set up.
QIODevice* CbOpenSerialPort(const QString& device, qint32 baud, char parity, int dataBits, int stopBits, QString* error);
// Drops what a device made by CbOpenSerialPort received and was not yet read.
void CbClearSerialInput(QIODevice* port);
}
