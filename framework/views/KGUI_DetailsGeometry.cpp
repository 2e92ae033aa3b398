#include "framework/views/KGUI_DetailsGeometry.h"
#include "platform/runtime/Variant.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isType(const QString& type, const char* name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

int nonNegative(int v) { return std::max(v, 0); }

// The title's search for room ends when the bar is three rows high; a bar too low to grow by its
// steps would never get there, so the passes are bounded as well.
constexpr int kMaxBarPasses = 100;

}  // namespace

int KGUI_DetailsGeometry::CLng(double value)
{
    // Beyond the range the old conversion overflowed; a layout keeps the nearest value instead.
    const double limit = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value))
        return 0;
    value = std::clamp(value, -limit, limit);
    return rt::Variant(value).toLong();
}

int KGUI_DetailsGeometry::CInt(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::clamp(value, -32768.0, 32767.0);
    return rt::Variant(value).toInt();
}

double KGUI_DetailsGeometry::Int(double value) { return std::floor(value); }

// ---- Fields ----------------------------------------------------------------------------------------

KGUI_DetailsGeometry::Rect KGUI_DetailsGeometry::LeastWindow(const FieldsInput& in)
{
    constexpr int leastChars = 10;
    constexpr int leastLines = 4;
    constexpr int leastGrid = 1800;  // the tab control: its tabs and a few rows
    FieldsInput probe = in;
    probe.windowWidth = 0;
    probe.windowHeight = 0;
    const Metrics m = Measure(probe);
    const int columns = std::max(in.columnCount, 1);
    // colW = width / columns - 300 (- 100 more for one column) must hold a label and the box.
    const int column = m.labelW + 100 + leastChars * m.charW;
    const int width = columns * (column + 300) + (columns == 1 ? 100 : 0);
    // The common area runs from top0 to bottom, and bottom is counted from the window's height less top0.
    const int lines = leastLines * m.rowH;
    int height = 2 * m.top0 + lines;
    if (in.hasSubLists) {
        const double share = std::clamp(in.commonAreaShare, 0.05, 0.95);
        // bottom = (height - top0) x share holds the lines below top0 ...
        height = CLng((m.top0 + lines) / share) + m.top0;
        // ... and the tab control, from bottom + 100 to 500 above the window's bottom, its rows.
        height = std::max(height, CLng((leastGrid + 600 - m.top0 * share) / (1 - share)));
    }
    return Rect{0, 0, width, height};
}

KGUI_DetailsGeometry::Metrics KGUI_DetailsGeometry::Measure(const FieldsInput& in)
{
    Metrics m;
    const int columns = std::max(in.columnCount, 1);
    m.rowH = std::max(CLng(37.5 * in.fontSize + 15), 1);
    m.charW = std::max(CLng(15.625 * in.fontSize), 1);
    m.top0 = CLng(double(in.titleTop) + in.titleHeight + 100);
    m.colW = CLng(double(in.windowWidth) / columns - 300);
    if (columns == 1)
        m.colW -= 100;
    m.colW = nonNegative(m.colW);
    m.bottom = CLng(double(in.windowHeight) - m.top0);
    if (in.hasSubLists)
        m.bottom = CLng(m.bottom * in.commonAreaShare);
    m.rowsPerCol = CInt(Int(double(m.bottom - m.top0) / m.rowH));
    m.labelW = columns <= 2 ? 1500 : columns <= 4 ? 1100 : 800;
    m.maxChars = double(m.colW - m.labelW) / m.charW;
    return m;
}

QVector<int> KGUI_DetailsGeometry::LinesPerControl(const FieldsInput& in, const Metrics& m)
{
    const int n = int(in.fields.size());
    QVector<int> lines(n, 1);
    const int columns = std::max(in.columnCount, 1);
    // A box narrower than one character would make every text endless; it holds one at least.
    const int r = std::max(CLng(m.maxChars), 1);
    int i = 0;
    for (int j = 1; j <= columns && i < n; ++j) {
        const int first = i;
        int sum = 0;
        int k = 0;  // multi-line controls of the column
        int extra = 0;  // their lines beyond the first
        while (i < n) {
            const Field& f = in.fields[i];
            lines[i] = 1;
            if (isType(f.controlType, "TextBox1") && f.fieldWidth > r)
                lines[i] = CInt(Int((f.fieldWidth - 0.001) / r) + 1);
            sum += lines[i];
            if (lines[i] > 1) {
                ++k;
                extra += lines[i] - 1;
            }
            if (sum > m.rowsPerCol) {
                if (k > 0 && extra > 0) {
                    const double keep = 1.0 - double(sum - m.rowsPerCol) / extra;
                    for (int s = first; s < i; ++s)
                        if (lines[s] > 1)
                            lines[s] = std::max(CInt(1 + (lines[s] - 1) * keep), 1);
                }
                if (j < columns)
                    break;  // the control that overflowed starts the next column
            }
            ++i;
        }
    }
    return lines;
}

