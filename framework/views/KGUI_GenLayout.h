// Where the generated multi-page detail window (frmResultsGen) puts its pages and the controls of one
// page, as pure functions from sizes to rectangles: the division of the window among the common area,
// the tab control and the split pages; the button bar, the title and the data controls of a page in
// columns; the button bar's buttons side by side; and the share typed in the layout dialog. All
// lengths are twips, font sizes points, with KGUI_DetailsGeometry's rounding. No input, however small
// or odd, divides by zero or gives a negative size.
#pragma once

#include "framework/views/KGUI_DetailsGeometry.h"
#include <QString>
#include <QVector>

class KGUI_GenLayout {
public:
    using Rect = KGUI_DetailsGeometry::Rect;

    // ---- Pages of the window ---------------------------------------------------------------------

    struct PagesInput {
        int windowWidth = 0;
        int windowHeight = 0;
        double share = 0.5;    // of the height given to the common area when there are further pages
        int pageCount = 1;     // the common area included
        bool hasTabs = false;  // the tab control exists
        int currentTab = -1;   // its current tab
        // Per page (index 0 is the common area): the tab that shows it, -1 for the common area and
        // split pages.
        QVector<int> pageTab;
    };

    struct PagesLayout {
        int commonHeight = 0;
        Rect tab;               // with a tab control
        QVector<Rect> pages;    // each page's container; a tab page's inside the tab control
        QVector<bool> layOut;   // pages to lay out now: the common area, split pages, the current tab's
    };

    // The common area on top (the share of the height when there are further pages); below it the tab
    // control or a split page takes the rest, or, with both or with several split pages, each a band of
    // its own from the top in page order, the tab control first.
    static PagesLayout ArrangePages(const PagesInput& in);

    // ---- One page ------------------------------------------------------------------------------------

    enum class Kind { TextBox, TextBox1, TextButton, CheckBox, SSDBCombo, ComboBox, Grid, Pivot };

    // A data control of the page, in order, with its label when it has one.
    struct Control {
        Kind kind = Kind::TextBox;
        int widthChars = 0;  // the width table's value
        int gridRows = 0;    // a grid's Rows
        bool hasLabel = true;
        int labelWidth = 0;  // the label sized to its caption on one line
        int ownHeight = 0;   // a plain combo box keeps its own height
    };

    struct PageInput {
        int containerWidth = 0;
        int containerHeight = 0;
        int windowWidth = 0;
        double fontSize = 8;
        int columns = 2;        // the window's number of columns
        int nameCount = 0;      // names in the page's ControlNames (controls and labels)
        bool hasBar = false;
        int barWidth = 0;
        int barHeight = 0;
        bool hasTitle = false;
        int titleMeasureWidth = 0;  // the title's first 180 characters on one line
        int titleHeight = 0;
        QVector<Control> controls;
    };

    struct Place {
        int lines = 1;
        Rect control;
        Rect label;
        bool labelWordWrap = false;
        bool visible = false;
    };

    struct PageLayout {
        int rowH = 0;      // R
        int charW = 0;     // U
        int columns = 1;   // C
        int top0 = 0;      // T0
        int bottom = 0;    // B
        int lines = 0;     // M
        int colW = 0;      // Wc
        int labelW = 0;    // L
        double chars = 0;  // A
        Rect bar;
        Rect title;
        QVector<Place> places;
        bool full = false;  // the controls did not all fit: one was stretched to the bottom or hidden
    };

    static PageLayout LayoutPage(const PageInput& in);
    // The page laid out in a container of its width made just tall enough, a line at a time, for every
    // control to stand whole (the controls then scroll in the page). bottom is the tall container's.
    static PageLayout LayoutPageWhole(const PageInput& in);
    // The line count of every control, after the columns grew or shrank their multi-line controls.
    static QVector<int> LineCounts(const PageInput& in, const PageLayout& m);

    // ---- Button bar ------------------------------------------------------------------------------------

    struct BarLayout {
        QVector<Rect> buttons;  // inside the bar
        int width = 0;          // 0: the bar has no button and goes
    };
    // Buttons side by side from the left, each its caption's width + 150, touching.
    static BarLayout LayoutBar(const QVector<int>& captionWidths, int barHeight);

    // ---- Layout dialog -----------------------------------------------------------------------------------

    // The share a typed text gives: the whole number before "%", taken only when it is one of the
    // offered 10 to 90 in steps of 10; false (the share stays) otherwise.
    static bool ParseShare(const QString& text, double& share);

    // Lines of at most this many data controls of a page are counted.
    static constexpr int kMaxCountedControls = 1000;
};
