/*
 * Computes rectangles from sizes alone, with no widget and no state kept between calls.
 * ArrangePages divides the window into one container per page. LayoutPage fills a container: it
 * measures rows, columns and label width, asks LineCounts how many lines each control gets, then
 * walks a position down and across the columns. LayoutPageWhole repeats that with taller
 * containers while the full flag is set. LayoutBar and ParseShare stand apart from this path.
 */
#include "framework/views/KGUI_GenLayout.h"
#include <algorithm>
#include <cmath>

namespace {

using GenGeo = KGUI_DetailsGeometry;

int genNonNegative(int value) { return std::max(value, 0); }

}  // namespace

// ---- Pages of the window ---------------------------------------------------------------------------------

KGUI_GenLayout::PagesLayout KGUI_GenLayout::ArrangePages(const PagesInput& in)
{
    PagesLayout out;
    const int ww = genNonNegative(in.windowWidth);
    const int wh = genNonNegative(in.windowHeight);
    const int pages = std::max(in.pageCount, 1);
    // A share that is not a number would pass through the clamp unchanged, so a value that is not
    // finite becomes one half first.
    const double share = std::isfinite(in.share) ? std::clamp(in.share, 0.0, 1.0) : 0.5;
    int h = wh;
    if (pages >= 2)
        h = std::clamp(GenGeo::CLng(wh * share), 0, wh);
    out.commonHeight = h;
    out.pages.resize(pages);
    out.layOut.resize(pages);
    out.pages[0] = Rect{0, 0, ww, h};
    out.layOut[0] = true;
    // The area below the common area: the tab control, or one split page, takes all of it; with more
    // of them (tabs and split pages, or several split pages) each takes a band of its own, the tab
    // control first, so that none hides another.
    QVector<int> splitPages;
    // A page is split when there is no tab control or its tab is negative; the default of -1 also
    // covers a pageTab shorter than the page count.
    for (int p = 1; p < pages; ++p)
        if (!(in.hasTabs && in.pageTab.value(p, -1) >= 0))
            splitPages << p;
    const int bands = (in.hasTabs ? 1 : 0) + int(splitPages.size());
    const int below = genNonNegative(wh - h);
    // The division drops a remainder, which the last split page picks up below: 4000 twips in
    // three bands give 1333 each, and the last one reaches the window's bottom with 1334.
    const int band = bands > 1 ? below / bands : below;
    if (in.hasTabs) {
        const int top = std::max(h - 10, 0);
        // The tab control starts 10 above the end of the common area. Sharing the space, it still
        // ends where its band ends; alone, it leaves 400 free below: with wh 6000 and h 3000, top
        // is 2990 and height 2610.
        const int height = bands > 1 ? band + (h - top) : wh - top - 400;
        out.tab = Rect{0, top, genNonNegative(ww - 100), genNonNegative(height)};
    }
    for (int p = 1; p < pages; ++p) {
        const int tab = in.pageTab.value(p, -1);
        if (in.hasTabs && tab >= 0) {
            out.pages[p] = Rect{50, 380, genNonNegative(out.tab.Width - 100), genNonNegative(out.tab.Height - 380)};
            out.layOut[p] = tab == in.currentTab;
        } else {
            const int index = int(splitPages.indexOf(p)) + (in.hasTabs ? 1 : 0);
            const int top = bands > 1 ? h + index * band : h;
            const bool last = index == bands - 1;
            out.pages[p] = Rect{0, top, ww, genNonNegative(last || bands <= 1 ? wh - top : band)};
            out.layOut[p] = true;
        }
    }
    return out;
}

// ---- One page ----------------------------------------------------------------------------------------------

QVector<int> KGUI_GenLayout::LineCounts(const PageInput& in, const PageLayout& m)
{
    const int n = int(in.controls.size());
    QVector<int> lines(n, 1);
    const int counted = std::min(n, kMaxCountedControls);
    for (int i = 0; i < counted; ++i) {
        const Control& c = in.controls[i];
        if (c.kind == Kind::Grid)
            lines[i] = genNonNegative(c.gridRows) + 2;
        else if (c.kind == Kind::Pivot)
            lines[i] = 10;
        else if (c.widthChars <= m.chars)
            lines[i] = 1;
        else if (c.kind == Kind::TextBox1 && m.chars > 0)
            lines[i] = int(GenGeo::Int((c.widthChars - 0.001) / m.chars)) + 1;
        else
            lines[i] = 1;
    }

    // Column by column: the multi-line controls of a column grow or shrink so that it fills its lines.
    int start = 0;
    for (int column = 1; column <= m.columns && start < counted; ++column) {
        const bool last = column == m.columns;
        long long total = 0;
        int overflow = -1;
        QVector<int> examined;
        for (int j = start; j < counted; ++j) {
            total += lines[j];
            examined << j;
            // The control that overflows starts the next column. Its lines count in this column's
            // total and extra, but its own count is left for the next column to settle.
            if (!last && total > m.lines) {
                overflow = j;
                break;
            }
        }
        long long extra = 0;
        for (int j : examined)
            if (lines[j] > 1)
                extra += lines[j] - 1;
        if (extra > 0) {
            // Only lines beyond the first of each control can give way. Counts 1, 5 and 3 in a
            // last column of 7 lines: total 9, extra 6, factor 2/3, so they become 1, 4 and 2. A
            // column with lines to spare gets a factor above 1 and its controls grow.
            const double factor = 1.0 - double(total - m.lines) / double(extra);
            for (int j : examined)
                if (j != overflow && lines[j] >= 2)
                    lines[j] = std::max(1, GenGeo::CLng(std::clamp(1.0 + (lines[j] - 1) * factor, -1e6, 1e6)));
        }
        start = overflow >= 0 ? overflow : counted;
    }
    return lines;
}

