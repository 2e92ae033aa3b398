// Exports of a print document read back by other readers. HTML: one well-formed file (an XML reader
// reads it without error) with a section per page, each opened by its navigation bar "Page n of m"
// whose links reach existing sections; texts escaped; header rows in the table head; pictures as
// embedded PNG images. RTF: paper, margins and orientation, header rows marked to repeat, Unicode
// escapes, footer with page and page-count fields; unrtf reads back headers, cells and the footer.
#include "support/QStringPrinter.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintHtmlWriter.h"
#include "platform/widgets/PrintPageBlocks.h"
#include "platform/widgets/PrintRtfWriter.h"
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Builds one sample printout, a title, a table, a picture and a footer, and checks what three
// consumers make of it: the page-block reader, the HTML writer and the RTF writer. HTML goes back
// through an XML stream reader that boils it down to per-section counts, links and texts, which
// are compared with the document's own page count. RTF is checked as raw bytes and, where unrtf is
// installed, as the text that tool extracts. The fixture gives a test its own document and
// temporary folder, but the document is empty until buildExportDoc fills it.
const QString kCompany = QStringLiteral("Larkspur & Finch Trading (demonstration)");

// A list printout as the print engine makes it: a title, a table over several pages, a picture,
// the footer and "Page n of m" below the bottom margin.
void buildExportDoc(PrintDocument& doc, int rows = 150, bool landscape = false)
{
    // Page width and height follow from the orientation, so it is set before anything is laid out;
    // the page breaks depend on it.
    doc.Orientation = landscape ? PrintDocument::Landscape : PrintDocument::Portrait;
    doc.StartDoc();
    // The two bars leave the middle part of the footer empty, which is where the centred "Page n
    // of m" of the overlays goes.
    doc.Footer = kCompany + QStringLiteral("||Printed by joe on 14/12/2026");
    doc.Font = PrintFont{QStringLiteral("Arial"), 12, true, false, 0};
    doc.Paragraph(QStringLiteral("Customers <all> \"active\""));
    doc.Font = PrintFont{QStringLiteral("Arial"), 9, false, false, 0};
    doc.StartTable({{1800, PrintDocument::AlignLeft}, {2400, PrintDocument::AlignLeft}, {1200, PrintDocument::AlignRight}},
                   {QStringLiteral("Customer"), QStringLiteral("City"), QStringLiteral("Balance")});
    // Row 2 carries letters outside ASCII, braces, a backslash and a euro sign, so one cell
    // exercises the escaping of both writers. Balances are ten times the row number: the last of
    // 150 rows shows 1500, which the unrtf test looks for.
    for (int r = 1; r <= rows; ++r)
        doc.AddRow({QStringLiteral("Cust %1").arg(r), r == 2 ? QStringLiteral("Zoë's Ærø {x} \\ €") : QStringLiteral("Town %1").arg(r),
                    QString::number(r * 10)});
    doc.EndTable();
    QPicture picture;
    {
        // The painter lives in a block of its own because a QPicture is complete only when the
        // painter recording into it has ended.
        QPainter p(&picture);
        p.fillRect(QRectF(0, 0, 100, 50), Qt::blue);
    }
    doc.CurrentY += 200;
    // 3000 by 1500 twips keeps the 2:1 shape of the recorded 100 by 50 rectangle, so the blue
    // fills the target.
    doc.DrawPicture(picture, QRectF(doc.MarginLeft, doc.CurrentY, 3000, 1500));
    doc.EndDoc();
    // The number of pages is known only after the last item is laid out, so "of m" cannot be
    // printed along the way and is added by overlays in a second pass.
    const int count = doc.PageCount();
    doc.Font = PrintFont{QStringLiteral("Arial"), 8, false, true, 0};
    for (int page = 1; page <= count; ++page) {
        doc.StartOverlay(page);
        doc.CurrentX = doc.MarginLeft;
        // 300 twips below the bottom margin puts the line in the footer band, which the page
        // blocks are expected to leave out.
        doc.CurrentY = doc.PageHeight() - doc.MarginBottom + 300;
        doc.TextAlign = PrintDocument::AlignCentreBottom;
        doc.TextAt(QStringLiteral("Page %1 of %2").arg(page).arg(count));
        doc.EndOverlay();
    }
}

