// The document layer over small hand-made packages: text of body, headers and footers, fields in
// both stored forms, tables, merge settings, the three kinds of merge and the three saves.
#include "DocxFixture.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFieldCode.h"
#include "platform/office/DocxTable.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace doclayer_test;
using office::DocxDataSource;
using office::DocxDocument;

namespace {

// The text of a document shows a merge field that is not yet filled as its name between these two
// characters, so the expected strings below are built with them. Each is one UTF-16 unit, which
// the marker test relies on when it cuts one character off either end.
const QString kL = QString(QChar(0x00AB));
const QString kR = QString(QChar(0x00BB));

// Builds the package in memory and opens it from the bytes, so no file is needed; the name only
// labels the document and may hold a path.
std::unique_ptr<DocxDocument> openSpec(const DocxSpec& spec, const QString& name = QStringLiteral("t.docx"))
{
    return DocxDocument::openData(zipParts(docxParts(spec)), name);
}

// Three records that each bring an edge case: a company with characters that XML must escape, a
// two-word name for the case switches, and an empty company. The function turns column titles into
// field names: "Phone #" becomes "Phone M_" and then "Phone_M_", "First Name" becomes
// "First_Name". The templates below must use these converted names.
std::shared_ptr<DocxDataSource> customers()
{
    return std::make_shared<DocxDataSource>(DocxDataSource::parseListText(
        QStringLiteral("\"First Name\",\"Company\",\"Phone #\"\r\n\"ann\",\"Acme & Co <UK>\",\"1\"\r\n\"bob smith\",\"Beta\",\"2\"\r\n"
                       "\"carl\",\"\",\"3\"\r\n"),
        [](const QString& c) { return QString(c).replace(QLatin1Char('#'), QLatin1String("M_")).replace(QLatin1Char(' '), QLatin1Char('_')); }));
}

// A file that cannot be opened reads as an empty string, so a save that wrote nothing shows up as
// a failed comparison in the caller.
QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A complex field whose instruction is split over three runs of different formats.
const std::string kSplitField =
    "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
    "<w:r><w:rPr><w:i/></w:rPr><w:instrText xml:space=\"preserve\"> MERGE</w:instrText></w:r>"
    "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:instrText xml:space=\"preserve\">FIELD \"First</w:instrText></w:r>"
    "<w:r><w:instrText xml:space=\"preserve\">_Name\" \\* Caps </w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
    "<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:t>&#171;First_Name&#187;</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

}  // namespace

