// The workbook reader over small packages built by hand: what libxlsxwriter does not write, damaged
// and foreign files, and the safety bounds of a package.
#include "XlsxTestPackage.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <QDate>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using office::XlsxRange;
using office::XlsxReader;
using xlsxtest::Book;

namespace {

// The number rt::Variant::date holds for a day, counted from 30 December 1899: ymd(2024, 1, 1) is
// 45292.
double ymd(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// Positions in rows are relative to the used range: rows[0][0] is its top left cell, which is A1
// only when the range starts there.
struct SheetContent {
    XlsxRange used;
    std::vector<QVector<rt::Variant>> rows;  // the used range, row by row
};

// Lets errors through, so that failureOf can wrap the whole way from opening the package to
// reading the last row. Without limits given, the defaults of XlsxLimits apply.
SheetContent readActive(const QByteArray& package, const office::XlsxLimits& limits = {})
{
    auto reader = XlsxReader::openData(package, QStringLiteral("test.xlsx"), limits);
    auto sheet = reader->openSheet(reader->activeSheet());
    SheetContent c;
    c.used = sheet->usedRange();
    // An empty range ends the loop before the first pass, so a sheet without values leaves rows
    // empty.
    for (int r = c.used.firstRow; !c.used.isEmpty() && r <= c.used.lastRow; ++r)
        c.rows.push_back(sheet->readRow(r, c.used.firstColumn, c.used.lastColumn));
    return c;
}

// For tests that need no rows: one of them has a range reaching to row 1048576, and reading it row
// by row would take over a million calls.
XlsxRange usedOf(const QByteArray& package)
{
    auto reader = XlsxReader::openData(package, QStringLiteral("test.xlsx"));
    return reader->openSheet(reader->activeSheet())->usedRange();
}

// The number and description of the error a call raises; 0 when it raises none.
std::pair<int, QString> failureOf(const std::function<void()>& call)
{
    // Only the runtime's own error is turned into a result. An exception of another type passes
    // through and fails the test that made the call.
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {0, QString()};
}

// The tests start from this book and then set what they need, such as styles, shared strings or
// the date system. Cells that refer to those depend on the test adding them.
Book oneSheet(const std::string& rows)
{
    Book b;
    b.sheets = {{"Sheet1", xlsxtest::sheetXml(rows)}};
    return b;
}

TEST(XlsxReader, SheetsInWorkbookOrderAndActiveTab)
{
    Book b;
    b.sheets = {{"First", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
                {"Second", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")},
                {"Third", xlsxtest::sheetXml("")}};
    // Counted from 0, so this is the sheet named Second.
    b.activeTab = 1;
    auto reader = XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"));
    ASSERT_EQ(reader->sheetCount(), 3);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("First"));
    EXPECT_EQ(reader->sheetName(1), QStringLiteral("Second"));
    EXPECT_EQ(reader->sheetName(2), QStringLiteral("Third"));
    EXPECT_EQ(reader->activeSheet(), 1);
    // Opens the package again through the helper and takes the active sheet; the value 2 shows
    // that its content, and not just its index, is that of the second sheet.
    const SheetContent c = readActive(xlsxtest::bookPackage(b));
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0][0], rt::Variant(2.0));

    // No view, or a view pointing past the sheets: the first tab.
    for (int tab : {-1, 7}) {
        b.activeTab = tab;
        EXPECT_EQ(XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"))->activeSheet(), 0) << tab;
    }
}

TEST(XlsxReader, UsedRangeIsTheBoundingBoxOfValues)
{
    // A range is written as first row, first column, last row, last column. In the case with two
    // rows, A2 and Z9 have a style but no value and do not count, which leaves D2 and B9: rows 2
    // to 9 and columns 2 to 4. The last case touches both limits of a sheet, column 16384 and row
    // 1048576.
    const struct {
        const char* rows;
        XlsxRange used;
    } cases[] = {
        {"", XlsxRange{}},
        {"<row r=\"1\"><c r=\"A1\" s=\"1\"/></row>", XlsxRange{}},                      // formatting alone
        {"<row r=\"3\"><c r=\"C3\"><v>1</v></c></row>", XlsxRange{3, 3, 3, 3}},
        {"<row r=\"2\"><c r=\"A2\" s=\"1\"/><c r=\"D2\"><v>1</v></c></row>"
         "<row r=\"9\"><c r=\"B9\" t=\"s\"><v>0</v></c><c r=\"Z9\" s=\"1\"><v></v></c></row>",
         XlsxRange{2, 2, 9, 4}},
        {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row>",
         XlsxRange{1, 1, 1048576, 16384}},
    };
    for (const auto& c : cases) {
        Book b = oneSheet(c.rows);
        // Cell B9 of one case refers to string 0; the other cases have no use for the table.
        b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>x</t></si>");
        EXPECT_EQ(usedOf(xlsxtest::bookPackage(b)), c.used) << c.rows;
    }
}

TEST(XlsxReader, CellValuesOfEveryKind)
{
    // Cells with a formula give the result saved beside it: H1 reads as 85 and F1 as a division
    // error, without anything being computed. J1 is a number that becomes a date only through its
    // style, whereas K1 says by its type that it is one.
    Book b = oneSheet(
        "<row r=\"1\">"
        "<c r=\"A1\"><v>42.5</v></c>"
        "<c r=\"B1\" t=\"s\"><v>0</v></c>"
        "<c r=\"C1\" t=\"b\"><v>1</v></c>"
        "<c r=\"D1\" t=\"b\"><v>0</v></c>"
        "<c r=\"E1\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"F1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"G1\" t=\"str\"><f>A1&amp;\"x\"</f><v>42.5x</v></c>"
        "<c r=\"H1\"><f>A1*2</f><v>85</v></c>"
        "<c r=\"I1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> inline </t></is></c>"
        "<c r=\"J1\" s=\"1\"><v>45292.5</v></c>"
        "<c r=\"K1\" t=\"d\"><v>2024-03-05T12:00:00</v></c>"
        "<c r=\"L1\" t=\"s\"><v>1</v></c>"
        "<c r=\"M1\" t=\"str\"><v>a_x000D_b</v></c>"
        "<c r=\"N1\"><f>B1</f></c>"            // a formula without a saved result: blank
        "<c r=\"O1\" t=\"n\"><v>-1.5E3</v></c>"
        "</row>");
    // String 1 is in two runs, which are joined to "Rich text". The phonetic text "ruby" belongs
    // to neither and is left out.
    b.sharedStrings = xlsxtest::sharedStringsXml(
        "<si><t>shared</t></si>"
        "<si><r><rPr><b/></rPr><t>Rich </t></r><r><t>text</t></r><rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></si>");
    // Style 1 points to format 22, a built-in date and time format that needs no code in the first
    // list.
    b.styles = xlsxtest::stylesXml({}, {0, 22});
    const SheetContent c = readActive(xlsxtest::bookPackage(b));
    // Column 14 is blank but lies between values, so it stays in the row; O1 is the last cell with
    // a value.
    ASSERT_EQ(c.used, (XlsxRange{1, 1, 1, 15}));
    const QVector<rt::Variant> expected = {
        rt::Variant(42.5),
        rt::Variant(QStringLiteral("shared")),
        rt::Variant(true),
        rt::Variant(false),
        rt::Variant::error(2042),
        rt::Variant::error(2007),
        rt::Variant(QStringLiteral("42.5x")),
        rt::Variant(85.0),
        rt::Variant(QStringLiteral(" inline ")),
        rt::Variant::date(ymd(2024, 1, 1) + 0.5),
        rt::Variant::date(ymd(2024, 3, 5) + 0.5),
        rt::Variant(QStringLiteral("Rich text")),
        rt::Variant(QStringLiteral("a\rb")),
        rt::Variant(),
        rt::Variant(-1500.0),
    };
    // Both sizes are fatal checks because the loop below indexes the row without a test of its
    // own.
    ASSERT_EQ(c.rows.size(), 1u);
    ASSERT_EQ(c.rows[0].size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(c.rows[0][i], expected[i]) << "column " << i + 1;
}

TEST(XlsxReader, Date1904System)
{
    // The same serial 43830 stands in B1 with a date style and in D1 without one: only the styled
    // one is moved to the 1904 system, the other stays a plain number.
    Book b = oneSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>43830</v></c>"
                      "<c r=\"C1\" s=\"2\"><v>0.75</v></c><c r=\"D1\"><v>43830</v></c></row>");
    b.date1904 = true;
    // Style 1 leads to the workbook's own format 164 and style 2 to the built-in time format 21.
    b.styles = xlsxtest::stylesXml({{164, "d/m/yy"}}, {0, 164, 21});
    auto reader = XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"));
    EXPECT_TRUE(reader->date1904());
    const SheetContent c = readActive(xlsxtest::bookPackage(b));
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0][0], rt::Variant::date(0));  // the serial 0 reads as a time of day, 00:00
    // 43830 plus the 1462 days between the two systems makes 45292, which is 1 January 2024.
    EXPECT_EQ(c.rows[0][1], rt::Variant::date(ymd(2024, 1, 1)));
    EXPECT_EQ(c.rows[0][2], rt::Variant::date(0.75));
    EXPECT_EQ(c.rows[0][3], rt::Variant(43830.0));
}

