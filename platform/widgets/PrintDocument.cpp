/*
 * Lays out a document as pages of positioned items (texts, row frames, pictures) in twips, and
 * paints those pages later at the resolution asked for. StartDoc opens the first page; paragraphs,
 * texts and table rows then add items at the current position, pictures at a given rectangle.
 * EndDoc adds the footers, so it must come after the last page has been made. Items refer to their
 * font, table or picture by its index in lists kept beside the pages. Images, PDF files and other
 * paged devices share PaintPage, so line and page breaks do not depend on the device.
 */
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/WidgetsOnDemand.h"
#include "platform/runtime/Product.h"

#include "platform/runtime/HostServices.h"
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Fonts are measured at 72 dots per inch and twenty times their size: one unit is then one twip.
constexpr double kPrintTwipsPerInch = 1440;
// Blank space in twips on each side of a cell's text: 3 points left and right, 1.5 points above
// and below.
constexpr double kPrintCellPadX = 60;
constexpr double kPrintCellPadY = 30;
constexpr double kPrintNarrowest = 200;  // a paragraph never wraps narrower than this

// The image gives the font metrics a fixed 72 dots per inch, so that measuring does not depend on
// the screen.
const QPaintDevice* printMeasureDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(72 / 0.0254));
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return &device;
}

// A size of zero or less is not valid for a QFont, so it becomes 1 here.
QFont printQFont(const PrintFont& f, double pointSize)
{
    QFont q(f.Name);
    q.setPointSizeF(pointSize > 0 ? pointSize : 1);
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    // Unhinted outlines scale linearly, so widths measured once hold at every resolution.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(true);
    return q;
}

// Gives the horizontal part only: text is drawn from the top of its rectangle, so the bottom
// variant of centre counts as plain centre, and a value without a case goes left.
int printQtAlign(int align)
{
    switch (align) {
    case PrintDocument::AlignCentre:
    case PrintDocument::AlignCentreBottom:
        return Qt::AlignHCenter;
    case PrintDocument::AlignRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

}  // namespace

// A font at twenty times its size with the measures taken from it, in twips. The font must stay
// declared before the metrics, because members are initialised in that order and the metrics are
// made from it.
struct PrintDocument::Measured {
    explicit Measured(const PrintFont& f)
        : font(printQFont(f, f.Size * 20)), metrics(font, printMeasureDevice())
    {
        lineHeight = metrics.lineSpacing();
        spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    }
    QFont font;
    QFontMetricsF metrics;
    double lineHeight = 0;
    double spaceWidth = 0;
};

PrintDocument::PrintDocument() = default;
PrintDocument::~PrintDocument() = default;

// ---- Fonts -------------------------------------------------------------------------------------------

int PrintDocument::fontIndex(const PrintFont& font)
{
    // Equal fonts share one entry. Entries are only ever appended, also across StartDoc, so an
    // index held by an item or a table stays valid.
    for (int i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font)
            return i;
    fonts_.append(font);
    return int(fonts_.size()) - 1;
}

// The measures are made on first use and kept in a list that runs parallel to the fonts. Each one
// is held by pointer, so a reference returned here survives the list growing for another font.
const PrintDocument::Measured& PrintDocument::measured(int index) const
{
    if (metrics_.size() < size_t(fonts_.size()))
        metrics_.resize(size_t(fonts_.size()));
    auto& m = metrics_[size_t(index)];
    if (!m)
        m = std::make_unique<Measured>(fonts_[index]);
    return *m;
}

// Measures afresh on each call, since a const method cannot register the font for the cached
// measures.
double PrintDocument::LineHeight(const PrintFont& font) const
{
    return Measured(font).lineHeight;
}

double PrintDocument::TextWidth(const PrintFont& font, const QString& text) const
{
    return Measured(font).metrics.horizontalAdvance(text);
}

// Fills each line with as many words as fit. A returned line with a size above zero holds a single
// word that needs that smaller font size; the others use the font as it is.
QVector<PrintDocument::Line> PrintDocument::wrap(int font, const QString& text, double width) const
{
    const Measured& m = measured(font);
    const bool breaks = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    // Covers empty text as well, which gives one empty line and so still takes a line's height in
    // a paragraph.
    if (!breaks && m.metrics.horizontalAdvance(text) <= width)
        return {Line{text}};
    QVector<Line> lines;
    QString normal = text;
    // The pair must be replaced before the single carriage return, or a Windows line end would
    // count as two breaks.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& para : normal.split(QLatin1Char('\n'))) {
        if (m.metrics.horizontalAdvance(para) <= width) {
            lines << Line{para};
            continue;
        }
        QString line;
        double lineWidth = 0;
        for (const QString& word : para.split(QLatin1Char(' '))) {
            const double w = m.metrics.horizontalAdvance(word);
            // With a width of 1000, a line of 600, a blank of 50 and a word of 400, 1050 are
            // needed: the line is closed and the word starts the next one. Neighbouring blanks
            // yield empty words of width 0, which add their blank to a line already begun and
            // vanish at the start of one.
            const double needed = line.isEmpty() ? w : lineWidth + m.spaceWidth + w;
            if (needed <= width) {
                if (!line.isEmpty())
                    line += QLatin1Char(' ');
                line += word;
                lineWidth = needed;
                continue;
            }
            if (!line.isEmpty()) {
                lines << Line{line};
                line.clear();
                lineWidth = 0;
            }
            if (w <= width) {
                line = word;
                lineWidth = w;
                continue;
            }
            // A word wider than the line is kept whole, on a line of its own in a size that fits.
            lines << Line{word, fittingSize(font, word, width)};
        }
        // After an oversized word the rest is empty and adds no blank line, but the result never
        // stays without a line.
        if (!line.isEmpty() || lines.isEmpty())
            lines << Line{line};
    }
    return lines;
}