// The table pins down how an instruction is read and how its switches act on a value. The type
// comes back in capitals however it was written, quotes around the name are dropped, \" inside it
// becomes a plain quote, and a missing closing quote lets the name run to the end. An empty value
// gives an empty result, without the \b and \f texts around it.
TEST(DocxFieldCode, ParsesNamesAndSwitches)
{
    // Each row holds an instruction, the type and name expected from it, a value as text, and that
    // value after shaping. Slashed dates are read day first, so 07/05/2019 is 7 May. A number
    // picture with three parts separated by semicolons uses them for positive, negative and zero:
    // -12 takes the second and gives (12.00), 0 takes the third and gives nil. Halves round up in
    // size, so 2.5 under the picture 0 gives 3.
    struct Case {
        const char* instr;
        const char* type;
        const char* name;
        const char* value;
        const char* shaped;
    } cases[] = {
        {" MERGEFIELD Company ", "MERGEFIELD", "Company", "acme", "acme"},
        {" MERGEFIELD \"First Name\" \\* Upper ", "MERGEFIELD", "First Name", "ann lee", "ANN LEE"},
        {"MERGEFIELD Town \\* Lower", "MERGEFIELD", "Town", "LEEDS", "leeds"},
        {" MERGEFIELD x \\* Caps", "MERGEFIELD", "x", "ann lee", "Ann Lee"},
        {" MERGEFIELD x \\* FirstCap", "MERGEFIELD", "x", "ann lee", "Ann lee"},
        {" MERGEFIELD x \\b \"Dear \" \\f \",\" ", "MERGEFIELD", "x", "Ann", "Dear Ann,"},
        {" MERGEFIELD x \\b \"Dear \" \\f \",\" ", "MERGEFIELD", "x", "", ""},
        {" mergefield \"a \\\"q\\\" b\" \\* MERGEFORMAT", "MERGEFIELD", "a \"q\" b", "v", "v"},
        {" NEXT ", "NEXT", "", "", ""},
        {"", "", "", "", ""},
        {" MERGEFIELD \"unterminated", "MERGEFIELD", "unterminated", "v", "v"},
        // Date and number pictures shape a value that reads as a date or a number, before the case
        // and the texts around it; anything else goes through as it is.
        {" MERGEFIELD Sale_Date \\@ \"d MMMM yyyy\" ", "MERGEFIELD", "Sale_Date", "07/05/2019", "7 May 2019"},
        {" MERGEFIELD d \\@ \"dddd, dd-MMM-yy\" \\* Upper", "MERGEFIELD", "d", "07/05/2019", "TUESDAY, 07-MAY-19"},
        {" MERGEFIELD d \\@ \"d/M/yyyy\" ", "MERGEFIELD", "d", "soon", "soon"},
        {" MERGEFIELD Amount \\# \"#,##0.00\" ", "MERGEFIELD", "Amount", "119895.926", "119,895.93"},
        {" MERGEFIELD Amount \\# \"#,##0.00\" \\b \"Total: \" ", "MERGEFIELD", "Amount", "1,234.5", "Total: 1,234.50"},
        {" MERGEFIELD Amount \\# \"'GBP' 0.00;(0.00);'nil'\" ", "MERGEFIELD", "Amount", "-12", "(12.00)"},
        {" MERGEFIELD Amount \\# \"'GBP' 0.00;(0.00);'nil'\" ", "MERGEFIELD", "Amount", "0", "nil"},
        {" MERGEFIELD Amount \\# \"'GBP' 0.00;(0.00);'nil'\" ", "MERGEFIELD", "Amount", "3.456", "GBP 3.46"},
        {" MERGEFIELD Qty \\# 0 ", "MERGEFIELD", "Qty", "2.5", "3"},
        {" MERGEFIELD Qty \\# \"-0.#\" ", "MERGEFIELD", "Qty", "-2.5", "-2.5"},
        {" MERGEFIELD Qty \\# \"0.##\" ", "MERGEFIELD", "Qty", "-2", "-2"},
        {" MERGEFIELD Qty \\# \"#,##0\" ", "MERGEFIELD", "Qty", "many", "many"},
    };
    for (const Case& c : cases) {
        const auto code = office::DocxFieldCode::parse(QString::fromUtf8(c.instr));
        EXPECT_EQ(code.type, QString::fromUtf8(c.type)) << c.instr;
        EXPECT_EQ(code.argument, QString::fromUtf8(c.name)) << c.instr;
        // The value goes in as text here, so a date or number has to be recognised before its
        // picture applies; the next test passes typed values instead.
        EXPECT_EQ(code.shape(QString::fromUtf8(c.value)), QString::fromUtf8(c.shaped)) << c.instr;
    }
}

