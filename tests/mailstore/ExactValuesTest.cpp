// Values as other programs write them come back exactly: a stored text that begins with a byte-order
// mark, message headers in the obsolete and loose forms mailers still send, vCard list values and
// line ends, and the message of a workbook whose active sheet is a chart.
#include "import/RS_Excel.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "office/XlsxTestPackage.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/office/MailContact.h"
#include "platform/office/MailMessage.h"
#include "platform/office/VCardReader.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

using office::MailMessage;

// The text stored in a new database file and read back.
QString exactStored(const QString& folder, const QString& text)
{
    const QString path = folder + QStringLiteral("/exact.mdb");
    // Several cases use this same path in turn; without the removal, the table and the row with Id
    // 1 could already be there.
    QFile::remove(path);
    const auto db = dao::DBEngine::instance().CreateDatabase(path);
    db->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Txt TEXT(50), Memo LONGTEXT)"));
    // The text is bound as a parameter to both columns, so no SQL quoting touches it on the way
    // in.
    db->Execute(QStringLiteral("INSERT INTO T (Id, Txt, Memo) VALUES (1, ?, ?)"), dao::Params{rt::Variant(text), rt::Variant(text)});
    const auto rs = db->OpenRecordset(QStringLiteral("SELECT Txt, Memo FROM T"), dao::dbOpenSnapshot);
    const QString txt = rs->value(0).toString(), memo = rs->value(1).toString();
    // A third way to read the text: Item counts from 0, so this is Memo, and 100 characters are
    // more than the cases here store. It is read before the recordset closes.
    const QString chunk = rs->Fields()->Item(1)->GetChunk(0, 100).toString();
    rs->Close();
    db->Close();
    // The text comes back only when the three readings agree; otherwise the result shows all of
    // them. The texts go into one arg call, so a percent sign in one of them is not taken for a
    // placeholder.
    return txt == memo && memo == chunk ? txt : QStringLiteral("<differs: %1|%2|%3>").arg(txt, memo, chunk);
}

// Gives "name|address", or the parser's error. The headers must end with a line end, because the
// Subject line is appended directly. A byte array with an explicit length lets a header carry a
// NUL, as the 29-byte case below does.
QString exactSender(const QByteArray& headers)
{
    const MailMessage m = MailMessage::Parse(headers + "Subject: s\r\n\r\nbody text\r\n", "1700000000.M1.h:2,S");
    return m.IsValid() ? m.SenderName + QLatin1Char('|') + m.SenderAddress : QStringLiteral("<invalid: ") + m.Error() + QLatin1Char('>');
}

// Looks only at the first card and reads the property through the contact's mapping, where parts
// of an address are already joined and unescaped.
QString exactContact(const QByteArray& card, const char* property)
{
    const auto cards = office::VCardReader::Parse(card);
    return cards.isEmpty() ? QStringLiteral("<no card>") : office::MailContact(cards.first()).Property(QLatin1String(property));
}

// Reads a vCard property by its own name, such as FN, without the contact's mapping, so a stray
// carriage return left by the line splitting would show in the result.
QString exactRaw(const QByteArray& card, const char* property)
{
    const auto cards = office::VCardReader::Parse(card);
    const auto* p = cards.isEmpty() ? nullptr : cards.first().first(QLatin1String(property));
    return p ? p->text : QStringLiteral("<none>");
}

// A workbook of one worksheet and one chart sheet, the chart sheet active.
QString exactChartBook(const QString& folder)
{
    xlsxtest::Book b;
    b.sheets = {{"Data", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
    b.chartSheets = {"Chart1"};
    // Tabs count from 0 with the worksheet first: 0 is Data and 1 is Chart1.
    b.activeTab = 1;
    const QString path = folder + QStringLiteral("/chart.xlsx");
    QFile f(path);
    // The file is closed when the function returns, so the whole package is on disk before a
    // reader opens the path.
    if (f.open(QIODevice::WriteOnly))
        f.write(xlsxtest::bookPackage(b));
    return path;
}

// Turns a runtime error into "number description" so that it can be compared like an ordinary
// value. Other exception types pass through, and a call that raises nothing gives a marker that
// matches no expected message.
QString exactError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return QString::number(e.number()) + QLatin1Char(' ') + e.description();
    }
    return QStringLiteral("<no error>");
}

