// The row commands of the customer list on 1,000, 10,000 and 100,000 marked rows, on the demonstration
// database with 100,000 customers more. The marking is the list's own (a list view over the customer
// list, rows marked in its grid); its selection reaches the command object as the command road gives
// it (the row's parameters filled from the selection, then the text the command object reads). Each
// command is timed against a baseline doing the same work in the same run, and both are checked to
// have done the same before they are timed:
//
//   DeleteSelected/N   BulkDelete of the marked customers (put back between runs); baseline: sqlite3
//                      fills a temporary table with the N keys and deletes through it.
//   Export/N           ExportData of the list's enquiry narrowed to the marking into a file (after one
//                      untimed export, which reads the names of the customers into the converter);
//                      baseline: sqlite3 reads the same rows through a table of the keys and writes the
//                      same lines.
//   CustomerDetails/N  the records a Customer Details window opens on the marking: its enquiry's record
//                      set and the rows in memory as the details view holds them (added_MiB: the most
//                      memory the opening added at its peak); baseline: sqlite3 reads the same rows,
//                      every column, into memory (direct_MiB, likewise).
//   Mailing/N          a one-line letter to the marking printed to a PDF file (the merged document stands
//                      for it), each letter recorded as a communication; baseline: the document layer
//                      merges the same list of names and sqlite3 inserts the same communications in one
//                      transaction.
//
// Counters: ratio = the command's time / the baseline's (direct_ms).
#include "BenchMain.h"
#include "BenchSession.h"
#include "BenchSmoke.h"
#include "contacts/app/clsOperations.h"
#include "contacts/app/modGlobals.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_CommandRunner.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "tests/support/MarkedCustomers.h"
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int kMore = benchsmoke::rows(100000);
constexpr qint64 kFirstKey = 100001;
const char* const kListEnquiry = "get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @()";

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A figure of this process's memory from /proc ("VmRSS:" now, "VmHWM:" its peak), in MiB.
double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The resident memory, the heap having given back what it holds free, and the peak counted again from
// there: the peak afterwards less this is the most the work in between added.
double memoryBefore()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return statusMiB("VmRSS:");
}

// The added customers the file lacks (all of them at first), from kFirstKey on.
bool addCustomers(sqlite3* db) { return testsupport::AddMarkableCustomers(db, kFirstKey, kMore); }

// Runs statements on the direct connection; false on the first failure.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The keys into a temporary table "marked" of the direct connection, through one prepared INSERT.
void keysTable(sqlite3* db, const std::vector<qint64>& keys)
{
    exec(db, "DROP TABLE IF EXISTS temp.marked; CREATE TEMP TABLE marked (k INTEGER); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO marked VALUES (?)", -1, &insert, nullptr);
    for (const qint64 k : keys) {
        sqlite3_bind_int64(insert, 1, k);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
}

struct Setup {
    QTemporaryDir dir;
    QString path, letter;
    benchsession::Session session;
    std::shared_ptr<FakeSSDBGrid> grid;
    std::shared_ptr<KGUI_ListEdit> list;
    std::shared_ptr<rt::FakeFileDialog> files;
    std::vector<qint64> listed;  // the list's keys, in its order
    int first = -1;              // the row of the first added customer
    sqlite3* direct = nullptr;
    bool ok = false;
};

Setup& setup()
{
    static Setup s = [] {
        Setup t;
        t.path = t.dir.filePath(QStringLiteral("marked.mdb"));
        if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), t.path))
            return t;
        QFile(t.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (sqlite3_open(t.path.toUtf8().constData(), &t.direct) != SQLITE_OK)
            return t;
        sqlite3_busy_timeout(t.direct, 10000);
        if (!addCustomers(t.direct))
            return t;
        t.letter = t.dir.filePath(QStringLiteral("letter.docx"));
        testsupport::WriteDearLetter(t.letter);
        rt::HostServices::setMessageBox(std::make_shared<rt::FakeMessageBox>());
        t.files = std::make_shared<rt::FakeFileDialog>();
        rt::HostServices::setFileDialog(t.files);
        office::DocRenderer::install(std::make_shared<testsupport::PrintoutKeeper>());
        // The mail-merge library's command object is made when the session loads the commands.
        benchsession::registerLibrary("libCBKMailMerge.so");
        if (!benchsession::open(t.path, t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")},
                                t.session))
            return t;
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
        KGUI_ICommandRunner::Install(std::make_shared<KGUI_CommandRunner>());
        t.grid = FakeSSDBGrid::create();
        t.grid->setViewSize(9000, 6000);
        t.list = KGUI_ListEdit::create();
        t.list->Initialise(t.grid);
        t.list->Show(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QString::fromLatin1(kListEnquiry))));
        t.list->CompleteFill();
        const auto rs = t.list->DataRs;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const rt::Variant key = rs->Fields()->item(QStringLiteral("Customer"))->Value();
            if (key.isNumber())  // not the list's total row
                t.listed.push_back(qint64(key.toDouble()));
        }
        for (int i = 0; i < int(t.listed.size()) && t.first < 0; ++i)
            if (t.listed[size_t(i)] == kFirstKey)
                t.first = i;
        t.ok = t.first >= 0 && int(t.listed.size()) - t.first >= kMore;
        return t;
    }();
    return s;
}

