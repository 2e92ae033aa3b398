// Template set-up through the SetupMailMerge, SetupMailMerge2 and SetupMailingLabels commands on a copy
// of the demonstration database: the list file's sample, the new DOCX read back by the document layer
// and by a second reader (python's zipfile), the merge settings, an existing document kept, the save
// dialog's refusals, the closing message and the document handed to the desktop, and the round trip of
// a new letter template through the print run.
#include "MailMergeFixture.h"
#include "common/Proc.h"
#include "mailmerge/TemplateSetup.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxMergeTemplate.h"
#include "platform/office/DocxTable.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

using CBkMailMerge::modMailMerge;
using CBkMailMerge::TemplateSetup;
using namespace mailmergetest;

namespace {

// Keeps every printed file as a .docx copy (the "PDF" is the merged document itself).
class SetupKeepingRenderer : public office::DocRenderer {
public:
    explicit SetupKeepingRenderer(QString folder) : folder(std::move(folder)) {}
    QString folder;
    QStringList printed;
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override
    {
        QFile::remove(target);
        QFile::copy(source, target);
    }
    void printPdf(const QString& pdf, const QString&) override
    {
        const QString kept = folder + QStringLiteral("/printed-%1.docx").arg(printed.size() + 1);
        QFile::copy(pdf, kept);
        printed << kept;
    }
    void show(const QString&) override {}
};

// What python's zipfile reads of the package: the part's text; nullopt without python.
std::optional<QString> partBySecondReader(const QString& path, const QString& part)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode('utf-8'))\n"),
              path, part});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(py.readAllStandardOutput());
}

class TemplateSetupRun : public MailMergeFixture {
protected:
    void SetUp() override
    {
        MailMergeFixture::SetUp();
        modMailMerge::resetEntries();
        docs = dir.filePath(QStringLiteral("refs"));
        QDir().mkpath(docs);
        QDir().mkpath(dir.filePath(QStringLiteral("refs-other")));
        renderer = std::make_shared<SetupKeepingRenderer>(dir.path());
        office::DocRenderer::install(renderer);
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        QLocale::setDefault(QLocale::c());
        MailMergeFixture::TearDown();
    }
    // Customers 1 to count with the names C1.. and the cities given (repeating).
    void openCustomers(int count = 10, const QStringList& cities = {"Leeds"})
    {
        QStringList statements{QStringLiteral("DELETE FROM Customer WHERE Customer > %1").arg(count)};
        for (int i = 1; i <= count; ++i)
            statements << QStringLiteral("UPDATE Customer SET Customer_Name = 'C%1', City = '%2' WHERE Customer = %1")
                              .arg(i)
                              .arg(cities[(i - 1) % cities.size()]);
        openDemo(statements);
        publishGlobal("FileRefArea", docs + QLatin1Char('/'));
    }
    static QString menuParams(const char* item)
    {
        return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = '%1'").arg(QLatin1String(item)))
            .value(0);
    }
    dbtest::Raised setup(const char* command, const QString& params, const QString& chosen = QString())
    {
        if (!chosen.isNull())
            host.fileDialog->answers.enqueue(QStringList{chosen});
        return dbtest::raisedBy([&] { execDirect(QLatin1String(command), params); });
    }
    static QStringList listLines()
    {
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(fileBytes(modMailMerge::ListFilePath()).constData() + 2),
                                                (fileBytes(modMailMerge::ListFilePath()).size() - 2) / 2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static QStringList mergeFieldsOf(const office::DocxDocument& doc)
    {
        QStringList out;
        for (const QString& code : doc.fieldCodes())
            if (code.trimmed().startsWith(QLatin1String("MERGEFIELD")))
                out << code.trimmed().mid(10).trimmed();
        return out;
    }
    // The merge settings as the second reader finds them: the main document type, the data type,
    // the data source's file and the query.
    static void expectMergeSettings(const QString& path, const char* type)
    {
        const auto settings = partBySecondReader(path, QStringLiteral("word/settings.xml"));
        const auto rels = partBySecondReader(path, QStringLiteral("word/_rels/settings.xml.rels"));
        if (!settings || !rels) {
            ADD_FAILURE() << "python3 could not read " << path.toStdString();
            return;
        }
        EXPECT_TRUE(settings->contains(QStringLiteral("<w:mainDocumentType w:val=\"%1\"").arg(QLatin1String(type)))) << settings->toStdString();
        EXPECT_TRUE(settings->contains(QStringLiteral("<w:dataType w:val=\"textFile\"")));
        EXPECT_TRUE(settings->contains(QStringLiteral("SELECT * FROM ") + modMailMerge::ListFilePath()));
        EXPECT_TRUE(rels->contains(QStringLiteral("Target=\"") + QUrl::fromLocalFile(modMailMerge::ListFilePath()).toString(QUrl::FullyEncoded) +
                                   QStringLiteral("\" TargetMode=\"External\"")))
            << rels->toStdString();
    }

    // What the desktop was asked to open, but the log files an error report shows.
    QStringList openedDocuments() const
    {
        QStringList out;
        for (const QString& p : host.desktopOpen->opened)
            if (p.endsWith(QLatin1String(".docx")))
                out << p;
        return out;
    }

    QString docs;
    std::shared_ptr<SetupKeepingRenderer> renderer;
};

}  // namespace

