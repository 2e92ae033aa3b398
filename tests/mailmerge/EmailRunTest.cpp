// E-mail mailings through the MailMerge command on a copy of the demonstration database, against an
// SMTP server on loopback (STARTTLS, login, refused recipients), a fake sendmail first on PATH and the
// Outbox folder: the messages as the server stores them read back with GMime, the delivery records,
// the question, the alerts, one connection per document, stops, and what the log holds.
#include "../doclayer/DocxFixture.h"
#include "MailMergeFixture.h"
#include "MimeReader.h"
#include "SmtpServer.h"
#include "common/Proc.h"
#include "dao/StationProcess.h"
#include "datalib/engine/QX_IApplication.h"
#include "framework/core/FrameworkState.h"
#include "framework/views/KGUI_WaitWindow.h"
#include "framework/views/frmWait.h"
#include "mailmerge/LocalMailTransport.h"
#include "mailmerge/MailingJournal.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/QtHostServices.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTest>
#include "mailmerge/modMailMerge.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// 8 bytes up to the second line feed and 16 for "-letter-picture-" make the 24 given here. The
// HTML test compares the picture in the received message with this string byte for byte.
const std::string kEmailPng("\x89PNG\r\n\x1a\n-letter-picture-", 24);

// The application services that raise the user's stop at the status report of the given text.
class StopAtStatus : public StatusRecorder {
public:
    // Wraps the services in use; the caller has to put the wrapped ones back through the inherited
    // inner pointer when its run is over.
    StopAtStatus(std::shared_ptr<QX_IApplication> inner, QString text) : StatusRecorder(std::move(inner)), stopText(std::move(text)) {}
    QString stopText;
    void ReportStatus(const QString& statusText, bool CanCancel) override
    {
        // The report is recorded before the stop is raised, so the status that triggered the stop
        // is among those recorded.
        StatusRecorder::ReportStatus(statusText, CanCancel);
        // The whole text must match. The error leaves through the mailing code that made the
        // report, so what is tested is how that code unwinds in the middle of a document.
        if (statusText == stopText)
            rt::raise(18000, QStringLiteral("clsApplication"), QStringLiteral("Processing terminated at your request"));
    }
};

// The application services passed on whole; when the status of the given text shows, the user
// presses the wait window's Cancel button with the mouse.
class CancelAtStatus : public QX_IApplication {
public:
    // Inside the initializer, inner names the parameter, which hides the member of the same name;
    // the member is what gets initialized from it.
    CancelAtStatus(std::shared_ptr<QX_IApplication> inner, QString text) : inner(std::move(inner)), stopText(std::move(text)) {}
    std::shared_ptr<QX_IApplication> inner;
    QString stopText;
    // Stays false when no wait window of the expected class was up, so the test can tell a run
    // that was not cancelled from one whose Cancel had no effect.
    bool pressed = false;
    bool cancelEnabled = false;
    void ReportError() override { inner->ReportError(); }
    void ReportStatus(const QString& statusText, bool CanCancel) override
    {
        // Passed on first, so that the wait window has already had this report when the button is
        // looked at.
        inner->ReportStatus(statusText, CanCancel);
        if (statusText != stopText || pressed)
            return;
        const auto wait = FrameworkState::instance().WaitWindow;
        // The window comes from the framework's shared state and may be absent or of another
        // class. In both cases form is null and the method returns without a click.
        auto* form = wait ? qobject_cast<frmWait*>(wait->qObject()) : nullptr;
        if (!form)
            return;
        // Set before the click, so that a further report of the same text, even one made while the
        // click is handled, doesn't press the button again.
        pressed = true;
        // Read before the click, because the click itself may change the button's state.
        cancelEnabled = form->cmdCancel()->isVisible() && form->cmdCancel()->isEnabled();
        QTest::mouseClick(form->cmdCancel(), Qt::LeftButton);
    }
    void CheckEvents() override { inner->CheckEvents(); }
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override
    {
        return inner->CreateObject(className, Parameters);
    }
};

// The fixture of the e-mail runs. A test usually writes the settings file, opens the demonstration
// database with three known customers, runs a shipped menu row through mailFromMenu, and then
// compares what the server, the database, the message boxes and the log hold. Each test gets its
// own docs folder with two letters and a text file to attach.
class EmailRun : public MailMergeFixture {
protected:
    void SetUp() override
    {
        MailMergeFixture::SetUp();
        // Some tests put their own function in place of the EmailOut entry and do not put the old
        // one back; this reset keeps such a replacement from reaching the next test.
        modMailMerge::resetEntries();
        docs = dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        letter(QStringLiteral("Letter.docx"), "Offer", true);
        letter(QStringLiteral("Second.docx"), "Second", false);
        writeFile(docs + QStringLiteral("/price.txt"), "Prices\n");
        // Several tests point PATH at a folder of their own, so TearDown needs the value from
        // before.
        savedPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        // Put back before the base class tears down, and also after a test that ended early at a
        // failed assertion.
        qputenv("PATH", savedPath);
        MailMergeFixture::TearDown();
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // "<mark> for «Name»" with the picture below it when asked for.
    void letter(const QString& name, const std::string& mark, bool picture)
    {
        doclayer_test::DocxSpec spec;
        // The text run ends in a blank, "Offer for ", and is marked to preserve it; otherwise the
        // blank before the name could be lost. The field's stored result is the placeholder
        // «Name», so guillemets in a sent message would mean that the field was not filled.
        spec.body = "<w:p><w:r><w:t xml:space=\"preserve\">" + mark + " for </w:t></w:r>" +
                    doclayer_test::simpleField(" MERGEFIELD Name ", "\xC2\xAB" "Name\xC2\xBB") + "</w:p><w:p><w:r><w:t>Regards</w:t></w:r></w:p>";
        if (picture) {
            spec.media["image1.png"] = kEmailPng;
            spec.body += "<w:p><w:r><w:drawing><a:graphic><a:graphicData><a:blip r:embed=\"rIdP1\"/></a:graphicData></a:graphic></w:drawing></w:r></w:p>";
        }
        spec.mergeType = "formLetters";
        doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QLatin1Char('/') + name);
    }
    // The settings file of the program with the application's section, private to its owner.
    void writeIni(const QList<QPair<QString, QString>>& keys, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        // The file is written anew each time, so a key that is not in the list is absent from it
        // and does not linger from an earlier round of a loop.
        QByteArray text("[TBK]\n");
        for (const auto& [key, value] : keys)
            text += (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
        const QString path = program + QStringLiteral("/TBK.INI");
        writeFile(path, text);
        // Set after the writing, because a newly created file gets its mode from the process's
        // defaults. The mode matters: one of the runs below is refused because others may read the
        // file.
        QFile::setPermissions(path, permissions);
    }
    // Settings for a run with login. Without trust the emailCAFile entry is left empty, so nothing
    // in the settings vouches for the test server's certificate.
    void serverIni(const SmtpServer& server, const QString& password = QLatin1String(SmtpServer::kPassword), bool trust = true)
    {
        writeIni({{"EmailServer", server.address()},
                  {"emailfrom", "office@clientbook.example"},
                  {"emailUserId", SmtpServer::kUser},
                  {"emailPassWd", password},
                  {"emailCAFile", trust ? SmtpServer::certFile() : QString()}});
    }
    // Customers 1 to 3 with the names and addresses (a Null address for "").
    void openCustomers(const QStringList& names = {"Smith & <Sons>", "Anna Müller", "Bob"},
                       const QStringList& emails = {"c1@example.com", "c2@example.com", "c3@example.com"})
    {
        // With the customers above 3 gone, the counts in the questions and the recorded customers
        // are the same in each test.
        QStringList statements{QStringLiteral("DELETE FROM Customer WHERE Customer > 3"), QStringLiteral("UPDATE Customer SET Pref_Com_Type = NULL")};
        // A quote in a name is doubled for SQL, so "O'Neil" would go in as "O''Neil". Addresses
        // are put in as they are and must hold no quote. Both lists need three entries, as they
        // are read at 0 to 2 for the customers 1 to 3.
        for (int i = 0; i < 3; ++i)
            statements << QStringLiteral("UPDATE Customer SET Customer_Name = '%1', email = %2 WHERE Customer = %3")
                              .arg(QString(names[i]).replace(QLatin1Char('\''), QLatin1String("''")),
                                   emails[i].isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + emails[i] + QLatin1Char('\''))
                              .arg(i + 1);
        openDemo(statements);
        // The folder in which the bare names Letter.docx, Second.docx and price.txt are looked up.
        // It is published after the database is opened, and again for each database a test opens.
        publishGlobal("FileRefArea", docs + QLatin1Char('/'));
    }
    // The mailing of a shipped menu row with the document, the subject and more settings filled in.
    dbtest::Raised mailFromMenu(const char* menuItem, const QString& more = QString(), const QString& document = QStringLiteral("Letter.docx"))
    {
        // The mailing's parameters come from the shipped menu table, so these tests also cover the
        // rows users start. A menu item that isn't there gives an empty text, which the check
        // below reports.
        QString params = dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = '%1'")
                                                                    .arg(QLatin1String(menuItem)))
                             .value(0);
        // Both places to fill in must be there: replace() does nothing when its text is missing,
        // and the run would then go ahead with the question marks.
        EXPECT_TRUE(params.contains(QStringLiteral("MsgDocument=?")) && params.contains(QStringLiteral("Subject=?"))) << menuItem;
        params.replace(QStringLiteral("MsgDocument=?"), QStringLiteral("MsgDocument=\"%1\"").arg(document));
        // The further settings are appended right behind the subject, so a caller's text has to
        // begin with a comma.
        params.replace(QStringLiteral("Subject=?"), QStringLiteral("Subject=\"Spring offer\"") + more);
        return dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), params); });
    }
    // One entry per communication, not per customer: after two mailings a customer stands here
    // twice. The subject is the one mailFromMenu fills in, so communications of the demonstration
    // data with other subjects do not count.
    static QStringList recorded()
    {
        return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Customer FROM Communication WHERE Subject = 'Spring offer' "
                                                                     "AND Com_Status = 'DONE' ORDER BY Customer"));
    }
    // Compares whole prompts: contains() on a string list looks for an equal entry, not for a part
    // of one.
    bool shown(const QString& text) const { return host.messageBox->prompts.contains(text); }
    QString lastLog() const { return logText(); }

    QString docs;
    QByteArray savedPath;
};

}  // namespace

