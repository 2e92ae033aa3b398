// Line ends of message files as other programs write them: every form, in the headers and in a
// multipart body apart, read by the message reader from memory and from a file; and the line-end
// reader's own rule, whole and in pieces.
#include "platform/office/MailLineEnds.h"
#include "platform/office/MailMessage.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>

using office::MailLineEnds;
using office::MailMessage;

namespace {

const struct {
    const char* name;
    QByteArray eol;
} kForms[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}, {"LF CR", "\n\r"}};

// A received message with a folded To header and a multipart body (its text part and an attachment),
// its header lines ending in headerEol, the blank line after them in blankEol (bodyEol when null) and
// the lines after that in bodyEol.
QByteArray formMessage(const QByteArray& headerEol, const QByteArray& bodyEol, const QByteArray& blankEol = QByteArray())
{
    const QList<QByteArray> headers = {"From: Ada Lovelace <ada@analytical.example>", "To: Bob <bob@y.example>,", " Cy <cy@z.example>",
                                       "Subject: Line", " ends", "Date: Tue, 14 Nov 2023 10:15:42 +0000", "MIME-Version: 1.0",
                                       "Content-Type: multipart/mixed; boundary=\"part-b\""};
    const QList<QByteArray> body = {"",
                                    "This is a multi-part message in MIME format.",
                                    "--part-b",
                                    "Content-Type: text/plain; charset=utf-8",
                                    "Content-Transfer-Encoding: quoted-printable",
                                    "",
                                    "First line,=",
                                    " joined.",
                                    "",
                                    "Third line.",
                                    "--part-b",
                                    "Content-Type: application/octet-stream; name=\"price.bin\"",
                                    "Content-Disposition: attachment; filename=\"price.bin\"",
                                    "Content-Transfer-Encoding: base64",
                                    "",
                                    "AAECAwQFBgcICQ==",
                                    "--part-b--",
                                    ""};
    return headers.join(headerEol) + headerEol + (blankEol.isNull() ? bodyEol : blankEol) + body.mid(1).join(bodyEol);
}

// Subject, date, recipients and body (its CRs dropped) of a message; its error when it is not read.
QString seen(const MailMessage& m)
{
    if (!m.IsValid())
        return QStringLiteral("<failed: ") + m.Error() + QLatin1Char('>');
    QStringList to;
    for (const office::MailRecipient& r : m.Recipients)
        to << r.Name + QLatin1Char(' ') + r.Address;
    return m.Subject + QLatin1Char('|') + m.Senton.toUTC().toString(Qt::ISODate) + QLatin1Char('|') + to.join(QLatin1Char(',')) +
           QLatin1Char('|') + QString(m.Body).remove(QLatin1Char('\r'));
}

// TMPDIR set to value (unset when null) until the guard goes.
auto tmpdirSetTo(const QByteArray& value)
{
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray old = qgetenv("TMPDIR");
    value.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value);
    return qScopeGuard([had, old] { had ? qputenv("TMPDIR", old) : qunsetenv("TMPDIR"); });
}

