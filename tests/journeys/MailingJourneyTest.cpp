// Journeys of mailings from the customer list: the type of a mailing is chosen among the types a mailing
// sends, and a run with one of them sends the letters and records them as communications; a run with
// "Auto" sends each customer the way the customer prefers and says where each went.
#include "journeys/StepsFixture.h"
#include "common/Proc.h"
#include "mailmerge/SmtpServer.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"

#include "framework/views/frmResults.h"
#include "mailmerge/LocalMailTransport.h"
#include "mailmerge/modGlobals.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/office/SystemDocRenderer.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStandardPaths>

namespace {

using journeys::StepsFixture;

// The office suite's renderer on a machine without a print command: printed mailings go to a PDF file.
class MailingPdfRenderer : public office::SystemDocRenderer {
public:
    bool canPrint() const override { return false; }
    void printPdf(const QString& pdf, const QString&) override { ADD_FAILURE() << "printed " << pdf.toStdString(); }
};

class MailingJourney : public StepsFixture {
protected:
    // Each customer chosen has exactly one "Mail-Out" communication of the subject.
    static void expectOneMailOutEach(const QStringList& chosen, const QString& subject)
    {
        for (const QString& customer : chosen)
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Customer = %1 AND Com_Type = 'Mail-Out' "
                                            "AND Subject = '%2'")
                                 .arg(customer, subject))
                          .toLong(),
                      1)
                << customer.toStdString() << " " << subject.toStdString();
    }
    void SetUp() override
    {
        StepsFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerLibrary("libCBKMailMerge.so");
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        StepsFixture::TearDown();
    }
    // The row of the filter control whose label names the caption.
    static int rowLabelled(Edit_FixedClause* filter, const QString& caption)
    {
        for (int n = 1; filter->Lbl(n); ++n)
            if (plain(filter->Lbl(n)->text()).endsWith(caption))
                return n;
        return 0;
    }
};