// The full path of an HTML mailing, from the menu row to the stored message. The first customer's
// name holds &, < and >, so that the escaping in the HTML part and its absence in the plain part
// both show.
TEST_F(EmailRun, HtmlEmailFromTheMenuSendsOneMessagePerCustomerWithThePictureAndTheAttachment)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0) << "python3-aiosmtpd did not start";
    serverIni(server);
    openCustomers();
    const auto raised = mailFromMenu("MnuMailHtmlEmail", QStringLiteral(", Attachment=\"price.txt\""));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(host.messageBox->prompts.first(), QStringLiteral("You are about to send 3 HTML Email messages.\r\nDo you wish to proceed ?"));
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 3);
    // The names as they must stand in the HTML part. The plain part is compared with the same
    // names after the escapes are turned back.
    const QStringList names{"Smith &amp; &lt;Sons&gt;", "Anna Müller", "Bob"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MimeMessageRead read = readMime(messages[i]);
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.subject, QStringLiteral("Spring offer"));
        // Message i belongs to customer i + 1: the messages reach the server in the order of the
        // customers.
        EXPECT_EQ(read.toAddresses, QStringList{QStringLiteral("c%1@example.com").arg(i + 1)});
        EXPECT_EQ(read.tree(), QStringLiteral("multipart/mixed\n  multipart/alternative\n    text/plain\n    multipart/related\n"
                                              "      text/html\n      image/png\n  text/plain"));
        const QString html = QString::fromUtf8(read.first(QStringLiteral("text/html"))->content);
        EXPECT_TRUE(html.contains(QStringLiteral("Offer for ") + names[i])) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:image001.png\""))) << html.toStdString();
        const MimePart* picture = read.first(QStringLiteral("image/png"));
        EXPECT_EQ(picture->contentId, QStringLiteral("image001.png"));
        EXPECT_EQ(picture->content, QByteArray::fromStdString(kEmailPng));
        // The plain alternative is the row's merged text, unescaped.
        const QString text = QString::fromUtf8(read.parts[2].content);
        // The parts are listed in tree order with the containers among them: 0 is mixed, 1 is
        // alternative, 2 is the plain text. Its first name therefore reads "Smith & <Sons>" again.
        EXPECT_TRUE(text.contains(QStringLiteral("Offer for ") + QString(names[i]).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                                                                     .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                                                     .replace(QStringLiteral("&gt;"), QStringLiteral(">"))))
            << text.toStdString();
        EXPECT_EQ(read.parts.back().fileName, QStringLiteral("price.txt"));
        EXPECT_EQ(read.parts.back().content, QByteArray("Prices\n"));
    }
    // The envelope names the bare address; the login went over TLS only, on one connection.
    EXPECT_EQ(server.envelopes()[0], QStringLiteral("from=office@clientbook.example\nto=c1@example.com\ntls=yes"));
    const QStringList events = server.events();
    // All three rows use the same letter, and a document keeps one connection for its messages.
    EXPECT_EQ(events.count(QStringLiteral("CONNECT")), 1) << events.join(QLatin1Char('|')).toStdString();
    // A login that never came has the index -1, which also fails this comparison. The line below
    // then rules out a successful login outside TLS.
    EXPECT_LT(events.indexOf(QStringLiteral("STARTTLS")), events.indexOf(QStringLiteral("AUTH tls=yes ok=yes")));
    EXPECT_FALSE(events.contains(QStringLiteral("AUTH tls=no ok=yes")));
    EXPECT_EQ(recorded(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(shown(QStringLiteral("Done!")));
    // The log tells the conversation, never the password or the message.
    const QString log = lastLog();
    // Customer 2 stands for the rest: the command with the recipient is logged, while the password
    // and the attachment's text checked next are not.
    EXPECT_TRUE(log.contains(QStringLiteral("SMTP > RCPT TO:<c2@example.com>")));
    EXPECT_FALSE(log.contains(QLatin1String(SmtpServer::kPassword)));
    EXPECT_FALSE(log.contains(QStringLiteral("Prices")));
    // Nothing of the run stays in the work folder.
    EXPECT_TRUE(QDir(workFolder()).entryList({QStringLiteral("mailing-*")}, QDir::Dirs).isEmpty());
}

TEST_F(EmailRun, PlainTextEmailIsTextWithCrLfLines)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    const auto raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 3);
    // The third message is Bob's, as the messages come in the order of the customers.
    const MimeMessageRead read = readMime(messages[2]);
    EXPECT_EQ(read.tree(), QStringLiteral("text/plain"));
    // The letter has two paragraphs. Each ends in CR LF and the text closes with one empty line,
    // so the end of the body is CR LF twice.
    EXPECT_EQ(read.parts[0].content, QByteArray("Offer for Bob\r\nRegards\r\n\r\n"));
    EXPECT_EQ(recorded(), (QStringList{"1", "2", "3"}));
}

