/*
 * Turns a laid-out print document into one self-contained HTML text and can save it as UTF-8. Html
 * goes through the pages in order, opens each with its anchor and navigation bar, and passes the
 * blocks that PrintPageBlocks::Read finds there to the markup for their kind. The helpers return
 * finished markup and share no state, so document texts are escaped at the point where they are
 * inserted. Write stores what Html returns.
 */
#include "platform/widgets/PrintHtmlWriter.h"

#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintPageBlocks.h"
#include <QFile>
#include <QPicture>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// A twip is 1/1440 inch and a CSS pixel 1/96 inch, so 1440 / 96 = 15.
constexpr double kHtmlTwipsPerPixel = 15.0;

QString htmlEscape(const QString& text) { return text.toHtmlEscaped(); }

// Rounds to whole pixels but never below 1: 1440 twips give 96, 5 twips give 1. The lower bound
// also keeps htmlPicture from asking for an image without any pixels.
int htmlPx(double twips) { return std::max(1, int(std::lround(twips / kHtmlTwipsPerPixel))); }

// A font as style declarations; the family is reduced to characters that cannot end the value.
QString htmlFontStyle(const PrintFont& f)
{
    QString family = f.Name;
    family.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")));
    // A name written wholly in a non-Latin script has lost all its letters by now.
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    // The filtered family holds no percent sign, so the second arg can fill only its own marker.
    // Sizes print without trailing zeros, 10 as 10 and 9.5 as 9.5.
    QString style = QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt").arg(family).arg(f.Size, 0, 'g', 4);
    if (f.Bold)
        style += QStringLiteral(";font-weight:bold");
    if (f.Italic)
        style += QStringLiteral(";font-style:italic");
    return style;
}

QString htmlAlign(int align)
{
    switch (align) {
    case PrintDocument::AlignCentre:
    case PrintDocument::AlignCentreBottom:
        return QStringLiteral("center");
    case PrintDocument::AlignRight:
        return QStringLiteral("right");
    default:
        return QStringLiteral("left");
    }
}

// The navigation bar of a page: first and previous, "Page n of m", next and last.
QString htmlNavigation(int page, int count)
{
    // Arrows and title go in unescaped, so they must already be valid markup; the target goes
    // through Anchor to match the id that Html writes.
    auto link = [](int target, const char* arrows, const char* title) {
        return QStringLiteral("<a href=\"#%1\" title=\"%2\" style=\"color:white;text-decoration:none\">%3</a>")
            .arg(PrintHtmlWriter::Anchor(target), QLatin1String(title), QLatin1String(arrows));
    };
    const QString nbsp4 = QStringLiteral("&#160;&#160;&#160;&#160;");
    // Targets are clamped to 1..count, so the previous link on page 1 leads to page 1 itself and
    // the next link on the last page stays there.
    return QStringLiteral("<p class=\"nav\" style=\"background-color:black;color:white;font-family:Tahoma,sans-serif;"
                          "font-size:small;margin:0;padding:2px\">") +
           QStringLiteral("<b>") + link(1, "&#x21E6;&#x21E6;", "First page") + QStringLiteral(" ") +
           link(std::max(1, page - 1), "&#x21E6;", "Previous page") + QStringLiteral("</b> |<b>") + nbsp4 +
           QStringLiteral("Page %1 of %2").arg(page).arg(count) + nbsp4 + QStringLiteral("</b>| <b>") +
           link(std::min(count, page + 1), "&#x21E8;", "Next page") + QStringLiteral(" ") +
           link(count, "&#x21E8;&#x21E8;", "Last page") + QStringLiteral("</b></p>\n");
}

QString htmlPicture(const QPicture* picture, const QRectF& rect)
{
    // The same pixel size is used to render the PNG and for the width and height attributes, so
    // the browser shows it unscaled.
    const int w = htmlPx(rect.width()), h = htmlPx(rect.height());
    const QByteArray png = PrintPageBlocks::PictureAsPng(picture, w, h);
    return QStringLiteral("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\" alt=\"Picture\"/></p>\n")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(w)
        .arg(h);
}

