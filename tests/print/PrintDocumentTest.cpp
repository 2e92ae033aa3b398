// The print document's layout in twips: paragraphs wrap within the indents and go on on a new page,
// tables repeat their header row on every page and never split a row, cells are lists (any character
// prints), the footer has three parts, overlays draw over finished pages; and what is laid out paints
// the same into an image and a PDF file.
#include "support/QStringPrinter.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/PrintDocument.h"
#include "print/PrintTestSupport.h"
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Item = PrintDocument::Item;

QVector<Item> textItems(const PrintDocument& doc, int page)
{
    QVector<Item> out;
    for (const Item& it : doc.PageItems(page))
        if (it.kind == Item::Text)
            out << it;
    return out;
}

// Rows of a table on a page: the frames in order.
QVector<Item> rowFrames(const PrintDocument& doc, int page)
{
    QVector<Item> out;
    for (const Item& it : doc.PageItems(page))
        if (it.kind == Item::RowFrame)
            out << it;
    return out;
}

class PrintDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.Font = PrintFont{QStringLiteral("Arial"), 10, false, false, 0};
        doc.StartDoc();
    }
    double right() const { return doc.PageWidth() - doc.MarginRight; }
    PrintDocument doc;
};

TEST_F(PrintDocumentTest, AParagraphWrapsBetweenTheIndentsAndEndsBelowItsLastLine)
{
    doc.IndentLeft = 1000;
    doc.IndentRight = 2000;
    const double y0 = doc.CurrentY;
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(8).trimmed();
    doc.Paragraph(text);
    const auto lines = textItems(doc, 1);
    ASSERT_GT(lines.size(), 2);
    const double lh = doc.LineHeight(doc.Font);
    QStringList words;
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].rect.left(), doc.MarginLeft + 1000);
        EXPECT_DOUBLE_EQ(lines[i].rect.right(), right() - 2000);
        EXPECT_LE(doc.TextWidth(doc.Font, lines[i].text), lines[i].rect.width()) << lines[i].text.toStdString();
        EXPECT_DOUBLE_EQ(lines[i].rect.top(), y0 + i * lh);
        words << lines[i].text;
    }
    EXPECT_EQ(words.join(' '), text);  // nothing lost, words kept whole
    EXPECT_DOUBLE_EQ(doc.CurrentY, y0 + lines.size() * lh);
}

TEST_F(PrintDocumentTest, LineBreaksAndOverlongWordsStartNewLines)
{
    doc.IndentLeft = 0;
    doc.IndentRight = doc.PrintableWidth() - 1500;  // a narrow column
    const QString word(60, QLatin1Char('W'));
    doc.Paragraph(QStringLiteral("one\r\ntwo\nthree ") + word + QStringLiteral(" four"));
    const auto lines = textItems(doc, 1);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "two");
    EXPECT_EQ(lines[2].text, "three");
    // The word wider than the line is never split: whole on a line of its own, in a size that fits.
    EXPECT_EQ(lines[3].text, word);
    const PrintFont shrunk = doc.FontAt(lines[3].font);
    EXPECT_LT(shrunk.Size, doc.Font.Size);
    EXPECT_EQ(shrunk.Name, doc.Font.Name);
    EXPECT_LE(doc.TextWidth(shrunk, word), 1500.0);
    EXPECT_EQ(lines[4].text, "four");
    EXPECT_EQ(doc.FontAt(lines[4].font), doc.Font);
    const double lh = doc.LineHeight(doc.Font);
    EXPECT_DOUBLE_EQ(lines[4].rect.top(), lines[2].rect.top() + 2 * lh);
}

// Cells wrap between words only: a number or word wider than its cell stays whole on one line, in a
// smaller size of the cell's font that fits the cell, on the baseline of the line it stands in.
TEST_F(PrintDocumentTest, ACellBreaksOnlyBetweenWordsAndShrinksAWordThatDoesNotFit)
{
    doc.CurrentX = doc.MarginLeft;
    const double number = doc.TextWidth(doc.Font, "1204.16");
    const double cell = number - 40;  // the text width of the cells, less than the number's
    doc.StartTable({{cell + 120, PrintDocument::AlignRight}, {cell + 120, PrintDocument::AlignLeft}}, {"Number of Sales", "x"});
    doc.AddRow({"1204.16", "Mean"});
    doc.EndTable();
    const auto rows = printedRows(doc);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells, (QStringList{"Number of Sales", "x"}));
    EXPECT_EQ(rows[1].cells, (QStringList{"1204.16", "Mean"}));
    QVector<Item> texts = textItems(doc, 1);
    ASSERT_EQ(texts.size(), 6);  // "Number" "of" "Sales" / "x" / "1204.16" / "Mean"
    for (const Item& t : texts) {
        const PrintFont f = doc.FontAt(t.font);
        EXPECT_LE(doc.TextWidth(f, t.text), t.rect.width() + 0.01) << t.text.toStdString();
        EXPECT_EQ(t.text.contains(' '), false) << "one word a line in so narrow a cell";
    }
    const Item& value = texts[4];
    ASSERT_EQ(value.text, "1204.16");
    EXPECT_LT(doc.FontAt(value.font).Size, doc.Font.Size);
    // The shrunk number sits on the baseline its line would have: lower than the line's top.
    EXPECT_GT(value.rect.top(), texts[5].rect.top());
    const Item& fits = texts[5];
    EXPECT_EQ(doc.FontAt(fits.font).Size, doc.Font.Size);
}

