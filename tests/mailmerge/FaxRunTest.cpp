// Fax mailings through the MailMerge command on a copy of the demonstration database, with a renderer
// that makes small PDFs holding the row's HTML: the spool folder (a PDF and a job per row), a fake
// sendfax first on PATH recording its arguments, the number rules, the question, the delivery records
// and the rows that fail.
#include "../doclayer/DocxFixture.h"
#include "MailMergeFixture.h"
#include "mailmerge/FaxDocumentRun.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/SystemDocRenderer.h"
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using CBkMailMerge::FaxDocumentRun;
using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Writes "%PDF-fake" and the HTML it was given; records what it converted.
class FaxPdfRenderer : public office::DocRenderer {
public:
    // Holds the source paths in call order, so a test can check both how many conversions ran and
    // that no path was used twice.
    QStringList sources;
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override
    {
        // The path is noted before the files are opened, so an attempt that then fails is counted
        // as well.
        sources << source;
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            rt::raise(15121, QStringLiteral("renderer"), QStringLiteral("cannot convert"));
        // jobs() looks for both parts of this output: the "%PDF" at the start, and further on the
        // merged words such as "Fax for C1".
        out.write("%PDF-fake\n");
        out.write(in.readAll());
    }
    void printPdf(const QString&, const QString&) override {}
    void show(const QString&) override {}
};

