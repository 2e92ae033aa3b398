// Statements of the old SQL dialect: split into tokens, rewritten for SQLite, then run through the
// database layer on a fresh in-memory database with a tiny schema (and the old engine's functions).
// Only crashes, hangs and sanitizer reports count: errors are the expected answer to most input.
// Statements that would reach files (ATTACH, VACUUM, PRAGMA, SELECT ... INTO ... IN "file") are
// rewritten but not run; a statement is stopped after a fifth of a second.
// Inputs are cut at 4 KiB.
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoCollection.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/JetLexer.h"
#include "platform/dao/JetSqlRewriter.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <cstdint>

namespace {

const char* const kSchema[] = {
    "CREATE TABLE Customers (CustomerId LONG, Name TEXT(50), City TEXT(30), Joined DATETIME, Balance DOUBLE, "
    "Active YESNO, Notes MEMO)",
    "CREATE TABLE Sales (SaleId LONG, CustomerId LONG, SaleDate DATETIME, Amount CURRENCY)",
    "INSERT INTO Customers VALUES (1, 'Anne', 'Leeds', #2001-02-03#, 10.5, True, 'first')",
    "INSERT INTO Customers VALUES (2, 'Bob', Null, #1999-12-31 23:59:59#, -3, False, Null)",
    "INSERT INTO Customers VALUES (3, 'Carl''s', 'York', Null, 0, True, 'a' & '|' & 'b')",
    "INSERT INTO Sales VALUES (1, 1, #2020-01-01#, 100)",
    "INSERT INTO Sales VALUES (2, 1, #2020-06-30#, 25.25)",
    "INSERT INTO Sales VALUES (3, 3, #2021-03-04#, 7)",
};

// Statements that reach files, or change how the database is kept, are not run.
bool reachesFiles(const dao::JetSqlRewriter::Result& r)
{
    if (!r.inFile.isEmpty())
        return true;
    for (const char* word : {"attach", "vacuum", "pragma", "load_extension", "readfile", "writefile"})
        if (r.sql.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)dao::JetLexer::tokenize(sql);
    } catch (const rt::RuntimeError&) {
    }
    dao::JetSqlRewriter::Result rewritten;
    try {
        rewritten = dao::JetSqlRewriter::rewrite(sql);
    } catch (const rt::RuntimeError&) {
        return 0;
    }
    if (reachesFiles(rewritten))
        return 0;

    auto db = dao::DBEngine::instance().CreateDatabase(QStringLiteral(":memory:"));
    for (const char* statement : kSchema)
        db->Execute(QString::fromLatin1(statement));
    // The callback comes about every 50 ms of a running statement: a statement stops after 0.2 s.
    int calls = 0;
    db->setProgressCallback([&calls] {
        if (++calls > 4)
            rt::raise(rt::errCancelled, QStringLiteral("fuzz"), QStringLiteral("too long"));
    });
    db->setQueryTimeout(1);
    try {
        const QString head = rewritten.sql.trimmed().left(6);
        if (head.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive)) {
            auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
            const int columns = rs->Fields() ? rs->Fields()->Count() : 0;
            for (int row = 0; row < 50 && !rs->Eof(); ++row) {
                for (int c = 0; c < columns; ++c)
                    (void)rs->value(c).toString();
                rs->MoveNext();
            }
            rs->Close();
        } else {
            db->Execute(sql);
        }
    } catch (const rt::RuntimeError&) {
    }
    db->Close();
    return 0;
}
