// Long message bodies recorded by the mail store's import come back whole wherever they are read: the
// communication's record as its window binds it, a list showing the body, the list's "To Excel" and the
// text export, on the shipped demonstration database and on one made before long texts had their own
// type (its dictionary rows as they were, mended when it opens; a row a user changed stays).
#include "impexp/ImpExpFixture.h"

#include "contacts/app/clsOperations.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Description.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "import/RS_Excel.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "support/TextImportSource.h"

namespace {

// The dictionary rows of long texts as the earlier shipped databases had them.
const QStringList kOlderDictionary{
    QStringLiteral("UPDATE ZuRez_Fields SET Type = 10, Width = 200 WHERE Field IN ('Notes', 'Com_Details')"),
    QStringLiteral("UPDATE ZuRez_Fields SET Width = 8 WHERE Type = 12 AND Width = 32767 AND Field NOT IN ('Notes', 'Com_Details')")};

struct Dictionary {
    const char* label;
    bool older;
};
const Dictionary kDictionaries[] = {{"Shipped", false}, {"Older", true}};

class LongTextsTest : public ImpExpFixture, public ::testing::WithParamInterface<Dictionary> {
protected:
    void SetUp() override
    {
        ImpExpFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam().older) {
            rt::tryRun([&] { session->CloseSession(); });
            open(kOlderDictionary, QStringLiteral("Database/VurAvazeDevu.mdb"));
            sent = recordCommands();
        }
        writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName,
                        {QStringLiteral("MailStore=") + mailRoot, QStringLiteral("MailOwnAddresses=me@mybusiness.example")});
        QX_LibGlobals::QX_DB()->Execute(
            QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, email) VALUES (900001, 'Ada Lovelace', 'ada@analytical.example')"));
        KGUI_ListExchange::setExportFolder(dir.path());
    }
    void TearDown() override
    {
        KGUI_ListExchange::setExportFolder(QString());
        ImpExpFixture::TearDown();
    }

    // A body of the length whose every line is numbered, so that a cut anywhere shows.
    static QString body(int length)
    {
        QString text;
        for (int line = 1; text.size() < length; ++line)
            text += QStringLiteral("Line %1 of the enquiry, with its details.\r\n").arg(line, 4, 10, QLatin1Char('0'));
        text.truncate(length - 4);
        return text + QStringLiteral(" END");
    }
    // The message from the customer, recorded by the import; its communication's number.
    long recorded(const QString& text, int n)
    {
        const QByteArray headers = "From: \"Ada Lovelace\" <ada@analytical.example>\r\nTo: me@mybusiness.example\r\nSubject: Long " +
                                   QByteArray::number(n) + "\r\nDate: Tue, 14 Nov 2023 10:1" + QByteArray::number(n) +
                                   ":00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n";
        writeFile(QStringLiteral("Mail/Personal/Inbox/cur/170000000%1.M%1.h:2,S").arg(n), headers + "\r\n" + text.toUtf8());
        if (!outlook)
            outlook = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.IntOutlook"));
        rt::CallByName(outlook, QStringLiteral("ExecCommand"), rt::CallType::Method, {rt::Variant(QStringLiteral("GetNewMessages")), rt::Variant(QString())});
        return QX_LibGlobals::QX_DB()
            ->OpenRecordset(QStringLiteral("SELECT MAX(Communication) FROM Communication WHERE Subject = 'Long %1'").arg(n), dao::dbOpenSnapshot)
            ->value(0)
            .toLong();
    }
    static QString stored(long communication)
    {
        return QX_LibGlobals::QX_DB()
            ->OpenRecordset(QStringLiteral("SELECT Com_Details FROM Communication WHERE Communication = %1").arg(communication), dao::dbOpenSnapshot)
            ->value(0)
            .toString();
    }
    // The body as the communication's window has it: the member of its record.
    QString windowValue(long communication)
    {
        const auto set = recordSet(QStringLiteral("SELECT * FROM Communication WHERE Communication = %1").arg(communication));
        const auto m = set->Fields()->item(QStringLiteral("Com_Details"));
        return m ? m->Value().toString() : QStringLiteral("<no member>");
    }
    // A list of the communication with its body: the text its grid shows, and the workbook "To Excel"
    // makes of it (every cell of the sheet, one of which is to be the body).
    void listAndExcel(long communication, QString& shown, QStringList& cells)
    {
        auto grid = FakeSSDBGrid::create();
        grid->setViewSize(9000, 4000);
        auto list = KGUI_ListEdit::create();
        list->Initialise(grid);
        list->setRecordSetOpener([](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList) {
            return KGUI_EnquiryData::GetRecordSet(desc, fieldsList);
        });
        list->Show(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
            QStringLiteral("get (Communication Details (Subject, Com_Details)) @(Communication=%1)").arg(communication))));
        for (int c = 0; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible() && grid->text(0, c).endsWith(QLatin1String(" END")))
                shown = grid->text(0, c);
        const QString path = KGUI_ListExchange::TableToExcel(*list, QStringLiteral("Communications"));
        list->Disconnect();
        OP_ExpressionsPtr options = OP_Expressions::create();
        options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Workbook")), OP_Lib::OP_FormConstant(rt::Variant(path), 10)),
                     QStringLiteral("Workbook"));
        Zant_Import::RS_Excel source;
        source.OpenSource(options);
        const rt::CollectionPtr headings = source.GetHeadings();
        for (int i = 1; headings && i <= headings->Count(); ++i)
            cells << headings->Item(rt::Variant(i)).toString();
        while (const rt::CollectionPtr record = source.GetRecord())
            for (int i = 1; i <= record->Count(); ++i)
                cells << record->Item(rt::Variant(i)).toString();
    }
    // The body through the tab-delimited export of the communication, read back by the text import.
    QString textExport(long communication)
    {
        const QString out = dir.filePath(QStringLiteral("export.txt"));
        QFile::remove(out);
        const OP_ExpressionsPtr file = OP_Lib::OP_GetParameters(QStringLiteral("ExportSales"), QStringLiteral("(), (\"") + out + QStringLiteral("\")"));
        const OP_ExpressionsPtr selection =
            OP_Lib::OP_GetParameters(QStringLiteral("NewSale"), QStringLiteral("(Communication=(%1))").arg(communication));
        const auto enquiry =
            std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Communication Details (Com_Details)) @()")));
        Clientbook::clsOperations::create()->ExportData(enquiry, selection->item(1)->Arguments(), file->item(2));
        const auto source = testsupport::OpenTextImport(out);
        const rt::CollectionPtr headings = source->GetHeadings();
        const QString caption = QX_LibGlobals::QX_Fields()->item(QStringLiteral("Com_Details"))->Caption();
        int column = 0;
        for (int i = 1; i <= headings->Count(); ++i)
            column = headings->Item(rt::Variant(i)).toString() == caption ? i : column;
        const rt::CollectionPtr record = source->GetRecord();
        if (!record || !column || source->GetRecord())
            return QStringLiteral("<not one record with its details>");
        return record->Item(rt::Variant(column)).toString();
    }
    static QString described(const QString& got, const QString& expected)
    {
        return got == expected ? QStringLiteral("whole")
                               : QStringLiteral("%1 characters ending in \"%2\"").arg(got.size()).arg(got.right(20));
    }
    static QString dictionaryRow(const char* field)
    {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT Type, Width FROM ZuRez_Fields WHERE Field = '%1'").arg(QLatin1String(field)), dao::dbOpenSnapshot);
        return rs->value(0).toInvariantString() + QLatin1Char('/') + rs->value(1).toInvariantString();
    }

    rt::ObjectPtr outlook;
};

