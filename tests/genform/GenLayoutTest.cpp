// Geometry of the generated detail window as pure functions: pages of the window, one page's bar,
// title and data controls in columns, the button bar and the share typed in the layout dialog.
#include "framework/views/KGUI_GenLayout.h"
#include <gtest/gtest.h>
#include <limits>

namespace {

using L = KGUI_GenLayout;
using Kind = L::Kind;

L::Control field(int chars, Kind kind = Kind::TextBox, int labelWidth = 500)
{
    L::Control c;
    c.kind = kind;
    c.widthChars = chars;
    c.labelWidth = labelWidth;
    return c;
}

L::PageInput page(int width, int height, int columns, QVector<L::Control> controls)
{
    L::PageInput in;
    in.containerWidth = width;
    in.containerHeight = height;
    in.windowWidth = width;
    in.fontSize = 8;
    in.columns = columns;
    in.nameCount = 0;
    for (const L::Control& c : controls)
        in.nameCount += c.hasLabel ? 2 : 1;
    in.controls = std::move(controls);
    return in;
}

}  // namespace

// Font size 8 gives lines of 315 twips and characters of 125; the columns never exceed the page's names.
TEST(GenLayout, OneFieldWithTwoColumnsGetsHalfTheWidth)
{
    const L::PageLayout m = L::LayoutPage(page(9000, 3000, 2, {field(10)}));
    EXPECT_EQ(m.rowH, 315);
    EXPECT_EQ(m.charW, 125);
    EXPECT_EQ(m.columns, 2);  // the control and its label are two names
    EXPECT_EQ(m.colW, 4200);
    EXPECT_EQ(m.labelW, 1500);
    EXPECT_DOUBLE_EQ(m.chars, 21.6);
    ASSERT_EQ(m.places.size(), 1);
    const L::Place& p = m.places[0];
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.label, (L::Rect{100, 0, 1500, 300}));
    EXPECT_EQ(p.control, (L::Rect{1700, 0, 1250, 300}));
}

// A page without controls, or with sizes of nothing, places nothing and never divides by zero.
TEST(GenLayout, DegenerateInputsPlaceNothingAndGiveNoNegativeSize)
{
    struct Case {
        const char* name;
        L::PageInput in;
    };
    L::PageInput empty = page(9000, 3000, 2, {});
    L::PageInput zeroColumns = page(9000, 3000, 0, {field(10)});
    L::PageInput tiny = page(0, 0, 5, {field(60, Kind::TextBox1), field(10, Kind::SSDBCombo), field(1, Kind::CheckBox)});
    tiny.hasBar = true;
    tiny.barWidth = 3000;
    tiny.barHeight = 380;
    tiny.hasTitle = true;
    tiny.titleMeasureWidth = 9000;
    tiny.titleHeight = 300;
    L::PageInput oddFont = page(9000, 3000, 2, {field(60, Kind::TextBox1)});
    oddFont.fontSize = std::numeric_limits<double>::quiet_NaN();
    L::PageInput negative = page(-500, -500, -3, {field(-5), field(10, Kind::Grid)});
    for (const Case& c : {Case{"empty", empty}, Case{"zero columns", zeroColumns}, Case{"tiny", tiny},
                          Case{"odd font", oddFont}, Case{"negative", negative}}) {
        SCOPED_TRACE(c.name);
        const L::PageLayout m = L::LayoutPage(c.in);
        EXPECT_GE(m.columns, 1);
        EXPECT_GE(m.colW, 0);
        EXPECT_GE(m.chars, 0);
        EXPECT_GE(m.lines, 0);
        EXPECT_GE(m.title.Width, 0);
        EXPECT_GE(m.title.Height, 0);
        EXPECT_EQ(m.places.size(), c.in.controls.size());
        for (const L::Place& p : m.places) {
            EXPECT_GE(p.control.Width, 0);
            EXPECT_GE(p.control.Height, 0);
            EXPECT_GE(p.label.Width, 0);
            EXPECT_GE(p.label.Height, 0);
            EXPECT_GE(p.lines, 1);
        }
    }
    EXPECT_EQ(L::LayoutPage(empty).columns, 1);
}

