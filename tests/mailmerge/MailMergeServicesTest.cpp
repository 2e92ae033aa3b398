// The library's small services: merge field names, document paths, the utility routines it shares
// (splitting, suffixes, ini sections, text files, the file copy with its status), the logged message
// box and the per-user place of the distribution list.
#include "MailMergeFixture.h"
#include "common/Proc.h"
#include "mailmerge/modGlobals.h"
#include "mailmerge/modMailMerge.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using CBkMailMerge::modGlobals;
using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Turns a collection into a plain list in the same order, so that a whole result can be compared
// at once and a failure prints both lists.
QStringList splitItems(const rt::CollectionPtr& c)
{
    QStringList items;
    for (const rt::Variant& v : *c)
        items << v.toString();
    return items;
}

// These tests use the temporary folders and the recorded status reports of the fixture; none of
// them opens its database. The services that need neither are tested without it.
class MailMergeServices : public ListFixture {};

}  // namespace

TEST(MergeFieldName, CaptionsBecomeNamesWordCanUse)
{
    // Outer blanks are trimmed, inner blanks become "_", "#" becomes "M_" and punctuation such as
    // . , ; ( ) / - is dropped. "Phone #" thus gives "Phone" + "_" + "M_".
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"Phone #", "Phone_M_"},
        {"  First Name  ", "First_Name"},
        {"Mr. Smith (Jr.)", "Mr_Smith_Jr"},
        {"Post/Zip-Code", "PostZipCode"},
        {"a,b;c", "abc"},
        {"#Ref", "M_Ref"},
        {"CamelCase", "CamelCase"},
        {"Café & Co", "Café_&_Co"},  // other characters stay
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modMailMerge::MergeFieldName(QString::fromUtf8(c.caption)), QString::fromUtf8(c.name)) << c.caption;
}