TEST_F(TemplateSetupRun, ANewLetterTemplateListsTheFieldsOfTheListAndIsHandedToTheDesktop)
{
    openCustomers();
    const QString path = docs + QStringLiteral("/Offer.docx");
    const auto raised = setup("SetupMailMerge", menuParams("MnuMailTemplate"), path);
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // The dialog asked for a .docx inside the file-reference area.
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    EXPECT_TRUE(host.fileDialog->requests[0].save);
    EXPECT_EQ(host.fileDialog->requests[0].filter, QStringLiteral("Microsoft Word files (*.docx)|*.docx"));
    EXPECT_EQ(host.fileDialog->requests[0].initialDir, docs + QLatin1Char('/'));
    // The list: the header and three data lines of the ten customers.
    const QStringList lines = listLines();
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"C1\"")));
    // The document layer reads one MERGEFIELD per column of the list and the letters' type.
    const QStringList fields = TemplateSetup::ListFields(modMailMerge::ListFilePath());
    EXPECT_GE(fields.size(), 10);
    const auto doc = office::DocxDocument::open(path);
    EXPECT_EQ(mergeFieldsOf(*doc), fields);
    EXPECT_EQ(doc->mainDocumentType(), office::DocxDocument::FormLetters);
    expectMergeSettings(path, "formLetters");
    const auto body = partBySecondReader(path, QStringLiteral("word/document.xml"));
    ASSERT_TRUE(body.has_value());
    for (const QString& f : fields)
        EXPECT_TRUE(body->contains(QStringLiteral("w:instr=\" MERGEFIELD %1 \"").arg(f))) << f.toStdString();
    // The closing message, then the desktop opens the document.
    ASSERT_FALSE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(host.messageBox->prompts.last(),
              QStringLiteral("We are about to display your document in Microsoft Word.\r\nPlease use \"Insert Merge Field\" to place the "
                             "references to the database fields where necessary.\r\nWhen ready, just save the file\r\nThe document is kept as ") +
                  path);
    EXPECT_EQ(openedDocuments(), QStringList{path});
}

TEST_F(TemplateSetupRun, ANewLetterTemplateMergesThroughThePrintRunIntoTheCustomersLetters)
{
    openCustomers(3);
    const QString path = docs + QStringLiteral("/RoundTrip.docx");
    ASSERT_EQ(setup("SetupMailMerge", menuParams("MnuMailTemplate"), path).number, 0);
    host.messageBox->prompts.clear();
    const auto raised = dbtest::raisedBy([&] {
        execDirect(QStringLiteral("MailMerge"),
                   QStringLiteral("get (Customer Details (Customer_Name, City)) @(), (), (Com_Type=\"Mail-Out\", MsgDocument=\"RoundTrip.docx\", "
                                  "Subject=\"Template\")"));
    });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_EQ(renderer->printed.size(), 1);
    const QString text = office::DocxDocument::open(renderer->printed[0])->text();
    for (const char* name : {"C1", "C2", "C3"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Leeds"))) << text.toStdString();
}

TEST_F(TemplateSetupRun, ANewLabelTemplateIsASheetWhoseFirstCellHoldsTheFieldsAndTheOthersNext)
{
    const struct {
        QLocale locale;
        int rows;
        const char* pageWidth;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedKingdom), 7, "11906"}, {QLocale(QLocale::English, QLocale::UnitedStates), 10, "12240"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        QLocale::setDefault(c.locale);
        openCustomers();
        const QString path = docs + QStringLiteral("/Labels%1.docx").arg(c.rows);
        const auto raised = setup("SetupMailingLabels", menuParams("MnuMailLabels"), path);
        ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
        const auto doc = office::DocxDocument::open(path);
        EXPECT_EQ(doc->mainDocumentType(), office::DocxDocument::MailingLabels);
        ASSERT_EQ(doc->tableCount(), 1);
        const QStringList fields = TemplateSetup::ListFields(modMailMerge::ListFilePath());
        const QStringList codes = doc->fieldCodes();
        EXPECT_EQ(codes.count(QStringLiteral(" NEXT ")), 3 * c.rows - 1);
        EXPECT_EQ(mergeFieldsOf(*doc).size(), 3 * c.rows * fields.size());
        EXPECT_EQ(mergeFieldsOf(*doc).mid(0, fields.size()), fields);
        expectMergeSettings(path, "mailingLabels");
        const auto body = partBySecondReader(path, QStringLiteral("word/document.xml"));
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->count(QStringLiteral("<w:tr>")), c.rows);
        EXPECT_TRUE(body->contains(QStringLiteral("<w:pgSz w:w=\"%1\"").arg(QLatin1String(c.pageWidth))));
        EXPECT_TRUE(host.messageBox->prompts.last().startsWith(QStringLiteral("We are about to display your mailing labels in Microsoft Word.\r\n\r\n")));
        EXPECT_EQ(openedDocuments().last(), path);
        session->CloseSession();
    }
}