// A long title goes under the bar at full width; a short one stands beside it, bottom-aligned.
TEST(GenLayout, TitleBesideOrBelowTheBar)
{
    struct Case {
        int measure;
        L::Rect title;
        int top0;
    };
    // Inner width 8900; the bar 3000 wide at left 5800, top 10, bottom 390; room beside it 5650.
    for (const Case& c : {Case{20000, {50, 420, 8800, 300}, 820}, Case{11300, {50, 90, 5650, 300}, 490},
                          Case{11302, {50, 420, 8800, 300}, 820}, Case{2000, {50, 90, 5650, 300}, 490}}) {
        SCOPED_TRACE(c.measure);
        L::PageInput in = page(9000, 3000, 2, {field(10)});
        in.hasBar = true;
        in.barWidth = 3000;
        in.barHeight = 380;
        in.hasTitle = true;
        in.titleMeasureWidth = c.measure;
        in.titleHeight = 300;
        const L::PageLayout m = L::LayoutPage(in);
        EXPECT_EQ(m.bar, (L::Rect{5800, 10, 3000, 380}));
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.top0, c.top0);
        EXPECT_EQ(m.places[0].label.Top, c.top0);
    }
    // A title higher than the bar never goes above 10.
    L::PageInput high = page(9000, 3000, 2, {field(10)});
    high.hasBar = true;
    high.barWidth = 3000;
    high.barHeight = 380;
    high.hasTitle = true;
    high.titleMeasureWidth = 100;
    high.titleHeight = 900;
    EXPECT_EQ(L::LayoutPage(high).title.Top, 10);
}

// Eight one-line fields, room for three lines, two columns and no room for a third: three in each
// column, the seventh stretched to the bottom of the second column, the eighth hidden.
TEST(GenLayout, FieldsBeyondTheLastColumnAreStretchedThenHidden)
{
    QVector<L::Control> eight(8, field(10));
    const L::PageLayout m = L::LayoutPage(page(6000, 1100, 2, eight));
    EXPECT_EQ(m.lines, 3);
    EXPECT_EQ(m.bottom, 1000);
    EXPECT_EQ(m.colW, 2700);
    struct Expect {
        int left;
        int top;
        int height;
        bool visible;
    };
    const Expect expected[] = {{100, 0, 300, true},    {100, 315, 300, true},  {100, 630, 300, true},
                               {3000, 0, 300, true},   {3000, 315, 300, true}, {3000, 630, 300, true},
                               {3000, 945, 55, true},  {0, 0, 0, false}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const L::Place& p = m.places[i];
        EXPECT_EQ(p.visible, expected[i].visible);
        if (!expected[i].visible)
            continue;
        EXPECT_EQ(p.label.Left, expected[i].left);
        EXPECT_EQ(p.control.Top, expected[i].top);
        EXPECT_EQ(p.control.Height, expected[i].height);
        // The label is widened to the label width; the control fills the rest of the column.
        EXPECT_EQ(p.label.Width, 1500);
        EXPECT_EQ(p.control.Left, expected[i].left + 1600);
        EXPECT_EQ(p.control.Width, 1200);
    }
}

// A memo (a TextBox1 wider than the field width) as the last field moves to the rightmost column that
// fits and fills its height; the column's multi-line controls grow to fill the lines.
TEST(GenLayout, AMemoLastMovesToTheRightmostColumnThatFits)
{
    const L::PageLayout m =
        L::LayoutPage(page(9000, 2000, 2, {field(10), field(10), field(60, Kind::TextBox1, 3000)}));
    EXPECT_EQ(m.lines, 6);
    const QVector<int> lines = {m.places[0].lines, m.places[1].lines, m.places[2].lines};
    EXPECT_EQ(lines, QVector<int>({1, 1, 4}));  // three lines grown to four: the column holds six
    const L::Place& memo = m.places[2];
    EXPECT_TRUE(memo.visible);
    EXPECT_EQ(memo.label.Left, 4500);
    EXPECT_EQ(memo.control.Top, 0);
    EXPECT_EQ(memo.control.Height, 1900);
    EXPECT_TRUE(memo.labelWordWrap);
    EXPECT_EQ(memo.label.Width, 1500);  // a wrapping label wider than the label width is narrowed
}

