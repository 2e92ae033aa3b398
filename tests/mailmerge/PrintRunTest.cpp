// The print run through the MailMerge command on a copy of the demonstration database, with a renderer
// that keeps every printed document: runs of consecutive rows per document, the confirmation, the print
// query's order, labels, the errors of a merge, delivery records only for printed runs, and previews.
#include "../doclayer/DocxFixture.h"
#include "MailMergeFixture.h"
#include "support/KilledStation.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxTable.h"
#include "platform/office/SystemDocRenderer.h"
#include <QProcess>
#include <QStandardPaths>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

namespace {

// Keeps a copy of each document it prints; "PDF" files are copies of their source documents.
class KeepingRenderer : public office::DocRenderer {
public:
    explicit KeepingRenderer(QString folder) : folder(std::move(folder)) {}
    QString folder;
    QStringList printed;  // the kept copies, in print order
    // Runs parallel to printed: entry i is the printer asked for at print i. An empty string means
    // that the run named no printer, which the tests take as the default printer.
    QStringList printers;
    // The paths as they were handed over, not copies. TearDown works out from them which folders
    // to clear, so a test must not empty this list after a preview.
    QStringList shown;
    int failAtPrint = 0;  // the print (1-based) that fails; 0 none
    // Counts apart from printed, because tests clear that list between cases while the kept files
    // stay in the folder. QFile::copy refuses to overwrite, so a reused number would leave an
    // older document under the new name.
    int copies = 0;
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override
    {
        // QFile::copy fails when the target exists, so a file left from an earlier conversion has
        // to go first.
        QFile::remove(target);
        QFile::copy(source, target);
    }
    void printPdf(const QString& pdf, const QString& printer) override
    {
        // The size plus one is the number of the print now asked for. With failAtPrint 2 the first
        // call sees 1 and passes, the second sees 2 and raises before anything is copied or
        // listed. The sum is at least 1, so 0 never matches.
        if (printed.size() + 1 == failAtPrint)
            rt::raise(15121, QStringLiteral("renderer"), QStringLiteral("printer out of paper"));
        // The copy is what the tests open after the run, so they do not depend on how long the run
        // keeps its own files.
        const QString kept = folder + QStringLiteral("/printed-%1.docx").arg(++copies);
        QFile::copy(pdf, kept);
        printed << kept;
        printers << printer;
    }
    void show(const QString& document) override { shown << document; }
};

// "X:C1 X:C2" for a merged document whose letters read "X:" and the customer's name.
QString lettersOf(const QString& path)
{
    const auto doc = office::DocxDocument::open(path);
    QStringList out;
    // The pattern takes a single digit after the C, so it tells C1 to C9 apart, while C12 would
    // read as C1. Tests that compare letters therefore stay below ten customers.
    auto it = QRegularExpression(QStringLiteral("([A-Za-z]):(C\\d)")).globalMatch(doc->text());
    while (it.hasNext())
        out << it.next().captured(0);
    return out.join(QLatin1Char(' '));
}

// The same letters as python3-docx (a second reader of the saved package) reads them; nullopt when it
// is not installed.
std::optional<QString> lettersBySecondReader(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, docx\n"
                                                   "d = docx.Document(sys.argv[1])\n"
                                                   "print('\\n'.join(p.text for p in d.paragraphs))\n"),
              path});
    // A missing interpreter, more than 60 seconds and a non-zero exit, such as after a failed
    // import, all end here, and the caller then leaves out the comparison.
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return std::nullopt;
    QStringList out;
    auto it = QRegularExpression(QStringLiteral("([A-Za-z]):(C\\d)")).globalMatch(QString::fromUtf8(py.readAllStandardOutput()));
    while (it.hasNext())
        out << it.next().captured(0);
    return out.join(QLatin1Char(' '));
}

// Every customer of the demonstration database.
constexpr int kAllCustomers = 100000;

// A test calls openCustomers, sets documents and perhaps sortItems, then calls mailing and looks
// at the renderer, the message box prompts and recorded(). The two members are read when the run
// reaches the MailOut entry, so they may be set after openCustomers but must be set before
// mailing.
class PrintRun : public MailMergeFixture {
protected:
    void SetUp() override
    {
        MailMergeFixture::SetUp();
        // The fixture keeps its own pointer beside the installed one, so that tests can set
        // failAtPrint and read the lists while the run uses the same object.
        renderer = std::make_shared<KeepingRenderer>(dir.path());
        office::DocRenderer::install(renderer);
        docs = dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        letter(QStringLiteral("X.docx"), "X");
        letter(QStringLiteral("Y.docx"), "Y");
        // Where the file system tells case apart this is a second file beside X.docx, and its
        // small mark shows which of the two names a merge opened.
        letter(QStringLiteral("x.docx"), "x");  // the same name in another case
    }
    void TearDown() override
    {
        // The renderer is installed through a static call and so would outlast this test. It is
        // taken out before the base fixture goes, while the member still gives access to the list
        // of shown documents.
        office::DocRenderer::install(nullptr);
        // Previews stay in the user's data folder for the user; the tests clear theirs.
        for (const QString& shownDocument : renderer->shown)
            CBkMailMerge::MessageBody::RemoveRunFolder(QFileInfo(shownDocument).path());
        MailMergeFixture::TearDown();
    }