// Writes bytes to a message file in dir; its path.
QString messageFile(const QTemporaryDir& dir, const QByteArray& bytes, int n)
{
    const QString path = dir.filePath(QStringLiteral("1700000000.M%1.h:2,S").arg(n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

TEST(MailLineEndsTest, EveryFormOfLineEndInTheHeadersAndInTheBodyIsReadWhole)
{
    const QString expected = QStringLiteral("Line ends|2023-11-14T10:15:42Z|Bob bob@y.example,Cy cy@z.example|First line, joined.\n\nThird line.");
    QTemporaryDir dir;
    QTemporaryDir copies;
    ASSERT_TRUE(dir.isValid() && copies.isValid());
    const auto restore = tmpdirSetTo(QFile::encodeName(copies.path()));
    int n = 0;
    for (const auto& headers : kForms)
        for (const auto& body : kForms) {
            const std::string what = std::string("headers in ") + headers.name + ", body in " + body.name;
            const QByteArray bytes = formMessage(headers.eol, body.eol);
            EXPECT_EQ(seen(MailMessage::Parse(bytes, "1700000000.M1.h:2,S")), expected) << what << ", from memory";
            const QString path = messageFile(dir, bytes, ++n);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_EQ(seen(MailMessage::ReadFile(path)), expected) << what << ", from its file";
        }
    EXPECT_TRUE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the reader's copies are gone";
}

TEST(MailLineEndsTest, EachLineEndIsOneBreakWholeAndInPiecesOfAnySize)
{
    const struct {
        const char* what;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"LF alone stays", "a\nb\n\nc", "a\nb\n\nc"},
        {"CR LF alone stays", "a\r\nb\r\n\r\nc\r\n", "a\r\nb\r\n\r\nc\r\n"},
        {"LF first: CR LF made LF", "a\nb\r\nc\r\n\r\nd", "a\nb\nc\n\nd"},
        {"CR LF first: LF made CR LF", "a\r\nb\nc\n\nd\r\n", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"a lone CR", "a\rb\r\rc\r", "a\r\nb\r\n\r\nc\r\n"},
        {"CR CR LF", "a\r\r\nb\r\r\n\r\r\nc", "a\r\nb\r\n\r\nc"},
        {"LF CR", "a\n\rb\n\r\n\rc\n\r", "a\nb\n\nc\n"},
        {"LF then CR LF: two", "a\n\r\nb", "a\n\nb"},
        {"header lines in LF going on in CR alone: the LF, then the CR of the blank line", "h\n\rb1\rb2\r", "h\n\nb1\nb2\n"},
        {"the same with no line end after the CR", "h\nx\n\rb", "h\nx\n\nb"},
        {"the same with nothing after the CR", "h\nx\n\r", "h\nx\n\n"},
        {"the LF CR of the only line", "h\n\r", "h\n"},
        {"past the blank line LF CR is one line end", "h\n\nb\n\rc\rd", "h\n\nb\nc\nd"},
        {"header lines in CR, then a blank line in LF", "h\rx\r\nb1\nb2\n", "h\r\nx\r\n\r\nb1\r\nb2\r\n"},
        {"header lines in CR, then a blank line in CR LF", "h\rx\r\r\nb1\r\nb2", "h\r\nx\r\n\r\nb1\r\nb2"},
        {"the same with no line end after the body", "h\rx\r\nb", "h\r\nx\r\n\r\nb"},
        {"header lines in CR, then a blank line in LF and a body in CR LF", "A: 1\rB: 2\r\nb1\r\nb2\r\n",
         "A: 1\r\nB: 2\r\n\r\nb1\r\nb2\r\n"},
        {"header lines in CR going on in CR LF", "A: 1\rB: 2\r\nC: 3\r\n\r\nb", "A: 1\r\nB: 2\r\nC: 3\r\n\r\nb"},
        {"header lines in CR going on folded in CR LF", "A: 1\rB: 2\r\n 3\r\n\r\nb", "A: 1\r\nB: 2\r\n 3\r\n\r\nb"},
        {"header lines in CR going on in CR CR LF", "A: 1\rB: 2\r\r\nC : 3\r\r\n\r\r\nb", "A: 1\r\nB: 2\r\nC : 3\r\n\r\nb"},
        {"header lines in CR, a blank line in CR LF, a body in LF that begins like a header field", "A: 1\rB: 2\r\r\nNote: call\nb2\n",
         "A: 1\r\nB: 2\r\n\r\nNote: call\r\nb2\r\n"},
        {"the same body of one line without a line end", "A: 1\rB: 2\r\r\nNote: call", "A: 1\r\nB: 2\r\n\r\nNote: call"},
        {"the same after a blank line in LF", "A: 1\rB: 2\r\nNote: call", "A: 1\r\nB: 2\r\n\r\nNote: call"},
        {"header lines in CR, a blank line in CR LF, a body in CR that begins like a header field", "A: 1\rB: 2\r\r\nNote: call\rb2\r",
         "A: 1\r\nB: 2\r\n\r\nNote: call\r\nb2\r\n"},
        {"the same after a blank line in LF", "A: 1\rB: 2\r\nNote: call\rb2\r", "A: 1\r\nB: 2\r\n\r\nNote: call\r\nb2\r\n"},
        {"header lines in CR going on in CR CR LF after one in CR LF", "A: 1\rB: 2\r\nC: 3\r\r\nb", "A: 1\r\nB: 2\r\nC: 3\r\nb"},
        {"header lines in LF, a blank line in CR, a body in LF that begins like a header field", "A: 1\nB: 2\n\rNote: call\nb2\n",
         "A: 1\nB: 2\n\nNote: call\nb2\n"},
        {"header lines in LF CR", "A: 1\n\rB: 2\n\r\n\rb", "A: 1\nB: 2\n\nb"},
        {"past the blank line CR LF is one line end", "h\r\rb\r\nc\nd", "h\r\n\r\nb\r\nc\r\nd"},
        {"forms mixed line by line", "a\nb\r\r\nc\rd\n\re\r\n", "a\nb\nc\nd\ne\n"},
        {"a CR at the very end", "a\r\r", "a\r\n\r\n"},
        {"no line end", "abc", "abc"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MailLineEnds::Readable(c.in), c.out) << c.what;
        for (qsizetype piece = 1; piece <= 4; ++piece) {
            MailLineEnds look;
            QByteArray copied;
            MailLineEnds copy(&copied);
            for (qsizetype at = 0; at < c.in.size(); at += piece) {
                look.Feed(c.in.constData() + at, std::min(piece, c.in.size() - at));
                copy.Feed(c.in.constData() + at, std::min(piece, c.in.size() - at));
            }
            look.Finish();
            copy.Finish();
            EXPECT_EQ(look.Needed(), c.in != c.out) << c.what << ", pieces of " << piece;
            if (look.Needed())
                EXPECT_EQ(copied, c.out) << c.what << ", pieces of " << piece;
        }
    }
}

// Header lines in CR alone, the blank line after them in LF or CR LF, the body in any form: the CR
// that ends the last header line and the line end of the blank line read as two, so that the body is
// not read as headers (nor its parts as text).
TEST(MailLineEndsTest, HeaderLinesInCrAloneKeepTheBlankLineAfterThemInAnyForm)
{
    const QString expected = QStringLiteral("Line ends|2023-11-14T10:15:42Z|Bob bob@y.example,Cy cy@z.example|First line, joined.\n\nThird line.");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* blank : {"\n", "\r\n"})
        for (const auto& body : kForms) {
            const std::string what = std::string("blank line in ") + (blank[1] ? "CR LF" : "LF") + ", body in " + body.name;
            const QByteArray bytes = formMessage("\r", body.eol, blank);
            EXPECT_EQ(seen(MailMessage::Parse(bytes, "1700000000.M1.h:2,S")), expected) << what << ", from memory";
            const QString path = messageFile(dir, bytes, ++n);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_EQ(seen(MailMessage::ReadFile(path)), expected) << what << ", from its file";
        }
}

// After the blank line that ends the headers nothing is a header, whatever the form of that line and
// of the lines after it: the body is exact, from memory and from a file.
TEST(MailLineEndsTest, AfterTheHeadersEndNothingIsAHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray from = "From: Ada Lovelace <ada@analytical.example>";
    const struct {
        const char* what;
        QByteArray bytes;
        QString body;
    } cases[] = {
        {"header lines in CR, the blank line in CR LF, a body in CR beginning like a header field",
         from + "\rSubject: x\r\r\nNote: please call back\rThanks\r", "Note: please call back\r\nThanks\r\n"},
        {"the same with the blank line in LF", from + "\rSubject: x\r\nNote: please call back\rThanks\r", "Note: please call back\r\nThanks\r\n"},
        {"header lines in LF, the blank line in CR, a body in LF beginning like a header field",
         from + "\nSubject: x\n\rNote: please call back\nThanks\n", "Note: please call back\nThanks\n"},
        {"header lines in CR LF, the blank line in CR, a body in CR LF beginning like a header field",
         from + "\r\nSubject: x\r\n\rNote: please call back\r\nThanks\r\n", "Note: please call back\r\nThanks\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(MailMessage::Parse(c.bytes, "1700000000.M1.h:2,S").Body, c.body) << c.what << ", from memory";
        const QString path = messageFile(dir, c.bytes, ++n);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(MailMessage::ReadFile(path).Body, c.body) << c.what << ", from its file";
    }
}

// GMime takes the line end before a boundary to be of the boundary line's form, and one before a
// boundary that ends the file to be an LF alone: a text part in one form before a boundary in another
// lost its last character or kept a CR. The text part's lines, the boundary line after the part
// headers and the closing boundary in each form, or ending the file (with nothing after it, with
// blanks after it, or a bare boundary), the message's headers in each form: the body is the text
// exactly, its line ends in the form of the message's first line end.
TEST(MailLineEndsTest, ATextPartEndsExactlyWhateverTheFormOfItsBoundaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Closing {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Closing> closings;
    for (const auto& form : kForms)
        closings.push_back({std::string("in ") + form.name, "--b--" + form.eol});
    closings.push_back({"ending the file", "--b--"});
    closings.push_back({"ending the file after blanks", "--b-- \t "});
    closings.push_back({"ending the file bare", "--b"});
    int n = 0;
    for (const auto& header : kForms)
        for (const auto& text : kForms)
            for (const auto& boundary : kForms)
                for (const Closing& closing : closings) {
                    const QByteArray& h = header.eol;
                    const QByteArray& t = text.eol;
                    const QByteArray bytes = "From: Anna <anna@x.example>" + h + "Subject: Enquiry" + h + "MIME-Version: 1.0" + h +
                                             "Content-Type: multipart/mixed; boundary=b" + h + h + "Preamble." + h + "--b" + boundary.eol +
                                             "Content-Type: text/plain; charset=utf-8" + t + t + "Dear Sir," + t + "Anna." + t +
                                             closing.bytes;
                    const bool lf = h.startsWith('\n');
                    const QString expected = QStringLiteral("Dear Sir,") + (lf ? QStringLiteral("\n") : QStringLiteral("\r\n")) + QStringLiteral("Anna.");
                    const std::string what = std::string("headers in ") + header.name + ", text in " + text.name + ", boundary in " +
                                             boundary.name + ", closing boundary " + closing.name;
                    const MailMessage fromMemory = MailMessage::Parse(bytes, "1700000000.M1.h:2,S");
                    EXPECT_EQ(fromMemory.Body, expected) << what << ", from memory";
                    const QString path = messageFile(dir, bytes, ++n);
                    ASSERT_FALSE(path.isEmpty());
                    EXPECT_EQ(MailMessage::ReadFile(path).Body, expected) << what << ", from its file";
                }
}

// A message whose line ends are read from a copy: the copy goes into the temporary folder TMPDIR
// names when that is a folder given by its full path, else into /tmp, never into the working folder;
// it has no name there, and is gone once the message is read.
TEST(MailLineEndsTest, TheCopyOfAMessageIsPrivateAndNeverInTheWorkingFolder)
{
    QTemporaryDir dir;
    QTemporaryDir work;
    QTemporaryDir copies;
    ASSERT_TRUE(dir.isValid() && work.isValid() && copies.isValid());
    const QString path = messageFile(dir, formMessage("\r", "\r"), 1);
    ASSERT_FALSE(path.isEmpty());
    const QString expected = QStringLiteral("Line ends|2023-11-14T10:15:42Z|Bob bob@y.example,Cy cy@z.example|First line, joined.\n\nThird line.");
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(working); });
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("relative")));
    const struct {
        const char* what;
        QByteArray tmpdir;
    } cases[] = {
        {"a folder", QFile::encodeName(copies.path())},
        {"a folder that does not exist", QFile::encodeName(copies.filePath(QStringLiteral("gone")))},
        {"a relative name of a folder in the working folder", "relative"},
        {"an empty name", ""},
        {"unset", QByteArray()},
    };
    for (const auto& c : cases) {
        const auto restore = tmpdirSetTo(c.tmpdir);
        EXPECT_EQ(seen(MailMessage::ReadFile(path)), expected) << c.what;
        EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"relative"}) << c.what;
        EXPECT_TRUE(QDir(work.filePath(QStringLiteral("relative"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.what;
        EXPECT_TRUE(QDir(copies.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.what;
    }
}

// No folder takes the copy (every file write fails past 64 KiB): a message of up to a megabyte is read
// in memory, a larger one is not read and its error says why; neither is held whole in memory beyond
// that bound.
TEST(MailLineEndsTest, WithoutRoomForTheCopyOnlyASmallMessageIsReadInMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray small = formMessage("\r", "\r");
    QByteArray large = formMessage("\r", "\r");
    large.insert(large.indexOf("AAECAwQFBgcICQ=="), QByteArray(76, 'A').append('\r').repeated(30000));
    const QString smallPath = messageFile(dir, small, 1);
    const QString largePath = messageFile(dir, large, 2);
    ASSERT_FALSE(smallPath.isEmpty() || largePath.isEmpty());
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 64 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const MailMessage smallRead = MailMessage::ReadFile(smallPath);
    const MailMessage largeRead = MailMessage::ReadFile(largePath);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(seen(smallRead), QStringLiteral("Line ends|2023-11-14T10:15:42Z|Bob bob@y.example,Cy cy@z.example|First line, joined.\n\nThird line."));
    EXPECT_FALSE(largeRead.IsValid());
    EXPECT_TRUE(largeRead.Error().startsWith(QStringLiteral("cannot read 1700000000.M2.h:2,S: its line ends are read from a copy, and no temporary folder took the copy (")))
        << largeRead.Error().toStdString();
    EXPECT_EQ(largeRead.ReceivedTime, QDateTime::fromSecsSinceEpoch(1700000000));
}

}  // namespace
