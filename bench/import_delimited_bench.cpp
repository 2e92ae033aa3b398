// Importing a large delimited text file: a generated file of 1,000,000 rows and 8 columns (quoted
// values holding commas and doubled quotes, about 116 MB) read through the text-file record source
// (OpenSource, GetHeadings, GetRecord until none) and inserted row by row through the database layer
// into a new SQLite file in one transaction; against the stock sqlite3 shell's ".import --csv" of the
// same file into a new file, in the same run with the same journal mode, synchronous setting and
// cache size (they dominate both).
//
//   Import/<journal>  wall time of the record source and the inserts (manual time); counters:
//               shell_s the shell's wall time, ratio = ours / the shell's. Goal: ratio at most 2.
//               The argument is 0 for journal and synchronous off, 1 for their defaults; the
//               cache is 64 MiB on both sides.
//   ReadOnly    the record source alone over the same file (its share of the import).
//
// CB_IMPORT_ROWS sets another row count; CB_BENCH_DATA keeps the generated file between runs.
#include "BenchMappedLoad.h"
#include "BenchSmoke.h"
#include "BenchProcess.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/core/FrameworkState.h"
#include "framework/db/clsDatabase.h"
#include "import/RS_Files.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/Locale.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <dlfcn.h>

namespace {

long importRows()
{
    const char* n = std::getenv("CB_IMPORT_ROWS");
    return n && *n ? std::atol(n) : benchsmoke::rows(1000000L);
}

// The generated file: a heading line and rows of 8 columns, quoted values holding commas and
// doubled quotes. Written once per row count.
QString generatedFile(long rows)
{
    const QString path = benchproc::dataFolder() + QStringLiteral("/import_%1.csv").arg(rows);
    if (QFile::exists(path))
        return path;
    const char* surnames[] = {"Ashdown", "Brackley", "Cotterell", "Dunmore", "Elsworth", "Fairbairn", "Gosling", "Hartley"};
    const char* towns[] = {"Thornbury", "Kirkby", "Bakewell", "Hebden", "Marlow", "Ludlow"};
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    std::string out = "Id,Name,Address,Town,PostCode,Phone,Email,Notes\r\n";
    char line[512];
    for (long i = 1; i <= rows; ++i) {
        const char* s = surnames[i % 8];
        const char* t = towns[(i / 8) % 6];
        const int n = std::snprintf(line, sizeof line,
                                    "%ld,\"%s, %c.\",\"%ld \"\"Old Forge\"\", Mill Lane\",%s,AB%ld %dCD,"
                                    "01%09ld,%s@ex.org,\"Rang %ld times, \"\"keen\"\"\"\r\n",
                                    i, s, char('A' + i % 26), i % 300 + 1, t, i % 90 + 10, int(i % 9) + 1,
                                    (i * 7919) % 1000000000L, s, i % 12);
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

QString dataFolder() { return benchproc::dataFolder(); }

// The settings both sides use: journal and synchronous off, or the defaults; the same cache size.
QStringList pragmas(bool defaults)
{
    QStringList p = {QStringLiteral("PRAGMA cache_size=-65536")};
    if (!defaults)
        p << QStringLiteral("PRAGMA journal_mode=OFF") << QStringLiteral("PRAGMA synchronous=OFF");
    return p;
}

// The stock shell's import of the file into a new database; its wall time in seconds, -1 on failure.
double shellImport(const QString& csv, const QString& db, bool defaults)
{
    QFile::remove(db);
    const QString script = dataFolder() + QStringLiteral("/import.sql");
    QFile s(script);
    if (!s.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    for (const QString& p : pragmas(defaults))
        s.write((p + QStringLiteral(";\n")).toUtf8());
    s.write((QStringLiteral(".import --csv ") + csv + QStringLiteral(" T\n")).toUtf8());
    s.close();
    QProcess shell;
    shell.setStandardInputFile(script);
    shell.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db});
    const bool finished = shell.waitForFinished(-1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return finished && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? seconds : -1;
}

// The engine's globals as a session leaves them: the framework's database class over a copy of the
// new-database template (its separators table and dictionary) for the source's delimiter lookup.
std::shared_ptr<clsDatabase> openSettingsDatabase()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        if (void* h = dlopen("libZant_Lib.so", RTLD_NOW | RTLD_NOLOAD)) {
            using Entry = void (*)(rt::ComponentRegistry&);
            if (auto e = reinterpret_cast<Entry>(dlsym(h, "RtRegisterComponents")))
                e(rt::ComponentRegistry::instance());
            dlclose(h);
        }
    }
    const QString program = QStringLiteral(CB_BIN_DIR);
    FrameworkState::instance().AppPath = program;
    const QString copy = dataFolder() + QStringLiteral("/settings.mdb");
    QFile::remove(copy);
    if (!QFile::copy(program + QStringLiteral("/Clientbook.dbtmpl"), copy))
        return nullptr;
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto db = clsDatabase::create();
    db->OpenDatabase(copy);
    QX_LibGlobals::setDB_Database(db);
    QX_LibGlobals::setQX_GetSQLObj(db);
    QX_LibGlobals::setQX_DB(db->QX_DB());
    QX_LibGlobals::setDB_DatabaseType(db->DatabaseType);
    QX_LibGlobals::setQX_Fields(QX_Fields::create());
    QX_Lib::QX_LoadFieldsList(db->QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields"), dao::dbOpenSnapshot));
    return db;
}

using benchmapped::sourceExpression;

// Our import: the record source into a new file through the database layer, in one transaction.
// Gives the rows written, -1 on failure.
long sourceImport(const QString& csv, const QString& target, bool defaults)
{
    QFile::remove(target);
    auto db = dao::DBEngine::instance().CreateDatabase(target);
    for (const QString& p : pragmas(defaults))
        db->Execute(p);
    auto source = Zant_Import::RS_Files::create();
    OP_ExpressionsPtr expr = sourceExpression(csv);
    source->OpenSource(expr);
    const rt::CollectionPtr headings = source->GetHeadings();
    QStringList columns, markers;
    for (const rt::Variant& h : *headings) {
        columns << QLatin1Char('[') + h.toString() + QStringLiteral("] TEXT");
        markers << QStringLiteral("?");
    }
    db->Execute(QStringLiteral("CREATE TABLE T (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    const QString insert = QStringLiteral("INSERT INTO T VALUES (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
    long rows = 0;
    db->BeginTrans();
    dao::Params values(headings->Count());
    while (const rt::CollectionPtr record = source->GetRecord()) {
        for (int i = 0; i < values.size(); ++i)
            values[i] = i < record->Count() ? record->items()[i] : rt::Variant::null();
        db->Execute(insert, values);
        ++rows;
    }
    db->CommitTrans();
    db->Close();
    return rows;
}

void Import(benchmark::State& state)
{
    const bool defaults = state.range(0) == 1;
    const long rows = importRows();
    const QString csv = generatedFile(rows);
    auto settings = openSettingsDatabase();
    if (csv.isEmpty() || !settings) {
        state.SkipWithError("no data file or no settings database (build shipped_databases)");
        return;
    }
    state.counters["MB"] = double(QFile(csv).size()) / 1e6;
    double shellTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double shell = shellImport(csv, dataFolder() + QStringLiteral("/shell.db"), defaults);
        const auto start = std::chrono::steady_clock::now();
        const long written = sourceImport(csv, dataFolder() + QStringLiteral("/ours.db"), defaults);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (shell < 0 || written != rows) {
            state.SkipWithError("an import failed");
            break;
        }
        state.SetIterationTime(ours);
        shellTotal += shell;
        oursTotal += ours;
    }
    state.counters["shell_s"] = shellTotal / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ratio"] = shellTotal > 0 ? oursTotal / shellTotal : 0;
    QX_LibGlobals::setDB_Database(nullptr);
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
    QX_LibGlobals::setQX_DB(nullptr);
    QX_LibGlobals::setQX_Fields(nullptr);
}
BENCHMARK(Import)->Arg(0)->Arg(1)->UseManualTime()->Iterations(benchsmoke::iterations(1))->Unit(benchmark::kSecond);

// The record source alone over the same file: its share of the import.
void ReadOnly(benchmark::State& state)
{
    const long rows = importRows();
    const QString csv = generatedFile(rows);
    auto settings = openSettingsDatabase();
    if (csv.isEmpty() || !settings) {
        state.SkipWithError("no data file or no settings database (build shipped_databases)");
        return;
    }
    for (auto _ : state) {
        auto source = Zant_Import::RS_Files::create();
        OP_ExpressionsPtr expr = sourceExpression(csv);
        source->OpenSource(expr);
        source->GetHeadings();
        long read = 0;
        while (source->GetRecord())
            ++read;
        if (read != rows) {
            state.SkipWithError("rows lost");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFile(csv).size());
    QX_LibGlobals::setDB_Database(nullptr);
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
    QX_LibGlobals::setQX_DB(nullptr);
    QX_LibGlobals::setQX_Fields(nullptr);
}
BENCHMARK(ReadOnly)->Iterations(benchsmoke::iterations(3))->Unit(benchmark::kMillisecond);

}  // namespace
