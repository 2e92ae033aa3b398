// The mail store's command object on a copy of the demonstration database: new customers from contact
// items three folders down (not from the trash), new customers from enquiry e-mails read through the
// map "email", and communications of the messages received from and sent to customers, run twice;
// messages in every line-end form, and a contacts file too large to read beside good ones.
#include "impexp/ImpExpFixture.h"

#include "common/Proc.h"
#include "contacts/records/IntOutlook.h"
#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustomer.h"
#include "contacts/records/modLoad.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/SqliteBackend.h"
#include "platform/office/VCardReader.h"
#include "support/DiskRoom.h"
#include <QDateTime>
#include <QTimeZone>
#include <sqlite3.h>
#include <QFile>

namespace {

// Runs the commands of Clientbook.IntOutlook on mail folders written to disk for the test, and
// checks the rows, messages and errors that come out. SetUp writes the settings and four
// customers; a test then adds messages and cards with message and writeFile, calls run, and reads
// the result with count, scalar and lastBox. Settings and files must be in place before run, which
// keeps one command object for the whole test. Several tests run a command twice, because a
// repeated scan must find its earlier records instead of adding new ones.
class IntOutlookTest : public ImpExpFixture {
protected:
    void SetUp() override
    {
        ImpExpFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName,
                        {QStringLiteral("MailStore=") + mailRoot, QStringLiteral("MailOwnAddresses=me@mybusiness.example")});
        for (const char* sql : {
                 "INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900001, 'Ada Lovelace', 'ada@analytical.example')",
                 "INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900002, 'Brunel Works', 'info@brunel.example')",
                 "INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900003, 'Carla Known', 'carla@known.example')",
                 "INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900004, 'Dora Copied', 'dora@copied.example')"})
            QX_LibGlobals::QX_DB()->Execute(QString::fromLatin1(sql));
    }

