// 10,000 communications through the communication loader, one transaction: per row AddNew, the
// customer's display name, date, type, subject and details set and refreshed, Update (the customer
// found by name, the natural key checked, the key allocated from EntityMaxId, the row written);
// against a prepared INSERT of the same rows with their customer keys through sqlite3 on a copy of the
// same file, also in one transaction. Both transactions are rolled back after each iteration, untimed.
//
//   LoadComm  the loader, timed; counter ratio = its fastest run / the prepared loop's fastest run,
//             the two alternating over the same iterations. Goal recorded: ratio at most 15.
//   Direct    the prepared loop alone.
//
// Measured on the shared 8-core machine (release build): before, loader 5.7-6.25 s, prepared loop 29 ms,
// ratio about 180; the generic editor's statements (an UPDATE and an INSERT per row, every value
// rendered as a literal through a traced converter) and the key's two statements on EntityMaxId, each
// rewritten and prepared anew, took about 66%, the natural-key look-up about 17%.
// Now the editor base writes a new row by an INSERT kept prepared with bound values, advances the
// entity's EntityMaxId row by one kept statement, and looks up the natural key and the customer with
// bound values: loader 0.93-1.4 s, ratio 32-35 (the goal of 15 is not met). Per row, about 100
// us: the generic editor's AddNew (its old-values collection) about 20%, the kept INSERT with the
// old values the write leaves about 35%, the two look-ups (prepared each time: the database layer keeps
// only statements that return no rows) about 23%, the tracer of each write about 5%.
// Now the database layer also keeps statements that return rows (the look-ups run on a kept
// statement), and a new row's empty old values are copied from a list made once for the editor's
// members: loader 0.62-0.74 s, prepared loop 27-28 ms, ratio 22-26, against 0.81-0.84 s and ratio
// 29-31 measured the same day without the two changes (the goal of 15 is still not met).
// By own time (perf): memory copies 14% (the texts of the statements and values built per row),
// SQLite's own work about 15% (number parsing 5%), allocation and collections of values most of the
// rest, spread thinly.
// Now the customer's index on communications also orders by date (the natural key's look-up had read
// every communication of the customer), the insert's and the look-up's texts are made once per
// column set, the old values are stored under names folded once, and a row written inside the
// caller's transaction opens no savepoint: ratio 11.4 to 14.8 with a build running on two of the
// cores (12.6 to 12.9 before the savepoint went, with the machine quiet).
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsLoadComm.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsSession.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/Locale.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include "BenchSession.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int kLoadCommRows = benchsmoke::rows(10000);


struct LoadCommSetup {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<clsSession> session;
    std::shared_ptr<dao::Database> profile;
    sqlite3* direct = nullptr;  // a copy of the file
    std::vector<std::pair<long, QString>> customers;
    bool ok = false;
};