// Customer list, three rows selected, right-click > Mailing...: "..." beside Type offers the mailing
// types (and "Auto"), none of the other communication types; with "Mail-Out", the standard letter and a
// subject, Run prints the three letters (to a PDF file here) and records a Mail-Out communication for
// each of the three customers.
TEST_F(MailingJourney, TheTypePickerOffersTheMailingTypesAndARunWithOneSends)
{
    auto renderer = std::make_shared<MailingPdfRenderer>();
    if (!renderer->canConvert())
        GTEST_SKIP() << "the office suite is not installed";
    office::DocRenderer::install(renderer);
    startOnDemo();
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx"));
    const long before = scalar("SELECT COUNT(*) FROM Communication").toLong();

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    markRows(grid, {0, 1, 2});
    const QStringList chosen = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 3);
    ASSERT_EQ(chosen.size(), 3);

    rightClickCell(grid, 1, 1, QStringLiteral("Mailing..."));
    settle(200);
    const auto asks = windows<frmSpecifyParams>();
    ASSERT_EQ(asks.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    frmSpecifyParams* ask = asks.first();
    Edit_FixedClause* settings = filterIn(ask);
    ASSERT_TRUE(settings);
    const int typeRow = rowLabelled(settings, QStringLiteral("Type"));
    ASSERT_GT(typeRow, 0);
    ASSERT_TRUE(settings->cmd(typeRow));

    // "..." beside Type: the picker lists what a mailing sends.
    bool seen = false;
    QStringList listed;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Mail-Out")}, &seen, &listed);
    click(settings->cmd(typeRow));
    settle(100);
    ASSERT_TRUE(seen);
    for (const char* type : {"Mail-Out", "Envelope", "Label", "Word Preview", "Fax-out", "HTML Email", "Plain-text Email", "Auto"})
        EXPECT_TRUE(listed.contains(QLatin1String(type))) << type << " in " << listed.join(" | ").toStdString();
    for (const char* type : {"Call", "E-mail", "Letter", "Meeting", "REMINDER"})
        EXPECT_FALSE(listed.contains(QLatin1String(type))) << type << " in " << listed.join(" | ").toStdString();
    EXPECT_EQ(settings->Txt(typeRow)->text(), "Mail-Out");

    const int documentRow = rowLabelled(settings, scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'MsgDocument'").toString());
    const int subjectRow = rowLabelled(settings, QStringLiteral("Subject"));
    ASSERT_GT(documentRow, 0);
    ASSERT_GT(subjectRow, 0);
    journeys::typeInto(settings->Txt(documentRow), program + QStringLiteral("/Templates/Letter.docx"), true);
    journeys::typeInto(settings->Txt(subjectRow), QStringLiteral("Spring letter"), true);
    ask->grab().save(QStringLiteral("/tmp/journey-mailing-settings.png"));

    const QString pdf = dir.filePath(QStringLiteral("letters.pdf"));
    host.fileDialog->answers.enqueue(QStringList{pdf});
    click(ask->cmdOK);
    settle(300);
    const QString said = host.messageBox->prompts.join(" | ");
    ASSERT_TRUE(QFileInfo::exists(pdf)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Done!"))) << said.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), before + 3) << said.toStdString();
    expectOneMailOutEach(chosen, QStringLiteral("Spring letter"));
    picture(QStringLiteral("mailing-sent"));
}

// Customer list, two customers who prefer e-mail and two who prefer letters by post marked among the
// first rows, right-click > Mailing...: "Auto" chosen in the type picker, the standard letter and a
// subject; Run sends the two e-mails (to an SMTP server on loopback) and prints the two letters (to a
// PDF file here), records each as a communication of the customer's preferred type, and the closing
// alert says where each recipient went.
TEST_F(MailingJourney, AutoSendsEachCustomerTheWayTheCustomerPrefers)
{
    auto renderer = std::make_shared<MailingPdfRenderer>();
    if (!renderer->canConvert())
        GTEST_SKIP() << "the office suite is not installed";
    office::DocRenderer::install(renderer);
    mailmergetest::SmtpServer server(QString(), false);
    ASSERT_GT(server.port(), 0) << "python3-aiosmtpd and openssl";
    // The shipped demonstration data, the program's settings sending through that server.
    const QString path = demoCopy(QStringLiteral("demo.mdb"));
    {
        QFile ini(program + QStringLiteral("/TBK.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[TBK]\r\nDATABASE=%1\r\nEmailServer=%2\r\nemailfrom=office@clientbook.example\r\nemailCAFile=%3\r\n")
                      .arg(path, server.address(), mailmergetest::SmtpServer::certFile())
                      .toUtf8());
    }
    startProgram();
    // The library takes the program's name and folder (its settings file) as it starts in the program,
    // after the framework published them; here it was registered once for all journeys.
    CBkMailMerge::modGlobals::Main();
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx"));

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    // Among the first rows: two who prefer e-mail, two who prefer post.
    const QStringList keys = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 60);
    QList<int> rows;
    QMap<QString, QString> preferred;  // customer -> preferred type
    int byEmail = 0, byPost = 0;
    for (int r = 0; r < keys.size() && (byEmail < 2 || byPost < 2); ++r) {
        const QString type = scalar(QStringLiteral("SELECT Pref_Com_Type FROM Customer WHERE Customer = %1").arg(keys[r])).toString();
        int& taken = type.endsWith(QLatin1String("Email")) ? byEmail : byPost;
        if (taken >= 2)
            continue;
        ++taken;
        rows << r;
        preferred[keys[r]] = type;
    }
    ASSERT_EQ(byEmail, 2) << "the demonstration customers who prefer e-mail";
    ASSERT_EQ(byPost, 2);
    markRows(grid, rows);

    rightClickCell(grid, rows.first(), 1, QStringLiteral("Mailing..."));
    settle(200);
    const auto asks = windows<frmSpecifyParams>();
    ASSERT_EQ(asks.size(), 1) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    frmSpecifyParams* ask = asks.first();
    Edit_FixedClause* settings = filterIn(ask);
    ASSERT_TRUE(settings);
    const int typeRow = rowLabelled(settings, QStringLiteral("Type"));
    const int documentRow = rowLabelled(settings, scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'MsgDocument'").toString());
    const int subjectRow = rowLabelled(settings, QStringLiteral("Subject"));
    ASSERT_GT(typeRow, 0);
    ASSERT_GT(documentRow, 0);
    ASSERT_GT(subjectRow, 0);
    bool seen = false;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Auto")}, &seen);
    click(settings->cmd(typeRow));
    settle(100);
    ASSERT_TRUE(seen);
    EXPECT_EQ(settings->Txt(typeRow)->text(), "Auto");
    journeys::typeInto(settings->Txt(documentRow), program + QStringLiteral("/Templates/Letter.docx"), true);
    journeys::typeInto(settings->Txt(subjectRow), QStringLiteral("Autumn letter"), true);
    ask->grab().save(QStringLiteral("/tmp/journey-mailing-auto-settings.png"));

    const QString pdf = dir.filePath(QStringLiteral("auto-letters.pdf"));
    host.fileDialog->answers.enqueue(QStringList{pdf});
    click(ask->cmdOK);
    settle(300);
    const QString said = host.messageBox->prompts.join(" | ");

    // The e-mails went to those who prefer e-mail, once each; the letters of the others were printed.
    QStringList expectedTo, to;
    QMap<QString, int> types;
    for (auto it = preferred.begin(); it != preferred.end(); ++it) {
        ++types[it.value()];
        if (it.value().endsWith(QLatin1String("Email")))
            expectedTo << QStringLiteral("to=") + scalar(QStringLiteral("SELECT email FROM Customer WHERE Customer = %1").arg(it.key())).toString();
    }
    for (const QString& envelope : server.envelopes())
        to << envelope.section(QLatin1Char('\n'), 1, 1);
    expectedTo.sort();
    to.sort();
    EXPECT_EQ(to, expectedTo) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf)) << said.toStdString();
    for (auto it = preferred.begin(); it != preferred.end(); ++it)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Customer = %1 AND Com_Type = '%2' "
                                        "AND Subject = 'Autumn letter' AND Com_Status = 'DONE'")
                             .arg(it.key(), it.value()))
                      .toLong(),
                  1)
            << it.key().toStdString() << " " << it.value().toStdString();
    // The closing alert says where each went.
    const QString done = host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last();
    EXPECT_TRUE(done.startsWith(QStringLiteral("Done!\r\n"))) << said.toStdString();
    for (auto it = types.begin(); it != types.end(); ++it)
        EXPECT_TRUE(done.contains(QStringLiteral("\r\n%1: %2 recipient").arg(it.key()).arg(it.value()))) << done.toStdString();
    EXPECT_FALSE(done.contains(QStringLiteral("Passed over"))) << done.toStdString();
    picture(QStringLiteral("mailing-auto-sent"));
}

