// The writes of the loads, the backup and the schema change under faults of the machine, on a copy of
// the demonstration database: a disk that fills part of the way (each says 3026 naming the file it
// writes, and each load the number of records it stored, which is what the file holds), and another
// station that saves a record at a load's start and all through it (it waits a short time and is never
// refused; the load refuses none of its own rows for the lock).
#include "xlsxload/XlsxLoadFixture.h"

#include "contacts/records/ImpExp.h"
#include "contacts/records/ImpExpLoad.h"
#include "contacts/records/clsLoadSaleItem.h"
#include "contacts/records/clsSheetLoad.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/SqliteBackend.h"
#include "support/FullDisk.h"
#include "support/KilledStation.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace xlsxloadtest;

constexpr long long kPlenty = 1LL << 40;

// One load kind: its rows made, the command run, and what it stores counted in the file.
struct LoadKind {
    const char* what;
    std::function<void()> prepare;  // the file chosen, the questions' answers queued
    std::function<int()> run;       // the error number raised
    const char* counted;            // what the file holds of the load's records
    const char* stated;             // how the stopped load states its count
};

class LoadFaults : public XlsxLoadFixture {
protected:
    void SetUp() override
    {
        XlsxLoadFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libZant_Import.so");
        }
        Clientbook::ImpExp::ForgetSource();
    }
    void TearDown() override
    {
        Clientbook::ImpExp::ForgetSource();
        importer.reset();
        XlsxLoadFixture::TearDown();
    }
    // The import command object's command, as the command road calls it.
    bool impExp(const QString& command, const QString& parameters = QString())
    {
        if (!importer)
            importer = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.ImpExp"));
        return rt::CallByName(importer, QStringLiteral("ExecCommand"), rt::CallType::Method, {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
    // The loads, each over rows named after it (of size bytes of text where a row has a long text).
    QString name(int i) const { return QStringLiteral("Fault %1").arg(i); }
    QString customersBook(int rows, int size)
    {
        Rows r = {{"Name", "Postcode", "Notes"}};
        for (int i = 1; i <= rows; ++i)
            r << QList<Cell>{name(i), QStringLiteral("FL%1 1AA").arg(i), QString(size, QLatin1Char('n'))};
        return book("customers.xlsx", r);
    }
    QString commsBook(int rows, int size)
    {
        const QString customer = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
        Rows r = {{"Name", "Date", "Type", "Subject", "Details"}};
        for (int i = 1; i <= rows; ++i)
            r << QList<Cell>{customer, day(2024, 4, 1 + i % 28), "Call", name(i), QString(size, QLatin1Char('d'))};
        return book("comms.xlsx", r);
    }
    // Sales of two items each, the sale told apart by its date.
    QString salesBook(int sales)
    {
        const QString customer = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
        const double product = scalar("SELECT MIN(Product) FROM Product").toDouble();
        Rows r = {{"Name", "Sale Date", "Sale Status", "Product", "Quantity"}};
        for (int i = 0; i < sales; ++i)
            for (const double qty : {1.0, 2.0})
                r << QList<Cell>{customer, QDate(2031, 1, 1).addDays(i), "Sale", product, qty};
        return book("sales.xlsx", r);
    }
    QString customersText(int rows, int size)
    {
        QByteArray text = "Name,Notes\r\n";
        for (int i = 1; i <= rows; ++i)
            text += name(i).toUtf8() + "," + QByteArray(size, 't') + "\r\n";
        const QString path = dir.filePath("customers.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    void mapCustomers(const QString& file)
    {
        for (const auto& [field, heading] : {std::pair{"Customer_Name", "Name"}, std::pair{"Notes", "Notes"}})
            QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('Faults', 'Customer', ?, ?)"),
                                            dao::Params{rt::Variant(QString::fromLatin1(field)), rt::Variant(QString::fromLatin1(heading))});
        ASSERT_FALSE(impExp(QStringLiteral("FieldMapFromText"),
                            QStringLiteral("(\"") + file + QStringLiteral("\"), (Map=\"Faults\", TxtDelimiter=2, firstRowHeadings=True)")));
    }

    std::vector<LoadKind> loadKinds(int rows, int size)
    {
        const auto command = [this](const char* name) { return [this, name] { return errorOf(QLatin1String(name)); }; };
        const auto customers = [this, rows, size](int answer) {
            return [this, rows, size, answer] {
                boxes().answers.enqueue(answer);  // the check for existing records: 6 yes, 7 no
                boxes().answers.enqueue(1);       // go on without the fields the workbook does not give
                choose(customersBook(rows, size));
            };
        };
        return {
            {"customers without the duplicate check", customers(7), command("LoadCustomers"),
             "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *'", ": (\\d+) records were stored"},
            {"customers with the duplicate check", customers(6), command("LoadCustomers"),
             "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *'", ": (\\d+) records were stored"},
            {"communications", [this, rows, size] { boxes().answers.enqueue(1); choose(commsBook(rows, size)); },
             command("LoadComms"), "SELECT COUNT(*) FROM Communication WHERE Subject LIKE 'Fault *'", ": (\\d+) records were stored"},
            {"sales", [this, rows] { boxes().answers.enqueue(1); choose(salesBook(rows)); }, command("LoadSales"),
             "SELECT COUNT(*) FROM Sale WHERE Sale_Date >= #2031-01-01#", "(\\d+) sales were stored"},
            {"text import", [this, rows, size] { mapCustomers(customersText(rows, size)); },
             [this] {
                 const dbtest::Raised raised = dbtest::raisedBy([&] { impExp(QStringLiteral("LoadFromLastSource")); });
                 lastError = raised.description;
                 return raised.number;
             },
             "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *'", "the records stored were (\\d+) of Customer"},
        };
    }

    rt::ObjectPtr importer;
};

TEST_F(LoadFaults, ALoadOnADiskThatFillsNamesTheFileAndStatesTheRecordsTheFileHolds)
{
    // A commit a row (a sale): the disk fills part of the way through the rows.
    const int keptSheet = Clientbook::clsSheetLoad::BatchMs, keptSales = Clientbook::clsLoadSaleItem::BatchMs,
              keptCopy = Clientbook::ImpExpLoad::CopyBatchMs;
    Clientbook::clsSheetLoad::BatchMs = Clientbook::clsLoadSaleItem::BatchMs = Clientbook::ImpExpLoad::CopyBatchMs = 0;
    constexpr int kRows = 120, kSize = 3000;
    for (const LoadKind& kind : loadKinds(kRows, kSize)) {
        SCOPED_TRACE(kind.what);
        // The database's folder is a disk of its own before the database opens.
        fulldisk::Disk disk(dir.path(), kPlenty);
        openDemo();
        kind.prepare();
        // Room for about a third of the rows (the sales' rows are small).
        disk.setRoom(std::string(kind.what) == "sales" ? 40 * 1024 : kRows * kSize / 3);
        const int error = kind.run();
        disk.setRoom(kPlenty);
        const int stored = count(QLatin1String(kind.counted));
        EXPECT_EQ(error, dao::errDiskFull) << lastError.toStdString();
        EXPECT_TRUE(lastError.contains(QFileInfo(dbPath).fileName()) && lastError.contains("the disk is full")) << lastError.toStdString();
        EXPECT_FALSE(lastError.contains("nothing of it was written")) << lastError.toStdString();
        const QRegularExpressionMatch said = QRegularExpression(QLatin1String(kind.stated)).match(lastError);
        ASSERT_TRUE(said.hasMatch()) << lastError.toStdString();
        EXPECT_EQ(said.captured(1).toInt(), stored) << lastError.toStdString();
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, kRows);
        EXPECT_TRUE(lastError.contains("Make room on the disk and load")) << lastError.toStdString();
        session->CloseSession();
        EXPECT_EQ(killedstation::integrity(dbPath), "ok");
    }
    Clientbook::clsSheetLoad::BatchMs = keptSheet;
    Clientbook::clsLoadSaleItem::BatchMs = keptSales;
    Clientbook::ImpExpLoad::CopyBatchMs = keptCopy;
}

// A backup, and the backup that applying the field definitions makes first, into a folder on a disk
// with no room for it: 3026 naming the backup file (not the database), nothing left in the folder, and
// an earlier backup of that name as it was.
TEST_F(LoadFaults, ABackupOntoAFullDiskNamesTheBackupFileAndLeavesTheFolderAsItWas)
{
    const QString full = dir.filePath("full");
    QDir().mkpath(full);
    const QString target = full + "/backup.mdb";
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier backup");
    }
    for (const char* command : {"Backupdb", "AlterDatabase"}) {
        SCOPED_TRACE(command);
        openDemo();
        choose(target);
        fulldisk::Disk disk(full, 64 * 1024);
        const int error = errorOf(QLatin1String(command));
        EXPECT_EQ(error, dao::errDiskFull) << lastError.toStdString();
        EXPECT_TRUE(lastError.contains(QDir::toNativeSeparators(target)) && lastError.contains("the disk is full")) << lastError.toStdString();
        EXPECT_FALSE(lastError.contains(QFileInfo(dbPath).fileName())) << lastError.toStdString();
        EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.mdb"});
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("an earlier backup"));
        session->CloseSession();
    }
}

