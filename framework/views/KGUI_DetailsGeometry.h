// Where the multi-tab details window puts what it creates, as a pure function from sizes to
// rectangles: the labelled field controls in columns in the common area, the tab control and the grid
// of its current page, and on every resize the button bar, the navigation bar and the title. All
// lengths are twips, font sizes points. Rounding to whole numbers is half to even (CLng, CInt); Int
// cuts towards minus infinity. No input, however small or odd, divides by zero or gives a negative size.
#pragma once

#include <QString>
#include <QVector>

class KGUI_DetailsGeometry {
public:
    struct Rect {
        int Left = 0;
        int Top = 0;
        int Width = 0;
        int Height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // ---- Fields, tab control and page ----------------------------------------------------------------

    // One data control with its label, in creation order.
    struct Field {
        QString controlType;  // "TextBox", "TextBox1", "TextButton", "CheckBox", "SSDBCombo", "ComboBox"
        int fieldWidth = 0;   // the field's width in characters
        int labelWidth = 0;   // the label's own width, sized to one line of its caption
        int height = 0;       // the control's present height; a "ComboBox" keeps it
    };

    struct FieldsInput {
        int windowWidth = 0;
        int windowHeight = 0;
        double fontSize = 8;  // the window's font, points
        int titleTop = 0;
        int titleHeight = 0;
        int columnCount = 2;
        double commonAreaShare = 0.5;
        bool hasSubLists = false;
        bool hasTabControl = false;  // the tab control "SSTab1" exists
        QVector<Field> fields;
    };

    // The quantities one arrangement derives from the window.
    struct Metrics {
        int rowH = 0;        // height of one line
        int charW = 0;       // width of one character
        int top0 = 0;        // top of the common area
        int colW = 0;        // width of one column
        int bottom = 0;      // lowest coordinate of the common area
        int rowsPerCol = 0;  // lines that fit in one column
        int labelW = 0;      // label width
        double maxChars = 0; // characters that fit beside a label, unrounded
    };

    struct FieldPlace {
        int lines = 1;
        Rect data;
        Rect label;
        bool visible = false;        // the control and its label
        bool labelWordWrap = false;
    };

    struct FieldsLayout {
        Metrics metrics;
        QVector<FieldPlace> fields;
        bool full = false;  // the fields did not all fit: one was cut and those after it hidden
        bool tabVisible = false;
        Rect tab;   // with a tab control
        Rect page;  // the grid of the current page: inside the tab control when there is one
    };

    static Metrics Measure(const FieldsInput& in);
    // Lines given to each data control, column by column.
    static QVector<int> LinesPerControl(const FieldsInput& in, const Metrics& m);
    static FieldsLayout ArrangeFields(const FieldsInput& in);
    // The fields arranged in a common area of the window's width made just tall enough, a line at a
    // time, for every field to stand whole (the area then scrolls in the window). The tab control and
    // page are not placed; metrics.bottom is the area's bottom.
    static FieldsLayout ArrangeFieldsWhole(const FieldsInput& in);
    // The least window (width and height, twips; the input's window size is not read) at which every
    // column keeps an input box of ten characters beside its label and four lines, and, with grids,
    // the tab control below keeps room for a few rows.
    static Rect LeastWindow(const FieldsInput& in);

    // ---- Button bar, navigation bar and title ---------------------------------------------------------

    struct Button {
        QString name;
        int width = 0;
        int height = 0;
    };

    struct BarInput {
        int windowWidth = 0;
        QVector<Button> buttons;  // the bar's command buttons in the window's control order
        int barTop = 0;
        int barHeight = 0;        // one row: the height measured after the bar was built
        int barWidth = 0;         // the width measured after the bar was built
        int navigationWidth = 0;
        int navigationHeight = 0;
        int titleLeft = 0;
        int titleWidth = 0;
        int measureWidth = 0;     // the title's first 180 characters in its font, on one line
        int measureHeight = 0;
    };

    struct ButtonPlace {
        QString name;
        Rect rect;            // inside the bar
        bool placed = false;  // false once the bar is full
    };

    struct BarLayout {
        QVector<ButtonPlace> buttons;  // "cmdClose" last
        Rect bar;
        Rect navigation;
        Rect title;
        bool titleVisible = true;
    };

    static BarLayout ArrangeBar(const BarInput& in);

    // The old conversions on twips: CLng and CInt round half to even, Int cuts downwards.
    static int CLng(double value);
    static int CInt(double value);
    static double Int(double value);
};