// Each test writes its settings with writeIni, fills the customers with openCustomers and starts
// the run with faxFromMenu. What came of it is read back through jobs, sendFaxCalls, recorded and
// the message box's prompts.
class FaxRun : public MailMergeFixture {
protected:
    void SetUp() override
    {
        MailMergeFixture::SetUp();
        modMailMerge::resetEntries();
        docs = dir.filePath(QStringLiteral("docs"));
        spool = dir.filePath(QStringLiteral("spool"));
        QDir().mkpath(docs);
        QDir().mkpath(spool);
        doclayer_test::DocxSpec spec;
        // The letter is fixed text followed by one merge field, so customer 1 yields "Fax for C1".
        // That wording ties a PDF to its recipient.
        spec.body = "<w:p><w:r><w:t xml:space=\"preserve\">Fax for </w:t></w:r>" +
                    doclayer_test::simpleField(" MERGEFIELD Name ", "\xC2\xAB" "Name\xC2\xBB") + "</w:p>";
        spec.mergeType = "formLetters";
        doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QStringLiteral("/Letter.docx"));
        // The fixture keeps its own pointer to the installed renderer so that a test can read its
        // sources after the run.
        renderer = std::make_shared<FaxPdfRenderer>();
        office::DocRenderer::install(renderer);
        // The environment belongs to the whole process, so the old value is kept before it is
        // changed and TearDown puts it back for the tests that follow.
        savedPath = qgetenv("PATH");
        // No sendfax of the machine is found unless a test puts its own first.
        qputenv("PATH", "/nonexistent-bin");
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        qputenv("PATH", savedPath);
        MailMergeFixture::TearDown();
    }

    // The program's settings with the section "Fax".
    void writeIni(const QList<QPair<QString, QString>>& keys)
    {
        // The heading [Fax] is written even when keys is empty, which gives a section with nothing
        // set up in it.
        QByteArray text("[TBK]\nEmailServer=\n[Fax]\n");
        for (const auto& [key, value] : keys)
            text += (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
        QFile f(program + QStringLiteral("/TBK.INI"));
        // A failed assertion leaves only this helper; the calling test carries on with whatever
        // settings file is there.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Customers 1 to 3 with the fax numbers (a Null one for "").
    void openCustomers(const QStringList& faxes)
    {
        // Only customers 1 to 3 stay, so counts of prompts, jobs and records depend on the three
        // numbers alone. The preferred way of contact is cleared so that it is the same for all
        // three.
        QStringList statements{QStringLiteral("DELETE FROM Customer WHERE Customer > 3"), QStringLiteral("UPDATE Customer SET Pref_Com_Type = NULL")};
        // The list must have three entries, the first for customer 1. With {"12", "", "56"}
        // customer 2 gets NULL and customer 3 gets '56'. A number is put between quotes as it
        // stands, so it may hold no apostrophe.
        for (int i = 0; i < 3; ++i)
            statements << QStringLiteral("UPDATE Customer SET Customer_Name = 'C%1', Fax = %2 WHERE Customer = %1")
                              .arg(i + 1)
                              .arg(faxes[i].isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + faxes[i] + QLatin1Char('\''));
        openDemo(statements);
        publishGlobal("FileRefArea", docs + QLatin1Char('/'));
    }
    // Runs the command with the parameters stored for the menu item MnuMailFax, filling in the two
    // values left as "?". The result carries the error raised by the run, with number 0 when there
    // was none.
    dbtest::Raised faxFromMenu(const QString& document = QStringLiteral("Letter.docx"), bool withFax = true)
    {
        QString params = dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuMailFax'")).value(0);
        EXPECT_TRUE(params.contains(QStringLiteral("Com_Type=\"Fax-out\"")));
        // A replace that finds nothing changes nothing, so this relies on the stored parameters
        // being spelled exactly "MsgDocument=?", and the next line likewise on "Subject=?".
        params.replace(QStringLiteral("MsgDocument=?"), QStringLiteral("MsgDocument=\"%1\"").arg(document));
        params.replace(QStringLiteral("Subject=?"), QStringLiteral("Subject=\"Fax offer\""));
        // Takes the Fax column off the end of the stored column list, keeping the two closing
        // brackets.
        if (!withFax)
            params.replace(QStringLiteral(", Fax))"), QStringLiteral("))"));
        return dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), params); });
    }
    // The customers whose delivery was recorded as done, in order. The subject must stay the same
    // as the one faxFromMenu fills in, or no record is found.
    static QStringList recorded()
    {
        return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Customer FROM Communication WHERE Subject = 'Fax offer' "
                                                                     "AND Com_Status = 'DONE' ORDER BY Customer"));
    }
    QStringList spoolFiles(const char* pattern) const { return QDir(spool).entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name); }
    // The spool's jobs as their key=value lines, and the customer name in the PDF each names.
    QList<QMap<QString, QString>> jobs() const
    {
        // Each job file becomes a map of its keys, with one extra entry, "pdf of", that tells
        // which customer's letter is in the PDF the job names.
        QList<QMap<QString, QString>> out;
        for (const QString& name : spoolFiles("*.job")) {
            QMap<QString, QString> job;
            // The line is cut at its first "=", so a value may hold further ones. "number=12 345"
            // gives the key "number" with "12 345", "receipt_address=" gives an empty value, and a
            // line with no key before the "=" is passed over.
            for (const QByteArray& line : fileBytes(spool + QLatin1Char('/') + name).split('\n'))
                if (const qsizetype eq = line.indexOf('='); eq > 0)
                    job[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
            const QByteArray pdf = fileBytes(spool + QLatin1Char('/') + job.value(QStringLiteral("document")));
            // The entry "pdf of" comes from the content of the PDF and not from the job, so a job
            // pointing at another row's file shows up. It stays unset when the file is no PDF or
            // holds none of the names.
            for (const char* name : {"C1", "C2", "C3"})
                if (pdf.startsWith("%PDF") && pdf.contains(QByteArray("Fax for ") + name))
                    job[QStringLiteral("pdf of")] = QLatin1String(name);
            out << job;
        }
        // Sorting by customer lets a test compare all[0] with customer 1 without relying on how
        // the spool files are named. Jobs without a matching PDF come first, as their value is
        // empty.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.value("pdf of") < b.value("pdf of"); });
        return out;
    }
    // A sendfax that appends its arguments (one a line, then "--") and a copy of the PDF it was given.
    QString fakeSendFax(int exitCode = 0)
    {
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString script = bin + QStringLiteral("/sendfax");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // After the loop "last" holds the final argument, the fax file, which is copied to
        // "faxed". Everything is appended, so several calls add up in "args", and it is recorded
        // before the exit code is given, so a failing call leaves its trace too. QString::arg
        // fills %1 and %2 only and leaves the "%s" of printf alone.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1/args'; last=\"$a\"; done\n"
                               "echo -- >> '%1/args'\ncat \"$last\" >> '%1/faxed'\necho 'request id is 7 (group id 7)'\nexit %2\n")
                    .arg(dir.path())
                    .arg(exitCode)
                    .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to run a file that is still open
        // for writing.
        f.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The fake's folder comes first so that it is found before a sendfax of the machine; the
        // system folders are needed because the script calls cat.
        qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
        return script;
    }
    // Reads back what the fake wrote: the lines "-d", "12", "--" become one call with the
    // arguments "-d" and "12". Empty lines are dropped, so an empty argument would not be seen
    // here.
    QList<QStringList> sendFaxCalls() const
    {
        QList<QStringList> calls;
        QStringList current;
        for (const QString& line : QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("args")))).split(QLatin1Char('\n'))) {
            if (line == QLatin1String("--")) {
                calls << current;
                current.clear();
            } else if (!line.isEmpty()) {
                current << line;
            }
        }
        return calls;
    }
    // The run's working folders match "mailing-*"; one still there after a run means that its
    // temporary files were not cleared away.
    bool noRunFolderLeft() const { return QDir(workFolder()).entryList({QStringLiteral("mailing-*")}, QDir::Dirs).isEmpty(); }

    QString docs;
    QString spool;
    QByteArray savedPath;
    std::shared_ptr<FaxPdfRenderer> renderer;
};

}  // namespace

