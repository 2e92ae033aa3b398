// Loads whose records are looked up among those already stored, at two sizes each in the same run, on
// copies of the demonstration database: the time per record must not grow with the load.
//
//   VCards/2000, VCards/20000   GetNewCustomers over a contacts folder of that many new cards (each with
//                               two addresses, looked up in every e-mail column); counter per_card_ms,
//                               and on the larger run ratio = its time per card / the smaller run's.
//                               Goal: ratio at most 1.3.
//   SameCustomer/10000, /40000  the mapped data load (staging and copy) of a delimited file of contacts
//                               (name and telephone) whose rows all name the same customer, each
//                               contact found by its identifying fields, its name and its customer;
//                               counters per_row_us and ratio as above. Goal: ratio at most 1.5.
//   Distinct/40000              the same load of rows that each name a customer of their own: the
//                               baseline of equal work (counter per_row_us).
// Each run commits as the program does; what it stored is removed again, untimed.
//
// Measured on the shared 8-core machine (release build, busy):
//   before the look-ups were indexed and the cards written in batches: VCards 23.7 and 27.5 ms a card
//   (20,000 cards 549 s); SameCustomer 1.10 and 6.09 ms a row (ratio 5.53, 40,000 rows 244 s); Distinct
//   7.92 ms a row (317 s);
//   after: VCards 0.51 and 0.63 ms a card (ratio 1.23, 20,000 cards 12.7 s); SameCustomer 25 and 30 us
//   a row (ratio 1.18, 40,000 rows 1.2 s); Distinct 71 us a row (2.8 s).
#include "BenchContacts.h"
#include "BenchMain.h"
#include "BenchMappedLoad.h"
#include "BenchSmoke.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/ImpExpLoad.h"
#include "contacts/records/IntOutlook.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <string>

namespace {

const int kCardsSmall = benchsmoke::size(2000, 20);
const int kCardsLarge = benchsmoke::size(20000, 200);
const long kRowsSmall = benchsmoke::size(10000L, 100L);
const long kRowsLarge = benchsmoke::size(40000L, 400L);

struct LoadsSetup {
    QTemporaryDir dir;
    benchsession::Session opened;
    std::map<std::string, double> perUnit;  // seconds per record of each run
    bool ok = false;
};

LoadsSetup& loadsSetup()
{
    static LoadsSetup s;
    static bool done = false;
    if (done)
        return s;
    done = true;
    if (!benchcontacts::openDemo(s.dir,
                                 {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so"),
                                  QStringLiteral("libZant_Import.so")},
                                 s.opened))
        return s;
    Clientbook::LibraryState::instance().MainEntity = QStringLiteral("Customer");
    const auto db = QX_LibGlobals::QX_DB();
    const char* rows[][3] = {{"Customer", "Customer_Name", "Name"}, {"Customer", "CPostCode", "PostCode"}, {"Customer", "City", "Town"},
                             {"Contact", "Contact_Name", "Contact"}, {"Contact", "Phone", "Phone"}};
    for (const auto& r : rows)
        db->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Bench', ?, ?, ?)"),
                    dao::Params{rt::Variant(QLatin1String(r[0])), rt::Variant(QLatin1String(r[1])), rt::Variant(QLatin1String(r[2]))});
    s.ok = true;
    return s;
}

// The per-record figure of a run and, on the larger one, its ratio to the smaller run of the same kind.
void loadsReport(benchmark::State& state, const std::string& kind, long n, long small, double seconds, const char* unit, double scale)
{
    LoadsSetup& s = loadsSetup();
    const double per = seconds / double(n);
    s.perUnit[kind + std::to_string(n)] = per;
    state.counters[unit] = per * scale;
    const auto smaller = s.perUnit.find(kind + std::to_string(small));
    if (n != small && smaller != s.perUnit.end() && smaller->second > 0)
        state.counters["ratio"] = per / smaller->second;
}