    // A form letter "<mark>:" followed by the customer's name.
    void letter(const QString& name, const std::string& mark, const std::string& mergeType = "formLetters")
    {
        doclayer_test::DocxSpec spec;
        // The field is called Name although mailing asks for Customer_Name, so a printed "X:C1"
        // also shows that the merge list's column was matched to the field. The escaped bytes are
        // the UTF-8 form of the angle quotes around the field's placeholder.
        spec.body = "<w:p><w:r><w:t>" + mark + ":</w:t></w:r>" +
                    doclayer_test::simpleField(" MERGEFIELD Name ", "\xC2\xAB" "Name\xC2\xBB") + "</w:p>";
        spec.mergeType = mergeType;
        doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QLatin1Char('/') + name);
    }

    // Customers C1..Cn of the type; the type table's rows get these documents ("" leaves it Null).
    void openCustomers(int n)
    {
        // Renames the customers after their numbers, so customer 2 becomes C2, and tests can read
        // off a letter whose row it came from. An n above the highest customer number, as the kill
        // test's station passes, deletes nobody.
        openDemo({QStringLiteral("DELETE FROM Customer WHERE Customer > %1").arg(n),
                  QStringLiteral("UPDATE Customer SET Customer_Name = 'C' || Customer, Pref_Com_Type = NULL")});
        // The folder in which bare names such as X.docx are found; the expected error texts are
        // built from the same folder.
        publishGlobal("FileRefArea", docs + QLatin1Char('/'));
        // The entries are reached through static calls and carry over from one openCustomers call
        // to the next, so they are reset before the hook is put in, not after.
        modMailMerge::resetEntries();
        // Stands in front of the real MailOut and writes the documents into the run's table just
        // before it is merged. Entry i goes to customer C(i+1): {"X.docx", "", "Y.docx"} gives C1
        // X.docx, C2 Null and C3 Y.docx. Rows past the end of the list keep the document they came
        // with.
        modMailMerge::entries().MailOut = [this](const auto& table, const QString& type, const auto& sort, const auto& desc) {
            for (int i = 0; i < documents.size(); ++i)
                run(QStringLiteral("UPDATE %1 SET MsgDocument = %2 WHERE Customer_Name = 'C%3'")
                        .arg(table->Name(), documents[i].isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + documents[i] + QLatin1Char('\''))
                        .arg(i + 1));
            // The name is qualified to reach the real function; going through the entry again
            // would call this hook without end. A null sortItems leaves the run's own sort in
            // place.
            modMailMerge::MailOut(table, type, sortItems ? sortItems : sort, desc);
        };
    }
    dbtest::Raised mailing(const QString& type, const QString& fields = QStringLiteral("Customer_Name"))
    {
        // With an older list gone, a list file found after the call was written by this very run,
        // which is what the cancelling test relies on.
        QFile::remove(modMailMerge::ListFilePath());
        // The error is caught and handed back as a value; number 0 means that the command ended
        // without one.
        return dbtest::raisedBy([&] {
            // Every row starts with X.docx, which holds wherever the hook has no entry for it. The
            // fixed subject is how recorded() and the kill test find the communications of these
            // mailings again.
            execDirect(QStringLiteral("MailMerge"),
                       QStringLiteral("get (Customer Details (%2)) @(), (), (Com_Type=\"%1\", MsgDocument=\"X.docx\", "
                                      "Subject=\"Printed run\")")
                           .arg(type, fields));
        });
    }
    QStringList printedLetters() const
    {
        QStringList out;
        for (const QString& p : renderer->printed)
            out << lettersOf(p);
        return out;
    }
    // Reads the program's open database, so it is called before CloseSession. Subject and status
    // together keep other communications out of the result, and the order by customer makes it
    // comparable whatever order the letters were printed in.
    static QStringList recorded()
    {
        return dbtest::column(QX_LibGlobals::QX_DB(),
                              QStringLiteral("SELECT Customer FROM Communication WHERE Subject = 'Printed run' AND Com_Status = 'DONE' ORDER BY Customer"));
    }
    // Looks for a prompt that is exactly this text, since contains on a string list compares whole
    // entries.
    bool doneShown() const { return host.messageBox->prompts.contains(QStringLiteral("Done!")); }

    std::shared_ptr<KeepingRenderer> renderer;
    QString docs;
    QStringList documents;
    OP_ExpressionsPtr sortItems;
};

}  // namespace

