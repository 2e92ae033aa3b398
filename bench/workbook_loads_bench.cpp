// The workbook loads of communications ("LoadComms") and of sales ("LoadSales": the sheet into the work
// table, then sales of two items each through the sale loader) as the commands run them, each on a
// fresh copy of the demonstration database FILE on disk, opened by the session as the program opens
// it, with no transaction of the benchmark around the load: the loads' own batches are what is timed.
// Sizes: 10,000 and 100,000 rows of each. The baseline, in the same run, is the communications load:
// a sales row is compared with a communications row of the same size, and each load with itself at
// the smaller size. The wait window is the program's own (frmWait under the offscreen platform).
//
//   WorkbookLoads  counters: comm_ms_row_10k, comm_ms_row_100k, sale_ms_row_10k, sale_ms_row_100k (the
//                  milliseconds a row of each load); comm_growth and sale_growth = the time a row at
//                  100k / at 10k (goal: at most 1.3); sale_vs_comm_10k and sale_vs_comm_100k = a sales
//                  row / a communications row (goal: at most 3); wait_windows = the most wait windows
//                  alive after a load (goal: 1; they are not freed inside a command, so the count after
//                  the load is the most alive during it).
//
// Measured on the shared 8-core machine (release build). Before (each row its own transaction on the
// file; per sale item the sale's totals through a sale editor and a refresh of the windows, which also
// unloaded the wait window, so that every tenth row's status made a new one), at 10,000 rows alone:
// communications 2.10 ms a row (21 s wall, 6.7 s processor: the rest waiting for the disk), sales
// 6.05 ms a row (60.7 s wall, 29.7 s processor). After (rows in timed batches, ended between two
// sales; a sale's totals once its items are written; the windows refreshed once at the end; each
// product's row and each customer's price level read once), the machine quiet: communications 0.033
// and 0.038 ms a row at 10k and 100k (growth 1.14), sales 0.54 and 0.61 (growth 1.13), one wait window;
// sale_vs_comm 16 (the goal of 3 is not met). On a busy machine the same build gave sales 1.9 and 1.7,
// communications 0.19 and 0.15. What a sales row costs now (perf, 10k): the sale's totals through the
// sale editor about 40% (its record set, its binding and the write of the sale), the sheet into the work
// table about 12%, the new sale's write about 15%, the item's write with its stock look-up about 10%.
// Then: the sale's goods and their tax summed in one statement prepared once (not two look-ups each
// parsed anew), and each sale's customer and each stock item looked up once a load: sales 0.48 and
// 0.49 ms a row at 10k and 100k, communications 0.037 and 0.040 in the same run (sale_vs_comm 12.8 and
// 12.3; growth 1.03). What remains (perf, 10k): the sale editor's pass over each sale about 36% (its
// record set, its binding, its write with the check that the row is unchanged, each statement with
// its values in its text, so prepared anew), the sheet into the work table about 15%, the item's and
// the new sale's writes about 10%, the look-up of an equal stored sale about 5%.
// Then: each sale's totals written by statements prepared once a load (its sums, its row, one UPDATE
// with bound values; the amounts from the rule the sale window uses, the stamps from the editor's),
// not by a sale editor per sale; a customer's key by name asked once a load; the work table's rows,
// the removal of a sale's items, the sale's customer for its price level and the look-up of an equal
// stored sale with their values bound (one statement each, prepared once); a stock item found again
// by its values; each row's values copied by column positions found once. Five runs, the machine
// busy (load 4), medians: sales 0.085 and 0.092 ms a row at 10k and 100k, communications 0.031 and
// 0.034 in the same runs (sale_vs_comm 2.80 and 2.64, the runs 1.7 to 4.1 at 10k and 2.5 to 3.0 at
// 100k; growth 1.01 for sales, 1.18 for communications), one wait window. What remains (perf, 10k,
// of the sales load): the sheet into the work table about 20%, the item's write with its key about
// 15%, the new sale's write about 10%, the product's price and flag about 10%, each row's own nested
// transaction about 7%, the look-up of an equal stored sale about 8%, the totals about 7%.
//
//   CustomerLoads  the customers load ("LoadCustomers") of new customers (name, postcode, phone), with
//                  the check for stored records answered No and Yes, at 10,000 and 100,000 rows.
//                  Counters: plain_ms_row_10k, plain_ms_row_100k, check_ms_row_10k, check_ms_row_100k;
//                  check_growth = a checked row at 100k / at 10k (goal: linear, at most 1.3);
//                  check_vs_plain_10k and check_vs_plain_100k = a checked row / a plain row (goal: at
//                  most 3).
//
// Before (each checked row its own transaction on the file: the question about a stored match may
// come with any row, and no batch may hold the file while it is asked), on a busy machine, 3,000 rows:
// 33 to 46 s with the check against 0.4 s without. After (the checked rows in timed batches too, the
// batch committed before a question is asked; the identifying fields indexed), the machine busy (load
// 10 to 20): plain 0.064 and 0.086 ms a row at 10k and 100k, checked 0.072 and 0.103 (check_vs_plain
// 1.13 and 1.20; check_growth 1.43, plain 1.35: each row's write costs more in a larger file, the
// check's share stays the same).
#include "BenchMain.h"
#include "BenchSession.h"
#include "BenchSmoke.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "contacts/records/modSheetLoads.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <xlsxwriter.h>