// n rows of the added customers marked in the list; their keys, sorted.
std::vector<qint64> mark(Setup& s, int n)
{
    SSSelBookmarks& marked = s.grid->SelBookmarks();
    marked.RemoveAll();
    marked.addRowsQuietly(s.first, s.first + n - 1);
    std::vector<qint64> keys(s.listed.begin() + s.first, s.listed.begin() + s.first + n);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A row command of the list as the command road runs it: the row's parameters, those about the marked
// records filled from the list's selection, handed to the command object.
// An enquiry the row leaves without data is the list's own. False when the command failed.
bool runRow(Setup& s, const QString& command, const QString& parameters)
{
    try {
        OP_ExpressionsPtr params = modOPLib::OP_GetParameters(command, parameters);
        KGUI_ParamPrompting::FixedParamsFromSelection(command, params, s.list);
        if (const auto desc = std::dynamic_pointer_cast<OP_Description>(params->item(1)); desc && desc->Data()->Count() == 0)
            params->Replace(1, s.list->descript());
        KGUI_ICommandRunner::Current().DispatchCommand(rt::Collection::create(), command, params);
        return true;
    } catch (const rt::RuntimeError& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(command), qPrintable(e.description()));
        return false;
    }
}

long long scalar(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

void sizes(benchmark::internal::Benchmark* b)
{
    if (benchsmoke::on()) {
        b->Arg(20);
        return;
    }
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

void report(benchmark::State& state, double ours, double direct)
{
    state.SetIterationTime(ours);
    state.counters["direct_ms"] = direct * 1000.0;
    state.counters["ratio"] = direct > 0 ? ours / direct : 0;
    state.counters["rows"] = double(state.range(0));
}

// ---- Delete Selected ------------------------------------------------------------------------------------

void BM_DeleteSelected(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const int n = int(state.range(0));
    const QString gone = QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer >= %1").arg(kFirstKey);
    double ours = 0, direct = 0;
    for (auto _ : state) {
        const std::vector<qint64> keys = mark(s, n);
        auto t0 = std::chrono::steady_clock::now();
        if (!runRow(s, QStringLiteral("BulkDelete"), QStringLiteral("Customer, (Customer=?)"))) {
            state.SkipWithError("the command failed");
            return;
        }
        ours = secondsSince(t0);
        const long long left = scalar(s.direct, gone);
        addCustomers(s.direct);

        t0 = std::chrono::steady_clock::now();
        keysTable(s.direct, keys);
        exec(s.direct, "DELETE FROM Customer WHERE Customer IN (SELECT k FROM marked)");
        direct = secondsSince(t0);
        const long long directLeft = scalar(s.direct, gone);
        addCustomers(s.direct);
        if (left != kMore - n || directLeft != left) {
            state.SkipWithError("the command and the baseline deleted different rows");
            return;
        }
    }
    report(state, ours, direct);
}
BENCHMARK(BM_DeleteSelected)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Export ---------------------------------------------------------------------------------------------

// The lines the export writes for the rows through the keys table: the customer's name in both its first
// columns (the key shown by its name), then the list's other columns, CR LF after each.
void exportDirect(sqlite3* db, const std::string& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return;
    std::fputs("Customer\tName\tCompany\tCity\tPhone\te-mail\tSalesperson\r\n", out);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Customer_Name, Customer_Name, Company, City, Phone, email, Salesperson FROM Customer "
                       "WHERE Customer IN (SELECT k FROM marked) ORDER BY Customer",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c) {
            if (c > 0)
                std::fputc('\t', out);
            if (const unsigned char* t = sqlite3_column_text(st, c))
                std::fputs(reinterpret_cast<const char*>(t), out);
        }
        std::fputs("\r\n", out);
    }
    sqlite3_finalize(st);
    std::fclose(out);
}

long lineCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return long(f.readAll().count("\r\n"));
}

void BM_Export(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const int n = int(state.range(0));
    const QString mine = s.dir.filePath(QStringLiteral("export.txt"));
    const QString theirs = s.dir.filePath(QStringLiteral("direct.txt"));
    double ours = 0, direct = 0;
    // Once untimed: the names of the customers put back by the deletions are read into the converter.
    mark(s, n);
    s.files->answers.enqueue(QStringList{mine});
    runRow(s, QStringLiteral("ExportData"), QStringLiteral("get () @(), (Customer=?)"));
    for (auto _ : state) {
        const std::vector<qint64> keys = mark(s, n);
        QFile::remove(mine);
        s.files->answers.enqueue(QStringList{mine});
        auto t0 = std::chrono::steady_clock::now();
        if (!runRow(s, QStringLiteral("ExportData"), QStringLiteral("get () @(), (Customer=?)"))) {
            state.SkipWithError("the command failed");
            return;
        }
        ours = secondsSince(t0);

        t0 = std::chrono::steady_clock::now();
        keysTable(s.direct, keys);
        exportDirect(s.direct, theirs.toStdString());
        direct = secondsSince(t0);
        if (lineCount(mine) != n + 1 || lineCount(theirs) != n + 1) {
            state.SkipWithError("the export and the baseline wrote different numbers of lines");
            return;
        }
    }
    report(state, ours, direct);
}
BENCHMARK(BM_Export)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Customer Details -----------------------------------------------------------------------------------

void BM_CustomerDetails(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const int n = int(state.range(0));
    double ours = 0, direct = 0, oursMiB = 0, directMiB = 0;
    for (auto _ : state) {
        // The selection the list keeps of the last marking goes before the memory is measured.
        mark(s, 1);
        s.list->selected();
        const std::vector<qint64> keys = mark(s, n);
        double before = memoryBefore();
        auto t0 = std::chrono::steady_clock::now();
        // The row's enquiry with the marking, as the view command fills it, and the records the details
        // view holds (an editable view keeps its rows in a set of its own).
        auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer Details ()) @()")));
        OP_ExpressionsPtr params = modOPLib::OP_GetParameters(QStringLiteral("cmdDetailsEdit"),
                                                              QStringLiteral("get (Customer Details ()) @(), (Customer=?)"));
        KGUI_ParamPrompting::FixedParamsFromSelection(QStringLiteral("cmdDetailsEdit"), params, s.list);
        desc->Fixed()->Append(params->item(2)->Arguments(), false);
        OP_ExpressionsPtr fields = OP_Expressions::create();
        const auto rs = KGUI_EnquiryData::GetRecordSet(desc, fields);
        auto held = QX_RSEdit::create();
        held->Initialise(rs);
        const long shown = held->RecordCount();
        ours = secondsSince(t0);
        oursMiB = statusMiB("VmHWM:") - before;
        held.reset();

        before = memoryBefore();
        t0 = std::chrono::steady_clock::now();
        keysTable(s.direct, keys);
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(s.direct, "SELECT * FROM Customer WHERE Customer IN (SELECT k FROM marked)", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        direct = secondsSince(t0);
        directMiB = statusMiB("VmHWM:") - before;
        if (shown != n || long(rows.size()) != n) {
            state.SkipWithError("the details and the baseline read different rows");
            return;
        }
    }
    report(state, ours, direct);
    state.counters["added_MiB"] = oursMiB;
    state.counters["direct_MiB"] = directMiB;
}
BENCHMARK(BM_CustomerDetails)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Mailing --------------------------------------------------------------------------------------------