    // A message file in the folder's cur/ (folder relative to the mail store's root).
    void message(const QString& folder, const QString& fileName, const QByteArray& headers, const QByteArray& body)
    {
        // Each header line passed in must end with its own line end; the one added here is then
        // the blank line that closes the headers.
        writeFile("Mail/" + folder + "/cur/" + fileName, headers + "\r\n" + body);
    }
    bool run(const QString& command, const QString& parameters = QString())
    {
        // Made at the first call and kept, so a later run in the same test meets an object that
        // has already worked. A test that must set the object up first assigns outlook itself, and
        // this step then leaves it alone.
        if (!outlook)
            outlook = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.IntOutlook"));
        // An error raised by the command passes through to the caller, which is why the tests of
        // refusals wrap run in errorOf.
        return rt::CallByName(outlook, QStringLiteral("ExecCommand"), rt::CallType::Method,
                              {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
    QString lastBox() const { return host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last(); }
    // The sentence naming the store's folder, the setting and the settings file.
    QString storeHint(const QString& root) const
    {
        // The application name serves twice, as the section and as the name of the .INI file.
        const QString name = Clientbook::LibraryState::instance().ApplicationName;
        return QStringLiteral("The mail store is the folder ") + root +
               QStringLiteral(", whose every folder is one store holding folders such as Contacts and Inbox. To read another folder, "
                              "name it with MailStore in the section [") +
               name + QStringLiteral("] of ") + Proc::UserDataFolder() + QLatin1Char('/') + name + QStringLiteral(".INI.");
    }

    // The store used by most tests: received, sent, a draft, a copy, an unreadable message, enquiries
    // and contacts.
    void writeStore()
    {
        // The file names follow the Maildir form: the delivery time in seconds since 1970, a
        // unique part, and flags after ":2," (S seen, D draft, T trashed). The "=" at the end of a
        // body line is a soft line break of quoted-printable and must vanish from the stored text.
        message("Personal/Inbox", "1700000001.M1.h:2,S",
                "From: \"Ada Lovelace\" <ada@analytical.example>\r\nTo: me@mybusiness.example\r\n"
                "Subject: =?UTF-8?Q?Caf=C3=A9_order?=\r\nDate: Tue, 14 Nov 2023 10:15:42 +0000\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/alternative; boundary=b1\r\n",
                "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                "Two caf=C3=A9s, =\r\nplease.\r\n--b1\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b1--\r\n");
        message("Personal/Inbox", "1700000002.M2.h:2,S",
                "From: Carla Known <carla@elsewhere.example>\r\nTo: me@mybusiness.example\r\nSubject: Prices\r\n"
                "Date: Wed, 15 Nov 2023 09:00:00 +0000\r\nContent-Type: text/html; charset=utf-8\r\n",
                "<html><body><p>Your prices&nbsp;&amp; terms</p><script>x()</script>please</body></html>");
        // Neither the sender nor the To address is a customer's; Dora stands under Cc, and that
        // must not give her a communication.
        message("Personal/Inbox", "1700000003.M3.h:2,S",
                "From: Stranger <x@unknown.example>\r\nTo: me@mybusiness.example\r\nCc: Dora <dora@copied.example>\r\n"
                "Subject: Hello all\r\nDate: Wed, 15 Nov 2023 11:00:00 +0000\r\n",
                "Copying Dora.\r\n");
        // The From address is no customer's, so Ada can be found through Reply-To alone.
        message("Personal/Inbox", "1700000004.M4.h:2,S",
                "From: List Robot <robot@list.example>\r\nReply-To: ada@analytical.example\r\nTo: me@mybusiness.example\r\n"
                "Subject: Via the list\r\nDate: Thu, 16 Nov 2023 08:30:10 +0000\r\n",
                "Sent through a list.\r\n");
        writeFile("Mail/Personal/Inbox/cur/1700000005.M5.h:2,S", QByteArray());  // an empty file: no message
        message("Personal/Sent", "1700000006.M6.h:2,S",
                "From: Me <me@mybusiness.example>\r\nTo: Ada <ada@analytical.example>, Brunel <info@brunel.example>\r\n"
                "Subject: Quote\r\nDate: Fri, 17 Nov 2023 14:45:30 +0000\r\n",
                "Our quote.\r\n");
        message("Personal/Drafts", "1700000007.M7.h:2,DS",
                "From: Me <me@mybusiness.example>\r\nTo: Brunel <info@brunel.example>\r\nSubject: Draft quote\r\n"
                "Date: Fri, 17 Nov 2023 15:00:00 +0000\r\n",
                "Not sent yet.\r\n");
        // Archive is not a sent folder, so the own address in From is the sign that this message
        // went out. It is then recorded for Carla, its recipient.
        message("Personal/Archive", "1700000009.M9.h:2,S",
                "From: Me <me@mybusiness.example>\r\nTo: Carla <carla@known.example>\r\nSubject: Filed reply\r\n"
                "Date: Sat, 18 Nov 2023 09:00:00 +0000\r\n",
                "Filed away.\r\n");
        // The character after the letters is two UTF-16 units and takes places 30000 and 30001, so
        // a cut at 30000 would halve it. It is dropped whole, leaving 29999 letters, and three
        // dots are added: 30002. The subject of 200 letters exceeds its field of 150.
        message("Personal/Inbox", "1700000010.M10.h:2,S",
                "From: Brunel Works <info@brunel.example>\r\nTo: me@mybusiness.example\r\nSubject: " + QByteArray(200, 'S') +
                    "\r\nDate: Sat, 18 Nov 2023 10:00:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n",
                QByteArray(29999, 'x') + "\xf0\x9f\x98\x80" + QByteArray(20, 'y'));
        // Ada is a customer and the message is otherwise complete, so a row for it would mean that
        // the trash had been read.
        message("Personal/Trash", "1700000008.M8.h:2,ST",
                "From: Ada Lovelace <ada@analytical.example>\r\nSubject: Deleted\r\nDate: Fri, 17 Nov 2023 16:00:00 +0000\r\n",
                "Gone.\r\n");
    }

    // Null until run makes the object or the test assigns one.
    rt::ObjectPtr outlook;
};

TEST_F(IntOutlookTest, MessagesOfTheMailStore)
{
    writeStore();
    // The demonstration database may hold communications of its own, so the checks use the
    // difference between two counts.
    const int before = count("SELECT COUNT(*) FROM Communication");
    EXPECT_FALSE(run("GetNewMessages")) << "the command object always answers False";
    EXPECT_EQ(lastAlert(), "Processed Outlook folders; encountered 1 errors; messages with errors were not copied")
        << "the empty file counts as failed and the scan goes on";
    const int after = count("SELECT COUNT(*) FROM Communication");
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication"), after) << "a second run adds nothing";
    // Seven rows: for Ada the order, the list message and the quote; for Brunel the quote and the
    // long message; for Carla the prices and the filed reply.
    EXPECT_EQ(after - before, 7);

    // The header's 10:15:42 is in UTC while the stored date is local time, so the expected value
    // is converted too, and the check does not depend on the time zone of the machine.
    const double senton = [] {
        const QDateTime t = QDateTime(QDate(2023, 11, 14), QTime(10, 15), Qt::UTC).toLocalTime();
        return serial(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute());
    }();
    struct Case {
        const char* what;
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"a sent message to two customers gives two outbound communications",
         "SELECT COUNT(*) FROM Communication WHERE Com_Type='email-outbound' AND Subject='Quote' AND Customer IN (900001, 900002)", "2"},
        {"the draft gives none", "SELECT COUNT(*) FROM Communication WHERE Subject='Draft quote'", "0"},
        {"the copied customer gives none", "SELECT COUNT(*) FROM Communication WHERE Customer=900004", "0"},
        {"a sender known by name with an unknown address is recorded",
         "SELECT COUNT(*) FROM Communication WHERE Customer=900003 AND Com_Type='email-inbound'", "1"},
        {"the HTML-only body is reduced to text", "SELECT Com_Details FROM Communication WHERE Customer=900003",
         QString::fromUtf8("Your prices & terms\nplease")},
        {"the subject is decoded", "SELECT COUNT(*) FROM Communication WHERE Customer=900001 AND Subject='Caf\xc3\xa9 order'", "1"},
        {"the quoted-printable plain part is the body",
         "SELECT REPLACE(Com_Details, char(13), '') FROM Communication WHERE Customer=900001 AND Com_Type='email-inbound' "
         "AND Subject='Caf\xc3\xa9 order'",
         QString::fromUtf8("Two caf\u00e9s, please.")},
        {"the reply address finds the customer", "SELECT COUNT(*) FROM Communication WHERE Customer=900001 AND Subject='Via the list'", "1"},
        {"received and sent are done", "SELECT COUNT(*) FROM Communication WHERE Customer >= 900001 AND Com_Status<>'DONE'", "0"},
        {"the trash is not scanned", "SELECT COUNT(*) FROM Communication WHERE Subject='Deleted'", "0"},
        {"a message from an own address outside the sent folders was sent",
         "SELECT Com_Type FROM Communication WHERE Customer=900003 AND Subject='Filed reply'", "email-outbound"},
        {"the subject is cut to the width of its field", "SELECT length(Subject) FROM Communication WHERE Customer=900002 AND Com_Type='email-inbound'",
         "150"},
        {"a long body keeps its first 30000 characters, a character never split",
         "SELECT length(Com_Details) || substr(Com_Details, -4) FROM Communication WHERE Customer=900002 AND Com_Type='email-inbound'",
         "30002x..."},
    };
    for (const Case& c : cases) {
        // The SQL holds UTF-8 bytes in the subject; read as Latin-1 they would become two letters
        // for one and match no row.
        const rt::Variant v = scalar(QString::fromUtf8(c.sql));
        EXPECT_EQ(v.isNull() ? QStringLiteral("<null>") : v.toString(), c.expected) << c.what;
    }
    const rt::Variant date = scalar(QString::fromUtf8("SELECT Com_Date FROM Communication WHERE Customer=900001 AND Subject='Caf\xc3\xa9 order'"));
    EXPECT_EQ(dateText(date), dao::JetDate::toCanonical(senton)) << "the sending time to the minute, as a value";
}

TEST_F(IntOutlookTest, MessagesAsOtherMailersWriteThemAreRecordedWhole)
{
    // The messages of the first two customers come from elsewhere.example, so the match must go by
    // name. Bug Hunters has an address in email2 alone, which shows that the search goes beyond
    // the first address field.
    for (const char* sql : {"INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900011, 'Zo\xc3\xab Z\xc3\xbcrich', 'zoe@known.example')",
                            "INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900012, 'Plain Name Folded', 'plain@known.example')",
                            "INSERT INTO Customer (Customer, Customer_Name, email2) VALUES (900013, 'Bug Hunters', 'bb@bug.com')"})
        QX_LibGlobals::QX_DB()->Execute(QString::fromUtf8(sql));
    // Names matched only through the decoded and unfolded display names; a subject of padded words.
    message("Personal/Inbox", "1700000201.M1.h:2,S",
            "From: =?UTF-8?B?Wm/D?= =?UTF-8?B?qyBaw7xyaWNo?= <zoe@elsewhere.example>\r\nSubject: =?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?=\r\n"
            "Date: Tue, 14 Nov 2023 10:15:42 +0000\r\n",
            "Hello.\r\n");
    // A line that starts with a blank continues the header above it. Unfolded, the name reads
    // "Plain Name Folded", which is the stored customer; cut at the line break it would be "Plain
    // Name" and miss him.
    message("Personal/Inbox", "1700000202.M2.h:2,S",
            "From: Plain Name\r\n Folded <plain@elsewhere.example>\r\nSubject: Folded\r\nDate: Tue, 14 Nov 2023 11:00:00 +0000\r\n",
            "Folded.\r\n");
    // No Date: its delivery time. Two Content-Type headers: the plain part of the multipart body.
    message("Personal/Inbox", "1700000203.M3.h:2,S", "From: Ada Lovelace <ada@analytical.example>\r\nSubject: Undated\r\n", "No date.\r\n");
    // The first Content-Type declares the parts and the second contradicts it. If the second won,
    // the raw body with its --XX lines and HTML would be stored instead of "hello plain".
    message("Personal/Inbox", "1700000204.M4.h:2,S",
            "From: Brunel Works <info@brunel.example>\r\nSubject: Two types\r\nDate: Tue, 14 Nov 2023 12:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/alternative; boundary=\"XX\"\r\nContent-Type: text/plain\r\n",
            "--XX\r\nContent-Type: text/plain\r\n\r\nhello plain\r\n--XX\r\nContent-Type: text/html\r\n\r\n<p>hello</p>\r\n--XX--\r\n");
    // An address without angle brackets; a NUL inside the From header.
    message("Personal/Inbox", "1700000205.M5.h:2,S", "From: Big Bug bb@bug.com\r\nSubject: Loose\r\nDate: Tue, 14 Nov 2023 13:00:00 +0000\r\n",
            "Loose.\r\n");
    // The length 89 is given because the text holds a NUL; without it the array would end at
    // "From: Big". It covers the three header lines (29, 21 and 39 bytes) and must change along
    // with them.
    message("Personal/Inbox", "1700000206.M6.h:2,S",
            QByteArray("From: Big\0 Bug <bb@bug.com>\r\nSubject: With a NUL\r\nDate: Tue, 14 Nov 2023 14:00:00 +0000\r\n", 89),
            "NUL.\r\n");
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(lastAlert(), "Successfully processed Outlook folders");
    // Customer 900013 receives two messages, so its rows are told apart by subject: one equal to
    // "Loose", the other different from it.
    const struct {
        const char* what;
        const char* sql;
        QString expected;
    } cases[] = {
        {"an address without angle brackets", "SELECT Subject FROM Communication WHERE Customer=900013 AND Subject='Loose'", "Loose"},
        {"a NUL in the From header", "SELECT Subject FROM Communication WHERE Customer=900013 AND Subject<>'Loose'", "With a NUL"},
        {"encoded-words", "SELECT Subject FROM Communication WHERE Customer=900011", "abcd"},
        {"a folded name", "SELECT Subject FROM Communication WHERE Customer=900012", "Folded"},
        {"two Content-Type headers", "SELECT REPLACE(Com_Details, char(13), '') FROM Communication WHERE Subject='Two types'", "hello plain"},
    };
    for (const auto& c : cases) {
        const rt::Variant v = scalar(QString::fromUtf8(c.sql));
        EXPECT_EQ(v.isNull() ? QStringLiteral("<null>") : v.toString(), c.expected) << c.what;
    }
    // 1700000203 is the number that begins the message's file name. It is taken to local time and
    // cut to the minute, just as a Date header is.
    const QDateTime delivered = QDateTime::fromSecsSinceEpoch(1700000203).toLocalTime();
    const double minute = serial(delivered.date().year(), delivered.date().month(), delivered.date().day(), delivered.time().hour(),
                                 delivered.time().minute());
    EXPECT_EQ(dateText(scalar(QStringLiteral("SELECT Com_Date FROM Communication WHERE Customer=900001 AND Subject='Undated'"))),
              dao::JetDate::toCanonical(minute))
        << "a message without Date is dated by its delivery";
}

TEST_F(IntOutlookTest, MessagesInEveryLineEndFormAreRecordedWhole)
{
    // The same received and sent message with its lines ending in LF, CR LF, CR, CR CR LF and LF CR:
    // each gives its subject, its sender's and its recipients' communications and its body.
    const struct {
        const char* form;
        QByteArray eol;
    } forms[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}, {"LF CR", "\n\r"}};
    int n = 0;
    for (const auto& f : forms) {
        // The counter gives each form its own file name and sending minute (10:11 to 10:15 and
        // 11:11 to 11:15), so that no two messages can pass for the same one.
        ++n;
        const QByteArray at = QByteArray::number(1700000300 + n);
        const QByteArray subject = "Line ends " + QByteArray(f.form);
        // The empty element becomes the blank line after the headers when the list is joined. The
        // line end added after the join closes the last body line, hence the final "|" in the
        // expected text.
        const QList<QByteArray> received = {"From: Ada Lovelace <ada@analytical.example>", "To: me@mybusiness.example",
                                            "Subject: " + subject + " in", "Date: Tue, 14 Nov 2023 10:1" + QByteArray::number(n) + ":42 +0000", "",
                                            "First line.", "Second line."};
        // The To header is folded in the form under test, so the reader must know where a line
        // ends before it can join Brunel's line to Ada's.
        const QList<QByteArray> sent = {"From: Me <me@mybusiness.example>", "To: Ada <ada@analytical.example>,",
                                        " Brunel <info@brunel.example>", "Subject: " + subject + " out",
                                        "Date: Tue, 14 Nov 2023 11:1" + QByteArray::number(n) + ":42 +0000", "", "Our answer."};
        writeFile("Mail/Personal/Inbox/cur/" + at + ".M1.h:2,S", received.join(f.eol) + f.eol);
        writeFile("Mail/Personal/Sent/cur/" + at + ".M2.h:2,S", sent.join(f.eol) + f.eol);
    }
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(lastAlert(), "Successfully processed Outlook folders");
    for (const auto& f : forms) {
        const QString subject = QStringLiteral("Line ends ") + QLatin1String(f.form);
        // CR is removed and LF becomes "|", so the check sees one mark per line break whatever its
        // stored form: a doubled break would show as "||" and a lost one would run the lines
        // together.
        EXPECT_EQ(scalar("SELECT REPLACE(REPLACE(Com_Details, char(13), ''), char(10), '|') FROM Communication WHERE Customer=900001 "
                         "AND Subject='" + subject + " in'")
                      .toString(),
                  "First line.|Second line.|")
            << f.form;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Com_Type='email-outbound' AND Customer IN (900001, 900002) "
                        "AND Subject='" + subject + " out' AND REPLACE(REPLACE(Com_Details, char(13), ''), char(10), '')='Our answer.'"),
                  2)
            << f.form << ": both recipients, the folded To header unfolded";
    }
}