// Another station: a connection of its own that saves a customer again and again, each save holding
// the file's write lock a little while, from before the load starts until it ends.
class OtherStation {
public:
    explicit OtherStation(const QString& path) : path_(path) {}
    ~OtherStation() { stop(); }
    void start()
    {
        worker_ = std::thread([this] { run(); });
        while (saves_.load() == 0 && failures_.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop()
    {
        done_ = true;
        if (worker_.joinable())
            worker_.join();
    }
    int saves() const { return saves_.load(); }
    int failures() const { return failures_.load(); }
    qint64 longestWaitMs() const { return longest_.load(); }
    QString lastFailure() const { return lastFailure_; }

private:
    void run()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path_).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ++failures_;
            return;
        }
        // It waits for the file as the program's stations wait: short naps, up to the busy timeout.
        sqlite3_busy_handler(db, &OtherStation::nap, nullptr);
        for (int i = 1; !done_.load(); ++i) {
            QElapsedTimer waited;
            waited.start();
            const QByteArray insert =
                "INSERT INTO Customer (Customer, Customer_Name) VALUES (" + QByteArray::number(990000 + i) + ", 'Other station " + QByteArray::number(i) + "')";
            bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            // The save holds the lock a while, as a save with its look-ups does.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            const qint64 ms = waited.elapsed() - 20;
            if (ok) {
                ++saves_;
            } else {
                lastFailure_ = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                ++failures_;
            }
            longest_.store(std::max(longest_.load(), ms));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        sqlite3_close_v2(db);
    }