TEST(ProcSplit, QuotedSeparatorsStayInTheirItem)
{
    // Blanks around an item are trimmed, and a separator at the end leaves a last empty item, so
    // "a," gives two items and even an empty text gives one. In "a,\"b,c" the quote is never
    // closed: the second comma no longer cuts, and the opening quote stays in the item.
    const struct {
        const char* text;
        const char* separator;
        QStringList items;
    } cases[] = {
        {"a,\"b,c\",d", ",", {"a", "b,c", "d"}},
        {" a , b ", ",", {"a", "b"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {"a;b", ";,", {"a", "b"}},  // only the first character separates
        {"\"x\"", ",", {"x"}},
        {"a,\"b,c", ",", {"a", "\"b,c"}},  // an open quote runs to the end
        {"\"\",x", ",", {"\"\"", "x"}},    // only a text longer than two characters loses its quotes
    };
    // The library's form: its pieces unquoted as the framework's Unquote does.
    for (const auto& c : cases)
        EXPECT_EQ(splitItems(Proc::SplitToCollection(QString::fromUtf8(c.text), QLatin1String(c.separator), QStringLiteral("\""),
                                                     Proc::Flavour::Framework)),
                  c.items)
            << c.text;
    // Without a quote character a quoted separator still cuts.
    EXPECT_EQ(splitItems(Proc::SplitToCollection(QStringLiteral("a,\"b,c\""), QStringLiteral(","))),
              (QStringList{"a", "\"b", "c\""}));
}

TEST(ProcEnsureSuffix, AddsTheSuffixOnlyWhenMissing)
{
    // The ending is compared without regard to case, so "letter.DOC" is not given a second suffix.
    // An empty suffix changes nothing, and an empty text becomes the suffix alone.
    const struct {
        const char* text;
        const char* suffix;
        const char* result;
    } cases[] = {
        {"/docs/", "/", "/docs/"}, {"C:\\docs\\", "\\", "C:\\docs\\"}, {"/docs", "/", "/docs/"},
        {"letter.DOC", ".doc", "letter.DOC"}, {"letter", ".doc", "letter.doc"}, {"letter", "", "letter"},
        {"", ".doc", ".doc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Proc::EnsureSuffix(QLatin1String(c.text), QLatin1String(c.suffix)), QLatin1String(c.result)) << c.text;
}

TEST(ProcCollections, InsertFirstAndRecordToCollection)
{
    // The first insertion meets an empty collection, the second has to go in front of "b".
    auto c = rt::Collection::create();
    Proc::InsertFirst(*c, rt::Variant(QStringLiteral("b")));
    Proc::InsertFirst(*c, rt::Variant(QStringLiteral("a")));
    EXPECT_EQ(splitItems(c), (QStringList{"a", "b"}));

    // Names and values are paired by position. A null value still takes its place under its name,
    // so the count is 2, and the names are found without regard to case.
    const rt::CollectionPtr row =
        Proc::RecordToCollection({QStringLiteral("Name"), QStringLiteral("City")}, {rt::Variant(QStringLiteral("Ann")), rt::Variant::null()});
    EXPECT_EQ(row->Count(), 2);
    EXPECT_EQ(row->Item(rt::Variant(QStringLiteral("NAME"))).toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(row->Item(rt::Variant(QStringLiteral("city"))).isNull());
}

TEST_F(MailMergeServices, StartUpTakesTheNamedGlobalsElseTheLibraryFolder)
{
    // With neither global set, Main leaves the name empty and falls back to the folder of the
    // library.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppName"), nullptr);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("AppPath"), nullptr);
    modGlobals::Main();
    EXPECT_EQ(modGlobals::ApplicationName(), QString());
    EXPECT_EQ(modGlobals::ProgramFolder(), QCoreApplication::applicationDirPath());  // the library lies beside the tests
    publishGlobal("AppName", QStringLiteral("TBK"));
    publishGlobal("AppPath", QStringLiteral("/opt/tbk"));
    // EnsureMain runs Main only while the application name is missing. Once "TBK" is known, a
    // changed AppPath is not noticed, as the last check shows; to take a new path Main itself must
    // be called.
    modGlobals::EnsureMain();  // the name was missing: taken now
    EXPECT_EQ(modGlobals::ApplicationName(), QStringLiteral("TBK"));
    EXPECT_EQ(modGlobals::ProgramFolder(), QStringLiteral("/opt/tbk"));
    publishGlobal("AppPath", QStringLiteral("/elsewhere"));
    modGlobals::EnsureMain();  // known: not run again
    EXPECT_EQ(modGlobals::ProgramFolder(), QStringLiteral("/opt/tbk"));
}

TEST_F(MailMergeServices, IniValuesComeWholeFromTheSectionAsked)
{
    // Longer than 249 characters, so that a value cut at that length would be noticed.
    const QString longValue(300, QLatin1Char('x'));
    QFile f(program + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // TSID stands in both sections with different values, which shows which section was read. Long
    // stands only in the first.
    f.write(("[TBK]\r\nTSID=app\r\nLong=" + longValue.toLatin1() + "\r\n[Fax]\r\nTSID=fax\r\nSender Name=$AppPath/me\r\n"));
    f.close();
    // The file is found from these two values, as the name plus ".INI" in the program folder, so
    // both must be set before the first read.
    Proc::setApplicationName(QStringLiteral("TBK"));
    Proc::setProgramFolder(program);
    // No section, or one of blanks only, means the section named after the application. Section
    // and key are matched without regard to case, and $AppPath in a value is replaced by the
    // program folder.
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("TSID")), QStringLiteral("app"));
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("TSID"), QStringLiteral("  ")), QStringLiteral("app"));
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("tsid"), QStringLiteral("FAX")), QStringLiteral("fax"));
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("Sender Name"), QStringLiteral("Fax")), program + QStringLiteral("/me"));
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("Long")), longValue);  // whole, not cut at 249
    // A key missing from the section asked for gives an empty text; the value in the application's
    // section does not stand in for it. A missing section gives the same.
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("Long"), QStringLiteral("Fax")), QString());
    EXPECT_EQ(Proc::ReadIni(QStringLiteral("TSID"), QStringLiteral("Missing")), QString());
}

