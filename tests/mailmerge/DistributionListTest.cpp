// The distribution list file: its bytes for a small table, the status while writing, the limit of the
// template set-up, and the opener's errors for a locked file and a missing folder.
#include "MailMergeFixture.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "doclayer/DocxFixture.h"
#include "mailmerge/FileSystemObject.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "mailmerge/UnicodeTextStream.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using CBkMailMerge::FileSystemObject;
using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

OP_ExpressionPtr listSpec(const QString& path)
{
    auto files = OP_Expressions::create();
    files->Add(OP_Constant::create(rt::Variant(path)));
    auto spec = OP_FileSpec::create();
    spec->Initialise(files);
    return spec;
}

class DistributionList : public ListFixture {
protected:
    // A table of its rows with the dictionary's captions: blanks and "#" in a caption, a quote in a value.
    void openPeople(const QStringList& rows)
    {
        // Each row is pasted into VALUES as SQL text, so a test can pass NULL or an expression
        // such as char(10) as well as a literal.
        QStringList statements{QStringLiteral("CREATE TABLE People (Id INTEGER PRIMARY KEY, FullName TEXT(50), Phone TEXT(20), Note TEXT(50))")};
        for (const QString& r : rows)
            statements << QStringLiteral("INSERT INTO People VALUES (") + r + QLatin1Char(')');
        openDatabase(statements, {{"Id", "Id", 4}, {"FullName", "Full Name", 10}, {"Phone", "Phone #", 10}, {"Note", "Note, \"short\"", 10}});
    }
    std::shared_ptr<DB_Object> table()
    {
        // ORDER BY Id fixes the order of the lines; without it the byte comparisons would rest on
        // whatever order the database returns.
        auto query = DB_Query::create();
        query->setSql(QStringLiteral("SELECT Id, FullName, Phone, Note FROM People ORDER BY Id"));
        auto fields = OP_Expressions::create();
        for (const char* n : {"Id", "FullName", "Phone", "Note"})
            fields->Add(OP_Lib::OP_FormVariable(QLatin1String(n)), QLatin1String(n));
        query->setFields(fields);
        return query;
    }
    QString listPath() const { return dir.filePath(QStringLiteral("CustomerList.txt")); }
};

}  // namespace

TEST_F(DistributionList, ASmallTableGivesTheFileByteForByte)
{
    openPeople({"1, 'Ann Lee', '555-1234', 'says \"hi\", twice'", "2, NULL, '**blank**', ' '", "3, 'Bob', '', 'x'"});
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    // A value with text is quoted and its inner quotes are doubled: says "hi", twice becomes "says
    // ""hi"", twice". NULL, an empty string, a single blank and the text **blank** come out as
    // nothing between the commas, not even quotes, so record 2 is "2",,, in the file.
    const QString expected = QStringLiteral(
        "\"Id\",\"Full Name\",\"Phone #\",\"Note, \"\"short\"\"\"\r\n"
        "\"1\",\"Ann Lee\",\"555-1234\",\"says \"\"hi\"\", twice\"\r\n"
        "\"2\",,,\r\n"
        "\"3\",\"Bob\",,\"x\"\r\n");
    EXPECT_EQ(fileBytes(listPath()), utf16File(expected));
    EXPECT_EQ(status->statuses, QStringList{"Outputting list"});
    // The merge field names of the captions.
    EXPECT_EQ(modMailMerge::MergeFieldName(QStringLiteral("Phone #")), QStringLiteral("Phone_M_"));
}

TEST_F(DistributionList, AnEmptyTableGivesOnlyTheHeader)
{
    openPeople({});
    // The header comes from the fields and not from a first record, so it is written even when the
    // query returns none.
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    EXPECT_EQ(fileBytes(listPath()), utf16File(QStringLiteral("\"Id\",\"Full Name\",\"Phone #\",\"Note, \"\"short\"\"\"\r\n")));
}

TEST_F(DistributionList, TheLimitOfTwoWritesThreeDataLines)
{
    QStringList rows;
    for (int i = 1; i <= 10; ++i)
        rows << QStringLiteral("%1, 'P%1', NULL, NULL").arg(i);
    openPeople(rows);
    // A limit of n lets n + 1 data lines through, as far as the table has them: 2 gives 3, 0 gives
    // 1, and 20 gives all 10. No value means no limit.
    const struct {
        std::optional<int> limit;
        int dataLines;
    } cases[] = {{2, 3}, {0, 1}, {std::nullopt, 10}, {20, 10}};
    for (const auto& c : cases) {
        // The passes share one path, so the drop from three data lines to one also shows that
        // earlier content is replaced.
        modMailMerge::WriteDistributionList(table(), listSpec(listPath()), c.limit);
        // The first two bytes are the byte order mark, so the text starts at offset 2 and has
        // (size - 2) / 2 UTF-16 units. The count of CR LF includes the header line.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(fileBytes(listPath()).constData() + 2),
                                                (fileBytes(listPath()).size() - 2) / 2);
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + c.dataLines) << c.limit.value_or(-1);
    }
}