// Finds the size in points, in steps of a tenth, at which the word fits the width. The trial fonts
// are measured outside the font list, so that rejected sizes leave no entries in it.
double PrintDocument::fittingSize(int font, const QString& word, double width) const
{
    const PrintFont& f = fonts_[font];
    const double w = measured(font).metrics.horizontalAdvance(word);
    // Unhinted outlines scale almost linearly: start from the proportional size and step down.
    double tenths = std::floor(f.Size * 10 * std::max(0.0, width) / std::max(w, 1.0));
    // For size 10, a width of 1000 and a word of 1500 the search starts at 66 tenths, the whole
    // part of 66.7, which is 6.6 points. It ends at 1 point even if the word is still wider there.
    for (; tenths > 10; --tenths) {
        PrintFont smaller = f;
        smaller.Size = tenths / 10;
        if (Measured(smaller).metrics.horizontalAdvance(word) <= width)
            break;
    }
    return std::max(1.0, tenths / 10);
}

// Turns a wrapped line into a text item. It may register the smaller font of a shrunk word, and is
// therefore not const.
PrintDocument::Item PrintDocument::lineItem(int font, const Line& line, const QRectF& rect, int align)
{
    Item it;
    it.kind = Item::Text;
    it.align = (unsigned char)align;
    it.text = line.text;
    it.rect = rect;
    if (line.size > 0) {
        PrintFont smaller = fonts_[font];
        smaller.Size = line.size;
        // Text is drawn from the top of its rectangle, so the smaller font has to move down by the
        // difference of the ascents: with 190 and 125 the item goes 65 twips lower.
        const int small = fontIndex(smaller);
        // On the baseline of the line it stands in.
        it.rect.translate(0, measured(font).metrics.ascent() - measured(small).metrics.ascent());
        it.rect.setHeight(measured(small).lineHeight);
        font = small;
    }
    it.font = (unsigned short)font;
    return it;
}

// ---- Building ----------------------------------------------------------------------------------------

void PrintDocument::StartDoc()
{
    // Pages, tables and pictures go together, because items refer to the other two by index. The
    // fonts and their measures stay for the next document.
    pages_.clear();
    tables_.clear();
    pictures_.clear();
    table_ = -1;
    overlayReturn_ = -1;
    building_ = true;
    pages_.append(QVector<Item>());
    current_ = 0;
    // The margins are read here, so they must be set before the call to have an effect on the
    // starting position.
    CurrentX = MarginLeft;
    CurrentY = MarginTop;
}