TEST_F(MailMergeServices, PathsResolveAgainstTheProgramFolderAndTheReferenceArea)
{
    // AppPath takes effect only when Main runs. FileRefArea is looked up at each call, so the
    // changes to it further down need no Main.
    publishGlobal("AppPath", QStringLiteral("/opt/tbk"));
    publishGlobal("FileRefArea", QStringLiteral("/srv/letters/"));
    modGlobals::Main();
    // Blank paths and "**BLANK**" mean no document. Backslashes become slashes before the path is
    // judged, so "\\\\server\\share\\a.docx" starts with a slash and counts as absolute. $AppPath
    // is replaced in either case of its letters, and everything relative goes under the area.
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"**BLANK**", ""},
        {"offer.docx", "/srv/letters/offer.docx"},
        {"sub\\offer.docx", "/srv/letters/sub/offer.docx"},
        {"/home/ann/offer.docx", "/home/ann/offer.docx"},
        {"\\\\server\\share\\a.docx", "//server/share/a.docx"},
        {"$AppPath/Templates/a.docx", "/opt/tbk/Templates/a.docx"},
        {"$APPPATH\\a.docx", "/opt/tbk/a.docx"},
        {"C:", "/srv/letters/C:"},  // a drive letter means nothing here: relative
        {"x", "/srv/letters/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modMailMerge::ResolvePath(QLatin1String(c.path)), QLatin1String(c.resolved)) << c.path;
    // File references given as absolute paths: the area is empty, and a relative name is the program
    // folder's, where the shipped Templates live.
    publishGlobal("FileRefArea", QString());
    EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("offer.docx")), QStringLiteral("/opt/tbk/offer.docx"));
    EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("Templates/Letter.docx")), QStringLiteral("/opt/tbk/Templates/Letter.docx"));
    // With an area, a name the area lacks and the program folder has is the program folder's.
    {
        // The local program hides the fixture's member of that name until the block ends. Both
        // folders are deleted there, which is why AppPath is set back and Main run again before
        // that.
        QTemporaryDir program, area;
        QDir().mkpath(program.path() + "/Templates");
        QDir().mkpath(area.path() + "/Templates");
        // Letter.docx exists only in the program folder, Both.docx in both places and Missing.docx
        // in neither.
        for (const QString& file : {program.path() + "/Templates/Letter.docx", program.path() + "/Templates/Both.docx",
                                    area.path() + "/Templates/Both.docx"}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        publishGlobal("AppPath", program.path());
        modGlobals::Main();
        publishGlobal("FileRefArea", area.path() + "/");
        // The area is tried first and the program folder only when the area lacks the file. A name
        // found in neither keeps the path in the area, so that is the place a later error would
        // show.
        EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("Templates/Letter.docx")), program.path() + "/Templates/Letter.docx");
        EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("Templates/Both.docx")), area.path() + "/Templates/Both.docx");
        EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("Templates/Missing.docx")), area.path() + "/Templates/Missing.docx");
        publishGlobal("AppPath", QStringLiteral("/opt/tbk"));
        modGlobals::Main();
    }
    // Without a database the area is not published: a relative path cannot be resolved.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("FileRefArea"), nullptr);
    // Only a relative path needs the area, so the absolute one below still resolves without it.
    EXPECT_EQ(dbtest::raisedBy([] { modMailMerge::ResolvePath(QStringLiteral("offer.docx")); }).number, 91);
    EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("/a/offer.docx")), QStringLiteral("/a/offer.docx"));
}

TEST_F(MailMergeServices, TextFilesAreWrittenAsUnicodeAndReadLineByLine)
{
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    // The file holds the two bytes of the mark, then each character low byte first. The line break
    // stays as given, and none is added at the end.
    Proc::WriteTextFile(path, QStringLiteral("Grüße\r\nline"));
    EXPECT_EQ(fileBytes(path), utf16File(QStringLiteral("Grüße\r\nline")));
    // Others may neither read nor write the file, and the group may not read it.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    Proc::WriteTextFile(path, QString());  // replaced
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE", 2));
    // A missing folder is an error of its own, 76, and is not created; a missing file on reading
    // raises 53.
    EXPECT_EQ(dbtest::raisedBy([&] { Proc::WriteTextFile(dir.filePath(QStringLiteral("none/x.txt")), QStringLiteral("x")); }).number, 76);

    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    // Every line read is ended with "\r\n", whatever ended it in the file: "one" gains an ending,
    // and "one\ntwo\n" gives two lines, not a third empty one. In the mixed case the first line is
    // valid UTF-8, while E9 and 80 in the second are read as "é" and "€". The literal is split
    // before its "e" because that letter would otherwise join the escape \x9F.
    const struct {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"", ""}, {"one", "one\r\n"}, {"one\ntwo\n", "one\r\ntwo\r\n"}, {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        // UTF-8 lines keep their characters where an older program's Windows-1252 byte stands among them.
        {"Gr\xC3\xBC\xC3\x9F" "e\r\nCaf\xE9 \x80", "Grüße\r\nCafé €\r\n"},
        {"\xEF\xBB\xBF", ""},  // a byte-order mark alone is an empty file
        // What the library's own WriteTextFile wrote reads back.
        {utf16File(QStringLiteral("Grüße\r\nline")), "Grüße\r\nline\r\n"},
    };
    for (const auto& c : cases) {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(modMailMerge::ReadTextFile(plain), QString::fromUtf8(c.text)) << c.bytes.toHex().constData();
    }
    EXPECT_EQ(dbtest::raisedBy([&] { modMailMerge::ReadTextFile(dir.filePath(QStringLiteral("missing.txt"))); }).number, 53);
}

