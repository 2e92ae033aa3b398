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

using office::MailLineEnds;
using office::MailMessage;

namespace {

const struct {
    const char* name;
    QByteArray eol;
} kForms[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}, {"LF CR", "\n\r"}};

// A received message with a folded To header and a multipart body (its text part and an attachment),
// its header lines ending in headerEol and the lines from the blank line on in bodyEol.
QByteArray formMessage(const QByteArray& headerEol, const QByteArray& bodyEol)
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
    return headers.join(headerEol) + headerEol + body.join(bodyEol);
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

TEST(MailLineEndsTest, EveryFormOfLineEndInTheHeadersAndInTheBodyIsReadWhole)
{
    const QString expected = QStringLiteral("Line ends|2023-11-14T10:15:42Z|Bob bob@y.example,Cy cy@z.example|First line, joined.\n\nThird line.");
    QTemporaryDir dir;
    QTemporaryDir copies;
    ASSERT_TRUE(dir.isValid() && copies.isValid());
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { hadTmp ? qputenv("TMPDIR", tmp) : qunsetenv("TMPDIR"); });
    qputenv("TMPDIR", QFile::encodeName(copies.path()));
    int n = 0;
    for (const auto& headers : kForms)
        for (const auto& body : kForms) {
            // The header lines' last CR and the LF that ends the blank line after them are one line
            // end, CR LF (or CR CR LF): such a message has no blank line before its body.
            if (headers.eol == "\r" && (body.eol == "\n" || body.eol == "\r\n"))
                continue;
            const std::string what = std::string("headers in ") + headers.name + ", body in " + body.name;
            const QByteArray bytes = formMessage(headers.eol, body.eol);
            EXPECT_EQ(seen(MailMessage::Parse(bytes, "1700000000.M1.h:2,S")), expected) << what << ", from memory";
            const QString path = dir.filePath(QStringLiteral("1700000000.M%1.h:2,S").arg(++n));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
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
        {"LF and CR LF stay", "a\nb\r\nc\r\n\r\nd", "a\nb\r\nc\r\n\r\nd"},
        {"a lone CR", "a\rb\r\rc\r", "a\r\nb\r\n\r\nc\r\n"},
        {"CR CR LF", "a\r\r\nb\r\r\n\r\r\nc", "a\r\nb\r\n\r\nc"},
        {"LF CR", "a\n\rb\n\r\n\rc\n\r", "a\nb\n\nc\n"},
        {"LF then CR LF: two either way, read as it is", "a\n\r\nb", "a\n\r\nb"},
        {"LF lines going on in CR alone: the LF, then the CR of an empty line", "h\n\rb1\rb2\r", "h\n\r\nb1\r\nb2\r\n"},
        {"the same with no line end after the CR", "h\nx\n\rb", "h\nx\n\r\nb"},
        {"forms mixed line by line", "a\nb\r\r\nc\rd\n\re\r\n", "a\nb\r\nc\r\nd\ne\r\n"},
        {"a CR at the very end", "a\r\r", "a\r\n\r\n"},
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

}  // namespace