TEST_F(FaxRun, TheSpoolFolderGetsOnePdfAndOneJobPerRowWithTheNumberAfterThePrefix)
{
    writeIni({{"SpoolFolder", spool}, {"My prefix", "0"}, {"TSID", "+44 1 2"}, {"Sender Name", "Office"},
              {"Sender Company", "Clientbook Ltd"}, {"Sender Fax", "+44 1 2"}});
    // With the prefix "0" the first number becomes "12 345". The second only loses its outer
    // blanks, and the third does not start with the prefix and stays as it is.
    openCustomers({"0 12 345", " 555-1234 ", "+33 (1) 9"});
    const auto raised = faxFromMenu();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(host.messageBox->prompts.first(), QStringLiteral("You are about to send 3 faxes.\r\nDo you wish to proceed ?"));
    EXPECT_EQ(spoolFiles("*.pdf").size(), 3);
    // A file under one of these names would be a job or PDF that was not finished under its final
    // name.
    EXPECT_TRUE(spoolFiles("*.tmp").isEmpty() && spoolFiles("*.job.*").isEmpty());
    // Readable by the spool's group, not by everybody.
    for (const QString& name : QDir(spool).entryList(QDir::Files))
        EXPECT_EQ(QFileInfo(spool + QLatin1Char('/') + name).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
                  QFile::Permissions())
            << name.toStdString();
    const auto all = jobs();
    // The loop below reads all[0] to all[2], so a wrong count has to end the test here.
    ASSERT_EQ(all.size(), 3);
    const QStringList numbers{"12 345", "555-1234", "+33 (1) 9"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each job names the PDF of its own recipient.
        EXPECT_EQ(all[i].value("pdf of"), QStringLiteral("C%1").arg(i + 1));
        EXPECT_EQ(all[i].value("number"), numbers[i]);
        EXPECT_EQ(all[i].value("recipient"), QStringLiteral("*"));
        EXPECT_EQ(all[i].value("tsid"), QStringLiteral("+44 1 2"));
        EXPECT_EQ(all[i].value("sender_name"), QStringLiteral("Office"));
        EXPECT_EQ(all[i].value("sender_company"), QStringLiteral("Clientbook Ltd"));
        // The settings above name no receipt address, hence type 0 and an empty address.
        EXPECT_EQ(all[i].value("receipt_type"), QStringLiteral("0"));
        EXPECT_EQ(all[i].value("receipt_address"), QString());
    }
    // One HTML file per row, each rendered once, none left behind.
    EXPECT_EQ(renderer->sources.size(), 3);
    // Three conversions could still be one file rendered three times; the set shows that the paths
    // differ.
    EXPECT_EQ(QSet<QString>(renderer->sources.begin(), renderer->sources.end()).size(), 3);
    EXPECT_EQ(recorded(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(noRunFolderLeft());
}

TEST_F(FaxRun, AReceiptAddressAsksForAReceiptOfTypeOne)
{
    const struct {
        const char* address;
        const char* type;
        const char* written;
    } cases[] = {{"", "0", ""}, {"  ", "0", ""}, {"fax@clientbook.example", "1", "fax@clientbook.example"}};
    // An address made only of blanks counts as none: it gives type 0 and is written as empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        FaxDocumentRun::Settings s;
        s.receiptAddress = QLatin1String(c.address);
        const QByteArray job = FaxDocumentRun::SpoolJob(QStringLiteral("12"), QStringLiteral("*"), s, QStringLiteral("a.pdf"));
        // The line breaks on both sides pin the whole line, so "receipt_type=1" is not satisfied
        // by a longer value or by a key that merely ends the same way.
        EXPECT_TRUE(job.contains(QByteArray("\nreceipt_type=") + c.type + '\n')) << job.toStdString();
        EXPECT_TRUE(job.contains(QByteArray("\nreceipt_address=") + c.written + '\n')) << job.toStdString();
    }
}

TEST_F(FaxRun, TheNumberRuleTakesThePrefixOffTheFrontOnly)
{
    const struct {
        const char* prefix;
        rt::Variant fax;
        const char* number;
    } cases[] = {
        {"0", rt::Variant(QStringLiteral("0 12 345")), "12 345"}, {"0", rt::Variant(QStringLiteral(" 555 ")), "555"},
        {" 0 ", rt::Variant(QStringLiteral("012")), "12"},        {"", rt::Variant(QStringLiteral(" 0 12 ")), "0 12"},
        {"x", rt::Variant(QStringLiteral("X-9")), "-9"},          {"0", rt::Variant::null(), ""},
    };
    // Prefix and number are both trimmed first, so " 0 " takes the "0" off "012". Letters match in
    // either case, as "x" does with "X-9", and what is left is trimmed again. An empty prefix
    // leaves "0 12" whole, and Null gives an empty number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FaxDocumentRun::FaxNumber(QLatin1String(c.prefix), c.fax), QLatin1String(c.number));
    }
    const struct {
        const char* text;
        bool number;
        bool text_;
    } checks[] = {
        {"12 345", true, true},   {"+1 (555) 0-1", true, true}, {"-12", false, false}, {"", false, true},
        {"12;rm", false, true},   {"12\n34", false, false},     {"()", false, true},   {"Anna Müller", false, true},
        {"a\tb", false, false},   {"--help", false, false},
    };
    // A number needs at least one digit, so "()" fails, and letters or ";" are refused. A text may
    // hold those and may be empty. Both refuse a leading hyphen, which a program would read as an
    // option, and control characters such as a line break or tab; a hyphen further in, as in
    // "0-1", is accepted.
    for (const auto& c : checks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FaxDocumentRun::NumberAcceptable(QString::fromUtf8(c.text)), c.number);
        EXPECT_EQ(FaxDocumentRun::TextAcceptable(QString::fromUtf8(c.text)), c.text_);
    }
}