// What is read back of one page. A row counts as a body row when it stands outside a thead,
// whichever table of the section holds it.
struct HtmlSection {
    QString navText;
    QStringList links;   // targets of the bar's links, without "#"
    int headerCells = 0;
    int bodyRows = 0;
    int images = 0;
};

// The result for a whole file; an empty error means the XML reader reached the end without
// complaint. Anchors are collected for the file and not by section, since a bar links to other
// pages' sections.
struct HtmlRead {
    QString error;
    QSet<QString> anchors;
    QVector<HtmlSection> sections;
    QString allText;
    QStringList imageSources;
};

// Reads the file in one pass. A div of class "page" opens a section, and what follows is credited
// to the latest section until the next such div; nothing closes one. Malformed XML also ends the
// loop, because atEnd() turns true on an error, so the caller must look at error before trusting
// the counts.
HtmlRead readHtml(const QString& html)
{
    HtmlRead out;
    QXmlStreamReader xml(html);
    // navDepth holds the element depth of the open navigation paragraph, or -1 outside one. If the
    // paragraph is at depth 4, its links are at depth 5 and their end tags leave it alone; the end
    // tag at depth 4 resets it.
    int navDepth = -1, depth = 0;
    bool inHead = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QString name = xml.name().toString();
            const auto attrs = xml.attributes();
            if (name == "div" && attrs.value("class") == QLatin1String("page"))
                out.sections << HtmlSection();
            if (name == "a" && attrs.hasAttribute("id"))
                out.anchors << attrs.value("id").toString();
            if (name == "p" && attrs.value("class") == QLatin1String("nav"))
                navDepth = depth;
            // Links outside a navigation bar are ignored. The leading "#" is cut off so that
            // targets compare directly with the anchor ids.
            if (name == "a" && navDepth > 0 && attrs.hasAttribute("href") && !out.sections.isEmpty())
                out.sections.last().links << attrs.value("href").toString().mid(1);
            if (name == "thead")
                inHead = true;
            if (name == "th" && inHead && !out.sections.isEmpty())
                ++out.sections.last().headerCells;
            if (name == "tr" && !inHead && !out.sections.isEmpty())
                ++out.sections.last().bodyRows;
            if (name == "img") {
                out.imageSources << attrs.value("src").toString();
                if (!out.sections.isEmpty())
                    ++out.sections.last().images;
            }
        } else if (xml.isEndElement()) {
            // Compared before depth is lowered, because an end tag belongs to the same depth its
            // start tag was counted at.
            if (depth == navDepth)
                navDepth = -1;
            if (xml.name() == QLatin1String("thead"))
                inHead = false;
            --depth;
        } else if (xml.isCharacters()) {
            out.allText += xml.text();
            // Text nested in the bar's links counts too, so navText holds the arrows as well as
            // "Page n of m".
            if (navDepth > 0 && !out.sections.isEmpty())
                out.sections.last().navText += xml.text();
        }
    }
    if (xml.hasError())
        out.error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
    return out;
}

// The text of an RTF file as unrtf reads it: its HTML output made plain.
QString unrtfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable("unrtf");
    QProcess p;
    // A tool that cannot start or does not finish within a minute yields an empty text, so callers
    // test for emptiness or for expected words.
    p.start(tool, {"--html", "--nopict", path});
    if (!p.waitForFinished(60000))
        return {};
    QTextDocument html;
    html.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
    return html.toPlainText();
}