LoadCommSetup& loadCommSetup()
{
    static LoadCommSetup s = [] {
        LoadCommSetup t;
        t.path = t.dir.filePath(QStringLiteral("demo.mdb"));
        const QString copy = t.dir.filePath(QStringLiteral("direct.mdb"));
        const QString demo = QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb");
        if (!QFile::copy(demo, t.path) || !QFile::copy(demo, copy))
            return t;
        QFile(t.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        benchsession::Session opened;
        if (!benchsession::open(t.path, t.dir.path(), {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")}, opened))
            return t;
        t.profile = opened.profile;
        t.session = opened.session;
        Clientbook::modGlobals::Main();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
        Clientbook::modSale::InitApplication();
        const auto rows = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Customer, Customer_Name FROM Customer ORDER BY Customer"),
                                                                dao::dbOpenSnapshot);
        for (; !rows->Eof() && t.customers.size() < 200; rows->MoveNext())
            t.customers.emplace_back(rows->value(0).toLong(), rows->value(1).toString());
        if (sqlite3_open(copy.toUtf8().constData(), &t.direct) != SQLITE_OK)
            return t;
        t.ok = !t.customers.empty() && QX_LibGlobals::QX_Fields();
        return t;
    }();
    return s;
}

double loadCommDate(int i) { return 45000.0 + i % 365; }

void loadCommFramework(LoadCommSetup& s)
{
    const auto db = QX_LibGlobals::QX_DB();
    db->BeginTrans();
    auto loader = Clientbook::clsLoadComm::create();
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals::DB_Database()->OpenRecordSet(
        Clientbook::RecordValues::dbObject(QStringLiteral("Communication")), QStringLiteral("QX_RecordSet")));
    loader->Bind(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Communication) @()"))),
                 nullptr, rows);
    const auto members = loader->Fields();
    const QX_DataMemberPtr name = members->item("Customer_Name"), date = members->item("Com_Date"),
                           type = members->item("Com_Type"), subject = members->item("Subject"),
                           details = members->item("Com_Details");
    for (int i = 0; i < kLoadCommRows; ++i) {
        loader->AddNew(nullptr);
        name->setValue(rt::Variant(s.customers[size_t(i) % s.customers.size()].second));
        name->RefreshData();
        date->setValue(rt::Variant::date(loadCommDate(i)));
        date->RefreshData();
        type->setValue(rt::Variant("Call"));
        type->RefreshData();
        subject->setValue(rt::Variant(QStringLiteral("Loaded %1").arg(i)));
        subject->RefreshData();
        details->setValue(rt::Variant("Bench row"));
        details->RefreshData();
        loader->Update();
    }
}

void loadCommDirect(LoadCommSetup& s)
{
    sqlite3_exec(s.direct, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.direct,
                       "INSERT INTO Communication (Communication, Customer, Com_Date, Com_Type, Subject, Com_Details) "
                       "VALUES ((SELECT IFNULL(MAX(Communication), 0) + 1 FROM Communication), ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < kLoadCommRows; ++i) {
        sqlite3_bind_int64(st, 1, s.customers[size_t(i) % s.customers.size()].first);
        sqlite3_bind_double(st, 2, loadCommDate(i));
        sqlite3_bind_text(st, 3, "Call", -1, SQLITE_STATIC);
        const std::string subject = "Loaded " + std::to_string(i);
        sqlite3_bind_text(st, 4, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, "Bench row", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

long loadCommCount(const QString& subject)
{
    const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Subject='") + subject + QStringLiteral("'"), dao::dbOpenSnapshot);
    return r->value(0).toLong();
}

void BM_LoadComm(benchmark::State& state)
{
    LoadCommSetup& s = loadCommSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    // The fastest run of each side: the shared machine's noise moves single runs by a third.
    double framework = 1e9, direct = 1e9;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        loadCommFramework(s);
        const auto t1 = clock::now();
        state.PauseTiming();
        const bool loaded = loadCommCount(QStringLiteral("Loaded %1").arg(kLoadCommRows - 1)) == 1;
        QX_LibGlobals::QX_DB()->Rollback();
        const auto t2 = clock::now();
        loadCommDirect(s);
        const auto t3 = clock::now();
        sqlite3_exec(s.direct, "ROLLBACK", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the last row was not loaded");
            return;
        }
        framework = std::min(framework, std::chrono::duration<double>(t1 - t0).count());
        direct = std::min(direct, std::chrono::duration<double>(t3 - t2).count());
    }
    state.counters["ratio"] = direct > 0 && direct < 1e9 ? framework / direct : 0;
    state.counters["rows"] = kLoadCommRows;
}
BENCHMARK(BM_LoadComm)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(5));

void BM_Direct(benchmark::State& state)
{
    LoadCommSetup& s = loadCommSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        loadCommDirect(s);
        state.PauseTiming();
        sqlite3_exec(s.direct, "ROLLBACK", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(3));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        // The session and the direct connection end while the application still runs.
        LoadCommSetup& s = loadCommSetup();
        if (s.session)
            s.session->CloseSession();
        if (s.profile)
            s.profile->Close();
        sqlite3_close(s.direct);
        s.direct = nullptr;
    });
}