    static int nap(void*, int attempts)
    {
        static thread_local QElapsedTimer waiting;
        if (attempts == 0)
            waiting.start();
        if (waiting.elapsed() >= dao::SqliteBackend::kBusyTimeoutMs)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 1000 * std::min(attempts, 9)));
        return 1;
    }

    QString path_;
    std::thread worker_;
    std::atomic<bool> done_{false};
    std::atomic<int> saves_{0}, failures_{0};
    std::atomic<qint64> longest_{0};
    QString lastFailure_;
};

TEST_F(LoadFaults, AnotherStationSavesDuringEveryLoadWaitingShortlyAndNeverRefused)
{
    constexpr int kRows = 300;
    std::vector<LoadKind> kinds = loadKinds(kRows, 200);
    // The load from another database, of a file with a hundred thousand customers more.
    constexpr int kOther = 100000;
    kinds.push_back({"another database",
                     [this] {
                         const QString other = dir.filePath("other.mdb");
                         QFile::remove(other);
                         ASSERT_TRUE(QFile::copy(dbPath, other));
                         QFile(other).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
                         auto db = dao::DBEngine::instance().OpenDatabase(other);
                         db->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                                    "INSERT INTO Customer (Customer, Customer_Name, City) SELECT 500000 + i, 'Fault ' || i, "
                                                    "'Oldmoor' FROM n")
                                         .arg(kOther),
                                     dao::dbSQLPassThrough);
                         db->Close();
                         choose(other);
                         boxes().answers.enqueue(1);  // the overlap with the rows here
                     },
                     [this] { return errorOf(QStringLiteral("LoadFromNorvane")); },
                     "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *'", nullptr});
    for (const LoadKind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        openDemo();
        kind.prepare();
        OtherStation station(dbPath);
        station.start();
        const int error = kind.run();
        station.stop();
        std::printf("%s: the other station saved %d times, its longest wait %lld ms\n", kind.what, station.saves(),
                    static_cast<long long>(station.longestWaitMs()));
        EXPECT_EQ(error, 0) << lastError.toStdString();
        EXPECT_EQ(station.failures(), 0) << station.lastFailure().toStdString();
        EXPECT_GT(station.saves(), 1);
        // A batch and the pause after it; bounded loosely here, the figures are the benchmark's.
        EXPECT_LT(station.longestWaitMs(), 2500);
        const std::string what = kind.what;
        EXPECT_EQ(count(QLatin1String(kind.counted)), what == "another database" ? kOther : kRows);
        // No row of the load was refused.
        if (what == "text import")
            EXPECT_EQ(sent->lastAlert(), QStringLiteral("Processed %1 records, encountered no errors").arg(kRows));
        else if (what != "another database")
            EXPECT_TRUE(lastPrompt().contains("No data errors were detected.")) << lastPrompt().toStdString();
        session->CloseSession();
    }
}

}  // namespace