void PrintDocument::EndDoc()
{
    // Makes a second call harmless: the footers are added once per document.
    if (!building_)
        return;
    EndTable();
    building_ = false;
    const QStringList parts = FooterParts();
    if (parts.join(QString()).isEmpty())
        return;
    // The footer of every page: left, centre and right parts on one line inside the footer margin.
    const int font = fontIndex(HdrFont);
    const double lh = measured(font).lineHeight;
    // The bottom of the line lies MarginFooter above the paper's edge. The three parts share this
    // one rectangle and differ only in their alignment.
    const QRectF line(MarginLeft, PageHeight() - MarginFooter - lh, PrintableWidth(), lh);
    for (auto& items : pages_) {
        const int aligns[3] = {AlignLeft, AlignCentre, AlignRight};
        for (int i = 0; i < 3; ++i) {
            if (parts[i].isEmpty())
                continue;
            Item it;
            it.kind = Item::Text;
            it.font = (unsigned short)font;
            it.align = (unsigned char)aligns[i];
            it.rect = line;
            it.text = parts[i];
            items.append(it);
        }
    }
}

QStringList PrintDocument::FooterParts() const
{
    // The result has exactly three parts: "a|b|c|d" gives "a", "b" and "c|d", while "a" gives "a"
    // and two empty ones.
    QStringList parts = Footer.split(QLatin1Char('|'));
    // A footer without bars is its left part; bars beyond the second stay in the right part.
    while (parts.size() > 3)
        parts[2] += QLatin1Char('|') + parts.takeAt(3);
    while (parts.size() < 3)
        parts << QString();
    return parts;
}

// The page that receives items, made on demand if there is none yet. The reference must not be
// kept across NewPage, which appends to the page list and may move its elements.
QVector<PrintDocument::Item>& PrintDocument::page()
{
    if (pages_.isEmpty()) {
        pages_.append(QVector<Item>());
        current_ = 0;
    }
    return pages_[std::clamp(current_, 0, int(pages_.size()) - 1)];
}

void PrintDocument::NewPage()
{
    // The new page goes to the end of the document and not behind the current one. CurrentX stays
    // as it is.
    pages_.append(QVector<Item>());
    current_ = int(pages_.size()) - 1;
    CurrentY = MarginTop;
}

void PrintDocument::Paragraph(const QString& text)
{
    const int font = fontIndex(Font);
    const double lh = measured(font).lineHeight;
    const double left = MarginLeft + IndentLeft;
    // The least width wins over the right margin, so large indents still leave room for text.
    const double width = std::max(kPrintNarrowest, PageWidth() - MarginRight - IndentRight - left);
    const QVector<Line> lines = wrap(font, text, width);
    for (const Line& line : lines) {
        // Text in an overlay never starts a page, as it belongs on the page chosen. The last
        // condition lets a line taller than the page stay at the top, where another new page would
        // not help.
        if (overlayReturn_ < 0 && CurrentY + lh > bottomLimit() && CurrentY > MarginTop)
            NewPage();
        if (!line.text.isEmpty())
            page().append(lineItem(font, line, QRectF(left, CurrentY, width, lh), TextAlign));
        // An empty line adds no item but still moves the position down, and a shrunk word takes
        // the full line height.
        CurrentY += lh;
    }
    CurrentX = MarginLeft;
}

// Writes one line without wrapping or a page break and leaves CurrentY alone.
void PrintDocument::TextAt(const QString& text)
{
    const int font = fontIndex(Font);
    const Measured& m = measured(font);
    const double w = m.metrics.horizontalAdvance(text);
    Item it;
    it.kind = Item::Text;
    it.font = (unsigned short)font;
    it.text = text;
    if (TextAlign == AlignLeft) {
        it.rect = QRectF(CurrentX, CurrentY, w, m.lineHeight);
        // Moving on by the width lets left-aligned calls follow each other on one line, also in
        // different fonts. The other alignments use the space between the margins and leave
        // CurrentX.
        CurrentX += w;
    } else {
        const double left = MarginLeft + IndentLeft;
        it.align = (unsigned char)TextAlign;
        it.rect = QRectF(left, CurrentY, std::max(w, PageWidth() - MarginRight - IndentRight - left), m.lineHeight);
    }
    page().append(it);
}