// unrtf leaves footers out: the footer group of an RTF text made the body of a file of its own, with
// the same font table.
QByteArray rtfFooterAsBody(const QByteArray& rtf)
{
    // Either group missing or left unclosed gives an empty result. The font table is carried along
    // because the footer's font numbers refer to it.
    const qsizetype start = rtf.indexOf("{\\footer");
    const qsizetype fonts = rtf.indexOf("{\\fonttbl");
    if (start < 0 || fonts < 0)
        return {};
    // Finds the index of the brace that closes the group opening at the given position, or -1 if
    // it never closes. A backslash skips the character after it, so escaped braces do not count:
    // in "{a\}b}" the brace at index 3 is passed over and 5 is returned.
    auto groupEnd = [&](qsizetype from) {
        int depth = 0;
        for (qsizetype i = from; i < rtf.size(); ++i) {
            if (rtf[i] == '\\') {
                ++i;
                continue;
            }
            if (rtf[i] == '{')
                ++depth;
            else if (rtf[i] == '}' && --depth == 0)
                return i;
        }
        // The cast keeps both returns of the same type, which the lambda's deduced return type
        // requires.
        return qsizetype(-1);
    };
    const qsizetype end = groupEnd(start), fontsEnd = groupEnd(fonts);
    if (end < 0 || fontsEnd < 0)
        return {};
    return "{\\rtf1\\ansi\\deff0\\uc1\n" + rtf.mid(fonts, fontsEnd - fonts + 1) + rtf.mid(start + 8, end - start - 8) + "}\n";
}

class PrintExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PrintDocument doc;
};

TEST_F(PrintExportTest, PageBlocksGiveLinesTablesAndPicturesWithoutTheFooterBand)
{
    buildExportDoc(doc);
    ASSERT_GE(doc.PageCount(), 2);
    const auto first = PrintPageBlocks::Read(doc, 1);
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first[0].kind, PrintPageBlocks::Block::Line);
    EXPECT_EQ(first[0].text, "Customers <all> \"active\"");
    ASSERT_EQ(first[1].kind, PrintPageBlocks::Block::Table);
    EXPECT_TRUE(first[1].rows.first().header);
    EXPECT_EQ(first[1].rows.first().cells[2].text, "Balance");
    // Row 0 is the header, so row 2 is the second customer, the one with the special characters.
    EXPECT_EQ(first[1].rows[2].cells[1].text, QStringLiteral("Zoë's Ærø {x} \\ €"));
    EXPECT_EQ(first[1].widths, (QVector<double>{1800, 2400, 1200}));
    for (int p = 1; p <= doc.PageCount(); ++p)
        for (const auto& b : PrintPageBlocks::Read(doc, p))
            EXPECT_FALSE(b.kind == PrintPageBlocks::Block::Line && (b.text.contains("Page ") || b.text.contains("Printed by")))
                << b.text.toStdString();
    // The picture was drawn after the table, so it must come out as the last block of the last
    // page.
    const auto last = PrintPageBlocks::Read(doc, doc.PageCount());
    EXPECT_EQ(last.last().kind, PrintPageBlocks::Block::Picture);
    // The table goes on on the last page with its header row again.
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [](const auto& b) {
        return b.kind == PrintPageBlocks::Block::Table && b.rows.first().header;
    }));
}

