// The senders' shared steps: working copies and their removal, pictures as "cid:" references,
// merge fields filled per row (escaped in HTML bodies), recipient text and attachments.
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/modMailMerge.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using CBkMailMerge::MessageBody;
using CBkMailMerge::modMailMerge;

namespace {

// Exercises the static MessageBody helpers and modMailMerge::RemoveWorkCopy directly, with no
// database and no message sent. Tests that need a row build it in memory with messageRow; those
// that need files put one-byte files under a QTemporaryDir with touchMessageFile, and the
// directory is deleted when the test ends. Results are compared as whole strings, so escaping,
// separators and markers left unfilled are checked together. The last test depends on its order:
// make the run folder, fill it, remove one working copy, then remove the folder.
void touchMessageFile(const QString& path)
{
    // QFile::open does not create directories, so the parents must be made first; without this a
    // path such as "Offer_Spring_files/image001.gif" could not be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

// A row of members; a caption of nullptr gives a computed column (no dictionary field).
QX_DataMembersPtr messageRow(const std::vector<std::tuple<const char*, const char*, rt::Variant>>& members)
{
    auto row = QX_DataMembers::create();
    for (const auto& [name, caption, value] : members) {
        auto member = QX_DataMember::create();
        member->setName(QString::fromUtf8(name));
        // The field stays unset for a computed column, and SubstituteFields then leaves a marker
        // of that name as it stands.
        if (caption) {
            auto field = QX_Field::create();
            field->setCaption(QString::fromUtf8(caption));
            member->setField(field);
        }
        member->setValue(value);
        // The key is the member's name, not its caption: "Sale_Date" where the caption is "Sale
        // Date".
        row->Add(member, member->Name());
    }
    return row;
}

// The marker brackets « and » are given by code point, so the tests do not depend on the encoding
// of this source.
const QString kOpen = QString(QChar(0x00AB));
const QString kClose = QString(QChar(0x00BB));

}  // namespace

TEST(MessageBody, WorkingCopyNamesFollowTheLettersMergeFieldName)
{
    // The document's folder and extension are dropped, the space becomes an underscore and the
    // wanted extension is added to the target folder. The second check shows that a bare name
    // works too, and that ".docx" is replaced whole.
    EXPECT_EQ(MessageBody::WorkCopyPath(QStringLiteral("/t"), QStringLiteral("/x/Offer Spring.doc"), QStringLiteral(".htm")),
              QStringLiteral("/t/Offer_Spring.htm"));
    EXPECT_EQ(MessageBody::WorkCopyPath(QStringLiteral("/t"), QStringLiteral("Offer Spring.docx"), QStringLiteral(".doc")),
              QStringLiteral("/t/Offer_Spring.doc"));
}

TEST(MessageBody, PicturesBecomeCidReferencesOnceListed)
{
    QTemporaryDir dir;
    touchMessageFile(dir.filePath("Offer_Spring_files/image001.gif"));
    // This file has to exist: its reference must stay unchanged because of the excluded extension,
    // not because the picture is missing.
    touchMessageFile(dir.filePath("Offer_Spring_files/image002.wmz"));
    // The first case has "./" before the folder, which must vanish from both the reference and the
    // list. In the second the same picture occurs twice: both references change, but it is listed
    // once. References that are not converted keep their text exactly and list nothing.
    struct Case {
        int version;
        QString body;
        QString expected;
        QStringList pictures;
    } cases[] = {
        {9, "<img src=\"./Offer_Spring_files/image001.gif\">", "<img src=\"cid:image001.gif\">", {"Offer_Spring_files/image001.gif"}},
        {11, "<img src=\"Offer_Spring_files/image001.gif\"><img src=\"Offer_Spring_files/image001.gif\">",
         "<img src=\"cid:image001.gif\"><img src=\"cid:image001.gif\">", {"Offer_Spring_files/image001.gif"}},
        {11, "<img src=\"Offer_Spring_files/missing.gif\"><img src=\"Offer_Spring_files/image002.wmz\">",
         "<img src=\"Offer_Spring_files/missing.gif\"><img src=\"Offer_Spring_files/image002.wmz\">", {}},
        {11, "<img src=\"Offer_Spring_files/../../etc/passwd\">", "<img src=\"Offer_Spring_files/../../etc/passwd\">", {}},
        {11, "no pictures", "no pictures", {}},
    };
    // The key is found without regard to case (the letter's name in other letters than its folder's).
    QStringList found;
    EXPECT_EQ(MessageBody::EmbedPictures(QStringLiteral("<img src=\"Offer_Spring_files/image001.gif\">"), QStringLiteral("OFFER SPRING.doc"),
                                         11, {}, dir.path(), found),
              QStringLiteral("<img src=\"cid:image001.gif\">"));
    // The listed path keeps the folder's spelling from the body, not that of the document name, so
    // it still leads to the file where file names are case-sensitive.
    EXPECT_EQ(found, QStringList{QStringLiteral("Offer_Spring_files/image001.gif")});
    for (const Case& c : cases) {
        // A fresh list for each case, so that pictures found in one cannot count in the next.
        QStringList pictures;
        // The excluded extension is given as "WMZ" while the file ends in ".wmz", so the match
        // must ignore case.
        EXPECT_EQ(MessageBody::EmbedPictures(c.body, QStringLiteral("Offer Spring.doc"), c.version, {QStringLiteral("WMZ")},
                                             dir.path(), pictures),
                  c.expected);
        EXPECT_EQ(pictures, c.pictures) << qPrintable(c.body);
    }
}

TEST(MessageBody, MergeFieldsFilledFromTheRow)
{
    const auto row = messageRow({{"Phone", "Phone #", rt::Variant(QStringLiteral("555"))},
                                 {"Company", "Company", rt::Variant(QStringLiteral("Smith & <Sons>"))},
                                 {"Town", "Town", rt::Variant::null()},
                                 {"Computed", nullptr, rt::Variant(QStringLiteral("zzz"))}});
    // "phone_m_" answers to the caption "Phone #" in its merge-field form, not to the member name
    // "Phone", and in any case of letters. Both the bracket characters and the &laquo; entities
    // delimit a marker.
    const QString body = kOpen + "phone_m_" + kClose + "|&laquo;Phone_M_&raquo;|" + kOpen + "Company" + kClose + "|" + kOpen + "Town" +
                         kClose + "|" + kOpen + "Computed" + kClose;
    // The null Town gives empty text, hence the two bars together, while Computed has no field and
    // keeps its marker, brackets included.
    EXPECT_EQ(MessageBody::SubstituteFields(body, *row, true),
              QStringLiteral("555|555|Smith &amp; &lt;Sons&gt;||") + kOpen + "Computed" + kClose);
    EXPECT_EQ(MessageBody::SubstituteFields(body, *row, false), QStringLiteral("555|555|Smith & <Sons>||") + kOpen + "Computed" + kClose);
    // A value holding a marker is not filled again.
    const auto tricky = messageRow({{"A", "A", rt::Variant(kOpen + "B" + kClose)}, {"B", "B", rt::Variant(QStringLiteral("b"))}});
    // The expected text is what B holds: A yields «B», that marker is filled in its turn, and the
    // result is "b".
    EXPECT_EQ(MessageBody::SubstituteFields(kOpen + "A" + kClose, *tricky, false), QStringLiteral("b"));
}

TEST(MessageBody, EachMarkerIsShapedByItsOwnSwitchesAsInAMergedLetter)
{
    // The date is a day count from 30 December 1899, so 43592 is 7 May 2019, the day expected
    // below.
    const auto row = messageRow({{"City", "City", rt::Variant(QStringLiteral("Thornwick"))},
                                 {"Region", "Region", rt::Variant(QStringLiteral("Highwold"))},
                                 {"Sale_Date", "Sale Date", rt::Variant::date(43592)},
                                 {"Amount", "Amount", rt::Variant(1234.5)},
                                 {"Company", "Company", rt::Variant(QStringLiteral("Smith & Sons"))}});
    // The switches belong inside the brackets, after the name, since they are part of the marker.
    const auto region = [](const QString& name, const QString& switches) { return kOpen + name + switches + kClose; };
    // The text body as the letter's text save writes it.
    const QString text = region("City", "") + region("Region", " \\b \", \"") + "|" + region("Sale_Date", " \\@ \"d MMMM yyyy\"") + "|" +
                         region("Amount", " \\# \"#,##0.00\"") + "|" + region("Company", " \\* Upper \\f \" Ltd\"") + "|" +
                         region("Region", "");
    EXPECT_EQ(MessageBody::SubstituteFields(text, *row, false),
              QStringLiteral("Thornwick, Highwold|7 May 2019|1,234.50|SMITH & SONS Ltd|Highwold"));
    // The HTML save escapes the quotes of the switches; both marker forms are filled, and what is put
    // in is escaped, the switch's own text included.
    const QString html = region("City", "") + "&laquo;Region \\b &quot;, &quot;&raquo;|" + region("Company", " \\b &quot;&lt;b&gt;&quot;");
    EXPECT_EQ(MessageBody::SubstituteFields(html, *row, true), QStringLiteral("Thornwick, Highwold|&lt;b&gt;Smith &amp; Sons"));
    // An empty value takes no text before or after it.
    const auto noRegion = messageRow({{"City", "City", rt::Variant(QStringLiteral("Thornwick"))}, {"Region", "Region", rt::Variant::null()}});
    // With Region null, its ", " goes as well, so no stray comma follows "Thornwick".
    EXPECT_EQ(MessageBody::SubstituteFields(region("City", "") + region("Region", " \\b \", \""), *noRegion, false), QStringLiteral("Thornwick"));
}

TEST(MessageBody, RecipientTextAndAttachments)
{
    // The address is put in angle brackets directly after the name, with no space between; without
    // a name the brackets remain.
    EXPECT_EQ(MessageBody::RecipientText(*messageRow({{"email", "E-mail", rt::Variant(QStringLiteral("a@b.c"))},
                                                      {"Contact_Name", "Contact", rt::Variant(QStringLiteral("Ann Lee"))}})),
              QStringLiteral("Ann Lee<a@b.c>"));
    EXPECT_EQ(MessageBody::RecipientText(*messageRow({{"email", "E-mail", rt::Variant(QStringLiteral("a@b.c"))},
                                                      {"Contact_Name", "Contact", rt::Variant::null()}})),
              QStringLiteral("<a@b.c>"));
    // The members are added as c2, c1, c3 to show that the result follows the number in the name
    // and not the row's order. The empty third one is left out of the list.
    const auto row = messageRow({{"Attachment_c2", nullptr, rt::Variant(QStringLiteral("/abs/two.pdf"))},
                                 {"Attachment_c1", nullptr, rt::Variant(QStringLiteral("/abs/one.pdf"))},
                                 {"Attachment_c3", nullptr, rt::Variant(QStringLiteral(""))}});
    EXPECT_EQ(MessageBody::Attachments(*row), (QStringList{"/abs/one.pdf", "/abs/two.pdf"}));
}

TEST(MessageBody, RemoveWorkCopyDeletesItsFilesOnlyInsideItsFolder)
{
    QTemporaryDir outside;
    // This file lies beside the run folder, not in it, and must survive every removal below.
    touchMessageFile(outside.filePath("keep/precious.txt"));
    const QString run = MessageBody::MakeRunFolder(outside.filePath("work"));
    // The test has to stop on an empty path, because the names built from it below would then
    // start at the file system's root.
    ASSERT_FALSE(run.isEmpty());
    // Masking leaves just the two read bits, and both must be clear: neither the group nor others
    // may read the folder.
    EXPECT_EQ(QFileInfo(run).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QString copy = run + QStringLiteral("/Offer_Spring.htm");
    // The first four belong to the working copy: its two HTML spellings, its text save and its
    // picture folder. "other.htm" has a different base name and must stay.
    for (const char* f : {"Offer_Spring.htm", "Offer_Spring.html", "Offer_Spring.htm.txt", "Offer_Spring_files/image001.gif", "other.htm"})
        touchMessageFile(run + QLatin1Char('/') + QString::fromUtf8(f));
    // Removing the picture folder must delete this link itself and not the file it points to.
    QFile::link(outside.filePath("keep/precious.txt"), run + QStringLiteral("/Offer_Spring_files/link.txt"));
    modMailMerge::RemoveWorkCopy(copy);
    // QDir::System makes the listing include links whose target is gone, so a leftover of that
    // kind would show up here too.
    EXPECT_EQ(QDir(run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("other.htm")});
    EXPECT_TRUE(QFile::exists(outside.filePath("keep/precious.txt")));

    // A picture folder that is a link to another folder: the link goes, the folder stays whole.
    QFile::link(outside.filePath("keep"), run + QStringLiteral("/Offer_Spring_files"));
    // The first removal freed the folder's name for the link and took the .htm file, so this call
    // also runs with the working copy itself already gone.
    modMailMerge::RemoveWorkCopy(copy);
    EXPECT_TRUE(QFile::exists(outside.filePath("keep/precious.txt")));
    // isSymLink looks at the link itself, whereas an existence check would follow it to the
    // folder.
    EXPECT_FALSE(QFileInfo(run + QStringLiteral("/Offer_Spring_files")).isSymLink());
    modMailMerge::RemoveWorkCopy(QString());  // never fails

    // "other.htm" is still inside, so the run folder has to be removed with its contents.
    MessageBody::RemoveRunFolder(run);
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_TRUE(QFile::exists(outside.filePath("keep/precious.txt")));
}