// The help's own example: customers marked, right-click > Mailing..., Type "Mail-Out" and Document
// typed as the help gives it, "Templates/Letter.docx" (a name in the program folder, where the shipped
// templates live). "..." beside Document opens in the Templates folder; a document that is not there
// is refused, naming where it was looked for, before the PDF's name is asked; the help's document
// gives its PDF and the communications.
TEST_F(MailingJourney, TheHelpsExampleWithTheDocumentNamedInTheProgramFolderSends)
{
    auto renderer = std::make_shared<MailingPdfRenderer>();
    if (!renderer->canConvert())
        GTEST_SKIP() << "the office suite is not installed";
    office::DocRenderer::install(renderer);
    startOnDemo();
    // The library takes the program's folder as it starts in the program (here it was registered once).
    CBkMailMerge::modGlobals::Main();
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx"));
    const long before = scalar("SELECT COUNT(*) FROM Communication").toLong();

    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    SSDBGridWidget* grid = lists.first()->Grid();
    markRows(grid, {0, 1});
    const QStringList chosen = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 2);
    ASSERT_EQ(chosen.size(), 2);
    const QString documentCaption = scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'MsgDocument'").toString();

    // The mailing's window, opened again when a refused run closed it; its settings typed in.
    auto fillIn = [&](const QString& document, Edit_FixedClause*& settings, int& documentRow) -> frmSpecifyParams* {
        QList<frmSpecifyParams*> asks;
        for (frmSpecifyParams* w : windows<frmSpecifyParams>())
            if (w->isVisible())
                asks << w;
        if (asks.isEmpty()) {
            rightClickCell(grid, 1, 1, QStringLiteral("Mailing..."));
            settle(200);
            asks = windows<frmSpecifyParams>();
        }
        if (asks.size() != 1)
            return nullptr;
        settings = filterIn(asks.first());
        if (!settings)
            return nullptr;
        const int typeRow = rowLabelled(settings, QStringLiteral("Type"));
        documentRow = rowLabelled(settings, documentCaption);
        const int subjectRow = rowLabelled(settings, QStringLiteral("Subject"));
        if (typeRow <= 0 || documentRow <= 0 || subjectRow <= 0)
            return nullptr;
        journeys::typeInto(settings->Txt(typeRow), QStringLiteral("Mail-Out"), true);
        if (!document.isEmpty())
            journeys::typeInto(settings->Txt(documentRow), document, true);
        journeys::typeInto(settings->Txt(subjectRow), QStringLiteral("Help letter"), true);
        return asks.first();
    };

    // "..." beside Document starts in the program folder's Templates.
    Edit_FixedClause* settings = nullptr;
    int documentRow = 0;
    frmSpecifyParams* ask = fillIn(QString(), settings, documentRow);
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    const int requests = host.fileDialog->requests.size();
    host.fileDialog->answers.enqueue(QStringList{program + QStringLiteral("/Templates/Letter.docx")});
    click(settings->cmd(documentRow));
    settle(100);
    ASSERT_EQ(host.fileDialog->requests.size(), requests + 1);
    EXPECT_EQ(host.fileDialog->requests.last().initialDir, program + QStringLiteral("/Templates"));

    // A document that is not there: refused before anything is asked.
    ask = fillIn(QStringLiteral("Templates/NoSuch.docx"), settings, documentRow);
    ASSERT_TRUE(ask);
    host.messageBox->prompts.clear();
    const int asked = host.fileDialog->requests.size();
    click(ask->cmdOK);
    settle(300);
    QString said = host.messageBox->prompts.join(" | ");
    EXPECT_TRUE(said.contains(QStringLiteral("Microsoft Word cannot open template file ") + program + QStringLiteral("/Templates/NoSuch.docx")))
        << said.toStdString();
    EXPECT_EQ(host.fileDialog->requests.size(), asked) << "no PDF name was asked";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), before);

    // The help's example as written.
    ask = fillIn(QStringLiteral("Templates/Letter.docx"), settings, documentRow);
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
    ask->grab().save(QStringLiteral("/tmp/journey-mailing-help-example.png"));
    host.messageBox->prompts.clear();
    const QString pdf = dir.filePath(QStringLiteral("help-letters.pdf"));
    host.fileDialog->answers.enqueue(QStringList{pdf});
    click(ask->cmdOK);
    settle(300);
    said = host.messageBox->prompts.join(" | ");
    ASSERT_TRUE(QFileInfo::exists(pdf)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("SYSTEM ERROR"))) << said.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), before + 2) << said.toStdString();
    expectOneMailOutEach(chosen, QStringLiteral("Help letter"));
    picture(QStringLiteral("mailing-help-example"));
}