QString cardsFolder(int n)
{
    const QString root = loadsSetup().dir.filePath(QStringLiteral("Mail%1").arg(n));
    const QString folder = root + QStringLiteral("/Bench/Cards");
    if (QFile::exists(folder + QStringLiteral("/cards.vcf")))
        return root;
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/cards.vcf"));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card Person " + k + "\r\nN:Person " + k + ";Card;;;\r\nEMAIL;TYPE=WORK:vcard" + k +
               "@bench.example\r\nEMAIL;TYPE=HOME:home" + k + "@bench.example\r\nTEL;TYPE=CELL:07700 " + k +
               "\r\nADR;TYPE=WORK:;;" + k + " Mill Lane;Kendal;;LA9 " + k + ";UK\r\nEND:VCARD\r\n";
    }
    f.write(out);
    return root;
}

void VCards(benchmark::State& state)
{
    LoadsSetup& s = loadsSetup();
    const int n = int(state.range(0));
    const QString root = s.ok ? cardsFolder(n) : QString();
    if (root.isEmpty()) {
        state.SkipWithError("set-up failed");
        return;
    }
    auto fixed = OP_Expressions::create();
    fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("OutlookFolder")),
                                        OP_Lib::OP_FormConstant(rt::Variant(QStringLiteral("Cards")), 10)),
               QStringLiteral("OutlookFolder"));
    double total = 0;
    for (auto _ : state) {
        auto outlook = Clientbook::IntOutlook::create();
        outlook->MailStoreRoot = root;
        const auto t0 = std::chrono::steady_clock::now();
        outlook->GetNewCustomers(fixed);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
        const long stored = outlook->StoredCount();
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Customer WHERE email LIKE 'vcard*'"));
        if (stored != n || outlook->FailedCount() != 0) {
            state.SkipWithError(("stored " + std::to_string(stored) + ", failed " + std::to_string(outlook->FailedCount())).c_str());
            return;
        }
    }
    loadsReport(state, "cards", n, kCardsSmall, total / double(state.iterations()), "per_card_ms", 1e3);
}
BENCHMARK(VCards)->Arg(kCardsSmall)->Arg(kCardsLarge)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

// A heading line and n rows of contacts; every row names the same customer when same is set.
QString rowsFile(long n, bool same)
{
    const QString path = loadsSetup().dir.filePath(QStringLiteral("%1_%2.csv").arg(same ? "same" : "distinct").arg(n));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray out = "Name,PostCode,Town,Contact,Phone\r\n";
    for (long i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(qlonglong(i));
        out += (same ? QByteArray("Same Customer Ltd,LA9 1AA,") : "Row Customer " + k + ",LA9 " + k + ",") + "Kendal,Contact Person " + k +
               ",01539 " + k + "\r\n";
    }
    f.write(out);
    return path;
}

void mappedRun(benchmark::State& state, bool same, long small)
{
    const long n = state.range(0);
    const QString csv = loadsSetup().ok ? rowsFile(n, same) : QString();
    if (csv.isEmpty()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        Clientbook::ImpExpLoad load(QStringLiteral("Bench"));
        auto source = benchmapped::source(csv);
        const auto t0 = std::chrono::steady_clock::now();
        load.ReadMap();
        load.Prepare(benchmapped::texts(source->GetHeadings()));
        load.Stage(*source);
        load.Copy();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
        const bool right = load.Records() == n && load.Failures() == 0;
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Contact WHERE Contact_Name LIKE 'Contact Person *'"));
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Customer WHERE CPostCode LIKE 'LA9 *'"));
        if (!right) {
            state.SkipWithError("the load lost rows");
            return;
        }
    }
    loadsReport(state, same ? "same" : "distinct", n, small, total / double(state.iterations()), "per_row_us", 1e6);
}

void SameCustomer(benchmark::State& state) { mappedRun(state, true, kRowsSmall); }
BENCHMARK(SameCustomer)->Arg(kRowsSmall)->Arg(kRowsLarge)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

void Distinct(benchmark::State& state) { mappedRun(state, false, kRowsLarge); }
BENCHMARK(Distinct)->Arg(kRowsLarge)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        // The session ends while the application still runs.
        benchsession::close(loadsSetup().opened);
    });
}
