// The parts of an e-mail that need no server: addresses and names that cannot add headers or
// recipients, the MIME shape of plain and HTML messages read back with GMime, the server setting,
// the private settings file, what of the transfer library's debug output reaches the log, and GMime
// called only through the library opened on first use.
#include "MimeReader.h"
#include "mailmerge/EmailMessage.h"
#include "mailmerge/EmailSettings.h"
#include "mailmerge/LocalMailTransport.h"
#include "mailmerge/SmtpLogFilter.h"
#include "office/UndefinedSymbols.h"
#include "platform/office/MailMessage.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using CBkMailMerge::EmailMessage;
using CBkMailMerge::EmailSettings;
using CBkMailMerge::SmtpLogFilter;
using namespace mailmergetest;

namespace {

// Builds the message in its CR LF form and answers the number of the runtime error that Build
// throws, or 0 when it throws none. The bytes are dropped, so tests that look at the message
// itself call Build directly. An exception of another type isn't caught here and fails the test
// that called.
int emailFaultOf(const EmailMessage& m)
{
    try {
        m.Build(EmailMessage::Newline::Crlf);
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// A message that builds as it stands, so a refusal seen in a test comes from the one field that
// test changed. It is awkward on purpose: the name holds a comma, the subject needs encoding, and
// the text uses lone CR line ends, so a plain build already has to quote, encode and convert.
EmailMessage emailSample()
{
    EmailMessage m;
    m.fromAddress = QStringLiteral("office@example.org");
    m.toName = QStringLiteral("Smith, John");
    m.toAddress = QStringLiteral("john@example.com");
    m.subject = QStringLiteral("Grüße zum Frühling");
    m.textBody = QStringLiteral("Dear John,\r\rThe offer.\r");
    return m;
}

// ASSERT_TRUE leaves only this helper when the file cannot be opened; the failure is recorded and
// the calling test goes on. The file is closed, and so flushed, when f goes out of scope.
void writeEmailFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(EmailMessage, OnlyPlainMailboxAddressesAreTaken)
{
    // The first three rows are the accepted shapes, among them a domain without a dot. The refused
    // rows include forms that other mail software takes, such as angle brackets and a quoted local
    // part: the value has to be the bare mailbox. A comma or a line break in it would otherwise
    // become a second recipient or a header of its own.
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"john@example.com", true},
        {"john.o'neil+offers@mail.example.co.uk", true},
        {"a@b", true},
        {"", false},
        {"john", false},
        {"@example.com", false},
        {"john@", false},
        {"john@@example.com", false},
        {"jo hn@example.com", false},
        {"john@example.com, eve@evil.com", false},
        {"john@example.com\r\nBcc: eve@evil.com", false},
        {"<john@example.com>", false},
        {"\"john\"@example.com", false},
        {"john@exa_mple.com", false},
        {"john@.example.com", false},
        {"john..doe@example.com", false},
        {"jöhn@example.com", false},
        {"john@-example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmailMessage::AddressValid(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(EmailMessage, LineBreaksInNamesSubjectsOrAddressesRefuseTheMessage)
{
    // Each row makes one change to the sample and gives the error number that Build must raise, 0
    // meaning that the message builds. The changes are lambdas without captures, as only those
    // convert to a plain function pointer. The NUL is joined on as a QChar, so that it is plainly
    // part of the string and not its end.
    const struct {
        const char* what;
        void (*change)(EmailMessage&);
        int error;
    } cases[] = {
        {"name with LF", [](EmailMessage& m) { m.toName = QStringLiteral("John\nBcc: eve@evil.com"); }, 5},
        {"name with CR", [](EmailMessage& m) { m.toName = QStringLiteral("John\rX"); }, 5},
        {"subject with CR LF", [](EmailMessage& m) { m.subject = QStringLiteral("Hi\r\nBcc: eve@evil.com"); }, 5},
        {"subject with NUL", [](EmailMessage& m) { m.subject = QString(QStringLiteral("Hi")) + QChar(0) + QStringLiteral("x"); }, 5},
        {"address with a second one", [](EmailMessage& m) { m.toAddress = QStringLiteral("a@b.c,eve@evil.com"); }, 5},
        {"sender that is no address", [](EmailMessage& m) { m.fromAddress = QStringLiteral("office"); }, 5},
        {"missing attachment", [](EmailMessage& m) { m.attachments << QStringLiteral("/nonexistent/price.txt"); }, 53},
        {"folder as attachment", [](EmailMessage& m) { m.attachments << QStringLiteral("/tmp"); }, 75},
        {"tab in a subject is fine", [](EmailMessage& m) { m.subject = QStringLiteral("a\tb"); }, 0},
    };
    for (const auto& c : cases) {
        // A fresh sample for each row: the attachment rows append to a list, and a change carried
        // over would decide the result of the next row.
        EmailMessage m = emailSample();
        c.change(m);
        EXPECT_EQ(emailFaultOf(m), c.error) << c.what;
    }
}

TEST(EmailMessage, APlainMessageIsUtf8TextWithEncodedHeaders)
{
    const EmailMessage m = emailSample();
    const QByteArray wire = m.Build(EmailMessage::Newline::Crlf);
    // Every line of the message ends in CR LF; the headers are 7-bit.
    bool bareLineFeed = false;
    // The test for i == 0 comes first, so that a line feed at the very start counts as bare
    // without reading the byte before the array.
    for (qsizetype i = 0; i < wire.size(); ++i)
        if (wire[i] == '\n' && (i == 0 || wire[i - 1] != '\r'))
            bareLineFeed = true;
    EXPECT_FALSE(bareLineFeed);
    // The headers end at the first empty line, which in this form is two CR LF pairs in a row.
    const QByteArray headers = wire.left(wire.indexOf("\r\n\r\n"));
    // The cast matters where char is signed: the byte 0xC3 would be -61 there, less than 0x80, and
    // a raw UTF-8 byte would go unnoticed.
    for (const char c : headers)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "raw 8-bit byte in a header";
    const MimeMessageRead read = readMime(wire);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.subject, QStringLiteral("Grüße zum Frühling"));
    // A name with a comma stays one recipient.
    EXPECT_EQ(read.toAddresses, QStringList{"john@example.com"});
    // Written without quotes, the comma would split the name into two list entries, so the address
    // and the name are both compared as whole lists of one.
    EXPECT_EQ(read.toNames, QStringList{"Smith, John"});
    EXPECT_FALSE(read.date.isEmpty());
    // The identifier ends in the domain of the sender's address, not in the name of the machine
    // that runs the test.
    EXPECT_TRUE(read.messageId.endsWith(QStringLiteral("@example.org"))) << read.messageId.toStdString();
    EXPECT_EQ(read.tree(), QStringLiteral("text/plain"));
    // The sample's text has two lone CRs after the greeting and one at the end. Each becomes one
    // CR LF, so the empty line between the paragraphs survives.
    EXPECT_EQ(read.parts[0].content, QByteArray("Dear John,\r\n\r\nThe offer.\r\n"));
    // The body stays UTF-8 whatever it holds.
    EmailMessage umlauts = m;
    umlauts.textBody = QStringLiteral("Grüße, Müller\r");
    const QByteArray umlautWire = umlauts.Build(EmailMessage::Newline::Crlf);
    EXPECT_TRUE(umlautWire.contains("charset=utf-8")) << umlautWire.toStdString();
    EXPECT_EQ(readMime(umlautWire).parts[0].content, QStringLiteral("Grüße, Müller\r\n").toUtf8());
    // The local mail system takes the same message with LF line ends.
    const QByteArray local = m.Build(EmailMessage::Newline::Lf);
    // The text of the sample itself holds CRs, so this shows that the body's line ends are
    // converted along with those of the headers.
    EXPECT_FALSE(local.contains('\r'));
    EXPECT_EQ(readMime(local).parts[0].content, QByteArray("Dear John,\n\nThe offer.\n"));
}

TEST(EmailMessage, AnHtmlMessageHoldsItsPicturesAsRelatedPartsAndItsAttachmentsBeside)
{
    QTemporaryDir dir;
    // The length is given by hand: 8 bytes up to the second line feed and 9 for "-picture-" make
    // 17. A change to the text has to change the number too.
    const QByteArray png("\x89PNG\r\n\x1a\n-picture-", 17);
    writeEmailFile(dir.filePath("image001.png"), png);
    writeEmailFile(dir.filePath("price list.txt"), "Prices\n");
    EmailMessage m = emailSample();
    // The HTML refers to the picture by its bare file name after "cid:". The picture's part has to
    // carry that same name as its content id, or a mail program could not join the two; both sides
    // are checked below.
    m.htmlBody = QStringLiteral("<p>Dear John</p><img src=\"cid:image001.png\">");
    m.pictures << dir.filePath("image001.png");
    m.attachments << dir.filePath("price list.txt");
    const MimeMessageRead read = readMime(m.Build(EmailMessage::Newline::Crlf));
    ASSERT_TRUE(read.parsed);
    // The nesting carries meaning: the picture is grouped with the HTML alone, that pair is one
    // alternative to the plain text, and the attachment stands outside both. The last text/plain
    // is the attached price list, not the body.
    EXPECT_EQ(read.tree(), QStringLiteral("multipart/mixed\n"
                                          "  multipart/alternative\n"
                                          "    text/plain\n"
                                          "    multipart/related\n"
                                          "      text/html\n"
                                          "      image/png\n"
                                          "  text/plain"));
    const MimePart* html = read.first(QStringLiteral("text/html"));
    // first() gives a pointer, so the test stops here before it would read through a null one.
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->content.contains("cid:image001.png"));
    const MimePart* picture = read.first(QStringLiteral("image/png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->contentId, QStringLiteral("image001.png"));
    EXPECT_EQ(picture->content, png);
    // The attachment is the last part of the tree, hence back(). Its name holds a space, which has
    // to survive the header.
    EXPECT_EQ(read.parts.back().fileName, QStringLiteral("price list.txt"));
    EXPECT_EQ(read.parts.back().disposition, QStringLiteral("attachment"));
    EXPECT_EQ(read.parts.back().content, QByteArray("Prices\n"));
    // Without attachments the alternative is the whole body.
    m.attachments.clear();
    // Only the start is compared: the multipart/mixed level exists for the attachments and goes
    // with them, while the picture's group stays below the alternative.
    EXPECT_TRUE(readMime(m.Build(EmailMessage::Newline::Crlf)).tree().startsWith(QStringLiteral("multipart/alternative\n")));
}

// What a mailing writes the mail store reads back exactly, as the mailing wrote it into an Outbox and
// as another program may keep it, every line end made a CR alone or CR CR LF: the long subject's encoded
// words, the sender, the recipient whose name holds a comma, and the text, whose line ends come in the
// form of the message's first line end, beside an attachment.
TEST(EmailMessage, WhatAMailingWritesTheMailStoreReadsBack)
{
    QTemporaryDir dir;
    writeEmailFile(dir.filePath("price list.txt"), "Prices\n");
    EmailMessage m = emailSample();
    m.subject = QStringLiteral("Grüße zum Frühling: unser Angebot für Sie und Ihre Familie, gültig bis Ende Mai \u2713");
    // The three line breaks are of three kinds, CR LF, CR and LF, and each must come back as
    // exactly one break.
    m.textBody = QStringLiteral("Dear John,\r\nthe offer \u2013 Zoë's.\rThanks\nAnna");
    m.attachments << dir.filePath("price list.txt");
    for (const auto newline : {EmailMessage::Newline::Crlf, EmailMessage::Newline::Lf}) {
        const QByteArray wire = m.Build(newline);
        QByteArray lines = wire;
        // Both wire forms are first brought to a single LF. Replacing the line feeds of the CR LF
        // form directly would turn each line end into two CRs, which reads as an extra empty line.
        lines.replace("\r\n", "\n");
        // replace() changes the array it is called on, so each variant is made from its own copy
        // of the LF form.
        const struct {
            const char* what;
            QByteArray bytes;
        } stored[] = {{"as written", wire}, {"in CR", QByteArray(lines).replace('\n', '\r')}, {"in CR CR LF", QByteArray(lines).replace("\n", "\r\r\n")}};
        for (const auto& c : stored) {
            SCOPED_TRACE(std::string(newline == EmailMessage::Newline::Crlf ? "CR LF, " : "LF, ") + c.what);
            const office::MailMessage read = office::MailMessage::Parse(c.bytes, QStringLiteral("1700000000.M1.h:2,S"));
            ASSERT_TRUE(read.IsValid()) << read.Error().toStdString();
            EXPECT_EQ(read.Subject, m.subject);
            EXPECT_EQ(read.SenderAddress, m.fromAddress);
            ASSERT_EQ(read.Recipients.size(), 1);
            EXPECT_EQ(read.Recipients[0].Name, m.toName);
            EXPECT_EQ(read.Recipients[0].Address, m.toAddress);
            // Of the six combinations only the LF message stored as written has no CR; the other
            // five are expected to give a body with CR LF.
            const QString bodyEol = c.bytes.contains('\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
            // One arg() call fills all three %1 places, since it replaces each occurrence of the
            // lowest numbered marker.
            EXPECT_EQ(read.Body, QStringLiteral("Dear John,%1the offer \u2013 Zoë's.%1Thanks%1Anna").arg(bodyEol));
        }
    }
}

TEST(EmailSettings, TheServerIsAHostOrAHostAndPort)
{
    // A server without a port gets 25, and blanks around the value are dropped. Brackets are for
    // IPv6 addresses alone, whose colons would otherwise look like a port. The ports 0 and 65536
    // lie just outside the range 1 to 65535.
    const struct {
        const char* server;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {"mail.example.com", true, "mail.example.com", 25},
        {" mail.example.com:587 ", true, "mail.example.com", 587},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"[::1]:465", true, "::1", 465},
        {"[::1]", true, "::1", 25},
        {"mail.example.com:", false, "", 0},
        {"mail.example.com:0", false, "", 0},
        {"mail.example.com:65536", false, "", 0},
        {"mail.example.com:25x", false, "", 0},
        {"user@mail.example.com", false, "", 0},
        {"smtp://mail.example.com", false, "", 0},
        {"mail.example.com/path", false, "", 0},
        {"mail example.com", false, "", 0},
        {"mail.example.com\r\nX", false, "", 0},
        {"[mail.example.com]:25", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        QString host;
        int port = 0;
        EXPECT_EQ(EmailSettings::ParseServer(QString::fromUtf8(c.server), host, port), c.valid) << c.server;
        // For a refused server the host and port are not compared, so the empty values in those
        // rows are fillers and no promise about what the call leaves behind.
        if (c.valid) {
            EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.server;
            EXPECT_EQ(port, c.port) << c.server;
        }
    }
}

TEST(EmailSettings, ASettingsFileIsPrivateWhenOnlyItsOwnerMayUseIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TBK.INI");
    writeEmailFile(path, "[TBK]\n");
    // Reading by the owner is enough, writing is not required. One single bit for the group or for
    // others, to read or to write, already makes the answer false in the last three rows.
    const struct {
        QFile::Permissions permissions;
        bool isPrivate;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner, true},
        {QFile::ReadOwner, true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther, false},
    };
    for (const auto& c : cases) {
        // An assertion, because on a file system that does not take the mode the check after it
        // would test some other set of permissions.
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        EXPECT_EQ(EmailSettings::FileIsPrivate(path), c.isPrivate) << int(c.permissions);
    }
}

TEST(SmtpLogFilter, TheLoginAndTheMessageNeverReachTheLog)
{
    const QByteArray password("s3cret-pw");
    // Outgoing commands pass by what they are: known ones are logged, a login is cut to its verb,
    // and an unknown line is replaced, even one that merely begins like a known command (DATAX).
    // Server replies and notes pass unless they hold the password. Message data and TLS bytes give
    // no line at all.
    const struct {
        int kind;
        const char* data;
        QStringList lines;
    } cases[] = {
        {SmtpLogFilter::HeaderOut, "EHLO client\r\n", {"SMTP > EHLO client"}},
        {SmtpLogFilter::HeaderOut, "STARTTLS\r\n", {"SMTP > STARTTLS"}},
        {SmtpLogFilter::HeaderOut, "MAIL FROM:<office@example.org>\r\n", {"SMTP > MAIL FROM:<office@example.org>"}},
        {SmtpLogFilter::HeaderOut, "RCPT TO:<john@example.com>\r\n", {"SMTP > RCPT TO:<john@example.com>"}},
        {SmtpLogFilter::HeaderOut, "AUTH PLAIN AGpvZQBzM2NyZXQtcHc=\r\n", {"SMTP > AUTH (login not logged)"}},
        {SmtpLogFilter::HeaderOut, "am9l\r\n", {"SMTP > (line not logged)"}},
        {SmtpLogFilter::HeaderOut, "DATAX\r\n", {"SMTP > (line not logged)"}},
        {SmtpLogFilter::HeaderIn, "250-testserver\r\n250 AUTH LOGIN PLAIN\r\n", {"SMTP < 250-testserver", "SMTP < 250 AUTH LOGIN PLAIN"}},
        {SmtpLogFilter::HeaderIn, "535 wrong password s3cret-pw\r\n", {"SMTP (line not logged)"}},
        {SmtpLogFilter::Text, "  Trying 127.0.0.1:2525...\n", {"SMTP * Trying 127.0.0.1:2525..."}},
        {SmtpLogFilter::Text, "password s3cret-pw in a note\n", {"SMTP (line not logged)"}},
        {SmtpLogFilter::DataOut, "Subject: private\r\n\r\nbody\r\n", {}},
        {SmtpLogFilter::DataIn, "anything", {}},
        {SmtpLogFilter::SslDataOut, "\x16\x03\x01", {}},
        {SmtpLogFilter::SslDataIn, "\x16\x03\x01", {}},
    };
    // Whole lists are compared, so a surplus line fails as well as a missing one.
    // QByteArray(c.data) ends at the first NUL, so a row cannot hold one.
    for (const auto& c : cases)
        EXPECT_EQ(SmtpLogFilter::Lines(c.kind, QByteArray(c.data), password), c.lines) << c.data;
}

TEST(LocalMailTransport, SendmailFailuresAndAnOutboxThatCannotBeMadeAreErrors)
{
    QTemporaryDir dir;
    const QString failing = dir.filePath("failing-sendmail");
    // The script reads the whole message before it fails, so that the sender meets the exit code
    // and not a closed pipe. What it writes to its error output must show in the error's text.
    writeEmailFile(failing, "#!/bin/sh\ncat > /dev/null\necho 'no such user' >&2\nexit 67\n");
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray message("To: john@example.com\nSubject: x\n\nbody\n");
    // The two numbers say which call is expected to raise, and one of them is set in each row. A
    // failing sendmail shows when a message is sent; a missing Outbox shows already when the
    // transport is opened. The third row's Outbox lies below a regular file, where no folder can
    // be made.
    const struct {
        const char* what;
        QString sendmail;
        QString outbox;
        int openError;
        int sendError;
        const char* text;
    } cases[] = {
        {"sendmail ends with an error", failing, QString(), 0, 15134, "ended with code 67: no such user"},
        {"sendmail that cannot be started", dir.filePath("missing-sendmail"), QString(), 0, 15134, "cannot be started"},
        {"no sendmail and an Outbox below a file", QString(), dir.filePath("failing-sendmail/Outbox"), 15121,
         0, "Cannot connect to Microsoft Outlook. Please make sure it is correctly installed"},
        {"no sendmail and no Outbox at all", QString(), QString(), 15121, 0, "Cannot connect to Microsoft Outlook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBkMailMerge::LocalMailTransport transport(c.sendmail, c.outbox);
        // Stays 0 when nothing is raised, which fails each row, since all of them expect an error.
        int error = 0;
        QString text;
        try {
            transport.Open();
            transport.Send(message, QString(), QStringLiteral("john@example.com"));
        } catch (const rt::RuntimeError& e) {
            error = e.number();
            text = e.description();
        }
        EXPECT_EQ(error, c.openError ? c.openError : c.sendError);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
    }
}

TEST(EmailMessageTest, GMimeIsCalledOnlyThroughTheLibraryOpenedOnFirstUse)
{
    const QString path = testsupport::loadedObjectPath("libCBKMailMerge.so");
    ASSERT_FALSE(path.isEmpty()) << "libCBKMailMerge.so is not loaded";
    const QStringList undefined = testsupport::undefinedDynamicSymbols(path);
    // An empty list would pass the check below without proving anything, so the reading of the
    // symbols is checked first.
    ASSERT_GT(undefined.size(), 10) << "no dynamic symbols read from " << path.toStdString();
    // A symbol of these libraries among the undefined ones would tie the mail merge library to
    // them when it is loaded, not at the first use.
    for (const char* lazy : {"libgmime-3.0.so.0", "libgobject-2.0.so.0"})
        EXPECT_EQ(testsupport::definedBy(lazy, undefined), QStringList()) << lazy;
}