void PrintDocument::DrawPicture(const QPicture& picture, const QRectF& rect)
{
    // The document keeps its own copy, so the caller's picture need not outlive the call. The
    // current position does not change.
    pictures_.push_back(std::make_shared<QPicture>(picture));
    Item it;
    it.kind = Item::Picture;
    it.ref = int(pictures_.size()) - 1;
    it.rect = rect;
    page().append(it);
}

// ---- Tables ------------------------------------------------------------------------------------------

void PrintDocument::StartTable(const QVector<Column>& columns, const QStringList& header)
{
    table_ = -1;  // a table still open ends; the new one starts at the current X
    Table t;
    t.columns = columns;
    double total = 0;
    for (const Column& c : columns)
        total += std::max(0.0, c.Width);
    // A table that would cross the right margin moves left, and one wider than the printable width
    // is narrowed to it column by column in proportion: every column stays on the page.
    const double right = PageWidth() - MarginRight;
    if (CurrentX + total > right) {
        CurrentX = std::max(MarginLeft, right - total);
        if (total > PrintableWidth()) {
            // With a printable width of 9000 and columns of 12000 in total the scale is 0.75, and
            // a column of 4000 becomes 3000.
            const double scale = PrintableWidth() / total;
            for (Column& c : t.columns)
                c.Width = std::max(0.0, c.Width) * scale;
        }
    }
    // There is one edge more than there are columns: widths of 2000 and 3000 starting at 1000 give
    // 1000, 3000 and 6000. A negative width counts as 0, so the edges never run backwards.
    double x = CurrentX;
    for (const Column& c : t.columns) {
        t.edges << x;
        x += std::max(0.0, c.Width);
    }
    t.edges << x;
    t.header = header;
    // Both fonts are fixed here; a change of Font during the table does not reach its rows.
    PrintFont hf = Font;
    if (TableHeaderBold)
        hf.Bold = true;
    t.headerFont = fontIndex(hf);
    t.bodyFont = fontIndex(Font);
    // The table must be in the list, and its index set, before the header row is added, because
    // addTableRow reads it from there.
    tables_.append(t);
    table_ = int(tables_.size()) - 1;
    if (!header.isEmpty())
        addTableRow(header, {}, true);
}

void PrintDocument::AddRow(const QStringList& cells, const QVector<int>& spans)
{
    // Without an open table the row opens one of its own, with a default column for each cell and
    // no header.
    if (table_ < 0)
        StartTable(QVector<Column>(int(cells.size()), Column()), {});
    addTableRow(cells, spans, false);
}

// Grows the columns, and never shrinks them, until each word of the cells fits on a line at full
// size. It is meant for the columns before they go to StartTable, which may still narrow them to
// the page. Cells are matched to columns by position, without regard to spans.
void PrintDocument::WidenToWords(QVector<Column>& columns, const QStringList& header, const QVector<QStringList>& rows)
{
    PrintFont headerFont = Font;
    if (TableHeaderBold)
        headerFont.Bold = true;
    const QFontMetricsF& body = measured(fontIndex(Font)).metrics;
    const QFontMetricsF& heading = measured(fontIndex(headerFont)).metrics;
    // Words as wrap() finds them: between blanks and line breaks.
    static const QRegularExpression breaks(QStringLiteral("[ \\r\\n]+"));
    // A word 812.3 wide asks for 813 plus 120 of padding, so 933. Rounding up keeps the later
    // comparison in wrap from failing by a fraction.
    auto widen = [&](const QFontMetricsF& metrics, const QStringList& cells) {
        for (int c = 0; c < columns.size() && c < cells.size(); ++c)
            for (const QString& word : cells[c].split(breaks, Qt::SkipEmptyParts))
                columns[c].Width = std::max(columns[c].Width, std::ceil(metrics.horizontalAdvance(word)) + 2 * kPrintCellPadX);
    };
    widen(heading, header);
    for (const QStringList& row : rows)
        widen(body, row);
}