TEST_P(LongTextsTest, MessageBodiesComeBackWholeEverywhere)
{
    // The dictionary: long texts of their own type, as wide as a field can be, in the table and loaded.
    for (const char* field : {"Notes", "Com_Details", "Params_Template"}) {
        EXPECT_EQ(dictionaryRow(field), QStringLiteral("12/32767")) << field;
        const QX_FieldPtr f = QX_LibGlobals::QX_Fields()->item(QLatin1String(field));
        ASSERT_TRUE(f) << field;
        EXPECT_EQ(f->dataType(), 12) << field;
        EXPECT_EQ(f->width(), 32767) << field;
    }
    int n = 1;
    for (const int length : {300, 5000}) {
        SCOPED_TRACE(length);
        const QString text = body(length);
        const long communication = recorded(text, n++);
        ASSERT_GT(communication, 0) << lastAlert().toStdString();
        // Line ends as the mail reader gives them.
        const QString expected = stored(communication);
        ASSERT_TRUE(expected.endsWith(QLatin1String(" END"))) << expected.size();
        EXPECT_GE(expected.size(), length);
        EXPECT_EQ(described(windowValue(communication), expected), QStringLiteral("whole")) << "the communication's window";
        QString shown;
        QStringList cells;
        listAndExcel(communication, shown, cells);
        EXPECT_EQ(described(shown, expected), QStringLiteral("whole")) << "the list";
        EXPECT_TRUE(cells.contains(expected)) << "To Excel: " << cells.join(QStringLiteral(" | ")).left(300).toStdString();
        EXPECT_EQ(described(textExport(communication), expected), QStringLiteral("whole")) << "the text export";
    }
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, LongTextsTest, ::testing::ValuesIn(kDictionaries),
                         [](const auto& info) { return std::string(info.param.label); });

// An older database whose long text a user gave a width of their own keeps it; the others are mended.
class LongTextsMendTest : public ImpExpFixture {};

TEST_F(LongTextsMendTest, ARowAUserChangedStays)
{
    rt::tryRun([&] { session->CloseSession(); });
    QStringList statements = kOlderDictionary;
    statements << QStringLiteral("UPDATE ZuRez_Fields SET Width = 500 WHERE Field = 'Notes'");
    open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
    const auto row = [](const char* field) {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT Type, Width FROM ZuRez_Fields WHERE Field = '%1'").arg(QLatin1String(field)), dao::dbOpenSnapshot);
        return rs->value(0).toInvariantString() + QLatin1Char('/') + rs->value(1).toInvariantString();
    };
    EXPECT_EQ(row("Notes"), QStringLiteral("10/500"));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->item(QStringLiteral("Notes"))->width(), 500);
    EXPECT_EQ(row("Com_Details"), QStringLiteral("12/32767"));
    EXPECT_EQ(row("Params_Template"), QStringLiteral("12/32767"));

    // Opened again, the rows stay as they are.
    const QString file = dbPath;
    rt::tryRun([&] { session->CloseSession(); });
    session->OpenSession(file);
    ASSERT_TRUE(QX_LibGlobals::QX_DB());
    EXPECT_EQ(row("Notes"), QStringLiteral("10/500"));
    EXPECT_EQ(row("Com_Details"), QStringLiteral("12/32767"));
}

}  // namespace