// Besides the letters, the cases pin down the number in the confirmation, which counts rows that
// have a document. For {"X.docx", "", "Y.docx"} three letters are printed but the prompt says 2.
// In the case of x.docx and X.DOCX, names differing in case form one run, and the first spelling
// decides which file is opened.
TEST_F(PrintRun, ConsecutiveRowsOfOneDocumentAreOneMergeInTheOrderOfTheRows)
{
    const struct {
        QStringList documents;
        QStringList merges;
        QStringList recorded;
        QString prompt;
    } cases[] = {
        {{"X.docx", "X.docx", "Y.docx"}, {"X:C1 X:C2", "Y:C3"}, {"1", "2", "3"}, "You are about to print 3 documents."},
        {{"X.docx", "Y.docx", "X.docx"}, {"X:C1", "Y:C2", "X:C3"}, {"1", "2", "3"}, "You are about to print 3 documents."},
        {{"x.docx", "X.DOCX"}, {"x:C1 x:C2"}, {"1", "2"}, "You are about to print 2 documents."},
        // A row without a document joins the run in progress; before the first document it is never merged.
        {{"X.docx", "", "Y.docx"}, {"X:C1 X:C2", "Y:C3"}, {"1", "2", "3"}, "You are about to print 2 documents."},
        {{"", "Y.docx", "Y.docx"}, {"Y:C2 Y:C3"}, {"2", "3"}, "You are about to print 2 documents."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documents.join(QLatin1Char(',')).toStdString());
        // All cases share one renderer, so the lists must be emptied for the comparisons to see
        // this case alone.
        renderer->printed.clear();
        renderer->printers.clear();
        openCustomers(int(c.documents.size()));
        documents = c.documents;
        EXPECT_EQ(mailing(QStringLiteral("Mail-Out")).number, 0);
        EXPECT_EQ(printedLetters(), c.merges);
        // The merges are read with value(i), which gives an empty string past the end, so a
        // surplus print shows up as a failed comparison and not as a crash.
        for (int i = 0; i < renderer->printed.size(); ++i)
            if (const auto second = lettersBySecondReader(renderer->printed[i]))
                EXPECT_EQ(*second, c.merges.value(i)) << "read by python3-docx";
        EXPECT_EQ(recorded(), c.recorded);
        ASSERT_FALSE(host.messageBox->prompts.isEmpty());
        EXPECT_EQ(host.messageBox->prompts.first(), c.prompt + QStringLiteral("\r\nDo you wish to proceed ?"));
        EXPECT_TRUE(doneShown());
        // Expects as many empty printer names as there were prints, so a name passed for a single
        // run would fail the case.
        EXPECT_EQ(renderer->printers, QStringList(renderer->printed.size(), QString())) << "the default printer";
        // Ends this case's session before the next openCustomers opens a database again.
        session->CloseSession();
    }
}

TEST_F(PrintRun, CancellingTheConfirmationTouchesNeitherTheListNorTheDocuments)
{
    openCustomers(2);
    documents = QStringList{"X.docx", "X.docx"};
    // The answer has to wait in the queue before the mailing starts, because the confirmation is
    // asked within that call.
    host.messageBox->answers.enqueue(rt::vbCancel);
    const auto raised = mailing(QStringLiteral("Envelope"));
    EXPECT_EQ(raised.number, 18000);
    EXPECT_EQ(raised.description, QStringLiteral("Request cancelled"));
    EXPECT_TRUE(host.messageBox->prompts.value(0).startsWith(QStringLiteral("You are about to print 2 envelopes.")));
    // mailing removed any older list, so its absence shows that the confirmation comes before the
    // list is written.
    EXPECT_FALSE(QFileInfo::exists(modMailMerge::ListFilePath()));
    EXPECT_TRUE(renderer->printed.isEmpty());
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(PrintRun, SortItemsOnFieldsTheTableLacksAreLeftOut)
{
    openCustomers(3);
    documents = QStringList{"X.docx", "X.docx", "X.docx"};
    sortItems = OP_Expressions::create();
    // A sort item is a function of two operands, the direction and then the field. This one names
    // a field the table lacks and is put first, so the run has to drop it and still apply the item
    // after it.
    sortItems->Add(OP_Operation::create(OP_Function, {OP_Variable::create(QStringLiteral("ASC")), OP_Variable::create(QStringLiteral("Nowhere"))}));
    sortItems->Add(OP_Operation::create(OP_Function, {OP_Variable::create(QStringLiteral("DESC")), OP_Variable::create(QStringLiteral("Customer_Name"))}));
    EXPECT_EQ(mailing(QStringLiteral("Mail-Out")).number, 0);
    // Descending order on the name turns C1, C2, C3 round, which proves that the second item was
    // kept.
    EXPECT_EQ(printedLetters(), QStringList{"X:C3 X:C2 X:C1"});

    // Only items on missing fields: no order clause at all, and no error.
    session->CloseSession();
    // documents still holds the three names from the first half, so the list of prints is all that
    // needs clearing here.
    renderer->printed.clear();
    openCustomers(3);
    sortItems = OP_Expressions::create();
    sortItems->Add(OP_Operation::create(OP_Function, {OP_Variable::create(QStringLiteral("DESC")), OP_Variable::create(QStringLiteral("Nowhere"))}));
    EXPECT_EQ(mailing(QStringLiteral("Mail-Out")).number, 0);
    // Checks the number of documents and not their letters, because without an order clause the
    // order of the rows is not promised.
    ASSERT_EQ(renderer->printed.size(), 1);
}

TEST_F(PrintRun, ALabelsRunMakesALabelsDocumentWithItsFirstLabelPropagated)
{
    doclayer_test::DocxSpec spec;
    const std::string label = "<w:tc><w:p><w:r><w:t>L:</w:t></w:r>" +
                              doclayer_test::simpleField(" MERGEFIELD Name ", "\xC2\xAB" "Name\xC2\xBB") + "</w:p></w:tc>";
    // A sheet of two cells, with the label in the first and nothing in the second. Two customers
    // are just enough to show that the second cell receives both the label's text and the next
    // record.
    spec.body = "<w:tbl><w:tr>" + label + "<w:tc><w:p/></w:tc></w:tr></w:tbl>";
    // The template is saved as a letter, so that the labels document has to come from the
    // mailing's type, Label, and not from the file.
    spec.mergeType = "formLetters";
    doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QStringLiteral("/labels.docx"));
    openCustomers(2);
    documents = QStringList{"labels.docx", "labels.docx"};
    EXPECT_EQ(mailing(QStringLiteral("Label")).number, 0);
    EXPECT_TRUE(host.messageBox->prompts.value(0).startsWith(QStringLiteral("You are about to print 2 labels.")));
    ASSERT_EQ(renderer->printed.size(), 1);
    const auto sheet = office::DocxDocument::open(renderer->printed[0]);
    ASSERT_GE(sheet->tableCount(), 1);
    // Rows and cells count from 1 here. Propagating the label without moving on to the next record
    // would put C1 into both cells.
    EXPECT_EQ(sheet->table(1).cellText(1, 1), QStringLiteral("L:C1"));
    EXPECT_EQ(sheet->table(1).cellText(1, 2), QStringLiteral("L:C2")) << "the second label is the first's copy";
    // The template itself stays a letter on disk.
    EXPECT_EQ(office::DocxDocument::open(docs + QStringLiteral("/labels.docx"))->mainDocumentType(), office::DocxDocument::FormLetters);
}

