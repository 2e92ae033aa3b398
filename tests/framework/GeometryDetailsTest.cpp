// The details window's geometry: derived quantities, lines per control, placement in columns, the
// tab control and page, and the button bar with the title's room. All figures in twips.
#include "framework/views/KGUI_DetailsGeometry.h"
#include <gtest/gtest.h>

// Rectangles in failure messages.
static void PrintTo(const KGUI_DetailsGeometry::Rect& r, std::ostream* os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}

namespace {

using G = KGUI_DetailsGeometry;

// A window 9600 wide whose title ends at 450, so that the common area starts at 550.
G::FieldsInput window(int width, int height, double fontSize = 8, int columns = 2)
{
    G::FieldsInput in;
    in.windowWidth = width;
    in.windowHeight = height;
    in.fontSize = fontSize;
    in.titleTop = 50;
    in.titleHeight = 400;
    in.columnCount = columns;
    return in;
}

G::Field field(const char* type, int width, int labelWidth = 600, int height = 300)
{
    return G::Field{QString::fromLatin1(type), width, labelWidth, height};
}

TEST(GeometryDetails, DerivedQuantities)
{
    struct Case {
        double font;
        int width, height, columns;
        bool subLists;
        double share;
        int rowH, charW, top0, colW, bottom, rowsPerCol, labelW;
        double maxChars;
    };
    const Case cases[] = {
        {8, 9600, 6000, 2, false, 0.5, 315, 125, 550, 4500, 5450, 15, 1500, 24},
        {9, 9600, 6000, 2, false, 0.5, 352, 141, 550, 4500, 5450, 13, 1500, 3000.0 / 141},
        {8, 9600, 6000, 1, false, 0.5, 315, 125, 550, 9200, 5450, 15, 1500, 7700.0 / 125},
        {8, 9600, 6000, 3, false, 0.5, 315, 125, 550, 2900, 5450, 15, 1100, 1800.0 / 125},
        {8, 9600, 6000, 4, false, 0.5, 315, 125, 550, 2100, 5450, 15, 1100, 1000.0 / 125},
        {8, 9600, 6000, 5, false, 0.5, 315, 125, 550, 1620, 5450, 15, 800, 820.0 / 125},
        // With grids the common area gets its share of the height.
        {8, 9600, 6000, 2, true, 0.5, 315, 125, 550, 4500, 2725, 6, 1500, 24},
        {8, 9600, 6000, 2, true, 0.4f, 315, 125, 550, 4500, 2180, 5, 1500, 24},
        // Halves round to even: 4500.5 -> 4500, 4501.5 -> 4502, 2725.5 -> 2726, 2726.5 -> 2726.
        {8, 9601, 6001, 2, true, 0.5, 315, 125, 550, 4500, 2726, 6, 1500, 24},
        {8, 9603, 6003, 2, true, 0.5, 315, 125, 550, 4502, 2726, 6, 1500, 3002.0 / 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " width " << c.width << " columns " << c.columns
                                        << " share " << c.share);
        G::FieldsInput in = window(c.width, c.height, c.font, c.columns);
        in.hasSubLists = c.subLists;
        in.commonAreaShare = c.share;
        const G::Metrics m = G::Measure(in);
        EXPECT_EQ(m.rowH, c.rowH);
        EXPECT_EQ(m.charW, c.charW);
        EXPECT_EQ(m.top0, c.top0);
        EXPECT_EQ(m.colW, c.colW);
        EXPECT_EQ(m.bottom, c.bottom);
        EXPECT_EQ(m.rowsPerCol, c.rowsPerCol);
        EXPECT_EQ(m.labelW, c.labelW);
        EXPECT_DOUBLE_EQ(m.maxChars, c.maxChars);
    }
}

TEST(GeometryDetails, ControlWidthsHeightsAndLabels)
{
    G::FieldsInput in = window(9600, 6000);
    in.fields = {
        field("TextBox1", 72),           // 3 lines, 24 characters
        field("TextBox", 30),            // cut to 24 characters
        field("CheckBox", 40),           // 200 x 200 whatever the width
        field("SSDBCombo", 3),           // 3 + 3 characters
        field("SSDBCombo", 10),          // 10 + 2
        field("SSDBCombo", 23),          // 23 + 2, at most 24
        field("ComboBox", 12, 600, 315), // keeps its own height
        field("TextBox", 24, 2000),      // a wide label narrows the control to the column
        field("TextBox1", 60, 2000),     // a word-wrapping label gets the label width
    };
    const G::FieldsLayout out = G::ArrangeFields(in);
    struct Expect {
        int lines;
        G::Rect data, label;
        bool wrap;
    };
    // Rows are 315 high from the top of the common area (550).
    const Expect expect[] = {
        {3, {1700, 550, 3000, 930}, {100, 550, 1500, 930}, true},
        {1, {1700, 1495, 3000, 300}, {100, 1495, 1500, 300}, false},
        {1, {1700, 1810, 200, 200}, {100, 1810, 1500, 300}, false},
        {1, {1700, 2125, 750, 300}, {100, 2125, 1500, 300}, false},
        {1, {1700, 2440, 1500, 300}, {100, 2440, 1500, 300}, false},
        {1, {1700, 2755, 3000, 300}, {100, 2755, 1500, 300}, false},
        {1, {1700, 3070, 1500, 315}, {100, 3070, 1500, 315}, false},
        {1, {2200, 3385, 2500, 300}, {100, 3385, 2000, 300}, false},
        {3, {1700, 3700, 3000, 930}, {100, 3700, 1500, 930}, true},
    };
    ASSERT_EQ(out.fields.size(), std::size(expect));
    for (int i = 0; i < out.fields.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << " " << in.fields[i].controlType.toStdString());
        const G::FieldPlace& p = out.fields[i];
        EXPECT_EQ(p.lines, expect[i].lines);
        EXPECT_EQ(p.data, expect[i].data);
        EXPECT_EQ(p.label, expect[i].label);
        EXPECT_EQ(p.labelWordWrap, expect[i].wrap);
        EXPECT_TRUE(p.visible);
    }
}

