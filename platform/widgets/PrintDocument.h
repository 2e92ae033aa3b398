// The print document behind printouts and the print preview: paragraphs wrapped within indents and
// split across pages, texts at a position, tables (cells given as lists, widths in twips, alignment,
// a header row repeated on every page, rows kept whole, cells spanning columns), vector pictures in a
// rectangle, a three-part footer and drawing over finished pages.
//
// Text wraps only between words: a word (a number, an address) wider than its line or cell is never
// split; it gets a line of its own in a smaller size of its font that fits (a table whose rows are
// known beforehand widens such columns instead, WidenToWords). A table wider than the
// room to the right margin moves left, and one wider than the printable width is fitted to it with
// every column narrowed in proportion, so no column is lost at the page's edge.
//
// Everything is laid out once, in twips, with fonts measured at one fixed resolution, so the
// preview, a PDF file, a printer and an image break their pages at the same places. Pages are
// painted one at a time with QPainter; painting a page costs what that page holds, whatever its
// number.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class QFont;
class QFontMetricsF;
class QImage;
class QPagedPaintDevice;
class QPainter;
class QPicture;

namespace rt {
struct PrintJob;
}

// A font of the document: name, size in points, bold, italic and the character set (kept, not used:
// fonts carry every script).
struct PrintFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10;
    bool Bold = false;
    bool Italic = false;
    int Charset = 0;
    friend bool operator==(const PrintFont&, const PrintFont&) = default;
};

class PrintDocument {
public:
    // Text alignment codes: 0 left, 1 and 5 centred, 2 right.
    enum Align : int { AlignLeft = 0, AlignCentre = 1, AlignRight = 2, AlignCentreBottom = 5 };
    enum Orientation : int { Portrait = 0, Landscape = 1 };
    // A table column: width in twips and alignment (AlignLeft, AlignCentre or AlignRight).
    struct Column {
        double Width = 1440;
        int Align = AlignLeft;
    };
    // One thing drawn on a page, in twips from the page's top left corner.
    struct Item {
        enum Kind : unsigned char { Text, RowFrame, Picture };
        Kind kind = Text;
        unsigned char align = AlignLeft;
        bool shaded = false;       // a header row's frame
        unsigned short font = 0;   // index into the document's fonts (Text)
        int ref = -1;              // table (RowFrame) or picture (Picture) index
        QRectF rect;
        QString text;
    };

    PrintDocument();
    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    // ---- Page set-up (twips) -------------------------------------------------------------------------
    // Paper size in portrait; the orientation turns it.
    double PaperWidth = 11906;   // A4
    double PaperHeight = 16838;
    int Orientation = Portrait;
    double MarginLeft = 1080;
    double MarginRight = 1080;
    double MarginTop = 1080;
    double MarginBottom = 1440;
    double MarginHeader = 720;
    double MarginFooter = 720;
    double Zoom = 100;  // the preview's zoom in percent; not part of the layout

    double PageWidth() const { return Orientation == Landscape ? PaperHeight : PaperWidth; }
    double PageHeight() const { return Orientation == Landscape ? PaperWidth : PaperHeight; }
    // Page width less the left and right margins.
    double PrintableWidth() const { return PageWidth() - MarginLeft - MarginRight; }

    // ---- Running state -------------------------------------------------------------------------------
    double CurrentX = 0;
    double CurrentY = 0;
    double IndentLeft = 0;
    double IndentRight = 0;
    int TextAlign = AlignLeft;
    PrintFont Font;
    // The footer's font, and the footer: "left|centre|right" (missing parts are empty).
    PrintFont HdrFont{QStringLiteral("Arial"), 8, false, true, 0};
    QString Footer;
    // Header cells of the next table are bold.
    bool TableHeaderBold = true;

    // ---- Building ------------------------------------------------------------------------------------
    // Forgets every page and starts page 1 at the top margin.
    void StartDoc();
    void EndDoc();
    bool Building() const { return building_; }
    void NewPage();
    // Prints text between the indents from the current Y, wrapping words and moving to a new page
    // where a line would cross the bottom margin; the current Y ends below the last line. Line breaks
    // in the text start new lines.
    void Paragraph(const QString& text);
    // Prints one line at the current position without wrapping (centred and right aligned between the
    // indents); the current X moves past a left-aligned text.
    void TextAt(const QString& text);
    // A vector picture scaled into a rectangle of the current page.
    void DrawPicture(const QPicture& picture, const QRectF& rect);