// The three documents fail for different reasons: one opens but has no merge field, one is set up
// as an envelope where the run expects a letter, and one does not exist. None of them may leave a
// print or a communication behind.
TEST_F(PrintRun, MergeErrorsNameTheDocument)
{
    doclayer_test::DocxSpec plain;
    plain.body = doclayer_test::para("No fields here");
    plain.mergeType = "formLetters";
    doclayer_test::zipParts(doclayer_test::docxParts(plain), docs + QStringLiteral("/plain.docx"));
    letter(QStringLiteral("envelope.docx"), "E", "envelopes");
    const struct {
        const char* document;
        int number;
        QString description;
    } cases[] = {
        {"plain.docx", 15122, QStringLiteral("Document plain.docx does not contain any merge fields.")},
        {"envelope.docx", 19101, QStringLiteral("Error generating mail merge for document ") + docs + QStringLiteral("/envelope.docx")},
        {"missing.docx", 15121, QStringLiteral("Microsoft Word cannot open template file ") + docs + QStringLiteral("/missing.docx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        openCustomers(1);
        documents = QStringList{QLatin1String(c.document)};
        // Emptied for each case, so that the check for a missing document does not find the
        // confirmation asked in an earlier one.
        host.messageBox->prompts.clear();
        const auto raised = mailing(QStringLiteral("Mail-Out"));
        EXPECT_EQ(raised.number, c.number);
        EXPECT_EQ(raised.description, c.description);
        EXPECT_TRUE(renderer->printed.isEmpty());
        EXPECT_TRUE(recorded().isEmpty());
        // A document that is not there is refused before the number of documents is asked about.
        if (c.number == 15121)
            EXPECT_TRUE(host.messageBox->prompts.filter(QStringLiteral("You are about to print")).isEmpty())
                << host.messageBox->prompts.join(QStringLiteral("\n")).toStdString();
        session->CloseSession();
    }
}

TEST_F(PrintRun, APrinterFailureLeavesEarlierRunsRecordedAndItsOwnRowsNot)
{
    openCustomers(4);
    documents = QStringList{"X.docx", "X.docx", "Y.docx", "X.docx"};
    // The runs are C1 with C2, then C3, then C4. Failing the second print hits C3's letter, and
    // the error also ends the mailing before C4's turn.
    renderer->failAtPrint = 2;
    const auto raised = mailing(QStringLiteral("Mail-Out"));
    EXPECT_EQ(raised.number, 15121);
    EXPECT_EQ(raised.description, QStringLiteral("printer out of paper"));
    EXPECT_EQ(printedLetters(), QStringList{"X:C1 X:C2"});
    // Recording follows run by run: customers 1 and 2 were recorded once their document was
    // printed, so the later failure does not take them back.
    EXPECT_EQ(recorded(), (QStringList{"1", "2"}));
}

// The station of the kill test: prints a letter to every customer of its copy of the demonstration
// database and records them, again and again.
TEST_F(PrintRun, RecordingStation)
{
    // In an ordinary test run nobody would kill the endless loop below, so the test runs only when
    // started as a station.
    if (!stations::isStation("PrintRun.RecordingStation"))
        GTEST_SKIP() << "a station of the kill test";
    // The contacts library in front, as in the program: its communication editor takes the keys from
    // EntityMaxId.
    RunRegistrationEntryOf("libClientbook.so");
    // documents stays empty, so all rows keep X.docx and each mailing is a single long run through
    // the customers.
    openCustomers(kAllCustomers);
    // Comes after the database is open and before the first mailing, so the path handed over is
    // that of a copy that is ready for use.
    killedstation::begin(dir.filePath(QStringLiteral("demo.mdb")));
    // There is no way out but the kill or a mailing that raises, where the assertion leaves the
    // test body.
    for (;;)
        ASSERT_EQ(mailing(QStringLiteral("Mail-Out")).number, 0);
}

// A program killed (SIGKILL) at a random point of a mailing that prints and records its letters: every
// communication recorded is whole, each run recorded all its letters but the last one killed, and the
// key the next communication takes is free.
TEST_F(PrintRun, AKilledRecordingLeavesWholeRecords)
{
    if (!stations::role().isEmpty())
        GTEST_SKIP() << "the kill test starts stations itself";
    // Summed over the rounds because a single kill may come before anything was recorded. The
    // checks inside a round would then hold for an empty set, so the sum at the end makes sure
    // that they were put to the test.
    long long everRecorded = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // After the first run's letters were merged, somewhere in the runs that follow.
        const QString file = killedstation::killDuring(dir.path(), QStringLiteral("PrintRun.RecordingStation"), {},
                                                       1500 + int(QRandomGenerator::global()->bounded(6000)));
        ASSERT_FALSE(file.isEmpty());
        ASSERT_EQ(killedstation::integrity(file), QStringLiteral("ok"));
        auto db = dao::DBEngine::instance().OpenDatabase(file);
        // Gives the first column of the first row as a number, or -1 when the query has no rows.
        auto value = [&](const QString& sql) {
            const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
            const long long v = rs->Eof() ? -1 : qint64(rs->value(0).toDouble());
            rs->Close();
            return v;
        };
        // Ends in a WHERE clause on purpose: further conditions can be added with AND, and the
        // whole can stand inside a subquery.
        const QString mine = QStringLiteral("FROM Communication WHERE Subject = 'Printed run'");
        // The total is compared below with the number of complete records. Equal numbers mean that
        // no communication was left with a missing customer or date or with another status.
        const long long recorded = value(QStringLiteral("SELECT COUNT(*) ") + mine);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) ") + mine + QStringLiteral(" AND Com_Status = 'DONE' AND Com_Type = 'Mail-Out' "
                                                                                   "AND Customer IS NOT NULL AND Com_Date IS NOT NULL")),
                  recorded);
        // Each customer has a letter recorded of each run but the last, which recorded its first ones.
        EXPECT_LE(value(QStringLiteral("SELECT MAX(n) - MIN(n) FROM (SELECT c.Customer, COUNT(m.Communication) AS n FROM Customer c "
                                       "LEFT JOIN (SELECT Communication, Customer ") + mine +
                        QStringLiteral(") m ON m.Customer = c.Customer GROUP BY c.Customer)")),
                  1);
        // Keys are handed out from EntityMaxId. If a communication 11 were stored while MaxId
        // still said 10, a later one could be given 11 again, so the two must be written together
        // or in an order that keeps MaxId ahead.
        EXPECT_GE(value(QStringLiteral("SELECT MaxId FROM EntityMaxId WHERE Entity = 'Communication'")),
                  value(QStringLiteral("SELECT MAX(Communication) FROM Communication")));
        db->Close();
        everRecorded += recorded;
    }
    EXPECT_GT(everRecorded, 0) << "no kill came after a letter was recorded";
}

