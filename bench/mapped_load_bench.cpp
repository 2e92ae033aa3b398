// The mapped data load of the import command object on a copy of the demonstration database, in its
// two phases:
//
//   Staging   a generated delimited file of 1,000,000 rows and 6 columns read through the text-file
//             record source and staged through the field map into the load's temporary table, in one
//             transaction (manual time: the staging alone); against the stock sqlite3 shell's
//             ".import --csv" of the same file into a temporary table of the same data columns (the
//             staging table's key column left out, so that the shell warns about no row) on another
//             copy of the same database, in the same run. Counters: shell_s, rate_ratio = our rows
//             per second / the shell's. Goal: rate_ratio at least 0.5.
//   Copy      the copy of 10,000 and of 100,000 staged rows into new customers through the customer
//             loader, the fastest of six and of three copies (manual time: both); counters copy_10k_s,
//             copy_100k_s and scale = copy_100k_s / copy_10k_s. Goal: scale at most 12. Against
//             sqlite3 doing the same look-up, key update and insert per row in transactions of the
//             same length on a copy of the same file: direct_10k_s, direct_100k_s, direct_scale.
//
// CB_LOAD_ROWS sets another row count for the staging; CB_BENCH_DATA keeps generated files.
//
// Measured on the shared 8-core machine (release build, several runs): staging 2.8 to 3.1 s against
// the shell's 1.4 to 1.8 s, rate_ratio 0.46 to 0.62, mostly above 0.5 (before plain text values
// skipped the converter, the blank test its trimmed copies and the parser its per-record tables:
// 3.8 to 5.4 s, rate_ratio 0.33 to 0.46). What is left is about half the text source's parsing
// (one text per value), half SQLite's own inserts with the database layer's binding.
// Copy: on the branch that built it 4.2 s for 10,000 rows and 35.6 s for 100,000 (scale 8.6); measured
// again on main with everything merged: 3.3 s and 151 s, scale 45. The look-up of each customer by name
// and postcode went through the postcode index, as the statistics stored with the file described 602
// customers in which both looked alike (and this benchmark's clean-up, a LIKE with "%" where the
// dialect wants "*", removed nothing, so that later copies updated rows instead of adding them). Now
// the database layer gathers a growing table's statistics again, the copy reads the staged rows in
// slices and commits every quarter second, and a row written inside the copy's transaction needs no
// savepoint of its own: 0.23 to 0.27 s and 2.8 to 2.9 s, scale 10.7 to 12.2, against sqlite3's own
// look-ups and inserts of the same rows at scale 10.6 to 11.1 in the same runs (a build running on two
// of the cores; with the savepoint per row still there: 0.30 to 0.36 s and 4.1 to 4.4 s, scale 12.3
// to 13.6). Staging this day: rate_ratio 0.54 to 0.61 alone, 0.46 to 0.51 beside the build.
// Before the copy was written in batches of 500 rows per transaction: 156 s and 360 s, every row
// flushing the file.
#include "BenchMappedLoad.h"
#include "BenchProcess.h"
#include "BenchSmoke.h"
#include "BenchSession.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/ImpExpLoad.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/OP_Pair.h"
#include "import/RS_Files.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <chrono>