TEST(GeometryDetails, LinesFollowTheWidthAndShrinkToFitAColumn)
{
    // Lines of 24 characters: only the multi-line box wraps, and 0.001 keeps a full line a line.
    G::FieldsInput wide = window(9600, 6000);
    wide.fields = {field("TextBox1", 48), field("TextBox1", 49), field("TextBox1", 24), field("TextBox", 96)};
    EXPECT_EQ(G::LinesPerControl(wide, G::Measure(wide)), (QVector<int>{2, 3, 1, 1}));

    // Six lines per column (bottom 2440): a text of 96 characters needs 4 lines.
    G::FieldsInput in = window(9600, 2990);
    ASSERT_EQ(G::Measure(in).rowsPerCol, 6);

    // 4 + 1 + 1 + 1 overflows six lines by one: the multi-line box gives up one line (4 -> 3), and the
    // whole set then fits in the first column.
    in.fields = {field("TextBox1", 96), field("TextBox", 10), field("TextBox", 10), field("TextBox", 10)};
    const G::FieldsLayout out = G::ArrangeFields(in);
    EXPECT_EQ(G::LinesPerControl(in, out.metrics), (QVector<int>{3, 1, 1, 1}));
    for (const G::FieldPlace& p : out.fields) {
        EXPECT_TRUE(p.visible);
        EXPECT_EQ(p.label.Left, 100);
    }
    EXPECT_EQ(out.fields[3].data.Top, 550 + 3 * 315 + 2 * 315);
}