TEST_F(FaxRun, NothingIsAskedOrSentWithoutARowWithAFaxNumber)
{
    writeIni({{"SpoolFolder", spool}});
    openCustomers({"", "", ""});
    const auto raised = faxFromMenu();
    // Having nobody to fax is no error: the run ends quietly with number 0.
    EXPECT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QDir(spool).isEmpty());
    EXPECT_TRUE(renderer->sources.isEmpty());
}

TEST_F(FaxRun, RefusalsAndMissingPiecesEndTheRunBeforeAnythingIsSent)
{
    using Ini = QList<QPair<QString, QString>>;
    const Ini withSpool{{"SpoolFolder", spool}};
    const struct {
        const char* name;
        int answer;
        Ini ini;
        const char* document;
        bool withFax;
        int error;
        const char* text;
    } cases[] = {
        {"cancel", rt::vbCancel, withSpool, "Letter.docx", true, 18000, "Request cancelled"},
        {"no Fax column", rt::vbOK, withSpool, "Letter.docx", false, 15131, "Database does not contain field \"Fax\""},
        {"missing letter", rt::vbOK, withSpool, "Missing.docx", true, 18607, "not found"},
        // Without set-up the message names the keys and the settings file.
        {"no service", rt::vbOK, {}, "Letter.docx", true, 16500,
         "No fax service is set up. Install HylaFAX (its sendfax program), or in the section [Fax] of "},
        {"spool folder missing", rt::vbOK, {{"SpoolFolder", "/nonexistent/fax-spool"}}, "Letter.docx", true, 16500,
         "The fax spool folder /nonexistent/fax-spool named by SpoolFolder in the section [Fax] of "},
        {"sendfax no program", rt::vbOK, {{"SendFax", "sendfax"}}, "Letter.docx", true, 16500,
         "The fax program sendfax named by SendFax in the section [Fax] of "},
    };
    // Each case opens the customers anew and closes the session at its end, so no records or
    // prompts carry over to the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        openCustomers({"12", "34", "56"});
        host.messageBox->prompts.clear();
        // The answer is queued before the run because the message box takes it when the question
        // comes up.
        host.messageBox->answers.enqueue(c.answer);
        const auto raised = faxFromMenu(QLatin1String(c.document), c.withFax);
        EXPECT_EQ(raised.number, c.error);
        EXPECT_TRUE(raised.description.contains(QLatin1String(c.text))) << raised.description.toStdString();
        if (c.error == 16500)
            EXPECT_TRUE(raised.description.contains(QStringLiteral(".INI"))) << raised.description.toStdString();
        // A letter that is not there is refused before the number of faxes is asked about.
        if (c.error == 18607)
            EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QDir(spool).isEmpty());
        EXPECT_TRUE(recorded().isEmpty());
        EXPECT_TRUE(noRunFolderLeft());
        // The missing letter ends the run before the question, so its answer is still queued; left
        // there, it would answer the next case's question.
        host.messageBox->answers.clear();
        session->CloseSession();
    }
}