// A table whose rows are known widens each column to its widest word (the header's in bold), never
// narrowing one: then nothing needs to shrink.
TEST_F(PrintDocumentTest, ColumnsWidenToTheirWidestWord)
{
    QVector<PrintDocument::Column> columns{{500, PrintDocument::AlignLeft}, {500, PrintDocument::AlignRight}, {3000, 0}};
    doc.WidenToWords(columns, {"Salesperson", "Sale", "x"}, {{"ADAQ", "1204.16", "a b"}, {"", "-356.40\n7", "c"}});
    PrintFont bold = doc.Font;
    bold.Bold = true;
    EXPECT_DOUBLE_EQ(columns[0].Width, std::ceil(doc.TextWidth(bold, "Salesperson")) + 120);
    EXPECT_DOUBLE_EQ(columns[1].Width, std::ceil(doc.TextWidth(doc.Font, "1204.16")) + 120);
    EXPECT_DOUBLE_EQ(columns[2].Width, 3000);
    doc.CurrentX = doc.MarginLeft;
    doc.StartTable(columns, {"Salesperson", "Sale", "x"});
    doc.AddRow({"ADAQ", "1204.16", "a b"});
    doc.EndTable();
    for (const Item& t : textItems(doc, 1))
        EXPECT_EQ(doc.FontAt(t.font).Size, doc.Font.Size) << t.text.toStdString();
}