namespace {

long mappedLoadRows()
{
    const char* n = std::getenv("CB_LOAD_ROWS");
    return n && *n ? std::atol(n) : benchsmoke::size(1000000L, 500L);
}

const char* const kMappedHeadings = "Name,Address,Town,PostCode,Phone,Email";

// A heading line and rows of 6 columns, names unique per row.
QString mappedLoadFile(long rows)
{
    const QString path = benchproc::dataFolder() + QStringLiteral("/mapped_%1.csv").arg(rows);
    if (QFile::exists(path))
        return path;
    const char* towns[] = {"Thornbury", "Kirkby", "Bakewell", "Hebden", "Marlow", "Ludlow"};
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    std::string out = std::string(kMappedHeadings) + "\r\n";
    char line[256];
    for (long i = 1; i <= rows; ++i) {
        const int n = std::snprintf(line, sizeof line, "Customer %ld,\"%ld Mill Lane, East\",%s,AB%ld %dCD,01%09ld,c%ld@ex.org\r\n", i,
                                    i % 300 + 1, towns[i % 6], i % 90 + 10, int(i % 9) + 1, (i * 7919) % 1000000000L, i);
        out.append(line, std::size_t(n));
        if (out.size() > (1 << 20)) {
            f.write(out.data(), qint64(out.size()));
            out.clear();
        }
    }
    f.write(out.data(), qint64(out.size()));
    f.close();
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

struct MappedLoadSetup {
    QString folder;
    QString demo;
    bool ok = false;
};

// One session on a copy of the demonstration database with the map "Bench" of the file's columns.
MappedLoadSetup& mappedLoadSetup()
{
    static MappedLoadSetup s = [] {
        MappedLoadSetup t;
        t.folder = benchproc::dataFolder() + QStringLiteral("/mapped");
        QDir(t.folder).removeRecursively();
        QDir().mkpath(t.folder);
        t.demo = t.folder + QStringLiteral("/demo.mdb");
        if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), t.demo))
            return t;
        QFile(t.demo).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        benchsession::Session opened;
        if (!benchsession::open(t.demo, t.folder,
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so"),
                                 QStringLiteral("libZant_Import.so")},
                                opened))
            return t;
        static benchsession::Session keep = opened;
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("anne")));
        Clientbook::LibraryState::instance().MainEntity = QStringLiteral("Customer");
        const auto db = QX_LibGlobals::QX_DB();
        const char* rows[][2] = {{"Customer_Name", "Name"}, {"CAddress", "Address"}, {"City", "Town"},
                                 {"CPostCode", "PostCode"}, {"Phone", "Phone"}, {"email", "Email"}};
        for (const auto& r : rows)
            db->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Bench', 'Customer', ?, ?)"),
                        dao::Params{rt::Variant(QLatin1String(r[0])), rt::Variant(QLatin1String(r[1]))});
        t.ok = true;
        return t;
    }();
    return s;
}

