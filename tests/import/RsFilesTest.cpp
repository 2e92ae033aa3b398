// The text-file record source over real files: options, delimiter rows, character sets, the passage
// from file to file, status reports, and its errors.
#include "ImportFixture.h"
#include "datalib/expr/OP_Variable.h"
#include "import/QX_IRecordSource.h"
#include <sys/stat.h>
#include <unistd.h>

using namespace importtest;
using dbtest::raisedBy;
using Zant_Import::RS_Files;

namespace {

// Tests RS_Files on real files in the fixture's temporary folder. The fixture's open builds the
// option expression and opens a source, after which a test takes GetHeadings and then the records,
// singly or through rest. Several files are read as one run of records, the headings coming from
// the first file that has data. Errors are collected by raisedBy and compared by number and
// description, and status reports are read from the fixture's status object.
class RsFilesTest : public ImportFixture {};

QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "l" + QByteArray::number(i) + ",v" + QByteArray::number(i) + "\r\n";
    return out;
}

}  // namespace

TEST_F(RsFilesTest, HeadingsComeFromTheFirstRecordWhichIsReadAgainWithoutAHeadingRow)
{
    const QString f = file("a.csv", "Name,Town\r\nAdams,Leeds\r\nBrown,York\r\n");
    auto withHeadings = open({f}, {.headings = true});
    EXPECT_EQ(texts(withHeadings->GetHeadings()), (QStringList{"Name", "Town"}));
    EXPECT_EQ(rest(*withHeadings), (QList<QStringList>{{"Adams", "Leeds"}, {"Brown", "York"}}));
    EXPECT_EQ(withHeadings->GetRecord(), nullptr);

    // A headings option that is absent acts like false: the columns are numbered and the first
    // line is returned as a record as well.
    for (const Options& o : {Options{.headings = false}, Options{.headings = std::nullopt}}) {
        auto without = open({f}, o);
        EXPECT_EQ(texts(without->GetHeadings()), (QStringList{"Column 1", "Column 2"}));
        EXPECT_EQ(rest(*without), (QList<QStringList>{{"Name", "Town"}, {"Adams", "Leeds"}, {"Brown", "York"}}));
    }
}