// A multipart message in each line-end form, with or without the blank line after its header lines,
// its closing boundary ending its line or the file (with nothing after it, with blanks after it, or a
// bare boundary): the communication's details are the text part exactly, its line ends in the form of
// the message's first line end, never with the closing boundary.
TEST_F(IntOutlookTest, ATextPartIsRecordedExactlyWhateverEndsItsClosingBoundary)
{
    const struct {
        const char* form;
        QByteArray eol;
    } forms[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}, {"LF CR", "\n\r"}};
    // A closing boundary at the very end of the file has no line end to recognise it by, and a
    // bare "--b" has the form that opens a part, not the form that closes the message. The text
    // before it must come out the same each time.
    const struct {
        const char* what;
        QByteArray boundary;
        QByteArray after;  // then the line end of the message's form when lineEnd
        bool lineEnd;
    } closings[] = {{"a line end", "--b--", "", true}, {"nothing", "--b--", "", false}, {"blanks", "--b--", "  \t", false},
                    {"nothing, a bare boundary", "--b", "", false}};
    int n = 0;
    // Two header endings, five line ends and four closings give 40 messages. The second set of
    // loops below must keep this order, since the number in the subject is what ties a row to its
    // case.
    for (const bool blankLine : {true, false})
        for (const auto& f : forms)
            for (const auto& c : closings) {
                ++n;
                const QByteArray& e = f.eol;
                const QByteArray closing = c.boundary + c.after + (c.lineEnd ? e : QByteArray());
                // Without the blank line the first "--b" follows the headers directly and must
                // still be taken as the start of a part, not as a header line. The part's own
                // headers keep their blank line.
                const QByteArray message = "From: Ada Lovelace <ada@analytical.example>" + e + "To: me@mybusiness.example" + e +
                                           "Subject: Closing " + QByteArray::number(n) + e + "Date: Tue, 14 Nov 2023 10:15:42 +0000" + e +
                                           "MIME-Version: 1.0" + e + "Content-Type: multipart/mixed; boundary=b" + e + (blankLine ? e : QByteArray()) +
                                           "--b" + e + "Content-Type: text/plain; charset=utf-8" + e + e + "Dear Sir," + e + "Anna." + e + closing;
                writeFile("Mail/Personal/Inbox/cur/" + QString::number(1700000400 + n) + ".M1.h:2,S", message);
            }
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(lastAlert(), "Successfully processed Outlook folders");
    n = 0;
    for (const bool blankLine : {true, false})
        for (const auto& f : forms)
            for (const auto& c : closings) {
                ++n;
                // A first line end that starts with LF, as in LF and LF CR, is stored as LF; the
                // other three forms are stored as CR LF. The break after "Anna." belongs to the
                // boundary, so it is not part of the text.
                const QString expected = QStringLiteral("Dear Sir,") + (f.eol.startsWith('\n') ? QStringLiteral("\n") : QStringLiteral("\r\n")) +
                                         QStringLiteral("Anna.");
                // The subject is compared for equality, which keeps "Closing 1" apart from
                // "Closing 10" to "Closing 19".
                EXPECT_EQ(scalar(QStringLiteral("SELECT Com_Details FROM Communication WHERE Customer=900001 AND Subject='Closing %1'").arg(n))
                              .toString(),
                          expected)
                    << "lines in " << f.form << (blankLine ? ", a blank line" : ", no blank line") << " after the headers, closing boundary followed by "
                    << c.what;
            }
}