TEST(DocxFieldCode, TypedValuesAndMarkersKeepTheSwitches)
{
    // A typed value needs no reading: dates and numbers go straight into their pictures.
    const auto date = office::DocxFieldCode::parse(QStringLiteral(" MERGEFIELD d \\@ \"d MMM yyyy\" \\f \" (sent)\" "));
    // Dates are serial day numbers: 43466 is 1 January 2019, and 126 days later 43592 is 7 May.
    // The \f text follows the formatted date.
    EXPECT_EQ(date.shape(rt::Variant::date(43592)), QStringLiteral("7 May 2019 (sent)"));
    // Null acts like an empty text: neither a date nor the \f text appears.
    EXPECT_EQ(date.shape(rt::Variant::null()), QString());
    const auto amount = office::DocxFieldCode::parse(QStringLiteral(" MERGEFIELD a \\# \"#,##0.00\" "));
    EXPECT_EQ(amount.shape(rt::Variant(119895.93)), QStringLiteral("119,895.93"));
    // A typed text that is no number passes by the number picture unchanged instead of raising an
    // error.
    EXPECT_EQ(amount.shape(rt::Variant(QStringLiteral("n/a"))), QStringLiteral("n/a"));

    // The marker of a field carries its switches and reads back as the same field.
    const auto region = office::DocxFieldCode::parse(QStringLiteral(" MERGEFIELD Region \\b \", \" \\* Upper "));
    // The marker leaves out the word MERGEFIELD and the outer spaces but keeps the switches in
    // their written order.
    EXPECT_EQ(region.marker(), kL + QStringLiteral("Region \\b \", \" \\* Upper") + kR);
    EXPECT_EQ(office::DocxFieldCode::parse(QStringLiteral(" MERGEFIELD Town ")).marker(), kL + QStringLiteral("Town") + kR);
    // Between them these instructions cover what is easily lost on the way through a marker: a
    // quoted text with a comma and a space, a name with a space, escaped quotes inside a switch
    // text, and both kinds of picture in one field.
    for (const char* instr : {" MERGEFIELD Region \\b \", \" \\* Upper ", " MERGEFIELD \"First Name\" \\f \"\\\"!\\\"\" ",
                              " MERGEFIELD d \\@ \"d MMM yyyy\" \\# \"0.0\" "}) {
        const auto code = office::DocxFieldCode::parse(QString::fromUtf8(instr));
        const QString marker = code.marker();
        // parseMarker expects the inside of the marker, so the opening and closing characters are
        // cut off first.
        const auto back = office::DocxFieldCode::parseMarker(marker.mid(1, marker.size() - 2));
        // The parts are compared one by one rather than as instruction text, because the marker
        // may be spelled differently and still mean the same field.
        EXPECT_EQ(back.argument, code.argument) << instr;
        EXPECT_EQ(back.before, code.before) << instr;
        EXPECT_EQ(back.after, code.after) << instr;
        EXPECT_EQ(back.textCase, code.textCase) << instr;
        EXPECT_EQ(back.datePicture, code.datePicture) << instr;
        EXPECT_EQ(back.numberPicture, code.numberPicture) << instr;
    }
}

TEST(DocxDocument, BodyHeadersAndFootersShowMergeFieldsByName)
{
    DocxSpec spec;
    spec.body = para("Hello") + "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" + kSplitField +
                "<w:r><w:t>,</w:t></w:r></w:p>" + "<w:p>" + simpleField(" MERGEFIELD Company ", "&#171;Company&#187;") + "</w:p>";
    // The stored result is a bare x, so the header can only show the field name if the text is
    // taken from the instruction and not from the result.
    spec.header = "<w:p>" + simpleField(" MERGEFIELD \"Phone_M_\" ", "x") + "</w:p>";
    spec.footer = "<w:p><w:r><w:t>Page</w:t><w:tab/><w:t>end</w:t></w:r></w:p>";
    const auto doc = openSpec(spec, QStringLiteral("/x/Offer Spring.docx"));
    EXPECT_EQ(doc->name(), QStringLiteral("Offer Spring.docx"));
    // Every paragraph ends in a carriage return, the last one too. The field split over several
    // runs appears as one name, with the text before and after it in place.
    EXPECT_EQ(doc->text(), QStringLiteral("Hello\rDear ") + kL + "First_Name" + kR + ",\r" + kL + "Company" + kR + "\r");
    EXPECT_EQ(doc->headerTexts(), QStringList{kL + "Phone_M_" + kR + "\r"});
    EXPECT_EQ(doc->footerTexts(), QStringList{QStringLiteral("Page\tend\r")});
    // The split field counts once, the simple field in the body once, and the header's field is
    // included as well.
    EXPECT_EQ(doc->fieldCodes().size(), 3);
    // The spec sets no merge type, and having merge fields does not by itself make a document a
    // merge document.
    EXPECT_EQ(doc->mainDocumentType(), DocxDocument::NotAMergeDocument);
}