// A page too low for its fields is laid out whole in a container just tall enough: every control shown
// and none cut, and a line less cuts one again. A page that holds its fields is left as it is, also when
// its last memo takes the rest of its column.
TEST(GenLayout, TheWholePageIsJustTallEnoughForEveryControl)
{
    const QVector<L::Control> eight(8, field(10));
    const QVector<L::Control> five(5, field(10));
    L::PageInput barred = page(6000, 510 + 1100, 2, eight);
    barred.hasBar = true;
    barred.barWidth = 2000;
    barred.barHeight = 400;
    barred.hasTitle = true;
    barred.titleMeasureWidth = 1000;
    barred.titleHeight = 300;
    struct Case {
        const char* name;
        L::PageInput in;
        int top0;
        int lines;  // lines of the whole page; 0: not checked
    };
    // Width 6000: two columns of 2700 at most; height 1100 holds three lines.
    const Case cases[] = {
        {"two columns", page(6000, 1100, 2, eight), 0, 4},
        {"one column", page(6000, 1100, 1, five), 0, 5},
        {"below a bar and a title", barred, 510, 4},
        {"a memo and a check box among fields", page(6000, 1100, 2, {field(10), field(10), field(60, Kind::TextBox1), field(10), field(10), field(1, Kind::CheckBox), field(10)}), 0, 0},
        {"a memo last", page(6000, 800, 2, {field(10), field(10), field(10), field(10), field(10), field(60, Kind::TextBox1)}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(L::LayoutPage(c.in).full);
        const L::PageLayout whole = L::LayoutPageWhole(c.in);
        EXPECT_FALSE(whole.full);
        EXPECT_EQ(whole.top0, c.top0);
        if (c.lines > 0)
            EXPECT_EQ(whole.lines, c.lines);
        ASSERT_EQ(whole.places.size(), c.in.controls.size());
        for (int i = 0; i < whole.places.size(); ++i) {
            const L::Place& p = whole.places[i];
            EXPECT_TRUE(p.visible) << i;
            EXPECT_GE(p.control.Top, whole.top0) << i;
            EXPECT_LE(p.control.Top + p.control.Height, whole.bottom) << i;
            EXPECT_LE(p.control.Left + p.control.Width, c.in.containerWidth) << i;
            if (c.in.controls[i].kind != Kind::CheckBox)
                EXPECT_GE(p.control.Height, whole.rowH * p.lines - 15) << i;
        }
        L::PageInput lower = c.in;
        lower.containerHeight = whole.top0 + (whole.lines - 1) * whole.rowH + 100;
        EXPECT_TRUE(L::LayoutPage(lower).full);
    }

    // Pages that hold their controls are not full, and laid out whole they stay as they are.
    const L::PageInput fits[] = {
        page(6000, 1500, 2, eight),
        page(9000, 2000, 2, {field(10), field(10), field(60, Kind::TextBox1, 3000)}),  // the memo takes the rest
        page(6000, 0, 2, {}),
    };
    for (const L::PageInput& in : fits) {
        const L::PageLayout m = L::LayoutPage(in);
        EXPECT_FALSE(m.full);
        const L::PageLayout whole = L::LayoutPageWhole(in);
        EXPECT_EQ(whole.bottom, m.bottom);
        for (int i = 0; i < m.places.size(); ++i)
            EXPECT_EQ(whole.places[i].control, m.places[i].control);
    }
}

// Line counts: a grid its rows + 2, a pivot table 10, a wide TextBox1 by its width, anything else 1; the
// control that overflows a column starts the next and is not resized in the one it overflowed.
TEST(GenLayout, LineCountsByKindAndColumn)
{
    L::Control grid = field(0, Kind::Grid);
    grid.hasLabel = false;
    grid.gridRows = 4;
    L::Control pivot = field(0, Kind::Pivot);
    pivot.hasLabel = false;
    struct Case {
        const char* name;
        int height;
        int columns;
        QVector<L::Control> controls;
        QVector<int> lines;
    };
    // Width 9000 and two columns: 21.6 characters a field; height 3300 holds ten lines.
    const Case cases[] = {
        {"grid in the last column", 3300, 1, {grid}, {10}},  // 6 lines grow to fill the column's 10
        {"pivot alone", 3300, 1, {pivot}, {10}},
        {"wide text box one line", 3300, 2, {field(60, Kind::TextBox), field(10)}, {1, 1}},
        {"TextBox1 at the width", 3300, 2, {field(21, Kind::TextBox1), field(10)}, {1, 1}},
        // 60 characters: 3 lines; the column of 1 + 3 + 1 + 1 lines grows the memo to fill ten lines.
        {"memo grows", 3300, 2, {field(10), field(60, Kind::TextBox1), field(10), field(10)}, {1, 7, 1, 1}},
        // Twelve lines asked in a column of ten: the memo of 8 lines overflows and keeps its count there,
        // the earlier memo shrinks (total 12 over 10, extra 3 + 7 = 10: 1 + 3 × 0.8 = 3); in the last
        // column the overflowing memo and the field fill ten lines (1 + 7 × 8 / 7 = 9).
        {"overflow shrinks", 3300, 2, {field(80, Kind::TextBox1), field(160, Kind::TextBox1), field(10)}, {3, 9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const L::PageInput in = page(9000, c.height, c.columns, c.controls);
        const L::PageLayout m = L::LayoutPage(in);
        QVector<int> got;
        for (const L::Place& p : m.places)
            got << p.lines;
        EXPECT_EQ(got, c.lines);
    }
}

// A control without label takes the column's width; a check box is 200 wide and high.
TEST(GenLayout, ControlsWithoutLabelAndCheckBoxes)
{
    L::Control grid = field(0, Kind::Grid);
    grid.hasLabel = false;
    grid.gridRows = 3;
    const L::PageLayout one = L::LayoutPage(page(9000, 3000, 2, {grid}));
    EXPECT_EQ(one.columns, 1);
    EXPECT_EQ(one.colW, 8600);
    EXPECT_EQ(one.places[0].control.Width, 8750);
    EXPECT_EQ(one.places[0].control.Left, 100);
    EXPECT_EQ(one.places[0].label, L::Rect{});

    const L::PageLayout box = L::LayoutPage(page(9000, 3000, 2, {field(1, Kind::CheckBox), field(3, Kind::SSDBCombo)}));
    EXPECT_EQ(box.places[0].control.Width, 200);
    EXPECT_EQ(box.places[0].control.Height, 200);
    EXPECT_EQ(box.places[0].label.Height, 300);
    EXPECT_EQ(box.places[1].control.Width, 125 * 6);  // a narrow drop-down gets three characters more
}

// The window: the common area takes the share when there are further pages; tab pages lie inside the
// tab control and only the current tab's page is laid out, whatever the order of tab and split rows.
TEST(GenLayout, ArrangePagesByShareTabsAndSplits)
{
    L::PagesInput alone;
    alone.windowWidth = 9000;
    alone.windowHeight = 6000;
    alone.share = 0.3;
    const L::PagesLayout a = L::ArrangePages(alone);
    EXPECT_EQ(a.commonHeight, 6000);
    EXPECT_EQ(a.pages[0], (L::Rect{0, 0, 9000, 6000}));

    L::PagesInput tabsOnly = alone;
    tabsOnly.pageCount = 3;
    tabsOnly.hasTabs = true;
    tabsOnly.currentTab = 0;
    tabsOnly.pageTab = {-1, 0, 1};
    const L::PagesLayout t = L::ArrangePages(tabsOnly);
    EXPECT_EQ(t.commonHeight, 1800);
    EXPECT_EQ(t.tab, (L::Rect{0, 1790, 8900, 3810}));
    EXPECT_EQ(t.pages[1], (L::Rect{50, 380, 8800, 3430}));
    EXPECT_EQ(t.layOut, QVector<bool>({true, true, false}));

    L::PagesInput splitOnly = alone;
    splitOnly.pageCount = 2;
    EXPECT_EQ(L::ArrangePages(splitOnly).pages[1], (L::Rect{0, 1800, 9000, 4200}));

    // A split page made before the two tab pages: the tab control takes the upper band below the common
    // area, the split page the lower one; only the current tab's page is laid out.
    L::PagesInput mixed = alone;
    mixed.pageCount = 4;
    mixed.hasTabs = true;
    mixed.currentTab = 1;
    mixed.pageTab = {-1, -1, 0, 1};
    const L::PagesLayout m = L::ArrangePages(mixed);
    EXPECT_EQ(m.commonHeight, 1800);
    EXPECT_EQ(m.pages[0], (L::Rect{0, 0, 9000, 1800}));
    EXPECT_EQ(m.tab, (L::Rect{0, 1790, 8900, 2110}));
    EXPECT_EQ(m.pages[1], (L::Rect{0, 3900, 9000, 2100}));
    EXPECT_EQ(m.pages[2], (L::Rect{50, 380, 8800, 1730}));
    EXPECT_EQ(m.layOut, QVector<bool>({true, true, false, true}));

    // Two split pages share the area in bands, the last to the bottom.
    L::PagesInput splits = alone;
    splits.pageCount = 3;
    splits.share = 0.5;
    const L::PagesLayout s = L::ArrangePages(splits);
    EXPECT_EQ(s.pages[1], (L::Rect{0, 3000, 9000, 1500}));
    EXPECT_EQ(s.pages[2], (L::Rect{0, 4500, 9000, 1500}));

    L::PagesInput odd = mixed;
    odd.windowWidth = -10;
    odd.windowHeight = 100;
    odd.share = std::numeric_limits<double>::infinity();
    const L::PagesLayout o = L::ArrangePages(odd);
    for (const L::Rect& r : o.pages + QVector<L::Rect>{o.tab}) {
        EXPECT_GE(r.Width, 0);
        EXPECT_GE(r.Height, 0);
    }
}

// Buttons touch, each its caption's width + 150; a bar without buttons has no width.
TEST(GenLayout, ButtonBarWidths)
{
    const L::BarLayout bar = L::LayoutBar({600, 300}, 380);
    ASSERT_EQ(bar.buttons.size(), 2);
    EXPECT_EQ(bar.buttons[0], (L::Rect{0, 0, 750, 330}));
    EXPECT_EQ(bar.buttons[1], (L::Rect{750, 0, 450, 330}));
    EXPECT_EQ(bar.width, 1250);
    EXPECT_EQ(L::LayoutBar({}, 380).width, 0);
}

// The share typed in the layout dialog: only the offered 10 % to 90 % change it.
TEST(GenLayout, ShareTypedInTheLayoutDialog)
{
    struct Case {
        const char* text;
        bool taken;
        double share;
    };
    for (const Case& c : {Case{"50%", true, 0.5}, Case{"10%", true, 0.1}, Case{"90%", true, 0.9}, Case{" 30 % ", true, 0.3},
                          Case{"70", true, 0.7}, Case{"5%", false, 0.42}, Case{"100%", false, 0.42}, Case{"95%", false, 0.42},
                          Case{"", false, 0.42}, Case{"abc", false, 0.42}, Case{"-20%", false, 0.42}, Case{"0%", false, 0.42}}) {
        SCOPED_TRACE(c.text);
        double share = 0.42;
        EXPECT_EQ(L::ParseShare(QString::fromUtf8(c.text), share), c.taken);
        EXPECT_DOUBLE_EQ(share, c.share);
    }
}