    // A table at the current X and Y: the header row (may be empty) is printed at once and again at
    // the top of every page the table continues on. A table that would cross the right margin starts
    // further left, at the left margin at most, and is narrowed in proportion to the printable width
    // when it is wider still (TableEdges gives the widths used).
    void StartTable(const QVector<Column>& columns, const QStringList& header);
    // Adds a row; a row never splits across pages. spans[i] > 1 lets cell i cover as many columns.
    void AddRow(const QStringList& cells, const QVector<int>& spans = {});
    // Widens each column narrower than the widest word of its cells, in the current font (the
    // header's words in the header font), to fit that word; never narrows one. For tables whose rows
    // are all known before they print.
    void WidenToWords(QVector<Column>& columns, const QStringList& header, const QVector<QStringList>& rows);
    void EndTable();
    bool InTable() const { return table_ >= 0; }

    // Drawing over a finished page: texts and pictures go onto that page until EndOverlay.
    void StartOverlay(int page);
    void EndOverlay();

    // ---- Reading and painting -------------------------------------------------------------------------
    int PageCount() const { return int(pages_.size()); }
    const QVector<Item>& PageItems(int page) const;
    // The texts of a page in the order they were laid out, one a line (the footer last).
    QString PageText(int page) const;
    // Left edges of a table's columns and the right edge of its last, in twips (RowFrame's ref).
    QVector<double> TableEdges(int table) const;
    // The footer's three parts.
    QStringList FooterParts() const;
    // A font of the document by its index (an Item's font), and a picture by its index (a Picture's
    // ref; nothing for an unknown one).
    PrintFont FontAt(int index) const;
    const QPicture* PictureAt(int index) const;
    // Paints a page on a painter whose device shows the whole page at dpi dots per inch.
    void PaintPage(int page, QPainter& painter, double dpi) const;
    // The page as an image at a resolution (white background).
    QImage PageImage(int page, double dpi) const;
    // Paints pages from..to (1-based, 0 for the first or last) on a paged device, one after another.
    bool PaintTo(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0) const;
    // Writes the pages as a PDF file; false when it cannot be written.
    bool WritePdf(const QString& path, int fromPage = 0, int toPage = 0) const;
    // Sends the pages to the job's printer, or to its output file as PDF when one is named.
    bool Print(const rt::PrintJob& job) const;

    // Height in twips of a line of a font, and the width of a text in it.
    double LineHeight(const PrintFont& font) const;
    double TextWidth(const PrintFont& font, const QString& text) const;

private:
    struct Table {
        QVector<Column> columns;
        QVector<double> edges;  // left edge of each column and the right edge of the last, in twips
        QStringList header;
        int headerFont = 0;
        int bodyFont = 0;
    };
    struct Measured;

    int fontIndex(const PrintFont& font);
    const Measured& measured(int fontIndex) const;
    QVector<Item>& page();
    double bottomLimit() const { return PageHeight() - MarginBottom; }
    // A line of wrapped text; size is the smaller point size of a word shrunk to fit (0: the font's own).
    struct Line {
        QString text;
        double size = 0;
    };
    // Lines of a text within a width, broken only between words.
    QVector<Line> wrap(int font, const QString& text, double width) const;
    // The largest size of the font, in tenths of a point, at which the word fits the width.
    double fittingSize(int font, const QString& word, double width) const;
    // A text item of a wrapped line at its line's place (a shrunk word on the line's baseline).
    Item lineItem(int font, const Line& line, const QRectF& rect, int align);
    void addTableRow(const QStringList& cells, const QVector<int>& spans, bool header);
    double rowHeight(const Table& t, const QStringList& cells, const QVector<int>& spans, int font,
                     QVector<QVector<Line>>& lines) const;

    QVector<QVector<Item>> pages_;
    QVector<PrintFont> fonts_;
    mutable std::vector<std::unique_ptr<Measured>> metrics_;
    QVector<Table> tables_;
    std::vector<std::shared_ptr<QPicture>> pictures_;
    int current_ = -1;    // page being written (0-based)
    int overlayReturn_ = -1;
    int table_ = -1;      // table being added to
    bool building_ = false;
};