KGUI_GenLayout::PageLayout KGUI_GenLayout::LayoutPage(const PageInput& in)
{
    PageLayout m;
    // Zero, negative and non-finite sizes fall back to 8, which gives rows of 315 twips and
    // characters of 125.
    const double size = in.fontSize > 0 && std::isfinite(in.fontSize) ? std::min(in.fontSize, 1000.0) : 8;
    m.rowH = std::max(1, GenGeo::CLng(37.5 * size + 15));
    m.charW = std::max(1, GenGeo::CLng(15.625 * size));
    // At least one column, also on a page without any names.
    m.columns = std::max(1, std::min(in.columns, in.nameCount));
    const int inner = in.containerWidth - 100;

    int barBottom = 0;
    if (in.hasBar) {
        m.bar = Rect{inner - genNonNegative(in.barWidth) - 100, 10, genNonNegative(in.barWidth), genNonNegative(in.barHeight)};
        barBottom = m.bar.Top + m.bar.Height;
    }
    int titleBottom = 0;
    if (in.hasTitle) {
        const int minWidth = GenGeo::CLng(genNonNegative(in.titleMeasureWidth) / 2.0);
        m.title.Left = 50;
        m.title.Height = genNonNegative(in.titleHeight);
        if (!in.hasBar) {
            m.title.Width = genNonNegative(inner - 100);
            m.title.Top = 10;
        } else {
            const int room = m.bar.Left - 150;
            // Beside the bar the title needs at least half its one-line width. A title measuring
            // 4000 with only 1750 of room goes below the bar at full width; with 2000 or more it
            // stays beside the bar, their bottoms level.
            if (room < minWidth) {
                m.title.Width = genNonNegative(inner - 100);
                m.title.Top = barBottom + 30;
            } else {
                m.title.Width = genNonNegative(room);
                m.title.Top = barBottom - m.title.Height;
            }
        }
        // A title taller than the bar would otherwise start above the page, as its bottom is
        // aligned with the bar's.
        m.title.Top = std::max(m.title.Top, 10);
        titleBottom = m.title.Top + m.title.Height;
    }
    m.top0 = std::max(in.hasTitle ? titleBottom + 100 : 0, in.hasBar ? barBottom + 100 : 0);
    m.bottom = in.containerHeight - 100;
    m.lines = genNonNegative(int(GenGeo::Int(double(m.bottom - m.top0) / m.rowH)));
    // A container of 9000 with two columns gives 4200 each; less 1500 for the label, 21.6
    // characters of 125 twips remain for the control.
    m.colW = genNonNegative(GenGeo::CLng(double(in.containerWidth) / m.columns - 300) - (m.columns == 1 ? 100 : 0));
    m.labelW = m.columns < 3 ? 1500 : (m.columns <= 4 ? 1100 : 800);
    m.chars = std::max(0.0, double(m.colW - m.labelW) / m.charW);

    const int n = int(in.controls.size());
    m.places.resize(n);
    if (n == 0)
        return m;
    const QVector<int> lines = LineCounts(in, m);
    const int maxWidth = GenGeo::CLng(m.charW * m.chars);

    int x = 100;
    int y = m.top0;
    bool hideRest = false;
    for (int i = 0; i < n; ++i) {
        const Control& c = in.controls[i];
        Place& p = m.places[i];
        p.lines = lines[i];
        if (hideRest)
            continue;
        const int count = lines[i];
        const int w = genNonNegative(GenGeo::CLng(std::min(double(c.widthChars), m.chars)));
        int width = m.charW * w;
        if (c.kind == Kind::CheckBox)
            width = 200;
        else if (c.kind == Kind::SSDBCombo)
            width = std::min(m.charW * (w < 5 ? w + 3 : w + 2), maxWidth);
        const bool lastControl = i == n - 1;
        // Each turn tries the control at the current position and either settles it or moves to
        // the top of the next column. It ends because x grows by at least 200 a turn until no
        // column is left.
        for (;;) {
            int height = c.kind == Kind::ComboBox ? genNonNegative(c.ownHeight) : m.rowH * count - 15;
            if (c.kind != Kind::ComboBox && y + height > m.bottom)
                height = genNonNegative(m.bottom - y);
            p.control.Top = y;
            p.control.Height = height;
            p.label = Rect{x, y, genNonNegative(c.labelWidth), height};
            if (c.kind == Kind::CheckBox)
                p.control.Height = 200;
            p.labelWordWrap = count > 1;
            if (c.hasLabel) {
                if (p.labelWordWrap && p.label.Width > m.labelW)
                    p.label.Width = m.labelW;
                // A label wider than labelW keeps its width when the control has one line, and the
                // control gives up the difference; beside a control of several lines it is cut to
                // labelW and wraps.
                if (p.label.Width < m.labelW)
                    p.label.Width = m.labelW;
                p.control.Width = width;
                if (p.label.Width + p.control.Width > m.colW)
                    p.control.Width = genNonNegative(m.colW - p.label.Width);
                p.control.Left = p.label.Left + p.label.Width + 100;
            } else {
                p.label = Rect{};
                p.control.Width = m.colW + (m.columns == 1 ? 150 : 100);
                p.control.Left = x;
            }
            y += m.rowH * count;
            // A last control of several lines is not settled here even when it fits: it moves on
            // until no column is left and is then stretched to the bottom.
            if (y <= m.bottom && (count == 1 || !lastControl)) {
                p.visible = true;
                break;
            }
            const int nextX = x + m.colW + 200;
            // Where the next column would start decides, not where it would end. With a window of
            // 9000 and columns of 4200, 4500 is accepted and 8900 is beyond 8700, so there are two
            // columns.
            if (nextX > in.windowWidth - 300) {
                // No column left: stretched to the bottom where it stands, or hidden when it cannot be.
                const int stretched = m.bottom - p.control.Top;
                const bool accepts =
                    stretched >= 0 && (c.kind != Kind::ComboBox || genNonNegative(c.ownHeight) <= stretched);
                if (accepts) {
                    const bool ownHeight = c.kind == Kind::ComboBox || c.kind == Kind::CheckBox;
                    if (!ownHeight)
                        p.control.Height = stretched;
                    p.visible = true;
                    hideRest = true;
                    // The last control may take the rest of its column; cut, or hiding those after it,
                    // the controls did not all fit.
                    if (!lastControl || (!ownHeight && stretched < m.rowH * count - 15))
                        m.full = true;
                } else {
                    p.visible = false;
                    y = m.top0;
                    m.full = true;
                }
                break;
            }
            x = nextX;
            y = m.top0;
        }
    }
    return m;
}