// The stock shell's import of the file into a temporary table of the staging columns, on a copy of
// the same database; its wall time in seconds, -1 on failure.
double mappedShellImport(const QString& csv, const QString& demo)
{
    const QString db = benchproc::dataFolder() + QStringLiteral("/mapped_shell.mdb");
    QFile::remove(db);
    if (!QFile::copy(demo, db))
        return -1;
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString script = benchproc::dataFolder() + QStringLiteral("/mapped_import.sql");
    QFile s(script);
    if (!s.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    s.write("CREATE TEMP TABLE T (Customer_Customer_Name TEXT(100), Customer_CAddress TEXT(150), Customer_City TEXT(50), "
            "Customer_CPostCode TEXT(12), Customer_Phone TEXT(30), Customer_email TEXT(100));\n");
    s.write("BEGIN;\n");
    s.write((QStringLiteral(".import --csv --skip 1 --schema temp ") + csv + QStringLiteral(" T\n")).toUtf8());
    s.write("COMMIT;\n");
    s.close();
    QProcess shell;
    shell.setStandardInputFile(script);
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    shell.start(QStringLiteral("sqlite3"), {db});
    const bool finished = shell.waitForFinished(-1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return finished && shell.exitStatus() == QProcess::NormalExit ? seconds : -1;
}

// Stages the file through the map; the staging's wall time in seconds.
double mappedStage(Clientbook::ImpExpLoad& load, const QString& csv)
{
    auto source = benchmapped::source(csv);
    load.ReadMap();
    load.Prepare(benchmapped::texts(source->GetHeadings()));
    const auto start = std::chrono::steady_clock::now();
    load.Stage(*source);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Staging(benchmark::State& state)
{
    MappedLoadSetup& setup = mappedLoadSetup();
    const long rows = mappedLoadRows();
    const QString csv = mappedLoadFile(rows);
    if (!setup.ok || csv.isEmpty()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ours = 0, shell = 0;
    for (auto _ : state) {
        Clientbook::ImpExpLoad load(QStringLiteral("Bench"));
        const double seconds = mappedStage(load, csv);
        if (load.Records() != rows || load.Failures() != 0) {
            state.SkipWithError("staging lost rows");
            return;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        const double s = mappedShellImport(csv, setup.demo);
        if (s < 0) {
            state.SkipWithError("sqlite3 shell failed");
            return;
        }
        shell += s;
    }
    state.counters["rows"] = double(rows);
    state.counters["shell_s"] = shell / double(state.iterations());
    state.counters["rate_ratio"] = ours > 0 ? shell / ours : 0;
}
BENCHMARK(Staging)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

// Stages n rows and copies them; the copy's wall time in seconds. The customers are removed again.
double mappedCopy(long n)
{
    Clientbook::ImpExpLoad load(QStringLiteral("Bench"));
    mappedStage(load, mappedLoadFile(n));
    const auto start = std::chrono::steady_clock::now();
    load.Copy();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each copy starts from the same file: the rows removed and their pages given back.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Customer WHERE Customer_Name LIKE 'Customer *'"));
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("VACUUM"), dao::dbSQLPassThrough);
    return seconds;
}

// The same work done directly through sqlite3 on a copy of the same file: each row of the file looked
// up by name and postcode, then inserted with the next key and the columns the loader writes, in
// transactions of the same length; the wall time of n rows in seconds, -1 on failure.
double directCopy(long n, const QString& demo)
{
    const QString path = benchproc::dataFolder() + QStringLiteral("/mapped_direct.mdb");
    QFile::remove(path);
    if (!QFile::copy(demo, path))
        return -1;
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile csv(mappedLoadFile(n));
    sqlite3* db = nullptr;
    if (!csv.open(QIODevice::ReadOnly) || sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    std::vector<std::array<std::string, 6>> rows;
    csv.readLine();
    while (!csv.atEnd()) {
        // Name,"Address, East",Town,PostCode,Phone,Email
        const QByteArray line = csv.readLine().trimmed();
        const qsizetype q1 = line.indexOf('"'), q2 = line.indexOf('"', q1 + 1);
        const QList<QByteArray> head = line.left(q1 - 1).split(','), tail = line.mid(q2 + 2).split(',');
        if (head.size() != 1 || tail.size() != 4)
            continue;
        rows.push_back({head[0].toStdString(), line.mid(q1 + 1, q2 - q1 - 1).toStdString(), tail[0].toStdString(),
                        tail[1].toStdString(), tail[2].toStdString(), tail[3].toStdString()});
    }
    sqlite3_stmt *find = nullptr, *insert = nullptr, *maxId = nullptr;
    sqlite3_prepare_v2(db, "SELECT Customer FROM Customer WHERE Customer_Name=? AND CPostCode=?", -1, &find, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Customer (Customer, Customer_Name, CAddress, City, CPostCode, Phone, email, CRDate, CreatedBy, "
                       "PriceLevel, User_Modified, When_Modified) VALUES (?, ?, ?, ?, ?, ?, ?, 46000.5, 'anne', 1, 'anne', 46000.5)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE EntityMaxId SET MaxId=? WHERE Entity='Customer'", -1, &maxId, nullptr);
    sqlite3_int64 key = 1000000;
    const auto start = std::chrono::steady_clock::now();
    auto batchStart = start;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : rows) {
        const auto now = std::chrono::steady_clock::now();
        if (now - batchStart > std::chrono::milliseconds(Clientbook::ImpExpLoad::CopyBatchMs)) {
            sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
            batchStart = now;
        }
        sqlite3_bind_text(find, 1, r[0].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 2, r[3].c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(find) == SQLITE_ROW) {
        }
        sqlite3_reset(find);
        sqlite3_bind_int64(maxId, 1, ++key);
        sqlite3_step(maxId);
        sqlite3_reset(maxId);
        sqlite3_bind_int64(insert, 1, key);
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_text(insert, c + 2, r[size_t(c)].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_finalize(maxId);
    sqlite3_close(db);
    return seconds;
}

void Copy(benchmark::State& state)
{
    if (!mappedLoadSetup().ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // The machine's noise moves a single copy by a fifth either way: each size is copied several
    // times, alternating, and the fastest of each taken.
    const long smallRows = benchsmoke::size(10000L, 200L), largeRows = benchsmoke::size(100000L, 400L);
    const int rounds = benchsmoke::iterations(3);
    double small = 0, large = 0, directSmall = 0, directLarge = 0;
    for (auto _ : state) {
        small = large = directSmall = directLarge = 1e9;
        for (int round = 0; round < rounds; ++round) {
            small = std::min(small, mappedCopy(smallRows));
            large = std::min(large, mappedCopy(largeRows));
            small = std::min(small, mappedCopy(smallRows));
            directSmall = std::min({directSmall, directCopy(smallRows, mappedLoadSetup().demo), directCopy(smallRows, mappedLoadSetup().demo)});
            directLarge = std::min(directLarge, directCopy(largeRows, mappedLoadSetup().demo));
        }
        state.SetIterationTime(small + large);
    }
    state.counters["copy_10k_s"] = small;
    state.counters["copy_100k_s"] = large;
    state.counters["scale"] = small > 0 ? large / small : 0;
    state.counters["direct_10k_s"] = directSmall;
    state.counters["direct_100k_s"] = directLarge;
    state.counters["direct_scale"] = directSmall > 0 ? directLarge / directSmall : 0;
}
BENCHMARK(Copy)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

}  // namespace

int main(int argc, char** argv)
{
    // Run by hand on a machine without a display: the offscreen platform, unless one was chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
