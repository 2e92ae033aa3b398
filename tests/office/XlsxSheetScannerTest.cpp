// The sheet scanner through the reader: the XML that sheet parts may hold (entities, character
// references, CDATA, comments, line ends, prefixes, tokens across the scanner's blocks) and what
// makes a sheet part damaged.
#include "XlsxTestPackage.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>

using office::XlsxReader;
using xlsxtest::Book;

namespace {

// Each test goes through this helper or builds a Book of its own. The lone sheet becomes
// xl/worksheets/sheet1.xml in the package, the part name that DamagedSheetsAreRefused looks for in
// error texts. The XML is passed on untouched, so it may be malformed.
QByteArray scannerPackage(const std::string& sheet)
{
    Book b;
    b.sheets = {{"Sheet1", sheet}};
    return xlsxtest::bookPackage(b);
}

// The value of cell A1 of a sheet whose sheetData holds rows.
rt::Variant scannerFirstCell(const std::string& sheet)
{
    // The Book names no active tab, so the reader picks the sheet itself. The row is asked for
    // from column 1 to column 1, and value(0) turns an empty result into a default Variant, which
    // is what the "empty document element" case compares with.
    auto reader = XlsxReader::openData(scannerPackage(sheet), QStringLiteral("t.xlsx"));
    auto s = reader->openSheet(reader->activeSheet());
    return s->readRow(1, 1, 1).value(0);
}

// Drives the reader through every stage, opening the package, opening the sheet, taking the used
// range and reading each row, because the error may come from any of them. Returns the description
// of the RuntimeError, or an empty string when everything was read.
QString scannerFailure(const std::string& sheet)
{
    try {
        auto reader = XlsxReader::openData(scannerPackage(sheet), QStringLiteral("t.xlsx"));
        auto s = reader->openSheet(reader->activeSheet());
        const office::XlsxRange used = s->usedRange();
        for (int r = used.firstRow; !used.isEmpty() && r <= used.lastRow; ++r)
            s->readRow(r, used.firstColumn, used.lastColumn);
    } catch (const rt::RuntimeError& e) {
        // EXPECT rather than ASSERT: a wrong number is reported and the description still goes
        // back to the caller. Other exception types are not caught here and fail the test by
        // themselves.
        EXPECT_EQ(e.number(), office::errXlsxUnreadable);
        return e.description();
    }
    // An empty string contains none of the expected words, so a damaged sheet that reads without
    // an error fails the caller's checks.
    return QString();
}

// Puts v into the cell as raw XML without escaping, so a case can supply entities, CDATA, broken
// references or invalid bytes.
std::string scannerStr(const std::string& v) { return xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + v + "</v></c></row>"); }

