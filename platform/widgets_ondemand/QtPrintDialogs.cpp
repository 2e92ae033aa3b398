/*
 * Turns a page set-up into a QPrinter, runs one of Qt's modal dialogs on it and copies the result
 * back once the user accepts. The two set-up dialogs write to the set-up, while the print dialog
 * leaves it alone and fills a job. That job goes to CbPrintOnPrinter, which makes a fresh printer
 * from it and has the document paint itself. Lengths in the set-up are in 1440ths of an inch, so
 * both conversion methods must use the same factors.
 */
#include "platform/widgets_ondemand/QtPrintDialogs.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/WidgetsOnDemand.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

bool QtPrintDialogs::pageSetup(rt::PageSetup& setup)
{
    QPrinter printer(QPrinter::HighResolution);
    toPrinter(setup, printer);
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only on acceptance, so a cancelled dialog leaves the caller's set-up untouched.
    fromPrinter(printer, setup);
    return true;
}

bool QtPrintDialogs::printerSetup(rt::PageSetup& setup)
{
    QPrinter printer(QPrinter::HighResolution);
    toPrinter(setup, printer);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fromPrinter(printer, setup);
    return true;
}

bool QtPrintDialogs::print(const rt::PageSetup& setup, int pageCount, rt::PrintJob& job)
{
    QPrinter printer(QPrinter::HighResolution);
    toPrinter(setup, printer);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // A page count of 0 or less still gives the valid range 1 to 1.
    dialog.setMinMax(1, pageCount > 0 ? pageCount : 1);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    job.printerName = printer.printerName();
    job.outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    job.copies = printer.copyCount();
    // Both page numbers are 0 unless the user chose a page range.
    job.fromPage = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    job.toPage = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    return true;
}

void QtPrintDialogs::toPrinter(const rt::PageSetup& s, QPrinter& printer)
{
    if (!s.printerName.isEmpty())
        printer.setPrinterName(s.printerName);
    // Inches for the paper, points for the margins: a width of 12240 gives 8.5 inches, a margin of
    // 720 gives 36 points.
    const QPageSize size(QSizeF(s.paperWidth / 1440.0, s.paperHeight / 1440.0), QPageSize::Inch);
    const QMarginsF margins(s.marginLeft / 20.0, s.marginTop / 20.0, s.marginRight / 20.0, s.marginBottom / 20.0);
    printer.setPageLayout(QPageLayout(size, s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(), QPageLayout::Point));
    printer.setPageMargins(margins, QPageLayout::Point);
}

void QtPrintDialogs::fromPrinter(const QPrinter& printer, rt::PageSetup& s)
{
    const QPageLayout layout = printer.pageLayout();
    // The page size is the unturned one, so landscape does not swap width and height here;
    // orientation alone carries the turn.
    const QSizeF size = layout.pageSize().size(QPageSize::Inch);
    s.paperWidth = size.width() * 1440.0;
    s.paperHeight = size.height() * 1440.0;
    s.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    const QMarginsF m = layout.margins(QPageLayout::Point);
    s.marginLeft = m.left() * 20.0;
    s.marginRight = m.right() * 20.0;
    s.marginTop = m.top() * 20.0;
    s.marginBottom = m.bottom() * 20.0;
    s.printerName = printer.printerName();
}

extern "C" {

rt::IPrintDialogs* CbPrintDialogs()
{
    // One object for the whole process; callers get a pointer they must not delete.
    static QtPrintDialogs dialogs;
    return &dialogs;
}

bool CbPrintOnPrinter(const PrintDocument& document, const rt::PrintJob& job, const QPageLayout& layout)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!job.printerName.isEmpty())
        printer.setPrinterName(job.printerName);
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    // A copy count of 0 or less prints one copy.
    printer.setCopyCount(std::max(1, job.copies));
    return document.PaintTo(printer, job.fromPage, job.toPage);
}

}  // extern "C"