namespace {

const int kSmall = benchsmoke::rows(10000);
const int kLarge = benchsmoke::rows(100000);

struct WorkbookLoadsSetup {
    QTemporaryDir dir{QStringLiteral(CB_BIN_DIR "/../workbook-loads-XXXXXX")};
    QStringList customers;
    benchsession::Session opened;
    std::shared_ptr<rt::FakeFileDialog> dialog = std::make_shared<rt::FakeFileDialog>();
    std::shared_ptr<rt::FakeMessageBox> boxes = std::make_shared<rt::FakeMessageBox>();
    int copies = 0;
    bool ok = false;
};

// A fresh copy of the demonstration database.
QString freshCopy(WorkbookLoadsSetup& s)
{
    const QString path = s.dir.filePath(QStringLiteral("demo%1.mdb").arg(++s.copies));
    if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), path))
        return QString();
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

WorkbookLoadsSetup& setup()
{
    static WorkbookLoadsSetup s = [] {
        WorkbookLoadsSetup t;
        const QString path = freshCopy(t);
        if (path.isEmpty() ||
            !benchsession::open(path, t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")}, t.opened))
            return t;
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
        Clientbook::modSale::InitApplication();
        rt::HostServices::setFileDialog(t.dialog);
        rt::HostServices::setMessageBox(t.boxes);
        const auto rows = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Customer_Name FROM Customer ORDER BY Customer"),
                                                                dao::dbOpenSnapshot);
        for (; !rows->Eof() && t.customers.size() < 200; rows->MoveNext())
            t.customers << rows->value(0).toString();
        t.ok = !t.customers.isEmpty();
        return t;
    }();
    return s;
}

// A workbook of rows: communications (name, date, type, subject) or sale items (name, sale date,
// status, product, quantity; two consecutive rows make one sale).
bool writeBook(const QString& path, const QStringList& customers, int rows, bool sales)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const QList<const char*> headings = sales ? QList<const char*>{"Name", "Sale Date", "Sale Status", "Product", "Quantity"}
                                              : QList<const char*>{"Name", "Date", "Type", "Subject"};
    for (int c = 0; c < headings.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], nullptr);
    const int n = int(customers.size());
    for (int r = 1; r <= rows; ++r) {
        const int unit = sales ? (r - 1) / 2 : r - 1;  // the sale, or the communication
        const QByteArray name = customers[unit % n].toUtf8();
        const QDate day = QDate(2030, 1, 1).addDays(unit / n);
        lxw_datetime when = {day.year(), day.month(), day.day(), 0, 0, 0};
        worksheet_write_string(ws, lxw_row_t(r), 0, name.constData(), nullptr);
        worksheet_write_datetime(ws, lxw_row_t(r), 1, &when, date);
        if (sales) {
            worksheet_write_string(ws, lxw_row_t(r), 2, "Sale", nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 3, 1 + r % 20, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 4, 1 + r % 3, nullptr);
        } else {
            const QByteArray subject = QStringLiteral("Bench call %1").arg(r).toUtf8();
            worksheet_write_string(ws, lxw_row_t(r), 2, "Call", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 3, subject.constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A workbook of new customers: name, postcode and phone, each its own (no address field that the load
// completes from the stored addresses: what is measured is the check).
bool writeCustomersBook(const QString& path, int rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    const char* headings[] = {"Name", "Postcode", "Phone"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray name = QStringLiteral("Bench Customer %1").arg(r).toUtf8();
        const QByteArray postcode = QStringLiteral("BC%1 %2AA").arg(r % 100).arg(r).toUtf8();
        const QByteArray phone = QStringLiteral("01632 %1").arg(r, 6, 10, QLatin1Char('0')).toUtf8();
        worksheet_write_string(ws, lxw_row_t(r), 0, name.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, postcode.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, phone.constData(), nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

int waitWindowsAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits("frmWait"))
            ++n;
    return n;
}

struct Measured {
    double msRow = -1;
    int waitWindows = 0;
};

// One load of a fresh copy: its milliseconds a row, or -1 when the rows did not all go in.
Measured loadOnce(WorkbookLoadsSetup& s, int rows, bool sales)
{
    Measured m;
    const QString book = s.dir.filePath(QStringLiteral("%1-%2.xlsx").arg(sales ? "sales" : "comms").arg(rows));
    if (!QFile::exists(book) && !writeBook(book, s.customers, rows, sales))
        return m;
    const QString path = freshCopy(s);
    s.opened.session->CloseSession();
    s.opened.session->OpenSession(path);
    const auto db = QX_LibGlobals::QX_DB();
    const QString table = sales ? QStringLiteral("SaleItem") : QStringLiteral("Communication");
    const long before = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table, dao::dbOpenSnapshot)->value(0).toLong();
    s.dialog->answers.enqueue(QStringList{book});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int windowsBefore = waitWindowsAlive();
    const auto t0 = std::chrono::steady_clock::now();
    if (sales)
        Clientbook::modSheetLoads::LoadSales();
    else
        Clientbook::modSheetLoads::LoadComms();
    const auto t1 = std::chrono::steady_clock::now();
    m.waitWindows = waitWindowsAlive() - windowsBefore;
    if (std::getenv("WORKBOOK_LOADS_TRACE"))
        std::fprintf(stderr, "%s %d rows: wait windows %d before, %d after\n", sales ? "sales" : "comms", rows, windowsBefore,
                     waitWindowsAlive());
    const long after = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table, dao::dbOpenSnapshot)->value(0).toLong();
    if (after - before != rows)
        return m;
    m.msRow = 1000.0 * std::chrono::duration<double>(t1 - t0).count() / rows;
    // The windows of the load go before the next one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m;
}

// One customers load of a fresh copy, with or without the check for stored records: its milliseconds
// a row, or -1 when the rows did not all go in.
double loadCustomersOnce(WorkbookLoadsSetup& s, int rows, bool check)
{
    const QString book = s.dir.filePath(QStringLiteral("customers-%1.xlsx").arg(rows));
    if (!QFile::exists(book) && !writeCustomersBook(book, rows))
        return -1;
    const QString path = freshCopy(s);
    s.opened.session->CloseSession();
    s.opened.session->OpenSession(path);
    const auto db = QX_LibGlobals::QX_DB();
    const auto customers = [&] { return db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Customer"), dao::dbOpenSnapshot)->value(0).toLong(); };
    const long before = customers();
    s.dialog->answers.enqueue(QStringList{book});
    s.boxes->answers.clear();
    s.boxes->answers.enqueue(check ? 6 : 7);  // check for stored records
    s.boxes->answers.enqueue(1);              // go on without the fields the workbook does not give
    const auto t0 = std::chrono::steady_clock::now();
    Clientbook::modSheetLoads::LoadCustomers();
    const auto t1 = std::chrono::steady_clock::now();
    if (customers() - before != rows)
        return -1;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 1000.0 * std::chrono::duration<double>(t1 - t0).count() / rows;
}

void BM_CustomerLoads(benchmark::State& state)
{
    WorkbookLoadsSetup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    double plainSmall = -1, plainLarge = -1, checkSmall = -1, checkLarge = -1;
    for (auto _ : state) {
        plainSmall = loadCustomersOnce(s, kSmall, false);
        checkSmall = loadCustomersOnce(s, kSmall, true);
        plainLarge = loadCustomersOnce(s, kLarge, false);
        checkLarge = loadCustomersOnce(s, kLarge, true);
        for (const double m : {plainSmall, checkSmall, plainLarge, checkLarge})
            if (m < 0) {
                state.SkipWithError("a row was not loaded");
                return;
            }
    }
    state.counters["plain_ms_row_10k"] = plainSmall;
    state.counters["plain_ms_row_100k"] = plainLarge;
    state.counters["check_ms_row_10k"] = checkSmall;
    state.counters["check_ms_row_100k"] = checkLarge;
    state.counters["check_growth"] = checkLarge / checkSmall;
    state.counters["check_vs_plain_10k"] = checkSmall / plainSmall;
    state.counters["check_vs_plain_100k"] = checkLarge / plainLarge;
}
BENCHMARK(BM_CustomerLoads)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WorkbookLoads(benchmark::State& state)
{
    WorkbookLoadsSetup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    // WORKBOOK_LOADS_ONLY=sales (or comms) runs that load alone at 10k rows, for a profile.
    const QByteArray only = qgetenv("WORKBOOK_LOADS_ONLY");
    if (!only.isEmpty()) {
        for (auto _ : state)
            state.counters["ms_row"] = loadOnce(s, kSmall, only == "sales").msRow;
        return;
    }
    Measured commSmall, commLarge, saleSmall, saleLarge;
    for (auto _ : state) {
        commSmall = loadOnce(s, kSmall, false);
        commLarge = loadOnce(s, kLarge, false);
        saleSmall = loadOnce(s, kSmall, true);
        saleLarge = loadOnce(s, kLarge, true);
        for (const Measured* m : {&commSmall, &commLarge, &saleSmall, &saleLarge})
            if (m->msRow < 0) {
                state.SkipWithError("a row was not loaded");
                return;
            }
    }
    state.counters["comm_ms_row_10k"] = commSmall.msRow;
    state.counters["comm_ms_row_100k"] = commLarge.msRow;
    state.counters["sale_ms_row_10k"] = saleSmall.msRow;
    state.counters["sale_ms_row_100k"] = saleLarge.msRow;
    state.counters["comm_growth"] = commLarge.msRow / commSmall.msRow;
    state.counters["sale_growth"] = saleLarge.msRow / saleSmall.msRow;
    state.counters["sale_vs_comm_10k"] = saleSmall.msRow / commSmall.msRow;
    state.counters["sale_vs_comm_100k"] = saleLarge.msRow / commLarge.msRow;
    state.counters["wait_windows"] = std::max({commSmall.waitWindows, commLarge.waitWindows, saleSmall.waitWindows, saleLarge.waitWindows});
}
BENCHMARK(BM_WorkbookLoads)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        benchsession::close(setup().opened);
    });
}