TEST_F(TemplateSetupRun, AnExistingDocumentKeepsItsContentAndGetsTheMergeSettings)
{
    openCustomers();
    const QString path = docs + QStringLiteral("/Existing.docx");
    office::DocxMergeTemplate::writeLetter(path, {QStringLiteral("Kept_Field")});
    ASSERT_EQ(setup("SetupMailMerge", menuParams("MnuMailTemplate"), path).number, 0);
    const auto doc = office::DocxDocument::open(path);
    EXPECT_EQ(mergeFieldsOf(*doc), QStringList{QStringLiteral("Kept_Field")});
    EXPECT_EQ(doc->mainDocumentType(), office::DocxDocument::FormLetters);
    expectMergeSettings(path, "formLetters");
    // Set up again as labels: one set of merge settings, of the new type.
    ASSERT_EQ(setup("SetupMailingLabels", menuParams("MnuMailLabels"), path).number, 0);
    const auto settings = partBySecondReader(path, QStringLiteral("word/settings.xml"));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->count(QStringLiteral("<w:mailMerge>")), 1);
    EXPECT_EQ(office::DocxDocument::open(path)->mainDocumentType(), office::DocxDocument::MailingLabels);
}

TEST_F(TemplateSetupRun, AGroupedEnquirySamplesItsFirstGroup)
{
    openCustomers(6, {"York", "Leeds"});
    const auto raised = setup("SetupMailMerge", QStringLiteral("get (Customer Details (Customer_Name, City)) by (City)"),
                              docs + QStringLiteral("/Grouped.docx"));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    const QStringList lines = listLines();
    ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    const QString city = lines[1].contains(QStringLiteral("\"York\"")) ? QStringLiteral("\"York\"") : QStringLiteral("\"Leeds\"");
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(city)) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(TemplateSetupRun, RefusalsLeaveNothingBehind)
{
    const struct {
        const char* name;
        const char* command;
        int customers;
        QString chosen;  // null: the dialog is cancelled
        int error;
        const char* text;
    } cases[] = {
        {"no records", "SetupMailMerge", 0, QStringLiteral("refs/x.docx"), 18500,
         "You must have at least one record in your database before setting up label template"},
        {"cancel", "SetupMailMerge", 3, QString(), 32755, ""},
        {"cancel labels", "SetupMailingLabels", 3, QString(), 32755, ""},
        {"beside the area", "SetupMailMerge", 3, QStringLiteral("refs-other/Letter.docx"), 18505, "Please specify a file within folder "},
        {"up and out", "SetupMailingLabels", 3, QStringLiteral("refs/../refs-other/L.docx"), 18505, "Please specify a file within folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openCustomers(c.customers);
        if (c.customers == 0)
            run(QStringLiteral("DELETE FROM Customer"));
        host.fileDialog->answers.clear();
        host.fileDialog->answers.enqueue(c.chosen.isNull() ? QStringList{} : QStringList{dir.filePath(c.chosen)});
        const auto raised = dbtest::raisedBy([&] {
            execDirect(QLatin1String(c.command), menuParams(QLatin1String(c.command) == QLatin1String("SetupMailMerge") ? "MnuMailTemplate"
                                                                                                                       : "MnuMailLabels"));
        });
        EXPECT_EQ(raised.number, c.error);
        EXPECT_TRUE(raised.description.startsWith(QLatin1String(c.text))) << raised.description.toStdString();
        EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(openedDocuments().isEmpty());
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("refs-other"))).isEmpty());
        EXPECT_TRUE(QDir(docs).isEmpty());
        session->CloseSession();
    }
}