// A table that would cross the right margin moves left; one wider than the printable width is fitted
// to it with every column narrowed in proportion: no column is lost at the page's edge.
TEST_F(PrintDocumentTest, ATableWiderThanThePageIsFittedToThePrintableWidth)
{
    const double printable = doc.PrintableWidth();
    const double right = doc.PageWidth() - doc.MarginRight;
    const struct {
        const char* what;
        double startX;
        QVector<double> widths;
        QVector<double> edges;  // expected
    } cases[] = {
        {"fits where it starts", doc.MarginLeft + 500, {3000, 3000}, {doc.MarginLeft + 500, doc.MarginLeft + 3500, doc.MarginLeft + 6500}},
        {"moves left to end at the right margin", doc.MarginLeft + 2000, {4000, printable - 5000},
         {right - printable + 1000, right - printable + 5000, right}},
        {"twice the printable width: every column halved", doc.MarginLeft, {printable, 0.5 * printable, 0.5 * printable},
         {doc.MarginLeft, doc.MarginLeft + 0.5 * printable, doc.MarginLeft + 0.75 * printable, right}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc.StartDoc();
        doc.CurrentX = c.startX;
        QVector<PrintDocument::Column> columns;
        for (double w : c.widths)
            columns.append({w, PrintDocument::AlignLeft});
        doc.StartTable(columns, {"A", "B", "C"});
        doc.AddRow({"a", "b", "c"});
        doc.EndTable();
        const auto frames = rowFrames(doc, 1);
        ASSERT_EQ(frames.size(), 2);
        const QVector<double> edges = doc.TableEdges(frames[0].ref);
        ASSERT_EQ(edges.size(), c.edges.size());
        for (int i = 0; i < edges.size(); ++i)
            EXPECT_NEAR(edges[i], c.edges[i], 0.01) << i;
        EXPECT_EQ(printedBody(doc).first().mid(0, c.widths.size()), (QStringList{"a", "b", "c"}).mid(0, c.widths.size()));
    }
}

TEST_F(PrintDocumentTest, AParagraphGoesOnOnTheNextPageAtTheTopMargin)
{
    const double lh = doc.LineHeight(doc.Font);
    doc.CurrentY = doc.PageHeight() - doc.MarginBottom - 1.5 * lh;  // room for one line only
    doc.Paragraph(QStringLiteral("first\nsecond\nthird"));
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(doc.PageText(1), "first");
    EXPECT_EQ(doc.PageText(2), "second\nthird");
    EXPECT_DOUBLE_EQ(textItems(doc, 2).first().rect.top(), doc.MarginTop);
    for (int p = 1; p <= 2; ++p)
        for (const Item& it : textItems(doc, p))
            EXPECT_LE(it.rect.bottom(), doc.PageHeight() - doc.MarginBottom);
}

TEST_F(PrintDocumentTest, TablesRepeatTheHeaderOnEveryPageAndKeepRowsWhole)
{
    doc.CurrentX = doc.MarginLeft;
    doc.StartTable({{2000, PrintDocument::AlignLeft}, {1500, PrintDocument::AlignRight}}, {"Name", "Amount"});
    // Every fifth row holds a long text that wraps to several lines.
    for (int i = 1; i <= 300; ++i)
        doc.AddRow({i % 5 == 0 ? QStringLiteral("row %1 with a long name that wraps inside its cell").arg(i)
                               : QStringLiteral("row %1").arg(i),
                    QString::number(i * 10)});
    doc.EndTable();
    ASSERT_GT(doc.PageCount(), 2);
    int rows = 0;
    for (int p = 1; p <= doc.PageCount(); ++p) {
        const auto frames = rowFrames(doc, p);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(frames.first().shaded) << "page " << p;  // the header row first
        EXPECT_DOUBLE_EQ(frames.first().rect.top(), doc.MarginTop);
        const auto texts = textItems(doc, p);
        EXPECT_EQ(texts[0].text, "Name");
        EXPECT_EQ(texts[1].text, "Amount");
        for (const Item& f : frames) {
            EXPECT_LE(f.rect.bottom(), doc.PageHeight() - doc.MarginBottom + 0.001);  // whole rows only
            rows += f.shaded ? 0 : 1;
        }
        for (int i = 1; i < frames.size(); ++i)
            EXPECT_DOUBLE_EQ(frames[i].rect.top(), frames[i - 1].rect.bottom());
        // Every line of a row lies inside its frame on the same page.
        for (const Item& t : texts) {
            bool inside = false;
            for (const Item& f : frames)
                inside = inside || (t.rect.top() >= f.rect.top() && t.rect.bottom() <= f.rect.bottom());
            EXPECT_TRUE(inside) << t.text.toStdString();
        }
    }
    EXPECT_EQ(rows, 300);
    // The amounts are right aligned, the names left.
    const auto texts = textItems(doc, 1);
    EXPECT_EQ(texts[2].align, PrintDocument::AlignLeft);
    EXPECT_EQ(texts[3].align, PrintDocument::AlignRight);
}

TEST_F(PrintDocumentTest, CellsAreListsSoAnyCharacterPrints)
{
    doc.StartTable({{3000, 0}, {3000, 0}, {3000, 0}}, {});
    doc.AddRow({QStringLiteral("Café þorn"), QStringLiteral("ÿes; no"), QStringLiteral("a|b")});
    const auto texts = textItems(doc, 1);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].text, QStringLiteral("Café þorn"));
    EXPECT_EQ(texts[1].text, QStringLiteral("ÿes; no"));
    EXPECT_EQ(texts[2].text, QStringLiteral("a|b"));
}

TEST_F(PrintDocumentTest, ASpanningCellCoversItsColumns)
{
    doc.CurrentX = doc.MarginLeft;
    doc.StartTable({{1000, 0}, {1000, 0}, {1000, 0}}, {});
    doc.AddRow({QStringLiteral("band"), QStringLiteral("c")}, {2, 1});
    const auto texts = textItems(doc, 1);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_GT(texts[0].rect.width(), 1500.0);
    EXPECT_DOUBLE_EQ(texts[1].rect.left(), doc.MarginLeft + 2000 + 60);
}

TEST_F(PrintDocumentTest, TheFooterHasThreePartsOnEveryPage)
{
    struct Case {
        QString footer;
        QStringList parts;
    } cases[] = {
        {"Company||Printed on 01/02/2026", {"Company", "", "Printed on 01/02/2026"}},
        {"Left only", {"Left only", "", ""}},
        {"a|b|c|d", {"a", "b", "c|d"}},
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) {
        doc.Footer = c.footer;
        EXPECT_EQ(doc.FooterParts(), c.parts) << c.footer.toStdString();
    }
    doc.Footer = "Company||Printed on 01/02/2026";
    doc.NewPage();
    doc.EndDoc();
    for (int p = 1; p <= 2; ++p) {
        const auto texts = textItems(doc, p);
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0].text, "Company");
        EXPECT_EQ(texts[0].align, PrintDocument::AlignLeft);
        EXPECT_EQ(texts[1].text, "Printed on 01/02/2026");
        EXPECT_EQ(texts[1].align, PrintDocument::AlignRight);
        EXPECT_GT(texts[0].rect.top(), doc.PageHeight() - doc.MarginBottom);
        EXPECT_TRUE(texts[1].rect.bottom() <= doc.PageHeight());
    }
}