// Header lines in CR, the blank line after them in CR LF or LF, a body in LF, CR LF, CR or none at its
// end, whose first line begins like a header field or not: the body is recorded, never lost to the
// headers.
TEST_F(IntOutlookTest, ABodyAfterHeaderLinesInCrIsRecordedWhateverItsFirstLineLooksLike)
{
    // The expected details have CR LF whatever line end the body used, and a body without a final
    // line end gets none added.
    const struct {
        const char* what;
        QByteArray blank;
        QByteArray body;
        QString details;
    } cases[] = {
        {"a note after a blank line in CR LF", "\r\n", "Note: please call back\nThanks\n", "Note: please call back\r\nThanks\r\n"},
        {"a note of one line", "\r\n", "Note: please call back\n", "Note: please call back\r\n"},
        {"a note without a line end", "\r\n", "Note: please call back", "Note: please call back"},
        {"a note after a blank line in LF", "\n", "Note: please call back\nThanks\n", "Note: please call back\r\nThanks\r\n"},
        {"a note without a line end after a blank line in LF", "\n", "Note: please call back", "Note: please call back"},
        {"a sentence", "\r\n", "Please call back\nThanks\n", "Please call back\r\nThanks\r\n"},
        {"a note in CR LF", "\r\n", "Note: please call back\r\nThanks\r\n", "Note: please call back\r\nThanks\r\n"},
        {"a note in CR after a blank line in CR LF", "\r\n", "Note: please call back\rThanks\r", "Note: please call back\r\nThanks\r\n"},
        {"a note in CR after a blank line in LF", "\n", "Note: please call back\rThanks\r", "Note: please call back\r\nThanks\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // The bytes after the last header can be read in two ways. Its CR and a blank line of CR
        // LF make CR CR LF, which in other messages is a single line end; with a blank line of LF
        // they make a plain CR LF. Taken as one line end, they would turn "Note: please call back"
        // into a further header and lose it from the body.
        writeFile("Mail/Personal/Inbox/cur/" + QString::number(1700000500 + n) + ".M1.h:2,S",
                  "From: Ada Lovelace <ada@analytical.example>\rTo: me@mybusiness.example\rSubject: Call " + QByteArray::number(n) +
                      "\rDate: Tue, 14 Nov 2023 10:15:42 +0000\r" + c.blank + c.body);
    }
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(lastAlert(), "Successfully processed Outlook folders");
    n = 0;
    for (const auto& c : cases) {
        ++n;
        EXPECT_EQ(scalar(QStringLiteral("SELECT Com_Details FROM Communication WHERE Customer=900001 AND Subject='Call %1'").arg(n)).toString(),
                  c.details)
            << c.what;
    }
}

TEST_F(IntOutlookTest, AContactsFileTooLargeToReadFailsAloneAndTheFilesBesideItAreRead)
{
    // A card export with photos beyond the cap (sparse: it takes no room on the disk) between two
    // small files of the folder.
    writeFile("Mail/Personal/Clients/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Before\r\nEMAIL:ann@before.example\r\nEND:VCARD\r\n");
    const QString big = writeFile("Mail/Personal/Clients/b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo Album\r\n");
    // One byte over the limit is the smallest size that must be refused. In name order the file
    // lies between the two good ones, so a scan that stopped at it would miss c.vcf.
    ASSERT_TRUE(QFile::resize(big, office::VCardReader::MaxFileBytes() + 1));
    writeFile("Mail/Personal/Clients/c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cid After\r\nEMAIL:cid@after.example\r\nEND:VCARD\r\n");
    // The parameters travel as one string in parentheses, each a name with a quoted value.
    // OutlookFolder gives the folder's name alone, without the store it lies in.
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Clients\")"));
    EXPECT_EQ(lastBox(), "Processed Outlook folders; encountered 1 errors; messages with errors were not copied");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email IN ('ann@before.example', 'cid@after.example')"), 2);
    // The closing box gives a count and no reason, so the log has to name the file, its size and
    // the limit.
    EXPECT_TRUE(logText().contains("Error reading contacts " + big + ": The contacts file " + big + " holds " +
                                   QString::number(office::VCardReader::MaxFileBytes() + 1) + " bytes, more than the " +
                                   QString::number(office::VCardReader::MaxFileBytes()) + " a contacts file may have; it is not read."))
        << logText().right(2000).toStdString();
}