KGUI_DetailsGeometry::FieldsLayout KGUI_DetailsGeometry::ArrangeFields(const FieldsInput& in)
{
    FieldsLayout out;
    const Metrics m = Measure(in);
    out.metrics = m;
    const QVector<int> lines = LinesPerControl(in, m);
    const int columns = std::max(in.columnCount, 1);
    const int maxW = CLng(m.maxChars);

    out.fields.resize(in.fields.size());
    int x = 100;
    int y = 0;
    int column = 1;
    bool full = false;
    for (int i = 0; i < in.fields.size(); ++i) {
        const Field& f = in.fields[i];
        FieldPlace& p = out.fields[i];
        p.lines = lines[i];
        if (full)
            continue;  // hidden

        const int w = std::min(f.fieldWidth, maxW);
        int dataW;
        if (isType(f.controlType, "CheckBox"))
            dataW = 200;
        else if (isType(f.controlType, "SSDBCombo"))
            dataW = m.charW * std::min(w < 5 ? w + 3 : w + 2, maxW);
        else
            dataW = m.charW * w;
        dataW = nonNegative(dataW);

        for (;;) {
            int dataH = f.height;
            if (!isType(f.controlType, "ComboBox"))
                dataH = std::min(m.rowH * p.lines - 15, m.bottom - m.top0 - y);
            dataH = nonNegative(dataH);
            const int top = m.top0 + y;
            p.label = Rect{x, top, f.labelWidth, dataH};
            p.data = Rect{0, top, dataW, dataH};
            if (isType(f.controlType, "CheckBox"))
                p.data.Height = 200;
            p.labelWordWrap = p.lines > 1;
            if ((p.labelWordWrap && p.label.Width > m.labelW) || p.label.Width < m.labelW)
                p.label.Width = m.labelW;
            if (p.label.Width + p.data.Width > m.colW)
                p.data.Width = nonNegative(m.colW - p.label.Width);
            p.data.Left = p.label.Left + p.label.Width + 100;

            if (m.bottom >= m.top0 + y + m.rowH * p.lines) {
                y += m.rowH * p.lines;
                p.visible = true;
                break;
            }
            // The next column, while the window has one: beyond the columns asked for it would lie
            // past the window's right edge.
            x += m.colW + 200;
            y = 0;
            ++column;
            if (column <= columns && x <= in.windowWidth - 300)
                continue;
            // The area is full: this control is cut a little below it and everything after is hidden.
            p.data.Height = nonNegative(m.bottom - p.data.Top + 100);
            p.visible = true;
            full = true;
            out.full = true;
            break;
        }
    }

    if (in.hasTabControl) {
        out.tabVisible = true;
        out.tab.Top = m.bottom + 100;
        out.tab.Left = 100;
        out.tab.Width = nonNegative(in.windowWidth - 200);
        out.tab.Height = nonNegative(in.windowHeight - out.tab.Top - 500);
        out.page = Rect{100, 300, nonNegative(out.tab.Width - 300), nonNegative(out.tab.Height - 400)};
    } else {
        out.page = Rect{100, m.bottom + 200, nonNegative(in.windowWidth - 300),
                        nonNegative(in.windowHeight - m.bottom - 700)};
    }
    return out;
}