TEST_F(RsFilesTest, EmptyFilesArePassedOverWhereverTheyStand)
{
    const QString e1 = file("e1.csv", ""), e2 = file("e2.csv", ""), e3 = file("e3.csv", "");
    // The last line of b.csv has no line end and must still give a record.
    const QString a = file("a.csv", "H1,H2\nA,1\n"), b = file("b.csv", "B,2\nC,3");
    // The empty e1 comes first, so the headings must be taken from a.csv. The empty files between
    // and after the others must not end the reading early or add blank records.
    auto s = open({e1, a, e2, b, e3}, {.headings = true});
    EXPECT_EQ(texts(s->GetHeadings()), (QStringList{"H1", "H2"}));
    // The first line of a later file is an ordinary record.
    EXPECT_EQ(rest(*s), (QList<QStringList>{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
    EXPECT_EQ(s->GetRecord(), nullptr);

    auto numbered = open({e1, a, e2, b, e3}, {.headings = false});
    EXPECT_EQ(texts(numbered->GetHeadings()), (QStringList{"Column 1", "Column 2"}));
    EXPECT_EQ(rest(*numbered), (QList<QStringList>{{"H1", "H2"}, {"A", "1"}, {"B", "2"}, {"C", "3"}}));

    // Nothing at all, or a byte-order mark alone: "No data found", and no records.
    const QString marks = file("mark.csv", "\xEF\xBB\xBF");
    for (const QStringList& files : {QStringList{e1, e2, e3}, QStringList{marks}, QStringList{e1, marks}}) {
        auto none = open(files, {.headings = true});
        const dbtest::Raised r = raisedBy([&] { none->GetHeadings(); });
        EXPECT_EQ(r.number, 18500) << files.join(',').toStdString();
        EXPECT_EQ(r.description, "No data found");
        // After the failed GetHeadings the source simply has no records; GetRecord returns null
        // and does not raise the error again.
        EXPECT_EQ(none->GetRecord(), nullptr);
    }
}

TEST_F(RsFilesTest, StatusIsReportedOnLines1_42_83AndLine1TwiceWithoutHeadings)
{
    const QString f = file("data.csv", numberedLines(100));
    const QStringList reports = {"Processing file data.csv, line 1", "Processing file data.csv, line 42",
                                 "Processing file data.csv, line 83"};
    auto s = open({f}, {.headings = true});
    s->GetHeadings();
    EXPECT_EQ(rest(*s).size(), 99);
    EXPECT_EQ(status->statuses, reports);

    status->statuses.clear();
    auto again = open({f}, {.headings = false});
    again->GetHeadings();
    EXPECT_EQ(rest(*again).size(), 100);
    EXPECT_EQ(status->statuses, QStringList{reports.first()} + reports);

    // A quoted value over lines 41 and 42: line 42 starts no record, but every line is counted.
    QByteArray spanning = numberedLines(100);
    spanning.replace("l41,v41\r\nl42,v42", "l41,\"v41\r\nl42\",v42");
    status->statuses.clear();
    auto quoted = open({file("span.csv", spanning)}, {.headings = true});
    quoted->GetHeadings();
    const QList<QStringList> records = rest(*quoted);
    // 100 lines make 99 records once two are joined, and the heading line takes one more away.
    EXPECT_EQ(records.size(), 98);
    EXPECT_EQ(records.value(39), (QStringList{"l41", "v41\r\nl42", "v42"}));
    // Reports are made where a record starts, so 42 is missing. The report at 83 shows that the
    // count still follows lines and not records.
    EXPECT_EQ(status->statuses, (QStringList{"Processing file span.csv, line 1", "Processing file span.csv, line 83"}));
}

TEST_F(RsFilesTest, TheDelimiterComesFromTheCodeOrElseTheNameOfItsRow)
{
    // One line with three possible separators, so the way it splits shows which one was used. The
    // tab is left out of the value when it is not the delimiter: the comma gives ab;c and d.
    const QString f = file("d.txt", "a\tb;c,d\r\n");
    struct Case {
        const char* name;
        rt::Variant key;
        QStringList expected;
    } cases[] = {
        {"code 9: tab", 1, {"a", "b;c,d"}},
        {"code 44: comma", 2, {"ab;c", "d"}},
        {"empty code, name ;", 3, {"ab", "c,d"}},
        {"empty code and name: one value", 4, {"ab;c,d"}},
        {"no such row: one value", 99, {"ab;c,d"}},
        // Option values reach the condition as literals: neither selects a row.
        {"text that looks like SQL", "2 OR 1=1", {"ab;c,d"}},
        {"text with quotes", "x' OR 'a'='a", {"ab;c,d"}},
    };
    for (const Case& c : cases) {
        // The single line is read as the heading row, so GetHeadings alone shows how it was split.
        auto s = open({f}, {.delimiter = c.key, .headings = true});
        EXPECT_EQ(texts(s->GetHeadings()), c.expected) << c.name;
    }
}

TEST_F(RsFilesTest, WithoutAQualifierDoubleQuotesAreText)
{
    const QString f = file("q.csv", "\"a,b\",c\r\n");
    // With no qualifier the comma between the quotes splits too, giving three values that keep
    // their quotes. With the qualifier the same line gives two values and the quotes are gone.
    auto s = open({f}, {.headings = false, .qualifier = std::nullopt});
    EXPECT_EQ(rest(*s), (QList<QStringList>{{"\"a", "b\"", "c"}}));
    auto quoted = open({f}, {.headings = false});
    EXPECT_EQ(rest(*quoted), (QList<QStringList>{{"a,b", "c"}}));
}

TEST_F(RsFilesTest, ARecordStillHeldKeepsItsValuesWhileTheNextOnesAreRead)
{
    // The records have 2, 1, 3 and 1 values, so a collection that is filled again would show any
    // value left over from a longer record.
    const QString f = file("r.csv", "a,b\r\nc\r\nd,e,f\r\ng\r\n");
    auto s = open({f}, {.headings = false});
    const rt::CollectionPtr first = s->GetRecord();
    rt::Collection* const firstAddress = first.get();
    // The collection is a temporary that is released at the end of the statement; only the copied
    // texts remain.
    const QStringList second = texts(s->GetRecord());
    const QStringList third = texts(s->GetRecord());  // the second one was let go: its collection is filled again
    EXPECT_EQ(texts(first), (QStringList{"a", "b"}));
    EXPECT_EQ(second, QStringList{"c"});
    EXPECT_EQ(third, (QStringList{"d", "e", "f"}));
    const rt::CollectionPtr fourth = s->GetRecord();
    // The first record is still held, so its collection must not be taken for another record.
    EXPECT_NE(fourth.get(), firstAddress);
    EXPECT_EQ(texts(fourth), QStringList{"g"});
    EXPECT_EQ(texts(first), (QStringList{"a", "b"}));
    EXPECT_EQ(s->GetRecord(), nullptr);
}

TEST_F(RsFilesTest, MarkedUtf8AndWindows1252FilesGiveTheSameValues)
{
    const QString text = QStringLiteral("Name,Town\r\nMüller,Köln\r\nØst,Café €\r\n");
    // The accented letters have the same single bytes in Latin-1 and Windows-1252; the euro sign
    // alone needs the replacement below. The text contains no question mark of its own that would
    // be changed with it.
    QByteArray cp1252 = text.toLatin1();
    cp1252.replace(QByteArray("\x3F"), QByteArray("\x80"));  // toLatin1 writes ? for the euro sign
    // Only the first file carries a mark. The other two have to be told apart by their bytes: ü is
    // C3 BC in UTF-8 but the single byte FC in Windows-1252.
    const QStringList files = {file("bom.csv", "\xEF\xBB\xBF" + text.toUtf8()), file("utf8.csv", text.toUtf8()),
                               file("ansi.csv", cp1252)};
    for (const QString& f : files) {
        auto s = open({f}, {.headings = true});
        EXPECT_EQ(texts(s->GetHeadings()), (QStringList{"Name", "Town"})) << f;
        EXPECT_EQ(rest(*s), (QList<QStringList>{{"Müller", "Köln"}, {"Øst", "Café €"}})) << f;
    }
}

TEST_F(RsFilesTest, OpenSourceRefusesWhatIsNotAListOfFiles)
{
    // One source takes all the refused calls in turn, so a failed OpenSource must leave it able to
    // take the next.
    auto s = RS_Files::create();
    OP_ExpressionsPtr none;
    dbtest::Raised r = raisedBy([&] { s->OpenSource(none); });
    EXPECT_EQ(r.number, 9801);
    EXPECT_EQ(r.description, "Call to OpenSource without parameters");

    OP_ExpressionsPtr notFiles = OP_Expressions::create();
    notFiles->Add(OP_Variable::create(QStringLiteral("Customer")));
    r = raisedBy([&] { s->OpenSource(notFiles); });
    EXPECT_EQ(r.number, 9802);
    EXPECT_EQ(r.description, "Parameter in call to OpenSource (Customer) is not a file");
    OP_ExpressionsPtr empty = OP_Expressions::create();
    // An expression with nothing in it is refused with the same number as one that holds no file.
    EXPECT_EQ(raisedBy([&] { s->OpenSource(empty); }).number, 9802);

    OP_ExpressionsPtr noFiles = sourceExpression({}, Options());
    r = raisedBy([&] { s->OpenSource(noFiles); });
    EXPECT_EQ(r.number, 18500);
    EXPECT_EQ(r.description, "No files specified");

    OP_ExpressionsPtr noDelimiter = sourceExpression({file("x.csv", "a")}, {.delimiter = std::nullopt, .headings = std::nullopt});
    // Files without a delimiter option are refused as well, with a number different from the cases
    // above.
    EXPECT_EQ(raisedBy([&] { s->OpenSource(noDelimiter); }).number, 5);
    // None of the calls opened anything, so there is no record to give.
    EXPECT_EQ(s->GetRecord(), nullptr);
}

TEST_F(RsFilesTest, OnlyExistingRegularFilesAreRead)
{
    const QString fifo = dir.filePath("files/pipe");
    // A pipe, a folder and a device do exist, but none is a regular file. They must be refused
    // before reading: opening a pipe without a writer would block, and /dev/zero never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& p : {dir.filePath("files/missing.csv"), dir.filePath("files"), fifo, QStringLiteral("/dev/zero")}) {
        const dbtest::Raised r = raisedBy([&] { open({p}); });
        EXPECT_EQ(r.number, 18701) << p;
        EXPECT_EQ(r.description, "File " + p + " not found");
    }
    // A missing later file stops the reading when it is reached.
    auto s = open({file("a.csv", "1\n2\n"), dir.filePath("files/gone.csv")}, {.headings = true});
    s->GetHeadings();
    EXPECT_EQ(texts(s->GetRecord()), QStringList{"2"});
    EXPECT_EQ(raisedBy([&] { s->GetRecord(); }).number, 18701);
}

TEST_F(RsFilesTest, AFileThatMayNotBeReadIsBeingUsedByAnotherProgram)
{
    const QString f = file("locked.csv", "a,b\r\n");
    // Takes away all permissions, so the file exists but cannot be opened by an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0), 0);
    // Root reads any file: the test drops to an ordinary user for the call, and the folders must let
    // that user reach the file.
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const QString& d : {dir.path(), dir.filePath("files")})
            ::chmod(QFile::encodeName(d).constData(), 0755);
        if (::seteuid(65534) != 0)
            GTEST_SKIP() << "cannot act as an ordinary user";
    }
    // The error is returned as a value, so the test goes on to the lines that restore the user.
    const dbtest::Raised r = raisedBy([&] { open({f}); });
    if (root) {
        // Root must be back before the test goes on, because the effective user applies to the
        // whole process and would affect later tests. Only the effective user was changed, which
        // is why the way back is allowed.
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(r.number, 18667);
    EXPECT_EQ(r.description, "File " + f + " is being used by another program or machine.");
}

TEST_F(RsFilesTest, AnUnclosedQualifierThatOutgrowsTheMemoryRaises7NamingTheFile)
{
    // The limit is shared by all parsing in the process, so it is saved here and restored before
    // the last checks.
    const qsizetype saved = Zant_Import::modGeneral::MaxValueLength();
    Zant_Import::modGeneral::SetMaxValueLength(10000);
    // The quote is never closed, so the value runs on over the line ends. Its 50000 characters
    // pass the limit of 10000 long before the end of the file.
    const QString f = file("open.csv", "a,b\r\n\"" + QByteArray(50000, 'x') + "\r\nc,d\r\n");
    auto s = open({f}, {.headings = true});
    EXPECT_EQ(texts(s->GetHeadings()), (QStringList{"a", "b"}));
    const dbtest::Raised r = raisedBy([&] { s->GetRecord(); });
    Zant_Import::modGeneral::SetMaxValueLength(saved);
    EXPECT_EQ(r.number, 7);
    EXPECT_EQ(r.description, "Out of memory reading file " + f);
}

TEST_F(RsFilesTest, TheLibraryRegistersItsSourcesAndTheDoNothingContract)
{
    RunRegistrationEntryOf("libZant_Import.so");
    auto& registry = rt::ComponentRegistry::instance();
    // The identifier is in lower case here and in mixed case further down; the registry finds the
    // class either way.
    auto files = std::dynamic_pointer_cast<QX_IRecordSource>(registry.create(QStringLiteral("zant_import.rs_files")));
    ASSERT_TRUE(files);
    OP_ExpressionsPtr expr = sourceExpression({file("r.csv", "x,y\n1,2\n")}, {.headings = true});
    files->OpenSource(expr);
    EXPECT_EQ(texts(files->GetHeadings()), (QStringList{"x", "y"}));
    EXPECT_EQ(texts(files->GetRecord()), (QStringList{"1", "2"}));
    EXPECT_EQ(files->GetRecord(), nullptr);

    auto contract = std::dynamic_pointer_cast<QX_IRecordSource>(registry.create(QStringLiteral("Zant_Import.QX_IRecordSource")));
    ASSERT_TRUE(contract);
    // The contract itself can be created as an object. It accepts the call without an error and
    // then gives neither headings nor records.
    contract->OpenSource(expr);
    EXPECT_EQ(contract->GetHeadings(), nullptr);
    EXPECT_EQ(contract->GetRecord(), nullptr);

    // Late-bound, as by member name.
    const rt::ObjectPtr byName = registry.create(QStringLiteral("Zant_Import.RS_Files"));
    // Empty braces leave the options at their defaults. The column is then numbered, and p comes
    // back as a record.
    rt::CallByName(byName, "OpenSource", rt::CallType::Method, {rt::Variant(sourceExpression({file("n.csv", "p\nq\n")}, {}))});
    EXPECT_EQ(texts(rt::CallByName(byName, "GetHeadings").as<rt::Collection>()), QStringList{"Column 1"});
    EXPECT_EQ(texts(rt::CallByName(byName, "GetRecord").as<rt::Collection>()), QStringList{"p"});
    EXPECT_EQ(texts(rt::CallByName(byName, "GetRecord").as<rt::Collection>()), QStringList{"q"});
    EXPECT_TRUE(rt::CallByName(byName, "GetRecord").isNothing());
}