namespace {

using namespace xlsxloadtest;

// The customers load that checks each row for a stored record, killed: its batches commit between rows
// (and before it asks about a stored match), so a kill keeps whole records only, and a run again
// keeps those stored (the picker's "use this record") and adds the rest.
constexpr int kKillCustomers = 400;

class CustomersLoadKill : public LoadFaults {
protected:
    // Customers with a long note each, so that a record cut short would show.
    QString killBook() { return customersBook(kKillCustomers, 500); }
    static long countIn(const QString& path, const QString& sql)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = rs->Eof() ? 0 : rs->value(0).toLong();
        rs->Close();
        db->Close();
        return n;
    }
    static QString loadedIn(const QString& path)
    {
        return QStringLiteral("%1 loaded, %2 cut short, %3 named twice")
            .arg(countIn(path, "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *'"))
            .arg(countIn(path, "SELECT COUNT(*) FROM Customer WHERE Customer_Name LIKE 'Fault *' AND (length(Notes) <> 500 OR CPostCode IS NULL)"))
            .arg(countIn(path, "SELECT COUNT(*) FROM (SELECT Customer_Name FROM Customer WHERE Customer_Name LIKE 'Fault *' "
                               "GROUP BY Customer_Name HAVING COUNT(*) > 1)"));
    }
    void loadWithTheCheck(const QString& book)
    {
        boxes().answers.enqueue(6);  // check for existing records
        boxes().answers.enqueue(1);  // go on without the fields the workbook does not give
        choose(book);
        ASSERT_EQ(errorOf("LoadCustomers"), 0) << lastError.toStdString();
    }
};

// The station: loads the workbook BOOK into its copy of the demonstration database, checking for stored
// records; it signs that it begins once the rows are being read.
TEST_F(CustomersLoadKill, Station)
{
    if (!stations::isStation("CustomersLoadKill.Station"))
        GTEST_SKIP() << "a station of the kill tests";
    openDemo();
    bool begun = false;
    wait->prefix = QStringLiteral("12 rows read");
    wait->onStatus = [&] {
        if (!begun)
            killedstation::begin(dbPath);
        begun = true;
    };
    loadWithTheCheck(stations::arg("BOOK"));
    stations::mark(stations::arg("DIR"), "finished");
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

TEST_F(CustomersLoadKill, ACustomersLoadCheckingForStoredRecordsKilledAnywhereKeepsWholeRecordsAndARunAgainAddsNoneTwice)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    openDemo();
    const QString book = killBook();
    // The load run whole once, here, for how long its writing takes.
    QElapsedTimer took;
    took.start();
    loadWithTheCheck(book);
    const qint64 runMs = took.elapsed();
    ASSERT_EQ(loadedIn(dbPath), QStringLiteral("%1 loaded, 0 cut short, 0 named twice").arg(kKillCustomers));
    session->CloseSession();

    for (const double part : {0.3, 0.7}) {
        const QString path = killedstation::killDuring(dir.path(), "CustomersLoadKill.Station", {{"BOOK", book}}, int(part * double(runMs)));
        ASSERT_FALSE(path.isEmpty()) << part;
        EXPECT_EQ(killedstation::integrity(path), "ok") << part;
        const QString kept = loadedIn(path);
        std::printf("killed at %.0f%%: %s\n", part * 100, qPrintable(kept));
        EXPECT_TRUE(kept.endsWith(" loaded, 0 cut short, 0 named twice")) << part << " " << kept.toStdString();

        // Run again: the stored records are kept (the picker's "use this record"), the rest added.
        session->OpenSession(path);
        ASSERT_TRUE(exec("NullOp"));
        loadWithTheCheck(book);
        session->CloseSession();
        EXPECT_EQ(killedstation::integrity(path), "ok") << part;
        EXPECT_EQ(loadedIn(path), QStringLiteral("%1 loaded, 0 cut short, 0 named twice").arg(kKillCustomers)) << part;
    }
}

}  // namespace
