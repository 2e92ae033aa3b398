// The mail store's own reader of vCard files (2.1 to 4.0), the contact properties it answers by name,
// and the folder tree of the store (child directories, the Maildir parts left out, Maildir++ names,
// a contacts file beyond the cap named and the files beside it read).
#include "platform/office/MailContact.h"
#include "platform/office/MailFolder.h"
#include "platform/office/MailStore.h"
#include "platform/office/VCardReader.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using office::MailContact;
using office::MailFolder;
using office::MailStore;
using office::VCardReader;

namespace {

// Checks the path from vCard bytes to named contact properties and on to folders of card files.
// The first tests feed text to VCardReader::Parse and look at properties, their components and
// types; the next wrap a parsed card in MailContact and ask for values by name. The last ones
// build directory trees in a temporary folder and read them through MailStore and MailFolder. The
// cap on file size is a static setting of VCardReader shared by all folders, so the test that
// lowers it puts it back. The helper here reduces a text to one property's value.
QString cardValue(const QByteArray& text, const char* property)
{
    const auto cards = VCardReader::Parse(text);
    // The markers keep three outcomes apart: no card, a card without the property, and a property
    // whose value is empty, which the PHOTO case expects.
    if (cards.isEmpty())
        return QStringLiteral("<no card>");
    const auto* p = cards.first().first(QLatin1String(property));
    return p ? p->value() : QStringLiteral("<no property>");
}

TEST(VCardReaderTest, ValuesAreUnfoldedDecodedAndUnescaped)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* property;
        QString value;
    };
    // In the first row the fold is a line end plus one blank. Just that blank is removed, so the
    // second one stays as the space in "one long line"; the tab row has nothing after its fold
    // character and gives "abcd". In the escapes row the backslash pairs become a comma, a
    // semicolon, a line feed and a single backslash.
    const QList<Case> cases = {
        {"folded with a blank (3.0, CRLF)", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:one long\r\n  line\r\nEND:VCARD\r\n", "NOTE", "one long line"},
        {"folded with a tab", "BEGIN:VCARD\nVERSION:4.0\nNOTE:ab\n\tcd\nEND:VCARD\n", "NOTE", "abcd"},
        {"escapes", "BEGIN:VCARD\nVERSION:3.0\nNOTE:a\\, b\\; c\\nd\\\\e\nEND:VCARD\n", "NOTE", "a, b; c\nd\\e"},
        {"quoted-printable with a soft break (2.1)",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9 =\r\nRosi=C3=A8re\r\nEND:VCARD\r\n", "NOTE",
         QString::fromUtf8("Café Rosière")},
        {"quoted-printable, bare encoding, Latin-1", "BEGIN:VCARD\nVERSION:2.1\nNOTE;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller\nEND:VCARD\n",
         "NOTE", QString::fromUtf8("Müller")},
        {"unknown character set read as Latin-1", "BEGIN:VCARD\nVERSION:2.1\nNOTE;CHARSET=X-NONE:caf\xe9\nEND:VCARD\n", "NOTE",
         QString::fromUtf8("café")},
        {"no character set: UTF-8, and a stray byte as Windows-1252", "BEGIN:VCARD\nVERSION:2.1\nNOTE:Zo\xC3\xAB Caf\xE9 \x80\nEND:VCARD\n", "NOTE",
         QString::fromUtf8("Zoë Café €")},
        {"byte order mark and a group name", "\xEF\xBB\xBF" "BEGIN:VCARD\nVERSION:3.0\nitem1.EMAIL;type=INTERNET:a@b.example\nEND:VCARD\n",
         "EMAIL", "a@b.example"},
        {"quoted parameter holding a colon", "BEGIN:VCARD\nVERSION:4.0\nNOTE;ALTID=\"x:y\":value\nEND:VCARD\n", "NOTE", "value"},
        {"quoted parameter holding a colon, folded inside its quotes, in CR", "BEGIN:VCARD\rVERSION:4.0\rNOTE;ALTID=\"x:\r y\":value\rEND:VCARD\r",
         "NOTE", "value"},
        {"binary value gives no text", "BEGIN:VCARD\nVERSION:3.0\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\nEND:VCARD\n", "PHOTO", ""},
        {"a card without its END line", "BEGIN:VCARD\nVERSION:3.0\nFN:Open Ended\n", "FN", "Open Ended"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardValue(c.text, c.property), c.value) << c.what;
}

// Quoted-printable values broken softly ("=" at a line's end) in every form of line end other programs
// write, the encoding named with ENCODING= and bare, in a file whose lines all end alike or change
// their form line by line: the names and notes come back exactly, no CR of a line end left in them.
TEST(VCardReaderTest, SoftLineBreaksInEveryLineEndForm)
{
    // The first card has soft breaks in N, FN and NOTE. TITLE names no encoding, so its final "="
    // must not pull in the END line; if it did, the first card would not close there. The last,
    // empty entry makes join put a line end after the final END:VCARD.
    const QList<QByteArray> lines = {"BEGIN:VCARD",
                                     "VERSION:2.1",
                                     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCl=",
                                     "ler;Jo",
                                     "FN;QUOTED-PRINTABLE;CHARSET=UTF-8:Jo M=C3=BC=",
                                     "ller",
                                     "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=",
                                     "Line two=",
                                     "",
                                     "TITLE:Buyer=",
                                     "END:VCARD",
                                     "BEGIN:VCARD",
                                     "VERSION:3.0",
                                     "FN:Second",
                                     "END:VCARD",
                                     ""};
    const struct {
        const char* name;
        QByteArray eol;
    } forms[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}, {"LF CR", "\n\r"}};
    QList<std::pair<std::string, QByteArray>> files;
    for (const auto& f : forms)
        files.append({std::string("lines in ") + f.name, lines.join(f.eol)});
    QByteArray mixed;
    for (qsizetype i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i + 1 < lines.size() ? forms[i % 5].eol : QByteArray());
    files.append({"each line in the next form", mixed});
    for (const auto& [what, text] : files) {
        const auto cards = VCardReader::Parse(text);
        EXPECT_EQ(cards.size(), 2) << what;
        // The checks below reach for both cards, so a wrong count skips to the next file instead
        // of indexing past the list, and the remaining forms are still tested.
        if (cards.size() != 2)
            continue;
        const office::VCard& card = cards.first();
        // The soft break falls inside the name: "M=C3=BCl" and "ler;Jo" are joined first, the
        // bytes C3 BC are decoded to one letter, and the semicolon then splits last name from
        // first.
        EXPECT_EQ(card.first("N")->components(), QStringList({QString::fromUtf8("Müller"), "Jo"})) << what;
        EXPECT_EQ(card.first("FN")->value(), QString::fromUtf8("Jo Müller")) << what;
        EXPECT_EQ(card.first("NOTE")->value(), "Line one\r\nLine two") << what << ": an empty line ends the value";
        EXPECT_EQ(card.first("TITLE")->value(), "Buyer=") << what << ": an \"=\" of a value that is no quoted-printable stays";
        const MailContact contact(card);
        // The same card through MailContact: last and first name come from N, while FileAs takes
        // FN as it stands.
        EXPECT_EQ(contact.Property("LastName") + "|" + contact.Property("FirstName") + "|" + contact.Property("FileAs"),
                  QString::fromUtf8("Müller|Jo|Jo Müller"))
            << what;
        EXPECT_EQ(cards[1].first("FN")->value(), "Second") << what;
    }
    // A CR before a soft break's "=", or before an "=" of a value that is no quoted-printable, is a line
    // end of its own: the "=" is a line of its own, no property.
    const struct {
        const char* what;
        QByteArray text;
        const char* property;
        QString value;
    } odd[] = {
        {"a quoted-printable name", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;QUOTED-PRINTABLE:M=C3=BCller\r=\n;Jo\r\nEND:VCARD\r\n", "N",
         QString::fromUtf8("Müller")},
        {"a plain note", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:abc\r=\r\nEND:VCARD\r\n", "NOTE", "abc"},
        {"a property named like the encoding", QByteArray("BEGIN:VCARD\nQUOTED-PRINTABLE:\r=\n"), "QUOTED-PRINTABLE", ""},
        {"the encoding's name inside another name is no encoding", "BEGIN:VCARD\nX-QUOTED-PRINTABLE-NOTE:a=\nFN:b\nEND:VCARD\n",
         "X-QUOTED-PRINTABLE-NOTE", "a="},
        {"a soft break that ends the file", "BEGIN:VCARD\nNOTE;QUOTED-PRINTABLE:abc=", "NOTE", "abc"},
    };
    for (const auto& c : odd)
        EXPECT_EQ(cardValue(c.text, c.property), c.value) << c.what;
    // Calls the decoder directly, without Parse joining lines beforehand. The four breaks are CR
    // CR LF, LF CR, CR and LF, and each must vanish whole together with its "=".
    EXPECT_EQ(VCardReader::DecodeQuotedPrintable("a=\r\r\nb=\n\rc=\rd=\ne"), "abcde") << "a soft break left in a value, in any form";
}

TEST(VCardReaderTest, CardsParametersAndNestedCards)
{
    // The first card holds another one under AGENT, with its own BEGIN and END, so the reader has
    // to match the inner END before it closes the outer card. The second card writes its markers
    // as "vcard" in small letters.
    const QByteArray text = "junk before\n"
                            "BEGIN:VCARD\nVERSION:2.1\nN:Smith;Ann\nTEL;WORK;VOICE:111\n"
                            "AGENT:\nBEGIN:VCARD\nVERSION:2.1\nFN:The Agent\nEND:VCARD\n"
                            "END:VCARD\n"
                            "BEGIN:vcard\nVERSION:4.0\nTEL;TYPE=\"work,voice\";VALUE=uri:tel:+44-1\nTEL;type=HOME;type=fax:222\nEND:vcard\n";
    const auto cards = VCardReader::Parse(text);
    // The text before the first BEGIN and the nested agent do not count as cards.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].version, "2.1");
    EXPECT_EQ(cards[0].first("FN"), nullptr) << "the nested card's properties stay out";
    EXPECT_EQ(cards[0].first("N")->components(), QStringList({"Smith", "Ann"}));
    // Version 2.1 writes types as bare parameters. WORK is found as "work" here, so the comparison
    // ignores case.
    EXPECT_TRUE(cards[0].first("TEL")->hasType("work"));
    EXPECT_TRUE(cards[0].first("TEL")->hasType("VOICE"));
    const auto tels = cards[1].all("TEL");
    ASSERT_EQ(tels.size(), 2);
    // One quoted parameter holds a list that is split at the comma; in the next line two separate
    // type parameters add up on one number.
    EXPECT_TRUE(tels[0]->hasType("WORK") && tels[0]->hasType("VOICE"));
    EXPECT_TRUE(tels[1]->hasType("HOME") && tels[1]->hasType("FAX"));
    // Lines outside a card yield nothing, even when they consist of separators alone.
    EXPECT_TRUE(VCardReader::Parse("no card here\n:\n;;\n").isEmpty());
    // A byte order mark in the middle of a file is no property name.
    const auto marked = VCardReader::Parse("BEGIN:VCARD\n\xEF\xBB\xBF;X:1\nFN:A\nEND:VCARD\n");
    // The size is asserted because the loop and the last check index the list directly.
    ASSERT_EQ(marked.size(), 1);
    for (const auto& p : marked[0].properties)
        EXPECT_FALSE(p.name.isEmpty());
    EXPECT_EQ(marked[0].first("FN")->value(), "A");
}

TEST(MailContactTest, PropertiesByNameFromVersion3And4Cards)
{
    // The card has several entries of a kind on purpose: two mail addresses, five telephone
    // numbers and two postal addresses. The table below shows which of them each property picks.
    const QByteArray v3 = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Harrow;Wilma;;Mrs;\r\nFN:Wilma Harrow\r\nORG:Harrow Nurseries;Sales\r\n"
                          "EMAIL;TYPE=INTERNET:w@h.example\r\nEMAIL:w2@h.example\r\n"
                          "TEL;TYPE=CELL:07700 900123\r\nTEL;TYPE=WORK,VOICE:01454 410220\r\nTEL;TYPE=WORK,FAX:01454 410221\r\n"
                          "TEL;TYPE=WORK:01454 410229\r\nTEL;TYPE=HOME:01454 000000\r\n"
                          "ADR;TYPE=WORK:;Unit 4;Mill Lane;Thornbury;Glos;BS35 2QT;United Kingdom\r\n"
                          "ADR;TYPE=HOME:;;1 Other St;Elsewhere;;X1;Nowhere\r\n"
                          "REV:20240301T101500\r\nEND:VCARD\r\n";
    // QList::value gives a default card when nothing was parsed, so a parsing failure shows up as
    // wrong values and not as an access outside the list.
    const MailContact c(VCardReader::Parse(v3).value(0));
    struct Case {
        const char* name;
        QString value;
    };
    // The work numbers are sorted by type before they are counted: 410220 is the first business
    // number, the fax 410221 goes to its own property, and 410229 is therefore the second.
    // Email3Address is empty because the card has two addresses. MailingAddress joins the extended
    // part and the street by a line feed, CreationTime comes from REV, and an unknown name gives
    // an empty string instead of an error.
    const QList<Case> cases = {
        {"FirstName", "Wilma"},
        {"LastName", "Harrow"},
        {"CompanyName", "Harrow Nurseries"},
        {"FileAs", "Wilma Harrow"},
        {"Email1Address", "w@h.example"},
        {"Email2Address", "w2@h.example"},
        {"Email3Address", ""},
        {"MobileTelephoneNumber", "07700 900123"},
        {"BusinessTelephoneNumber", "01454 410220"},
        {"Business2TelephoneNumber", "01454 410229"},
        {"BusinessFaxNumber", "01454 410221"},
        {"HomeTelephoneNumber", "01454 000000"},
        {"MailingAddress", "Unit 4\nMill Lane"},
        {"mailingaddresscity", "Thornbury"},
        {"MailingAddressState", "Glos"},
        {"MailingAddressPostalCode", "BS35 2QT"},
        {"MailingAddressCountry", "United Kingdom"},
        {"CreationTime", "2024-03-01 10:15:00"},
        {"NoSuchProperty", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.Property(QLatin1String(k.name)), k.value) << k.name;
    EXPECT_EQ(c.TypeName(), "ContactItem");

    // This card has no FN, so FileAs has to be built from N. Its number is written as a URI, and
    // the property gives it without the leading "tel:".
    const QByteArray v4 = "BEGIN:VCARD\nVERSION:4.0\nN:Pell;Osric;;;\nTEL;VALUE=uri;TYPE=\"cell\":tel:+44-7700-900456\nKIND:individual\nEND:VCARD\n";
    const MailContact d(VCardReader::Parse(v4).value(0));
    EXPECT_EQ(d.Property("FileAs"), "Pell, Osric") << "without FN: last, first";
    EXPECT_EQ(d.Property("MobileTelephoneNumber"), "+44-7700-900456");
    // Without a REV line there is no date to give, and the result is an invalid QDateTime.
    EXPECT_FALSE(d.CreationTime().isValid());

    // Version 4.0 marks a group with KIND, while the version 3.0 card uses an extension property;
    // both must be recognised as distribution lists.
    for (const char* group : {"BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nEND:VCARD\n",
                              "BEGIN:VCARD\nVERSION:3.0\nX-ADDRESSBOOKSERVER-KIND:group\nFN:Team\nEND:VCARD\n"}) {
        const MailContact list(VCardReader::Parse(group).value(0));
        EXPECT_TRUE(list.IsDistributionList()) << group;
        EXPECT_EQ(list.TypeName(), "DistListItem");
    }
}

TEST(MailContactTest, TimestampsOfTheThreeVersions)
{
    // The time is kept as written: fractions and zone offsets are dropped without shifting the
    // hour, so 10:15 at +01:00 stays 10:15. Date parts are either all dashed or all run together,
    // which is why "2024-0301" fails. A missing time means midnight and a missing minute means 0.
    // Years below 100, impossible months or hours, signs, and a blank in place of the T give no
    // date.
    const QList<QPair<QString, QString>> cases = {
        {"20240301T101500", "2024-03-01 10:15:00"},
        {"2024-03-01T10:15:00", "2024-03-01 10:15:00"},
        {"2024-03-01T10:15:00.250+01:00", "2024-03-01 10:15:00"},
        {"20240301", "2024-03-01 00:00:00"},
        {"2024-03-01", "2024-03-01 00:00:00"},
        {"not a date", ""},
        {"20241399T000000", ""},
        {"0001-01-01", ""},  // before the first year a stored date holds
        {"0099-06-15", ""},
        {"0100-01-01", "0100-01-01 00:00:00"},
        {"1899-12-31", "1899-12-31 00:00:00"},
        {"9999-12-31T23:59:59", "9999-12-31 23:59:59"},
        {"-0001-01-01", ""},
        {"+20240301", ""},
        {"2024-0301", ""},
        {"2024-03-01T10", "2024-03-01 10:00:00"},
        {"20240301T1015+0100", "2024-03-01 10:15:00"},
        {"2024-03-01T25:00:00", ""},
        {"2024-03-01 10:15:00", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        const QDateTime t = MailContact::ParseTimestamp(text);
        // An invalid time is compared as an empty string, so the table can hold accepted and
        // refused texts alike.
        EXPECT_EQ(t.isValid() ? t.toString("yyyy-MM-dd HH:mm:ss") : QString(), expected) << text.toStdString();
    }
}

// Creates the parent directories as needed and writes the bytes; the file is closed when f goes
// out of scope. ASSERT_TRUE requires a void function, and a failure there ends this helper, not
// the test that called it.
void writeMailFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the order in which the folders are given, so comparing with a list checks their sorting as
// well as their names.
QStringList folderNames(const std::vector<std::shared_ptr<MailFolder>>& folders)
{
    QStringList names;
    for (const auto& f : folders)
        names << f->Name();
    return names;
}

TEST(MailStoreTest, StoresFoldersAndMaildirPlusNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("Mail");
    // Plain directories are mixed with dotted names whose further dots stand for levels.
    // ".Projects.Acme" has a ".Projects" beside it, while ".Archive.2023" has no ".Archive", so
    // that parent must be made up from the name.
    for (const char* d : {"Work/Inbox/cur", "Work/Inbox/new", "Work/Inbox/tmp", "Work/Clients/Old", "Work/cur", "Work/.Projects",
                          "Work/.Projects.Acme", "Work/.Archive.2023", "Home/Family", "Home/.hidden"})
        QDir().mkpath(root + "/" + d);
    // The second file is written before the first, so the expected order cannot come from the
    // order of creation. The other file's ending is in capitals and must still be accepted, while
    // a card in a .txt file is ignored.
    writeMailFile(root + "/Work/Clients/b.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Second File\nEND:VCARD\n");
    writeMailFile(root + "/Work/Clients/a.VCF", "BEGIN:VCARD\nVERSION:3.0\nFN:First\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Second\nEND:VCARD\n");
    writeMailFile(root + "/Work/Clients/notes.txt", "BEGIN:VCARD\nFN:Not a card file\nEND:VCARD\n");
    writeMailFile(root + "/Work/.Projects.Acme/c.vcf", "BEGIN:VCARD\nVERSION:4.0\nFN:Acme Person\nEND:VCARD\n");
    // A link back up is not followed.
    ASSERT_TRUE(QFile::link(root + "/Work", root + "/Work/Clients/Old/loop"));

    MailStore store(root);
    EXPECT_TRUE(store.IsReadable());
    // Asserted, not just expected, because the stores are taken by index below: 0 is Home and 1 is
    // Work.
    ASSERT_EQ(folderNames(store.Stores()), QStringList({"Home", "Work"}));
    const auto work = store.Stores()[1];
    // Dotted and plain directories appear side by side, sorted by the name without its dot. Work's
    // own cur is left out, and Acme and 2023 show up one level down instead of here.
    EXPECT_EQ(folderNames(work->Folders()), QStringList({"Archive", "Clients", "Inbox", "Projects"}));
    const auto archive = work->Folders()[0];
    EXPECT_TRUE(archive->Path().isEmpty()) << "a Maildir++ parent without a directory of its own";
    EXPECT_EQ(folderNames(archive->Folders()), QStringList({"2023"}));
    const auto projects = work->Folders()[3];
    EXPECT_EQ(folderNames(projects->Folders()), QStringList({"Acme"}));
    // Acme's card lies in the directory ".Projects.Acme", beside ".Projects" and not in it; the
    // folder must read its own directory although it hangs below Projects in the tree.
    ASSERT_EQ(projects->Folders()[0]->Contacts().size(), 1);
    EXPECT_EQ(projects->Folders()[0]->Contacts()[0].Property("FileAs"), "Acme Person");
    const auto clients = work->Folders()[1];
    EXPECT_EQ(folderNames(clients->Folders()), QStringList({"Old"}));
    // Old contains nothing but the link to Work, so an empty list proves that the walk stops
    // there. Following the link would lead back to Clients and round again.
    EXPECT_TRUE(clients->Folders()[0]->Folders().empty());
    QStringList names;
    for (const MailContact& c : clients->Contacts())
        names << c.Property("FileAs");
    EXPECT_EQ(names, QStringList({"First", "Second", "Second File"})) << "file then card order";
    EXPECT_EQ(folderNames(work->Folders()[2]->Folders()), QStringList()) << "cur, new and tmp are no folders";
    EXPECT_EQ(folderNames(store.Stores()[0]->Folders()), QStringList({"Family", "hidden"})) << "a dotted directory of a top folder is a Maildir++ folder";

    // A root that does not exist raises no error: the store says that it is not readable and has
    // an empty list.
    MailStore missing(dir.filePath("none"));
    EXPECT_FALSE(missing.IsReadable());
    EXPECT_TRUE(missing.Stores().empty());
}

TEST(MailStoreTest, AContactsFileBeyondItsCapIsNamedAndTheFilesBesideItAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("Mail/Work/Clients");
    QDir().mkpath(folder);
    writeMailFile(folder + "/a.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Small\nEND:VCARD\n");
    QByteArray many;
    // A card takes 44 bytes with a one-digit number and 45 with two digits, so the file has 10 *
    // 44 + 90 * 45 = 4490 bytes. The files beside it have 43 each, which puts the cap of 1000 set
    // below between them.
    for (int i = 0; i < 100; ++i)
        many += "BEGIN:VCARD\nVERSION:3.0\nFN:Card " + QByteArray::number(i) + "\nEND:VCARD\n";
    writeMailFile(folder + "/b.vcf", many);
    writeMailFile(folder + "/c.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:After\nEND:VCARD\n");

    // The cap is static and would stay lowered for whatever runs next, so the old value is kept
    // here.
    const qint64 saved = VCardReader::MaxFileBytes();
    VCardReader::SetMaxFileBytes(1000);
    MailFolder clients("Clients", folder);
    QStringList names;
    for (const MailContact& c : clients.Contacts())
        names << c.Property("FileAs");
    // Fetched while the low cap is still set, since the list describes what that cap shut out.
    const QList<MailFolder::OversizeFile> oversize = clients.OversizeFiles();
    // Restored before the checks, because a failing ASSERT leaves the test at once and would skip
    // a restore placed after it.
    VCardReader::SetMaxFileBytes(saved);
    EXPECT_EQ(names, QStringList({"Small", "After"}));
    ASSERT_EQ(oversize.size(), 1);
    EXPECT_EQ(oversize[0].Path, folder + "/b.vcf");
    // Before counts the contacts that were read ahead of the refused file. One card came from
    // a.vcf, so a caller can report the failure between "Small" and "After".
    EXPECT_EQ(oversize[0].Before, 1) << "its cards would follow the first file's";
    EXPECT_TRUE(oversize[0].Error.contains(folder + "/b.vcf") && oversize[0].Error.contains("more than the 1000")) << oversize[0].Error.toStdString();

    // A new folder object is used for the second reading, so nothing the first one took in under
    // the low cap can matter.
    MailFolder within("Clients", folder);
    // One card from the first file, 100 from the second and one from the third.
    EXPECT_EQ(within.Contacts().size(), 102) << "within the cap every card is read";
    EXPECT_TRUE(within.OversizeFiles().isEmpty());
}

}  // namespace
