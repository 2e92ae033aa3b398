/*
 * Turns a laid-out print document into RTF bytes. Rtf reads each page's blocks in order and hands
 * tables and pictures to helpers that return byte strings, while text lines become paragraphs in
 * place. One RtfFonts object is shared by body and footer and collects families as they are met,
 * so the font table is made after both. Lengths are in twips, RTF's own unit, and pass through
 * rounded but unscaled.
 */
#include "platform/widgets/PrintRtfWriter.h"

#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintPageBlocks.h"
#include <QFile>
#include <QMap>
#include <QPicture>
#include <algorithm>
#include <cmath>

namespace {

QByteArray rtfNum(double twips) { return QByteArray::number(qint64(std::lround(twips))); }

// Font numbers of the RTF font table by family name.
class RtfFonts {
public:
    // Numbers run from 0 in the order families are first asked for, so a number is also the
    // family's index in order_. Asking is what registers a font: a family never passed here is
    // missing from table().
    int number(const QString& family)
    {
        const QString name = family.isEmpty() ? QStringLiteral("Arial") : family;
        auto it = numbers_.find(name);
        if (it != numbers_.end())
            return it.value();
        const int n = int(numbers_.size());
        numbers_.insert(name, n);
        order_ << name;
        return n;
    }
    QByteArray table() const
    {
        QByteArray out = "{\\fonttbl";
        for (int i = 0; i < order_.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil " + PrintRtfWriter::Escape(order_[i]) + ";}";
        return out + "}\n";
    }

private:
    QMap<QString, int> numbers_;
    QStringList order_;
};

// RTF counts font sizes in half points: 8.25 points is 16.5, written as \fs17. The closing space
// ends the last control word; without it, text that starts with a digit would be read as part of
// that word.
QByteArray rtfFontWords(RtfFonts& fonts, const PrintFont& f)
{
    QByteArray out = "\\f" + QByteArray::number(fonts.number(f.Name)) + "\\fs" + QByteArray::number(qint64(std::lround(f.Size * 2)));
    if (f.Bold)
        out += "\\b";
    if (f.Italic)
        out += "\\i";
    return out + ' ';
}

QByteArray rtfAlign(int align)
{
    switch (align) {
    case PrintDocument::AlignCentre:
    case PrintDocument::AlignCentreBottom:
        return "\\qc";
    case PrintDocument::AlignRight:
        return "\\qr";
    default:
        return "\\ql";
    }
}

// At 96 dots per inch a pixel is 15 twips: a picture 3000 twips wide is drawn 200 pixels wide,
// while \picwgoal keeps 3000 as its size on paper. A tiny rectangle still gets one pixel each way.
QByteArray rtfPicture(const QPicture* picture, const QRectF& rect)
{
    const int w = std::max(1, int(std::lround(rect.width() / 15.0)));
    const int h = std::max(1, int(std::lround(rect.height() / 15.0)));
    const QByteArray png = PrintPageBlocks::PictureAsPng(picture, w, h);
    QByteArray out = "\\pard\\plain\\ql{\\pict\\pngblip\\picw" + QByteArray::number(w) + "\\pich" + QByteArray::number(h) +
                     "\\picwgoal" + rtfNum(rect.width()) + "\\pichgoal" + rtfNum(rect.height()) + "\n";
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + '\n';
    return out + "}\\par\n";
}

QByteArray rtfTable(const PrintDocument& doc, RtfFonts& fonts, const PrintPageBlocks::Block& block)
{
    QByteArray out;
    // RTF measures positions from the left margin, the blocks from the paper's edge. A table that
    // starts inside the margin is moved to it.
    const double left = std::max(0.0, block.rect.left() - doc.MarginLeft);
    for (const PrintPageBlocks::Row& row : block.rows) {
        out += "\\trowd\\trgaph60\\trleft" + rtfNum(left);
        if (row.header)
            out += "\\trhdr";
        out += "\\trkeep";
        double edge = left;
        for (int c = 0; c < row.cells.size(); ++c) {
            // \cellx takes a cell's right edge, not its width, so the widths are added up: from
            // left 0, widths of 1440 and 2880 give 1440 and 4320. A cell without a width gets one
            // inch.
            edge += c < block.widths.size() ? block.widths[c] : 1440;
            // Borders and shading belong to the cell that the next \cellx ends, so they must come
            // before it. \clcbpat2 is the light grey, entry 2 of the colour table in Rtf.
            out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            if (row.header)
                out += "\\clcbpat2";
            out += "\\cellx" + rtfNum(edge);
        }
        out += '\n';
        for (const PrintPageBlocks::Cell& cell : row.cells) {
            out += "\\pard\\plain\\intbl" + rtfAlign(cell.align) + '{';
            // A negative font number means the cell has none; after \plain its text takes the
            // default font.
            if (cell.font >= 0)
                out += rtfFontWords(fonts, doc.FontAt(cell.font));
            out += PrintRtfWriter::Escape(cell.text) + "}\\cell\n";
        }
        out += "\\row\n";
    }
    return out + "\\pard\\plain\n";
}

}  // namespace