void PrintDocument::EndTable()
{
    // CurrentY stays below the last row, so what follows continues there at the left margin.
    table_ = -1;
    CurrentX = MarginLeft;
}

// Wraps the cells of a row and returns the row's height. The lines of a cell are stored under its
// first column; the other columns it spans get none.
double PrintDocument::rowHeight(const Table& t, const QStringList& cells, const QVector<int>& spans, int font,
                                QVector<QVector<Line>>& lines) const
{
    const int n = int(t.columns.size());
    lines.resize(n);
    // Starting at 1 gives a row of empty cells the height of one line.
    int most = 1;
    for (int c = 0, cell = 0; c < n; ++cell) {
        // A missing or non-positive span counts as 1, and one reaching past the last column is
        // cut. In four columns, spans of 2 and 5 cover two columns each.
        const int span = std::clamp(cell < spans.size() ? spans[cell] : 1, 1, n - c);
        const double width = t.edges[c + span] - t.edges[c] - 2 * kPrintCellPadX;
        const QString text = cell < cells.size() ? cells[cell] : QString();
        lines[c] = text.isEmpty() ? QVector<Line>() : wrap(font, text, std::max(1.0, width));
        most = std::max(most, int(lines[c].size()));
        for (int k = 1; k < span; ++k)
            lines[c + k].clear();
        c += span;
    }
    // Two lines of 240 give 480 plus 60 of padding, so a height of 540.
    return most * measured(font).lineHeight + 2 * kPrintCellPadY;
}

void PrintDocument::addTableRow(const QStringList& cells, const QVector<int>& spans, bool header)
{
    const int ti = table_;
    // The reference holds during the nested header call below, as adding a row does not add a
    // table.
    const Table& t = tables_[ti];
    const int font = header ? t.headerFont : t.bodyFont;
    QVector<QVector<Line>> lines;
    // The height has to be known before anything is drawn, because it decides on which page the
    // row goes.
    const double h = rowHeight(t, cells, spans, font, lines);
    // A row that does not fit goes whole to a new page, below the header row printed again; on an
    // empty page it stays (a row taller than a page cannot be kept whole anywhere).
    const double pageTop = MarginTop;
    if (CurrentY + h > bottomLimit() && CurrentY > pageTop) {
        NewPage();
        // The nested call passes header as true and so cannot repeat itself. It moves CurrentY
        // down, which places this row below the header.
        if (!header && !t.header.isEmpty())
            addTableRow(t.header, {}, true);
    } else if (header && CurrentY + h > bottomLimit() - measured(t.bodyFont).lineHeight - 2 * kPrintCellPadY &&
               CurrentY > pageTop) {
        // The test reserves room for one body row of a single line: with a body line of 240 that
        // is 300 twips below the header.
        NewPage();  // a header never stands alone at the foot of a page
    }
    // Fetched only after the page breaks above, which would leave an earlier reference dangling.
    QVector<Item>& items = page();
    Item frame;
    frame.kind = Item::RowFrame;
    frame.shaded = header;
    frame.ref = ti;
    frame.rect = QRectF(t.edges.first(), CurrentY, t.edges.last() - t.edges.first(), h);
    // The frame goes in before the texts, since items are painted in order and a header's shading
    // would cover them otherwise.
    items.append(frame);
    const double lh = measured(font).lineHeight;
    const int n = int(t.columns.size());
    // Walks the cells just as rowHeight does, so that each one finds its lines under its first
    // column. The two loops must change together.
    for (int c = 0, cell = 0; c < n; ++cell) {
        const int span = std::clamp(cell < spans.size() ? spans[cell] : 1, 1, n - c);
        const double left = t.edges[c] + kPrintCellPadX;
        const double width = t.edges[c + span] - t.edges[c] - 2 * kPrintCellPadX;
        double y = CurrentY + kPrintCellPadY;
        for (const Line& line : lines[c]) {
            if (!line.text.isEmpty())
                items.append(lineItem(font, line, QRectF(left, y, std::max(1.0, width), lh), t.columns[c].Align));
            y += lh;
        }
        c += span;
    }
    CurrentY += h;
}

// ---- Overlays ----------------------------------------------------------------------------------------