TEST(XlsxReader, CellsAndRowsWithoutReferences)
{
    // Rows and cells without r follow the one before them; a blank cell keeps its place.
    const SheetContent c = readActive(xlsxtest::bookPackage(oneSheet(
        "<row><c><v>1</v></c><c/><c><v>3</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><v>4</v></c><c><v>5</v></c></row>"
        "<row><c><v>6</v></c></row>")));
    // Row 1 fills columns A to C. After B4 the next cell is C4, and the row without a number after
    // row 4 is row 5. Hence rows 1 to 5 and columns 1 to 3.
    ASSERT_EQ(c.used, (XlsxRange{1, 1, 5, 3}));
    // Rows 2 and 3 do not occur in the sheet and still come back, as three blanks each.
    const std::vector<QVector<rt::Variant>> expected = {
        {rt::Variant(1.0), rt::Variant(), rt::Variant(3.0)},
        {rt::Variant(), rt::Variant(), rt::Variant()},
        {rt::Variant(), rt::Variant(), rt::Variant()},
        {rt::Variant(), rt::Variant(4.0), rt::Variant(5.0)},
        {rt::Variant(6.0), rt::Variant(), rt::Variant()},
    };
    EXPECT_EQ(c.rows, expected);
}

TEST(XlsxReader, StrictNamespacesAndPrefixedElements)
{
    Book b;
    // The sheet below is in the namespace of the strict form of the format, so the rest of the
    // package is asked for in that form too.
    b.strict = true;
    // Strict packages, and a sheet written with a namespace prefix on every element.
    b.sheets = {{"S", "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\">"
                      "<x:dimension ref=\"A1:Z99\"/><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
                      "<x:c r=\"B1\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>"}};
    b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>strict</t></si>", true);
    const SheetContent c = readActive(xlsxtest::bookPackage(b));
    // Fatal, because the next check takes the first row without asking whether there is one. The
    // dimension in the sheet claims A1:Z99, yet only A1 and B1 hold values.
    ASSERT_EQ(c.used, (XlsxRange{1, 1, 1, 2}));  // the dimension element is not trusted
    EXPECT_EQ(c.rows[0], (QVector<rt::Variant>{rt::Variant(QStringLiteral("strict")), rt::Variant(7.0)}));
}