// The letters shown are the user's to keep: they are saved in the Letters folder of the user's data
// folder (not the work folder, which is emptied), and the closing message says where.
TEST_F(PrintRun, APreviewShowsOneDocumentPerRunAndRecordsNothing)
{
    openCustomers(3);
    documents = QStringList{"X.docx", "Y.docx", "Y.docx"};
    EXPECT_EQ(mailing(QStringLiteral("Word Preview")).number, 0);
    const QString letters = Proc::UserDataFolder() + QStringLiteral("/Letters");
    // Compares the whole list of prompts, so it also proves that a preview asks for no
    // confirmation.
    EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("The letters shown are kept in ") + letters + QLatin1Char('.')});
    EXPECT_TRUE(renderer->printed.isEmpty());
    ASSERT_EQ(renderer->shown.size(), 2);
    EXPECT_EQ(lettersOf(renderer->shown[0]), QStringLiteral("X:C1"));
    EXPECT_EQ(lettersOf(renderer->shown[1]), QStringLiteral("Y:C2 Y:C3"));
    // Both letters go into the same folder, so they need different names or the second would
    // replace the first.
    EXPECT_NE(renderer->shown[0], renderer->shown[1]);
    for (const QString& shown : renderer->shown)
        EXPECT_EQ(QFileInfo(shown).path(), letters);
    EXPECT_TRUE(recorded().isEmpty());
    EXPECT_FALSE(doneShown());
}

