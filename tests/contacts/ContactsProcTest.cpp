// The contacts library's forms of the utility routines: blank test, replacement, quotes, splitting,
// tokens with "#", file names, trimming, lookups, long ini values and the file copy with progress.
#include "common/Proc.h"
#include "support/QStringPrinter.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Proc::Flavour;

// An object whose default value is two blanks. It counts as blank only if the test looks at that
// value and not just at whether there is an object.
class NothingObject : public rt::Object {
public:
    rt::Variant defaultValue() const override { return rt::Variant(QStringLiteral("  ")); }
};

TEST(ContactsProcTest, BlankTest)
{
    struct Case {
        rt::Variant value;
        bool blank;
        const char* what;
    };
    // The contacts flavour takes a reference to nothing, Null, Empty, blanks and the marker
    // **blank** as blank, the marker in any case and with blanks round it. The number 0 is a value
    // and is not blank.
    const Case cases[] = {
        {rt::Variant(rt::ObjectPtr()), true, "a reference to nothing"},
        {rt::Variant::null(), true, "Null"},
        {rt::Variant(), true, "Empty"},
        {rt::Variant(QStringLiteral("  **blank**  ")), true, "the blank marker in small letters with blanks"},
        {rt::Variant(QStringLiteral("   ")), true, "blanks only"},
        {rt::Variant(QByteArray("ab")), false, "a byte array with text"},
        {rt::Variant(0), false, "the number 0"},
        {rt::Variant(QStringLiteral("x")), false, "a text"},
        {rt::Variant(rt::ObjectPtr(std::make_shared<NothingObject>())), true, "an object whose value is blanks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Proc::IsBlank(c.value, Flavour::Contacts), c.blank) << c.what;
}

TEST(ContactsProcTest, ReplaceAllContinuesAfterTheReplacement)
{
    struct Case {
        const char *text, *find, *replacement, *expected;
    };
    // The search goes on behind the inserted text: in "aaa" the three letters each become "aa",
    // which gives six, and the new letters are not replaced again. Matching ignores case, so
    // "abAB" becomes "--". An empty search text returns the input unchanged.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"Driver=SQL Server;x=sql server", "=SQL Server", "={SQL Server}", "Driver={SQL Server};x={SQL Server}"},
        {"abAB", "ab", "-", "--"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Proc::ReplaceAll(c.text, c.find, c.replacement), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ContactsProcTest, UnquoteWithAQuoteCharacter)
{
    struct Case {
        const char *text, *quote, *expected;
    };
    // Blanks outside are trimmed first, then one pair of quotes is removed, then the inside is
    // trimmed: " \" a b \" " ends as "a b". Quotes go only when the same character stands at both
    // ends, so 'x" keeps its marks.
    const Case cases[] = {
        {" \" a b \" ", "\"", "a b"},
        {"\"\"", "\"", ""},          // two characters: longer than one
        {"\"", "\"", "\""},          // one character stays
        {"'x'", "'", "x"},
        {"'x\"", "'", "'x\""},
        {"  plain ", "\"", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Proc::Unquote(c.text, c.quote), QString::fromUtf8(c.expected)) << c.text;
}

// Turns a collection into a list, so that order, number and empty parts are checked in one
// comparison. Collections count from 1.
QStringList itemsOf(const rt::CollectionPtr& c)
{
    QStringList out;
    for (int i = 1; i <= c->Count(); ++i)
        out << c->Item(rt::Variant(i)).toString();
    return out;
}

TEST(ContactsProcTest, SplitToCollectionKeepsSeparatorsInsideQuotes)
{
    // The comma inside the quotes does not split, and quotes that enclose a whole part are removed
    // from it.
    EXPECT_EQ(itemsOf(Proc::SplitToCollection("one,\"two, three\",four", ",", "\"")),
              (QStringList{"one", "two, three", "four"}));
    // An empty text gives one empty item and not an empty collection.
    EXPECT_EQ(itemsOf(Proc::SplitToCollection("", ",", "\"")), QStringList{""});
    // The separator argument has two characters, yet a single semicolon splits. The quotes in
    // PWD="x;y" stay, because they enclose just the end of the part.
    EXPECT_EQ(itemsOf(Proc::SplitToCollection("DSN=a;PWD=\"x;y\";UID=b", ";;", "\"'")),
              (QStringList{"DSN=a", "PWD=\"x;y\"", "UID=b"}));
    // Two separators in a row keep the empty part between them.
    EXPECT_EQ(itemsOf(Proc::SplitToCollection("a;;b", ";", "\"")), (QStringList{"a", "", "b"}));
}

TEST(ContactsProcTest, GetTokenStopsAtHash)
{
    struct Case {
        const char* text;
        bool taken;
        const char* token;
        int next;
    };
    // Positions count from 1, and a read token leaves the position on the character behind it:
    // "abc#def" gives abc and 4, the place of the "#". Inside quotes "#" is ordinary text, and the
    // position ends behind the closing quote. When no token is found the position does not move,
    // not even over blanks.
    const Case cases[] = {
        {"abc#def", true, "abc", 4},
        {"  x y", true, "x", 4},
        {"#abc", false, "", 1},
        {"\"a#b\" c", true, "a#b", 6},
        {"   ", false, "", 1},
    };
    for (const Case& c : cases) {
        int pos = 1;
        QString token;
        EXPECT_EQ(Proc::GetToken(c.text, pos, token, Flavour::Contacts), c.taken) << c.text;
        EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.text;
        EXPECT_EQ(pos, c.next) << c.text;
    }
    // The framework's reader is unchanged: "#" is part of a token there.
    int pos = 1;
    QString token;
    EXPECT_TRUE(Proc::GetToken("abc#def", pos, token));
    EXPECT_EQ(token, "abc#def");
}

TEST(ContactsProcTest, FileNamesLookOnlyAtTheLastPart)
{
    struct Case {
        const char *path, *without, *extension;
    };
    // The last dot of the last part decides: "c.tar.gz" gives "c.tar" and "gz". A dot in a folder
    // name such as "dir.x" does not count, so that file has no extension and its path stays whole.
    const Case cases[] = {
        {"C:\\dir.x\\file", "C:\\dir.x\\file", ""},
        {"C:\\dir\\file.txt", "C:\\dir\\file", "txt"},
        {"/home/a.b/c.tar.gz", "/home/a.b/c.tar", "gz"},
        {"C:file.mdb", "C:file", "mdb"},
        {"noext", "noext", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Proc::RemoveExtension(c.path), QString::fromUtf8(c.without)) << c.path;
        EXPECT_EQ(Proc::GetExtension(c.path), QString::fromUtf8(c.extension)) << c.path;
    }
}

TEST(ContactsProcTest, TrimWhitespaceRemovesControlCharacters)
{
    // Control characters such as 01 and 1F are removed at the ends like blanks and line breaks,
    // while the blank between a and b stays.
    EXPECT_EQ(Proc::TrimWhitespace(QStringLiteral("\t\r\n a b \x01\x1f ")), "a b");
    EXPECT_EQ(Proc::TrimWhitespace(QStringLiteral("\t \r\n")), "");
    EXPECT_EQ(Proc::TrimWhitespace(QString()), "");
}

TEST(ContactsProcTest, LookupValueAddsTheConditionOnlyWhenGiven)
{
    QStringList asked;
    // Stands in for the database. It keeps the SQL it is handed and answers with a fixed value, so
    // the statement itself can be compared.
    auto reader = [&](const QString& sql) {
        asked << sql;
        return rt::Variant(QStringLiteral("first"));
    };
    EXPECT_EQ(Proc::LookupValue(reader, "Name", "Customer", "  ").toString(), "first");
    EXPECT_EQ(Proc::LookupValue(reader, "Name", "Customer", "Customer=1").toString(), "first");
    // The condition of two blanks adds no where clause; the real one is appended as given.
    EXPECT_EQ(asked, (QStringList{"Select Name from Customer", "Select Name from Customer where Customer=1"}));
    // A Null from the reader is passed on as it is and not turned into an empty text.
    EXPECT_TRUE(Proc::LookupValue([](const QString&) { return rt::Variant::null(); }, "a", "b", "").isNull());
}

TEST(ContactsProcTest, ReadIniKeepsLongValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The application name and program folder are settings of the whole process, so they are kept
    // and put back after the checks. They decide which ini file and section are read.
    const QString saveName = Proc::applicationName();
    const QString saveFolder = Proc::programFolder();
    Proc::setApplicationName("LKR");
    Proc::setProgramFolder(dir.path());
    // 303 characters with a distinct end, so a value cut short at any length would fail the
    // comparison.
    const QString longValue = QString(300, QLatin1Char('x')) + QStringLiteral("END");
    QFile f(dir.filePath("LKR.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Path also stands in an earlier section with another value. A reader that ignored the
    // sections would return "no".
    f.write(("[Other]\r\nPath=no\r\n[LKR]\r\nLong=" + longValue + "\r\nPath=$apppath/db.mdb\r\n").toUtf8());
    f.close();
    EXPECT_EQ(Proc::ReadIni("Long"), longValue);
    // $apppath at the start of the value is replaced with the program folder.
    EXPECT_EQ(Proc::ReadIni("Path"), dir.path() + "/db.mdb");
    EXPECT_EQ(Proc::ReadIni("Missing"), "");
    Proc::setApplicationName(saveName);
    Proc::setProgramFolder(saveFolder);
}

// ---- File copy with progress -------------------------------------------------------------------------

class CopyWithProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Makes a file of the given size and returns its full path. The QFile closes when it goes out
    // of scope, so the bytes are on disk before a copy reads them.
    QString write(const QString& name, qint64 size, char fill)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, fill));
        return f.fileName();
    }
    // A file that cannot be opened reads as empty, just like one of length 0. The tests therefore
    // list the folder as well, to tell a missing file from an empty one.
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sorted by name, so the result can be compared with a fixed list.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir dir;
};

TEST_F(CopyWithProgressTest, ReportsEveryFullBlock)
{
    struct Case {
        qint64 size;
        QList<qint64> reports;
    };
    // A short remainder goes unreported, but a larger one is reported: 20500 ends with 500 bytes
    // after the last report, while 25000 ends with a report for its last 5000.
    const Case cases[] = {
        {1500, {1500}},            // one block, one report at 100%
        {500, {}},                 // a short block ends the copy unreported
        {0, {}},
        {25000, {10000, 20000, 25000}},
        {20500, {10000, 20000}},   // the short last block is not reported
    };
    // The same two names are used in all cases, so from the second case on the copy also has to
    // replace an existing target, by a shorter file as well as by a longer one.
    for (const Case& c : cases) {
        const QString source = write("source.bin", c.size, 's');
        const QString target = dir.filePath("target.bin");
        QList<qint64> reports;
        Proc::CopyFileWithProgress(source, target, [&](qint64 copied, qint64 total) {
            EXPECT_EQ(total, c.size);
            reports << copied;
        });
        EXPECT_EQ(reports, c.reports) << c.size;
        EXPECT_EQ(read(target), QByteArray(c.size, 's')) << c.size;
        EXPECT_EQ(files(), (QStringList{"source.bin", "target.bin"})) << c.size;
    }
}

TEST_F(CopyWithProgressTest, AStoppedCopyKeepsTheOldTargetAndLeavesNoPartialFile)
{
    const QString source = write("new.mdb", 35000, 'n');
    const QString target = write("old.mdb", 700, 'o');
    int reports = 0;
    try {
        Proc::CopyFileWithProgress(source, target, [&](qint64, qint64) {
            // Raising from the callback is how a caller stops a copy. The error has to come out
            // with its number and text unchanged.
            if (++reports == 2)
                rt::raise(rt::errCancelled, "test", "Processing terminated at your request");
        });
        FAIL() << "the stop must come out";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errCancelled);
        EXPECT_EQ(e.description(), "Processing terminated at your request");
    }
    // The old target differs from the source in both size and fill, so even a partly overwritten
    // file would be noticed.
    EXPECT_EQ(read(target), QByteArray(700, 'o'));
    EXPECT_EQ(files(), (QStringList{"new.mdb", "old.mdb"}));
}

TEST_F(CopyWithProgressTest, AMissingSourceKeepsTheTarget)
{
    const QString target = write("old.mdb", 700, 'o');
    try {
        // No callback is needed, because the copy fails before there is anything to report.
        Proc::CopyFileWithProgress(dir.filePath("missing.mdb"), target, {});
        FAIL() << "a missing source must raise";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errFileNotFound);
    }
    EXPECT_EQ(read(target), QByteArray(700, 'o'));
    EXPECT_EQ(files(), QStringList{"old.mdb"});
}

TEST_F(CopyWithProgressTest, AnUnwritableTargetFolderRaises)
{
    const QString source = write("a.bin", 100, 'a');
    try {
        // The folders of the target do not exist. The copy does not create them but raises.
        Proc::CopyFileWithProgress(source, dir.filePath("no/such/folder/b.bin"), {});
        FAIL() << "must raise";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

}  // namespace
