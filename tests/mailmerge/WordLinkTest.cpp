// The link over the document layer: its version and log lines, opening documents (a missing one
// leaves no document and raises nothing), templates refused with 15121, and a letter with a
// picture saved as HTML and text into a run's working copy, filled per row.
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "doclayer/DocxFixture.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/WordLink.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using CBkMailMerge::MessageBody;
using CBkMailMerge::WordLink;
using namespace doclayer_test;

namespace {

class WordLinkTest : public ::testing::Test {
protected:
    // The library keeps its own copy of the utility module: its log is the file it publishes in
    // LogFileXX. The lines written during a test are those after the size it had at the start.
    void SetUp() override
    {
        // The variable is set only when it is empty and outlives the fixture, so a later test in
        // the same process finds the path an earlier one chose. The log can therefore lie outside
        // this test's own folder.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(dir.filePath("run.log")));
        // A log that does not exist yet has size 0, so everything written to it later counts as
        // this test's.
        logStart = QFileInfo(qEnvironmentVariable("LogFileXX")).size();
    }
    QString log() const
    {
        QFile f(qEnvironmentVariable("LogFileXX"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // The offset is in bytes, so the seek has to come before the UTF-8 decoding.
        f.seek(logStart);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    qint64 logStart = 0;
};

// Reads without text mode, so the carriage returns that the expectations look for stay as they
// are. A file that does not open gives an empty string, which then fails the caller's comparison.
QString readLinkFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST_F(WordLinkTest, StartsAsVersion11AndClosesItsDocumentAtTheEnd)
{
    DocxSpec spec;
    spec.body = para("Hello");
    zipParts(docxParts(spec), dir.filePath("Offer Spring.docx"));
    {
        // The inner scope ends the link before the log is read; the closing line is looked for
        // only after that.
        WordLink link;
        link.StartWord();
        EXPECT_EQ(link.WordVersion, 11);
        EXPECT_TRUE(link.DoQuit);
        EXPECT_TRUE(link.Wd);
        // The missing file goes first, so the next open also shows that the link still works after
        // a failed one.
        link.OpenDocument(dir.filePath("missing.docx"));
        EXPECT_FALSE(link.ad);
        link.OpenDocument(dir.filePath("Offer Spring.docx"));
        // An assertion, because the next line dereferences the document.
        ASSERT_TRUE(link.ad);
        EXPECT_EQ(link.ad->name(), QStringLiteral("Offer Spring.docx"));
        // Checks only that the error is raised and its type. The second call below reads its
        // number and text; had that call raised nothing, its catch block would be skipped
        // silently.
        EXPECT_THROW(link.OpenTemplate(dir.filePath("old.doc")), rt::RuntimeError);
        try {
            link.OpenTemplate(dir.filePath("old.doc"));
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 15121);
            EXPECT_EQ(e.description(), QStringLiteral("Microsoft Word cannot open template file ") + dir.filePath("old.doc"));
        }
    }
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("Started new instance of Word v11"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Closing instance of Word")));
}

TEST_F(WordLinkTest, ALetterWithAPictureBecomesHtmlAndTextBodiesFilledPerRow)
{
    DocxSpec spec;
    // The length is explicit: 8 signature bytes and the 6 of "-fake-" make 14.
    spec.media["image1.png"] = std::string("\x89PNG\r\n\x1a\n-fake-", 14);
    const std::string picture = "<w:r><w:drawing><a:blip r:embed=\"rIdP1\"/></w:drawing></w:r>";
    // Three paragraphs: picture, greeting with field, picture. Both pictures refer to the same
    // media part, and xml:space keeps the blank after "Dear".
    spec.body = "<w:p>" + picture + "</w:p><w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" +
                simpleField(" MERGEFIELD Name ", "x") + "</w:p><w:p>" + picture + "</w:p>";
    zipParts(docxParts(spec), dir.filePath("Offer Spring.docx"));
    WordLink link;
    link.StartWord();
    link.OpenDocument(dir.filePath("Offer Spring.docx"));
    ASSERT_TRUE(link.ad);

    const QString run = MessageBody::MakeRunFolder(dir.filePath("work"));
    // The blank in the document's name becomes an underscore and the extension is replaced: "Offer
    // Spring.docx" gives "Offer_Spring.htm".
    const QString copy = MessageBody::WorkCopyPath(run, link.ad->name(), QStringLiteral(".htm"));
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/Offer_Spring.htm")));
    CBkMailMerge::modMailMerge::RemoveWorkCopy(copy);
    link.ad->saveAsHtml(copy);
    // The text copy takes the HTML copy's full name plus ".txt", here Offer_Spring.htm.txt, and so
    // lies beside it in the run folder.
    link.ad->saveAsText(copy + QStringLiteral(".txt"));
    QStringList pictures;
    // Turns the picture links into cid: references and lists the files to attach in pictures,
    // relative to the run folder. Two links to one image give two references but a single entry.
    const QString html = MessageBody::EmbedPictures(readLinkFile(copy), link.ad->name(), link.WordVersion, {}, run, pictures);
    EXPECT_EQ(pictures, QStringList{QStringLiteral("Offer_Spring_files/image001.png")});
    EXPECT_EQ(html.count(QStringLiteral("cid:image001.png")), 2);

    auto row = QX_DataMembers::create();
    auto member = QX_DataMember::create();
    member->setName(QStringLiteral("Name"));
    auto field = QX_Field::create();
    field->setCaption(QStringLiteral("Name"));
    member->setField(field);
    // The value holds an ampersand and tags so that the HTML and the text substitution must give
    // different results.
    member->setValue(rt::Variant(QStringLiteral("Tom & <b>Jerry</b>")));
    row->Add(member, member->Name());
    // With true the value is escaped for HTML: & becomes &amp; and <b> becomes &lt;b&gt;. With
    // false, below, it goes in unchanged.
    EXPECT_TRUE(MessageBody::SubstituteFields(html, *row, true).contains(QStringLiteral("Dear Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;</p>")));
    // A paragraph ends in one carriage return and a picture adds no characters: an empty first
    // paragraph, the greeting, then an empty last one.
    EXPECT_EQ(MessageBody::SubstituteFields(link.ad->text(), *row, false), QStringLiteral("\rDear Tom & <b>Jerry</b>\r\r"));
    EXPECT_TRUE(MessageBody::SubstituteFields(readLinkFile(copy + QStringLiteral(".txt")), *row, false).contains(QStringLiteral("Dear Tom & <b>Jerry</b>\r")));

    CBkMailMerge::modMailMerge::RemoveWorkCopy(copy);
    // Removing the work copy by its HTML path must also take the .txt file and the picture folder,
    // leaving the run folder empty.
    EXPECT_TRUE(QDir(run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    MessageBody::RemoveRunFolder(run);
}

TEST_F(WordLinkTest, TheBodyStepsSaveDetachReadAndClose)
{
    DocxSpec spec;
    spec.mergeType = "formLetters";
    spec.media["image1.png"] = std::string("\x89PNG\r\n\x1a\n-fake-", 14);
    spec.body = "<w:p><w:r><w:drawing><a:blip r:embed=\"rIdP1\"/></w:drawing></w:r></w:p><w:p>" + simpleField(" MERGEFIELD Name ", "x") + "</w:p>";
    zipParts(docxParts(spec), dir.filePath("Offer Spring.docx"));
    WordLink link;
    link.StartWord();
    link.OpenDocument(dir.filePath("Offer Spring.docx"));
    ASSERT_TRUE(link.ad);
    // Without an argument the folder is made under the user's work folder, which the temporary
    // directory does not clean up, so the test removes it itself at the end.
    const QString run = MessageBody::MakeRunFolder();
    ASSERT_FALSE(run.isEmpty());
    EXPECT_TRUE(run.startsWith(Proc::UserWorkFolder()));
    const QString copy = MessageBody::WorkCopyPath(run, link.ad->name(), QStringLiteral(".htm"));
    const auto bodies = MessageBody::ExtractBodies(link, copy);
    // Extraction closes the document, yet the saved files stay on disk for the checks below.
    EXPECT_FALSE(link.ad);
    // The link is still the relative file path here; cid: references come from the separate
    // embedding step.
    EXPECT_TRUE(bodies.html.contains(QStringLiteral("<img src=\"Offer_Spring_files/image001.png\">")));
    // An unfilled field appears as its name between guillemets, not as the result "x" stored in
    // the document.
    EXPECT_TRUE(bodies.html.contains(QChar(0x00AB) + QStringLiteral("Name") + QChar(0x00BB)));
    EXPECT_EQ(bodies.text, QStringLiteral("\r") + QChar(0x00AB) + QStringLiteral("Name") + QChar(0x00BB) + QStringLiteral("\r"));
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral(".txt")));
    EXPECT_TRUE(QFile::exists(run + QStringLiteral("/Offer_Spring_files/image001.png")));
    EXPECT_TRUE(MessageBody::ExtractBodies(link, copy).html.isEmpty());  // no document: nothing
    // The folder still holds the text copy and the picture here, so the removal has to take its
    // contents too.
    MessageBody::RemoveRunFolder(run);
    EXPECT_FALSE(QFileInfo::exists(run));
}