// The shipped settings file keeps its section [Fax]: the key a user takes the ";" off is read there.
TEST_F(FaxRun, TheShippedSettingsFileTakesTheSpoolFolderItsUserSets)
{
    QFile shippedIni(QCoreApplication::applicationDirPath() + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(shippedIni.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(shippedIni.readAll());
    // With (?m) the "^" and "$" match at each line and not just at the ends of the whole text, so
    // the key is found in the middle of the file.
    const QRegularExpression commented(QStringLiteral("(?m)^;SpoolFolder=.*$"));
    // Without this check a missing key would make the replace do nothing, and the run would fail
    // later with a less telling message.
    ASSERT_TRUE(text.contains(commented)) << text.toStdString();
    text.replace(commented, QStringLiteral("SpoolFolder=") + spool);
    QFile f(program + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    // The text must be on disk before the run reads its settings.
    f.close();
    openCustomers({"12", "", ""});
    const auto raised = faxFromMenu();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_EQ(jobs().size(), 1);
}

TEST_F(FaxRun, ARowThatFailsIsSkippedAndCountedWhileTheOthersGo)
{
    writeIni({{"SpoolFolder", spool}});
    // "12#3" is no fax number: nothing of it may reach the spool.
    openCustomers({"12", "12#3", "56"});
    const auto raised = faxFromMenu();
    // A refused row does not make the run itself fail; it shows only in the closing message and in
    // the log.
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const auto all = jobs();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value("number"), QStringLiteral("12"));
    EXPECT_EQ(all[1].value("number"), QStringLiteral("56"));
    EXPECT_EQ(spoolFiles("*.pdf").size(), 2);
    // Customer 2 gets no delivery record, so a record stands only for a fax that was handed over.
    EXPECT_EQ(recorded(), (QStringList{"1", "3"}));
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("1 messages could not be sent. The log file names each with its reason.")))
        << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Fax to \"12#3\" not sent")));
    EXPECT_TRUE(noRunFolderLeft());
}

