// The load commands of the contacts library over a workbook file: customers (the main entity) through
// the customer editor, communications through their loader, and sales in two stages (the sheet into a
// temporary work table, then the work table's rows, in sale order, through the sale-item loader), each
// reporting the rows processed, the rows with data errors and the records really added.
#pragma once

#include <QList>
#include <QString>

namespace Clientbook {

class modSheetLoads {
public:
    enum class Kind { Customers, Communications, Sales, SaleItems };

    // "LoadCustomers": asks whether to check for existing records when identifying fields are
    // designed (Cancel raises 18000), loads the sheet, shows the summary.
    static void LoadCustomers();
    // "LoadComms": 18788 without a "Communication" object.
    static void LoadComms();
    // "LoadSales": 18788 without a "Sale" object. The work table lives in the connection's temporary
    // schema and is dropped when the command ends, also after an error or a stop.
    static void LoadSales();
    // The older one-stage sales load through the sale-item loader; only the first part of the summary.
    static void LoadSales1();

    // The summary of a load: processed, with data errors, added (count after less count before).
    // firstPartOnly: the processed and errors part alone. With errors, a last line says that the rows
    // with errors were not loaded and names them (failedRows, the sheet's row numbers).
    static QString Summary(long processed, long errors, long added, Kind kind, bool firstPartOnly = false,
                           const QList<int>& failedRows = {});
};

}  // namespace Clientbook