// The order of the calls is the test, since all go to one sheet object: ahead to row 5, back to
// row 2, the same row once more, then a row between two others that has no cells, and last a row
// past the end.
TEST(XlsxReader, RowsReadForwardAndAgainFromTheTop)
{
    auto reader = XlsxReader::openData(
        xlsxtest::bookPackage(oneSheet("<row r=\"2\"><c r=\"B2\"><v>2</v></c></row><row r=\"5\"><c r=\"C5\"><v>5</v></c></row>")),
        QStringLiteral("t.xlsx"));
    auto sheet = reader->openSheet(0);
    EXPECT_EQ(sheet->readRow(5, 3, 3), (QVector<rt::Variant>{rt::Variant(5.0)}));
    // The columns asked for set the size of the result, not the cells present: A2 comes back as a
    // blank in front of B2.
    EXPECT_EQ(sheet->readRow(2, 1, 2), (QVector<rt::Variant>{rt::Variant(), rt::Variant(2.0)}));
    EXPECT_EQ(sheet->readRow(2, 2, 2), (QVector<rt::Variant>{rt::Variant(2.0)}));  // the same row again
    // The parentheses matter: QVector<rt::Variant>(3) is three blank values, while braces would
    // make a list with the single value 3.
    EXPECT_EQ(sheet->readRow(3, 1, 3), (QVector<rt::Variant>(3)));
    EXPECT_EQ(sheet->readRow(9, 1, 1), (QVector<rt::Variant>(1)));
}