TEST_F(FaxRun, SendFaxIsCalledByArgumentVectorAndWinsOverTheSpoolFolder)
{
    // This puts the fake on PATH, so both ways of sending are available and the run has to choose.
    fakeSendFax();
    writeIni({{"SpoolFolder", spool}, {"My prefix", "0"}, {"TSID", "+44 1 2"}, {"Sender Name", "Office"},
              {"ReceiptAddress", "fax@clientbook.example"}});
    // The second number turns option-like after the prefix rule: refused, never handed on.
    openCustomers({"0 12 345", "0-5", "56; rm -rf x"});
    const auto raised = faxFromMenu();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QList<QStringList> calls = sendFaxCalls();
    // Of the three rows only the first is handed on: "0-5" becomes "-5" once the prefix is off,
    // and "56; rm -rf x" holds characters that no number may have.
    ASSERT_EQ(calls.size(), 1) << QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("args")))).toStdString();
    const QStringList& args = calls[0];
    ASSERT_EQ(args.size(), 8) << args.join(QLatin1Char('|')).toStdString();
    // The number stays one argument in spite of its blank, since no shell splits it. The receipt
    // address is joined to the sender's name after "-f", and "-D" asks for the receipt.
    EXPECT_EQ(args.mid(0, 7), (QStringList{"-d", "12 345", "-S", "+44 1 2", "-f", "Office <fax@clientbook.example>", "-D"}));
    // The fax file was the run's own, whole while sendfax read it, and is gone now.
    EXPECT_TRUE(args[7].endsWith(QStringLiteral(".pdf")));
    // The path was taken from the recorded arguments, so this looks at the very file that sendfax
    // was given.
    EXPECT_FALSE(QFile::exists(args[7]));
    EXPECT_TRUE(fileBytes(dir.filePath(QStringLiteral("faxed"))).contains("Fax for C1"));
    // The spool folder is set up too, yet stays empty: a row goes out by one way only.
    EXPECT_TRUE(QDir(spool).isEmpty());
    EXPECT_EQ(recorded(), QStringList{"1"});
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("2 messages could not be sent. The log file names each with its reason.")));
    EXPECT_TRUE(noRunFolderLeft());
}

TEST_F(FaxRun, ARecipientNameGoesBeforeTheNumberAndNoReceiptIsAskedWithoutAnAddress)
{
    FaxDocumentRun::Settings s;
    const QStringList plain = FaxDocumentRun::SendFaxArguments(QStringLiteral("12"), QStringLiteral("*"), s, QStringLiteral("/r/f.pdf"));
    // The recipient "*" stands for no name, so the number goes alone. Default settings leave out
    // "-S" and "-f", and "-N" takes the place of "-D".
    EXPECT_EQ(plain, (QStringList{"-d", "12", "-N", "/r/f.pdf"}));
    const QStringList named = FaxDocumentRun::SendFaxArguments(QStringLiteral("12"), QStringLiteral("Anna Müller"), s, QStringLiteral("/r/f.pdf"));
    EXPECT_EQ(named, (QStringList{"-d", "Anna Müller@12", "-N", "/r/f.pdf"}));
    // A name that starts with a hyphen or holds a line break raises error 5 instead of being put
    // into the arguments.
    for (const char* recipient : {"-oops", "Anna\nMüller"}) {
        SCOPED_TRACE(recipient);
        const auto raised = dbtest::raisedBy(
            [&] { FaxDocumentRun::SendFaxArguments(QStringLiteral("12"), QString::fromUtf8(recipient), s, QStringLiteral("/r/f.pdf")); });
        EXPECT_EQ(raised.number, 5);
    }
}

TEST_F(FaxRun, AFailingSendFaxCountsTheRowAsNotSent)
{
    // The fake still records its call before it ends with code 3, so the test can tell a failed
    // call from one never made.
    fakeSendFax(3);
    // An empty section is enough here, as the sendfax found on PATH needs no key.
    writeIni({});
    openCustomers({"12", "", ""});
    const auto raised = faxFromMenu();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // One call for one row: a failure is not tried again.
    EXPECT_EQ(sendFaxCalls().size(), 1);
    EXPECT_TRUE(recorded().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("sendfax ended with code 3")));
    EXPECT_TRUE(host.messageBox->prompts.contains(QStringLiteral("1 messages could not be sent. The log file names each with its reason.")));
}