// Customer 2 fails in two ways: once the server refuses the recipient, once the address itself is
// refused. Both must look the same from outside: no error from the run, messages and records for 1
// and 3, one closing count, and the reason in the log.
TEST_F(EmailRun, ARowThatFailsIsCountedLoggedAndToldOnceWhileTheOthersGo)
{
    const struct {
        const char* what;
        QString refused;
        QString secondAddress;
        QString logged;
    } cases[] = {
        {"refused by the server", QStringLiteral("c2@example.com"), QStringLiteral("c2@example.com"),
         QStringLiteral("E-mail to \"c2@example.com\" not sent: Error while sending e-mail")},
        {"an address that would add a header", QString(), QStringLiteral("c2@example.com\r\nBcc: eve@evil.example"),
         QStringLiteral("E-mail to \"c2@example.com??Bcc: eve@evil.example\" not sent: The recipient's address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server(c.refused);
        ASSERT_GT(server.port(), 0);
        serverIni(server);
        openCustomers({"Smith & <Sons>", "Anna Müller", "Bob"}, {"c1@example.com", c.secondAddress, "c3@example.com"});
        const auto raised = mailFromMenu("MnuMailHtmlEmail");
        // A row that fails does not raise out of the mailing; the failure shows in the closing
        // message and in the log instead.
        ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
        const QList<QByteArray> messages = server.messages();
        EXPECT_EQ(messages.size(), 2);
        // No message that did go out, and below it no event of the server, may carry the header
        // hidden in the second address.
        for (const QByteArray& m : messages)
            EXPECT_FALSE(m.contains("eve@evil"));
        for (const QString& e : server.events())
            EXPECT_FALSE(e.contains(QStringLiteral("eve@evil")));
        EXPECT_EQ(recorded(), (QStringList{"1", "3"}));
        EXPECT_TRUE(shown(QStringLiteral("1 messages could not be sent. The log file names each with its reason.")))
            << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown(QStringLiteral("Done!")));
        EXPECT_TRUE(lastLog().contains(c.logged)) << lastLog().toStdString();
        // The next round opens its own copy of the database, so this one is closed first.
        session->CloseSession();
    }
}

TEST_F(EmailRun, RunsThatSendNothing)
{
    // The rows cover a mailing with nothing to send, failures on the way to the server and a
    // letter that isn't there. An error of 0 means that the run ends with the alert in said and
    // without raising; otherwise said is a part of the error's text. The rows that leave out the
    // document get the default Letter.docx.
    const struct {
        const char* what;
        QStringList emails;
        const char* password;
        bool trust;
        bool privateIni;
        const char* server;  // nullptr: the test server
        int error;
        const char* said;    // the alert, or a part of the error's text
        const char* document = "Letter.docx";
    } cases[] = {
        {"no addresses", {"", "", ""}, SmtpServer::kPassword, true, true, nullptr, 0, "None of the submitted records has an email address"},
        {"wrong password", {"c1@example.com", "c2@example.com", "c3@example.com"}, "not-the-Pa55", true, true, nullptr, 15132, "Cannot connect to server 127.0.0.1:"},
        {"untrusted certificate", {"c1@example.com", "c2@example.com", "c3@example.com"}, SmtpServer::kPassword, false, true, nullptr, 15132, " as office@clientbook.example"},
        {"settings file readable by others", {"c1@example.com", "c2@example.com", "c3@example.com"}, SmtpServer::kPassword, true, false, nullptr, 15132, "(mode 0600)"},
        {"server that is no host", {"c1@example.com", "c2@example.com", "c3@example.com"}, SmtpServer::kPassword, true, true, "mail server/x", 15132, "Cannot connect to server mail server/x"},
        // Refused before anything is asked.
        {"missing letter", {"c1@example.com", "c2@example.com", "c3@example.com"}, SmtpServer::kPassword, true, true, nullptr, 18607, "Missing.docx not found", "Missing.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server;
        ASSERT_GT(server.port(), 0);
        // Written in full instead of through serverIni, as the rows also vary the server's name
        // and the file's mode.
        writeIni({{"EmailServer", c.server ? QString::fromUtf8(c.server) : server.address()},
                  {"emailfrom", "office@clientbook.example"},
                  {"emailUserId", SmtpServer::kUser},
                  {"emailPassWd", QString::fromUtf8(c.password)},
                  {"emailCAFile", c.trust ? SmtpServer::certFile() : QString()}},
                 c.privateIni ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        openCustomers({"A", "B", "C"}, c.emails);
        // Each row starts without a log, so the password checks below read only what this row's
        // run wrote.
        QFile(logPath).remove();
        const auto raised = mailFromMenu("MnuMailHtmlEmail", QString(), QString::fromUtf8(c.document));
        EXPECT_EQ(raised.number, c.error) << raised.description.toStdString();
        // For a run without an error the alert must be the only prompt. With no address to send
        // to, the user is not asked to confirm a number.
        if (c.error)
            EXPECT_TRUE(raised.description.contains(QString::fromUtf8(c.said))) << raised.description.toStdString();
        else
            EXPECT_EQ(host.messageBox->prompts, QStringList{QString::fromUtf8(c.said)});
        // The missing letter is noticed before the user is asked anything, so there must be no
        // prompt at all.
        if (c.error == 18607)
            EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(server.messages().isEmpty());
        EXPECT_TRUE(recorded().isEmpty());
        // Neither the right password nor the wrong one may stand in the log, also after a failed
        // login.
        EXPECT_FALSE(lastLog().contains(QLatin1String(SmtpServer::kPassword)));
        EXPECT_FALSE(lastLog().contains(QStringLiteral("not-the-Pa55")));
        session->CloseSession();
    }
}

// The rows of the mailing's table are changed between the selection and the sending: customer 2
// loses the subject and customer 3 gets another letter.
TEST_F(EmailRun, ANullSubjectIsCountedButNotSentAndTwoDocumentsAreTwoConnections)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    // Takes the place of the entry through which the mailing reaches its e-mail part. It edits the
    // table it is handed and then calls the real function by name, not through the entry, which
    // would call this lambda again.
    modMailMerge::entries().EmailOut = [](const auto& table, const QString& type, const auto& desc) {
        run(QStringLiteral("UPDATE %1 SET Subject = NULL WHERE email = 'c2@example.com'").arg(table->Name()));
        run(QStringLiteral("UPDATE %1 SET MsgDocument = 'Second.docx' WHERE email = 'c3@example.com'").arg(table->Name()));
        modMailMerge::EmailOut(table, type, desc);
    };
    const auto raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // The question still says 3: the row without a subject is counted here and passed over only
    // when the messages are sent.
    EXPECT_EQ(host.messageBox->prompts.first(), QStringLiteral("You are about to send 3 Plain-text Email messages.\r\nDo you wish to proceed ?"));
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    QStringList texts;
    for (const QByteArray& m : messages)
        texts << QString::fromUtf8(readMime(m).parts[0].content).section(QStringLiteral("\r\n"), 0, 0);
    // Sorted, so that the order in which the two documents are sent does not matter to the test.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Offer for Smith & <Sons>", "Second for Bob"}));
    // One connection for Letter.docx and one for Second.docx. Customer 2 still belongs to the
    // first document and adds none.
    EXPECT_EQ(server.events().count(QStringLiteral("CONNECT")), 2);
    EXPECT_EQ(recorded(), (QStringList{"1", "3"}));
    // A row without a subject is no failure, so the closing count of unsent messages must not
    // appear.
    EXPECT_FALSE(shown(QStringLiteral("1 messages could not be sent. The log file names each with its reason.")));
}

TEST_F(EmailRun, WithoutAUserNameStartTlsIsTriedAndNoLoginIsSent)
{
    SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0);
    // No user and no password in the settings, but the certificate is named, as the connection is
    // still expected to change to TLS.
    writeIni({{"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}});
    openCustomers();
    const auto raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_EQ(server.messages().size(), 3);
    EXPECT_TRUE(server.events().contains(QStringLiteral("STARTTLS")));
    // Not even an attempted login may show, whether accepted or refused.
    for (const QString& e : server.events())
        EXPECT_FALSE(e.startsWith(QStringLiteral("AUTH")));
    EXPECT_TRUE(server.envelopes()[0].endsWith(QStringLiteral("tls=yes")));
}

// The question about messages an earlier run left on their way.
namespace {
// The first line of the question. The recipients and an explanation follow it, so the tests
// recognize the question by its beginning.
const QString kSendAgain = QStringLiteral("These recipients may already have it: send again?");
const QString kNothingSent =
    QStringLiteral("No messages were sent: each was kept back, as an earlier mailing may already have sent it. The next run asks again.");
// Answers the whole question, so that a test can look at the names in it, or an empty string when
// it was not asked.
QString sendAgainAsked(const QStringList& prompts)
{
    for (const QString& prompt : prompts)
        if (prompt.startsWith(kSendAgain))
            return prompt;
    return QString();
}
// The mark of a run killed while it sent customer 2 the spring offer; answers the message's name.
QString markCustomer2OnItsWay(const CBkMailMerge::MailingJournal& journal)
{
    // The journal belongs to the open database, so a caller opens the customers first.
    EXPECT_FALSE(journal.Folder().isEmpty());
    // The key is made of the table, the record, the address, the subject and the letter. These
    // values have to agree with what mailFromMenu sends to customer 2. With another subject or
    // letter the mailing would not find the mark and would ask nothing.
    const QString key = CBkMailMerge::MailingJournal::MessageKey(QStringLiteral("Customer"), QStringLiteral("2"),
                                                                 QStringLiteral("c2@example.com"), QStringLiteral("Spring offer"),
                                                                 QStringLiteral("Letter.docx"));
    // Begin without anything after it is the state a killed run leaves: the message was started,
    // and its outcome was not recorded.
    journal.Begin(key, QStringLiteral("Anna Müller <c2@example.com>"), QStringLiteral("Spring offer"), QStringLiteral("Letter.docx"));
    return key;
}
}  // namespace

// Three runs over one database and one server. The first answers No and keeps the mark, the second
// answers Yes and clears it, the third finds no mark. The server's envelopes and the recorded
// communications add up over the runs, so the later checks count from there.
TEST_F(EmailRun, AMessageAnEarlierRunLeftOnItsWayGoesAgainOnlyWhenTheUserSaysSo)
{
    SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0);
    writeIni({{"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}});
    openCustomers();
    // A run that was killed while it sent customer 2 the spring offer.
    const auto journal = CBkMailMerge::MailingJournal::ForOpenDatabase();
    const QString key = markCustomer2OnItsWay(journal);
    ASSERT_TRUE(journal.OnItsWay(key));
    // The middle one of an envelope's three lines, the one beginning with "to=".
    const auto to = [&] {
        QStringList out;
        for (const QString& envelope : server.envelopes())
            out << envelope.section(QLatin1Char('\n'), 1, 1);
        return out;
    };

    // Asked before the number is confirmed; No keeps it back, and its mark, and leaves it out of the
    // number.
    host.messageBox->answers.enqueue(rt::vbNo);
    // The answers are used up in the order of the questions: No for the message left on its way,
    // then OK for the number to send.
    host.messageBox->answers.enqueue(rt::vbOK);
    auto raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_EQ(to(), (QStringList{"to=c1@example.com", "to=c3@example.com"}));
    EXPECT_EQ(recorded(), (QStringList{"1", "3"}));
    // The question, the confirmation of the number and the closing message, in this order; the
    // checks below go by index.
    ASSERT_EQ(host.messageBox->prompts.size(), 3) << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
    // 2 and not 3, because the message kept back has already been taken out.
    EXPECT_EQ(host.messageBox->prompts[1], QStringLiteral("You are about to send 2 Plain-text Email messages.\r\nDo you wish to proceed ?"));
    EXPECT_EQ(host.messageBox->prompts[0],
              kSendAgain + QStringLiteral("\r\nAnna Müller <c2@example.com>\r\nAn earlier mailing was stopped while it was sending to "
                                          "them. Yes sends it to them again; No leaves it unsent, and the next run asks again."));
    // The second button is the default one, so pressing Enter without reading does not send a
    // message twice.
    EXPECT_TRUE(host.messageBox->styles.contains(rt::vbYesNo | rt::vbQuestion | rt::vbDefaultButton2)) << "No unless the user says Yes";
    EXPECT_EQ(host.messageBox->prompts[2], QStringLiteral("Done!"));
    EXPECT_TRUE(lastLog().contains(QStringLiteral("E-mail to \"c2@example.com\" not sent again: an earlier mailing was stopped while it "
                                                  "was sending it, and the user kept it back")))
        << lastLog().toStdString();
    // Answering No settles nothing about the message, so its mark has to outlast the run or the
    // next one would not ask.
    EXPECT_TRUE(journal.OnItsWay(key));

    // The next run asks again; Yes sends it, and its mark goes.
    host.messageBox->prompts.clear();
    host.messageBox->answers.enqueue(rt::vbYes);
    host.messageBox->answers.enqueue(rt::vbOK);
    raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_TRUE(sendAgainAsked(host.messageBox->prompts).contains(QStringLiteral("<c2@example.com>")));
    EXPECT_EQ(host.messageBox->prompts.value(1), QStringLiteral("You are about to send 3 Plain-text Email messages.\r\nDo you wish to proceed ?"));
    // The first two envelopes are from the run before; from the third on they are this run's, now
    // with customer 2.
    EXPECT_EQ(to().mid(2), (QStringList{"to=c1@example.com", "to=c2@example.com", "to=c3@example.com"}));
    // Customers 1 and 3 have a communication from each of the two runs, customer 2 has one from
    // this run alone.
    EXPECT_EQ(recorded(), (QStringList{"1", "1", "2", "3", "3"}));
    EXPECT_FALSE(journal.OnItsWay(key));
    // It was the only mark, and the journal's folder goes with the last one.
    EXPECT_FALSE(QFileInfo::exists(journal.Folder()));

    // Nothing left on its way: no question.
    host.messageBox->prompts.clear();
    raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // 2 messages from the first run and 3 from each of the other two make 8.
    EXPECT_EQ(server.messages().size(), 8);
    EXPECT_TRUE(sendAgainAsked(host.messageBox->prompts).isEmpty()) << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
}

// A run killed after it made a message's mark but before it wrote the mark's lines leaves an empty
// mark: the question names the row's address, not the mark's name.
TEST_F(EmailRun, AnEmptyMarkLeftByAKillIsAskedAboutByTheRowsAddress)
{
    SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0);
    writeIni({{"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}});
    openCustomers();
    const auto journal = CBkMailMerge::MailingJournal::ForOpenDatabase();
    const QString key = markCustomer2OnItsWay(journal);
    ASSERT_TRUE(journal.OnItsWay(key));
    const QStringList marks = QDir(journal.Folder()).entryList(QDir::Files);
    ASSERT_EQ(marks.size(), 1);
    // Emptied but not removed: the file keeps its name, and by that the message still counts as on
    // its way.
    QFile(QDir(journal.Folder()).filePath(marks.first())).resize(0);

    host.messageBox->answers.enqueue(rt::vbNo);
    host.messageBox->answers.enqueue(rt::vbOK);
    const auto raised = mailFromMenu("MnuMailTextEmail");
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // With no lines in the mark, the recipient's name is not to be had from it. The address comes
    // from the row being mailed, and the check below makes sure that the mark's file name is not
    // shown in its place.
    const QString asked = sendAgainAsked(host.messageBox->prompts);
    EXPECT_TRUE(asked.contains(QStringLiteral("c2@example.com"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(marks.first())) << asked.toStdString();
    EXPECT_TRUE(journal.OnItsWay(key));
}

// One message of unknown fate: the question about it comes before the number is confirmed, and the
// number is that of the messages that go; when it was the only one and the user keeps it back, the
// run says that nothing was sent.
TEST_F(EmailRun, AMessageOfUnknownFateIsAskedAboutBeforeTheNumberOfMessagesToGo)
{
    // The confirmation with a place for the number. The rows below fill it with the messages that
    // really go.
    const QString sendingNumber = QStringLiteral("You are about to send %1 Plain-text Email messages.\r\nDo you wish to proceed ?");
    // An empty address becomes NULL, so the last two rows leave customer 2 as the only recipient.
    // Kept back there, nothing is left to confirm, and the one prompt after the question is the
    // notice that nothing was sent.
    const struct {
        const char* what;
        QStringList emails;
        int answer;
        QStringList to;      // the envelopes' recipients
        QStringList prompts;  // after the question
    } cases[] = {
        {"one of three, kept back", {"c1@example.com", "c2@example.com", "c3@example.com"}, rt::vbNo,
         {"to=c1@example.com", "to=c3@example.com"}, {sendingNumber.arg(2), QStringLiteral("Done!")}},
        {"one of three, sent again", {"c1@example.com", "c2@example.com", "c3@example.com"}, rt::vbYes,
         {"to=c1@example.com", "to=c2@example.com", "to=c3@example.com"}, {sendingNumber.arg(3), QStringLiteral("Done!")}},
        {"the only one, kept back", {"", "c2@example.com", ""}, rt::vbNo, {}, {kNothingSent}},
        {"the only one, sent again", {"", "c2@example.com", ""}, rt::vbYes, {"to=c2@example.com"}, {sendingNumber.arg(1), QStringLiteral("Done!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server(QString(), false);
        ASSERT_GT(server.port(), 0);
        writeIni({{"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}});
        openCustomers({"Smith & <Sons>", "Anna Müller", "Bob"}, c.emails);
        const auto journal = CBkMailMerge::MailingJournal::ForOpenDatabase();
        const QString key = markCustomer2OnItsWay(journal);
        host.messageBox->prompts.clear();
        // The row in which nothing is sent asks for no number and may leave its OK unused; taken
        // over, that OK would answer the first question of the next row.
        host.messageBox->answers.clear();
        host.messageBox->answers.enqueue(c.answer);
        host.messageBox->answers.enqueue(rt::vbOK);
        const auto raised = mailFromMenu("MnuMailTextEmail");
        ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
        QStringList to;
        for (const QString& envelope : server.envelopes())
            to << envelope.section(QLatin1Char('\n'), 1, 1);
        // Each round has its own server, so these are the recipients of this row alone, sorted to
        // compare without regard to order.
        to.sort();
        EXPECT_EQ(to, c.to);
        ASSERT_FALSE(host.messageBox->prompts.isEmpty());
        EXPECT_TRUE(host.messageBox->prompts.first().startsWith(kSendAgain)) << host.messageBox->prompts.first().toStdString();
        EXPECT_EQ(host.messageBox->prompts.mid(1), c.prompts) << host.messageBox->prompts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(journal.OnItsWay(key), c.answer == rt::vbNo) << "a message kept back keeps its mark";
        session->CloseSession();
    }
}

// The desktop's own message boxes of a mailing whose only message an earlier run left on its way: the
// question comes first, No is pressed with the mouse, and the next box says that nothing was sent.
// Pictures of both go to /tmp/journey-mailing-kept-back-*.png.
TEST_F(EmailRun, TheDesktopsBoxesOfAMailingWhoseOnlyMessageIsKeptBack)
{
    SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0);
    writeIni({{"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}});
    openCustomers({"Smith & <Sons>", "Anna Müller", "Bob"}, {"", "c2@example.com", ""});
    const auto journal = CBkMailMerge::MailingJournal::ForOpenDatabase();
    const QString key = markCustomer2OnItsWay(journal);
    QtHostServices::install();
    // Puts all the fixture's services back however the test ends, also when an assertion returns
    // early. Otherwise the teardown and the later tests would open real boxes with nobody to
    // answer them.
    const auto fakesAgain = qScopeGuard([this] {
        rt::HostServices::setMessageBox(host.messageBox);
        rt::HostServices::setInputBox(host.inputBox);
        rt::HostServices::setFileDialog(host.fileDialog);
        rt::HostServices::setClock(host.clock);
        rt::HostServices::setEventPump(host.eventPump);
        rt::HostServices::setClipboard(host.clipboard);
        rt::HostServices::setDesktopOpen(host.desktopOpen);
        rt::HostServices::setPrintDialogs(host.printDialogs);
    });
    QStringList shownTexts;
    // Plays the user. The mailing runs inside mailFromMenu and does not return while a box is
    // open, but the box's own event loop still delivers timer events, so the clicks happen from
    // here.
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Most ticks may find no box, or one that isn't visible yet; they do nothing and the next
        // tick looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || shownTexts.size() > 4)
            return;
        // The picture is taken before the text is stored and the button pressed, so its number,
        // the count plus one, is 1 for the question and 2 for the notice.
        box->grab().save(QStringLiteral("/tmp/journey-mailing-kept-back-%1.png").arg(shownTexts.size() + 1));
        shownTexts << box->text();
        // The question has a No button and gets No; the notice has none and gets OK.
        QAbstractButton* button = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
        ASSERT_TRUE(button) << box->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    user.start();
    const auto raised = mailFromMenu("MnuMailTextEmail");
    user.stop();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // Exactly two boxes: no confirmation of a number comes between the question and the notice.
    ASSERT_EQ(shownTexts.size(), 2) << shownTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shownTexts[0].startsWith(kSendAgain + QStringLiteral("\r\nAnna Müller <c2@example.com>"))) << shownTexts[0].toStdString();
    EXPECT_EQ(shownTexts[1], kNothingSent);
    // Nothing reached the server and nothing was recorded, and the mark checked below is kept, so
    // the next run can ask again.
    EXPECT_TRUE(server.envelopes().isEmpty());
    EXPECT_TRUE(recorded().isEmpty());
    EXPECT_TRUE(journal.OnItsWay(key));
}

// Customer 3 is moved to a second letter, so that the mailing has two documents. The stop comes in
// the first one, and the test shows that it ends the mailing as a whole and not just that
// document.
TEST_F(EmailRun, AStopEndsTheWholeRunAndKeepsTheRecordsOfTheMessagesSent)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    // Changes the table first and then hands it to the real function, called directly so that it
    // does not come back to this lambda.
    modMailMerge::entries().EmailOut = [](const auto& table, const QString& type, const auto& desc) {
        run(QStringLiteral("UPDATE %1 SET MsgDocument = 'Second.docx' WHERE email = 'c3@example.com'").arg(table->Name()));
        modMailMerge::EmailOut(table, type, desc);
    };
    auto stopper = std::make_shared<StopAtStatus>(QX_LibGlobals::QX_Application(), QStringLiteral("Sending letter #2"));
    QX_LibGlobals::setQX_Application(stopper);
    const auto raised = mailFromMenu("MnuMailTextEmail");
    // Put back at once, before the checks, so that a failing one cannot leave the stopping
    // services in place.
    QX_LibGlobals::setQX_Application(stopper->inner);
    EXPECT_EQ(raised.number, 18000);
    // The second document is never started.
    EXPECT_EQ(server.messages().size(), 1);
    // The second letter would have opened a connection of its own.
    EXPECT_EQ(server.events().count(QStringLiteral("CONNECT")), 1);
    // The status for letter 2 is reported before that message goes, and by then message 1 is sent
    // and already recorded. The stop therefore loses no record of a message that went.
    EXPECT_EQ(recorded(), QStringList{"1"});
}

TEST_F(EmailRun, CancelInTheWaitWindowEndsTheRunAfterTheMessagesSent)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    // The program's own wait window over a main window, as the desktop shows them.
    QWidget main;
    main.resize(800, 600);
    main.show();
    // The widget is registered under a handle and made the program's main window, so that the run
    // treats it as it would the real one.
    const auto mainHandle = KGUI_QtWindow::create(&main);
    KGUI_Interface::instance().RegisterHandle(&main, mainHandle);
    KGUI_Interface::instance().setMainWindow(mainHandle);
    auto& registry = rt::ComponentRegistry::instance();
    // Class names are resolved through this registry. For this run the name of the wait window
    // leads to the real one instead of the one the fixture supplies.
    registry.registerClass(QStringLiteral("Orvo2.frmWait"), [] { return rt::ObjectPtr(KGUI_WaitWindow::create()); });
    auto canceller = std::make_shared<CancelAtStatus>(QX_LibGlobals::QX_Application(), QStringLiteral("Sending letter #2"));
    QX_LibGlobals::setQX_Application(canceller);
    const auto raised = mailFromMenu("MnuMailTextEmail");
    QX_LibGlobals::setQX_Application(canceller->inner);
    // The fixture's wait window takes the name again and the main window is taken back before
    // main, a local widget, is destroyed.
    registry.registerClass(QStringLiteral("Orvo2.frmWait"), [] { return rt::ObjectPtr(TestWindows::current().wait); });
    KGUI_Interface::instance().setMainWindow(nullptr);
    EXPECT_TRUE(canceller->pressed);
    // The Cancel button was visible and could be pressed at that moment; a click on a disabled
    // button would have had no effect.
    EXPECT_TRUE(canceller->cancelEnabled);
    // The same number as a stop raised directly from a status report, as in the test before.
    EXPECT_EQ(raised.number, 18000) << raised.description.toStdString();
    // The first message went and is recorded; no other one went.
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_EQ(recorded(), QStringList{"1"});
    // The run is over: the wait window is gone and the main window takes input again.
    EXPECT_FALSE(FrameworkState::instance().WaitWindow);
    EXPECT_TRUE(main.isEnabled());
}

// An attachment given by a full path outside the published folder doesn't stop the mailing, but it
// changes the question: the file is listed there, and Cancel ends the run with 18000.
TEST_F(EmailRun, AttachmentsOutsideTheFileAreasAreNamedInTheQuestionAndSentOnlyAfterOk)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "Outside\n");
    // Cancel has to come first. Both rounds use one server, and its messages add up: 0 after the
    // Cancel, 3 after the OK.
    const struct {
        int answer;
        int error;
        int messages;
    } cases[] = {{rt::vbCancel, 18000, 0}, {rt::vbOK, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        openCustomers();
        host.messageBox->answers.enqueue(c.answer);
        const auto raised = mailFromMenu("MnuMailTextEmail", QStringLiteral(", Attachment=\"%1\"").arg(outside));
        EXPECT_EQ(raised.number, c.error);
        ASSERT_FALSE(host.messageBox->prompts.isEmpty());
        EXPECT_EQ(host.messageBox->prompts.first(),
                  QStringLiteral("You are about to send 3 Plain-text Email messages.\r\nThese attachments lie outside the folders of "
                                 "attached files or cannot be read:\r\n") +
                      outside + QStringLiteral("\r\nDo you wish to proceed ?"));
        EXPECT_EQ(server.messages().size(), c.messages);
        session->CloseSession();
    }
    // The attachment is the message's last part. value(0) gives an empty message instead of
    // reading past the list when none came.
    EXPECT_EQ(readMime(server.messages().value(0)).parts.back().content, QByteArray("Outside\n"));
}

// The selection holds a second one inside it, the sales of each customer. Each row is then merged
// as a letter of its own, which shows in the three connections where the plain mailing of the same
// letter needs one.
TEST_F(EmailRun, TheNestedMergeSendsOneMessagePerRowAndDeletesItsCopies)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    // Run with its own parameters, as the menu rows have no nested selection. The subject is again
    // "Spring offer", which recorded() looks for.
    const auto raised = dbtest::raisedBy([&] {
        execDirect(QStringLiteral("MailMerge"),
                   QStringLiteral("get (Customer Details (Customer_Name, email, get (Sale Details (Sale_Date, Amount)) @(Customer=?))) @(), (), "
                                  "(Com_Type=\"Plain-text Email\", MsgDocument=\"Letter.docx\", Subject=\"Spring offer\")"));
    });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 3);
    QStringList texts;
    // The first line holds the merged name, and after sorting the three can be compared without
    // regard to the order of sending.
    for (const QByteArray& m : messages)
        texts << QString::fromUtf8(readMime(m).parts[0].content).section(QStringLiteral("\r\n"), 0, 0);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Offer for Anna Müller", "Offer for Bob", "Offer for Smith & <Sons>"}));
    // One connection per row's letter.
    EXPECT_EQ(server.events().count(QStringLiteral("CONNECT")), 3);
    EXPECT_EQ(recorded(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(QDir(workFolder()).entryList({QStringLiteral("mailing-*")}, QDir::Dirs).isEmpty());
}

TEST_F(EmailRun, WithoutAServerTheMessagesGoToSendmail)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString calls = dir.filePath(QStringLiteral("calls"));
    QDir().mkpath(calls);
    writeFile(bin + QStringLiteral("/sendmail"),
              QStringLiteral("#!/bin/sh\nn=$(ls '%1' | wc -l)\necho \"$*\" > '%1'/args-$n\ncat > '%1'/msg-$n\n").arg(calls).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/sendmail"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The test's folder comes first, so its sendmail is found before one of the machine. The rest
    // of the path stays, because the script needs ls, wc and cat.
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
    writeIni({{"EmailServer", ""}, {"emailfrom", "office@clientbook.example"}});
    openCustomers();
    const auto raised = mailFromMenu("MnuMailHtmlEmail", QStringLiteral(", Attachment=\"price.txt\""));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QStringList files = QDir(calls).entryList(QDir::Files, QDir::Name);
    // Three messages with two files each, the arguments and the message itself.
    ASSERT_EQ(files.size(), 6) << files.join(QLatin1Char(' ')).toStdString();
    QStringList args, recipients;
    for (const QString& f : files) {
        QFile file(calls + QLatin1Char('/') + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file's name tells which of the two it is.
        if (f.startsWith(QStringLiteral("args"))) {
            args << QString::fromUtf8(bytes).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
        } else {
            EXPECT_FALSE(bytes.contains('\r')) << "the local mail system takes LF line ends";
            const MimeMessageRead read = readMime(bytes);
            recipients << read.toAddresses;
            EXPECT_EQ(read.from, QStringLiteral("office@clientbook.example"));
            EXPECT_TRUE(read.first(QStringLiteral("image/png")));
        }
    }
    // With -t sendmail takes the recipients from the message's headers, so no address stands on
    // the command line. With -oi a line holding a single dot does not end the message.
    EXPECT_EQ(args, (QStringList{"-t -oi", "-t -oi", "-t -oi"}));
    // Sorted, since the files are read by name and the test claims nothing about the order of the
    // calls.
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{"c1@example.com", "c2@example.com", "c3@example.com"}));
    EXPECT_EQ(recorded(), (QStringList{"1", "2", "3"}));
}

// Without a mail server and without sendmail: with a mail store set, the messages go into its Outbox,
// from which the user's mail program sends them, and are recorded as sent ("Done!"); without one they
// are kept in the Outbox of the user's data folder, not sent: recorded as communications still to do,
// and the closing message says so and where they are.
TEST_F(EmailRun, WithoutServerOrSendmailTheMessagesGoIntoTheOutbox)
{
    const QString empty = dir.filePath(QStringLiteral("nothing"));
    QDir().mkpath(empty);
    // PATH holds nothing but an empty folder, so no sendmail is found through it.
    qputenv("PATH", QFile::encodeName(empty));
    // A sendmail that is found even so would take the messages, and the Outbox would stay empty.
    // Such a machine cannot run this test.
    if (!CBkMailMerge::LocalMailTransport::FindSendmail().isEmpty())
        GTEST_SKIP() << "this machine has a sendmail program";
    const QString store = dir.filePath(QStringLiteral("store"));
    const QString own = Proc::UserDataFolder() + QStringLiteral("/Outbox");
    // Must hold before the loop: with an empty data folder the path of the second Outbox would be
    // /Outbox, and the loop ends by removing that folder with all it contains.
    ASSERT_FALSE(Proc::UserDataFolder().isEmpty());
    // The status recorded follows the place: an Outbox in the mail store counts as sent, the one
    // in the user's data folder leaves a communication to do.
    const struct {
        QString mailStore;
        QString outbox;
        const char* status;  // of the communications recorded
        QString said;
    } cases[] = {
        {store, store + QStringLiteral("/Outbox"), "DONE", QStringLiteral("Done!")},
        {QString(), own, "TO DO",
         QStringLiteral("3 e-mails were not sent but kept in ") + own + QStringLiteral(", each recorded as a communication to do.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outbox.toStdString());
        writeIni({{"EmailServer", ""}, {"MailStore", c.mailStore}});
        openCustomers();
        host.messageBox->prompts.clear();
        const auto raised = mailFromMenu("MnuMailTextEmail");
        ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
        const QStringList files = QDir(c.outbox).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 3);
        // The mode is masked with the read bits of the group and of others, and nothing may
        // remain: a kept message is for its owner alone.
        EXPECT_EQ(QFile::permissions(c.outbox + QLatin1Char('/') + files[0]) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QFile f(c.outbox + QLatin1Char('/') + files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(readMime(f.readAll()).tree(), QStringLiteral("text/plain"));
        EXPECT_EQ(dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Customer FROM Communication WHERE Subject = 'Spring offer' "
                                                                        "AND Com_Status = '%1' ORDER BY Customer")
                                                             .arg(QLatin1String(c.status))),
                  (QStringList{"1", "2", "3"}));
        const QString said = host.messageBox->prompts.join(QStringLiteral(" | "));
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        // The two sides must agree both ways: "Done!" appears when the communications are done and
        // is absent when they are still to do.
        EXPECT_EQ(said.contains(QStringLiteral("Done!")), QLatin1String(c.status) == QLatin1String("DONE")) << said.toStdString();
        session->CloseSession();
        // The Outbox is emptied by removing it, so that a later run of this test counts only the
        // three files it wrote itself.
        QDir(c.outbox).removeRecursively();
    }
}

// Reads the settings file beside the test program, so the build has to have put it there. No
// fixture is needed, as nothing is sent.
TEST(ShippedEmailSettings, TheShippedSettingsSendThroughTheLocalMailSystemAndHoldNoLogin)
{
    QFile ini(QCoreApplication::applicationDirPath() + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "build the target shipped_databases first";
    const QStringList lines = QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'));
    // The whole line must be equal: the key is present and its value is empty, which is the
    // setting the runs without a server use.
    EXPECT_TRUE(lines.contains(QStringLiteral("EmailServer=")));
    // Compared without regard to case, so that another spelling of the key does not slip through.
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("emailPassWd"), Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(EmailRun, TheShippedLetterByEmailFillsEveryOneOfItsFields)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    serverIni(server);
    openCustomers();
    // The letter's address line puts ", " before the region (the switch \b ", " of its field).
    run(QStringLiteral("UPDATE Customer SET City = 'Thornwick', Region = 'Highwold' WHERE Customer = 1"));
    run(QStringLiteral("UPDATE Customer SET City = 'Ashby', Region = NULL WHERE Customer = 2"));
    // copy() does not overwrite an existing file, so one already there is removed first.
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::remove(program + QStringLiteral("/Templates/Letter.docx"));
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx")));
    // Two mailings of three messages each, first as HTML and then as text, all on one server:
    // messages 0 to 2 are HTML and 3 to 5 are text.
    for (const char* menuItem : {"MnuMailHtmlEmail", "MnuMailTextEmail"}) {
        SCOPED_TRACE(menuItem);
        const auto raised = mailFromMenu(menuItem, QString(), QStringLiteral("$AppPath/Templates/Letter.docx"));
        ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    }
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 6);
    for (const QByteArray& m : messages) {
        const MimeMessageRead read = readMime(m);
        for (const MimePart& part : read.parts) {
            // An opening guillemet in a sent part means that a field kept its placeholder. In HTML
            // it may also stand as an entity, so both spellings are looked for.
            EXPECT_FALSE(QString::fromUtf8(part.content).contains(QChar(0x00AB))) << part.content.toStdString();
            EXPECT_FALSE(part.content.contains("&laquo;")) << part.content.toStdString();
        }
    }
    // The last text message belongs to customer 3.
    EXPECT_TRUE(QString::fromUtf8(readMime(messages[5]).parts[0].content).contains(QStringLiteral("Bob")));
    // Both kinds of message, by HTML and as text: the region after its comma, and no comma without
    // a region.
    int withRegion = 0, withoutRegion = 0;
    for (const QByteArray& m : messages) {
        // All parts of a message are joined, so an HTML message with its plain alternative counts
        // once, not once for each part.
        QString content;
        for (const MimePart& part : readMime(m).parts)
            content += QString::fromUtf8(part.content);
        // The comparison adds 0 or 1. Customer 1 gets one message of each kind, so the sum must be
        // 2; customer 2, who has no region, makes the second sum 2 in the same way.
        withRegion += content.contains(QStringLiteral("Thornwick, Highwold"));
        withoutRegion += content.contains(QStringLiteral("Ashby")) && !content.contains(QStringLiteral("Ashby,"));
        // The city and the region run together would mean that the field's own separator was
        // dropped.
        EXPECT_FALSE(content.contains(QStringLiteral("ThornwickHighwold"))) << content.toStdString();
    }
    EXPECT_EQ(withRegion, 2);
    EXPECT_EQ(withoutRegion, 2);
}

// A mailing to open communications, the program killed (SIGKILL) at a random point of it, through the
// local mail system (the Outbox) and through an SMTP server on loopback: this test program started
// again as the station that sends. Afterwards the database passes SQLite's integrity check and no
// communication is added or doubled; running the mailing again sends the rest and nothing twice: the
// message that was on its way when the program was killed is not sent again but named to the user,
// and its communication stays open.
namespace {

// The number of communications in the kill tests, one for each customer from 1 up. It also bounds
// the random point of the kill and is the number the tables must still hold afterwards.
constexpr int kKilledMailings = 40;

// The first column of a statement's rows, joined by ";", read through a plain SQLite connection (which
// also rolls back what a killed program left in its journal).
QString killedMailRows(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QStringList out;
    // Opened for writing although it only reads: SQLite can roll back the journal of a killed
    // program only on a connection that may write.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // When the statement cannot be prepared, s stays null and no row is read; sqlite3_finalize
        // takes a null statement without harm.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    // Also reached when the opening failed, as SQLite hands out a connection to be closed in that
    // case too.
    sqlite3_close(db);
    // A failure gives an empty string, which equals neither "ok" nor a count, so the checks that
    // compare with those notice it.
    return out.join(QLatin1Char(';'));
}

QString killedMailingParameters()
{
    // Selects the communications still to do, so the same parameters run a second time reach only
    // what the first run left open. The station and the test share this text, as both must run the
    // same mailing.
    return QStringLiteral("get (Communication Details (Customer_Name, email)) @(Com_Status=\"TO DO\"), (), "
                          "(Com_Type=\"Plain-text Email\", MsgDocument=\"Letter.docx\", Subject=\"Kill test\")");
}

// The communications of the mailing: one open e-mail to each of the first customers, who have addresses.
QStringList killedMailingStatements()
{
    // The old communications are removed, so the counts below see only the mailing's own. Each
    // address is built from the customer's number, "c5" and so on, which lets the tests go from a
    // recipient back to the record.
    QStringList statements{QStringLiteral("DELETE FROM Communication"),
                           QStringLiteral("UPDATE Customer SET email = 'c' & Customer & '@example.com'")};
    // %1 stands twice, so a communication has the same number as its customer.
    for (int i = 1; i <= kKilledMailings; ++i)
        statements << QStringLiteral("INSERT INTO Communication (Communication, Customer, Com_Type, Com_Status, Subject) "
                                     "VALUES (%1, %1, 'Plain-text Email', 'TO DO', 'Kill test')")
                          .arg(i);
    return statements;
}

// The recipient of each message the Outbox or the server holds, in the order they came.
QStringList killedMailRecipients(const QList<QByteArray>& messages)
{
    QStringList to;
    for (const QByteArray& text : messages) {
        // "\nTo: " is 5 characters long. With it found at 10 the address begins at 15; when the
        // next line feed is at 30, 30 - 10 - 5 = 15 characters are taken, and trimming removes the
        // CR that a CR LF message leaves at the end.
        const qsizetype at = text.indexOf("\nTo: ");
        if (at >= 0)
            to << QString::fromUtf8(text.mid(at + 5, text.indexOf('\n', at + 1) - at - 5)).trimmed();
    }
    return to;
}

QList<QByteArray> killedOutbox(const QString& outbox)
{
    // Empty while the folder does not exist yet, so it can be polled from before the station's
    // first message.
    QList<QByteArray> out;
    for (const QString& f : QDir(outbox).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile in(outbox + QLatin1Char('/') + f);
        if (in.open(QIODevice::ReadOnly))
            out << in.readAll();
    }
    return out;
}

}  // namespace

// The station: sends the mailing on its own copy of the demonstration database, into the Outbox of
// STORE, or to the SMTP server SERVER (whose certificate is CERT).
TEST_F(EmailRun, KilledMailer)
{
    // In an ordinary run of the tests this one is skipped; it works only when another test starts
    // this program again as its station.
    if (!stations::isStation("EmailRun.KilledMailer"))
        GTEST_SKIP() << "a station of the kill test";
    const QString empty = dir.filePath(QStringLiteral("nothing"));
    QDir().mkpath(empty);
    qputenv("PATH", QFile::encodeName(empty));
    // An empty SERVER selects the Outbox of the mail store; otherwise the messages go to the
    // parent's server, without a login.
    if (stations::arg("SERVER").isEmpty())
        writeIni({{"EmailServer", ""}, {"MailStore", stations::arg("STORE")}});
    else
        writeIni({{"EmailServer", stations::arg("SERVER")}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", stations::arg("CERT")}});
    const QString path = openDemo(killedMailingStatements());
    publishGlobal("FileRefArea", docs + QLatin1Char('/'));
    {
        // The file tells the parent two things: by being there, that the mailing is about to
        // start, and by its text, which database to look at after the kill. The block closes it
        // before the mailing begins.
        QFile started(QDir(stations::arg("DIR")).filePath("started"));
        ASSERT_TRUE(started.open(QIODevice::WriteOnly));
        started.write(path.toUtf8());
    }
    const auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), killedMailingParameters()); });
    EXPECT_EQ(raised.number, 0) << raised.description.toStdString();
    // Done before the kill came: the files stay as the mailing left them until it comes.
    stations::mark(stations::arg("DIR"), "finished");
    // Nobody sets this marker, so the station only waits to be killed. Returning instead would
    // tear the fixture down while the parent still needs the database.
    stations::waitFor(stations::arg("DIR"), "never", 180000);
}

// Each round starts a station, kills it at a random point, checks the database it left, and runs
// the same mailing in this process on that database. What counts at the end is the total over both
// runs: nobody served twice, and at most one communication open.
TEST_F(EmailRun, AMailingKilledAnywhereKeepsItsRecordsWholeAndARunAgainSendsTheRestAndNothingTwice)
{
    // The station is this same program, and it must not start stations of its own.
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // The server first: its certificate is made with openssl from the PATH.
    SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0);
    const QString empty = dir.filePath(QStringLiteral("nothing"));
    QDir().mkpath(empty);
    // Without sendmail on the path the rounds without a server use the Outbox. The station sets
    // the same for itself.
    qputenv("PATH", QFile::encodeName(empty));
    if (!CBkMailMerge::LocalMailTransport::FindSendmail().isEmpty())
        GTEST_SKIP() << "this machine has a sendmail program";
    const QList<QPair<QString, QString>> serverIni{
        {"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}};
    for (int round = 1; round <= 4; ++round) {
        // Rounds 1 and 2 go into the Outbox, 3 and 4 through the server.
        const bool smtp = round > 2;
        const QString store = dir.filePath(QStringLiteral("store%1").arg(round));
        const QString outbox = store + QStringLiteral("/Outbox");
        // The server is shared by the rounds, so the messages of earlier ones are cut off by their
        // number. The Outbox needs no such step, as each round has a store of its own.
        const qsizetype before = server.messages().size();
        const auto delivered = [&] { return smtp ? server.messages().mid(before) : killedOutbox(outbox); };
        QTemporaryDir markers(dir.filePath(QStringLiteral("markers-XXXXXX")));
        // The station's temporary folder inside this test's: what the killed station leaves goes with it.
        // An unset TMPDIR is unset again afterwards: an empty one breaks the programs started later
        // (the office suite cannot write its output).
        const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        // The station inherits the environment at its start, so TMPDIR is set before this call and
        // put back right after it.
        auto p = stations::start("EmailRun.KilledMailer",
                                 {{"DIR", markers.path()}, {"STORE", store}, {"SERVER", smtp ? server.address() : QString()},
                                  {"CERT", SmtpServer::certFile()}});
        if (hadTmp)
            qputenv("TMPDIR", tmp);
        else
            qunsetenv("TMPDIR");
        // The wait is long because the station first makes its copy of the database. Nothing can
        // be read before the marker is there, as it holds the database's path.
        ASSERT_TRUE(stations::waitFor(markers.path(), "started", 180000)) << round;
        // Killed while it sends: once a random number of its messages has gone (however fast the
        // machine sends), and a random moment within the next message.
        const int after = 1 + int(QRandomGenerator::global()->bounded(kKilledMailings - 2));
        // The number drawn above lies between 1 and 38, so at least two of the 40 messages are
        // still to come at the point aimed for.
        QElapsedTimer sending;
        sending.start();
        // Ends when enough messages have arrived, when the station has ended by itself, or after
        // two minutes. Waiting 2 ms for the process is also the pause between two looks.
        while (delivered().size() < after && !p->waitForFinished(2) && sending.elapsed() < 120000) {
        }
        // Up to 20 ms more, so that the kill falls at different steps of a message and not always
        // just after one has arrived.
        QThread::usleep(ulong(QRandomGenerator::global()->bounded(20000)));
        // How many communications may stay open at the end: none when the station was already
        // through, else the one that the kill may have caught. It has to be found out before the
        // kill, after which the process has ended in any case.
        const int kills = QFile::exists(QDir(markers.path()).filePath(QStringLiteral("finished"))) || p->waitForFinished(0) ? 0 : 1;
        p->kill();
        p->waitForFinished(30000);
        QFile started(QDir(markers.path()).filePath("started"));
        ASSERT_TRUE(started.open(QIODevice::ReadOnly));
        const QString path = QString::fromUtf8(started.readAll());
        // Opens its own connection on each call, so it works both before the session is opened and
        // after it is closed.
        auto number = [&](const QString& sql) { return killedMailRows(path, sql); };
        std::printf("mailing (%s) killed after %d messages, %s done\n", smtp ? "SMTP" : "Outbox", after,
                    qPrintable(number("SELECT Count(*) FROM Communication WHERE Com_Status = 'DONE'")));
        EXPECT_EQ(number("PRAGMA integrity_check"), "ok") << round;
        EXPECT_EQ(number("SELECT Count(*) FROM Communication"), QString::number(kKilledMailings)) << round;

        // The mailing again, here: it sends to the communications still open, but not the one whose
        // message was on its way.
        writeIni(smtp ? serverIni : QList<QPair<QString, QString>>{{"EmailServer", ""}, {"MailStore", store}});
        // The station's database is opened as the kill left it, not a fresh copy, together with
        // the journal of messages that belongs to it.
        session->OpenSession(path);
        publishGlobal("FileRefArea", docs + QLatin1Char('/'));
        host.messageBox->prompts.clear();
        const auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), killedMailingParameters()); });
        EXPECT_TRUE(raised.number == 0 || raised.number == 18500) << raised.description.toStdString();
        session->CloseSession();
        EXPECT_EQ(number("SELECT Count(*) FROM Communication"), QString::number(kKilledMailings)) << round;
        // No recipient had a message twice; each communication is done, or still open and named to the
        // user (at most the one of the kill).
        const QStringList to = killedMailRecipients(delivered());
        // The total less the number of different recipients: 41 messages to 40 addresses would
        // give 1.
        const qsizetype twice = to.size() - QSet<QString>(to.begin(), to.end()).size();
        // An empty result would split into one empty entry and count as an open communication,
        // hence the skipping of empty parts.
        const QStringList open = number("SELECT Customer FROM Communication WHERE Com_Status <> 'DONE' ORDER BY Customer")
                                     .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        std::printf("mailing (%s) run again: %d messages, %d sent twice, %d named to the user\n", smtp ? "SMTP" : "Outbox",
                    int(to.size()), int(twice), int(open.size()));
        EXPECT_EQ(twice, 0) << round << ": " << to.join(QLatin1Char(' ')).toStdString();
        // After a station that had finished, no communication at all may be open.
        EXPECT_LE(open.size(), kills) << round;
        const QString told = host.messageBox->prompts.join(QLatin1Char('\n'));
        // An open communication is allowed only if the user was told of it: its address has to
        // stand in one of the prompts.
        for (const QString& customer : open)
            EXPECT_TRUE(told.contains(QStringLiteral("c%1@example.com").arg(customer))) << round << ": " << told.toStdString();
        // At least and not exactly: the message of the open communication may have arrived before
        // the kill. With one open, 39 or 40 messages are both right.
        EXPECT_GE(to.size(), kKilledMailings - open.size()) << round << ": every done communication's message went";
    }
}

// The mailing to open communications killed (SIGKILL) while the server had taken its message to
// customer 5 but not answered, so that the recipient has it and the program cannot know; then run
// twice more here. The second run asks about customer 5 alone and, answered No, sends everyone else
// theirs and keeps that one back, its communication open and its mark kept; the third asks again and,
// answered Yes, sends it. No recipient gets the message twice but customer 5, after the Yes.
TEST_F(EmailRun, AMailingKilledWhileAMessageWasOnItsWaySendsItAgainOnlyWhenTheUserSaysSo)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP();
    // The third argument names the recipient whose message the server takes and then holds without
    // an answer. It reports that with a HELD event, which makes the moment of the kill exact.
    SmtpServer server(QString(), false, QStringLiteral("c5@example.com"));
    ASSERT_GT(server.port(), 0);
    const QList<QPair<QString, QString>> serverSettings{
        {"EmailServer", server.address()}, {"emailfrom", "office@clientbook.example"}, {"emailCAFile", SmtpServer::certFile()}};
    // How many messages each recipient has had, by the server's envelopes.
    const auto received = [&] {
        // The operator [] starts a new recipient at 0, and mid(3) cuts off "to=".
        QMap<QString, int> n;
        for (const QString& envelope : server.envelopes())
            ++n[envelope.section(QLatin1Char('\n'), 1, 1).mid(3)];
        return n;
    };

    // Run 1, as its own program: killed once the server holds the message to customer 5.
    QTemporaryDir markers(dir.filePath(QStringLiteral("markers-XXXXXX")));
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    auto p = stations::start("EmailRun.KilledMailer", {{"DIR", markers.path()}, {"STORE", dir.filePath(QStringLiteral("store"))},
                                                       {"SERVER", server.address()}, {"CERT", SmtpServer::certFile()}});
    // An unset variable is made unset again, not empty, for the programs that are started later.
    if (hadTmp)
        qputenv("TMPDIR", tmp);
    else
        qunsetenv("TMPDIR");
    ASSERT_TRUE(stations::waitFor(markers.path(), "started", 180000));
    QElapsedTimer waiting;
    waiting.start();
    // Waits for the event and not for a number of messages, as the kill has to fall between the
    // taking of the message and the answer to it.
    while (!server.events().contains(QStringLiteral("HELD c5@example.com")) && !p->waitForFinished(5) && waiting.elapsed() < 120000) {
    }
    // Without the event there would be nothing of unknown fate to test, so the test stops and
    // shows what the station wrote.
    ASSERT_TRUE(server.events().contains(QStringLiteral("HELD c5@example.com"))) << QString::fromLocal8Bit(p->readAll()).toStdString();
    p->kill();
    ASSERT_TRUE(p->waitForFinished(30000));
    // Proves that the process was ended from outside and had not finished its mailing before.
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    QFile started(QDir(markers.path()).filePath("started"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    const QString path = QString::fromUtf8(started.readAll());
    // Each message the server answered was recorded; the held one was not.
    QStringList answered;
    const QMap<QString, int> firstRun = received();
    // Takes the customer's number out of each address, "c12" giving "12", and leaves out customer
    // 5, whose message was taken but not answered.
    for (auto it = firstRun.begin(); it != firstRun.end(); ++it) {
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        if (it.key() != QLatin1String("c5@example.com"))
            answered << it.key().section(QLatin1Char('@'), 0, 0).mid(1);
    }
    // The map is ordered by text, which puts c10 before c2. The query orders by customer, so the
    // numbers are sorted by value before the two lists are compared.
    std::sort(answered.begin(), answered.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_TRUE(firstRun.contains(QStringLiteral("c5@example.com")));
    EXPECT_EQ(killedMailRows(path, QStringLiteral("SELECT Customer FROM Communication WHERE Com_Status = 'DONE' ORDER BY Customer")),
              answered.join(QLatin1Char(';')));

    writeIni(serverSettings);
    session->OpenSession(path);
    publishGlobal("FileRefArea", docs + QLatin1Char('/'));
    const auto inDatabase = [](const char* sql) { return dbtest::column(QX_LibGlobals::QX_DB(), QLatin1String(sql)); };
    // Asked for after the session is opened, since it is the journal of the open database.
    const auto journal = CBkMailMerge::MailingJournal::ForOpenDatabase();
    // The marks are counted by their files, one for each message of unknown fate. The killed
    // station must have left exactly one.
    const auto marks = [&] { return QDir(journal.Folder()).entryList({QStringLiteral("*.sending")}, QDir::Files).size(); };
    ASSERT_EQ(marks(), 1);

    // Run 2: the question names customer 5 alone, before the number of the others, which go; No.
    host.messageBox->prompts.clear();
    // No for customer 5, then OK for the number of the others.
    host.messageBox->answers.enqueue(rt::vbNo);
    host.messageBox->answers.enqueue(rt::vbOK);
    auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), killedMailingParameters()); });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    QString asked = sendAgainAsked(host.messageBox->prompts);
    EXPECT_EQ(asked.section(QStringLiteral("\r\n"), 1, 1), QStringLiteral("c5@example.com")) << asked.toStdString();
    // The question names one address in all, so none of the messages that were never begun is
    // asked about.
    EXPECT_EQ(asked.count(QStringLiteral("@example.com")), 1) << asked.toStdString();
    // The list is compared whole, so a further prompt would fail. If 4 messages had been answered
    // before the kill, the number would be 40 - 4 - 1 = 35.
    EXPECT_EQ(host.messageBox->prompts,
              (QStringList{asked,
                           QStringLiteral("You are about to send %1 Plain-text Email messages.\r\nDo you wish to proceed ?")
                               .arg(kKilledMailings - answered.size() - 1),
                           QStringLiteral("Done!")}));
    // One message for each recipient over both runs. Customer 5 is included, with the message the
    // server took before the kill.
    QMap<QString, int> expected;
    for (int i = 1; i <= kKilledMailings; ++i)
        expected[QStringLiteral("c%1@example.com").arg(i)] = 1;
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(inDatabase("SELECT Customer FROM Communication WHERE Com_Status <> 'DONE'"), QStringList{"5"});
    // Kept by the No, or the third run would have nothing to ask about.
    EXPECT_EQ(marks(), 1);

    // Run 3: the mailing again reaches customer 5 alone; asked again, Yes sends it.
    host.messageBox->prompts.clear();
    // Only customer 5's communication is still to do, so after the Yes the number to confirm is 1.
    host.messageBox->answers.enqueue(rt::vbYes);
    host.messageBox->answers.enqueue(rt::vbOK);
    raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), killedMailingParameters()); });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_EQ(host.messageBox->prompts.value(1), QStringLiteral("You are about to send 1 Plain-text Email messages.\r\nDo you wish to proceed ?"));
    asked = sendAgainAsked(host.messageBox->prompts);
    EXPECT_EQ(asked.section(QStringLiteral("\r\n"), 1, 1), QStringLiteral("c5@example.com")) << asked.toStdString();
    // The second message is the one the user has just allowed; all the other counts stay at 1.
    expected[QStringLiteral("c5@example.com")] = 2;
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(inDatabase("SELECT Count(*) FROM Communication WHERE Com_Status <> 'DONE'"), QStringList{"0"});
    EXPECT_EQ(inDatabase("SELECT Count(*) FROM Communication"), QStringList{QString::number(kKilledMailings)});
    // The last mark is cleared once its message has been sent, and the journal's folder goes with
    // it.
    EXPECT_FALSE(QFileInfo::exists(journal.Folder()));
    session->CloseSession();
}