TEST(ExactValues, ValuesAsOtherProgramsWriteThemComeBackExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bom(QChar(0xFEFF));
    // Made before the table, because both the last case and its expected message need the path.
    const QString chart = exactChartBook(dir.path());
    // An unescaped comma separates list items: "Unit 2,Floor 3" reads as "Unit 2, Floor 3", and
    // the empty item after "Silicon Alley 5," disappears. The doubled backslash is a single one in
    // the card, so "New York\, NY" stays one value with its comma.
    const QByteArray adr = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Alley Ltd\r\n"
                           "ADR;TYPE=work:;Unit 2,Floor 3;Silicon Alley 5,;New York;New York\\, NY;12345;United States of America\r\n"
                           "ORG:Alley\\, Inc.;Sales\r\nEND:VCARD\r\n";
    // The readers run only in the loop at the end, one after another, while the expected values
    // are built here. Capturing by reference works because the loop is in the same function.
    const struct {
        const char* what;
        std::function<QString()> read;
        QString expected;
    } cases[] = {
        {"a text that begins with a byte-order mark", [&] { return exactStored(dir.path(), bom + QStringLiteral("abc")); },
         bom + QStringLiteral("abc")},
        {"a text of two byte-order marks", [&] { return exactStored(dir.path(), bom + bom); }, bom + bom},
        {"a byte-order mark inside a text", [&] { return exactStored(dir.path(), QStringLiteral("a") + bom); }, QStringLiteral("a") + bom},
        {"a Date in the obsolete syntax, with a comment and blanks around the colons",
         [] {
             // Without the comment and blanks the time is 09:55:06 at six hours behind UTC, which
             // gives 15:55:06Z.
             return MailMessage::Parse("From: a@x.example\r\nDate: Fri, 21 Nov 1997 09(comment):   55  :  06 -0600\r\n\r\nb\r\n", "1.M.h")
                 .Senton.toUTC()
                 .toString(Qt::ISODate);
         },
         QStringLiteral("1997-11-21T15:55:06Z")},
        {"a Received date with a comment",
         [] {
             // The date follows the semicolon, and the zone comes from the numeric offset:
             // 10:01:10 plus six hours is 16:01:10Z. The comment in parentheses must not disturb
             // it.
             return MailMessage::Parse("From: a@x.example\r\nReceived: from a by b; Fri, 21 Nov 1997 10:01:10 -0600 (CST)\r\n\r\nb\r\n", "1.M.h")
                 .ReceivedTime.toUTC()
                 .toString(Qt::ISODate);
         },
         QStringLiteral("1997-11-21T16:01:10Z")},
        {"an address without angle brackets", [] { return exactSender("From: Big Bug bb@bug.com\r\n"); }, QStringLiteral("Big Bug|bb@bug.com")},
        {"a NUL inside the From header", [] { return exactSender(QByteArray("From: Big\0 Bug <bb@bug.com>\r\n", 29)); },
         QStringLiteral("Big Bug|bb@bug.com")},
        {"a Content-Type without subtype is text/plain",
         [] {
             // The value has no slash, so it names no usable type and the body must still be read
             // as plain text. Trimming keeps line ends out of the comparison.
             return MailMessage::Parse("From: a@x.example\r\nContent-Type: application-x-gzip\r\n\r\nbody text\r\n", "1.M.h").Body.trimmed();
         },
         QStringLiteral("body text")},
        {"vCard 4.0 list values: the street", [&] { return exactContact(adr, "MailingAddress"); },
         QStringLiteral("Unit 2, Floor 3\nSilicon Alley 5")},
        {"vCard 4.0 list values: an escaped comma stays", [&] { return exactContact(adr, "MailingAddressState"); },
         QStringLiteral("New York, NY")},
        {"vCard 4.0 structured value: the company", [&] { return exactContact(adr, "CompanyName"); }, QStringLiteral("Alley, Inc.")},
        {"vCard 2.1 commas are text", [] {
             // The same street text as in the 4.0 card, but here the trailing comma is kept, since
             // version 2.1 does not use commas to separate list items.
             return exactContact("BEGIN:VCARD\r\nVERSION:2.1\r\nADR:;;Silicon Alley 5,;New York\r\nEND:VCARD\r\n", "MailingAddress");
         },
         QStringLiteral("Silicon Alley 5,")},
        {"vCard lines ending in CR CR LF", [] { return exactRaw("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Cr Cr\r\r\nEND:VCARD\r\r\n", "FN"); },
         QStringLiteral("Cr Cr")},
        {"a workbook whose active sheet is a chart",
         [&] {
             return exactError([&] {
                 OP_ExpressionsPtr options = OP_Expressions::create();
                 // The path is given under the name "Workbook" twice: as the variable of the
                 // expression and as the key in the collection.
                 options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Workbook")), OP_Lib::OP_FormConstant(rt::Variant(chart), 10)),
                              QStringLiteral("Workbook"));
                 Zant_Import::RS_Excel source;
                 // The error must be raised by the opening itself, as no headings or records are
                 // asked for.
                 source.OpenSource(options);
             });
         },
         QStringLiteral("17500 Excel does not have any spreadsheets open\r\nThe active sheet of the workbook ") + chart +
             QStringLiteral(" is a chart.")},
    };
    // A mismatch does not stop the loop, so the remaining cases still run; the label tells which
    // one failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.what;
}

}  // namespace