// What the user makes is kept in the user's data folder, and the closing message says where: the
// labels set-up (Mailings > Mailing Labels) with a new document named in the program folder's
// Templates, as the dialog of an earlier version offered, makes it in the data folder's Templates;
// a plain-text e-mail to a marked customer with no mail server and no sendmail is kept in the data
// folder's Outbox, not sent, recorded as a communication to do, and the closing message says so.
TEST_F(MailingJourney, TheUsersLabelsAndUnsentEmailsAreKeptInTheUsersDataFolder)
{
    if (!CBkMailMerge::LocalMailTransport::FindSendmail().isEmpty())
        GTEST_SKIP() << "this machine has a sendmail program";
    startOnDemo();
    CBkMailMerge::modGlobals::Main();
    const QString data = Proc::UserDataFolder();
    ASSERT_FALSE(data.isEmpty());
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), program + QStringLiteral("/Templates/Letter.docx"));

    host.fileDialog->answers.enqueue(QStringList{program + QStringLiteral("/Templates/mylabels.docx")});
    clickHome(QStringLiteral("Mailings"), QStringLiteral("SwbMailLabels"));
    settle(300);
    const QString labels = data + QStringLiteral("/Templates/mylabels.docx");
    ASSERT_FALSE(host.fileDialog->requests.isEmpty());
    EXPECT_EQ(host.fileDialog->requests.last().initialDir, data + QStringLiteral("/Templates"));
    EXPECT_TRUE(QFileInfo::exists(labels)) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Templates/mylabels.docx")));
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    EXPECT_TRUE(host.messageBox->prompts.last().endsWith(QStringLiteral("The document is kept as ") + labels))
        << host.messageBox->prompts.last().toStdString();
    closeWindows();

    const long before = scalar("SELECT COUNT(*) FROM Communication").toLong();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    const QStringList keys = testsupport::ListColumn(lists.first(), QStringLiteral("Customer"), 1);
    ASSERT_EQ(keys.size(), 1);
    const QString address = scalar(QStringLiteral("SELECT email FROM Customer WHERE Customer = %1").arg(keys.first())).toString();
    ASSERT_FALSE(address.isEmpty());
    markRows(lists.first()->Grid(), {0});
    rightClickCell(lists.first()->Grid(), 0, 1, QStringLiteral("Mailing..."));
    settle(200);
    frmSpecifyParams* ask = prompt();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
    Edit_FixedClause* settings = filterIn(ask);
    ASSERT_TRUE(settings);
    const int typeRow = rowLabelled(settings, QStringLiteral("Type"));
    const int documentRow = rowLabelled(settings, scalar("SELECT Field_Name FROM ZuRez_Fields WHERE Field = 'MsgDocument'").toString());
    const int subjectRow = rowLabelled(settings, QStringLiteral("Subject"));
    ASSERT_GT(typeRow * documentRow * subjectRow, 0);
    journeys::typeInto(settings->Txt(typeRow), QStringLiteral("Plain-text Email"), true);
    journeys::typeInto(settings->Txt(documentRow), program + QStringLiteral("/Templates/Letter.docx"), true);
    journeys::typeInto(settings->Txt(subjectRow), QStringLiteral("Kept letter"), true);
    host.messageBox->prompts.clear();
    click(ask->cmdOK);
    settle(300);
    const QString said = host.messageBox->prompts.join(" | ");
    const QString outbox = data + QStringLiteral("/Outbox");
    const QStringList files = QDir(outbox).entryList({QStringLiteral("*.eml")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << said.toStdString();
    QFile message(outbox + QLatin1Char('/') + files.first());
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_TRUE(message.readAll().contains(address.toUtf8()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Communication").toLong(), before + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Com_Status FROM Communication WHERE Customer = %1 AND Subject = 'Kept letter'").arg(keys.first()))
                  .toString(),
              "TO DO");
    const QString closing = host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last();
    EXPECT_TRUE(closing.startsWith(QStringLiteral("1 e-mail was not sent but kept in ") + outbox)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Done!"))) << said.toStdString();
    picture(QStringLiteral("mailing-kept"));
}

}  // namespace