TEST(XlsxSheetScanner, TextsAndMarkupSheetsMayHold)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Each case gives a whole sheet part and the value A1 must have. Line ends follow XML: "\r\n"
    // and a lone "\r" both become "\n", so "a\r\nb\rc\nd" reads as four lines. &#128512; is
    // U+1F600, which needs two UTF-16 units, hence fromUcs4. In the attribute case &#116; is the
    // letter t, so the cell type is "str" only if references in attribute values are resolved.
    const struct {
        const char* what;
        std::string sheet;
        rt::Variant value;
    } cases[] = {
        {"predefined entities", scannerStr("a&amp;b&lt;&gt;&quot;&apos;"), rt::Variant(QStringLiteral("a&b<>\"'"))},
        {"character references", scannerStr("&#65;&#x42;&#x20AC;&#128512;"), rt::Variant(QStringLiteral("AB\u20AC") + QString::fromUcs4(U"\U0001F600", 1))},
        {"multi-byte characters", scannerStr("M\xC3\xBCller \xE2\x82\xAC"), rt::Variant(QStringLiteral("M\u00FCller \u20AC"))},
        {"CDATA section", scannerStr("<![CDATA[x<y&z]]>"), rt::Variant(QStringLiteral("x<y&z"))},
        {"line ends", scannerStr("a\r\nb\rc\nd"), rt::Variant(QStringLiteral("a\nb\nc\nd"))},
        {"comments and instructions", xlsxtest::sheetXml("<!-- a > b --><?pi data?><row r=\"1\"><!----><c r=\"A1\"><v>5</v></c></row>"),
         rt::Variant(5.0)},
        {"single quotes and spaces", xlsxtest::sheetXml("<row r = '1' ><c r='A1'  t = 'str' ><v>q</v ></c ></row>"),
         rt::Variant(QStringLiteral("q"))},
        {"markup characters in attribute values", xlsxtest::sheetXml("<row r=\"1\"><c x=\"a>b\" y=\"&lt;\" r=\"A1\" t=\"s&#116;r\"><v>e</v></c></row>"),
         rt::Variant(QStringLiteral("e"))},
        {"byte order mark", "\xEF\xBB\xBF" + xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"), rt::Variant(7.0)},
        {"no declaration", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>8</v></c></row></sheetData></worksheet>", rt::Variant(8.0)},
        {"declared UTF-8, white space after the document",
         head + "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>9</v></c></row></sheetData></worksheet>\r\n  ", rt::Variant(9.0)},
        {"empty document element", head + "<worksheet/>", rt::Variant()},
        {"inline string runs", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>ab</t></r><r><t xml:space=\"preserve\"> c</t></r></is></c></row>"),
         rt::Variant(QStringLiteral("ab c"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scannerFirstCell(c.sheet), c.value) << c.what;
}

TEST(XlsxSheetScanner, DamagedSheetsAreRefused)
{
    const std::string row = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string good = xlsxtest::sheetXml(row);
    // The text in says is a fragment the error description must contain, so rewording the
    // scanner's messages means changing this table. The UTF-16 case passes its length, 10, because
    // the literal holds zero bytes and would otherwise end after the first "<". Cutting 5
    // characters from good leaves "</works", inside the last tag; cutting both end tags leaves two
    // elements open.
    const struct {
        const char* what;
        std::string sheet;
        const char* says;
    } cases[] = {
        {"undefined entity", scannerStr("&nbsp;"), "undefined entity"},
        {"bare ampersand", scannerStr("a & b"), "damaged"},
        {"character reference to nothing", scannerStr("&#0;"), "invalid character"},
        {"character reference to a surrogate", scannerStr("&#xD800;"), "invalid character"},
        {"character reference past Unicode", scannerStr("&#x110000;"), "invalid character"},
        {"character reference without digits", scannerStr("&#x;"), "invalid character"},
        {"mismatched tags", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>"), "mismatched tag"},
        {"end tag without start", good + "</worksheet>", "damaged"},
        {"invalid UTF-8", scannerStr("a\xFF"), "damaged"},
        {"overlong UTF-8", scannerStr("\xC0\xAF"), "damaged"},
        {"UTF-8 cut short", scannerStr("\xE2\x82"), "damaged"},
        {"control character", scannerStr("a\x01"), "damaged"},
        {"duplicate attribute", xlsxtest::sheetXml("<row r=\"1\" r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "duplicate attribute"},
        {"unquoted attribute", xlsxtest::sheetXml("<row r=1><c r=\"A1\"><v>1</v></c></row>"), "damaged"},
        {"attributes without space", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"t=\"n\"><v>1</v></c></row>"), "damaged"},
        {"less-than in an attribute", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>"), "damaged"},
        {"text after the document", good + "junk", "junk after document element"},
        {"second document element", good + "<worksheet/>", "junk after document element"},
        {"text before the document", "x" + good, "damaged"},
        {"declaration not at the start", "<!-- c -->" + good, "declaration not at start"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet/>", "only UTF-8"},
        {"UTF-16 byte order mark", std::string("\xFF\xFE<\0w\0/\0>\0", 10), "only UTF-8"},
        {"cut inside a tag", good.substr(0, good.size() - 5), "ends inside"},
        {"cut inside an element", good.substr(0, good.size() - std::string("</sheetData></worksheet>").size()), "ends inside"},
        {"cut inside a comment", good + "<!-- no end", "ends inside"},
        {"empty part", "", "no element found"},
        {"only a declaration", "<?xml version=\"1.0\"?>", "no element found"},
        {"document type", "<!DOCTYPE worksheet><worksheet/>", "document type"},
        {"unknown markup declaration", xlsxtest::sheetXml("<!ELEMENT x ANY>" + row), "damaged"},
        {"CDATA outside the document", "<![CDATA[x]]>" + good, "CDATA"},
        {"name starting with a digit", xlsxtest::sheetXml("<1row/>"), "damaged"},
    };
    for (const auto& c : cases) {
        // A refusal has to give the reason and also name the part it was found in.
        const QString text = scannerFailure(c.sheet);
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("sheet1.xml"))) << c.what << ": " << text.toStdString();
    }
}

// The number of ordinary rows. The sheet holds one more, row 6001, with the long texts, so the
// tests read that one separately.
constexpr int kScannerRows = 6000;

// Rows whose tokens of every kind fall across the scanner's blocks, then a row of texts longer than a
// block: the most characters a cell holds, written as references (read in pieces, never split inside
// one), as a CDATA section of multi-byte characters, and a text longer than a cell holds (refused); large
// enough (over 4 MB unpacked) to be unpacked ahead on a helper thread.
std::string scannerLargeSheet(int tag)
{
    std::string rows;
    // Row 12, for example, holds "Kü&12€" in A12, 12.25 in B12, "<12>" in C12 and the tag in D12.
    // expectScannerRow spells out the same values, so the two must change together. The fraction
    // .25 is exact in binary, which lets the numbers be compared for equality.
    for (int r = 1; r <= kScannerRows; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><!-- row " + n + " --><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>K\xC3\xBC&amp;" + n +
                "&#x20AC;</t></is></c><c r=\"B" + n + "\"><v>" + n + ".25</v></c><c r=\"C" + n + "\" t=\"str\"><v><![CDATA[<" + n +
                ">]]></v></c><c r=\"D" + n + "\"><v>" + std::to_string(tag) + "</v></c></row>";
    }
    // Even positions are "&" and odd ones "A" written with leading zeros, so the source is several
    // times longer than the text it stands for. TokensAcrossBlocks rebuilds the same pattern.
    std::string references, euros;
    for (int i = 0; i < office::xlsxMaxCellCharacters; ++i)
        references += i % 2 ? "&#x00000041;" : "&amp;";
    // Three bytes per character: the text is at the limit in characters but well over it in bytes.
    for (int i = 0; i < office::xlsxMaxCellCharacters; ++i)
        euros += "\xE2\x82\xAC";
    // These cells have no r attribute, so their columns follow from their order: 1, 2 and 3. The 4
    // << 20 letters of the third cell alone bring the sheet to over 4 MB.
    rows += "<row r=\"" + std::to_string(kScannerRows + 1) + "\"><c t=\"inlineStr\"><is><t>" + references +
            "</t></is></c><c t=\"str\"><v><![CDATA[" + euros + "]]></v></c><c t=\"inlineStr\"><is><t>" + std::string(4 << 20, 'x') +
            "&lt;</t></is></c></row>";
    return xlsxtest::sheetXml(rows);
}

// The ASSERT macros need a void function and leave only this helper, so a caller's loop goes on to
// the next row after a mismatch. The tag in column D shows which sheet the row came from.
void expectScannerRow(office::XlsxSheet& s, int r, int tag)
{
    const QVector<rt::Variant> v = s.readRow(r, 1, 4);
    const QString n = QString::number(r);
    ASSERT_EQ(v.value(0), rt::Variant(QStringLiteral("K\u00FC&") + n + QStringLiteral("\u20AC"))) << r;
    ASSERT_EQ(v.value(1), rt::Variant(r + 0.25)) << r;
    ASSERT_EQ(v.value(2), rt::Variant(QStringLiteral("<") + n + QStringLiteral(">"))) << r;
    ASSERT_EQ(v.value(3), rt::Variant(double(tag))) << r;
}

TEST(XlsxSheetScanner, TokensAcrossBlocks)
{
    auto reader = XlsxReader::openData(scannerPackage(scannerLargeSheet(1)), QStringLiteral("t.xlsx"));
    auto s = reader->openSheet(reader->activeSheet());
    // Column 4 comes from the ordinary rows and row 6001 from the last one. The outer parentheses
    // keep the macro from splitting the braces at their commas.
    ASSERT_EQ(s->usedRange(), (office::XlsxRange{1, 1, kScannerRows + 1, 4}));
    for (int r = 1; r <= kScannerRows; ++r)
        expectScannerRow(*s, r, 1);
    // Receives the columns whose text was too long. Only the third cell goes past the limit; the
    // two exactly at it must come back whole.
    QList<int> refused;
    const QVector<rt::Variant> last = s->readRow(kScannerRows + 1, 1, 3, &refused);
    QString references;
    for (int i = 0; i < office::xlsxMaxCellCharacters; ++i)
        references += QLatin1Char(i % 2 ? 'A' : '&');
    EXPECT_EQ(last.value(0), rt::Variant(references));
    EXPECT_EQ(last.value(1), rt::Variant(QString(office::xlsxMaxCellCharacters, QChar(0x20AC))));
    EXPECT_EQ(refused, QList<int>({3}));
}

// Two large sheets of one package read in turn, each unpacked ahead, and one left half read.
TEST(XlsxSheetScanner, SheetsOfOnePackageReadInTurn)
{
    Book b;
    b.sheets = {{"One", scannerLargeSheet(1)}, {"Two", scannerLargeSheet(2)}};
    auto reader = XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"));
    // Both sheets are opened before either is read, so their streams have to advance
    // independently.
    auto one = reader->openSheet(0);
    auto two = reader->openSheet(1);
    // Steps of 7 make the sheets pass over unread rows between reads. The last step is 1 + 7 * 857
    // = 6000, so both end on the last ordinary row.
    for (int r = 1; r <= kScannerRows; r += 7) {
        expectScannerRow(*one, r, 1);
        expectScannerRow(*two, r, 2);
    }
    expectScannerRow(*one, 3, 1);  // from the top again, the other stream still open
    // Sheet two goes away with its row 6001 unread. Sheet one, now back near its top, must still
    // be able to read on to row 6000.
    two.reset();
    expectScannerRow(*one, kScannerRows, 1);
}

}  // namespace