TEST(DocxDocument, LettersFillEachRecordInItsOwnSectionWithHeaders)
{
    DocxSpec spec;
    spec.mergeType = "formLetters";
    spec.body = "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" + kSplitField + "<w:r><w:t>,</w:t></w:r></w:p>" +
                "<w:p>" + simpleField(" MERGEFIELD Company \\b \"of \" ", "c") + "</w:p>";
    // The header has a merge field of its own, so one shared header would give all letters the
    // same number; each letter needs its own copy.
    spec.header = "<w:p>" + simpleField(" MERGEFIELD Phone_M_ \\b \"Tel \" ", "x") + "</w:p>";
    const auto doc = openSpec(spec);
    EXPECT_EQ(doc->mainDocumentType(), DocxDocument::FormLetters);
    doc->setDataSource(customers());
    const auto merged = doc->execute();
    // The result no longer counts as a merge document, although its template did.
    EXPECT_EQ(merged->mainDocumentType(), DocxDocument::NotAMergeDocument);
    // An empty paragraph separates one letter from the next, with none after the last. The final
    // empty paragraph here is the third record's own company line: its value is empty, so the "of
    // " before it goes too. The Caps switch turns "bob smith" into "Bob Smith".
    EXPECT_EQ(merged->text(), QStringLiteral("Dear Ann,\rof Acme & Co <UK>\r\rDear Bob Smith,\rof Beta\r\rDear Carl,\r\r"));
    EXPECT_EQ(merged->headerTexts().size(), 4);  // the template's own and one per letter
    QStringList headers = merged->headerTexts();
    // The template's own header comes first in the list and is dropped, so that only the headers
    // made for the records are compared, in record order.
    headers.removeFirst();
    EXPECT_EQ(headers, (QStringList{"Tel 1\r", "Tel 2\r", "Tel 3\r"}));
    // The body must hold no fields after the merge. The one code allowed to remain is that of the
    // template's header, which is still in the package.
    EXPECT_TRUE(merged->fieldCodes().isEmpty() || merged->fieldCodes() == QStringList{" MERGEFIELD Phone_M_ \\b \"Tel \" "});

    // The split field's value keeps the format of the field's first result run.
    QTemporaryDir dir;
    merged->saveAsDocx(dir.filePath("m.docx"));
    // Reopening the saved file shows that the written package can be read by this layer and loses
    // no text.
    const auto again = DocxDocument::open(dir.filePath("m.docx"));
    EXPECT_EQ(again->text(), merged->text());
    QProcess unzip;
    // With -p the part goes to standard output, so the check sees the XML as stored and not as
    // this layer would read it back.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), dir.filePath("m.docx"), QStringLiteral("word/document.xml")});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    // The value is bold and red like the field's result run. The italic and underlined runs that
    // held the instruction leave no trace.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:t xml:space=\"preserve\">Ann</w:t></w:r>"))) << qPrintable(xml);
    // One next-page section type for each of the three letters.
    EXPECT_EQ(xml.count(QStringLiteral("w:type w:val=\"nextPage\"")), 3);
}

TEST(DocxDocument, MergedOutputReadsBackInASecondReader)
{
    DocxSpec spec;
    spec.mergeType = "formLetters";
    spec.body = "<w:p>" + simpleField(" MERGEFIELD First_Name ", "x") + "</w:p>";
    const auto doc = openSpec(spec);
    doc->setDataSource(customers());
    QTemporaryDir dir;
    doc->execute()->saveAsDocx(dir.filePath("out.docx"));
    // Python's own zip and XML modules, independent of this layer.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,zipfile,xml.etree.ElementTree as E\n"
                             "W='{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
                             "r=E.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))\n"
                             "print('|'.join(''.join(t.text or '' for t in p.iter(W+'t')) for p in r.iter(W+'p')))"),
              dir.filePath("out.docx")});
    // This is false when the interpreter cannot be started, so a machine without python3 fails
    // here; there is no skip as in the next test.
    ASSERT_TRUE(py.waitForFinished());
    // Paragraphs are joined with a bar, so the doubled bars are the empty paragraphs between
    // letters. The field has no case switch, so the names keep their small letters.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("ann||bob smith||carl"));
}