QString htmlTable(const PrintDocument& doc, const PrintPageBlocks::Block& block)
{
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse:collapse;"
                                 "margin-left:%1px\">\n")
                      .arg(htmlPx(std::max(0.0, block.rect.left() - doc.MarginLeft)));
    // Builds one table row; widths asks for width attributes, which the callers below request for
    // the table's first row only.
    auto row = [&](const PrintPageBlocks::Row& r, bool widths) {
        const char* tag = r.header ? "th" : "td";
        QString line = QStringLiteral("<tr>");
        for (int c = 0; c < r.cells.size(); ++c) {
            const auto& cell = r.cells[c];
            QString style = QStringLiteral("text-align:") + htmlAlign(cell.font < 0 && r.header ? 0 : cell.align);
            // Font -1 marks a cell that received no text, so there is no font to look up.
            if (cell.font >= 0)
                style += QLatin1Char(';') + htmlFontStyle(doc.FontAt(cell.font));
            line += QStringLiteral("<%1").arg(QLatin1String(tag));
            if (widths && c < block.widths.size())
                line += QStringLiteral(" width=\"%1\"").arg(htmlPx(block.widths[c]));
            // One arg call with all values fills the markers in a single pass, so a cell text that
            // itself contains %3 stays as it is; chained calls would replace it.
            line += QStringLiteral(" style=\"%1\">%2</%3>").arg(htmlEscape(style), htmlEscape(cell.text), QLatin1String(tag));
        }
        return line + QStringLiteral("</tr>\n");
    };
    // Counts just the unbroken run of header rows at the top. A header row after a body row would
    // stay in the table body, though still with th cells.
    int first = 0;
    while (first < block.rows.size() && block.rows[first].header)
        ++first;
    if (first > 0) {
        out += QStringLiteral("<thead>\n");
        for (int i = 0; i < first; ++i)
            out += row(block.rows[i], i == 0);
        out += QStringLiteral("</thead>\n");
    }
    out += QStringLiteral("<tbody>\n");
    // The first body row carries the widths only when no header row has done so.
    for (int i = first; i < block.rows.size(); ++i)
        out += row(block.rows[i], first == 0 && i == 0);
    // A table with nothing but header rows still gets one empty body row, spanning all columns, so
    // that tbody is not left without a row. The colspan is at least 1.
    if (first == block.rows.size())
        out += QStringLiteral("<tr><td colspan=\"%1\"></td></tr>\n").arg(std::max<qsizetype>(1, block.widths.size()));
    return out + QStringLiteral("</tbody>\n</table>\n");
}

}  // namespace

QString PrintHtmlWriter::Anchor(int page) { return QStringLiteral("page%1").arg(page); }

QString PrintHtmlWriter::Html(const PrintDocument& doc, const QString& title)
{
    const int count = doc.PageCount();
    QString out = QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                                 "<meta charset=\"utf-8\"/>\n<title>%1</title>\n</head>\n<body>\n")
                      .arg(htmlEscape(title));
    // Empty parts are dropped before joining, so the parts A, empty, B print as "A | B", and a
    // footer with no parts prints no paragraph.
    QStringList footer = doc.FooterParts();
    footer.removeAll(QString());
    for (int page = 1; page <= count; ++page) {
        // The last page gets no page break, which would otherwise add a blank sheet when the HTML
        // is printed.
        out += QStringLiteral("<div class=\"page\"%1>\n<a id=\"%2\" name=\"%2\"></a>\n")
                   .arg(page < count ? QStringLiteral(" style=\"page-break-after:always\"") : QString(), Anchor(page));
        out += htmlNavigation(page, count);
        // Read leaves out the footer band, so the footer is written once, below, from FooterParts.
        for (const PrintPageBlocks::Block& b : PrintPageBlocks::Read(doc, page)) {
            switch (b.kind) {
            case PrintPageBlocks::Block::Line:
                // Lines were already wrapped by the layout; each becomes its own paragraph, which
                // keeps the document's line breaks.
                out += QStringLiteral("<p style=\"%1;text-align:%2\">%3</p>\n")
                           .arg(htmlEscape(htmlFontStyle(doc.FontAt(b.font))), htmlAlign(b.align), htmlEscape(b.text));
                break;
            case PrintPageBlocks::Block::Table:
                out += htmlTable(doc, b);
                break;
            case PrintPageBlocks::Block::Picture:
                out += htmlPicture(doc.PictureAt(b.picture), b.rect);
                break;
            }
        }
        if (!footer.isEmpty())
            out += QStringLiteral("<p class=\"footer\" style=\"%1\">%2</p>\n")
                       .arg(htmlEscape(htmlFontStyle(doc.HdrFont)), htmlEscape(footer.join(QStringLiteral(" | "))));
        out += QStringLiteral("</div>\n");
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

bool PrintHtmlWriter::Write(const PrintDocument& doc, const QString& title, const QString& path)
{
    QFile file(path);
    // Opening already empties an existing file, before the HTML is built.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = Html(doc, title).toUtf8();
    // Success needs the full byte count and no error after close, because QFile buffers writes and
    // flushes the rest when closing.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