KGUI_DetailsGeometry::FieldsLayout KGUI_DetailsGeometry::ArrangeFieldsWhole(const FieldsInput& in)
{
    FieldsInput tall = in;
    tall.hasSubLists = false;
    tall.hasTabControl = false;
    const Metrics m = Measure(in);
    // In one column every field stands whole once the area holds the sum of their most lines.
    const int r = std::max(CLng(m.maxChars), 1);
    long long most = 0;
    for (const Field& f : in.fields)
        most += isType(f.controlType, "TextBox1") && f.fieldWidth > r ? CInt(Int((f.fieldWidth - 0.001) / r) + 1) : 1;
    const int limit = int(std::min<long long>(std::max<long long>(most, 1), 100000));
    FieldsLayout out;
    for (int lines = std::clamp(m.rowsPerCol + 1, 1, limit); lines <= limit; ++lines) {
        // Without sub-lists bottom = height - top0: the area from top0 holds `lines` lines.
        tall.windowHeight = 2 * m.top0 + lines * m.rowH;
        out = ArrangeFields(tall);
        if (!out.full)
            break;
    }
    out.tabVisible = false;
    out.tab = Rect{};
    out.page = Rect{};
    return out;
}

// ---- Button bar, navigation bar and title ------------------------------------------------------------

KGUI_DetailsGeometry::BarLayout KGUI_DetailsGeometry::ArrangeBar(const BarInput& in)
{
    BarLayout out;
    // The bar's buttons in control order, with Close put last.
    for (const Button& b : in.buttons)
        if (!isType(b.name, "cmdClose"))
            out.buttons.push_back(ButtonPlace{b.name, Rect{0, 0, b.width, b.height}, false});
    for (const Button& b : in.buttons)
        if (isType(b.name, "cmdClose"))
            out.buttons.push_back(ButtonPlace{b.name, Rect{0, 0, b.width, b.height}, false});

    const int single = std::max(in.barHeight, 0);
    int barH = single;
    int barW = in.barWidth;
    int barLeft = 0;
    int navLeft = 0;
    int titleLeft = in.titleLeft;
    const double minRoom = in.measureWidth / 2.0;
    out.title = Rect{in.titleLeft, 0, in.titleWidth, 0};

    bool titleFits = false;
    for (int pass = 1;; ++pass) {
        // Rows of buttons from the bar's top left.
        int x = 0;
        int y = 0;
        int extent = 0;
        for (ButtonPlace& b : out.buttons)
            b.placed = false;
        for (ButtonPlace& b : out.buttons) {
            const int w = b.rect.Width;
            const int h = b.rect.Height;
            // A button that starts a row stays in it: wrapping it would only leave an empty row.
            if (x > 0 && w < barW + 50 && x + w + 50 > barW) {
                x = 0;
                y += h;
                if (y + h > barH) {
                    if (barH >= 2 * single)
                        break;
                    barH += std::max(single - 40, 0);
                }
            }
            b.rect.Left = x;
            b.rect.Top = y;
            b.placed = true;
            x += w + 2;
            extent = std::max(extent, x);
        }

        barW = extent + 50;
        barLeft = in.windowWidth - 100 - barW - 100;
        navLeft = barLeft - 30 - in.navigationWidth;
        const double room = double(navLeft) - 100 - titleLeft;
        titleLeft = 50;
        if (room >= minRoom) {
            out.title.Width = nonNegative(CLng(room));
            titleFits = true;
            break;
        }
        if (barH >= 3 * single || pass >= kMaxBarPasses)
            break;
        barH += std::max(single - 30, 0);
        barW = CLng(double(in.windowWidth) - 100 - in.navigationWidth - 230 - minRoom - titleLeft);
    }

    if (!titleFits) {
        // No room for the title: the bar takes the width up to the navigation bar.
        barW = nonNegative(in.windowWidth - 100 - in.navigationWidth - 130);
        barLeft = in.windowWidth - 100 - barW - 100;
        navLeft = barLeft - 30 - in.navigationWidth;
    }
    out.titleVisible = titleFits;
    out.bar = Rect{barLeft, in.barTop, nonNegative(barW), barH};
    out.navigation = Rect{navLeft, in.barTop, in.navigationWidth, in.navigationHeight};
    out.title.Left = 50;
    out.title.Height = std::max(barH, 2 * in.measureHeight);
    // Bottom-aligned with the bar, but never above the window's top edge, where it would be cut off.
    out.title.Top = std::max(in.barTop + barH - out.title.Height, 0);
    return out;
}