TEST_F(DistributionList, StatusEveryThreeHundredRecords)
{
    QStringList statements{QStringLiteral("CREATE TABLE People (Id INTEGER PRIMARY KEY, FullName TEXT(50), Phone TEXT(20), Note TEXT(50))"),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 650) "
                                          "INSERT INTO People SELECT i, 'P' || i, NULL, NULL FROM n")};
    openDatabase(statements, {{"Id", "Id", 4}, {"FullName", "Full Name", 10}, {"Phone", "Phone #", 10}, {"Note", "Note", 10}});
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    // The counting messages come 300 records apart and name 299 and 599; the next would lie beyond
    // the 650 records. The check for a stop runs once per record, not just with a message.
    EXPECT_EQ(status->statuses, (QStringList{"Outputting list", "Exported 299 records", "Exported 599 records"}));
    EXPECT_EQ(status->checks, 650);
}

TEST_F(DistributionList, AStopWhileWritingKeepsTheLinesWritten)
{
    QStringList rows;
    for (int i = 1; i <= 400; ++i)
        rows << QStringLiteral("%1, 'P%1', NULL, NULL").arg(i);
    openPeople(rows);
    status->stopAtStatus = 2;  // at "Exported 299 records"
    EXPECT_EQ(dbtest::raisedBy([&] { modMailMerge::WriteDistributionList(table(), listSpec(listPath())); }).number, 18000);
    const QByteArray bytes = fileBytes(listPath());
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The stop raises 18000, yet the file stays, with the header and 298 data lines, one fewer
    // than the message names.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + 298);
}

TEST_F(DistributionList, AFileThatCannotBeCreatedEndsTheWriterSilently)
{
    openPeople({"1, 'Ann', NULL, NULL"});
    const QString path = dir.filePath(QStringLiteral("missing/CustomerList.txt"));
    // Number 0 means that nothing was raised, although OpenListFile called directly raises 17076
    // for a missing folder. "Outputting list" does not appear either, so a caller gets no sign of
    // the failure from the status.
    EXPECT_EQ(dbtest::raisedBy([&] { modMailMerge::WriteDistributionList(table(), listSpec(path)); }).number, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(status->statuses.isEmpty());
}

TEST_F(DistributionList, ANewListIsOnlyForItsOwnerAndNeverFollowsALink)
{
    openPeople({"1, 'Ann', NULL, NULL"});
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    ASSERT_TRUE(QFile::link(other, listPath()));
    FileSystemObject fso;
    // The division keeps the thousands, so any number from 17000 to 17999 passes. The bytes of the
    // linked file are the real test: opening it for output through the link would have emptied it.
    EXPECT_EQ(dbtest::raisedBy([&] { modMailMerge::OpenListFile(fso, listPath()); }).number / 1000, 17);
    EXPECT_EQ(fileBytes(other), QByteArray("keep"));
    // Removing the path deletes the link and not its target, so the writer then creates a new
    // file, whose group and other bits must be off.
    QFile::remove(listPath());
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    EXPECT_EQ(QFileInfo(listPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

namespace {

// A file-system object whose file is held open by another program.
class LockedFiles : public FileSystemObject {
public:
    CBkMailMerge::UnicodeTextStreamPtr CreateTextFile(const QString&) override
    {
        // Raising the error directly needs no real lock, and the /work folder used below need not
        // exist.
        rt::raise(70, QStringLiteral("FileSystemObject"), QStringLiteral("Permission denied"));
    }
};

}  // namespace

TEST_F(DistributionList, TheOpenerNamesTheLockedFileOrTheMissingFolder)
{
    LockedFiles locked;
    // The lambda is called at once, so the caught error can be kept in a constant. If nothing is
    // raised it returns number 0, which the checks below reject.
    const auto lockedError = [&] {
        try {
            modMailMerge::OpenListFile(locked, QStringLiteral("/work/CustomerList.txt"));
        } catch (const rt::RuntimeError& e) {
            return e;
        }
        return rt::RuntimeError(0, QString(), QString());
    }();
    // The opener adds the number raised by the file-system object to 17000, here 70, and puts its
    // own source and text in place of the original ones.
    EXPECT_EQ(lockedError.number(), 17070);
    EXPECT_EQ(lockedError.source(), QStringLiteral("Mail Merge"));
    EXPECT_EQ(lockedError.description(),
              QStringLiteral("We could not open file /work/CustomerList.txt for output.\r\n"
                             "The file is probably locked by another program, such as Word or Excel.\r\n"
                             "Please close down other programs that may have this file open and try again."));

    FileSystemObject real;
    const QString path = dir.filePath(QStringLiteral("nowhere/CustomerList.txt"));
    try {
        modMailMerge::OpenListFile(real, path);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 17076);
        EXPECT_EQ(e.source(), QStringLiteral("Mail Merge"));
        // The folder named in the text is the parent of the path asked for, so the user learns
        // which one to create.
        EXPECT_EQ(e.description(), QStringLiteral("We could not open file ") + path + QStringLiteral(" for output.\r\n") +
                                       QStringLiteral("This is because folder ") + dir.filePath(QStringLiteral("nowhere")) +
                                       QStringLiteral(" does not exist\r\nPlease create this folder and try again."));
    }

    // A folder in the file's place: another error, its own text on the second line.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("isdir")));
    // The number is 17000 + 75. The two texts above have three lines, the last with advice; this
    // one has two.
    const auto other = dbtest::raisedBy([&] { modMailMerge::OpenListFile(real, dir.filePath(QStringLiteral("isdir"))); });
    EXPECT_EQ(other.number, 17075);
    EXPECT_EQ(other.description.split(QStringLiteral("\r\n")).size(), 2);

    // Success: an open Unicode stream the printing run writes its lines into.
    const auto stream = modMailMerge::OpenListFile(real, dir.filePath(QStringLiteral("ok.txt")));
    stream->WriteLine(QStringLiteral("\"A\""));
    stream->Close();
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("ok.txt"))), utf16File(QStringLiteral("\"A\"\r\n")));
}