TEST(DocxDocument, MergedLettersAndLabelsReadBackInPythonDocx)
{
    // The Debian package python3-docx installs for the system's own interpreter.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import docx")});
    // The probe covers both a missing interpreter, where waiting fails, and a missing module,
    // where the import ends with a non-zero exit code.
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-docx is not installed";
    QTemporaryDir dir;
    DocxSpec letters;
    letters.mergeType = "formLetters";
    letters.body = "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" + kSplitField + "</w:p>";
    letters.header = "<w:p>" + simpleField(" MERGEFIELD Phone_M_ \\b \"Tel \" ", "x") + "</w:p>";
    auto doc = openSpec(letters);
    doc->setDataSource(customers());
    doc->execute()->saveAsDocx(dir.filePath("letters.docx"));

    DocxSpec labels;
    labels.mergeType = "mailingLabels";
    // One row of two labels with only the first filled in. Three records therefore need a second
    // sheet, whose last label stays blank.
    labels.body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p>" + simpleField(" MERGEFIELD First_Name ", "f") + "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    doc = openSpec(labels);
    // The first label must be copied to the others before the merge; otherwise the second cell
    // would have no fields to fill.
    doc->propagateLabel();
    doc->setDataSource(customers());
    doc->execute()->saveAsDocx(dir.filePath("labels.docx"));

    QProcess py;
    py.start(python, {QStringLiteral("-c"),
                      QStringLiteral("import sys, docx\n"
                                     "d = docx.Document(sys.argv[1])\n"
                                     "print('|'.join(p.text for p in d.paragraphs))\n"
                                     "print('|'.join(p.text for s in d.sections for p in s.header.paragraphs))\n"
                                     "l = docx.Document(sys.argv[2])\n"
                                     "print('|'.join(c.text for t in l.tables for r in t.rows for c in r.cells))\n"),
                      dir.filePath("letters.docx"), dir.filePath("labels.docx")});
    ASSERT_TRUE(py.waitForFinished());
    // Splitting on line ends leaves an empty piece after the last line, so only the first three
    // are compared. The headers are reached through the sections, which gives one per letter and
    // not the template's own. The bar at the end of the label line stands before the blank fourth
    // cell.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n')).mid(0, 3),
              (QStringList{"Dear Ann||Dear Bob Smith||Dear Carl", "Tel 1|Tel 2|Tel 3", "ann|bob smith|carl|"}))
        << qPrintable(QString::fromUtf8(py.readAllStandardError()));
}

