// What the shipped databases bring for the text imports: the separators' code table with its
// dictionary field, and the sample customers file beside the demonstration database.
#include "ImportFixture.h"
#include "datalib/engine/QX_Lib.h"
#include <QCoreApplication>

using namespace importtest;

namespace {

// Checks the databases and the sample file that are shipped beside the program. openShipped
// replaces the fixture's database with a private copy of a shipped one and loads the dictionary
// from it, so the text source finds its separators in the shipped table. The sample customers file
// is read with the fixture's own database.
class ShippedImportTest : public ImportFixture {
protected:
    static QString shipped(const QString& name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }
    // A copy of a shipped database opened in place of the fixture's.
    void openShipped(const QString& name)
    {
        const QString path = dir.filePath(QStringLiteral("shipped.mdb"));
        ASSERT_TRUE(QFile::exists(shipped(name))) << "build the target shipped_databases first";
        ASSERT_TRUE(QFile::copy(shipped(name), path));
        // A copy takes over the permissions of its original, which may be read-only, so writing is
        // allowed explicitly.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The fixture's database is let go before the copy is opened in its place.
        database.reset();
        openDatabase(path);
        // The dictionary as the database describes it.
        QX_LibGlobals::setQX_Fields(QX_Fields::create());
        QX_Lib::QX_LoadFieldsList(database->QX_DB()->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields"), dao::dbOpenSnapshot));
    }
};

}  // namespace

TEST_F(ShippedImportTest, EveryShippedSeparatorRowSplitsItsFile)
{
    for (const char* name : {"Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"}) {
        openShipped(QLatin1String(name));
        EXPECT_EQ(dbtest::column(database->QX_DB(), "SELECT TxtDelimiter_Name FROM TxtDelimiter ORDER BY TxtDelimiter"),
                  (QStringList{"Tab", "Comma", "Semicolon", "Vertical bar"}));
        const QX_FieldPtr field = QX_LibGlobals::QX_Fields()->item(QStringLiteral("TxtDelimiter"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->codeTable().toString(), "TxtDelimiter");
        const QString f = file("s.txt", "a\tb,c;d|e\r\n");
        // Entry key - 1 belongs to row key. The tab splits in row 1 and is dropped from the values
        // in the others.
        const QList<QStringList> expected = {{"a", "b,c;d|e"}, {"ab", "c;d|e"}, {"ab,c", "d|e"}, {"ab,c;d", "e"}};
        for (int key = 1; key <= 4; ++key) {
            auto s = open({f}, {.delimiter = rt::Variant(key), .headings = false});
            EXPECT_EQ(rest(*s), QList<QStringList>{expected[key - 1]}) << name << " row " << key;
        }
        // Closed first, then removed: QFile::copy does not overwrite, so the next database needs
        // the name free.
        database.reset();
        QFile::remove(dir.filePath(QStringLiteral("shipped.mdb")));
    }
}

TEST_F(ShippedImportTest, TheSampleCustomersFileReadsAsCommaSeparatedRecordsWithHeadings)
{
    const QString sample = shipped(QStringLiteral("Database/customers.csv"));
    ASSERT_TRUE(QFile::exists(sample));
    auto s = open({sample}, {.headings = true});
    const QStringList headings = texts(s->GetHeadings());
    EXPECT_EQ(headings.size(), 13);
    EXPECT_EQ(headings.value(0), "Name");
    const QList<QStringList> records = rest(*s);
    EXPECT_EQ(records.size(), 10);
    for (const QStringList& r : records)
        EXPECT_EQ(r.size(), headings.size()) << r.join('|');
    // The file must double the quotes inside a qualified value; they arrive here as single ones.
    EXPECT_EQ(records.value(2).value(12), "Large order each spring; ask for \"the usual\" list");
    // A line break inside a qualified value belongs to the value and does not end the record.
    EXPECT_EQ(records.value(4).value(12), "Two sites:\r\nBakewell and Matlock");
    EXPECT_EQ(records.value(3).value(0), "Café Rosière");
}