TEST(FileSystemObjectTest, ParentFolderOfAPath)
{
    FileSystemObject fso;
    // Both kinds of slash separate. The root keeps its slash, a bare name has an empty folder, and
    // a doubled slash leaves none at the end: /a//c.txt gives /a.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"/a/b/c.txt", "/a/b"}, {"/c.txt", "/"}, {"c.txt", ""}, {"C:\\x\\y.txt", "C:\\x"}, {"/a//c.txt", "/a"}};
    for (const auto& c : cases)
        EXPECT_EQ(fso.GetParentFolderName(QLatin1String(c.path)), QLatin1String(c.folder)) << c.path;
}

TEST_F(DistributionList, TwoLineAddressesStayOneRecordPerRecipient)
{
    // Addresses of two lines, as cards give them, are quoted values holding a line break.
    openPeople({"1, 'Ann Lee', '555', '12 High St' & char(13) & char(10) & 'Kendal'", "2, 'Bob', NULL, '3 Low Rd' & char(10) & 'Penrith'",
                "3, 'Cy \"C\" Dee', '7', 'x'"});
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    // The reader has to take a break inside quotes as part of the value. Counting physical lines
    // would give five records, since two of the three addresses hold a break.
    const office::DocxDataSource source = office::DocxDataSource::readListFile(listPath());
    ASSERT_EQ(source.recordCount(), 3);
    const QString note = QStringLiteral("Note, \"short\"");
    EXPECT_EQ(source.value(0, note).value_or("?"), "12 High St\r\nKendal");
    EXPECT_EQ(source.value(1, QStringLiteral("Full Name")).value_or("?"), "Bob");
    // The NULL phone comes back as present but empty; "?" would mean that the source has no such
    // value.
    EXPECT_EQ(source.value(1, QStringLiteral("Phone #")).value_or("?"), "");
    EXPECT_EQ(source.value(1, note).value_or("?"), "3 Low Rd\nPenrith");
    EXPECT_EQ(source.value(2, QStringLiteral("Full Name")).value_or("?"), "Cy \"C\" Dee");
}

TEST_F(DistributionList, ALetterMergesOverTheListFileByMergeFieldNames)
{
    openPeople({"1, 'Ann \"Nan\" Lee', '555', 'x'", "2, 'Bob', NULL, NULL"});
    modMailMerge::WriteDistributionList(table(), listSpec(listPath()));
    using namespace doclayer_test;
    DocxSpec spec;
    spec.mergeType = "formLetters";
    // The second field is written in lower case while the column is Phone_M_, so the match must
    // ignore case. Its \b switch puts "Tel " before the value only when there is one.
    spec.body = "<w:p>" + simpleField(" MERGEFIELD Full_Name ", "n") + "<w:r><w:t xml:space=\"preserve\"> / </w:t></w:r>" +
                simpleField(" MERGEFIELD phone_m_ \\b \"Tel \" ", "p") + "</w:p>";
    const auto letter = office::DocxDocument::openData(zipParts(docxParts(spec)), QStringLiteral("letter.docx"));
    // The function renames each caption on reading, because the letter's fields use merge field
    // names: Full Name becomes Full_Name.
    const auto source = std::make_shared<office::DocxDataSource>(
        office::DocxDataSource::readListFile(listPath(), [](const QString& caption) { return modMailMerge::MergeFieldName(caption); }));
    EXPECT_EQ(source->columns(), (QStringList{"Id", "Full_Name", "Phone_M_", "Note_\"short\""}));
    letter->setDataSource(source);
    // Paragraph marks are shown as | here. Ann's letter ends with one and a second stands between
    // the two letters. Bob's NULL phone leaves out "Tel " along with the number.
    EXPECT_EQ(letter->execute()->text().replace(QLatin1Char('\r'), QLatin1Char('|')), QStringLiteral("Ann \"Nan\" Lee / Tel 555||Bob / |"));
}
