// The mail store's message reader: sender, times, decoded subject, the text body (plain part first,
// else HTML reduced to text), recipients, the reply's address and the Maildir file name's flags and
// delivery time; attachments and attached messages are never read as the body.
#include "../support/ChildRun.h"
#include "platform/office/MailHeaderFilter.h"
#include "platform/office/MailMessage.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using office::MailMessage;

namespace {

// One message that holds many header and body forms at once. Its three times differ on purpose:
// Date is 10:15:42, the upper Received 10:16:59 and the lower one 10:15:50, so a test can tell
// which of them a field came from. The Cc header is a group with two members.
const QByteArray kAlternative =
    "From: \"Ada Lovelace\" <ada@analytical.example>\r\n"
    "To: Sales <sales@mybusiness.example>, plain@x.example\r\n"
    "Cc: Team: c1@x.example, \"C Two\" <c2@x.example>;\r\n"
    "Subject: =?UTF-8?Q?Caf=C3=A9_order?=\r\n"
    "Date: Tue, 14 Nov 2023 10:15:42 +0000\r\n"
    "Received: from mx2 by mx1; Tue, 14 Nov 2023 10:16:59 +0000\r\n"
    "Received: from origin by mx2; Tue, 14 Nov 2023 10:15:50 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Two caf=C3=A9s, =\r\nplease.\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>HTML copy</p>\r\n"
    "--b1--\r\n";

// The file name passed in carries 1600000000, a time in 2020, while the headers are of 2023. A
// reader that took the delivery time from the name although a Received header is there would fail
// the check of ReceivedTime.
TEST(MailMessageTest, AMultipartMessageGivesItsHeadersDecodedAndItsPlainPart)
{
    const MailMessage m = MailMessage::Parse(kAlternative, "/x/cur/1600000000.M1P1.host:2,S");
    ASSERT_TRUE(m.IsValid()) << m.Error().toStdString();
    EXPECT_EQ(m.SenderName, "Ada Lovelace");
    EXPECT_EQ(m.SenderAddress, "ada@analytical.example");
    EXPECT_EQ(m.Subject, QString::fromUtf8("Caf\u00e9 order"));
    // The equals sign at the end of the encoded line is a soft break, so both lines join to one.
    // The line end before the next boundary belongs to the boundary in MIME, which is why the
    // expected text has none at its end.
    EXPECT_EQ(QString(m.Body).remove('\r'), QString::fromUtf8("Two caf\u00e9s, please.")) << m.Body.toStdString();
    EXPECT_EQ(m.Senton, QDateTime(QDate(2023, 11, 14), QTime(10, 15, 42), Qt::UTC));
    EXPECT_EQ(m.ReceivedTime, QDateTime(QDate(2023, 11, 14), QTime(10, 16, 59), Qt::UTC)) << "the topmost Received header";
    // Two addresses come from To and two from the Cc group; the group's own name, Team, is not
    // counted. The count is asserted, not just expected, because the lines below index the list up
    // to 3.
    ASSERT_EQ(m.Recipients.size(), 4) << "To then Cc, the group's members flattened";
    EXPECT_EQ(m.Recipients[0].Name, "Sales");
    EXPECT_EQ(m.Recipients[0].Address, "sales@mybusiness.example");
    EXPECT_EQ(m.Recipients[1].Address, "plain@x.example");
    EXPECT_EQ(m.Recipients[2].Address, "c1@x.example");
    EXPECT_EQ(m.Recipients[3].Name, "C Two");
    EXPECT_TRUE(m.To.contains("sales@mybusiness.example"));
    EXPECT_EQ(m.ReplyRecipient.Address, "ada@analytical.example") << "no Reply-To: the sender";
    EXPECT_EQ(m.Flags, "S");
    EXPECT_FALSE(m.IsDraft());
}

// Each row gives header lines, a file name and what must come of the two together, since flags and
// the fallback time are taken from the name and not from the message.
TEST(MailMessageTest, HeaderCases)
{
    struct Case {
        const char* what;
        QByteArray headers;
        const char* fileName;
        QString senderName, replyAddress;
        QDateTime received;
        bool draft;
    };
    // Expected in the four rows whose file names begin with 1700000000. The last row's name has no
    // leading number and its message no Received header, so there the invalid QDateTime is
    // expected.
    const QDateTime delivery = QDateTime::fromSecsSinceEpoch(1700000000);
    // Of several Reply-To addresses the first is the one used. Only the row with D among its flags
    // is a draft; a name without the ":2," part, as in the fourth row, has no flags and so is
    // none.
    const Case cases[] = {
        {"reply-to wins over From", "From: Bounce <b@list.example>\r\nReply-To: One <r1@x.example>, r2@x.example\r\n",
         "1700000000.M1.h:2,S", "Bounce", "r1@x.example", delivery, false},
        {"a sender without a display name is its address", "From: only@x.example\r\n", "1700000000.M1.h:2,", "only@x.example",
         "only@x.example", delivery, false},
        {"no Received header: the delivery time of the file name", "From: a@x.example\r\n", "1700000000.M2.h:2,DS", "a@x.example",
         "a@x.example", delivery, true},
        {"an unreadable Received date falls back too", "From: a@x.example\r\nReceived: from x by y; not a date\r\n",
         "1700000000.M3.h", "a@x.example", "a@x.example", delivery, false},
        {"no From: no sender, no reply", "Subject: lonely\r\n", "junk", "", "", QDateTime(), false},
    };
    for (const Case& c : cases) {
        // The headers of each row end in a line end already, so the one added here makes the blank
        // line that closes the header block.
        const MailMessage m = MailMessage::Parse(c.headers + "\r\nbody\r\n", c.fileName);
        ASSERT_TRUE(m.IsValid()) << c.what;
        EXPECT_EQ(m.SenderName, c.senderName) << c.what;
        EXPECT_EQ(m.ReplyRecipient.Address, c.replyAddress) << c.what;
        EXPECT_EQ(m.ReceivedTime, c.received) << c.what;
        EXPECT_EQ(m.IsDraft(), c.draft) << c.what;
    }
}

TEST(MailMessageTest, BodyCases)
{
    struct Case {
        const char* what;
        QByteArray message;
        QString body;
    };
    // In the HTML row style and script go together with their content, even where a script string
    // holds tags. The end of a paragraph and a br each give a line break, &#233; gives the
    // character of code 233 (U+00E9), and an entity that is not known stays as written. In the
    // next row the byte EF becomes U+00EF by the character set the part declares. The last two
    // rows show that an attached part is passed over for a later HTML part, and that a body may be
    // empty in a valid message.
    const Case cases[] = {
        {"HTML only is reduced to text",
         "From: a@x.example\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         "<html><head><style>p {color:red}</style><script>var s = \"<p>x</p>\";</script></head>"
         "<body><p>Dear&nbsp;Sir</p>Fish &amp; chips<br>&#233;&#x263A; &lt;b&gt; &bogus;<!-- note -->\nnext</body></html>",
         QString::fromUtf8("Dear Sir\nFish & chips\n\u00e9\u263a <b> &bogus;\nnext")},
        {"latin-1 text is read as UTF-8", "From: a@x.example\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\nna\xefve",
         QString::fromUtf8("na\u00efve")},
        {"an attachment is no body",
         "From: a@x.example\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: text/plain\r\n"
         "Content-Disposition: attachment; filename=a.txt\r\n\r\nattached\r\n--z\r\nContent-Type: text/html\r\n\r\n<b>shown</b>\r\n--z--\r\n",
         QStringLiteral("shown")},
        {"an attached message is not opened",
         "From: a@x.example\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: message/rfc822\r\n\r\n"
         "From: inner@x.example\r\n\r\nhidden\r\n--z--\r\n",
         QString()},
    };
    for (const Case& c : cases) {
        const MailMessage m = MailMessage::Parse(c.message, "1.M.h");
        ASSERT_TRUE(m.IsValid()) << c.what;
        // CRs are dropped so that the expected texts can be written with LF alone; this test
        // therefore says nothing about the form of the line ends.
        EXPECT_EQ(QString(m.Body).remove('\r'), c.body) << c.what << ": " << m.Body.toStdString();
    }
}

// A message written without the blank line after its headers: the lines from the first that is no
// header field on are its body, neither dropped with the header block nor read as header lines up to a
// later blank line (a multipart body's first boundary and its part's header lines, whose text then
// kept the closing boundary); a message of headers alone has no body; one too large to be read again so is not read, its error saying why. From memory and from a
// file alike.
TEST(MailMessageTest, TextAfterHeadersWithoutABlankLineIsTheBody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each repeated line is 76 + 2 = 78 bytes, so 60000 of them make 4,680,000 bytes of text after
    // headers that lack their blank line.
    const QByteArray large = "From: a@x.example\r\nSubject: S\r\nPlease call back\r\n" + QByteArray(76, 'x').append("\r\n").repeated(60000);
    // A multipart message with its lines ending in eol and no blank line after its header lines.
    const auto multipart = [](const QByteArray& eol, const QByteArray& preamble) {
        // The preamble goes in as it stands and must bring its own line end. When it is empty, the
        // first boundary comes directly under the Content-Type line. The only blank line is the
        // one after the part's header, which must not be taken for the end of the message's own
        // headers.
        return "From: a@x.example" + eol + "MIME-Version: 1.0" + eol + "Content-Type: multipart/mixed; boundary=b" + eol + preamble + "--b" +
               eol + "Content-Type: text/plain" + eol + eol + "Inner text" + eol + "--b--" + eol;
    };
    // The form of a line decides where the text starts: "Note: call back" directly after From is
    // still a header field, so only "Thanks" is left as the body. Once a line that is no field has
    // come, nothing after it is a header again, so "Note: back" and the blank line below "Please
    // call" stay in the body.
    const struct {
        const char* what;
        QByteArray message;
        QString body;  // "<failed...>" when it is not read
    } cases[] = {
        {"lines in CR LF", "From: a@x.example\r\nSubject: S\r\nPlease call back\r\nThanks\r\n", "Please call back\r\nThanks\r\n"},
        {"lines in LF", "From: a@x.example\nSubject: S\nPlease call back\nThanks\n", "Please call back\nThanks\n"},
        {"no line end after the text", "From: a@x.example\r\nSubject: S\r\nPlease call back", "Please call back"},
        {"a line like a header field before the text is a header field", "From: a@x.example\r\nNote: call back\r\nThanks\r\n",
         "Thanks\r\n"},
        {"a folded line goes on with its field", "From: a@x.example\r\nSubject: S\r\n more\r\nThanks\r\n", "Thanks\r\n"},
        {"the text in its transfer encoding", "From: a@x.example\r\nContent-Transfer-Encoding: quoted-printable\r\nCaf=C3=A9 =\r\nok\r\n",
         QString::fromUtf8("Caf\u00e9 ok\r\n")},
        {"headers alone", "From: a@x.example\r\nSubject: S\r\n", ""},
        {"a text line, then lines like header fields and a blank line", "From: a@x.example\r\nPlease call\r\nNote: back\r\n\r\nThanks\r\n",
         "Please call\r\nNote: back\r\n\r\nThanks\r\n"},
        // A multipart body whose first boundary follows the header lines: the text part, never the
        // closing boundary after it.
        {"a multipart body in CR LF", multipart("\r\n", ""), "Inner text"},
        {"a multipart body in LF", multipart("\n", ""), "Inner text"},
        {"a multipart body in CR", multipart("\r", ""), "Inner text"},
        {"a multipart body after a preamble", multipart("\r\n", "Preamble.\r\n"), "Inner text"},
        {"a multipart body of an attachment alone",
         "From: a@x.example\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n--b\r\nContent-Type: application/pdf\r\n"
         "Content-Disposition: attachment\r\n\r\nJVBERi0=\r\n--b--\r\n",
         ""},
        {"too large", large, "<failed>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each row its own file, from 1700000001 on. The same path is passed to
        // Parse as the name, so both ways of reading start from equal names and bytes.
        const QString path = dir.filePath(QStringLiteral("%1.M1.h:2,S").arg(1700000000 + ++n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.message) == c.message.size());
        // QFile buffers what is written; without closing it here ReadFile could find the file
        // short or empty.
        file.close();
        for (const MailMessage& m : {MailMessage::Parse(c.message, path), MailMessage::ReadFile(path)}) {
            // The body column doubles as a marker for rows that must be refused. The continue goes
            // on to the other reading of the same row, so the refusal is checked from memory and
            // from the file.
            if (c.body == QLatin1String("<failed>")) {
                EXPECT_FALSE(m.IsValid()) << c.what;
                EXPECT_TRUE(m.Error().contains(QLatin1String("no blank line"))) << c.what << ": " << m.Error().toStdString();
                continue;
            }
            ASSERT_TRUE(m.IsValid()) << c.what << ": " << m.Error().toStdString();
            // Compared with its CRs, unlike in the body cases above: the text must keep the line
            // ends it was written with, and a last line without one must not gain any.
            EXPECT_EQ(m.Body, c.body) << c.what;
            // The lines before the text must still count as headers when the message is split
            // without a blank line.
            EXPECT_EQ(m.SenderAddress, "a@x.example") << c.what;
        }
    }
}

TEST(MailMessageTest, FileNamesAndUnreadableInput)
{
    // Flags are the letters after ":2,"; a name without that part, as files in a Maildir's new
    // folder have, gives an empty string and no error.
    EXPECT_EQ(MailMessage::MaildirFlags("/m/cur/1700000000.M1.host:2,FRS"), "FRS");
    EXPECT_EQ(MailMessage::MaildirFlags("/m/new/1700000000.M1.host"), "");
    EXPECT_EQ(MailMessage::DeliveryTime("1700000000.M1.host:2,S"), QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_FALSE(MailMessage::DeliveryTime("notes.txt").isValid());
    // Twenty nines are beyond the 64-bit range, whose signed maximum has 19 digits. Such a number
    // must give an invalid time, not one wrapped round to some other date.
    EXPECT_FALSE(MailMessage::DeliveryTime("99999999999999999999.M1").isValid());
    // A file that cannot be opened still gives a message object; callers learn of the failure from
    // IsValid and Error.
    const MailMessage missing = MailMessage::ReadFile("/nonexistent/cur/1700000000.M1.h:2,S");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.Error().isEmpty());
}

TEST(MailMessageTest, HeadersAsOtherMailersWriteThemLoseNoText)
{
    struct Case {
        const char* what;
        QByteArray headers;
        QString senderName, subject;
    };
    // White space between two adjacent encoded words is dropped, while the spaces round the plain
    // "and" are kept. In the split row the two UTF-8 bytes of one character lie in different
    // words, so the bytes of the words have to be joined before they are converted; converting
    // word by word would lose the character. Unfolding removes only the line end and keeps the
    // blank after it, hence the tab in the expected subject. X is no known encoding, so that word
    // stays as written.
    const Case cases[] = {
        {"adjacent base64 words, the first padded", "From: =?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?= <a@x.example>\r\nSubject: =?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?=\r\n",
         "abcd", "abcd"},
        {"a character split between two words",
         "From: =?UTF-8?B?Wm/D?= =?UTF-8?B?qyBaw7xyaWNo?= <z@x.example>\r\nSubject: =?UTF-8?B?Wm/D?=\r\n =?UTF-8?B?qyBaw7xyaWNo?=\r\n",
         QString::fromUtf8("Zo\u00eb Z\u00fcrich"), QString::fromUtf8("Zo\u00eb Z\u00fcrich")},
        {"words of two character sets with text between",
         "From: a@x.example\r\nSubject: =?ISO-8859-1?Q?Caf=E9?= and =?UTF-8?Q?cr=C3=A8me_br=C3=BBl=C3=A9e?=\r\n", "a@x.example",
         QString::fromUtf8("Caf\u00e9 and cr\u00e8me br\u00fbl\u00e9e")},
        {"a folded display name and subject", "From: Plain Name\r\n Folded <j@example.de>\r\nSubject: a long\r\n\tsubject\r\n",
         "Plain Name Folded", "a long\tsubject"},
        {"a word that does not decode stays as it stands", "From: a@x.example\r\nSubject: =?UTF-8?X?abc?= plain\r\n", "a@x.example",
         "=?UTF-8?X?abc?= plain"},
    };
    for (const Case& c : cases) {
        const MailMessage m = MailMessage::Parse(c.headers + "\r\nbody\r\n", "1700000000.M1.h:2,S");
        ASSERT_TRUE(m.IsValid()) << c.what;
        EXPECT_EQ(m.SenderName, c.senderName) << c.what;
        EXPECT_EQ(m.Subject, c.subject) << c.what;
    }
}

// The sent time falls back in steps: the Date header, then the received time, which itself comes
// from the Received header before the file name. In the second message the name would give
// 22:13:20 UTC of the same day, so 10:16:59 can only come from the header.
TEST(MailMessageTest, AMessageWithoutDateWasSentWhenItWasDelivered)
{
    const QDateTime delivery = QDateTime::fromSecsSinceEpoch(1700000000);
    EXPECT_EQ(MailMessage::Parse("From: a@x.example\r\n\r\nbody\r\n", "1700000000.M1.h:2,S").Senton, delivery);
    EXPECT_EQ(MailMessage::Parse("From: a@x.example\r\nDate: not a date\r\nReceived: from a by b; Tue, 14 Nov 2023 10:16:59 +0000\r\n"
                                 "\r\nbody\r\n",
                                 "1700000000.M1.h:2,S")
                  .Senton,
              QDateTime(QDate(2023, 11, 14), QTime(10, 16, 59), Qt::UTC));
}

TEST(MailMessageTest, TwoContentTypesGiveTheBodyOfTheParts)
{
    // GMime takes the last Content-Type, which would make the raw text of the parts the body.
    const QByteArray parts = "--XX\r\nContent-Type: text/plain\r\n\r\nhello plain\r\n--XX\r\nContent-Type: text/html\r\n\r\n"
                             "<p>hello</p>\r\n--XX--\r\n";
    // Both orders are tried, so a rule of taking simply the first or the last Content-Type would
    // fail one of them. The multipart type has to win in either place, also when its boundary
    // stands on a folded line.
    for (const QByteArray& types : {QByteArray("Content-Type: multipart/alternative;\r\n boundary=\"XX\"\r\nContent-Type: text/plain\r\n"),
                                    QByteArray("Content-Type: text/plain\r\nContent-Type: multipart/alternative; boundary=\"XX\"\r\n")}) {
        const MailMessage m = MailMessage::Parse("From: a@x.example\r\nMIME-Version: 1.0\r\n" + types + "\r\n" + parts, "1.M.h");
        EXPECT_EQ(QString(m.Body).remove('\r'), "hello plain") << types.toStdString();
    }
}

TEST(MailMessageTest, FilesAreReadWithinTheirCapsAndAttachmentsAreNeverHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the full path. The file is closed when the lambda returns, so its bytes are on disk
    // before a test reads it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A 3 MB text body is read to its first megabyte; a 4 MB attachment is not read.
    const QString big = write("1700000000.M1.h:2,S",
                              "From: a@x.example\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\n" +
                                  QByteArray(3 << 20, 'x') + "\r\n--z\r\nContent-Type: application/octet-stream\r\n"
                                  "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray(4 << 20, 'A') + "\r\n--z--\r\n");
    const MailMessage m = MailMessage::ReadFile(big);
    ASSERT_TRUE(m.IsValid()) << m.Error().toStdString();
    // The text is cut at 1 << 20 = 1048576 characters, one for each byte here, and the message
    // stays valid: a long body is shortened without an error.
    EXPECT_EQ(m.Body, QString(1 << 20, QLatin1Char('x')));
    EXPECT_EQ(m.SenderAddress, "a@x.example");

    // The cap is shared by the whole program, so it is saved and put back straight after the one
    // read that needs it small. Left at 1 MiB, it would also refuse larger files in tests that run
    // later.
    const qint64 saved = MailMessage::MaxFileBytes();
    MailMessage::SetMaxFileBytes(1 << 20);
    const MailMessage refused = MailMessage::ReadFile(big);
    MailMessage::SetMaxFileBytes(saved);
    EXPECT_FALSE(refused.IsValid());
    EXPECT_TRUE(refused.Error().contains(QStringLiteral("more than the 1048576"))) << refused.Error().toStdString();
    // Even a refused file has its received time, taken from its name, so it can still be put in
    // order by date.
    EXPECT_EQ(refused.ReceivedTime, QDateTime::fromSecsSinceEpoch(1700000000));
}

// Header blocks beyond what real mail holds (or holding a NUL) are reduced to the fields the reader
// uses before GMime parses them; blocks of parts and of attached messages as well as the message's own.
TEST(MailMessageTest, HeaderBlocksBeyondTheBoundsAreReducedToWhatIsRead)
{
    // One field more than the bound, so that the junk alone takes a block over it, wherever the
    // rows below put it.
    QByteArray junk;
    for (int i = 0; i < office::MailHeaderFilter::MaxFields + 1; ++i)
        junk += "X-Junk-" + QByteArray::number(i) + ": v\r\n";
    struct Case {
        const char* what;
        QByteArray message;
        bool filtered;
        QString sender, subject, body;
    };
    // In the second row the fields that matter come after the junk and From is folded, so the
    // filter has to go through the whole block and keep continuation lines with their field. The
    // part's boundary has a space in it and is quoted in the header but not in the body. The NUL
    // row states its length, 45 bytes, because a QByteArray made from the literal alone would end
    // at the first NUL.
    const Case cases[] = {
        {"a block of ordinary size is left as it is", "From: A <a@x.example>\r\nX-One: 1\r\nSubject: S\r\n\r\nbody\r\n", false, "A", "S", "body"},
        {"the message's own block, the fields read after the junk",
         junk + "Received: from b by c; Tue, 14 Nov 2023 10:16:59 +0000\r\nFrom: A\r\n <a@x.example>\r\nSubject: S\r\n\r\nbody\r\n", true, "A", "S",
         "body"},
        {"a part's block",
         "From: a@x.example\r\nSubject: S\r\nContent-Type: multipart/mixed; boundary=\"z z\"\r\n\r\npreamble\r\n--z z\r\n" + junk +
             "Content-Type: text/plain\r\n\r\npart body\r\n--z z--\r\n",
         true, "a@x.example", "S", "part body"},
        {"an attached message's block",
         "From: a@x.example\r\nSubject: S\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\n"
         "outer\r\n--z\r\nContent-Type: message/rfc822\r\n\r\n" +
             junk + "From: inner@x.example\r\n\r\nhidden\r\n--z--\r\n",
         true, "a@x.example", "S", "outer"},
        {"a NUL in a header", QByteArray("From: A <a@x.exam\0ple>\r\nSubject: S\0\r\n\r\nbody\r\n", 45), true, "A", "S", "body"},
    };
    for (const Case& c : cases) {
        bool filtered = false;
        const QByteArray bytes = office::MailHeaderFilter::Filtered(c.message, &filtered);
        EXPECT_EQ(filtered, c.filtered) << c.what;
        // A junk line is at least 13 bytes long, so a result under 400 bytes can hold 30 of them
        // at most. The NUL row is shorter than that from the start; for it the flag is the real
        // check.
        if (c.filtered)
            EXPECT_LT(bytes.size(), 400) << c.what << ": " << bytes.toStdString();
        // Parse gets the unfiltered bytes, so the values below also show that the reader copes
        // with such blocks by itself.
        const MailMessage m = MailMessage::Parse(c.message, "1700000000.M1.h:2,S");
        ASSERT_TRUE(m.IsValid()) << c.what;
        EXPECT_EQ(m.SenderName, c.sender) << c.what;
        EXPECT_EQ(m.Subject, c.subject) << c.what;
        EXPECT_EQ(m.Body.trimmed(), c.body) << c.what;
    }
}

// A file of a million short header lines, read by a child process (this program run again for one
// test): its peak memory stays low and the message is read whole. GMime alone held such a message's
// headers in about half a gigabyte.
TEST(MailMessageTest, AMillionHeaderLinesAreReadInLittleMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("1700000000.M1.h:2,S"));
    {
        // The inner block closes the file, and so writes out its buffer, before the child process
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Received: from a by b; Tue, 14 Nov 2023 10:16:59 +0000\r\n");
        QByteArray block;
        for (int i = 0; i < 1000000; ++i) {
            block += "X-H: " + QByteArray::number(i) + "\r\n";
            // Written out in pieces of about a megabyte, so that the parent does not hold the
            // whole file, which comes to nearly 13 million bytes.
            if (block.size() > (1 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        // The sender, subject and date follow the million lines, so a reader that stopped early to
        // save memory would miss them and fail the comparison below.
        f.write(block + "From: Ada <ada@x.example>\r\nSubject: Many lines\r\nDate: Tue, 14 Nov 2023 10:15:42 +0000\r\n\r\nThe body.\r\n");
    }
    // The first argument is the suite and test name of the child's side below; a change of either
    // name has to be made here as well.
    const childrun::Outcome child = childrun::run(QStringLiteral("MailMessageChild.ReadsTheMessage"), path);
    EXPECT_TRUE(child.finished) << child.output.toStdString();
    // The fields stand in the order in which the child joins them, with a bar between them; both
    // sides must change together.
    EXPECT_EQ(child.result, QStringLiteral("Ada|ada@x.example|Many lines|The body.|2023-11-14T10:15:42Z")) << child.output.toStdString();
    // Without a measured start the difference in the next check would mean nothing.
    EXPECT_GT(child.startKib, 0);
    // The limit is 100 MiB over the child's peak before the read, so what the program and its
    // libraries take at start does not count.
    EXPECT_LT(child.peakKib - child.startKib, 100 * 1024) << "memory taken by the read, in KiB (the program's start took "
                                                          << child.startKib << ")";
}

// The child's side: runs only when the test above starts it.
TEST(MailMessageChild, ReadsTheMessage)
{
    // The path is the child's task; in an ordinary run of all tests there is none, and the test
    // skips itself.
    const QString path = childrun::task();
    if (path.isEmpty())
        GTEST_SKIP() << "run by MailMessageTest";
    // Has to be taken before the read: a peak never falls, so one taken later would already
    // include the memory being measured.
    const long start = childrun::peakKib();
    const MailMessage m = MailMessage::ReadFile(path);
    // On failure the error takes the place of the fields, so the parent's comparison fails and
    // shows the reason.
    childrun::report(m.IsValid() ? QStringList{m.SenderName, m.SenderAddress, m.Subject, m.Body.trimmed(),
                                               m.Senton.toUTC().toString(Qt::ISODate)}
                                       .join(QLatin1Char('|'))
                                 : QStringLiteral("invalid: ") + m.Error(),
                     start);
}

}  // namespace
