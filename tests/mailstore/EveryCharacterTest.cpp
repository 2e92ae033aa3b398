// Every character of a text comes back through the program's own writers and readers, on a copy of the
// demonstration database: a byte-order mark at the start, in the middle and at the end of a text
// through the workbook reader (shared and inline strings), the text export and import, the mail
// reader and the vCard reader, and out through "To Excel" and back; a text that looks like a
// workbook escape; a text cut at a cell's 32,767 characters where an emoji stands; and a message in
// each of the four line-end forms mail files have.
#include "impexp/ImpExpFixture.h"

#include "contacts/app/QX_File.h"
#include "support/TextImportSource.h"
#include "contacts/app/clsOperations.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/expr/OP_Description.h"
#include "framework/views/KGUI_Workbook.h"
#include "import/RS_Excel.h"
#include "office/XlsxTestPackage.h"
#include "platform/office/MailContact.h"
#include "platform/office/MailMessage.h"
#include "platform/office/VCardReader.h"
#include "platform/runtime/Components.h"
#include <functional>
#include <tuple>

namespace {

const QString kBom(QChar(0xFEFF));

class EveryCharacterTest : public ImpExpFixture {
protected:
    // The first cell of the active sheet as the workbook import source reads it.
    static QString firstCell(const QString& path)
    {
        OP_ExpressionsPtr options = OP_Expressions::create();
        options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Workbook")),
                                              OP_Lib::OP_FormConstant(rt::Variant(path), 10)),
                     QStringLiteral("Workbook"));
        Zant_Import::RS_Excel source;
        source.OpenSource(options);
        source.GetHeadings();
        const rt::CollectionPtr record = source.GetRecord();
        return record ? record->Item(rt::Variant(1)).toString() : QStringLiteral("<no record>");
    }
    // A workbook as another program writes it: cell A1 holds text as a shared or an inline string.
    QString otherProgramsBook(const QString& text, bool shared)
    {
        const std::string utf8 = text.toStdString();
        xlsxtest::Book b;
        if (shared) {
            b.sheets = {{"S", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
            b.sharedStrings = xlsxtest::sharedStringsXml("<si><t xml:space=\"preserve\">" + utf8 + "</t></si>");
        } else {
            b.sheets = {{"S", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + utf8 +
                                                 "</t></is></c></row>")}};
        }
        const QString path = dir.filePath(QStringLiteral("other.xlsx"));
        {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(xlsxtest::bookPackage(b));
        }
        return firstCell(path);
    }
    // The text through "To Excel"'s workbook (rows in order, a value put as the list puts it) and
    // back; "|red" when the cell took less than the text.
    QString toExcelAndBack(const QString& text)
    {
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        QFile::remove(path);
        KGUI_Workbook book;
        if (!book.Open(path, KGUI_Workbook::Rows::InOrder))
            return QStringLiteral("<not opened>");
        const bool whole = book.PutValue(1, 1, rt::Variant(text), QString(), text);
        if (!book.Close())
            return QStringLiteral("<not written: ") + book.ErrorText() + QLatin1Char('>');
        return firstCell(path) + (whole ? QString() : QStringLiteral("|red"));
    }
    // The text as a customer's notes through the tab-delimited export, read back by the text import.
    QString textExportAndBack(const QString& text)
    {
        const long customer = 900101;
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("DELETE FROM Customer WHERE Customer=900101"));
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, Notes) VALUES (900101, 'Exact', ?)"),
                                        dao::Params{rt::Variant(text)});
        const QString out = dir.filePath(QStringLiteral("export.txt"));
        QFile::remove(out);
        const OP_ExpressionsPtr file = OP_Lib::OP_GetParameters(QStringLiteral("ExportSales"), QStringLiteral("(), (\"") + out + QStringLiteral("\")"));
        const OP_ExpressionsPtr selection =
            OP_Lib::OP_GetParameters(QStringLiteral("NewSale"), QStringLiteral("(Customer=(") + QString::number(customer) + QStringLiteral("))"));
        const auto enquiry = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer Details (Notes)) @()")));
        Clientbook::clsOperations::create()->ExportData(enquiry, selection->item(1)->Arguments(), file->item(2));

        const auto source = testsupport::OpenTextImport(out);
        const rt::CollectionPtr headings = source->GetHeadings();
        const QString caption = QX_LibGlobals::QX_Fields()->item(QStringLiteral("Notes"))->Caption();
        int notes = 0;
        for (int i = 1; i <= headings->Count(); ++i)
            notes = headings->Item(rt::Variant(i)).toString() == caption ? i : notes;
        const rt::CollectionPtr record = source->GetRecord();
        if (!record || !notes || source->GetRecord())
            return QStringLiteral("<not one record with its notes>");
        return record->Item(rt::Variant(notes)).toString();
    }
    // The subject and the plain body of a message, each holding the text.
    static QString mailSubject(const QString& text, bool encoded)
    {
        const QByteArray utf8 = text.toUtf8();
        const QByteArray subject = encoded ? "=?UTF-8?B?" + utf8.toBase64() + "?=" : utf8;
        return office::MailMessage::Parse("From: a@x.example\r\nSubject: " + subject + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nb",
                                          "1700000000.M1.h:2,S")
            .Subject;
    }
    static QString mailBody(const QString& text)
    {
        return office::MailMessage::Parse("From: a@x.example\r\nSubject: s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text.toUtf8(),
                                          "1700000000.M1.h:2,S")
            .Body;
    }
    static QString vcardName(const QString& text)
    {
        const auto cards = office::VCardReader::Parse("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + text.toUtf8() + "\r\nEND:VCARD\r\n");
        return cards.isEmpty() ? QStringLiteral("<no card>") : office::MailContact(cards.first()).Property(QStringLiteral("FileAs"));
    }
    // Subject, recipients and body (line ends as LF) of a message whose lines end in eol; the error
    // when it is not read.
    static QString messageWithLineEnds(const QByteArray& eol)
    {
        const QList<QByteArray> lines = {"From: Ada <ada@x.example>", "To: Bob <bob@y.example>,", " Cy <cy@z.example>", "Subject: Line",
                                         " ends", "Date: Tue, 14 Nov 2023 10:15:42 +0000", "", "First line.", "", "Third line."};
        const office::MailMessage m = office::MailMessage::Parse(lines.join(eol) + eol, "1700000000.M1.h:2,S");
        if (!m.IsValid())
            return QStringLiteral("<failed: ") + m.Error() + QLatin1Char('>');
        QStringList to;
        for (const office::MailRecipient& r : m.Recipients)
            to << r.Name + QLatin1Char(' ') + r.Address;
        QString body = m.Body;
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return m.Subject + QLatin1Char('|') + to.join(QLatin1Char(',')) + QLatin1Char('|') + body;
    }
};

