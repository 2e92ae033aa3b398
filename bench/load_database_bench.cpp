// "LoadFromNorvane" of another database file holding 50,000 customers and 200,000 communications into
// an empty database (a fresh copy of the new-database template, opened by the framework's session):
// every table of the copy list staged row by row, the new rows inserted, the matching rows looked for;
// against ATTACH plus INSERT ... SELECT of the same two tables through sqlite3 on another fresh copy, in
// the same run. Copies are made untimed before each iteration.
//
//   LoadFromNorvane  the command, timed; counter ratio = its time / the direct copy's time over the same
//                    iterations. Goal: ratio at most 10 (at least a tenth of the direct copy's speed).
//   Direct           ATTACH plus INSERT ... SELECT alone.
//
// Measured on the shared 8-core machine (release build, two runs): the load 2.3 to 2.8 s, the direct
// copy 0.29 to 0.34 s, ratio 8.0 to 8.2. Most of the load is the staging row by row (each row read as
// values from the other file and inserted through the file dialect's prepared statement, with the
// status every 40 rows and the event check every row); the set-based insert into the target is small.
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include "BenchSession.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

const int kLoadDbCustomers = benchsmoke::rows(50000);
const int kLoadDbCommunications = benchsmoke::rows(200000);

// What the command sends back: the summary of cmdAlert.
class LoadDbAlerts : public QX_ICommandHandler {
public:
    QString last;
    int Assess(const QString&, const QString&) override { return 0; }
    bool Execute(const QString& command, const QString& parameter) override
    {
        if (command == QLatin1String("cmdAlert"))
            last = parameter;
        return true;
    }
};

struct LoadDbSetup {
    QTemporaryDir dir;
    QString source;
    QString empty;  // the template, as shipped
    benchsession::Session session;
    std::shared_ptr<rt::FakeFileDialog> dialog;
    std::shared_ptr<LoadDbAlerts> alerts;
    bool ok = false;
};

bool loadDbExec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

LoadDbSetup& loadDbSetup()
{
    static LoadDbSetup s = [] {
        LoadDbSetup t;
        t.empty = QStringLiteral(CB_BIN_DIR "/Clientbook.dbtmpl");
        t.source = t.dir.filePath(QStringLiteral("source.mdb"));
        if (!QFile::copy(t.empty, t.source))
            return t;
        QFile(t.source).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        sqlite3* db = nullptr;
        if (sqlite3_open(t.source.toUtf8().constData(), &db) != SQLITE_OK)
            return t;
        const bool filled =
            loadDbExec(db, "BEGIN") &&
            loadDbExec(db, QByteArray("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                      QByteArray::number(kLoadDbCustomers) +
                                      ") INSERT INTO Customer (Customer, Customer_Name, Company, City, Phone, email, Salesperson, "
                                      "CRDate, When_Modified) SELECT i, 'Customer ' || i, 'Company ' || (i % 977), 'City ' || (i % "
                                      "113), '0113 ' || (100000 + i), 'c' || i || '@example.org', 'S' || (i % 7), "
                                      "'2025-01-01 00:00:00', '2025-02-01 10:00:00' FROM n")
                               .constData()) &&
            loadDbExec(db, QByteArray("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                      QByteArray::number(kLoadDbCommunications) +
                                      ") INSERT INTO Communication (Communication, Customer, Com_Date, Com_Type, Com_Status, "
                                      "Subject, When_Modified) SELECT i, 1 + (i % " + QByteArray::number(kLoadDbCustomers) +
                                      "), '2025-03-01 00:00:00', 'Call', 'DONE', 'Subject ' || i, '2025-03-01 10:00:00' FROM n")
                               .constData()) &&
            loadDbExec(db, "COMMIT");
        sqlite3_close(db);
        if (!filled)
            return t;
        const QString first = t.dir.filePath(QStringLiteral("target.mdb"));
        if (!QFile::copy(t.empty, first))
            return t;
        QFile(first).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!benchsession::open(first, t.dir.path(),
                                {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")},
                                t.session))
            return t;
        rt::HostServices::setMessageBox(std::make_shared<rt::FakeMessageBox>());
        t.dialog = std::make_shared<rt::FakeFileDialog>();
        rt::HostServices::setFileDialog(t.dialog);
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
        Clientbook::modSale::InitApplication();
        t.alerts = std::make_shared<LoadDbAlerts>();
        t.ok = true;
        return t;
    }();
    return s;
}

// A fresh empty database under name.
QString loadDbFresh(LoadDbSetup& s, const QString& name)
{
    const QString path = s.dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(s.empty, path))
        return QString();
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

bool loadDbDirect(const QString& target, const QString& source)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(target.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray attach = "ATTACH DATABASE '" + source.toUtf8() + "' AS src";
    const bool ok = loadDbExec(db, attach.constData()) && loadDbExec(db, "BEGIN") &&
                    loadDbExec(db, "INSERT INTO Customer SELECT * FROM src.Customer") &&
                    loadDbExec(db, "INSERT INTO Communication SELECT * FROM src.Communication") && loadDbExec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

long loadDbCount(const QString& sql)
{
    const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
    return r->Eof() ? -1 : r->value(0).toLong();
}

bool loadDbRun(LoadDbSetup& s)
{
    s.dialog->answers.enqueue(QStringList{s.source});
    QX_LibGlobals::setQX_CommandHandler(s.alerts);
    const auto operations = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.clsOperations"));
    try {
        rt::CallByName(operations, QStringLiteral("ExecCommand"), rt::CallType::Method,
                       {rt::Variant(QStringLiteral("LoadFromNorvane")), rt::Variant(QString())});
    } catch (const rt::RuntimeError&) {
        return false;
    }
    return true;
}

void BM_LoadFromNorvane(benchmark::State& state)
{
    LoadDbSetup& s = loadDbSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    double load = 0, direct = 0;
    using clock = std::chrono::steady_clock;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = loadDbFresh(s, QStringLiteral("target%1.mdb").arg(++n));
        const QString plain = loadDbFresh(s, QStringLiteral("plain.mdb"));
        s.session.session->OpenSession(target);
        state.ResumeTiming();
        const auto t0 = clock::now();
        const bool loaded = loadDbRun(s);
        const auto t1 = clock::now();
        state.PauseTiming();
        const bool complete = loaded && loadDbCount(QStringLiteral("SELECT Count(*) FROM Customer")) == kLoadDbCustomers &&
                              loadDbCount(QStringLiteral("SELECT Count(*) FROM Communication")) == kLoadDbCommunications;
        const auto t2 = clock::now();
        const bool copied = loadDbDirect(plain, s.source);
        const auto t3 = clock::now();
        state.ResumeTiming();
        if (!complete || !copied) {
            state.SkipWithError(("not loaded: " + s.alerts->last).toUtf8().constData());
            return;
        }
        load += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["ratio"] = direct > 0 ? load / direct : 0;
    state.counters["load_s"] = load / n;
    state.counters["direct_s"] = direct / n;
    state.counters["rows"] = kLoadDbCustomers + kLoadDbCommunications;
}
BENCHMARK(BM_LoadFromNorvane)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(2));

void BM_Direct(benchmark::State& state)
{
    LoadDbSetup& s = loadDbSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString plain = loadDbFresh(s, QStringLiteral("plain.mdb"));
        state.ResumeTiming();
        if (!loadDbDirect(plain, s.source)) {
            state.SkipWithError("copy failed");
            return;
        }
    }
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(2));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        // The session ends while the application still runs.
        benchsession::close(loadDbSetup().session);
    });
}