QByteArray PrintRtfWriter::Escape(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // A signed 16-bit number and "?" (as a hex escape, which every reader skips alike) for
            // readers without Unicode; surrogate pairs go as two escapes.
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
        }
    }
    return out;
}

QByteArray PrintRtfWriter::Rtf(const PrintDocument& doc)
{
    RtfFonts fonts;
    // Asked for first so that the footer's font gets number 0, which \deff0 names as the default.
    fonts.number(doc.HdrFont.Name);
    QByteArray body;
    const int count = doc.PageCount();
    for (int page = 1; page <= count; ++page) {
        for (const PrintPageBlocks::Block& b : PrintPageBlocks::Read(doc, page)) {
            switch (b.kind) {
            case PrintPageBlocks::Block::Line: {
                const double indent = std::max(0.0, b.rect.left() - doc.MarginLeft);
                body += "\\pard\\plain" + rtfAlign(b.align);
                // Only left-aligned lines carry their indent; centred and right-aligned ones are
                // placed between the margins by the reader.
                if (b.align == PrintDocument::AlignLeft && indent > 0)
                    body += "\\li" + rtfNum(indent);
                body += '{' + rtfFontWords(fonts, doc.FontAt(b.font)) + Escape(b.text) + "}\\par\n";
                break;
            }
            case PrintPageBlocks::Block::Table:
                body += rtfTable(doc, fonts, b);
                break;
            case PrintPageBlocks::Block::Picture:
                body += rtfPicture(doc.PictureAt(b.picture), b.rect);
                break;
            }
        }
        // The last page gets no break, which would add an empty page at the end.
        if (page < count)
            body += "\\pard\\plain\\page\n";
    }

    // The footer: the document's footer parts on one line (left, centre, right tab stops) and the
    // page number line below it.
    const QStringList parts = doc.FooterParts();
    const QByteArray hdr = rtfFontWords(fonts, doc.HdrFont);
    const double width = doc.PrintableWidth();
    // value() gives an empty string for a part that is not there, so both tabs remain and the
    // other parts keep their places. The numbers in \fldrslt are what a reader shows until it
    // works out the fields.
    QByteArray footer = "{\\footer\\pard\\plain\\tqc\\tx" + rtfNum(width / 2) + "\\tqr\\tx" + rtfNum(width) + '{' + hdr +
                        Escape(parts.value(0)) + "\\tab " + Escape(parts.value(1)) + "\\tab " + Escape(parts.value(2)) +
                        "}\\par\n\\pard\\plain\\qc{" + hdr +
                        "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt " +
                        QByteArray::number(std::max(1, count)) + "}}}\\par\n}\n";

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n" + fonts.table() +
                     "{\\colortbl;\\red0\\green0\\blue0;\\red232\\green232\\blue232;}\n";
    out += "\\paperw" + rtfNum(doc.PageWidth()) + "\\paperh" + rtfNum(doc.PageHeight()) + "\\margl" + rtfNum(doc.MarginLeft) +
           "\\margr" + rtfNum(doc.MarginRight) + "\\margt" + rtfNum(doc.MarginTop) + "\\margb" + rtfNum(doc.MarginBottom);
    if (doc.Orientation == PrintDocument::Landscape)
        out += "\\landscape";
    // \sectd resets the section's settings, so its paper size and header and footer distances have
    // to follow it.
    out += "\n\\sectd\\pgwsxn" + rtfNum(doc.PageWidth()) + "\\pghsxn" + rtfNum(doc.PageHeight()) + "\\headery" +
           rtfNum(doc.MarginHeader) + "\\footery" + rtfNum(doc.MarginFooter);
    if (doc.Orientation == PrintDocument::Landscape)
        out += "\\lndscpsxn";
    out += '\n';
    // The font table must hold every font before it is written: the body and footer are made first.
    return out + footer + body + "}\n";
}

bool PrintRtfWriter::Write(const PrintDocument& doc, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = Rtf(doc);
    // write() may only fill the file's buffer; a full disk can show first when close() flushes it,
    // so error() is asked after closing.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
