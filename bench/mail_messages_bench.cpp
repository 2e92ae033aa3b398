// GetNewMessages of the mail store's command object over 10,000 and over 20,000 messages, with 10,000
// customers in the database: every tenth message comes from a customer (half found by the sender's
// name, half by the reply address), the others from unknown senders, so that each message costs one
// lookup by name and most one by address. Each run is rolled back, untimed.
//
//   Messages/10000, Messages/20000  one run each; counter ratio (on the 20,000 run) = its time / the
//                                   10,000 run's time in the same process. Goal recorded: ratio at
//                                   most 2.5 (the lookups use the indexes on Customer_Name and email).
//
// Measured on the shared 8-core machine (release build): 10,000 messages 1.53 s, 20,000 messages
// 3.14 s, ratio 2.05 (1,000 and 2,000 communications written through the loader).
#include "BenchContacts.h"
#include "BenchMain.h"
#include "BenchSmoke.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "contacts/records/IntOutlook.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "BenchSession.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const int kMailCustomers = benchsmoke::rows(10000);
const int kMailSmall = benchsmoke::rows(10000);
const int kMailLarge = benchsmoke::rows(20000);

// Swallows the closing message, keeping its text.
class MailBenchHandler : public QX_ICommandHandler {
public:
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& command, const QString& parameter) override
    {
        if (command == QLatin1String("cmdAlert"))
            last = parameter;
        return true;
    }
    QString last;
};

struct MailBenchSetup {
    QTemporaryDir dir;
    benchsession::Session opened;
    std::shared_ptr<MailBenchHandler> handler = std::make_shared<MailBenchHandler>();
    std::map<int, QString> roots;  // message count -> mail store
    std::map<int, double> seconds;
    bool ok = false;
};

void mailBenchWriteStore(const QString& root, int messages)
{
    const QString cur = root + QStringLiteral("/Bench/Inbox/cur");
    QDir().mkpath(cur);
    for (int i = 0; i < messages; ++i) {
        QByteArray from;
        QByteArray replyTo;
        const int c = i % kMailCustomers;
        if (i % 10 == 0 && i % 20 == 0)
            from = "\"Bench Customer " + QByteArray::number(c) + "\" <c" + QByteArray::number(c) + "@elsewhere.example>";
        else if (i % 10 == 0)
            from = "\"Someone\" <someone@list.example>", replyTo = "Reply-To: c" + QByteArray::number(c) + "@bench.example\r\n";
        else
            from = "\"Stranger " + QByteArray::number(i) + "\" <s" + QByteArray::number(i) + "@unknown.example>";
        QFile f(cur + QStringLiteral("/%1.M%2.bench:2,S").arg(1700000000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write("From: " + from + "\r\n" + replyTo + "To: me@mybusiness.example\r\nSubject: Message " + QByteArray::number(i) +
                "\r\nDate: Tue, 14 Nov 2023 10:15:42 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody of message " +
                QByteArray::number(i) + "\r\n");
    }
}

MailBenchSetup& mailBenchSetup()
{
    static MailBenchSetup s;
    static bool done = false;
    if (done)
        return s;
    done = true;
    if (!benchcontacts::openDemo(s.dir, {QStringLiteral("libOrvo2.so"), QStringLiteral("libZant_Lib.so"), QStringLiteral("libClientbook.so")},
                                 s.opened))
        return s;
    QX_LibGlobals::setQX_CommandHandler(s.handler);
    const auto db = QX_LibGlobals::QX_DB();
    db->BeginTrans();
    for (int c = 0; c < kMailCustomers; ++c)
        db->Execute(QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, email) VALUES (?, ?, ?)"),
                    dao::Params{rt::Variant(2000000 + c), rt::Variant(QStringLiteral("Bench Customer %1").arg(c)),
                                rt::Variant(QStringLiteral("c%1@bench.example").arg(c))});
    db->CommitTrans();
    for (int n : {kMailSmall, kMailLarge}) {
        s.roots[n] = s.dir.filePath(QStringLiteral("Mail%1").arg(n));
        mailBenchWriteStore(s.roots[n], n);
    }
    s.ok = true;
    return s;
}

void BM_Messages(benchmark::State& state)
{
    MailBenchSetup& s = mailBenchSetup();
    if (!s.ok) {
        state.SkipWithError("no database");
        return;
    }
    const int n = int(state.range(0));
    using clock = std::chrono::steady_clock;
    double total = 0;
    for (auto _ : state) {
        auto outlook = Clientbook::IntOutlook::create();
        outlook->MailStoreRoot = s.roots[n];
        QX_LibGlobals::QX_DB()->BeginTrans();
        const auto t0 = clock::now();
        outlook->GetNewMessages();
        const auto t1 = clock::now();
        state.PauseTiming();
        const long stored = outlook->StoredCount();
        QX_LibGlobals::QX_DB()->Rollback();
        state.ResumeTiming();
        if (stored != n / 10 || outlook->FailedCount() != 0) {
            state.SkipWithError(("stored " + std::to_string(stored) + ", failed " + std::to_string(outlook->FailedCount())).c_str());
            return;
        }
        total += std::chrono::duration<double>(t1 - t0).count();
    }
    s.seconds[n] = total / double(state.iterations());
    state.counters["messages"] = n;
    if (n == kMailLarge && s.seconds.count(kMailSmall) && s.seconds[kMailSmall] > 0)
        state.counters["ratio"] = s.seconds[kMailLarge] / s.seconds[kMailSmall];
}
BENCHMARK(BM_Messages)->Arg(kMailSmall)->Arg(kMailLarge)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::iterations(1));

}  // namespace

int main(int argc, char** argv)
{
    benchmain::runInQtApplication(argc, argv, [] {
        // The session ends while the application still runs.
        benchsession::close(mailBenchSetup().opened);
    });
}