TEST(DocxDocument, TablesReadSetAddAndDeleteRows)
{
    DocxSpec spec;
    // The first cell has two runs of different format and two paragraphs, and the last cell has an
    // empty paragraph, so reading, replacing and format keeping all have something to get wrong.
    spec.body = "<w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>A1</w:t></w:r>"
                "<w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr>"
                "<w:tr><w:tc><w:p><w:r><w:t>A2</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>" + para("after");
    const auto doc = openSpec(spec);
    ASSERT_EQ(doc->tableCount(), 1);
    auto table = doc->table(1);
    // Tables, rows and cells count from 1. An index past the end gives a null table, not an error.
    EXPECT_TRUE(doc->table(2).isNull());
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cellCount(1), 2);
    // The runs of a paragraph join directly and paragraphs are parted by a carriage return, with
    // none after the last, unlike in the document's text.
    EXPECT_EQ(table.cellText(1, 1), QStringLiteral("A1x\rsecond"));
    EXPECT_EQ(table.cellText(2, 2), QString());
    // In the document's text each cell ends in a carriage return and a bell character, and each
    // row adds one more such pair. The empty last cell therefore gives two pairs in a row: its own
    // end and the end of its row.
    EXPECT_EQ(doc->text(), QStringLiteral("A1x\rsecond\r\aB1\r\a\r\aA2\r\a\r\a\r\aafter\r"));

    // The new text replaces the whole cell, both paragraphs included, as the next check shows.
    ASSERT_TRUE(table.setCellText(1, 1, QStringLiteral("new")));
    EXPECT_EQ(table.cellText(1, 1), QStringLiteral("new"));
    // A row that does not exist is reported by the return value and is not added.
    EXPECT_FALSE(table.setCellText(3, 1, QStringLiteral("none")));
    // The new row takes number 2 and the old second row becomes 3. Its cells exist but are empty,
    // and the same table object keeps working after the change.
    ASSERT_TRUE(table.addRowBefore(2));
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cellText(2, 1), QString());
    EXPECT_EQ(table.cellText(3, 1), QStringLiteral("A2"));
    ASSERT_TRUE(table.deleteRow(1));
    EXPECT_FALSE(table.deleteRow(9));
    EXPECT_EQ(table.rowCount(), 2);

    // The first run's format stays with the new text.
    QTemporaryDir dir;
    // A fresh document is needed because the first one has lost its original first row.
    const auto doc2 = openSpec(spec);
    doc2->table(1).setCellText(1, 1, QStringLiteral("kept"));
    doc2->saveAsDocx(dir.filePath("t.docx"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), dir.filePath("t.docx"), QStringLiteral("word/document.xml")});
    ASSERT_TRUE(unzip.waitForFinished());
    // The cell's properties, the paragraph's right alignment and the first run's bold survive,
    // while the second run and the second paragraph are gone.
    EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput())
                    .contains(QStringLiteral("<w:tc><w:tcPr/><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">kept</w:t></w:r></w:p></w:tc>")));
}

TEST(DocxDocument, LabelSheetTakesTheNextRecordAtEachNextField)
{
    // Two rows of two labels; the first label written by hand, the others propagated.
    DocxSpec spec;
    spec.mergeType = "mailingLabels";
    // The first label has two paragraphs with a field in each, so copying it has to carry over
    // more than one paragraph.
    spec.body = "<w:tbl><w:tr><w:tc><w:p>" + simpleField(" MERGEFIELD First_Name ", "f") + "</w:p><w:p>" +
                simpleField(" MERGEFIELD Company ", "c") + "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr>"
                "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    const auto doc = openSpec(spec);
    doc->propagateLabel();
    // The first label keeps its 2 fields. Each of the 3 others gets a NEXT field and copies of
    // both, 3 apiece, which makes 2 + 9 = 11.
    EXPECT_EQ(doc->fieldCodes().size(), 2 + 3 * 3);
    // No conversion function is passed, so the column titles must already match the field names.
    auto source = std::make_shared<DocxDataSource>(DocxDataSource::parseListText(
        QStringLiteral("\"First_Name\",\"Company\"\r\n\"a\",\"A\"\r\n\"b\",\"B\"\r\n\"c\",\"C\"\r\n\"d\",\"D\"\r\n\"e\",\"E\"\r\n")));
    doc->setDataSource(source);
    const auto merged = doc->execute();
    ASSERT_EQ(merged->tableCount(), 2);  // five records: a full sheet and one label of a second
    // Labels fill along the row and then down, a record for each cell. The first label has no NEXT
    // field and takes the record its sheet starts with.
    EXPECT_EQ(merged->table(1).cellText(1, 1), QStringLiteral("a\rA"));
    EXPECT_EQ(merged->table(1).cellText(1, 2), QStringLiteral("b\rB"));
    EXPECT_EQ(merged->table(1).cellText(2, 2), QStringLiteral("d\rD"));
    EXPECT_EQ(merged->table(2).cellText(1, 1), QStringLiteral("e\rE"));
    // Once the records run out the remaining labels are blank; they neither repeat the last record
    // nor show field names.
    EXPECT_EQ(merged->table(2).cellText(1, 2), QString());
    EXPECT_EQ(merged->table(2).cellText(2, 2), QString());
    // The NEXT fields must go as well, not just the merge fields.
    EXPECT_TRUE(merged->fieldCodes().isEmpty());
}

TEST(DocxDocument, CatalogueRepeatsTheBodyPerRecord)
{
    DocxSpec spec;
    spec.mergeType = "catalog";
    spec.body = "<w:p>" + simpleField(" MERGEFIELD First_Name \\* Upper ", "x") + "<w:r><w:t xml:space=\"preserve\"> - </w:t></w:r>" +
                simpleField(" MERGEFIELD Company ", "y") + "</w:p>";
    const auto doc = openSpec(spec);
    doc->setDataSource(customers());
    // The records follow each other directly, without the empty paragraph that separates letters.
    // The text between the fields is ordinary text, so the third record keeps its dash though its
    // company is empty; only \b and \f texts vanish with an empty value.
    EXPECT_EQ(doc->execute()->text(), QStringLiteral("ANN - Acme & Co <UK>\rBOB SMITH - Beta\rCARL - \r"));
}

TEST(DocxDocument, MergeSettingsAreReadAndWritten)
{
    // Pairs the word stored in the settings with the number it is read as. The numbers are not
    // consecutive: catalog is 3, and a document without a merge type gives -1.
    for (const auto& [stored, value] : std::vector<std::pair<std::string, int>>{{"", -1}, {"formLetters", 0}, {"mailingLabels", 1}, {"catalog", 3}}) {
        DocxSpec spec;
        spec.body = para("x");
        spec.mergeType = stored;
        const auto doc = openSpec(spec);
        EXPECT_EQ(doc->mainDocumentType(), value) << stored;
    }
    DocxSpec spec;
    spec.body = para("x");
    const auto doc = openSpec(spec);
    // This document starts without a merge type, so setting one has to work when there is none to
    // change, and setting it back has to remove its effect.
    doc->setMainDocumentType(DocxDocument::Catalog);
    EXPECT_EQ(doc->mainDocumentType(), DocxDocument::Catalog);
    doc->setMainDocumentType(DocxDocument::NotAMergeDocument);
    EXPECT_EQ(doc->mainDocumentType(), DocxDocument::NotAMergeDocument);
    // A data source is attached first, so the refusal that follows is due to the missing merge
    // type and not to missing records.
    doc->setDataSource(customers());
    EXPECT_THROW(doc->execute(), rt::RuntimeError);
}

TEST(DocxDocument, HtmlAndTextSavesOfALetterWithAPicture)
{
    DocxSpec spec;
    // The length is given to match the literal: 8 bytes of PNG signature and 6 of filler. It is no
    // picture that could be decoded, so saving has to copy the bytes as they are.
    spec.media["image1.png"] = std::string("\x89PNG\r\n\x1a\n-fake-", 14);
    // This image lives outside the package and is only linked, so it has no bytes here that could
    // be saved.
    spec.extraRels = "<Relationship Id=\"rIdX\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                     "Target=\"http://example.invalid/track.png\" TargetMode=\"External\"/>";
    const std::string picture = "<w:r><w:drawing><a:graphic><a:graphicData><a:blip r:embed=\"rIdP1\"/></a:graphicData></a:graphic></w:drawing></w:r>";
    const std::string remote = "<w:r><w:drawing><a:blip r:embed=\"rIdX\"/></w:drawing></w:r>";
    // The embedded picture is used twice, in the first and the last paragraph, and the linked one
    // once. The middle paragraph has characters that HTML must escape and plain text must not.
    spec.body = "<w:p>" + picture + remote + "</w:p><w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear </w:t></w:r>" +
                simpleField(" MERGEFIELD Phone_M_ ", "x") + "<w:r><w:t>&lt;&amp;&gt;</w:t></w:r></w:p>" + "<w:p>" + picture + "</w:p>";
    QTemporaryDir dir;
    zipParts(docxParts(spec), dir.filePath("Offer Spring.docx"));
    const auto doc = DocxDocument::open(dir.filePath("Offer Spring.docx"));
    doc->saveAsHtml(dir.filePath("Offer_Spring.htm"));
    const QString html = readFile(dir.filePath("Offer_Spring.htm"));
    EXPECT_TRUE(html.contains(QStringLiteral("<p><b>Dear </b>") + kL + "Phone_M_" + kR + "&lt;&amp;&gt;</p>")) << qPrintable(html);
    // Two references but one file: a picture used repeatedly is written once. The folder is named
    // after the HTML file, not after the document, whose name has a space.
    EXPECT_EQ(html.count(QStringLiteral("<img src=\"Offer_Spring_files/image001.png\">")), 2);
    // The linked image's address must not reach the page, or opening the page could fetch it.
    EXPECT_FALSE(html.contains(QStringLiteral("example.invalid")));
    EXPECT_EQ(QDir(dir.filePath("Offer_Spring_files")).entryList(QDir::Files), QStringList{QStringLiteral("image001.png")});

    doc->saveAsText(dir.filePath("Offer_Spring.htm.txt"));
    // Pictures leave nothing in plain text, so their paragraphs become empty lines. The field
    // still shows its name, because no merge took place.
    EXPECT_EQ(readFile(dir.filePath("Offer_Spring.htm.txt")), QStringLiteral("\rDear ") + kL + "Phone_M_" + kR + "<&>\r\r");
}

TEST(DocxDocument, RefusesWhatIsNoSafeDocument)
{
    DocxSpec plain;
    plain.body = para("x");
    Parts doctype = docxParts(plain);
    // The old XML declaration is cut off by starting at the root element, since a second
    // declaration would make the part malformed and the refusal would then prove nothing about the
    // document type.
    doctype["word/document.xml"] = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e \"boom\">]>" + doctype["word/document.xml"].substr(doctype["word/document.xml"].find("<w:document"));
    Parts macros = docxParts(plain);
    // The presence of this part is enough; its content is no real macro project.
    macros["word/vbaProject.bin"] = "x";
    Parts noBody = docxParts(plain);
    noBody["word/document.xml"] = "<w:document/>";
    Parts broken = docxParts(plain);
    broken["word/document.xml"] = "<w:document><w:body>";
    Parts deep = docxParts(plain);
    std::string nested;
    // Every element is closed again below, so the depth of the nesting is the only thing wrong
    // with this document.
    for (int i = 0; i < 2000; ++i)
        nested += "<w:sdt><w:sdtContent>";
    for (int i = 0; i < 2000; ++i)
        nested += "</w:sdtContent></w:sdt>";
    deep["word/document.xml"] = std::string("<w:document ") + kWordNs + "><w:body>" + nested + "</w:body></w:document>";
    for (const Parts* parts : {&doctype, &macros, &noBody, &broken, &deep})
        EXPECT_THROW(DocxDocument::openData(zipParts(*parts), QStringLiteral("x.docx")), rt::RuntimeError);
    EXPECT_THROW(DocxDocument::openData(QByteArray("not a zip"), QStringLiteral("x.docx")), rt::RuntimeError);

    office::DocxLimits tight;
    // A single part is limited to 200 bytes, while the paragraph alone has 1000 characters.
    tight.maxPartBytes = 200;
    DocxSpec big;
    big.body = para(std::string(1000, 'a'));
    EXPECT_THROW(DocxDocument::openData(zipParts(docxParts(big)), QStringLiteral("x.docx"), tight), rt::RuntimeError);

    // A part that unpacks to far more than it packs, beyond the grace size, is refused; with the
    // test off the same document opens. Part names written with backslashes are read as slashes.
    office::DocxLimits ratio;
    // The grace size is 65536 bytes and the body text has 262144, so the part is well past it. One
    // repeated letter packs to a tiny fraction of that, which drives the ratio up.
    ratio.inflateRatioGraceBytes = 1 << 16;
    DocxSpec padded;
    padded.body = para(std::string(1 << 18, 'a'));
    const QByteArray paddedData = zipParts(docxParts(padded));
    EXPECT_THROW(DocxDocument::openData(paddedData, QStringLiteral("x.docx"), ratio), rt::RuntimeError);
    ratio.maxInflateRatio = 0;
    EXPECT_NO_THROW(DocxDocument::openData(paddedData, QStringLiteral("x.docx"), ratio));
    Parts backslashed;
    for (const auto& [name, data] : docxParts(plain)) {
        std::string windowsName = name;
        std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
        backslashed[windowsName] = data;
    }
    // The text is trimmed because the paragraph adds its closing carriage return.
    EXPECT_EQ(DocxDocument::openData(zipParts(backslashed), QStringLiteral("x.docx"))->text().trimmed(), "x");

    QTemporaryDir dir;
    // The package is the same plain one that is accepted under other names, so the refusal comes
    // from the file's extension.
    zipParts(docxParts(plain), dir.filePath("m.docm"));
    EXPECT_THROW(DocxDocument::open(dir.filePath("m.docm")), rt::RuntimeError);
    try {
        DocxDocument::open(dir.filePath("missing.docx"));
        // Reached only if opening a missing file raises nothing. The error number is checked too,
        // so that a missing file can be told from a refused one.
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

TEST(DocxDataSource, ReadsTheDistributionListFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("CustomerList.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral("\"Name\",\"Phone #\"\r\n\"O\"\"Brien, Pat\",\"1\"\r\n\"Zoë\",\"\"\r\n");
    // The two bytes mark the file as little-endian UTF-16, and the reader has to recognise that
    // encoding from them.
    f.write("\xFF\xFE");
    // The size counts UTF-16 units of two bytes each, hence the doubling. The units are written in
    // the machine's own byte order, which agrees with the mark on a little-endian machine.
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    f.close();
    const auto source = DocxDataSource::readListFile(dir.filePath("CustomerList.txt"),
                                                     [](const QString& c) { return QString(c).replace(QLatin1String(" #"), QLatin1String("_M_")); });
    EXPECT_EQ(source.columns(), (QStringList{"Name", "Phone_M_"}));
    ASSERT_EQ(source.recordCount(), 2);
    // A doubled quote inside a quoted value stands for one quote, and a comma there does not end
    // the value. Column names are matched without regard to case.
    EXPECT_EQ(source.value(0, QStringLiteral("name")), QStringLiteral("O\"Brien, Pat"));
    EXPECT_EQ(source.value(1, QStringLiteral("Name")), QString::fromUtf8("Zoë"));
    // A record past the end gives an empty value, whereas an unknown column gives no value at all,
    // so a caller can tell a wrong field name from an empty field.
    EXPECT_EQ(source.value(5, QStringLiteral("Name")), QString());
    EXPECT_FALSE(source.value(0, QStringLiteral("Nope")).has_value());
}