KGUI_GenLayout::PageLayout KGUI_GenLayout::LayoutPageWhole(const PageInput& in)
{
    PageInput tall = in;
    PageLayout out = LayoutPage(in);
    if (!out.full)
        return out;
    // In one column every control stands whole once the page holds the sum of their lines before the
    // columns grew or shrank them; the columns' rounding may ask a line or two more.
    PageLayout unadjusted = out;
    unadjusted.columns = 0;  // no column adjusts the lines
    long long most = 0;
    for (int lines : LineCounts(in, unadjusted))
        most += lines;
    // The limit ends the search even if a control never fits; the last layout tried is then
    // returned with full still set.
    const int limit = int(std::min<long long>(most + 2, 100000));
    for (int lines = std::clamp(out.lines + 1, 1, limit); lines <= limit; ++lines) {
        // This reverses LayoutPage's own sum, so that it finds exactly this many lines: top0 600
        // and 10 rows of 315 give a height of 3850, a bottom of 3750 and again 10 lines.
        tall.containerHeight = out.top0 + lines * out.rowH + 100;
        out = LayoutPage(tall);
        if (!out.full)
            break;
    }
    return out;
}

// ---- Button bar ------------------------------------------------------------------------------------------------

KGUI_GenLayout::BarLayout KGUI_GenLayout::LayoutBar(const QVector<int>& captionWidths, int barHeight)
{
    BarLayout out;
    int left = 0;
    const int height = genNonNegative(barHeight - 50);
    for (int w : captionWidths) {
        const int width = genNonNegative(w) + 150;
        out.buttons << Rect{left, 0, width, height};
        left += width;
    }
    // Captions of 600 and 800 give buttons of 750 and 950 and a bar of 1750.
    out.width = left > 0 ? left + 50 : 0;
    return out;
}

// ---- Layout dialog -----------------------------------------------------------------------------------------------

bool KGUI_GenLayout::ParseShare(const QString& text, double& share)
{
    // Text after the percent sign is ignored: "40 % high" gives 0.4, while "45" and "40.5" are
    // refused.
    const int percentAt = text.indexOf(QLatin1Char('%'));
    const QString number = (percentAt >= 0 ? text.left(percentAt) : text).trimmed();
    bool ok = false;
    const int value = number.toInt(&ok);
    if (!ok || value < 10 || value > 90 || value % 10 != 0)
        return false;
    share = value / 100.0;
    return true;
}