TEST_F(MailMergeServices, CopyReportsEachFullBlockAndNothingForSmallFiles)
{
    // The reports come at steps of 10000 bytes: 10000 of 25000 is 40%, 20000 is 80%, and the last
    // 5000 bytes bring 100%. Of 20500 bytes, 10000 are 48.8% and 20000 are 97.6%, rounded to 49
    // and 98; the remaining 500 are copied without a report, as is a file of 999.
    const struct {
        int size;
        QStringList statuses;
    } cases[] = {
        {0, {}},
        {999, {}},
        {25000, {"Copied 40% of SRC", "Copied 80% of SRC", "Copied 100% of SRC"}},
        {20500, {"Copied 49% of SRC", "Copied 98% of SRC"}},  // the last block of 500 bytes ends the copy
    };
    for (const auto& c : cases) {
        const QString source = dir.filePath(QStringLiteral("src.bin"));
        const QString target = dir.filePath(QStringLiteral("out/target.bin"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        QByteArray bytes(c.size, '\0');
        // The pattern repeats every 256 bytes, which does not divide 10000: the second block
        // starts with 112 where the first starts with 0. A block repeated or put in the wrong
        // place therefore changes the content.
        for (int i = 0; i < c.size; ++i)
            bytes[i] = char(i * 7);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        status->statuses.clear();
        status->checks = 0;
        modMailMerge::CopyFileWithProgress(source, target);
        // The target stays from one case to the next, so the 20500 bytes must fully replace the
        // 25000 before them, with no old end left over.
        EXPECT_EQ(fileBytes(target), bytes) << c.size;
        QStringList expected;
        // SRC stands for the full path of the source, which is known only once the temporary
        // folder exists.
        for (const QString& s : c.statuses)
            expected << QString(s).replace(QStringLiteral("SRC"), source);
        EXPECT_EQ(status->statuses, expected) << c.size;
        // Events are checked once for each report.
        EXPECT_EQ(status->checks, expected.size()) << c.size;
    }
}

TEST_F(MailMergeServices, AStoppedCopyKeepsTheOldTarget)
{
    const QString source = dir.filePath(QStringLiteral("big.bin"));
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // At 10000 bytes a step the second report comes at 20000 of 30000, so the stop falls in the
    // middle of the copy.
    f.write(QByteArray(30000, 'a'));
    f.close();
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("old");
    t.close();
    status->stopAtStatus = 2;
    EXPECT_EQ(dbtest::raisedBy([&] { modMailMerge::CopyFileWithProgress(source, target); }).number, 18000);
    EXPECT_EQ(fileBytes(target), QByteArray("old"));
    // Hidden files are listed too, so a half-written file left behind under a name that begins
    // with the target's would be found.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("target.bin*")}, QDir::Files | QDir::Hidden), QStringList{"target.bin"});
}

namespace {

// Raises an error instead of showing a box, as when there is no display. ShowMessage has to catch
// it and answer 0, which is none of the button values.
class FailingMessageBox : public rt::IMessageBox {
public:
    int show(const QString&, int, const QString&) override { rt::raise(5, QStringLiteral("MsgBox"), QStringLiteral("no display")); }
};

}  // namespace

TEST_F(MailMergeServices, MessagesAreLoggedWithTheReplyAndZeroWhenNoBoxShows)
{
    // The box of the fixture takes its reply from this queue, so it must be filled before the
    // message is shown.
    host.messageBox->answers.enqueue(rt::vbNo);
    // %s1 and %s2 are replaced by the first and second argument; the prompt and the log both carry
    // the finished text.
    EXPECT_EQ(modGlobals::ShowMessage(QStringLiteral("Send %s1 letters to %s2?"), rt::vbYesNo,
                                      {rt::Variant(3), rt::Variant(QStringLiteral("Ann"))}),
              rt::vbNo);
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Send 3 letters to Ann?"});
    EXPECT_EQ(status->statuses, QStringList{" [no cancel]"});  // the status is cleared first

    auto failing = std::make_shared<FailingMessageBox>();
    rt::HostServices::setMessageBox(failing);
    EXPECT_EQ(modGlobals::ShowMessage(QStringLiteral("Printer ready?"), rt::vbOKCancel), 0);
    // The box is shared by the whole process, so the fixture's own is put back as soon as the
    // failing one has been used.
    rt::HostServices::setMessageBox(host.messageBox);
    const QStringList log = logLines();
    ASSERT_GE(log.size(), 2);
    // The log gives the reply as a number, and vbNo is 7. The failed box is logged as well, with
    // 0.
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("Prompted: Send 3 letters to Ann?, user's reply: 7"));
    EXPECT_EQ(log.last(), QStringLiteral("Prompted: Printer ready?, user's reply: 0"));
}

TEST_F(MailMergeServices, TheListFileIsThisUsersOwn)
{
    const QString path = modMailMerge::ListFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("CustomerList.txt"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), workFolder());
    EXPECT_FALSE(path.startsWith(program));
    // The folder itself must belong to the current user and be closed to everyone else; the mask
    // keeps the permission bits and drops those for the file type.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(workFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // A planted link in the shared temporary area is not followed: no list is written there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shared")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    // This is the name the user's folder takes under the temporary area, the prefix followed by
    // the user's number. The link puts another folder in its place.
    const QString planted = dir.filePath(QStringLiteral("shared/orvo-")) + QString::number(::geteuid());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), planted));
    // The area is looked up at each call, so the next ListFilePath already meets the link.
    qputenv("TEMP", QFile::encodeName(dir.filePath(QStringLiteral("shared"))));
    try {
        modMailMerge::ListFilePath();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        // The link is reported as a folder that does not exist, with the full path in the message,
        // rather than being used or replaced.
        EXPECT_EQ(e.number(), 17076);
        EXPECT_EQ(e.source(), QStringLiteral("Mail Merge"));
        EXPECT_EQ(e.description(), QStringLiteral("We could not open file ") + planted + QStringLiteral("/CustomerList.txt for output.\r\n") +
                                       QStringLiteral("This is because folder ") + planted +
                                       QStringLiteral(" does not exist\r\nPlease create this folder and try again."));
    }
    // Nothing was written through the link either.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