TEST_F(PrintRun, ThePrinterNamedInTheSettingsIsUsed)
{
    // The settings are written and closed before openCustomers starts a session, so they are on
    // disk whenever the program reads them.
    QDir().mkpath(program);
    QFile ini(program + QStringLiteral("/TBK.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TBK]\r\nPrinter=Office_Laser\r\n");
    ini.close();
    openCustomers(1);
    documents = QStringList{"X.docx"};
    EXPECT_EQ(mailing(QStringLiteral("Mail-Out")).number, 0);
    EXPECT_EQ(renderer->printers, QStringList{"Office_Laser"});
}

namespace {

std::string nestedCell(const std::string& content) { return "<w:tc><w:p>" + content + "</w:p></w:tc>"; }
// The attribute keeps spaces at the ends of the text, which XML readers of the format may
// otherwise drop; the cell "x " followed by a field depends on it.
std::string nestedText(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string nestedField(const char* name)
{
    return doclayer_test::simpleField(std::string(" MERGEFIELD ") + name + " ", std::string("\xC2\xAB") + name + "\xC2\xBB");
}

// Customers with their sales nested: a letter naming the customer and a table of sale statuses and
// amounts (the amount's cell holds text around its field).
class NestedMerge : public PrintRun {
protected:
    void SetUp() override
    {
        // Comes first because it creates the docs folder that the nested letter is saved into.
        PrintRun::SetUp();
        doclayer_test::DocxSpec spec;
        spec.body = "<w:p>" + nestedText("N:") + nestedField("Name") + "</w:p>" + table("Sale_Status", "Amount") +
                    "<w:p>" + nestedText("end") + "</w:p>";
        spec.mergeType = "formLetters";
        doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QStringLiteral("/nested.docx"));
    }
    // A table: a heading row, then the template row (the first field alone, the second with text around).
    static std::string table(const char* first, const char* second)
    {
        // The template row has a third, empty cell that the heading row lacks. That is why
        // expected rows such as "Open|[10.00]|" end in a bar, and it shows that filling a row
        // keeps cells without a field.
        return "<w:tbl><w:tr>" + nestedCell(nestedText("Heading")) + nestedCell(nestedText("More")) + "</w:tr><w:tr>" +
               nestedCell(nestedField(first)) + nestedCell(nestedText("[") + nestedField(second) + nestedText("]")) + "<w:tc><w:p/></w:tc>" +
               "</w:tr></w:tbl>";
    }
    // The inner enquiry is limited to the customer of the outer row through the question mark, so
    // its rows differ from letter to letter.
    static QString salesEnquiry() { return QStringLiteral("Customer_Name, get (Sale Details (Sale_Status, Amount)) @(Customer=?)"); }
    static QStringList rowsOf(const office::DocxTable& t)
    {
        QStringList out;
        // Rows and cells count from 1, and the cells are counted anew for each row because the
        // heading row has two and the template row three.
        for (int r = 1; r <= t.rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= t.cellCount(r); ++c)
                cells << t.cellText(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Covers the whole file, so a change to any part of the saved package shows, not just one in its
// visible text.
QByteArray nestedHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

}  // namespace

TEST_F(NestedMerge, OneLetterPerCustomerWithItsSalesFilledIntoTheTable)
{
    const QByteArray before = nestedHash(docs + QStringLiteral("/nested.docx"));
    openCustomers(2);
    // Clears the demonstration sales of both customers. Customer 1 then gets exactly two and
    // customer 2 none, which covers a filled and an empty table in one run.
    run(QStringLiteral("DELETE FROM Sale WHERE Customer IN (1, 2)"));
    run(QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Amount) VALUES (9001, 1, 'Open', 10), (9002, 1, 'Paid', 25)"));
    documents = QStringList{"nested.docx", "nested.docx"};
    const auto raised = mailing(QStringLiteral("Mail-Out"), salesEnquiry());
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // Both rows name the same document and would form one merge in a plain mailing. With nested
    // enquiries each customer's table is different, so each gets a document of its own.
    ASSERT_EQ(renderer->printed.size(), 2) << "one letter per customer";
    const auto first = office::DocxDocument::open(renderer->printed[0]);
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("N:C1"))) << first->text().toStdString();
    // The one template row has become two, one per sale, and the text around the field is repeated
    // with it: 10 becomes "[10.00]" and 25 becomes "[25.00]".
    EXPECT_EQ(rowsOf(first->table(1)), (QStringList{"Heading|More", "Open|[10.00]|", "Paid|[25.00]|"}));
    // No sales: the template row is gone and no row was filled.
    const auto second = office::DocxDocument::open(renderer->printed[1]);
    EXPECT_TRUE(second->text().startsWith(QStringLiteral("N:C2")));
    EXPECT_EQ(rowsOf(second->table(1)), QStringList{"Heading|More"});
    EXPECT_EQ(recorded(), (QStringList{"1", "2"})) << "each printed letter is recorded";
    EXPECT_EQ(nestedHash(docs + QStringLiteral("/nested.docx")), before) << "the template on disk is unchanged";
}

TEST_F(NestedMerge, TwoNestedEnquiriesFillTheFirstMatchingTableEach)
{
    doclayer_test::DocxSpec spec;
    // The first table matches neither enquiry; the communications' table comes before the sales'.
    spec.body = "<w:p>" + nestedText("T:") + nestedField("Name") + "</w:p>" + table("Other", "Other") + table("Subject", "Subject") +
                table("Sale_Status", "Amount") + table("Sale_Status", "Amount");
    spec.mergeType = "formLetters";
    doclayer_test::zipParts(doclayer_test::docxParts(spec), docs + QStringLiteral("/two.docx"));
    openCustomers(1);
    run(QStringLiteral("DELETE FROM Sale WHERE Customer = 1"));
    run(QStringLiteral("DELETE FROM Communication WHERE Customer = 1"));
    run(QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Amount) VALUES (9001, 1, 'Open', 10)"));
    run(QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject) VALUES (9001, 1, 'Hello')"));
    documents = QStringList{"two.docx"};
    // The sales enquiry comes first while the sales table stands after the communications' table,
    // so a match by position would fill the wrong one.
    const auto raised = mailing(QStringLiteral("Mail-Out"), salesEnquiry() + QStringLiteral(", get (Communication Details (Subject)) @(Customer=?)"));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_EQ(renderer->printed.size(), 1);
    const auto letter = office::DocxDocument::open(renderer->printed[0]);
    ASSERT_EQ(letter->tableCount(), 4);
    // Left as merge fields; the letter's own merge finds no such column and leaves them empty.
    EXPECT_EQ(rowsOf(letter->table(1)), (QStringList{"Heading|More", "|[]|"}));
    EXPECT_EQ(rowsOf(letter->table(2)), (QStringList{"Heading|More", "Hello|[Hello]|"}));
    EXPECT_EQ(rowsOf(letter->table(3)), (QStringList{"Heading|More", "Open|[10.00]|"}));
    // The fourth table fits the sales enquiry as well, but it keeps its heading and its single
    // template row, since the enquiry was used up on the third.
    EXPECT_EQ(rowsOf(letter->table(4)).size(), 2) << "only the first matching table is filled";
}

TEST_F(NestedMerge, ALetterWithoutAMatchingRowIsMergedUnchanged)
{
    openCustomers(1);
    documents = QStringList{"X.docx"};
    const auto raised = mailing(QStringLiteral("Mail-Out"), salesEnquiry());
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // X.docx has no table at all, so the nested rows have nowhere to go; the letter is still
    // printed and no error is raised.
    EXPECT_EQ(printedLetters(), QStringList{"X:C1"});
}

TEST_F(NestedMerge, AMissingDocumentStopsTheRunAfterEarlierLettersPrinted)
{
    openCustomers(2);
    documents = QStringList{"nested.docx", "gone.docx"};
    const auto raised = mailing(QStringLiteral("Mail-Out"), salesEnquiry());
    // Here the documents are opened customer by customer, so the missing one is met after C1's
    // letter was printed and recorded. The plain mailing refuses a missing document with 15121
    // before it asks for confirmation.
    EXPECT_EQ(raised.number, 18602);
    EXPECT_EQ(raised.description, QStringLiteral("Document file ") + docs + QStringLiteral("/gone.docx not found"));
    EXPECT_EQ(renderer->printed.size(), 1);
    EXPECT_EQ(recorded(), QStringList{"1"});
}

TEST_F(NestedMerge, APreviewShowsEachLetterAndPrintsNothing)
{
    openCustomers(2);
    documents = QStringList{"nested.docx", "nested.docx"};
    const auto raised = mailing(QStringLiteral("Word Preview"), salesEnquiry());
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    // Two rows with the same document still give two shown letters, as they do when printed.
    EXPECT_EQ(renderer->shown.size(), 2);
    for (const QString& shown : renderer->shown)
        EXPECT_EQ(QFileInfo(shown).path(), Proc::UserDataFolder() + QStringLiteral("/Letters"));
    EXPECT_TRUE(renderer->printed.isEmpty());
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(NestedMerge, ByEmailWithoutATableItRaises91AndSendsNothing)
{
    // The e-mail branch itself is tested with a server in EmailRunTest.
    openCustomers(1);
    documents = QStringList{"nested.docx"};
    for (const char* type : {"HTML Email", "Plain-text Email"}) {
        // Calls the function directly with a null table, past the command and the hook, which
        // would use the table first.
        const auto raised = dbtest::raisedBy([&] { modMailMerge::MailOutNested(nullptr, QLatin1String(type), nullptr, nullptr); });
        EXPECT_EQ(raised.number, 91) << type;
    }
    EXPECT_TRUE(renderer->printed.isEmpty());
}

namespace {

// The system's converter with the printer replaced by a copy of the PDF.
class PdfKeepingRenderer : public office::SystemDocRenderer {
public:
    explicit PdfKeepingRenderer(QString folder) : folder(std::move(folder)) {}
    QString folder;
    QStringList pdfs;
    // Lets the run go ahead on a machine without a printer, since printPdf below needs none.
    // Conversion is left to the inherited code.
    bool canPrint() const override { return true; }
    void printPdf(const QString& pdf, const QString&) override
    {
        const QString kept = folder + QStringLiteral("/kept-%1.pdf").arg(pdfs.size() + 1);
        QFile::copy(pdf, kept);
        pdfs << kept;
    }
};

}  // namespace

TEST_F(PrintRun, ARealPdfOfAMergedLetterHoldsTheCustomersName)
{
    auto system = std::make_shared<PdfKeepingRenderer>(dir.path());
    if (!system->canConvert() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "the office suite or pdftotext is not installed";
    // Takes the place of the renderer that SetUp installed, so the prints land in system->pdfs and
    // renderer->printed stays empty.
    office::DocRenderer::install(system);
    openCustomers(1);
    run(QStringLiteral("UPDATE Customer SET Customer_Name = 'Quentin Merriweather' WHERE Customer = 1"));
    // The hook looks for a row named C1 and finds none after the renaming, so the row keeps the
    // X.docx that mailing gave it; both are the same file.
    documents = QStringList{"X.docx"};
    const auto raised = mailing(QStringLiteral("Mail-Out"));
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_EQ(system->pdfs.size(), 1);
    QProcess pdftotext;
    // The dash makes pdftotext write the text to its standard output instead of a file.
    pdftotext.start(QStringLiteral("pdftotext"), {system->pdfs[0], QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(QStringLiteral("X:Quentin Merriweather")));
}

TEST_F(NestedMerge, TheShippedSalesLetterListsEachCustomersSales)
{
    openCustomers(1);
    QDir().mkpath(program + QStringLiteral("/Templates"));
    // Makes room for the copy, which would fail if a template of this name were already in the
    // program folder.
    QFile::remove(program + QStringLiteral("/Templates/SalesLetter.docx"));
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Templates/SalesLetter.docx")), program + QStringLiteral("/Templates/SalesLetter.docx")));
    run(QStringLiteral("DELETE FROM Sale WHERE Customer = 1"));
    run(QStringLiteral("INSERT INTO Sale (Sale, Customer, Sale_Status, Amount) VALUES (9001, 1, 'Open', 10), (9002, 1, 'Paid', 25)"));
    documents.clear();  // the row's own document
    // Takes the parameters from the menu's own row, so the test covers the mailing as the menu
    // item starts it and not a retyped version.
    QString params = dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = 'MnuMailSalesLetters'")).value(0);
    // Without this check a changed parameter text would make the replacement do nothing, and the
    // failure would turn up later at recorded(), which looks for the subject.
    ASSERT_TRUE(params.contains(QStringLiteral("Subject=?")));
    params.replace(QStringLiteral("Subject=?"), QStringLiteral("Subject=\"Printed run\""));
    const auto raised = dbtest::raisedBy([&] { execDirect(QStringLiteral("MailMerge"), params); });
    ASSERT_EQ(raised.number, 0) << raised.description.toStdString();
    ASSERT_EQ(renderer->printed.size(), 1);
    const auto letter = office::DocxDocument::open(renderer->printed[0]);
    // The carriage return ends the paragraph, so the name has to stand at the end of its line and
    // C10 would not pass.
    EXPECT_TRUE(letter->text().contains(QStringLiteral("C1\r")));
    const QStringList rows = rowsOf(letter->table(1));
    ASSERT_EQ(rows.size(), 3) << rows.join(QLatin1Char('\n')).toStdString();
    // Compares the end of the row because its leading text does not come from the values inserted
    // above.
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("|Open|10.00")));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral("|Paid|25.00")));
    EXPECT_EQ(recorded(), QStringList{"1"});
}

TEST(NestedTemplateRow, ACellMatchesOnlyWhenItShowsOneFieldNamedAfterAWholeCaption)
{
    // A field fits a caption without regard to case, and an underscore stands for a space:
    // Sale_Date fits "Sale Date". Part of a caption is not enough, as Name against "Customer Name"
    // shows, nor is a caption whose dot was simply dropped, as RefNo against "Ref.No" shows.
    const struct {
        std::string cell;
        QString header;
        bool matches;
    } cases[] = {
        {nestedField("Name"), QStringLiteral("\"Name\",\"Amount\""), true},
        {nestedField("name"), QStringLiteral("\"Name\""), true},
        {nestedField("Sale_Date"), QStringLiteral("\"Sale Date\""), true},
        {nestedField("Name"), QStringLiteral("\"Customer Name\""), false},
        {nestedText("x ") + nestedField("Name"), QStringLiteral("\"Name\""), false},
        {nestedField("RefNo"), QStringLiteral("\"Ref.No\""), false},
        {"", QStringLiteral("\"Name\""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        doclayer_test::DocxSpec spec;
        // The cell under test comes second, after a cell of plain text, so the check has to look
        // beyond a row's first cell.
        spec.body = "<w:tbl><w:tr>" + nestedCell(nestedText("Heading")) + "</w:tr><w:tr>" + nestedCell(nestedText("a")) +
                    nestedCell(c.cell) + "</w:tr></w:tbl>";
        const auto doc = office::DocxDocument::openData(doclayer_test::zipParts(doclayer_test::docxParts(spec)), QStringLiteral("t.docx"));
        EXPECT_FALSE(modMailMerge::CheckRow(doc->table(1), 1, c.header));
        EXPECT_EQ(modMailMerge::CheckRow(doc->table(1), 2, c.header), c.matches);
        // The result is the row's number counted from 1, with 0 for no match, so 0 must not be
        // used as a row.
        EXPECT_EQ(modMailMerge::FindRowToMerge(doc->table(1), c.header), c.matches ? 2 : 0);
    }
}