TEST_F(IntOutlookTest, EnquiryEmailsThroughTheEmailMap)
{
    // The shared lines hold neither From nor Date. Each message adds its own, since these bear on
    // who the customer is and when the enquiry was sent.
    const QByteArray headers = "To: Sales <sales@mybusiness.example>\r\nSubject: Web enquiry\r\n";
    // The sender is the web form, so the customer must come from the body. The line of dashes ends
    // the Comments answer and keeps the footer out of the notes.
    message("Personal/Enquiries", "1700000101.M1.h:2,S",
            headers + "From: Web Form <nobody@webform.example>\r\nDate: Mon, 20 Nov 2023 09:00:00 +0000\r\n",
            "New enquiry.\r\nIt was submitted by\r\nEdna Enquirer (edna@enq.example)\r\nPhone: 0123 456\r\nCity: Kendal\r\n"
            "Comments: first line\r\nsecond line\r\n----------------\r\nPowered by forms\r\n");
    // With no submitted-by line the address comes from the headers, where Reply-To goes before
    // From. The line after the city must not reach the City field.
    message("Personal/Enquiries", "1700000102.M2.h:2,S",
            headers + "From: Frank <frank@farm.example>\r\nReply-To: frank@reply.example\r\nDate: Mon, 20 Nov 2023 10:00:00 +0000\r\n",
            "Company: Frank's Farm\r\nCity: Ambleside\r\nnear the lake\r\n");
    // Gina here and Harry below give a name but no address. Each is stored under "nobody" and the
    // sending time, so the five minutes between their messages keep them from becoming one
    // customer.
    message("Personal/Enquiries", "1700000103.M3.h:2,S",
            headers + "From: Web Form <nobody@webform.example>\r\nDate: Mon, 20 Nov 2023 11:00:00 +0000\r\n",
            "It was submitted by\r\nGina Guest\r\nCity: Penrith\r\n");
    message("Personal/Enquiries", "1700000104.M4.h:2,S",
            headers + "From: Web Form <nobody@webform.example>\r\nDate: Mon, 20 Nov 2023 11:05:00 +0000\r\n",
            "It was submitted by\r\nHarry Guest\r\nCity: Carlisle\r\n");
    // This one lies in the right folder but is addressed to Support, so the EnquiryRecipient
    // "Sales" must leave it out.
    message("Personal/Enquiries", "1700000105.M5.h:2,S",
            "To: Support <support@mybusiness.example>\r\nFrom: Ivy <ivy@x.example>\r\nSubject: Other desk\r\nDate: Mon, 20 Nov 2023 12:00:00 +0000\r\n",
            "City: Nowhere\r\n");
    message("Personal/Other", "1700000106.M6.h:2,S",
            headers + "From: Jack <jack@x.example>\r\nDate: Mon, 20 Nov 2023 12:00:00 +0000\r\n", "City: Elsewhere\r\n");

    const int before = count("SELECT COUNT(*) FROM Customer");
    EXPECT_FALSE(run("GetNewEmailCustomers", "(OutlookFolder=\"Enquiries\", EnquiryRecipient=\"Sales\")"));
    EXPECT_EQ(lastBox(), "Successfully processed Outlook folders");
    // The four are Edna, Frank, Gina and Harry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer") - before, 4) << "Ivy wrote to another desk; Jack to another folder";

    struct Case {
        const char* what;
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"the address in parentheses", "SELECT CNFirstName || '|' || CNLastName || '|' || City || '|' || Phone FROM Customer WHERE email='edna@enq.example'",
         "Edna|Enquirer|Kendal|0123 456"},
        {"a wide field keeps its lines up to the end mark", "SELECT REPLACE(Notes, char(13), '') FROM Customer WHERE email='edna@enq.example'",
         "first line\nsecond line"},
        {"without the submitted-by line: the reply address", "SELECT Company FROM Customer WHERE email='frank@reply.example'", "Frank's Farm"},
        {"a field of width 50 or less is cut at the first line break", "SELECT City FROM Customer WHERE email='frank@reply.example'",
         "Ambleside"},
        {"nobody enquiries stay apart", "SELECT COUNT(DISTINCT email) FROM Customer WHERE substr(email, 1, 7)='nobody '", "2"},
        {"nobody and the sending time", "SELECT COUNT(*) FROM Customer WHERE substr(email, 1, 18)='nobody 2023-11-20 ' AND CNFirstName='Gina'",
         "1"},
        {"the day received is the creation date", "SELECT COUNT(*) FROM Customer WHERE email='frank@reply.example' AND CRDate IS NOT NULL",
         "1"},
    };
    for (const Case& c : cases) {
        const rt::Variant v = scalar(QString::fromUtf8(c.sql));
        EXPECT_EQ(v.isNull() ? QStringLiteral("<null>") : v.toString(), c.expected) << c.what;
    }
    // The two enquiries without an address must be found again as well, by the key made of
    // "nobody" and the sending time. A key taken from the time of the run would add two more
    // customers here.
    EXPECT_FALSE(run("GetNewEmailCustomers", "(OutlookFolder=\"Enquiries\", EnquiryRecipient=\"Sales\")"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer") - before, 4) << "a second run updates the same records";
}

TEST_F(IntOutlookTest, ContactsThreeFoldersDownAndNotInTheTrash)
{
    // The card has no REV line, so its creation date has to come from the file. As vCard orders
    // them, the family name stands first in N and the town fourth in ADR.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lena Lead\r\nN:Lead;Lena;;;\r\nEMAIL:lena@lead.example\r\n"
                            "ADR;TYPE=WORK:;;1 Fell Rd;Keswick;;CA12 1AA;UK\r\nEND:VCARD\r\n";
    // Personal is the store; Work, Region and Leads are the three levels below it, so the search
    // must go on down through folders whose names do not match.
    writeFile("Mail/Personal/Work/Region/Leads/leads.vcf", card);
    // This folder has the wanted name too, but its place under Trash must keep its card out.
    writeFile("Mail/Personal/Trash/Leads/old.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Old Lead\r\nEMAIL:old@lead.example\r\nEND:VCARD\r\n");
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Leads\")"));
    EXPECT_EQ(lastBox(), "Successfully processed Outlook folders");
    EXPECT_EQ(scalar("SELECT City || '|' || CNFirstName || '|' || CNLastName FROM Customer WHERE email='lena@lead.example'").toString(),
              "Keswick|Lena|Lead");
    EXPECT_FALSE(scalar("SELECT CRDate FROM Customer WHERE email='lena@lead.example'").isNull()) << "the file's time without REV";
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email='old@lead.example'"), 0);

    // A folder name that is found nowhere raises an error instead of ending as a scan of nothing.
    // The number comes back from errorOf and the text is left in lastError for the checks below.
    EXPECT_EQ(errorOf([&] { run("GetNewCustomers", "(OutlookFolder=\"Nowhere\")"); }), 18500);
    EXPECT_TRUE(lastError.startsWith("Specified folder(s) not found\r\n")) << lastError.toStdString();
    EXPECT_TRUE(lastError.contains(storeHint(mailRoot))) << lastError.toStdString();
}