// A document of the program folder named by the command ("$AppPath/Named.docx", outside the
// file-reference area): no dialog; the program folder's files are the build's, so the set-up works on
// the user's own copy at the same place of the user's data folder, opens it and says where it is
// kept; the program folder's document stays as it was, and a mailing naming it takes the user's copy.
TEST_F(TemplateSetupRun, SetupMailMerge2OpensTheNamedDocumentWithoutADialog)
{
    openCustomers();
    const QString path = program + QStringLiteral("/Named.docx");
    office::DocxMergeTemplate::writeLetter(path, {QStringLiteral("Name")});
    const QByteArray shipped = fileBytes(path);
    const QString own = Proc::UserDataFolder() + QStringLiteral("/Named.docx");
    QFile::remove(own);
    // The shipped row, its document filled in.
    QString params = menuParams("MnuMailTemplateEdit");
    ASSERT_TRUE(params.contains(QStringLiteral("(MsgDocument=?)"))) << params.toStdString();
    params.replace(QStringLiteral("MsgDocument=?"), QStringLiteral("MsgDocument=\"$AppPath/Named.docx\""));
    const auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("SetupMailMerge2"), params); });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
    EXPECT_EQ(office::DocxDocument::open(own)->mainDocumentType(), office::DocxDocument::FormLetters);
    expectMergeSettings(own, "formLetters");
    EXPECT_EQ(fileBytes(path), shipped) << "the program folder's document is left alone";
    EXPECT_EQ(openedDocuments(), QStringList{own});
    EXPECT_TRUE(host.messageBox->prompts.last().endsWith(QStringLiteral("\r\nThe document is kept as ") + own))
        << host.messageBox->prompts.last().toStdString();
    EXPECT_EQ(modMailMerge::ResolvePath(QStringLiteral("$AppPath/Named.docx")), own);
    // Without the item, the dialog asks.
    const QString chosen = docs + QStringLiteral("/Asked.docx");
    ASSERT_EQ(setup("SetupMailMerge2", QStringLiteral("get (Customer Details (Customer_Name)) @(), (Subject=\"x\")"), chosen).number, 0);
    EXPECT_EQ(host.fileDialog->requests.size(), 1);
    EXPECT_TRUE(QFile::exists(chosen));
    QFile::remove(own);
}

// Without a file-reference area the labels set-up's dialog opens in the Templates folder of the user's
// data folder; a new document named in the program folder's Templates (where a rebuild would replace
// it) is made at the same place of the user's data folder, and the closing message names it. A data
// folder that cannot take it (a file in the way) is told, naming the file, and nothing is made.
TEST_F(TemplateSetupRun, ANewLabelsDocumentIsKeptInTheUsersDataFolder)
{
    openCustomers();
    publishGlobal("FileRefArea", QString());
    QDir().mkpath(program + QStringLiteral("/Templates"));
    const QString ownTemplates = Proc::UserDataFolder() + QStringLiteral("/Templates");
    const QString own = ownTemplates + QStringLiteral("/mylabels.docx");
    QFile::remove(own);
    const auto raised = setup("SetupMailingLabels", menuParams("MnuMailLabels"), program + QStringLiteral("/Templates/mylabels.docx"));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    EXPECT_EQ(host.fileDialog->requests[0].initialDir, ownTemplates);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/Templates/mylabels.docx")));
    ASSERT_TRUE(QFile::exists(own));
    EXPECT_EQ(office::DocxDocument::open(own)->mainDocumentType(), office::DocxDocument::MailingLabels);
    EXPECT_TRUE(host.messageBox->prompts.last().endsWith(QStringLiteral("The document is kept as ") + own))
        << host.messageBox->prompts.last().toStdString();
    EXPECT_EQ(openedDocuments().last(), own);
    QDir(ownTemplates).removeRecursively();

    // A file where the data folder's Templates folder should be.
    QFile blocker(ownTemplates);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto refused = setup("SetupMailingLabels", menuParams("MnuMailLabels"), program + QStringLiteral("/Templates/other.docx"));
    EXPECT_EQ(refused.number, 75);
    EXPECT_TRUE(refused.description.contains(ownTemplates + QStringLiteral("/other.docx"))) << refused.description.toStdString();
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/Templates/other.docx")));
    QFile::remove(ownTemplates);
}

TEST_F(TemplateSetupRun, TheAreaCheckPlacesFilesByTheirResolvedFolder)
{
    QDir().mkpath(docs + QStringLiteral("/sub"));
    QFile::link(dir.filePath(QStringLiteral("refs-other")), docs + QStringLiteral("/link"));
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"refs/a.docx", true},           {"refs/sub/a.docx", true},    {"refs-other/a.docx", false},
        {"refs/../refs-other/a", false}, {"refs/link/a.docx", false},  {"refs/missing/a.docx", false},
        {"refs/sub/..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TemplateSetup::InsideArea(dir.filePath(QLatin1String(c.path)), docs + QLatin1Char('/')), c.inside);
    }
}
