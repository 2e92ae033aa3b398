// What the tests and benchmarks of row commands on many marked customers share: customers added to a
// copy of the demonstration database (keys from a first one on, named "Marked 000001" and on, with no
// record that holds them), a one-line letter over the customer's name, and the office suite's
// renderer of a machine without a print command, the merged document standing for the PDF file the
// user names.
#pragma once

#include "platform/office/DocRenderer.h"
#include "tests/doclayer/DocxFixture.h"
#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace testsupport {

// Adds the customers of keys firstKey .. firstKey + count - 1 the file lacks (all of them to a fresh
// copy); false when SQLite refuses.
inline bool AddMarkableCustomers(sqlite3* db, qint64 firstKey, int count)
{
    const QByteArray sql = QStringLiteral(
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                               "INSERT INTO Customer (Customer, Customer_Name, City) "
                               "SELECT %2 + i, 'Marked ' || substr('00000' || (i + 1), -6), 'Zedtown' FROM n "
                               "WHERE %2 + i NOT IN (SELECT Customer FROM Customer)")
                               .arg(count)
                               .arg(firstKey)
                               .toUtf8();
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline bool AddMarkableCustomers(const QString& path, qint64 firstKey, int count)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 10000);
        ok = AddMarkableCustomers(db, firstKey, count);
    }
    sqlite3_close(db);
    return ok;
}

// A form letter of one line: "Dear " and the customer's name.
inline void WriteDearLetter(const QString& path)
{
    doclayer_test::DocxSpec spec;
    spec.mergeType = "formLetters";
    spec.body = "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" +
                doclayer_test::simpleField(" MERGEFIELD Name ", "\xC2\xAB" "Name\xC2\xBB") + "</w:p>";
    doclayer_test::zipParts(doclayer_test::docxParts(spec), path);
}

// The printout of a mailing goes to the file the user names as it was merged; nothing is printed or
// shown.
class PrintoutKeeper : public office::DocRenderer {
public:
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override
    {
        QFile::remove(target);
        QFile::copy(source, target);
    }
    bool canPrint() const override { return false; }
    void printPdf(const QString&, const QString&) override {}
    void show(const QString&) override {}
};

}  // namespace testsupport
