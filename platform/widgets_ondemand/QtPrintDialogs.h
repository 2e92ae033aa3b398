// Qt's page set-up, printer and print dialogs over a printer made from the set-up. Part of the
// library opened on first use (WidgetsOnDemand.h); the desktop's host services reach it through
// CbPrintDialogs.
#pragma once

#include "platform/runtime/HostServices.h"

class QPrinter;

class QtPrintDialogs : public rt::IPrintDialogs {
public:
    bool pageSetup(rt::PageSetup& setup) override;
    bool printerSetup(rt::PageSetup& setup) override;
    bool print(const rt::PageSetup& setup, int pageCount, rt::PrintJob& job) override;

private:
    static void toPrinter(const rt::PageSetup& s, QPrinter& printer);
    static void fromPrinter(const QPrinter& printer, rt::PageSetup& s);
};