TEST_F(PrintExportTest, HtmlIsWellFormedWithABarPerPageWhoseLinksReachTheSections)
{
    buildExportDoc(doc);
    const int count = doc.PageCount();
    // Three pages are the least that give a middle page with different neighbours: page 2 of 3
    // links to page1, page1, page3 and page3.
    ASSERT_GE(count, 3);
    // The title holds a bare ampersand on purpose: written unescaped, it would make the XML reader
    // report an error.
    const QString html = PrintHtmlWriter::Html(doc, QStringLiteral("Customers & more"));
    const HtmlRead read = readHtml(html);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.sections.size(), count);
    for (int p = 1; p <= count; ++p) {
        const HtmlSection& s = read.sections[p - 1];
        EXPECT_TRUE(s.navText.contains(QStringLiteral("Page %1 of %2").arg(p).arg(count))) << s.navText.toStdString();
        // First, previous, next and last, within the pages.
        EXPECT_EQ(s.links, (QStringList{"page1", QStringLiteral("page%1").arg(std::max(1, p - 1)),
                                        QStringLiteral("page%1").arg(std::min(count, p + 1)), QStringLiteral("page%1").arg(count)}));
        for (const QString& target : s.links)
            EXPECT_TRUE(read.anchors.contains(target)) << target.toStdString();
        EXPECT_EQ(s.headerCells, 3) << p;  // the header row heads every page's table
        EXPECT_GT(s.bodyRows, 0) << p;
    }
    // Arrows are Unicode characters, no font of symbols.
    EXPECT_FALSE(html.contains("Wingdings"));
    // Looked up in the parsed text, so a literal character and a numeric reference would both
    // pass.
    EXPECT_TRUE(read.sections[0].navText.contains(QChar(0x21E8)));
    // Texts are escaped and read back as they were.
    EXPECT_TRUE(html.contains("Larkspur &amp; Finch Trading (demonstration)"));
    EXPECT_FALSE(html.contains("Larkspur & Finch"));
    EXPECT_TRUE(read.allText.contains(kCompany));
    EXPECT_TRUE(read.allText.contains("Customers <all> \"active\""));
    EXPECT_TRUE(read.allText.contains(QStringLiteral("Zoë's Ærø {x} \\ €")));
    // The picture is an embedded PNG image.
    ASSERT_EQ(read.imageSources.size(), 1);
    ASSERT_TRUE(read.imageSources[0].startsWith("data:image/png;base64,"));
    // The prefix "data:image/png;base64," is 22 characters long; the rest is the encoded image.
    const QImage image = QImage::fromData(QByteArray::fromBase64(read.imageSources[0].mid(22).toLatin1()), "PNG");
    ASSERT_FALSE(image.isNull());
    // The centre pixel is taken because scaling may blend colours at the edges.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::blue));
}

TEST_F(PrintExportTest, HtmlOfADocumentOfOnePageLinksToItself)
{
    buildExportDoc(doc, 3);
    ASSERT_EQ(doc.PageCount(), 1);
    const HtmlRead read = readHtml(PrintHtmlWriter::Html(doc, QString()));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.sections.size(), 1);
    // Previous and next are clamped to the existing pages: max(1, 0) and min(1, 2) both give 1.
    EXPECT_EQ(read.sections[0].links, (QStringList{"page1", "page1", "page1", "page1"}));
    EXPECT_TRUE(read.sections[0].navText.contains("Page 1 of 1"));
}

// RTF writes a UTF-16 unit as a signed 16-bit decimal, followed here by "?" as the fallback.
// U+FF01 is 65281, and 65281 - 65536 = -255; U+1F600 is the pair 55357 and 56832, giving -10179
// and -8704. The space after \tab and \line ends the control word and is not part of the text.
TEST(PrintRtfEscapeTest, SpecialAndNonAsciiCharactersAreEscaped)
{
    const struct {
        QString text;
        QByteArray rtf;
    } cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("a\\b{c}"), "a\\\\b\\{c\\}"},
        {QStringLiteral("tab\there"), "tab\\tab here"},
        {QStringLiteral("two\nlines"), "two\\line lines"},
        {QStringLiteral("Zoë"), "Zo\\u235\\'3f"},
        {QStringLiteral("€"), "\\u8364\\'3f"},
        {QStringLiteral("\uFF01"), "\\u-255\\'3f"},             // above 32767: a negative number
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179\\'3f\\u-8704\\'3f"},  // a surrogate pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintRtfWriter::Escape(c.text), c.rtf) << c.text.toStdString();
}