TEST_F(EveryCharacterTest, EveryCharacterComesBackThroughTheProgramsWritersAndReaders)
{
    const struct {
        const char* where;
        QString text;
    } boms[] = {{"leading", kBom + QStringLiteral("Acme")}, {"middle", QStringLiteral("Ac") + kBom + QStringLiteral("me")},
                {"trailing", QStringLiteral("Acme") + kBom}};
    const QString x(32766, QLatin1Char('x'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString lineEndsRead = QStringLiteral("Line ends|Bob bob@y.example,Cy cy@z.example|First line.\n\nThird line.\n");

    struct Case {
        std::string what;
        std::function<QString()> read;
        QString expected;
    };
    std::vector<Case> cases;
    for (const auto& b : boms) {
        const QString t = b.text;
        const std::string w = std::string(" (") + b.where + " byte-order mark)";
        cases.push_back({"a workbook's shared string" + w, [=, this] { return otherProgramsBook(t, true); }, t});
        cases.push_back({"a workbook's inline string" + w, [=, this] { return otherProgramsBook(t, false); }, t});
        cases.push_back({"To Excel and back" + w, [=, this] { return toExcelAndBack(t); }, t});
        cases.push_back({"the text export and the text import" + w, [=, this] { return textExportAndBack(t); }, t});
        cases.push_back({"a message's subject" + w, [=] { return mailSubject(t, false); }, t});
        cases.push_back({"a message's encoded subject" + w, [=] { return mailSubject(t, true); }, t});
        cases.push_back({"a message's body" + w, [=] { return mailBody(t); }, t});
        cases.push_back({"a vCard's name" + w, [=] { return vcardName(t); }, t});
    }
    const Case more[] = {
        {"a text that looks like an escape, To Excel and back", [this] { return toExcelAndBack(QStringLiteral("_x0041_")); },
         QStringLiteral("_x0041_")},
        {"escapes side by side and an escaped underscore, To Excel and back",
         [this] { return toExcelAndBack(QStringLiteral("a_x00e9_x0042__x005F_b")); }, QStringLiteral("a_x00e9_x0042__x005F_b")},
        {"an underscore escaped as another program writes it", [this] { return otherProgramsBook(QStringLiteral("_x005F_x0041_"), true); },
         QStringLiteral("_x0041_")},
        {"a cut at 32,767 characters where an emoji stands comes before it", [&, this] { return toExcelAndBack(x + emoji); },
         x + QStringLiteral("|red")},
        {"a text of 32,767 characters with an emoji at its end is whole", [&, this] { return toExcelAndBack(x.left(32765) + emoji); },
         x.left(32765) + emoji},
        {"a text whose escaped form would pass the cell's size is cut to fit",
         [&, this] { return toExcelAndBack(QStringLiteral("_x0041_") + x.left(32760)); }, QStringLiteral("_x0041_") + x.left(32754) + QStringLiteral("|red")},
        {"a message whose lines end in LF", [] { return messageWithLineEnds("\n"); }, lineEndsRead},
        {"a message whose lines end in CR LF", [] { return messageWithLineEnds("\r\n"); }, lineEndsRead},
        {"a message whose lines end in CR", [] { return messageWithLineEnds("\r"); }, lineEndsRead},
        {"a message whose lines end in CR CR LF", [] { return messageWithLineEnds("\r\r\n"); }, lineEndsRead},
    };
    for (const Case& c : more)
        cases.push_back(c);

    for (const Case& c : cases) {
        QString got;
        try {
            got = c.read();
        } catch (const rt::RuntimeError& e) {
            got = QStringLiteral("<error %1: %2>").arg(e.number()).arg(e.description());
        }
        // Long texts are compared by their size and their ends, so that a failure stays readable.
        if (c.expected.size() > 200 && got != c.expected)
            ADD_FAILURE() << c.what << ": " << got.size() << " characters ending in \"" << got.right(20).toStdString() << "\", expected "
                          << c.expected.size() << " ending in \"" << c.expected.right(20).toStdString() << "\"";
        else
            EXPECT_EQ(got, c.expected) << c.what;
    }
}

}  // namespace