// A card's revision stamp (REV) dates the new customer: a year of four digits is that year, from the
// first the stored dates hold to the last; a year before 100, or a stamp of no such form, leaves the
// file's own time, as a card without REV does.
TEST_F(IntOutlookTest, TheRevisionStampDatesANewCustomerByItsOwnYear)
{
    // No stamp in the table has this date, so a stored 2021-05-06 can come from the file's time
    // and not from the card.
    const QDateTime fileTime(QDate(2021, 5, 6), QTime(12, 0));
    // The refused stamps fail in different ways: year 99 is too early, a sign or a year of two
    // digits breaks the form, 2024-0301 mixes the forms with and without dashes, and 30 February
    // does not exist. The accepted ones include days on both sides of 1899-12-30, the zero day of
    // OLE dates, where stored values change sign.
    const struct {
        const char* rev;
        const char* stored;
    } cases[] = {
        {"0001-01-01", "2021-05-06"},
        {"0099-06-15", "2021-05-06"},
        {"00990615T120000Z", "2021-05-06"},
        {"-0001-01-01", "2021-05-06"},
        {"+2024-03-01", "2021-05-06"},
        {"24-03-01", "2021-05-06"},
        {"2024-0301", "2021-05-06"},
        {"2024-02-30", "2021-05-06"},
        {"0100-01-01", "0100-01-01"},
        {"1899-12-31", "1899-12-31"},
        {"18991229T060000", "1899-12-29"},
        {"2024-03-01T10:15:00", "2024-03-01"},
        {"9999-12-31", "9999-12-31"},
        {"9999-12-31T23:59:59", "9999-12-31"},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        const QString path = writeFile(QStringLiteral("Mail/Personal/Cards/card%1.vcf").arg(n),
                                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rev " + QByteArray::number(n) + "\r\nEMAIL:rev" +
                                           QByteArray::number(n) + "@cards.example\r\nREV:" + c.rev + "\r\nEND:VCARD\r\n");
        // The time is set after the card is written, because writing would move it again, and
        // through an open file, because setFileTime needs one.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Cards\")"));
    EXPECT_EQ(lastBox(), "Successfully processed Outlook folders");
    n = 0;
    for (const auto& c : cases) {
        ++n;
        // The first ten characters are the day. The time is left out, since some stamps carry one
        // and others do not.
        EXPECT_EQ(dateText(scalar(QStringLiteral("SELECT CRDate FROM Customer WHERE email='rev%1@cards.example'").arg(n))).left(10),
                  QLatin1String(c.stored))
            << "REV:" << c.rev;
    }
}

TEST_F(IntOutlookTest, ContactsFindTheirCustomerByAnAddressTheyShareOrByNameAndPlace)
{
    // This John Smith has no address, so a card could reach him by name and place alone.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City, Phone) VALUES (900010, 'John Smith', 'York', '01904 000000')"));
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET email1 = 'works@brunel.example' WHERE Customer = 900002"));
    const long before = count("SELECT COUNT(*) FROM Customer");
    // Two people of one name in other towns and without an address; a card of a stored address (in
    // another letter case); one whose second address is a stored customer's second address; and one
    // that gives its region and its business and home telephones.
    writeFile("Mail/Personal/Cards/people.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Smith\r\nN:Smith;John;;;\r\nADR;TYPE=HOME:;;2 Mill Lane;Leeds;;LS1 1AA;UK\r\n"
              "TEL;TYPE=HOME:0113 000001\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Smith\r\nN:Smith;John;;;\r\nADR;TYPE=HOME:;;9 Quay St;Hull;;HU1 1AA;UK\r\n"
              "TEL;TYPE=HOME:01482 000002\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nEMAIL;TYPE=WORK:ADA@Analytical.example\r\n"
              "TEL;TYPE=CELL:07700 900003\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Brunel Works\r\nEMAIL:sales@brunel.example\r\nEMAIL:works@brunel.example\r\n"
              "ORG:Brunel Works Ltd\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Fell Farm\r\nEMAIL:office@fellfarm.example\r\n"
              "ADR;TYPE=work:;;Top Road;Keswick;Cumbria;CA12 5AA;UK\r\nTEL;TYPE=work,voice:tel:017687 00001\r\n"
              "TEL;TYPE=work,voice:tel:017687 00002\r\nTEL;TYPE=home:017687 00003\r\nEND:VCARD\r\n");
    // The second scan must find the records the first one made, including the two John Smiths
    // without an address, or the count would grow past three.
    for (int scan = 1; scan <= 2; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Cards\")"));
        EXPECT_EQ(lastBox(), "Successfully processed Outlook folders");
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer") - before, 3) << "two John Smiths and the farm; a second scan adds none";
        // IFNULL is needed because joining a null with || makes the whole text null. The "-" also
        // shows that no home telephone from the other John Smiths was written into this record.
        EXPECT_EQ(scalar("SELECT City || '|' || Phone || '|' || IFNULL(HPhone, '-') FROM Customer WHERE Customer = 900010").toString(),
                  "York|01904 000000|-")
            << "the stored John Smith of another town is not touched";
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE Customer_Name = 'John Smith' AND City IN ('Leeds', 'Hull')"), 2);
        EXPECT_EQ(scalar("SELECT HPhone FROM Customer WHERE Customer_Name = 'John Smith' AND City = 'Hull'").toString(), "01482 000002");
        EXPECT_EQ(scalar("SELECT Mphone FROM Customer WHERE Customer = 900001").toString(), "07700 900003");
        EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email LIKE 'ada@*'"), 1);
        EXPECT_EQ(scalar("SELECT Company || '|' || email || '|' || email1 FROM Customer WHERE Customer = 900002").toString(),
                  "Brunel Works Ltd|sales@brunel.example|works@brunel.example");
        // The two work numbers fill Phone and then BPhone in the order of the card, the home
        // number goes to HPhone, and the "tel:" prefix is dropped.
        EXPECT_EQ(scalar("SELECT Region || '|' || Phone || '|' || BPhone || '|' || HPhone FROM Customer WHERE email = 'office@fellfarm.example'")
                      .toString(),
                  "Cumbria|017687 00001|017687 00002|017687 00003");
    }
}

TEST_F(IntOutlookTest, RefusalsAndFailures)
{
    // No mail store at all.
    writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName, {QStringLiteral("MailStore=") + mailRoot + "/none"});
    EXPECT_EQ(errorOf([&] { run("GetNewMessages"); }), 15121);
    // The message says where the store is looked for and which setting names it.
    EXPECT_EQ(lastError, "Cannot connect to Microsoft Outlook. Please make sure it is correctly installed\r\n" + storeHint(mailRoot + "/none"));

    // A folder whose messages cannot be listed: its cur is no directory.
    writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName, {QStringLiteral("MailStore=") + mailRoot});
    writeFile("Mail/Personal/Broken/cur", "not a directory");
    // The same command object as above now gets past the connection, so MailStore is read afresh
    // and not kept from the first run. A folder that cannot be listed stops the run with an error;
    // it is not counted among the failed messages.
    EXPECT_EQ(errorOf([&] { run("GetNewMessages"); }), 18400);
    EXPECT_EQ(lastError, "Please allow the program to access Outlook");
    QFile::remove(mailRoot + "/Personal/Broken/cur");
}