void BM_Mailing(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const int n = int(state.range(0));
    const QString pdf = s.dir.filePath(QStringLiteral("letters.pdf"));
    const QString direct = s.dir.filePath(QStringLiteral("direct.docx"));
    const QString settings = QStringLiteral("(Com_Type=\"Mail-Out\", MsgDocument=\"%1\", Subject=\"Marked rows\")").arg(s.letter);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const std::vector<qint64> keys = mark(s, n);
        exec(s.direct, "DELETE FROM Communication WHERE Subject IN ('Marked rows', 'Direct rows')");
        s.files->answers.enqueue(QStringList{pdf});
        auto t0 = std::chrono::steady_clock::now();
        if (!runRow(s, QStringLiteral("MailMerge"), QStringLiteral("get (Customer Details (Customer_Name)) @(), (Customer=?), ") + settings)) {
            state.SkipWithError("the command failed");
            return;
        }
        ours = secondsSince(t0);
        const long long recorded = scalar(s.direct, QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Subject = 'Marked rows'"));

        // The same letters merged by the document layer alone, and the same communications inserted.
        t0 = std::chrono::steady_clock::now();
        keysTable(s.direct, keys);
        std::vector<QStringList> names;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(s.direct, "SELECT Customer_Name FROM Customer WHERE Customer IN (SELECT k FROM marked) ORDER BY Customer", -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            names.push_back(QStringList{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))});
        sqlite3_finalize(st);
        auto doc = office::DocxDocument::open(s.letter);
        doc->setDataSource(std::make_shared<office::DocxDataSource>(QStringList{QStringLiteral("Name")}, names));
        doc->execute()->saveAsDocx(direct);
        const long long base = scalar(s.direct, QStringLiteral("SELECT COALESCE(MAX(Communication), 0) FROM Communication"));
        exec(s.direct, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(s.direct,
                           "INSERT INTO Communication (Communication, Customer, Com_Type, Com_Status, Com_Date, Subject) "
                           "VALUES (?, ?, 'Mail-Out', 'DONE', date('now'), 'Direct rows')",
                           -1, &insert, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_int64(insert, 1, base + qint64(i) + 1);
            sqlite3_bind_int64(insert, 2, keys[i]);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(s.direct, "COMMIT");
        theirs = secondsSince(t0);
        const auto printed = office::DocxDocument::open(pdf);
        if (recorded != n || !printed || printed->text().count(QStringLiteral("Dear Marked")) != n) {
            state.SkipWithError("the mailing did not print and record a letter for each marked customer");
            return;
        }
    }
    exec(s.direct, "DELETE FROM Communication WHERE Subject IN ('Marked rows', 'Direct rows')");
    report(state, ours, theirs);
}
BENCHMARK(BM_Mailing)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        Setup& s = setup();
        s.list.reset();
        benchsession::close(s.session);
        sqlite3_close(s.direct);
        s.direct = nullptr;
    });
}