TEST_F(PrintExportTest, RtfCarriesThePageSetUpHeaderRowsAndFooterFields)
{
    // The margins are set before the layout, which wraps and breaks pages by them.
    doc.MarginLeft = doc.MarginRight = doc.MarginTop = doc.MarginBottom = 2000;
    buildExportDoc(doc, 60, true);
    const QByteArray rtf = PrintRtfWriter::Rtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    // These are the sides of A4 in twips, already swapped for landscape: the width is the longer
    // one.
    EXPECT_TRUE(rtf.contains("\\paperw16838\\paperh11906\\margl2000\\margr2000\\margt2000\\margb2000\\landscape"));
    EXPECT_TRUE(rtf.contains("\\lndscpsxn"));
    EXPECT_TRUE(rtf.contains("\\trhdr"));
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst PAGE}"));
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst NUMPAGES}"));
    EXPECT_TRUE(rtf.contains("Zo\\u235\\'3f's \\u198\\'3fr\\u248\\'3f \\{x\\} \\\\ \\u8364\\'3f"));
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    // Breaks stand between pages, hence one fewer than the pages. The newline in the pattern keeps
    // longer control words that begin the same way out of the count.
    EXPECT_EQ(rtf.count("\\page\n"), doc.PageCount() - 1);
    // Braces balance.
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        // Checked at each step, since the final sum alone would accept "}{", which ends at 0 after
        // dropping to -1.
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST_F(PrintExportTest, UnrtfReadsBackHeadersCellsAndTheFooter)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    buildExportDoc(doc);
    const QString path = dir.filePath("export.rtf");
    ASSERT_TRUE(PrintRtfWriter::Write(doc, path));
    // "Balance" occurs in the printout as a column title and nowhere else, so counting the word in
    // this text counts the header rows.
    const QString text = unrtfText(path);
    ASSERT_FALSE(text.isEmpty());
    for (const char* expected : {"Customers <all> \"active\"", "Customer", "City", "Balance", "Cust 1", "Cust 150", "Town 150", "1500",
                                 "Zo\u00EB's \u00C6r\u00F8 {x} \\ \u20AC"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.left(2000).toStdString();
    // The header row is on every page.
    EXPECT_EQ(text.count(QRegularExpression("\\bBalance\\b")), doc.PageCount());

    // The footer: its parts and the page and page-count fields (their last known results).
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray footer = rtfFooterAsBody(file.readAll());
    ASSERT_FALSE(footer.isEmpty());
    const QString footerPath = dir.filePath("footer.rtf");
    QFile out(footerPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(footer);
    // Closed before unrtf runs, so that buffered bytes have reached the file the other process
    // opens.
    out.close();
    const QString footerText = unrtfText(footerPath);
    EXPECT_TRUE(footerText.contains(kCompany)) << footerText.toStdString();
    EXPECT_TRUE(footerText.contains("Printed by joe on 14/12/2026")) << footerText.toStdString();
    EXPECT_TRUE(footerText.contains(QStringLiteral("Page 1 of %1").arg(doc.PageCount()))) << footerText.toStdString();
}

TEST_F(PrintExportTest, AWriteThatFailsSaysSo)
{
    buildExportDoc(doc, 3);
    // The folders in this path are not created, so opening the file for writing fails.
    const QString missing = dir.filePath("no/such/folder/export");
    EXPECT_FALSE(PrintHtmlWriter::Write(doc, QString(), missing + ".htm"));
    EXPECT_FALSE(PrintRtfWriter::Write(doc, missing + ".rtf"));
    // A Linux device that opens normally and refuses writes for lack of space; systems without it
    // skip this part. So short an export may sit in a buffer until it is flushed, so the result
    // must also cover errors that show up that late.
    if (QFile::exists("/dev/full")) {
        // A full disk: the file opens but the bytes do not fit.
        EXPECT_FALSE(PrintHtmlWriter::Write(doc, QString(), "/dev/full"));
        EXPECT_FALSE(PrintRtfWriter::Write(doc, "/dev/full"));
    }
}

}  // namespace