TEST_F(PrintDocumentTest, OverlaysDrawOverFinishedPagesAndGoBack)
{
    doc.Paragraph("one");
    doc.NewPage();
    doc.Paragraph("two");
    doc.EndDoc();
    for (int p = 1; p <= 2; ++p) {
        doc.StartOverlay(p);
        doc.TextAlign = PrintDocument::AlignCentreBottom;
        doc.TextAt(QStringLiteral("Page %1 of 2").arg(p));
        doc.EndOverlay();
    }
    EXPECT_EQ(doc.PageText(1), "one\nPage 1 of 2");
    EXPECT_EQ(doc.PageText(2), "two\nPage 2 of 2");
    doc.StartOverlay(3);  // no such page: nothing changes
    doc.TextAt("x");
    EXPECT_EQ(doc.PageText(2), "two\nPage 2 of 2\nx");
}

TEST_F(PrintDocumentTest, TurningThePaperSwapsItsSides)
{
    const double w = doc.PageWidth(), h = doc.PageHeight();
    doc.Orientation = PrintDocument::Landscape;
    EXPECT_DOUBLE_EQ(doc.PageWidth(), h);
    EXPECT_DOUBLE_EQ(doc.PageHeight(), w);
    EXPECT_DOUBLE_EQ(doc.PrintableWidth(), h - doc.MarginLeft - doc.MarginRight);
}

// Dark pixels in a band of an image.
int inkIn(const QImage& img, const QRect& band)
{
    int n = 0;
    for (int y = std::max(0, band.top()); y <= std::min(img.height() - 1, band.bottom()); ++y)
        for (int x = std::max(0, band.left()); x <= std::min(img.width() - 1, band.right()); ++x)
            n += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST_F(PrintDocumentTest, APageImageShowsTheTextWhereItWasLaidOut)
{
    doc.Font.Size = 20;
    doc.IndentLeft = 2000;
    doc.Paragraph("Ledger");
    doc.EndDoc();
    const Item line = textItems(doc, 1).first();
    const double dpi = 96;
    const QImage img = doc.PageImage(1, dpi);
    EXPECT_EQ(img.width(), int(std::ceil(doc.PageWidth() * dpi / 1440)));
    const double k = dpi / 1440;
    const double width = doc.TextWidth(doc.Font, "Ledger");
    const QRect laidOut(int(line.rect.left() * k), int(line.rect.top() * k), int(width * k) + 1, int(line.rect.height() * k) + 1);
    EXPECT_GT(inkIn(img, laidOut), 50);
    // The ink ends where the measured width ends: the painted font is the measured one.
    EXPECT_EQ(inkIn(img, QRect(laidOut.right() + 3, laidOut.top(), 200, laidOut.height())), 0);
    EXPECT_GT(inkIn(img, QRect(laidOut.right() - int(width * k / 6), laidOut.top(), int(width * k / 6), laidOut.height())), 0);
    EXPECT_EQ(inkIn(img, QRect(0, 0, img.width(), laidOut.top() - 2)), 0);
}

TEST_F(PrintDocumentTest, APictureIsScaledIntoItsRectangle)
{
    QPicture pic;
    {
        QPainter p(&pic);
        p.fillRect(QRect(0, 0, 100, 50), Qt::black);
    }
    doc.DrawPicture(pic, QRectF(1440, 1440, 2880, 1440));
    const QImage img = doc.PageImage(1, 72);  // 20 twips to the dot
    EXPECT_LT(qGray(img.pixel(72 + 70, 72 + 30)), 64);
    EXPECT_EQ(qGray(img.pixel(72 + 150, 72 + 30)), 255);
    EXPECT_EQ(qGray(img.pixel(72 + 70, 72 + 80)), 255);
}

TEST_F(PrintDocumentTest, APdfFileHoldsEveryPageAndItsTexts)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    doc.Footer = "Larkspur||right part";
    doc.Paragraph("Alpha page");
    doc.NewPage();
    doc.Paragraph("Beta page");
    doc.EndDoc();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(doc.WritePdf(pdf));
    QProcess p;
    p.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains("Alpha page") && pages[0].contains("Larkspur") && pages[0].contains("right part"));
    EXPECT_TRUE(pages[1].contains("Beta page") && !pages[1].contains("Alpha"));
    // A file that cannot be written is a failure, not a silent success.
    EXPECT_FALSE(doc.WritePdf(dir.filePath("missing/folder/out.pdf")));
    rt::PrintJob job;
    job.outputFile = dir.filePath("job.pdf");
    job.fromPage = 2;
    job.toPage = 2;
    ASSERT_TRUE(doc.Print(job));
    p.start(pdftotext, {job.outputFile, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString second = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(second.contains("Beta page"));
    EXPECT_FALSE(second.contains("Alpha page"));
}

}  // namespace