TEST(GeometryDetails, FieldsFlowIntoColumnsAndTheOverflowIsCut)
{
    struct Case {
        const char* name;
        int width, columns, count;
        int lastColumnLeft;  // label left of the control that is cut
        int visible;         // controls shown, the cut one included
    };
    // Three lines per column (bottom 1495).
    const Case cases[] = {
        {"two columns", 9600, 2, 8, 4800, 7},
        {"one column", 9600, 1, 5, 100, 4},
        // Four columns fill the window; a fifth column would start at the right edge, outside it.
        {"four columns", 12000, 4, 14, 8800, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::FieldsInput in = window(c.width, 2045, 8, c.columns);
        ASSERT_EQ(G::Measure(in).rowsPerCol, 3);
        for (int i = 0; i < c.count; ++i)
            in.fields.push_back(field("TextBox", 10));
        const G::FieldsLayout out = G::ArrangeFields(in);
        int shown = 0;
        for (const G::FieldPlace& p : out.fields)
            shown += p.visible ? 1 : 0;
        EXPECT_EQ(shown, c.visible);
        for (int i = c.visible; i < c.count; ++i)
            EXPECT_FALSE(out.fields[i].visible);
        // The cut control stays at the foot of the last column, 100 below the common area.
        const G::FieldPlace& cut = out.fields[c.visible - 1];
        EXPECT_EQ(cut.label.Left, c.lastColumnLeft);
        EXPECT_EQ(cut.data.Top, 550 + 3 * 315);
        EXPECT_EQ(cut.data.Height, 100);
        // Every control shown lies inside the window.
        for (const G::FieldPlace& p : out.fields) {
            if (p.visible) {
                EXPECT_LE(p.data.Left + p.data.Width, c.width);
            }
        }
    }
}

// A common area that scrolls is made just tall enough for every field to stand whole: every control
// shown, none cut, and one line less would cut one again.
TEST(GeometryDetails, TheWholeArrangementIsJustTallEnoughForEveryField)
{
    struct Case {
        const char* name;
        int width, columns;
        QVector<G::Field> fields;
        int lines;  // lines per column of the whole arrangement
    };
    const QVector<G::Field> eight(8, field("TextBox", 10));
    const QVector<G::Field> five(5, field("TextBox", 10));
    const QVector<G::Field> fourteen(14, field("TextBox", 10));
    // A 72-character text box of several lines among one-line boxes.
    const QVector<G::Field> wide{field("TextBox1", 72), field("TextBox", 10), field("TextBox", 10), field("TextBox", 10),
                                 field("TextBox", 10), field("TextBox", 10), field("CheckBox", 1)};
    const Case cases[] = {
        {"two columns", 9600, 2, eight, 4},
        {"one column", 9600, 1, five, 5},
        {"four columns", 12000, 4, fourteen, 4},
        {"a multi-line box", 9600, 2, wide, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::FieldsInput in = window(c.width, 2045, 8, c.columns);  // three lines per column
        in.fields = c.fields;
        ASSERT_TRUE(G::ArrangeFields(in).full);
        const G::FieldsLayout whole = G::ArrangeFieldsWhole(in);
        EXPECT_FALSE(whole.full);
        EXPECT_EQ(whole.metrics.bottom, 550 + c.lines * 315);
        for (const G::FieldPlace& p : whole.fields) {
            EXPECT_TRUE(p.visible);
            EXPECT_LE(p.data.Top + p.data.Height, whole.metrics.bottom);
            EXPECT_LE(p.data.Left + p.data.Width, c.width);
        }
        G::FieldsInput lower = in;
        lower.windowHeight = 2 * 550 + (c.lines - 1) * 315;
        EXPECT_TRUE(G::ArrangeFields(lower).full);
    }
    // Fields that fit are not full, and the whole arrangement of no fields is empty.
    G::FieldsInput fits = window(9600, 7200);
    fits.fields = five;
    EXPECT_FALSE(G::ArrangeFields(fits).full);
    EXPECT_TRUE(G::ArrangeFieldsWhole(window(9600, 0)).fields.isEmpty());
}

TEST(GeometryDetails, TabControlAndPageRectangle)
{
    struct Case {
        const char* name;
        bool subLists, tab;
        int bottom;
        G::Rect tabRect, page;
    };
    const Case cases[] = {
        {"no grids", false, false, 5450, {}, {100, 5650, 9300, 0}},
        {"one grid", true, false, 2725, {}, {100, 2925, 9300, 2575}},
        {"tabs", true, true, 2725, {100, 2825, 9400, 2675}, {100, 300, 9100, 2275}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::FieldsInput in = window(9600, 6000);
        in.hasSubLists = c.subLists;
        in.hasTabControl = c.tab;
        const G::FieldsLayout out = G::ArrangeFields(in);
        EXPECT_EQ(out.metrics.bottom, c.bottom);
        EXPECT_EQ(out.tabVisible, c.tab);
        if (c.tab) {
            EXPECT_EQ(out.tab, c.tabRect);
        }
        EXPECT_EQ(out.page, c.page);
    }
}

// Tiled windows get at least this size: every column keeps input boxes of ten characters beside their
// labels for four lines, and with grids the tab control keeps room for its rows.
TEST(GeometryDetails, TheLeastWindowKeepsInputBoxesBesideTheLabels)
{
    struct Case {
        int columns;
        bool subLists;
        double share;
    };
    const Case cases[] = {{1, false, 0.5}, {2, false, 0.5}, {2, true, 0.5}, {3, true, 0.3}, {5, false, 0.5}, {2, true, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, grids " << c.subLists << ", share " << c.share);
        G::FieldsInput probe = window(0, 0, 8, c.columns);
        probe.hasSubLists = c.subLists;
        probe.hasTabControl = c.subLists;
        probe.commonAreaShare = c.share;
        const G::Rect least = G::LeastWindow(probe);
        G::FieldsInput in = probe;
        in.windowWidth = least.Width;
        in.windowHeight = least.Height;
        for (int i = 0; i < 4 * c.columns; ++i)
            in.fields << field("TextBox", 20);
        const G::FieldsLayout out = G::ArrangeFields(in);
        for (int i = 0; i < out.fields.size(); ++i) {
            EXPECT_TRUE(out.fields[i].visible) << i;
            EXPECT_GE(out.fields[i].data.Width, 10 * out.metrics.charW) << i;
            EXPECT_LE(out.fields[i].data.Left + out.fields[i].data.Width, least.Width) << i;
        }
        if (c.subLists) {
            EXPECT_GE(out.tab.Height, 1800);
        }
    }
}

TEST(GeometryDetails, OddWindowsGiveNoNegativeSizes)
{
    struct Case {
        const char* name;
        int width, height, columns;
        double font, share;
    };
    const Case cases[] = {
        {"no columns", 9600, 6000, 0, 8, 0.5},
        {"narrow, many columns", 1400, 6000, 20, 8, 0.5},
        {"tiny window", 200, 300, 2, 8, 0.5},
        {"no font", 9600, 6000, 2, 0, 0.5},
        {"no share", 9600, 6000, 2, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::FieldsInput in = window(c.width, c.height, c.font, c.columns);
        in.hasSubLists = true;
        in.hasTabControl = true;
        in.commonAreaShare = c.share;
        in.fields = {field("TextBox1", 200, 3000), field("TextBox", 50), field("CheckBox", 1), field("SSDBCombo", 2),
                     field("TextButton", 80)};
        G::FieldsLayout out;
        ASSERT_NO_THROW(out = G::ArrangeFields(in));
        EXPECT_GE(out.metrics.colW, 0);
        for (const G::FieldPlace& p : out.fields) {
            EXPECT_GE(p.lines, 1);
            EXPECT_GE(p.data.Width, 0);
            EXPECT_GE(p.data.Height, 0);
            EXPECT_GE(p.label.Height, 0);
        }
        for (const G::Rect& r : {out.tab, out.page}) {
            EXPECT_GE(r.Width, 0);
            EXPECT_GE(r.Height, 0);
        }
    }
}

// ---- The bar ----------------------------------------------------------------------------------------

G::BarInput bar(int buttons, int measuredWidth, int titleTextWidth)
{
    G::BarInput in;
    in.windowWidth = 12000;
    in.buttons.push_back(G::Button{QStringLiteral("cmdClose"), 1000, 360});
    for (int i = 1; i < buttons; ++i)
        in.buttons.push_back(G::Button{QStringLiteral("cmd%1").arg(i), 1000, 360});
    in.barTop = 60;
    in.barHeight = 390;
    in.barWidth = measuredWidth;
    in.navigationWidth = 2500;
    in.navigationHeight = 330;
    in.titleLeft = 50;
    in.titleWidth = 4000;
    in.measureWidth = titleTextWidth;
    in.measureHeight = 240;
    return in;
}

TEST(GeometryDetails, ButtonBarRowsAndTheTitlesRoom)
{
    struct Case {
        const char* name;
        int buttons, measuredWidth, titleTextWidth;
        int rows, placed;
        G::Rect barRect, title;
        bool titleVisible;
    };
    const Case cases[] = {
        // One row right-aligned; the title takes the room left of the navigation bar. Twice its text
        // height is more than the bar's, and it stops at the window's top edge.
        {"one row", 4, 4058, 3000, 1, 4, {7742, 60, 4058, 390}, {50, 0, 5062, 480}, true},
        // The built bar holds four a row: the rest wrap, the bar growing by one row less 40 each time.
        {"two rows", 8, 4058, 3000, 2, 8, {7742, 60, 4058, 740}, {50, 60, 5062, 740}, true},
        {"three rows", 12, 4058, 3000, 3, 12, {7742, 60, 4058, 1090}, {50, 60, 5062, 1090}, true},
        {"full bar", 14, 4058, 3000, 3, 12, {7742, 60, 4058, 1090}, {50, 60, 5062, 1090}, true},
        // One long row leaves too little room for half the title: the bar gets taller and narrower
        // and wraps to a second row, and the title has its room again.
        {"narrower, taller bar", 8, 8066, 9000, 2, 8, {7742, 60, 4058, 750}, {50, 60, 5062, 750}, true},
        // No room even at three heights: the title goes and the bar reaches the navigation bar.
        {"no room", 4, 4058, 20000, 1, 4, {2530, 60, 9270, 1470}, {50, 60, 4000, 1470}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const G::BarLayout out = G::ArrangeBar(bar(c.buttons, c.measuredWidth, c.titleTextWidth));
        ASSERT_EQ(out.buttons.size(), c.buttons);
        EXPECT_EQ(out.buttons.last().name, "cmdClose");
        int placed = 0;
        int rows = 0;
        for (const G::ButtonPlace& b : out.buttons) {
            if (!b.placed)
                continue;
            ++placed;
            if (b.rect.Left == 0)
                ++rows;
            EXPECT_LE(b.rect.Left + b.rect.Width, out.bar.Width);
        }
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(out.bar, c.barRect);
        EXPECT_EQ(out.title, c.title);
        EXPECT_EQ(out.titleVisible, c.titleVisible);
        // The navigation bar sits 30 left of the button bar, at its top.
        EXPECT_EQ(out.navigation, (G::Rect{out.bar.Left - 30 - 2500, 60, 2500, 330}));
    }
}

TEST(GeometryDetails, BarOfOddSizesEnds)
{
    // A bar too low to reach three rows by its steps, and a window narrower than the navigation bar.
    for (int height : {0, 20, 30}) {
        G::BarInput in = bar(6, 100, 50000);
        in.barHeight = height;
        in.windowWidth = 1000;
        const G::BarLayout out = G::ArrangeBar(in);
        EXPECT_FALSE(out.titleVisible);
        EXPECT_GE(out.bar.Width, 0);
        EXPECT_GE(out.bar.Height, 0);
        EXPECT_GE(out.title.Height, 0);
    }
}

}  // namespace