TEST_F(FaxRun, AStopDuringADocumentsRowsPassesOverItsOtherRowsWithoutFailingTheRun)
{
    // The application services that raise the user's stop at the status of the second row.
    class StopAtSecondFax : public StatusRecorder {
    public:
        using StatusRecorder::StatusRecorder;
        void ReportStatus(const QString& statusText, bool CanCancel) override
        {
            // The status is recorded before the stop is raised, so the list also holds the one at
            // which the run was stopped.
            StatusRecorder::ReportStatus(statusText, CanCancel);
            if (statusText.startsWith(QLatin1String("Submitting fax #2")))
                rt::raise(18000, QStringLiteral("clsApplication"), QStringLiteral("Processing terminated at your request"));
        }
    };
    writeIni({{"SpoolFolder", spool}});
    openCustomers({"11", "22", "33"});
    // The recorder wraps the application services in use and keeps them as "inner", so they can be
    // put back afterwards.
    auto status = std::make_shared<StopAtSecondFax>(QX_LibGlobals::QX_Application());
    QX_LibGlobals::setQX_Application(status);
    const auto raised = faxFromMenu();
    // Put back before the first check, because a failing ASSERT leaves the test at once and would
    // keep the stopping services in place for later tests.
    QX_LibGlobals::setQX_Application(status->inner);
    EXPECT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_TRUE(status->statuses.contains(QStringLiteral("Submitting fax #1 to 11"))) << status->statuses.join(QLatin1Char('|')).toStdString();
    // The stop came at the second row, so the third must not even be announced.
    EXPECT_FALSE(status->statuses.contains(QStringLiteral("Submitting fax #3 to 33")));
    // The first row went out; nothing after the stop, and no row counts as failed.
    const auto all = jobs();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value("number"), QStringLiteral("11"));
    EXPECT_EQ(recorded(), QStringList{"1"});
    for (const QString& prompt : host.messageBox->prompts)
        EXPECT_FALSE(prompt.contains(QStringLiteral("could not be sent"))) << prompt.toStdString();
    EXPECT_TRUE(noRunFolderLeft());
}

TEST_F(FaxRun, TheOfficeSuiteRendersTheRowsLetterIntoARealPdf)
{
    // SetUp hid the machine's programs; the office suite and pdftotext have to be found again.
    qputenv("PATH", "/usr/bin:/bin");
    auto system = std::make_shared<office::SystemDocRenderer>();
    // A sendfax on PATH wins over the spool folder, so with a real one installed this test would
    // hand its letter to that program and find no PDF in the spool.
    if (!system->canConvert() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        !QStandardPaths::findExecutable(QStringLiteral("sendfax")).isEmpty())
        GTEST_SKIP() << "the office suite or pdftotext is not installed, or a real sendfax is";
    office::DocRenderer::install(system);
    writeIni({{"SpoolFolder", spool}});
    openCustomers({"12", "", ""});
    // The angle brackets show that the name is escaped on its way through HTML; taken as a tag,
    // "<Merriweather>" would be missing from the text of the PDF.
    run(QStringLiteral("UPDATE Customer SET Customer_Name = 'Quentin <Merriweather>' WHERE Customer = 1"));
    const auto raised = faxFromMenu();
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QStringList pdfs = spoolFiles("*.pdf");
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_TRUE(fileBytes(spool + QLatin1Char('/') + pdfs[0]).startsWith("%PDF"));
    QProcess pdftotext;
    // The "-" makes pdftotext write to standard output, where the test reads it, instead of to a
    // file.
    pdftotext.start(QStringLiteral("pdftotext"), {spool + QLatin1Char('/') + pdfs[0], QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Fax for Quentin <Merriweather>"))) << text.toStdString();
}