TEST_F(IntOutlookTest, AFolderThatMayNotBeReadIsRefused)
{
    message("Personal/Inbox", "1700000001.M1.h:2,S", "From: a@x.example\r\nDate: Tue, 14 Nov 2023 10:15:42 +0000\r\n", "x");
    const QString inboxCur = mailRoot + "/Personal/Inbox/cur";
    // Write permission alone leaves a folder that exists but cannot be listed.
    QFile::setPermissions(inboxCur, QFileDevice::WriteOwner);
    // An account with full rights can still read the folder, and the test would then prove
    // nothing. The permissions are put back before the skip because GTEST_SKIP returns at once.
    if (QFileInfo(inboxCur).isReadable()) {
        QFile::setPermissions(inboxCur, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that read every folder";
    }
    EXPECT_EQ(errorOf([&] { run("GetNewMessages"); }), 18400);
    EXPECT_EQ(lastError, "Please allow the program to access Outlook");
    // A failed EXPECT above does not leave the test, so this line is still reached and the folder
    // does not stay locked.
    QFile::setPermissions(inboxCur, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(IntOutlookTest, RecordsThatCannotBeStoredAreCountedAndNamed)
{
    // The database refuses one address: that card and that enquiry fail alone, the others are stored,
    // and the closing message names the count instead of claiming success.
    // (A trigger of the database file itself, written through SQLite beside the session.)
    {
        // This second connection is closed before the command runs, so that it holds no lock
        // against the session.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &raw), SQLITE_OK);
        char* message = nullptr;
        // ABORT undoes the statement that fired the trigger and leaves its transaction open, so
        // rows written earlier in the same batch remain. The trigger watches inserts and not
        // updates, which is enough for an address no customer has yet.
        const int rc = sqlite3_exec(raw,
                                    "CREATE TRIGGER RefuseBad BEFORE INSERT ON Customer WHEN NEW.email='bad@x.example' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                    nullptr, nullptr, &message);
        // The text stays null when the statement succeeds, so it is tested before it is printed;
        // sqlite3_free accepts a null.
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(raw);
    }
    // The refused card comes first, so Good Card is stored only if the load goes on after the
    // failure.
    writeFile("Mail/Personal/Clients/c.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad Card\r\nEMAIL:bad@x.example\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good Card\r\nEMAIL:good@x.example\r\nEND:VCARD\r\n");
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Clients\")"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email='good@x.example'"), 1);
    EXPECT_EQ(lastBox(), "Processed Outlook folders; encountered 1 errors; messages with errors were not copied");

    message("Personal/Enquiries", "1700000101.M1.h:2,S",
            "From: Bad <bad@x.example>\r\nSubject: Q\r\nDate: Mon, 20 Nov 2023 09:00:00 +0000\r\n", "City: Kendal\r\n");
    message("Personal/Enquiries", "1700000102.M2.h:2,S",
            "From: Good <fine@x.example>\r\nSubject: Q\r\nDate: Mon, 20 Nov 2023 09:00:00 +0000\r\n", "City: Kendal\r\n");
    // No EnquiryRecipient is given and these messages have no To header, so both enquiries must be
    // taken up without a match on the recipient.
    EXPECT_FALSE(run("GetNewEmailCustomers", "(OutlookFolder=\"Enquiries\")"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email='fine@x.example'"), 1);
    EXPECT_EQ(lastBox(), "Processed Outlook folders; encountered 1 errors; messages with errors were not copied");
}

TEST_F(IntOutlookTest, AValueLongerThanItsFieldFailsItsRecordWhetherNewOrReplaced)
{
    // City holds 50 characters. A new card's, and a card of a customer already stored (replaced in
    // place by its name), each fail alone; the stored customer keeps its city.
    QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET City='York' WHERE Customer=900003"));
    const QByteArray city(32000, 'c');
    // Long Town tests the insert, Carla Known the replacement, and Short Town, last in the file,
    // shows that neither failure ends the load.
    writeFile("Mail/Personal/Clients/c.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long Town\r\nEMAIL:long@x.example\r\nADR;TYPE=work:;;1 Road;" + city +
                  ";;LT1;\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carla Known\r\nEMAIL:carla@known.example\r\nADR;TYPE=work:;;2 Road;" +
                  city + ";;CK1;\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Short Town\r\nEMAIL:short@x.example\r\nADR;TYPE=work:;;3 Road;Leeds;;ST1;\r\n"
                  "END:VCARD\r\n");
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Clients\")"));
    EXPECT_EQ(lastBox(), "Processed Outlook folders; encountered 2 errors; messages with errors were not copied");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email='long@x.example'"), 0);
    // A city cut to 50 letters, or a field emptied before the update failed, would show here.
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=900003").toString(), "York");
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE email='short@x.example'").toString(), "Leeds");
    // The log names the contact and the reason, while the closing box holds no more than the
    // number of errors.
    EXPECT_TRUE(logText().contains("Error storing contact Long Town: The field is too small to accept the amount of data you attempted "
                                   "to add."))
        << logText().right(2000).toStdString();
}

TEST_F(IntOutlookTest, TheShippedDataExchangeRowsRunTheThreeCommands)
{
    // The store brings its empty message file along, which is why the last of the three commands
    // ends with one error.
    writeStore();
    writeFile("Mail/Personal/Clients/c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mo Client\r\nEMAIL:mo@x.example\r\nEND:VCARD\r\n");
    message("Personal/Enquiries", "1700000101.M1.h:2,S",
            "To: Sales <sales@mybusiness.example>\r\nFrom: Nia <nia@x.example>\r\nSubject: Q\r\nDate: Mon, 20 Nov 2023 09:00:00 +0000\r\n",
            "City: Kendal\r\n");
    // The rows are read from the tables and not written out here, so a menu item with a wrong
    // command or parameter fails the test. The join keeps the commands of this one object, and
    // Seq_No fixes the order that the lists below expect.
    const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT m.MenuItem, m.Command, m.Params FROM ZuRez_Menus m INNER JOIN ZuRez_Commands c ON m.Command = c.Command "
                       "WHERE m.Menu = 'Menu_SwbDxMore' AND c.CommandObject = 'Clientbook.IntOutlook' ORDER BY m.Seq_No"),
        dao::dbOpenSnapshot);
    QStringList items;
    QStringList finals;
    const QMap<QString, QString> answers{{"OutlookFolder=?", "OutlookFolder=\"Clients\""}};
    for (; !r->Eof(); r->MoveNext()) {
        items << r->value(0).toString();
        const QString command = r->value(1).toString();
        QString params = r->value(2).isNull() ? QString() : r->value(2).toString();
        // Parsed with the "=?" prompts still in the text, as the rows hold them; the answers are
        // put in afterwards.
        EXPECT_NO_THROW(OP_Lib::OP_GetParameters(command, params)) << params.toStdString();
        // The answers a user would give to the prompt.
        if (command == "GetNewEmailCustomers")
            params.replace("OutlookFolder=?", "OutlookFolder=\"Enquiries\"").replace("EnquiryRecipient=?", "EnquiryRecipient=\"Sales\"");
        else
            params.replace("OutlookFolder=?", "OutlookFolder=\"Clients\"");
        EXPECT_FALSE(run(command, params));
        // The message scan closes with an alert and the other two commands with a message box, so
        // the final text is fetched from different places.
        finals << (command == "GetNewMessages" ? lastAlert() : lastBox());
    }
    EXPECT_EQ(items, QStringList({"SwbDxMailContacts", "SwbDxMailEnquiries", "SwbDxMailMessages"}));
    EXPECT_EQ(finals, QStringList({"Successfully processed Outlook folders", "Successfully processed Outlook folders",
                                   "Processed Outlook folders; encountered 1 errors; messages with errors were not copied"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email IN ('mo@x.example', 'nia@x.example')"), 2);
    EXPECT_EQ(scalar("SELECT Type_Param1 FROM ZuRez_Commands WHERE Command='GetNewEmailCustomers'").toString(), "FixedClause");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email'"), 7);
    // The lookups by address use an index of the database file.
    sqlite3* raw = nullptr;
    // This read-only connection goes straight to SQLite, because the question is what the file
    // itself holds.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The text "(email)" matches an index on that column alone; one on email1 or on several
    // columns does not contain it.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND tbl_name='Customer' AND instr(sql, '(email)') > 0",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // The statement is finalized first, since sqlite3_close refuses a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(IntOutlookTest, TheLoadersAreBoundToTheirObjects)
{
    const auto customers = Clientbook::modLoad::CreateCustomerLoader();
    // An ASSERT, because the next line reads through both pointers.
    ASSERT_TRUE(customers && customers->Fields());
    // email is a field of Customer, and Com_Type below is one of Communication, so a loader bound
    // to the other's table would be noticed.
    EXPECT_TRUE(customers->Fields()->item(QStringLiteral("email")));
    const auto comms = Clientbook::modLoad::CreateCommLoader();
    ASSERT_TRUE(comms && comms->Fields());
    EXPECT_TRUE(comms->Fields()->item(QStringLiteral("Com_Type")));
}

// A file made before the e-mail columns were indexed: the first contact load indexes them on the file,
// so that a card's look-up by address reads the rows that hold it rather than the whole table; and the
// cards are written in batches, not each with a commit of its own.
TEST_F(IntOutlookTest, ContactsAreLookedUpThroughIndexesAndWrittenInBatches)
{
    // Each address column has a SELECT of its own, joined by UNION ALL, which lets SQLite use a
    // separate index for each.
    const char* const plan = "EXPLAIN QUERY PLAN SELECT Customer FROM Customer WHERE Customer IN (SELECT Customer FROM Customer WHERE email IN "
                             "('a@x') UNION ALL SELECT Customer FROM Customer WHERE email1 IN ('a@x') UNION ALL SELECT Customer FROM "
                             "Customer WHERE email2 IN ('a@x') UNION ALL SELECT Customer FROM Customer WHERE email3 IN ('a@x'))";
    // Opens the file anew at each call, so it sees what has been committed to the file and not
    // what the session alone knows.
    auto planOf = [&] {
        QString text;
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Column 3 of an EXPLAIN QUERY PLAN row is its readable text, in which SCAN stands for
        // reading a table or index from end to end and SEARCH for a look-up.
        if (sqlite3_prepare_v2(raw, plan, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return text;
    };
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &raw), SQLITE_OK);
        // The index on email is left in place; the three others are the ones the load has to make
        // again.
        EXPECT_EQ(sqlite3_exec(raw, "DROP INDEX IX_Customer_email1; DROP INDEX IX_Customer_email2; DROP INDEX IX_Customer_email3", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Secures the starting point: with no SCAN in the plan now, its absence after the load would
    // prove nothing.
    EXPECT_TRUE(planOf().contains(QLatin1String("SCAN"))) << planOf().toStdString();

    constexpr int kCards = 120;
    QByteArray cards;
    for (int i = 0; i < kCards; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Batch " + QByteArray::number(i) + "\r\nEMAIL:batch" + QByteArray::number(i) +
                 "@x.example\r\nEMAIL:second" + QByteArray::number(i) + "@x.example\r\nEND:VCARD\r\n";
    writeFile("Mail/Personal/Batch/b.vcf", cards);
    // The session's own SQLite handle is needed, because a commit hook reports the commits of its
    // own connection and no others.
    auto* backend = dynamic_cast<dao::SqliteBackend*>(QX_LibGlobals::QX_DB()->backend().get());
    ASSERT_TRUE(backend);
    int commits = 0;
    // The callback counts first and then returns 0, which lets the commit go on; another value
    // would turn it into a rollback.
    sqlite3_commit_hook(
        backend->handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    EXPECT_FALSE(run("GetNewCustomers", "(OutlookFolder=\"Batch\")"));
    // The hook holds a pointer to the local variable commits, so it is taken off before that
    // variable goes out of scope.
    sqlite3_commit_hook(backend->handle(), nullptr, nullptr);
    EXPECT_EQ(lastBox(), "Successfully processed Outlook folders");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Customer WHERE email LIKE 'batch*' AND email1 LIKE 'second*'"), kCards);
    // For 120 cards the highest number that passes is 39 commits (117 is below 120, while 40 would
    // give 120), so more than three cards must share a commit on average.
    EXPECT_LT(commits * 3, kCards) << "cards written in batches, not one commit each";
    const QString after = planOf();
    EXPECT_FALSE(after.contains(QLatin1String("SCAN"))) << after.toStdString();
    // The names show that the look-up goes through the three indexes dropped above, one for each
    // column.
    for (const char* column : {"email1", "email2", "email3"})
        EXPECT_TRUE(after.contains(QLatin1String("IX_Customer_") + QLatin1String(column))) << after.toStdString();
}

TEST_F(IntOutlookTest, ADiskThatFillsStopsTheLoadAndSaysWhatWasStored)
{
    constexpr int kMessages = 200;
    const QByteArray body = QByteArray(3000, 'z') + "\r\n";
    // Adding i to 10000 keeps five digits, so the file names run from 1700010000 to 1700010199
    // without a repeat. The messages share sender and minute, and the number in the subject tells
    // them apart.
    for (int i = 0; i < kMessages; ++i)
        message("Personal/Inbox", "17000" + QByteArray::number(10000 + i) + ".M1.h:2,S",
                "From: Ada Lovelace <ada@analytical.example>\r\nSubject: Order " + QByteArray::number(i) +
                    "\r\nDate: Tue, 14 Nov 2023 10:15:00 +0000\r\n",
                body);
    const int before = count("SELECT COUNT(*) FROM Communication");
    auto* backend = dynamic_cast<dao::SqliteBackend*>(QX_LibGlobals::QX_DB()->backend().get());
    ASSERT_TRUE(backend);
    // Room for about a third of the messages: the disk fills part of the way through the load.
    ASSERT_TRUE(diskroom::leaveRoom(backend->handle(), dbPath, kMessages * body.size() / 3));
    // Made here and not by run, since BatchMs has to be set before the load starts; run finds
    // outlook filled and uses this object.
    outlook = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.IntOutlook"));
    auto* command = dynamic_cast<Clientbook::IntOutlook*>(outlook.get());
    ASSERT_TRUE(command);
    command->BatchMs = 0;  // a commit a record: what was stored is known to the record
    // Zero stands for no error thrown, so a run that ends normally fails the check on 3026 instead
    // of passing unnoticed.
    int number = 0;
    QString text;
    try {
        run("GetNewMessages");
    } catch (const rt::RuntimeError& e) {
        number = e.number();
        text = e.description();
    }
    // Counted in the table and then compared with the number in the error text, so the message
    // cannot claim more or fewer records than were stored.
    const int stored = count("SELECT COUNT(*) FROM Communication") - before;
    EXPECT_EQ(number, 3026) << text.toStdString();
    EXPECT_TRUE(text.contains(QFileInfo(dbPath).fileName()) && text.contains(QStringLiteral("the disk is full"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The load stopped there: %1 records read before were stored.").arg(stored))) << text.toStdString();
    // Neither bound may be reached: 0 would mean there was no room from the start and 200 that the
    // disk did not fill, and in both cases the load would not have been stopped part of the way.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kMessages);
    // Each body has 3000 letters, so a null or shorter text would betray a row written in part.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication WHERE Customer = 900001 AND Subject LIKE 'Order *' AND "
                    "(Com_Details IS NULL OR length(Com_Details) < 3000)"),
              0)
        << "each stored message is whole";
    EXPECT_EQ(diskroom::integrity(backend->handle(), dbPath), "ok");
    // With room made, a run again stores the rest, each message once.
    ASSERT_TRUE(diskroom::leaveRoom(backend->handle(), dbPath, -1));
    // The scan starts over from the first message and must recognise the ones already stored for
    // the total to come to 200.
    EXPECT_FALSE(run("GetNewMessages"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Communication") - before, kMessages);
    // A total of 200 could still hide one message stored twice and another missed, so repeated
    // subjects are looked for as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT Subject FROM Communication WHERE Customer = 900001 AND Subject LIKE 'Order *' "
                    "GROUP BY Subject HAVING COUNT(*) > 1)"),
              0);
}

}  // namespace