void PrintDocument::StartOverlay(int pageNumber)
{
    // Pages count from 1. A number out of range changes nothing, so drawing goes on where it was.
    if (pageNumber < 1 || pageNumber > PageCount())
        return;
    // Only the first of several calls records the page to return to: from page 5, overlays on
    // pages 1 and 2 followed by one EndOverlay lead back to page 5.
    if (overlayReturn_ < 0)
        overlayReturn_ = current_;
    current_ = pageNumber - 1;
}

// Restores the page only; CurrentX and CurrentY keep the values the overlay left.
void PrintDocument::EndOverlay()
{
    if (overlayReturn_ < 0)
        return;
    current_ = overlayReturn_;
    overlayReturn_ = -1;
}

// ---- Reading and painting ----------------------------------------------------------------------------

const QVector<PrintDocument::Item>& PrintDocument::PageItems(int pageNumber) const
{
    // An empty list that outlives the call, so that a reference can be returned for a page that
    // does not exist.
    static const QVector<Item> none;
    return pageNumber >= 1 && pageNumber <= PageCount() ? pages_[pageNumber - 1] : none;
}

QVector<double> PrintDocument::TableEdges(int table) const
{
    return table >= 0 && table < tables_.size() ? tables_[table].edges : QVector<double>();
}

PrintFont PrintDocument::FontAt(int index) const
{
    return index >= 0 && index < fonts_.size() ? fonts_[index] : PrintFont();
}

// The document owns the picture, so the pointer must not be used after StartDoc has dropped it. An
// index out of range gives null.
const QPicture* PrintDocument::PictureAt(int index) const
{
    return index >= 0 && size_t(index) < pictures_.size() ? pictures_[size_t(index)].get() : nullptr;
}

// The texts come in the order they were added, one per line: wrapped lines are separate and the
// footer parts stand last.
QString PrintDocument::PageText(int pageNumber) const
{
    QStringList texts;
    for (const Item& it : PageItems(pageNumber))
        if (it.kind == Item::Text)
            texts << it.text;
    return texts.join(QLatin1Char('\n'));
}