TEST(XlsxReader, SheetsThatAreNoWorksheets)
{
    Book b = oneSheet("");
    b.activeTab = 0;
    // A chart sheet in front of the worksheet, active.
    auto parts = xlsxtest::bookParts(b);
    // Edits the finished parts as text. The lengths 8 and 16 are those of "<sheets>" and
    // "</Relationships>", and each replacement writes the tag again beside the new entry. The id
    // rIdC has to be the same in both parts, as it ties the sheet's entry to its relationship.
    for (auto& [name, data] : parts) {
        if (name == "xl/workbook.xml")
            data.replace(data.find("<sheets>"), 8, "<sheets><sheet name=\"Chart1\" sheetId=\"9\" r:id=\"rIdC\"/>");
        if (name == "xl/_rels/workbook.xml.rels")
            data.replace(data.find("</Relationships>"), 16,
                         "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
                         "Target=\"chartsheets/sheet1.xml\"/></Relationships>");
    }
    auto reader = XlsxReader::openData(xlsxtest::zipParts(parts), QStringLiteral("t.xlsx"));
    // The chart sheet counts and has its name, so positions match the tabs of the workbook.
    // Standing first, it moves the worksheet to index 1.
    ASSERT_EQ(reader->sheetCount(), 2);
    EXPECT_EQ(reader->sheetName(0), QStringLiteral("Chart1"));
    EXPECT_FALSE(reader->isWorksheet(0));
    EXPECT_TRUE(reader->isWorksheet(1));
    // Callers are expected to ask isWorksheet first; opening a sheet of another kind raises the
    // same error as an unreadable file.
    EXPECT_EQ(failureOf([&] { reader->openSheet(0); }).first, office::errXlsxUnreadable);
}

TEST(XlsxReader, RelationshipTargetsStayInsideThePackage)
{
    // External targets and targets climbing out of the package are never followed: the sheet is
    // then no worksheet to read, and the shared strings are simply missing.
    for (const char* target : {"../../../etc/passwd", "file:///etc/passwd", "http://example.invalid/sheet.xml",
                               "\\\\server\\share\\sheet.xml"}) {
        Book b = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        auto parts = xlsxtest::bookParts(b);
        for (auto& [name, data] : parts)
            if (name == "xl/_rels/workbook.xml.rels") {
                // Has to be written just as bookParts writes it. If the text is not found, replace
                // gets a position past the end and throws, so the test cannot pass without having
                // changed the target.
                const std::string from = "worksheets/sheet1.xml";
                data.replace(data.find(from), from.size(), target);
            }
        // Opening succeeds even so. The refused target shows only in isWorksheet, and the rest of
        // the workbook stays available.
        auto reader = XlsxReader::openData(xlsxtest::zipParts(parts), QStringLiteral("t.xlsx"));
        EXPECT_FALSE(reader->isWorksheet(0)) << target;
    }
    Book b = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // Adds an external relationship next to the sheet's ordinary one. Its presence alone must not
    // keep the sheet from being read.
    b.extraWorkbookRels = "<Relationship Id=\"rIdX\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                          "Target=\"worksheets/sheet1.xml\" TargetMode=\"External\"/>";
    auto reader = XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"));
    EXPECT_TRUE(reader->isWorksheet(0));
}