TEST_F(MailMergeServices, AReferenceStaysInsideItsFolder)
{
    // The folder holds a real file in sub and a link to a file that lies outside it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("refs/sub")));
    const QString refs = dir.filePath(QStringLiteral("refs"));
    QFile(refs + QStringLiteral("/sub/a.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("outside.txt"))).open(QIODevice::WriteOnly);
    QFile::link(dir.filePath(QStringLiteral("outside.txt")), refs + QStringLiteral("/link.txt"));
    // Resolves links and ".." to the real place before the comparison. For a file that does not
    // exist it returns an empty text, the case checked last, which must count as outside.
    auto canonical = [](const QString& p) { return QFileInfo(p).canonicalFilePath(); };
    EXPECT_TRUE(Proc::IsInsideFolder(canonical(refs + QStringLiteral("/sub/a.txt")), refs));
    // A slash at the end of the folder makes no difference.
    EXPECT_TRUE(Proc::IsInsideFolder(canonical(refs + QStringLiteral("/sub/../sub/a.txt")), refs + QStringLiteral("/")));
    EXPECT_FALSE(Proc::IsInsideFolder(canonical(refs + QStringLiteral("/../outside.txt")), refs));
    // The link lies in the folder by name, but its target does not, and the target decides.
    EXPECT_FALSE(Proc::IsInsideFolder(canonical(refs + QStringLiteral("/link.txt")), refs));
    // "refs/su" is the beginning of the text "refs/sub/a.txt" but not a folder above it: whole
    // folder names have to match.
    EXPECT_FALSE(Proc::IsInsideFolder(canonical(refs + QStringLiteral("/sub/a.txt")), refs + QStringLiteral("/su")));
    EXPECT_FALSE(Proc::IsInsideFolder(QString(), refs));
}