void PrintDocument::PaintPage(int pageNumber, QPainter& painter, double dpi) const
{
    if (pageNumber < 1 || pageNumber > PageCount() || dpi <= 0)
        return;
    painter.save();
    // Scales twips to the device's dots: at 1200 dots per inch one twip is 0.833 of a dot.
    const double k = dpi / kPrintTwipsPerInch;
    painter.scale(k, k);
    const QPaintDevice* device = painter.device();
    const double deviceDpi = device ? device->logicalDpiY() : dpi;
    // A font's size on the device: the painter's scale applies to text as well, so the size is given
    // in twips as the device counts points.
    QVector<QFont> fonts(fonts_.size());
    // Each font is built once per page, and only if a text there uses it.
    QVector<bool> made(fonts_.size(), false);
    QPen thin(QColor(0x80, 0x80, 0x80));
    thin.setWidthF(10);  // half a point
    for (const Item& it : pages_[pageNumber - 1]) {
        switch (it.kind) {
        case Item::Text: {
            if (!made[it.font]) {
                const PrintFont& f = fonts_[it.font];
                // At 96 dots per inch a 10 point font is asked for at 150 points, which the device
                // turns into 200 units: the 200 twips of 10 points.
                fonts[it.font] = printQFont(f, f.Size * kPrintTwipsPerInch / deviceDpi);
                made[it.font] = true;
            }
            painter.setFont(fonts[it.font]);
            painter.setPen(Qt::black);
            // The line breaks are already made, so the text stays on one line, and it is not
            // clipped if the device's widths differ slightly from the measured ones.
            painter.drawText(it.rect, printQtAlign(it.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                             it.text);
            break;
        }
        case Item::RowFrame: {
            if (it.shaded)
                painter.fillRect(it.rect, QColor(0xE8, 0xE8, 0xE8));
            painter.setPen(thin);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(it.rect);
            if (it.ref >= 0 && it.ref < tables_.size()) {
                const QVector<double>& edges = tables_[it.ref].edges;
                // The outermost edges belong to the rectangle: of 1000, 3000 and 6000 only 3000
                // gets a line here.
                for (int i = 1; i + 1 < edges.size(); ++i)
                    painter.drawLine(QPointF(edges[i], it.rect.top()), QPointF(edges[i], it.rect.bottom()));
            }
            break;
        }
        case Item::Picture: {
            if (it.ref < 0 || size_t(it.ref) >= pictures_.size())
                break;
            const QPicture& pic = *pictures_[size_t(it.ref)];
            const QRectF bounds = pic.boundingRect();
            // Empty bounds would make the scale below divide by zero.
            if (bounds.width() <= 0 || bounds.height() <= 0)
                break;
            painter.save();
            // The steps act on the picture in reverse order: its top left corner moves to the
            // origin, then it is stretched to the rectangle's size, then moved to its place.
            // Bounds of 200 by 100 in a rectangle of 1000 by 500 are scaled by 5.
            painter.translate(it.rect.topLeft());
            painter.scale(it.rect.width() / bounds.width(), it.rect.height() / bounds.height());
            painter.translate(-bounds.topLeft());
            // A picture played on a device of another resolution is scaled by the ratio of the two;
            // the rectangle alone gives its size here.
            if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
                painter.scale(double(pic.logicalDpiX()) / device->logicalDpiX(), double(pic.logicalDpiY()) / device->logicalDpiY());
            painter.drawPicture(QPointF(0, 0), pic);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QImage PrintDocument::PageImage(int pageNumber, double dpi) const
{
    // Paper 12240 twips wide at 96 dots per inch gives 816 pixels; a fraction is rounded up so
    // that the edge is not cut off.
    const int w = int(std::ceil(PageWidth() * dpi / kPrintTwipsPerInch));
    const int h = int(std::ceil(PageHeight() * dpi / kPrintTwipsPerInch));
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    // PaintPage reads the device's resolution to size its fonts, so the image must carry the one
    // asked for before painting starts.
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined contents, so the paper is painted first.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PaintPage(pageNumber, p, dpi);
    return img;
}

bool PrintDocument::PaintTo(QPagedPaintDevice& device, int fromPage, int toPage) const
{
    // A bound below 1 means the first or the last page, and an end beyond the document is cut to
    // the last page.
    const int first = fromPage < 1 ? 1 : fromPage;
    const int last = toPage < 1 || toPage > PageCount() ? PageCount() : toPage;
    QPainter p;
    if (!p.begin(&device))
        return false;
    const double dpi = device.logicalDpiX();
    for (int n = first; n <= last; ++n) {
        // Beginning to paint already opens the first page, so a new one is needed only between
        // pages.
        if (n > first)
            device.newPage();
        PaintPage(n, p, dpi);
    }
    return p.end();
}

namespace {

QPageLayout printPageLayout(const PrintDocument& doc)
{
    // Twips become inches, 12240 giving 8.5. The margins are zero because item positions already
    // count from the corner of the paper.
    const QPageSize size(QSizeF(doc.PaperWidth / kPrintTwipsPerInch, doc.PaperHeight / kPrintTwipsPerInch), QPageSize::Inch);
    return QPageLayout(size, doc.Orientation == PrintDocument::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

}  // namespace

bool PrintDocument::WritePdf(const QString& path, int fromPage, int toPage) const
{
    // Returns before the writer exists, so a document without pages leaves no file.
    if (PageCount() == 0)
        return false;
    QPdfWriter writer(path);
    writer.setResolution(1200);
    // The layout must be set before painting begins, or the first page would not have it.
    writer.setPageLayout(printPageLayout(*this));
    writer.setCreator(rt::Product::Title());
    return PaintTo(writer, fromPage, toPage);
}

bool PrintDocument::Print(const rt::PrintJob& job) const
{
    // A job that names an output file becomes a PDF and never reaches the printer code.
    if (!job.outputFile.isEmpty())
        return WritePdf(job.outputFile, job.fromPage, job.toPage);
    // Printers need Qt Print Support, in the library opened on first use.
    return RT_WIDGETS_ON_DEMAND(CbPrintOnPrinter)(*this, job, printPageLayout(*this));
}