TEST(XlsxReader, ForeignAndDamagedFilesAreRefused)
{
    // The length is given because the bytes are binary data and not a text ended by a NUL.
    QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += QByteArray(512, '\0');
    QByteArray encrypted = compound;
    // A stream name as UTF-16 text, two bytes to a letter, so its 14 letters take 28 bytes.
    // Without the length the array would end at the first zero byte, after the E. This name is all
    // that sets the encrypted case apart from the one for .xls.
    encrypted += QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
    Book ok = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // Works on a copy of the sound book, so the cases do not affect each other, and only the
    // sheet's text can be the cause of the failure.
    auto withSheet = [&](const std::string& sheet) {
        Book b = ok;
        b.sheets[0].second = sheet;
        return xlsxtest::bookPackage(b);
    };
    // The cell refers to string 0, so the table has to be consulted. Without such a cell, damage
    // in the strings could go unnoticed, as strings no sheet uses are not read.
    auto withStrings = [&](const std::string& sst) {
        Book b = oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        b.sharedStrings = sst;
        return xlsxtest::bookPackage(b);
    };
    // Some files are refused on opening, others only when the rows are read. The cases do not tell
    // the two apart; what counts is a message that names the cause.
    const struct {
        const char* what;
        QByteArray data;
        const char* says;
    } cases[] = {
        {"xls", compound, ".xls"},
        {"encrypted", encrypted, "encrypted"},
        {"ods", xlsxtest::zipParts({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<x/>"}}, true),
         ".ods"},
        {"xlsb", xlsxtest::binaryBookPackage(), "binary workbook (.xlsb)"},
        {"text", QByteArray("Name,Town\r\nA,B\r\n"), "not an .xlsx"},
        {"empty", QByteArray(), "not an .xlsx"},
        {"zip without workbook", xlsxtest::zipParts({{"a.txt", "hello"}}), "not an .xlsx"},
        {"cut zip", xlsxtest::bookPackage(ok).left(100), "damaged"},
        {"broken sheet", withSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "damaged"},
        {"doctype in sheet",
         withSheet("<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>&a;</v></c>"
                   "</row></sheetData></worksheet>"),
         "document type"},
        {"doctype in strings", withStrings("<!DOCTYPE sst [<!ENTITY a \"aaaa\">]><sst><si><t>&a;</t></si></sst>"), "document type"},
        {"missing shared string", withStrings(""), "shared string"},
        {"rows out of order", withSheet(xlsxtest::sheetXml("<row r=\"2\"><c><v>1</v></c></row><row r=\"1\"><c><v>1</v></c></row>")),
         "comes after"},
        {"row past the sheet", withSheet(xlsxtest::sheetXml("<row r=\"1048577\"><c><v>1</v></c></row>")), "outside the sheet"},
        {"column past the sheet", withSheet(xlsxtest::sheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")), "invalid"},
        {"no number", withSheet(xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>")), "no number"},
        {"no Boolean", withSheet(xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>2</v></c></row>")), "no Boolean"},
    };
    for (const auto& c : cases) {
        // Opens and reads in one call, so a failure at either stage ends up here. A file that was
        // accepted gives number 0 and an empty text, and both checks fail.
        const auto [number, text] = failureOf([&] { readActive(c.data); });
        // The number is the same for every kind of refusal, so only the text tells whether the
        // file was refused for the right reason.
        EXPECT_EQ(number, office::errXlsxUnreadable) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << c.what << ": " << text.toStdString();
    }
}

TEST(XlsxReader, MissingFile)
{
    QTemporaryDir dir;
    EXPECT_EQ(failureOf([&] { XlsxReader::openFile(dir.filePath(QStringLiteral("none.xlsx"))); }).first, rt::errFileNotFound);
    // A folder exists but is no file to open, and it gives the same error as a missing one.
    EXPECT_EQ(failureOf([&] { XlsxReader::openFile(dir.path()); }).first, rt::errFileNotFound);
}

TEST(XlsxReader, PartsAndPackageAreCappedWhenUnpacked)
{
    // A sheet of 4 MB of blanks compresses to a few kilobytes.
    std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // The blanks follow the row, where white space is allowed, so the sheet stays valid and its
    // used range is still A1.
    rows += std::string(4 << 20, ' ');
    Book b = oneSheet(rows);
    const QByteArray package = xlsxtest::bookPackage(b);
    // The package must stay far below the caps set later, so that a refusal can come only from the
    // unpacked size and not from the size of the file.
    ASSERT_LT(package.size(), 64 << 10);
    // With the default limits the same package is read, which shows that the failures below come
    // from the lowered caps.
    EXPECT_EQ(readActive(package).used, (XlsxRange{1, 1, 1, 1}));

    office::XlsxLimits sheetCap;
    // 1 MB against a sheet of a little over 4 MB. The other limits keep their defaults, so this
    // one has to stop the reading.
    sheetCap.maxStreamedPartBytes = 1 << 20;
    auto failure = failureOf([&] { readActive(package, sheetCap); });
    EXPECT_EQ(failure.first, office::errXlsxUnreadable);
    EXPECT_TRUE(failure.second.contains(QLatin1String("too large"))) << failure.second.toStdString();

    office::XlsxLimits packageCap;
    // Here the cap for a single streamed part is back at its default, and the 2 MB allowed for the
    // whole package are exceeded by the sheet alone.
    packageCap.maxPackageBytes = 2 << 20;
    failure = failureOf([&] { readActive(package, packageCap); });
    EXPECT_EQ(failure.first, office::errXlsxUnreadable);
    EXPECT_TRUE(failure.second.contains(QLatin1String("too large"))) << failure.second.toStdString();

    // The sheet is tiny this time, which leaves the strings as the only large part. They fall
    // under a limit of their own, maxLoadedPartBytes, and not under the one for streamed parts.
    Book strings = oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    // The single string the sheet needs comes before the blanks, and the part is refused for its
    // size all the same.
    strings.sharedStrings = xlsxtest::sharedStringsXml("<si><t>x</t></si>" + std::string(2 << 20, ' '));
    office::XlsxLimits loadedCap;
    loadedCap.maxLoadedPartBytes = 1 << 20;
    failure = failureOf([&] { readActive(xlsxtest::bookPackage(strings), loadedCap); });
    EXPECT_EQ(failure.first, office::errXlsxUnreadable);
    EXPECT_TRUE(failure.second.contains(QLatin1String("too large"))) << failure.second.toStdString();
}

TEST(XlsxReader, ReadsFromAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xlsxtest::bookPackage(oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")));
    // Closed before the reader opens the path, so that everything written has reached the file.
    f.close();
    auto reader = XlsxReader::openFile(path);
    auto sheet = reader->openSheet(reader->activeSheet());
    EXPECT_EQ(sheet->usedRange(), (XlsxRange{1, 1, 1, 1}));
    EXPECT_EQ(sheet->readRow(1, 1, 1), (QVector<rt::Variant>{rt::Variant(1.0)}));

    // An encrypted workbook on disk: the stream names lie deep in the compound file.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The 70,000 zero bytes put the name past the first 64 KB, so a search that looked only at the
    // start of the file would miss it and fail to call the file encrypted.
    encrypted += QByteArray(70000, '\0');
    // Another stream name than in the test on data in memory, again in UTF-16: 16 letters in 32
    // bytes.
    encrypted += QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    const QString locked = dir.filePath(QStringLiteral("locked.xlsx"));
    QFile g(locked);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(encrypted);
    g.close();
    const auto failure = failureOf([&] { XlsxReader::openFile(locked); });
    EXPECT_EQ(failure.first, office::errXlsxUnreadable);
    EXPECT_TRUE(failure.second.contains(QLatin1String("encrypted"))) << failure.second.toStdString();
}

}  // namespace

namespace {

TEST(XlsxReader, FormsOtherProgramsWriteAreRead)
{
    // Empty values and empty attributes, as other spreadsheet programs write them.
    Book b = oneSheet("<row r=\"\"><c r=\"\" t=\"s\"><v/></c><c r=\"\" t=\"s\" s=\"\"><v>1</v></c><c t=\"b\"><v></v></c>"
                      "<c t=\"e\"><v/></c><c s=\"\"><v>5</v></c></row>"
                      "<row><c r=\"A2\" t=\"s\"><v>0</v></c></row>");
    // The cell that follows the first one asks for string 1, which is put together from its two
    // runs.
    b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>first</t></si><si><r><t>sec</t></r><r><t>ond</t></r></si>");
    const SheetContent c = readActive(xlsxtest::bookPackage(b));
    // An empty r counts as none, so the five cells of the first row take columns 1 to 5. A1 is
    // blank, and column 1 is in the range only because of A2.
    EXPECT_EQ(c.used, (XlsxRange{1, 1, 2, 5}));
    ASSERT_EQ(c.rows.size(), 2u);
    // An empty value gives a blank for strings, Booleans and errors alike, where a wrong value
    // would be refused. An empty s is read as no style, so the last cell is the plain number 5.
    EXPECT_EQ(c.rows[0], (QVector<rt::Variant>{rt::Variant(), rt::Variant(QStringLiteral("second")), rt::Variant(), rt::Variant(),
                                               rt::Variant(5.0)}));
    EXPECT_EQ(c.rows[1][0], rt::Variant(QStringLiteral("first")));

    // Part names and relationship targets written with backslashes.
    xlsxtest::Parts parts = xlsxtest::bookParts(oneSheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"));
    for (auto& [name, data] : parts) {
        std::replace(name.begin(), name.end(), '/', '\\');
        // The line above has already changed the name, so it is compared in its form with
        // backslashes.
        if (name == "xl\\_rels\\workbook.xml.rels") {
            const std::string target = "Target=\"worksheets/sheet1.xml\"";
            // Only the sheet's target is rewritten. The archive's names and this target now use
            // the same separator, and the sheet has to be found through them.
            data.replace(data.find(target), target.size(), "Target=\"worksheets\\sheet1.xml\"");
        }
    }
    const SheetContent s = readActive(xlsxtest::zipParts(parts));
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0][0], rt::Variant(7.0));
}

TEST(XlsxReader, OnlyTheSharedStringsTheSheetUsesAreReadAndAPartThatPacksTooWellIsRefused)
{
    // The strings after the last one a sheet uses are not read: a part damaged there does not matter.
    Book b = oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>");
    // The fourth string is opened and not closed. The highest index in the sheet is 2, so reading
    // stops after "two" and does not come to it. The cells ask for string 2 before string 0, so
    // the order of use is not that of the table.
    b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>zero</t></si><si><t>one</t></si><si><t>two</t></si><si><t>");
    EXPECT_EQ(readActive(xlsxtest::bookPackage(b)).rows,
              (std::vector<QVector<rt::Variant>>{{rt::Variant(QStringLiteral("two")), rt::Variant(QStringLiteral("zero"))}}));

    // A part that unpacks to far more than it packs (beyond the grace size) is refused when the
    // package opens, whichever part it is.
    Book big = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // No cell needs this part, and no relationship for it is added here. It is refused even so,
    // because the test covers the parts of the package and not just those that are read.
    big.extraParts = {{"xl/media/blank.xml", std::string(2 << 20, ' ')}};
    office::XlsxLimits limits;
    // Lowered to 1 MB so that the part of 2 MB exceeds it. Up to that size, how well a part packs
    // does not matter.
    limits.inflateRatioGraceBytes = 1 << 20;
    const auto failure = failureOf([&] { readActive(xlsxtest::bookPackage(big), limits); });
    EXPECT_EQ(failure.first, office::errXlsxUnreadable);
    // The message must name the part as well as the limit, so that the user can tell which one is
    // meant.
    EXPECT_TRUE(failure.second.contains(QLatin1String("xl/media/blank.xml")) && failure.second.contains(QLatin1String("100 times")))
        << failure.second.toStdString();
    // Zero turns the test of the ratio off. The grace size stays at 1 MB, so it is this setting
    // alone that lets the same package open.
    limits.maxInflateRatio = 0;
    EXPECT_EQ(readActive(xlsxtest::bookPackage(big), limits).used, (XlsxRange{1, 1, 1, 1}));
}

}  // namespace
